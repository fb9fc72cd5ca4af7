// The program itself, started as a user starts it, from a bundle of its own.
#include "AppInfo.h"
#include "ChildProcess.h"
#include "IniFile.h"
#include "app_fixture.h"
#include "testsupport.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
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

using testsupport::kUnprivilegedUser;
constexpr auto kWindowLimit = std::chrono::seconds(30);
constexpr auto kQuitLimit = std::chrono::seconds(15);
constexpr auto kPollPeriod = std::chrono::milliseconds(20);

// What is at a path, as lstat and the bytes of a regular file tell it.
struct PathState {
    bool exists = false;
    mode_t mode = 0;
    off_t size = 0;
    ino_t inode = 0;
    uid_t owner = 0;
    std::string bytes;
    std::vector<std::string> names; // of a folder, sorted

    bool operator==(PathState const&) const = default;
};

PathState StateOf(std::string const& path)
{
    PathState state;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return state;
    state = {true, st.st_mode, S_ISDIR(st.st_mode) ? 0 : st.st_size, st.st_ino, st.st_uid, {}, {}};
    if (S_ISREG(st.st_mode)) state.bytes = testsupport::read_file(path);
    if (S_ISDIR(st.st_mode)) {
        state.names = testsupport::list_folder(path);
        std::sort(state.names.begin(), state.names.end());
    }
    return state;
}

// Everything under folder becomes the unprivileged user's, links themselves and not their targets.
void GiveToUnprivilegedUser(std::string const& folder)
{
    ASSERT_EQ(0, lchown(folder.c_str(), kUnprivilegedUser, kUnprivilegedUser));
    for (fs::directory_entry const& entry : fs::recursive_directory_iterator(folder))
        ASSERT_EQ(0, lchown(entry.path().c_str(), kUnprivilegedUser, kUnprivilegedUser)) << entry.path();
}

// A settings file of the table in a bundle of its own, and the program started over it.
struct SettingsStart {
    std::unique_ptr<AppBundle> bundle;
    std::string folder, file, log;
    PathState folderBefore, fileBefore;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point started;
};

// Starts the program with its home in the bundle, standard output and error into start.log; as
// root it runs as the unprivileged user, for whom modes hold, with a copy of the display's key.
// Given rootTemp, root starts it as root itself (temporary folder rootTemp) over the home that is
// the unprivileged user's all the same.
void StartOver(SettingsStart& start, std::string const& rootTemp = "")
{
    std::string const root = start.bundle->root();
    std::string const runtime = root + "/runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    std::vector<std::string> environment = {
        "HOME=" + root,
        "XDG_CONFIG_HOME=" + root + "/config",
        "XDG_STATE_HOME=" + root + "/state",
        "XDG_CACHE_HOME=" + root + "/cache",
        "XDG_DATA_HOME=" + root + "/data",
        "XDG_RUNTIME_DIR=" + runtime,
    };
    std::vector<std::string> argv = {start.bundle->exePath()};
    if (geteuid() == 0) {
        if (char const* key = std::getenv("XAUTHORITY"); key && *key) {
            fs::copy_file(key, root + "/Xauthority", fs::copy_options::overwrite_existing);
            environment.push_back("XAUTHORITY=" + root + "/Xauthority");
        }
        GiveToUnprivilegedUser(root);
        if (rootTemp.empty())
            argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
        else
            environment.push_back("TMPDIR=" + rootTemp);
    }
    start.folderBefore = StateOf(start.folder);
    start.fileBefore = StateOf(start.file);
    start.log = root + "/start.log";
    int const log = open(start.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(log, 0);
    ChildStreams streams;
    streams.out = streams.err = log;
    SpawnOptions options;
    options.environment = environment;
    start.started = std::chrono::steady_clock::now();
    start.pid = SpawnChild(argv, streams, options);
    close(log);
    ASSERT_GT(start.pid, 0);
}

// Waits until the program shows its main window and, when told is set, its own notice beside it.
// Every window it shows must be its own, titled with the product title: the toolkit names its
// boxes otherwise. "" when all came; else what went wrong.
std::string WaitForWindows(SettingsStart const& start, bool told, unsigned long& main)
{
    std::string const title = APP_PRODUCT_TITLE;
    // The starts run side by side: each is looked at once at least, whatever the time.
    for (bool first = true; first || std::chrono::steady_clock::now() - start.started < kWindowLimit;
         first = false) {
        int status = 0;
        if (waitpid(start.pid, &status, WNOHANG) == start.pid) return "ended with " + std::to_string(status);
        bool notice = false;
        main = 0;
        for (wxtest::ScreenWindow const& shown : wxtest::ShownWindowsOf(start.pid)) {
            if (shown.title != title) return "a box of the toolkit: \"" + shown.title + "\"";
            if (shown.dialog)
                notice = true;
            else
                main = shown.id;
        }
        if (main != 0 && notice == told) return "";
        if (notice && !told) return "a notice came";
        std::this_thread::sleep_for(kPollPeriod);
    }
    return main == 0 ? "no main window" : "no notice";
}

// Sends the quit signal and waits for the end, with no event on the display meanwhile.
std::optional<int> QuitBySignal(pid_t pid)
{
    ::kill(pid, SIGTERM);
    return WaitChildWithin(pid, kQuitLimit);
}

// The paths under folder that are not the unprivileged user's.
std::vector<std::string> NotTheUsers(std::string const& folder)
{
    std::vector<std::string> paths;
    for (fs::directory_entry const& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st;
        if (lstat(entry.path().c_str(), &st) != 0 || st.st_uid != kUnprivilegedUser)
            paths.push_back(entry.path().string());
    }
    return paths;
}

std::size_t Count(std::string const& text, std::string const& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); !part.empty() && at != std::string::npos;
         at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

// Settings files a user may have: each start shows the main window within seconds with no box of
// the toolkit, logs once why a file was passed over, tells once when the settings cannot be
// saved, ends by its quit signal, and leaves the user's file and folder as they were.
TEST(StartProgram, OddSettingsFilesNeitherStopTheStartNorAreWrittenOver)
{
    std::string const settings = "[DVDConfig]\nlanguage=English\nvideoformat=PAL\naspectration=16:9\n";
    struct Case {
        char const* name;
        std::function<void(std::string const& file)> make;
        char const* logged; // a part of the one log line it gives ("" none)
        bool told;          // the program's own notice that the settings cannot be saved
        fs::perms folder = fs::perms::owner_all;
    } const cases[] = {
        {"folder", [](std::string const& f) { fs::create_directory(f); }, "is a folder", true},
        {"fifo", [](std::string const& f) { ASSERT_EQ(0, mkfifo(f.c_str(), 0600)); }, "is a FIFO", true},
        {"device link", [](std::string const& f) { fs::create_symlink("/dev/zero", f); }, "is a device",
         true},
        {"big file",
         [&](std::string const& f) {
             testsupport::write_file(f, settings);
             fs::resize_file(f, INI_MAX_BYTES + 1);
         },
         "larger than", true},
        {"junk lines",
         [&](std::string const& f) {
             testsupport::write_file(f, settings + std::string("\xFF\xFE\0junk\n", 8) + "=" +
                                            std::string(200000, 'x') + "\n\xC3\x28=1\n");
         },
         "do not parse", false},
        {"empty key", [&](std::string const& f) { testsupport::write_file(f, settings + "=====\n"); },
         "do not parse", false},
        {"unknown language",
         [](std::string const& f) { testsupport::write_file(f, "[DVDConfig]\nlanguage=Klingon\n"); }, "",
         false},
        {"unreadable",
         [&](std::string const& f) {
             testsupport::write_file(f, settings);
             fs::permissions(f, fs::perms::none);
         },
         "Permission denied", true},
        // The first start's language cannot be saved: it holds for the session all the same.
        {"read-only folder",
         [](std::string const& f) { testsupport::write_file(f, "[DVDConfig]\nlanguage=Undifined\n"); },
         "cannot be saved", true, fs::perms::owner_read | fs::perms::owner_exec},
    };

    // The starts run side by side.
    std::vector<SettingsStart> starts(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SettingsStart& start = starts[i];
        start.bundle = std::make_unique<AppBundle>("Undifined"); // a first start saves its language
        fs::copy_file(fs::path(PALODREM_TEST_BUNDLE_DIR) / "Contents/MacOS/Palodrem",
                      start.bundle->exePath());
        start.file = start.bundle->config();
        start.folder = fs::path(start.file).parent_path();
        fs::create_directories(start.folder);
        cases[i].make(start.file);
        fs::permissions(start.folder, cases[i].folder);
        StartOver(start);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Case const& c = cases[i];
        SettingsStart& start = starts[i];
        if (start.pid <= 0) continue;
        unsigned long main = 0;
        EXPECT_EQ("", WaitForWindows(start, c.told, main)) << c.name;
        std::optional<int> const ended = QuitBySignal(start.pid);
        EXPECT_TRUE(ended && WIFEXITED(*ended) && WEXITSTATUS(*ended) == 128 + SIGTERM)
            << c.name << ": " << ended.value_or(-1);

        std::string const log = testsupport::read_file(start.log);
        if (*c.logged) {
            EXPECT_EQ(1u, Count(log, c.logged)) << c.name << ":\n" << log;
        }
        EXPECT_EQ(0u, Count(log, "assert")) << c.name << ":\n" << log;
        EXPECT_EQ(0u, Count(log, "Error:")) << c.name << ":\n" << log;
        EXPECT_TRUE(start.fileBefore == StateOf(start.file)) << c.name;
        EXPECT_TRUE(start.folderBefore == StateOf(start.folder)) << c.name;
        fs::permissions(start.folder, fs::perms::owner_all); // the bundle's folder can go
    }
}

// Root started with the user's HOME and desktop folders: the window comes, the program tells once
// that the settings cannot be saved, and leaves the user's file as it was and nothing of root's in
// that home (no settings, state, cache or session folder). The user's next start reads their
// settings and saves its language as a first start does.
TEST(StartProgram, AStartAsRootWithTheUsersHomeLeavesTheirSettingsTheirs)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root can start with another account's home";
    SettingsStart start;
    start.bundle = std::make_unique<AppBundle>("Undifined");
    fs::copy_file(fs::path(PALODREM_TEST_BUNDLE_DIR) / "Contents/MacOS/Palodrem", start.bundle->exePath());
    start.file = start.bundle->config();
    start.folder = fs::path(start.file).parent_path();
    testsupport::write_file_in_tree(start.file, "[DVDConfig]\nlanguage=Undifined\nvideoformat=PAL\n");
    testsupport::TempDir rootTemp;
    for (bool const asRoot : {true, false}) {
        SCOPED_TRACE(asRoot ? "root" : "the user");
        StartOver(start, asRoot ? rootTemp.path() : "");
        ASSERT_GT(start.pid, 0);
        unsigned long main = 0;
        EXPECT_EQ("", WaitForWindows(start, asRoot, main));
        std::optional<int> const ended = QuitBySignal(start.pid);
        EXPECT_TRUE(ended && WIFEXITED(*ended) && WEXITSTATUS(*ended) == 128 + SIGTERM) << ended.value_or(-1);
        std::string const log = testsupport::read_file(start.log);
        EXPECT_EQ(asRoot ? 1u : 0u, Count(log, "cannot be saved")) << log;
        std::vector<std::string> others = NotTheUsers(start.bundle->root());
        std::erase(others, start.log); // the test's own
        EXPECT_EQ(std::vector<std::string>{}, others);
        if (asRoot) {
            EXPECT_TRUE(start.fileBefore == StateOf(start.file));
        }
    }
    EXPECT_NE("Undifined", IniValue(start.file, "DVDConfig", "language"));
    EXPECT_EQ("PAL", IniValue(start.file, "DVDConfig", "videoformat"));
    for (char const* folder : {"/state/palodrem", "/cache/palodrem/dvd", "/runtime/palodrem"})
        EXPECT_TRUE(fs::is_directory(start.bundle->root() + folder)) << folder;
}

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

// Where a start finds its runtime folder: the session's, or without one the user's own folder in
// a temporary folder (a private one of the test's: the shared one, another one, or one where
// another account made that folder first).
enum class Runtime { kSession, kTemporary, kOtherTemporary, kOtherAccounts };

struct TwoStarts {
    char const* name;
    Runtime first, second;
    bool talk; // the second reaches the first: the same runtime folder
};

void PrintTo(TwoStarts const& starts, std::ostream* out)
{
    *out << starts.name;
}

class StartProgramTwice : public ::testing::TestWithParam<TwoStarts>
{
};

// Only the first start opens a window: a second one with the first's runtime folder raises it and
// exits; one that cannot reach it (another folder, or none) exits all the same and says why. A
// signal ends the first, and then a start like the second opens its window.
TEST_P(StartProgramTwice, OnlyTheFirstOpensAWindowAndASignalEndsIt)
{
    TwoStarts const& c = GetParam();
    if (c.second == Runtime::kOtherAccounts && ::geteuid() != 0) GTEST_SKIP() << "needs another account";
    AppBundle bundle;
    fs::copy_file(fs::path(PALODREM_TEST_BUNDLE_DIR) / "Contents/MacOS/Palodrem", bundle.exePath());
    std::string const uid = std::to_string(::getuid());
    auto folderOf = [&](Runtime runtime) {
        std::string const folder = bundle.root() + (runtime == Runtime::kSession          ? "/runtime"
                                                    : runtime == Runtime::kTemporary      ? "/temp"
                                                    : runtime == Runtime::kOtherTemporary ? "/temp2"
                                                                                          : "/taken");
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        return folder;
    };
    auto startIn = [&](Runtime runtime) -> std::vector<std::string> {
        std::string const folder = folderOf(runtime);
        if (runtime == Runtime::kSession) return WithRuntime(folder, bundle.exePath());
        return {"env", "-u", "XDG_RUNTIME_DIR", "TMPDIR=" + folder, bundle.exePath()};
    };
    if (c.second == Runtime::kOtherAccounts) {
        std::string const taken = folderOf(c.second) + "/palodrem-" + uid;
        fs::create_directory(taken);
        fs::permissions(taken, fs::perms::owner_all);
        ASSERT_EQ(0, ::chown(taken.c_str(), kUnprivilegedUser, kUnprivilegedUser));
    }
    std::string const socket = folderOf(c.first) + (c.first == Runtime::kSession ? "/palodrem" : "/palodrem-" + uid) +
                               "/instance.sock";

    pid_t const first = SpawnChild(startIn(c.first));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForFile(socket, std::chrono::seconds(60)));

    // A second start that opened its window would run on: it is killed at the limit.
    std::string const log = bundle.root() + "/second.log";
    int const err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(err, 0);
    pid_t const second = SpawnChild(startIn(c.second), ChildStreams{-1, -1, err});
    close(err);
    ASSERT_GT(second, 0);
    std::optional<int> const answered = WaitChildWithin(second, std::chrono::seconds(15));
    EXPECT_TRUE(answered && WIFEXITED(*answered) && WEXITSTATUS(*answered) == 0) << "the second start ran on";
    if (c.talk)
        EXPECT_EQ("", testsupport::read_file(log)) << "the first start did not answer";
    else
        EXPECT_EQ("Palodrem runs already for this user, in another session: its window cannot be brought to "
                  "the front from here.\n",
                  testsupport::read_file(log));
    int status = 0;
    EXPECT_EQ(0, ::waitpid(first, &status, WNOHANG)) << "the first start ended";

    // SIGTERM ends it as its own quit does, within a second, with the signal's exit status.
    auto const signalled = std::chrono::steady_clock::now();
    ::kill(first, SIGTERM);
    std::optional<int> const ended = WaitChildWithin(first, std::chrono::seconds(30));
    ASSERT_TRUE(ended.has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, kQuitWithin);
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 128 + SIGTERM) << *ended;

    // The first's locks went with it.
    std::vector<std::string> again = startIn(c.second);
    again.insert(again.end() - 1, "PALODREM_EXIT_AFTER_FIRST_PAINT=1");
    testsupport::RunResult const after = testsupport::run_capture(again);
    EXPECT_EQ(0, after.exitCode);
    EXPECT_EQ(std::string::npos, after.err.find("runs already")) << after.err;
}

INSTANTIATE_TEST_SUITE_P(Runtime, StartProgramTwice,
                         ::testing::Values(TwoStarts{"SessionFolder", Runtime::kSession, Runtime::kSession, true},
                                           TwoStarts{"NoSessionFolder", Runtime::kTemporary, Runtime::kTemporary,
                                                     true},
                                           TwoStarts{"SessionThenNone", Runtime::kSession,
                                                     Runtime::kOtherTemporary, false},
                                           TwoStarts{"NoneThenSession", Runtime::kTemporary, Runtime::kSession,
                                                     false},
                                           TwoStarts{"FolderOfAnotherAccount", Runtime::kSession,
                                                     Runtime::kOtherAccounts, false}),
                         [](auto const& info) { return info.param.name; });
