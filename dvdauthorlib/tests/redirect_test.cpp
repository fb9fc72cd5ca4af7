#include "KVXRedirect.h"

#include "KVXLineBuffer.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <memory>
#include <sstream>

using namespace std::chrono_literals;

namespace
{

constexpr auto kEndTimeout = 20s; // generous: a hang fails the test instead of blocking ctest

// Runs a shell script as a tool would be run: program and script as two arguments.
std::string ShCommand(std::string const& script)
{
    return "sh -c \"" + KVXEscapeQuoted(script) + "\"";
}

class Recorder : public KVXRedirect
{
  public:
    ~Recorder() override
    {
        TerminateChildProcess();
        Wait();
    }

    std::mutex lock;
    std::vector<std::string> out, err;
    std::size_t outAtEnd = 0, errAtEnd = 0; // lines seen when the end notice came
    int terminateCalls = 0;
    int runningInTerminate = -1;

  protected:
    void OnChildStdOutWrite(wxString const& line) override
    {
        std::lock_guard<std::mutex> g(lock);
        out.push_back(line.utf8_string());
    }
    void OnChildStdErrWrite(wxString const& line) override
    {
        std::lock_guard<std::mutex> g(lock);
        err.push_back(line.utf8_string());
    }
    void OnChildTerminate(int code) override
    {
        {
            std::lock_guard<std::mutex> g(lock);
            outAtEnd = out.size();
            errAtEnd = err.size();
            ++terminateCalls;
            runningInTerminate = IsChildRunning();
        }
        KVXRedirect::OnChildTerminate(code);
    }
};

// Starts the command and waits for its end; the object is finished afterwards.
void RunToEnd(Recorder& r, std::string const& command)
{
    ASSERT_EQ(r.StartChildCommand(command), 1) << command;
    ASSERT_TRUE(r.WaitFor(kEndTimeout)) << "no end for: " << command;
    EXPECT_EQ(r.IsChildRunning(), 0);
    EXPECT_EQ(r.terminateCalls, 1);
}

// Processes of the group that are still alive (zombies do not count).
std::vector<int> LiveMembers(long group)
{
    std::vector<int> pids;
    DIR* dir = opendir("/proc");
    if (!dir) return pids;
    while (dirent* e = readdir(dir)) {
        int const pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        // A process may end while it is read: read_file gives "" then, where a stream iterator throws.
        std::string const stat = testsupport::read_file(std::string("/proc/") + e->d_name + "/stat");
        std::size_t const close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        long ppid = 0, pgrp = 0;
        rest >> state >> ppid >> pgrp;
        if (pgrp == group && state != 'Z' && state != 'X') pids.push_back(pid);
    }
    closedir(dir);
    return pids;
}

// Polls (tiny steps) until the group has `count` live members, or the deadline passes.
bool WaitForMembers(long group, std::size_t count, std::chrono::milliseconds deadline)
{
    auto const until = std::chrono::steady_clock::now() + deadline;
    while (LiveMembers(group).size() != count) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

using Args = std::vector<std::string>;

} // namespace

TEST(LineBuffer, LineEndsAcrossChunks)
{
    struct Case {
        std::vector<std::string> chunks;
        Args lines;
    };
    Case const cases[] = {
        {{"a\nb\rc\r\nd"}, {"a", "b", "c", "d"}},
        {{"a\r\n\r\nb\n"}, {"a", "", "b"}},
        {{"a\r", "\nb\r", "", "\n"}, {"a", "b"}}, // CRLF cut between two reads is one line end
        {{"a\r", "\r\n"}, {"a", ""}},
        {{"no end"}, {"no end"}},
        {{"x", "y", "z"}, {"xyz"}},
        {{"\n"}, {""}},
        {{""}, {}},
    };
    for (Case const& c : cases) {
        KVXLineBuffer buffer;
        Args got;
        auto take = [&](std::string const& line) { got.push_back(line); };
        for (std::string const& chunk : c.chunks)
            buffer.Feed(chunk.data(), chunk.size(), take);
        buffer.Finish(take);
        EXPECT_EQ(got, c.lines) << ::testing::PrintToString(c.chunks);
    }

    KVXLineBuffer buffer;
    std::vector<std::size_t> sizes;
    std::string const huge(KVXLineBuffer::kMaxLineBytes + 10, 'x');
    auto take = [&](std::string const& line) { sizes.push_back(line.size()); };
    buffer.Feed(huge.data(), huge.size(), take);
    buffer.Finish(take);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{KVXLineBuffer::kMaxLineBytes, 10}));
}

TEST(Redirect, LineEndsFromBothStreams)
{
    Recorder r;
    RunToEnd(r, ShCommand("printf 'a\\nb\\rc\\r\\nd'; printf 'e\\r\\n\\r\\nf' >&2"));
    EXPECT_EQ(r.out, (Args{"a", "b", "c", "d"}));
    EXPECT_EQ(r.err, (Args{"e", "", "f"}));
    EXPECT_EQ(r.GetExitCode(), 0);
}

TEST(Redirect, EveryLineArrivesBeforeTheEnd)
{
    Recorder r;
    RunToEnd(r, ShCommand("i=0; while [ $i -lt 3000 ]; do echo out$i; echo err$i >&2; i=$((i+1)); done; "
                          "printf last"));
    ASSERT_EQ(r.out.size(), 3001u);
    ASSERT_EQ(r.err.size(), 3000u);
    for (std::size_t i = 0; i < 3000; ++i) {
        ASSERT_EQ(r.out[i], "out" + std::to_string(i));
        ASSERT_EQ(r.err[i], "err" + std::to_string(i));
    }
    EXPECT_EQ(r.out.back(), "last");
    EXPECT_EQ(r.outAtEnd, 3001u);
    EXPECT_EQ(r.errAtEnd, 3000u);
    EXPECT_EQ(r.runningInTerminate, 1) << "the running flag drops only after the end notice";
}

// Both pipes fill far beyond their buffers without a line end: the reader must keep both moving.
TEST(Redirect, LongOutputWithoutLineEndsDoesNotDeadlock)
{
    Recorder r;
    RunToEnd(
        r, ShCommand("head -c 204800 /dev/zero | tr '\\000' e >&2; head -c 204800 /dev/zero | tr '\\000' o; "
                     "echo; echo done"));
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_EQ(r.err[0], std::string(204800, 'e'));
    ASSERT_EQ(r.out.size(), 2u);
    EXPECT_EQ(r.out[0], std::string(204800, 'o'));
    EXPECT_EQ(r.out[1], "done");
}

TEST(Redirect, ChildInheritsOnlyItsThreeStreams)
{
    int leaked = open("/dev/null", O_RDONLY); // no close-on-exec, as a library might open it
    ASSERT_GE(leaked, 3);
    Recorder r;
    RunToEnd(r,
             ShCommand("test -e /proc/self/fd/" + std::to_string(leaked) + " && echo open || echo closed"));
    close(leaked);
    ASSERT_EQ(r.out.size(), 1u);
    EXPECT_EQ(r.out[0], "closed");
}

TEST(Redirect, ExitCodes)
{
    struct Case {
        char const* script;
        int code;
    };
    Case const cases[] = {
        {"exit 0", 0},     {"exit 3", 3},      {"exit 7", 7},
        {"exit 255", 255}, {"kill -9 $$", -1}, {"kill -TERM $$", -1},
    };
    for (Case const& c : cases) {
        Recorder r;
        RunToEnd(r, ShCommand(c.script));
        EXPECT_EQ(r.GetExitCode(), c.code) << c.script;
    }
}

// Descriptors of this process.
std::size_t EntriesOf(char const* folder)
{
    std::size_t count = 0;
    if (DIR* dir = opendir(folder)) {
        while (dirent* e = readdir(dir))
            count += e->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

TEST(Redirect, FinishedObjectsHoldNoThreadsNorPipes)
{
    // The first start makes the process's one spawning thread, which stays; a finished run's
    // threads may still be ending when its end is seen.
    Recorder first;
    RunToEnd(first, ShCommand("echo 0"));
    EXPECT_EQ(testsupport::threads_left(), std::vector<std::string>());
    std::size_t const descriptors = EntriesOf("/proc/self/fd");
    std::vector<std::unique_ptr<Recorder>> kept; // a run keeps its finished wrappers
    for (int i = 0; i < 20; ++i) {
        kept.push_back(std::make_unique<Recorder>());
        RunToEnd(*kept.back(), ShCommand("echo " + std::to_string(i)));
        ASSERT_EQ(kept.back()->out.size(), 1u);
    }
    EXPECT_EQ(testsupport::threads_left(), std::vector<std::string>());
    EXPECT_EQ(EntriesOf("/proc/self/fd"), descriptors);
}

TEST(Redirect, FailedStartsLeaveTheObjectFinished)
{
    char const* commands[] = {"", "   ", "/nonexistent/tool -x", "\"unterminated\\", "sh -c exit\\"};
    for (char const* command : commands) {
        Recorder r;
        EXPECT_EQ(r.StartChildCommand(command), 0) << command;
        EXPECT_EQ(r.IsChildRunning(), 0);
        EXPECT_EQ(r.GetExitCode(), -1);
        EXPECT_EQ(r.GetChildPid(), 0);
        EXPECT_TRUE(r.WaitFor(0ms));
        EXPECT_EQ(r.terminateCalls, 0);
    }
    Recorder fresh;
    fresh.Wait(); // nothing started: returns at once
    EXPECT_EQ(fresh.GetExitCode(), 0);
}

TEST(Redirect, OneChildPerObject)
{
    Recorder r;
    RunToEnd(r, "true");
    EXPECT_EQ(r.StartChildCommand("true"), 0);
    EXPECT_EQ(r.GetExitCode(), 0);
}

TEST(Redirect, WxCommandLineAndStdin)
{
    Recorder r;
    ASSERT_EQ(r.StartChildProcess(wxString::FromUTF8("sh -c 'read x; echo \"got $x\"'"), wxString()), 1);
    EXPECT_EQ(r.WriteChildStdIn(wxString::FromUTF8("h\u00e9llo\n")), 1);
    r.CloseChildStdIn();
    ASSERT_TRUE(r.WaitFor(kEndTimeout));
    EXPECT_EQ(r.out, (Args{"got h\u00e9llo"}));
    EXPECT_EQ(r.WriteChildStdIn("late"), 0);
}

// The tool starts a child of its own; a kill ends both, and no process of the group is left.
TEST(Redirect, KillEndsTheWholeProcessGroup)
{
    Recorder r;
    ASSERT_EQ(r.StartChildCommand(ShCommand("sleep 100 & sleep 100")), 1);
    long const group = r.GetChildPid();
    ASSERT_GT(group, 0);
    ASSERT_TRUE(WaitForMembers(group, 3, 30s)) << "sh and its two sleeps";

    testsupport::Stopwatch const killedAt;
    r.TerminateChildProcess();
    int const codeAfterKill = r.GetExitCode();
    EXPECT_TRUE(codeAfterKill == 65535 || codeAfterKill == -1) << codeAfterKill;
    ASSERT_TRUE(r.WaitFor(kEndTimeout));
    testsupport::Took const took = killedAt.took();
    EXPECT_LT(took.own(), 5s) << took.figures();
    EXPECT_EQ(r.GetExitCode(), -1);
    EXPECT_EQ(r.IsChildRunning(), 0);
    EXPECT_TRUE(WaitForMembers(group, 0, 30s)) << "left behind: " << LiveMembers(group).size();

    r.TerminateChildProcess(); // after the end: nothing is sent
    EXPECT_EQ(r.GetExitCode(), -1);
}

// A grandchild that outlives the tool keeps the pipes open: the end is still handled at once.
TEST(Redirect, GrandchildHoldingThePipesDoesNotHoldTheEnd)
{
    Recorder r;
    testsupport::Stopwatch const startedAt;
    RunToEnd(r, ShCommand("sleep 100 & echo started"));
    testsupport::Took const took = startedAt.took();
    EXPECT_LT(took.own(), 5s) << took.figures();
    EXPECT_EQ(r.out, (Args{"started"}));
    EXPECT_EQ(r.GetExitCode(), 0);
    long const group = r.GetChildPid();
    ::killpg(pid_t(group), SIGKILL); // the leftover sleep still holds the group's number
    EXPECT_TRUE(WaitForMembers(group, 0, 30s));
}

TEST(Redirect, DestroyingARunningChildKillsIt)
{
    long group = 0;
    testsupport::Stopwatch const startedAt;
    {
        Recorder r;
        ASSERT_EQ(r.StartChildCommand("sleep 100"), 1);
        group = r.GetChildPid();
        EXPECT_EQ(r.IsChildRunning(), 1);
        EXPECT_FALSE(r.WaitFor(1ms));
    }
    testsupport::Took const took = startedAt.took();
    EXPECT_LT(took.own(), 5s) << took.figures();
    EXPECT_TRUE(WaitForMembers(group, 0, 30s));
}
