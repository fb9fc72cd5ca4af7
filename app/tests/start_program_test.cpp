// The program itself, started as a user starts it, from a bundle of its own.
#include "ChildProcess.h"
#include "app_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// The program with a private runtime folder of its own, so that no other copy of it counts.
std::vector<std::string> WithRuntime(std::string const& runtime, std::string const& program)
{
    return {"env", "XDG_RUNTIME_DIR=" + runtime, program};
}

bool WaitForFile(std::string const& path, std::chrono::seconds limit)
{
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

TEST(StartProgram, FirstStartWritesItsLanguageOnceAndShowsTheWindow)
{
    AppBundle bundle("Undifined");
    fs::copy_file(fs::path(PALODREM_TEST_BUNDLE_DIR) / "Contents/MacOS/Palodrem", bundle.exePath());
    setenv("PALODREM_EXIT_AFTER_FIRST_PAINT", "1", 1);
    setenv("LANG", "ja_JP.UTF-8", 1);
    setenv("LANGUAGE", "ja_JP", 1);
    std::string const runtime = bundle.root() + "/runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    ASSERT_EQ(0, testsupport::run_program(WithRuntime(runtime, bundle.exePath())));
    std::string first = IniValue(bundle.config(), "DVDConfig", "language");
    EXPECT_TRUE(first == "Japanese" || first == "English") << first; // as far as the system's locales allow
    EXPECT_EQ(first, IniValue(bundle.config(), "DVDConfig", "Language"));
    EXPECT_TRUE(fs::is_directory(bundle.root() + "/cache/palodrem/dvd"));

    // A second start keeps the stored choice.
    testsupport::write_file(bundle.config(),
                            std::regex_replace(testsupport::read_file(bundle.config()),
                                               std::regex("language=[^\n]*"), "language=Deutsch"));
    ASSERT_EQ(0, testsupport::run_program(WithRuntime(runtime, bundle.exePath())));
    EXPECT_EQ("Deutsch", IniValue(bundle.config(), "DVDConfig", "language"));
    unsetenv("PALODREM_EXIT_AFTER_FIRST_PAINT");
}

// Starts with the session's runtime folder, or without one (the user's own folder in the
// temporary folder, here a private one) where the single-instance guard must hold all the same.
class StartProgramTwice : public ::testing::TestWithParam<bool>
{
};

TEST_P(StartProgramTwice, ASecondStartRaisesTheFirstAndExitsAndASignalEndsTheFirst)
{
    bool const sessionRuntime = GetParam();
    AppBundle bundle;
    fs::copy_file(fs::path(PALODREM_TEST_BUNDLE_DIR) / "Contents/MacOS/Palodrem", bundle.exePath());
    std::string const runtime = bundle.root() + "/runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    std::vector<std::string> const start =
        sessionRuntime
            ? WithRuntime(runtime, bundle.exePath())
            : std::vector<std::string>{"env", "-u", "XDG_RUNTIME_DIR", "TMPDIR=" + runtime, bundle.exePath()};
    std::string const folder =
        sessionRuntime ? runtime + "/palodrem" : runtime + "/palodrem-" + std::to_string(::getuid());

    pid_t const first = SpawnChild(start);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForFile(folder + "/instance.sock", std::chrono::seconds(60)));

    auto const started = std::chrono::steady_clock::now();
    testsupport::RunResult const second = testsupport::run_capture(start);
    EXPECT_EQ(0, second.exitCode);
    EXPECT_EQ("", second.err) << "the first start did not answer";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    int status = 0;
    EXPECT_EQ(0, ::waitpid(first, &status, WNOHANG)) << "the first start ended";

    // SIGTERM ends it as its own quit does, within a second, with the signal's exit status.
    auto const signalled = std::chrono::steady_clock::now();
    ::kill(first, SIGTERM);
    std::optional<int> const ended = WaitChildWithin(first, std::chrono::seconds(30));
    ASSERT_TRUE(ended.has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(1));
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 128 + SIGTERM) << *ended;
}

INSTANTIATE_TEST_SUITE_P(Runtime, StartProgramTwice, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "SessionFolder" : "NoSessionFolder"; });
