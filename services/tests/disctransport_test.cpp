// The disc-engine transport against the fake engine (fake_disc_engine.cpp), which plays the
// scenario in PALODREM_FAKE_ENGINE and counts the acknowledgements it reads.
#include "DiscTransport.h"

#include "ChildProcess.h"
#include "testsupport.h"
#include "transport_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::TempDir;
namespace fs = std::filesystem;

namespace
{

// Receives the messages of every job; SetUp clears it so that a test sees only its own.
testsupport::TransportLog g_log;

// Prepares one job per test: a parameter block in memory, the same bytes in interface.par for the
// engine, and the variables the transport reports to. Those variables can change after Run has
// returned, so a test that gets 0 from Run must wait for idle before it ends and they are
// destroyed.
class Transport : public ::testing::Test
{
  protected:
    TempDir dir{"palodrem-transport"};
    // Written with = and parentheses because braces would make a vector of one element. The bytes
    // start as zero.
    std::vector<unsigned char> block = std::vector<unsigned char>(discproto::kBlockBytes);
    std::atomic<int> pid{0};
    std::atomic<int> status{99};
    // Must stay below dir, since members are initialised in order of declaration.
    std::string log = dir / "engine.log";

    void SetUp() override
    {
        discproto::Put32(block.data(), discproto::kOffMarker, discproto::kMarker);
        discproto::PutText(block.data(), discproto::kOffSharedPath, dir / "share.shm");
        testsupport::write_file(dir / "interface.par", std::string(block.begin(), block.end()));
        setenv("PALODREM_FAKE_ENGINE_LOG", log.c_str(), 1);
        g_log.Clear();
    }

    // Starts the fake engine with the scenario; the call's result.
    int Run(std::string const& scenario, std::string const& engine = FAKE_DISC_ENGINE,
            std::string const& logPath = "")
    {
        // The engine inherits the environment, so the scenario has to be set before the launch.
        setenv("PALODREM_FAKE_ENGINE", scenario.c_str(), 1);
        RozUderToolsCommand command{{engine, dir / "interface.par"}, logPath};
        return RozUderToolsCreateProcess(dir.path().c_str(), command, block.data(),
                                         testsupport::TransportLog::Record, &g_log, &pid, &status);
    }

    // Sorted, so that two listings can be compared whatever order the folder yields.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names = testsupport::list_folder(dir.path());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

TEST_F(Transport, EngineEndingAtOnceReturnsZeroThenSucceeds)
{
    // An engine that ends with status 0 before announcing itself still counts as started and
    // successful; with exit:3 in the same place the call returns -1.
    EXPECT_EQ(0, Run(""));
    RozUderToolsWaitIdle();
    EXPECT_EQ(kRunSucceeded, status.load());
    EXPECT_EQ(0, pid.load());
    EXPECT_TRUE(g_log.Messages().empty());
    EXPECT_EQ("acks=0 extra=0\n", testsupport::read_file(log));
}

TEST_F(Transport, AnnouncedEngineRelaysEveryMessageAndIsAcknowledgedOnceEach)
{
    // Run returns once the engine has announced itself. The three messages after that arrive in
    // the background, so they are counted only after waiting for idle.
    ASSERT_EQ(0, Run("pid,info:1601,prog:4000:1500,msg:2"));
    EXPECT_GT(pid.load(), 1);
    RozUderToolsWaitIdle();
    EXPECT_EQ(kRunSucceeded, status.load());
    std::vector<testsupport::TransportMessage> const seen = g_log.Messages();
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ(0u, seen[0].code);
    EXPECT_EQ(1601u, seen[0].type);
    EXPECT_EQ(4u, seen[1].code);
    EXPECT_EQ(4000u, seen[1].total);
    EXPECT_EQ(1500u, seen[1].done);
    EXPECT_EQ(2u, seen[2].code);
    // Three relayed messages and the announcement make four acknowledgements; the announcement is
    // answered but not passed to the callback.
    EXPECT_EQ("acks=4 extra=0\n", testsupport::read_file(log));
}

TEST_F(Transport, RunningEngineIsKilledAsOurOwnChildOnly)
{
    ASSERT_EQ(0, Run("pid,hang"));
    EXPECT_EQ(kRunRunning, status.load());
    EXPECT_GT(pid.load(), 1);
    EXPECT_TRUE(RozUderToolsKillProcess());
    RozUderToolsWaitIdle();
    // An engine ended by a kill counts as failed, even though the kill was requested.
    EXPECT_EQ(kRunFailed, status.load());
    EXPECT_FALSE(RozUderToolsKillProcess()); // the reaped engine is never signalled again
}

// Each failure before the announcement returns -1; one that kept the engine from starting names
// the file it could not set up and the system's error (an engine that started and failed: none).
TEST_F(Transport, FailuresBeforeTheAnnouncementReturnMinusOneAndSayWhatCouldNotStart)
{
    std::string const missing = dir / "missing";
    struct Case {
        std::string engine, logPath, shared;
        RozUderToolsStartFailure failure;
    } const cases[] = {
        {FAKE_DISC_ENGINE, "", dir / "share.shm", {}},
        {dir / "no-such-engine", "", dir / "share.shm", {dir / "no-such-engine", ENOENT}},
        {FAKE_DISC_ENGINE, missing + "/engine.log", dir / "share.shm", {missing + "/engine.log", ENOENT}},
        {FAKE_DISC_ENGINE, "", missing + "/share.shm", {missing + "/share.shm", ENOENT}},
    };
    // The exit:3 scenario matters only for the first row, where the engine does run and the start
    // failure must be empty. In the other rows setup stops earlier. Each call must replace the
    // failure left by the one before.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.failure.file);
        // Only the block in memory changes, not interface.par: the transport takes the name of the
        // shared file from the block.
        discproto::PutText(block.data(), discproto::kOffSharedPath, c.shared);
        EXPECT_EQ(-1, Run("exit:3", c.engine, c.logPath));
        EXPECT_EQ(kRunFailed, status.load());
        RozUderToolsStartFailure const failure = RozUderToolsLastStartFailure();
        EXPECT_EQ(c.failure.file, failure.file);
        EXPECT_EQ(c.failure.error, failure.error);
    }
    block[discproto::kOffSharedPath] = '\0'; // no shared file
    EXPECT_EQ(-1, Run(""));
    EXPECT_EQ(kRunFailed, status.load());
}

// A shared file that cannot be sized (under a file-size limit, as `ulimit -f` sets one): the line
// on standard error says which step failed on which file; the system's reason reaches the user
// through the start failure.
TEST_F(Transport, ASharedFileThatCannotBeSizedIsNamedOnStandardError)
{
    std::string const errors = dir / "stderr.txt", shared = dir / "share.shm";
    // 1 << 20 is 1048576 bytes, less than discproto::kSharedBytes, so growing the shared file to
    // its size fails with EFBIG.
    int const code = testsupport::under_file_size_limit(1 << 20, [&] {
        // The signal's default action would end the process before ftruncate could return its
        // error.
        std::signal(SIGXFSZ, SIG_IGN); // as the program does
        int const fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) return 1;
        if (Run("pid") != -1) return 2;
        RozUderToolsStartFailure const failure = RozUderToolsLastStartFailure();
        return failure.file == shared && failure.error == EFBIG ? 0 : 3;
    });
    EXPECT_EQ(0, code) << "1: no redirection, 2: the engine started, 3: another start failure";
    std::string const said = testsupport::read_file(errors);
    // Searches instead of comparing the whole text, since other lines may stand on standard error
    // too.
    EXPECT_NE(std::string::npos, said.find("\nftruncateshared memory file failed: " + shared + ".\n"))
        << said;
}

TEST_F(Transport, FailureAfterTheAnnouncementEndsTheRunFailed)
{
    // The announcement has already made the call return 0, so the later exit status 4 can show
    // only in status.
    ASSERT_EQ(0, Run("pid,exit:4"));
    RozUderToolsWaitIdle();
    EXPECT_EQ(kRunFailed, status.load());
}

TEST_F(Transport, NoPipeIsLeftAndStalePipesDoNotBlockTheNextJob)
{
    // Taken before the run. Only the fake engine's log and the shared file may be new afterwards;
    // a pipe left behind would show as an extra name.
    std::vector<std::string> const before = Names();
    ASSERT_EQ(0, Run("pid"));
    RozUderToolsWaitIdle();
    std::vector<std::string> expected = before;
    expected.push_back("engine.log");
    expected.push_back("share.shm");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, Names());

    // A killed run leaves its pipes behind.
    ASSERT_EQ(0, mkfifo(discproto::MessagePipeName(dir.path(), discproto::kMarker).c_str(), 0600));
    // One leftover is a real pipe and the other a plain file with content. Both bear the names the
    // next job will use, so it has to replace them rather than open or trip over them.
    testsupport::write_file(discproto::AckPipeName(dir.path(), discproto::kMarker), "junk");
    ASSERT_EQ(0, Run("pid"));
    RozUderToolsWaitIdle();
    EXPECT_EQ(kRunSucceeded, status.load());
    EXPECT_EQ(expected, Names());
}

TEST_F(Transport, SharedFileIsPrivateAndFourMebibytes)
{
    ASSERT_EQ(0, Run(""));
    RozUderToolsWaitIdle();
    struct stat st;
    ASSERT_EQ(0, stat((dir / "share.shm").c_str(), &st));
    EXPECT_EQ(static_cast<off_t>(discproto::kSharedBytes), st.st_size);
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST_F(Transport, EngineOutputIsAppendedToTheLog)
{
    std::string const output = dir / "cmd.log";
    testsupport::write_file(output, "earlier\n");
    // A launch that fails must not truncate the log either, or "earlier" would be gone at the end.
    ASSERT_EQ(-1, Run("", dir / "no-such-engine", output)); // nothing to append
    // echo stands in for an engine: it prints its one argument, the path of interface.par, and
    // exits with 0.
    ASSERT_EQ(0, Run("", "/bin/echo", output));
    RozUderToolsWaitIdle();
    EXPECT_EQ("earlier\n" + (dir / "interface.par") + "\n", testsupport::read_file(output));
}

TEST_F(Transport, OneJobAtATime)
{
    ASSERT_EQ(0, Run("pid,hang"));
    // The first engine has already read its scenario, so this affects only the second. It is set
    // before the thread starts because setenv must not run while another thread reads the
    // environment.
    setenv("PALODREM_FAKE_ENGINE", "", 1);
    std::atomic<int> secondStatus{99}, secondPid{0};
    // Needs its own thread, because the call blocks until the first job is over.
    std::thread second([&] {
        RozUderToolsCommand command{{FAKE_DISC_ENGINE, dir / "interface.par"}, ""};
        RozUderToolsCreateProcess(dir.path().c_str(), command, block.data(),
                                  testsupport::TransportLog::Record, &g_log, &secondPid, &secondStatus);
    });
    // The second job waits for the first, so it has not even begun launching.
    EXPECT_FALSE(RozUderToolsWaitWhile(secondStatus, 99, std::chrono::milliseconds(300)));
    RozUderToolsKillProcess();
    // Join first, so that the second job has been launched before the wait for idle; otherwise the
    // wait could end between the two jobs.
    second.join();
    RozUderToolsWaitIdle();
    EXPECT_EQ(kRunFailed, status.load());
    EXPECT_EQ(kRunSucceeded, secondStatus.load());
}

TEST(TransportExchange, ExchangeFolderIsPrivate)
{
    std::string const& dir = RozUderToolsExchangeDir();
    ASSERT_FALSE(dir.empty());
    struct stat st;
    // lstat, so that a symbolic link to a private folder would not pass.
    ASSERT_EQ(0, lstat(dir.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(getuid(), st.st_uid);
    EXPECT_EQ(0700u, st.st_mode & 0777);
}

namespace
{

// A copy of the program holding its exchange folder until Release.
struct Probe {
    explicit Probe(std::string const& runtime)
    {
        int in[2], out[2];
        // Close-on-exec matters with several probes: a later one that inherited the hold end of an
        // earlier one would keep its input open and Release would wait forever.
        EXPECT_EQ(0, ::pipe2(in, O_CLOEXEC));
        EXPECT_EQ(0, ::pipe2(out, O_CLOEXEC));
        // Set before the spawn, because the probe takes over the environment as it is then.
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        pid = SpawnChild({EXCHANGE_PROBE}, ChildStreams{in[0], out[1], -1});
        ::close(in[0]);
        ::close(out[1]);
        // As long as this end stays open, the probe's standard input does not end and it keeps its
        // folder.
        hold = in[1];
        char c;
        // The probe prints its folder and a newline. Reading up to the newline means the folder is
        // ready when the constructor returns.
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            folder += c;
        ::close(out[0]);
    }
    // Its standard input ends: it exits and removes its folder.
    void Release()
    {
        ::close(hold);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The exit must be normal and with status 0; a probe ended by a signal would not have
        // tidied up.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    pid_t pid = -1;
    int hold = -1;
    std::string folder;
};

bool IsPrivateFolderOf(std::string const& path, std::string const& parent)
{
    struct stat st;
    // rfind from position 0 tests for a prefix. The added slash keeps a sibling out:
    // /r/palodrem2/x does not lie in /r/palodrem.
    return path.rfind(parent + "/", 0) == 0 && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & 0777) == 0700;
}

} // namespace

TEST(TransportExchange, EachProcessHasItsOwnFolderAndAKilledOnesIsRemovedLater)
{
    TempDir runtime{"palodrem-runtime"};
    // Copied into a string because the probes overwrite the variable. Empty stands for unset and
    // is restored that way at the end.
    std::string const saved = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    std::string const parent = runtime.path() + "/palodrem";

    // Both must run at the same time, or the second could simply reuse the folder of the first.
    Probe first(runtime.path()), second(runtime.path());
    EXPECT_TRUE(IsPrivateFolderOf(first.folder, parent)) << first.folder;
    EXPECT_TRUE(IsPrivateFolderOf(second.folder, parent)) << second.folder;
    EXPECT_NE(first.folder, second.folder);

    ::kill(first.pid, SIGKILL);
    ::waitpid(first.pid, nullptr, 0);
    second.Release();
    // Neither the kill nor the orderly exit of the second probe removes this folder; it goes when
    // the next process starts.
    EXPECT_TRUE(fs::exists(first.folder)) << "a killed process cannot clean up";
    EXPECT_FALSE(fs::exists(second.folder));

    Probe third(runtime.path());
    EXPECT_FALSE(fs::exists(first.folder)) << "nobody holds the killed process's folder";
    third.Release();
    // Plain files may stay in the parent, folders may not.
    for (auto const& entry : fs::directory_iterator(parent))
        EXPECT_FALSE(entry.is_directory()) << entry.path() << " is left";
    if (saved.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}
