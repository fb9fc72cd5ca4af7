// The shared test helpers: runs and their captured streams, clips read back by ffprobe, the
// private folders a test program leaves, a signalled child's own time.
#include "ChildProcess.h"
#include "folder_test.h"
#include "media.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using testsupport::run_capture;
using testsupport::RunOptions;

class RunCapture : public testsupport::FolderTest
{
};

TEST_F(RunCapture, CollectsBothStreamsAndTheExitCode)
{
    // Standard input is /dev/null: cat ends at once instead of waiting for the terminal.
    testsupport::RunResult r = run_capture({"sh", "-c", "cat; echo out; echo err >&2; exit 3"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_EQ(testsupport::output_of({"sh", "-c", "echo partial; exit 1"}), "");

    // A large output cannot block the child.
    EXPECT_EQ(run_capture({"head", "-c", "1000000", "/dev/zero"}).out.size(), 1000000u);

    EXPECT_EQ(run_capture({"no-such-program-here"}).exitCode, -1);
    EXPECT_EQ(run_capture({"sh", "-c", "kill -KILL $$"}).exitCode, -1);
}

TEST_F(RunCapture, FolderAndPathPrefix)
{
    put("sub dir/marker", "");
    EXPECT_EQ(run_capture({"ls"}, RunOptions::in_folder(path("sub dir"))).out, "marker\n");

    // A fake "ls" in a folder put in front of PATH wins, also for the programs the child starts.
    testsupport::write_script(path("ls"), "echo fake\n");
    EXPECT_EQ(run_capture({"ls"}, RunOptions::found_first(folder())).out, "fake\n");
    EXPECT_EQ(run_capture({"sh", "-c", "ls"}, RunOptions::found_first(folder())).out, "fake\n");
    EXPECT_NE(run_capture({"ls", "/"}).out, "fake\n");
}

TEST_F(RunCapture, ClipsReadBackByFfprobe)
{
    std::string const clip = path("c.mp4");
    ASSERT_TRUE(testsupport::make_clip(
        clip, testsupport::Clip().sized("64x48").lasting(2).with_sound().plus({"-g", "10"})));
    EXPECT_EQ(testsupport::probe_video(clip), "64x48 h264");
    EXPECT_EQ(testsupport::probe_entry(clip, "a:0", "codec_name"), "aac");
    EXPECT_EQ(testsupport::gop_lengths(clip), (std::vector<int>{10, 10, 10, 10, 10}));

    ASSERT_TRUE(testsupport::make_silence(path("s.ac3"), 1));
    EXPECT_EQ(testsupport::probe_video(path("s.ac3")), "no video");
    EXPECT_EQ(testsupport::probe_video(path("missing.mp4")), "");
}

// A file of mode 0 cannot be opened on the thread that holds to the modes, even as root, and can
// again afterwards where root could before; a thread that was running already is not held.
TEST_F(RunCapture, FileModesHoldOnTheirThreadOnly)
{
    put("private", "x");
    ASSERT_EQ(chmod(path("private").c_str(), 0), 0);
    auto opens = [&] {
        int const fd = open(path("private").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) close(fd);
        return fd >= 0;
    };
    bool const root = opens();
    EXPECT_EQ(root, geteuid() == 0);
    std::promise<void> held;
    std::future<bool> elsewhere = std::async(std::launch::async, [&] {
        held.get_future().wait();
        return opens();
    });
    {
        testsupport::FileModesHold modes;
        EXPECT_FALSE(opens());
        held.set_value();
        EXPECT_EQ(elsewhere.get(), root);
    }
    EXPECT_EQ(opens(), root);
}

// A child's end after a signal, and what the child itself took of the time: a quick end, one
// that takes its half second, and one that does not come before the limit (then the child is
// killed and reaped).
TEST(SignalledEnd, TellsTheStatusAndTheChildsOwnTime)
{
    using namespace std::chrono_literals;
    struct Case {
        char const* script;
        std::chrono::milliseconds limit;
        bool ends;
        int status; // exit code, or the signal that ended it (negative)
        std::chrono::milliseconds least, most;
    } const cases[] = {
        {"echo up; exec sleep 600", 60s, true, -SIGTERM, 0ms, 30s},
        // Its half second, less a few milliseconds: the queue is read while the child runs, and
        // a wait that overlaps its sleep may be counted.
        {"trap 'kill -KILL $!; sleep 0.5; exit 3' TERM; sleep 600 & echo up; wait", 60s, true, 3, 400ms, 30s},
        {"trap '' TERM; echo up; sleep 600", 300ms, false, 0, 0ms, 30s},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.script);
        int pipe[2];
        ASSERT_EQ(0, ::pipe2(pipe, O_CLOEXEC));
        // It says "up" once its trap is set.
        pid_t const pid = SpawnChild({"sh", "-c", c.script}, ChildStreams{-1, pipe[1], -1});
        ::close(pipe[1]);
        ASSERT_GT(pid, 0);
        char up[3] = {};
        EXPECT_EQ(3, ::read(pipe[0], up, 3));
        ::close(pipe[0]);
        testsupport::SignalledEnd const end = testsupport::signal_and_time_end(pid, SIGTERM, c.limit);
        ASSERT_EQ(c.ends, end.status.has_value()) << end.figures();
        EXPECT_EQ(-1, ::waitpid(pid, nullptr, WNOHANG)) << "not reaped";
        if (!c.ends) {
            EXPECT_GE(end.seen, c.limit);
            continue;
        }
        if (c.status < 0) {
            EXPECT_TRUE(WIFSIGNALED(*end.status) && WTERMSIG(*end.status) == -c.status) << *end.status;
        } else {
            EXPECT_TRUE(WIFEXITED(*end.status) && WEXITSTATUS(*end.status) == c.status) << *end.status;
        }
        EXPECT_GE(end.own(), c.least) << end.figures();
        EXPECT_LT(end.own(), c.most) << end.figures();
        EXPECT_LE(end.queued, end.seen);
    }
}

// The copy of this program that the next test starts: it makes a folder of its own beside its
// home, says both, and waits for its end.
constexpr char kLeaverVariable[] = "PALODREM_TEST_LEAVER";

TEST(TempDirLeaver, MakesItsFoldersAndWaits)
{
    if (!std::getenv(kLeaverVariable))
        GTEST_SKIP() << "a copy that TempDir.FoldersOfAProgramEndedByASignalGoAtTheNextStart runs";
    static testsupport::TempDir const folder; // never removed: the program is ended by a signal
    testsupport::write_file(folder / "file", "x");
    std::filesystem::create_directory(folder / "read-only");
    ::chmod((folder / "read-only").c_str(), 0500);
    std::printf("leaves %s\nleaves %s\n", std::getenv("HOME"), folder.path().c_str());
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// A copy of this program that makes its folders in `temp` and waits, and the folders it said it
// leaves: its home and its folder. -1 when it said less.
pid_t StartLeaver(std::string const& temp, std::vector<std::string>& said)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return -1;
    SpawnOptions options;
    options.environment = {"TMPDIR=" + temp, std::string(kLeaverVariable) + "=1"};
    pid_t const pid =
        SpawnChild({std::filesystem::read_symlink("/proc/self/exe"), "--gtest_filter=TempDirLeaver.*"},
                   ChildStreams{-1, pipe[1], -1}, options);
    ::close(pipe[1]);
    std::string text;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto const lines = [&text] {
        std::vector<std::string> said;
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            if (text.compare(at, 7, "leaves ") == 0) said.push_back(text.substr(at + 7, end - at - 7));
        return said;
    };
    while (pid > 0 && lines().size() < 2 && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{pipe[0], POLLIN, 0};
        if (::poll(&ready, 1, 1000) != 1) continue;
        char buffer[512];
        ssize_t const got = ::read(pipe[0], buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    said = lines();
    if (pid > 0 && said.size() < 2) {
        WaitChildWithin(pid, std::chrono::milliseconds(0));
        return -1;
    }
    return pid;
}

// A test program ended by a signal leaves its home and folders behind; the next start of one
// removes them, and only them: those of a program that runs stay, and so does whatever is not a
// test program's folder of this account.
TEST(TempDir, FoldersOfAProgramEndedByASignalGoAtTheNextStart)
{
    namespace fs = std::filesystem;
    testsupport::TempDir temp("palodrem-temp");
    std::vector<std::string> kept = {"palodrem-test-Ab12Cd",      // named as before: no owner
                                     "palodrem-test-1.1-Ab12Cd"}; // a link, not a folder
    fs::create_directory(temp / kept[0]);
    fs::create_directory_symlink(temp / kept[0], temp / kept[1]);
    if (geteuid() == 0) { // another account's
        kept.push_back("palodrem-test-2.2-Ab12Cd");
        fs::create_directory(temp / kept[2]);
        ASSERT_EQ(0, ::lchown((temp / kept[2]).c_str(), testsupport::kUnprivilegedUser, 0));
    }
    std::vector<std::string> first, second;
    pid_t const firstPid = StartLeaver(temp.path(), first);
    pid_t const secondPid = StartLeaver(temp.path(), second);
    ASSERT_GT(firstPid, 0);
    ASSERT_GT(secondPid, 0);
    for (std::string const& folder : {first[0], first[1], second[0], second[1]}) {
        EXPECT_EQ(temp.path(), fs::path(folder).parent_path()) << folder;
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }
    struct Ending {
        pid_t pid;
        int signal;
        std::vector<std::string> const& folders;
    } const endings[] = {{firstPid, SIGTERM, first}, {secondPid, SIGKILL, second}};
    for (Ending const& ending : endings) {
        SCOPED_TRACE(ending.signal);
        std::optional<int> const status =
            testsupport::signal_and_time_end(ending.pid, ending.signal, std::chrono::seconds(60)).status;
        ASSERT_TRUE(status && WIFSIGNALED(*status)) << status.value_or(-1);
        for (std::string const& folder : ending.folders)
            EXPECT_TRUE(fs::is_directory(folder)) << "the signal left it: " << folder;
        // The next start, here one that runs no test.
        testsupport::RunResult const next = testsupport::run_capture(
            {"env", "TMPDIR=" + temp.path(), fs::read_symlink("/proc/self/exe"), "--gtest_filter=-*"});
        EXPECT_EQ(0, next.exitCode) << next.err;
        for (std::string const& folder : ending.folders)
            EXPECT_FALSE(fs::exists(folder)) << folder;
        if (ending.pid == firstPid) {
            for (std::string const& folder : second)
                EXPECT_TRUE(fs::is_directory(folder)) << "of a running program: " << folder;
        }
    }
    std::vector<std::string> left = testsupport::list_folder(temp.path());
    std::sort(left.begin(), left.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, left);
}

} // namespace
