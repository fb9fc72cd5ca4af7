// The command-line splitter and the spawn core that every child process of the program goes through.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace
{

// For texts that must parse. A failure is recorded with the text, and the caller's comparison
// still runs on whatever was returned.
std::vector<std::string> Split(std::string const& text)
{
    std::vector<std::string> args;
    EXPECT_TRUE(KVXSplitCommandLine(text, &args)) << text;
    return args;
}

using Args = std::vector<std::string>;

// The wait status of a child that must end within the test's patience.
int StatusOf(pid_t pid)
{
    std::optional<int> status = WaitChildWithin(pid, 20s);
    EXPECT_TRUE(status.has_value());
    // -1 does not read as a normal exit, so a child that gave no status also fails the callers'
    // WIFEXITED checks.
    return status.value_or(-1);
}

} // namespace

TEST(CommandLineSplit, Table)
{
    struct Case {
        char const* text;
        Args args;
    };
    // The grammar differs from a shell's. A quote opens a quoted word only at the start of a word,
    // so a"b keeps its quote. The closing quote ends the word even with no blank after it, so "x"y
    // gives two words. An unclosed quote runs to the end, and "" is an empty word. A backslash
    // takes the next character literally, outside quotes and between double quotes. Variables,
    // backquotes and operators are ordinary characters.
    Case const cases[] = {
        {R"("/opt/my tools/ctt" -y 'two words' back\ slashed plain)",
         {"/opt/my tools/ctt", "-y", "two words", "back slashed", "plain"}},
        {"a b   ", {"a", "b"}},
        {"", {}},
        {" \t\n\v\f\r", {}},
        {"a\tb\nc\rd", {"a", "b", "c", "d"}},
        {R"(a"b c)", {"a\"b", "c"}},
        {R"("it's")", {"it's"}},
        {R"('say "hi"')", {"say \"hi\""}},
        {R"("" x)", {"", "x"}},
        {R"("x"y)", {"x", "y"}},
        {R"("runs to the end)", {"runs to the end"}},
        {R"(a\\b "c\"d" e\'f)", {"a\\b", "c\"d", "e'f"}},
        {R"($HOME `id` ; | & > *)", {"$HOME", "`id`", ";", "|", "&", ">", "*"}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Split(c.text), c.args) << c.text;

    // Starts filled, to show that a failed split empties the list and leaves neither old words nor
    // the a that was already read.
    Args args{"left over"};
    EXPECT_FALSE(KVXSplitCommandLine("a b\\", &args)) << "a lone backslash at the end";
    EXPECT_TRUE(args.empty());
}

// Builds the tool command lines as the wrappers do, then splits them: every path comes back.
TEST(CommandLineSplit, BuildThenSplitGivesBackEveryPath)
{
    // Blanks, both kinds of quote and a final backslash. Unescaped, that backslash would swallow
    // the character after it.
    std::string const tools = "/opt/Palo drem.app/Contents/it's \"Mac\"OS\\";
    std::string const paths[] = {
        "/tmp/plain.vob",           "/tmp/with blank/and  two.vob", "/tmp/dq\"uote\".m2v",
        "/tmp/sq'uote'.ac3",        "/tmp/back\\slash\\",           "/tmp/$HOME/$(id)/`id`;|&*?",
        "/tmp/tab\there/new\nline", "/tmp/all \" ' \\ $ mixed\\\"",
    };
    // The escaped word is used below both between double quotes and bare, as in the ctt line, so
    // its escapes must read the same in both places.
    std::string const t = KVXEscapeWord(tools);
    for (std::string const& p : paths) {
        std::string const q = KVXEscapeQuoted(p);
        struct Line {
            std::string text;
            Args args;
        };
        // The path appears several times in each line, so one wrongly ended word shifts all the
        // arguments behind it. The doubled blanks in the ctt line must not produce empty
        // arguments.
        Line const lines[] = {
            {"\"" + t + "/dvdmaker\" -f 8 -r 25000 -S 0 -o \"" + q + "\" \"" + q + "\" \"" + q + "\"",
             {tools + "/dvdmaker", "-f", "8", "-r", "25000", "-S", "0", "-o", p, p, p}},
            {"\"" + t + "/dvdmux\" -i \"" + q + "\" -o \"" + q + "\" \"" + q + "\"",
             {tools + "/dvdmux", "-i", p, "-o", p, p}},
            {"\"" + t + "/dvdburner\" -o \"" + q + "\" -x \"" + q + "\"",
             {tools + "/dvdburner", "-o", p, "-x", p}},
            {"\"" + t + "/dvdcompress\" 1.4 3 123456 \"" + q + "\" \"" + q + "\"",
             {tools + "/dvdcompress", "1.4", "3", "123456", p, p}},
            {t + "/ctt -y -i \"" + q + "\" -f mpeg1video -vcodec mpeg2video -b 6291456 -r 25  -s 720x576  " +
                 "-aspect 4:3 -qmin 2 -qmax 31 -qscale 3 \"" + q +
                 "\" -f ac3 -ac 2 -r 25 -ar 48000 -ab 128k \"" + q + "\"  -ss \"01:02:05\" -t \"60\" -@",
             {tools + "/ctt", "-y",         "-i",      p,         "-f",    "mpeg1video",
              "-vcodec",      "mpeg2video", "-b",      "6291456", "-r",    "25",
              "-s",           "720x576",    "-aspect", "4:3",     "-qmin", "2",
              "-qmax",        "31",         "-qscale", "3",       p,       "-f",
              "ac3",          "-ac",        "2",       "-r",      "25",    "-ar",
              "48000",        "-ab",        "128k",    p,         "-ss",   "01:02:05",
              "-t",           "60",         "-@"}},
            {"\"" + t + "/dvdencoder\" \"" + q + "\" -b 3000 -f 3 -o \"" + q + "\"",
             {tools + "/dvdencoder", p, "-b", "3000", "-f", "3", "-o", p}},
        };
        for (Line const& l : lines)
            EXPECT_EQ(Split(l.text), l.args) << l.text;
    }
}

TEST(SpawnChild, OwnGroupOnlyTheStandardStreamsAndTheExitStatus)
{
    // A descriptor this process holds without close-on-exec does not reach the child.
    int const stray = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 0);
    std::string const test = "test -e /proc/self/fd/" + std::to_string(stray);
    // The shell looks for the descriptor number in its own /proc entry: 9 means it was inherited,
    // 3 means it was not.
    pid_t pid = SpawnChild({"sh", "-c", test + " && exit 9; exit 3"});
    ASSERT_GT(pid, 0);
    int status = StatusOf(pid);
    ::close(stray);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(3, WEXITSTATUS(status));

    // Its own process group, numbered by its pid; the given descriptor becomes its stdout.
    int fds[2];
    ASSERT_EQ(0, ::pipe2(fds, O_CLOEXEC));
    // exec replaces the shell with sleep, so the pid stays that of the running program. The stream
    // fields are input, output and error, with -1 where no descriptor is given.
    pid = SpawnChild({"sh", "-c", "echo out; exec sleep 300"}, ChildStreams{-1, fds[1], -1});
    ::close(fds[1]);
    ASSERT_GT(pid, 0);
    char buffer[4] = {};
    // This read blocks until the child has written, so the group check below looks at a child that
    // is known to be running.
    EXPECT_EQ(4, ::read(fds[0], buffer, sizeof buffer));
    EXPECT_EQ("out\n", std::string(buffer, sizeof buffer));
    EXPECT_EQ(pid, ::getpgid(pid));
    // A limit of zero gives no status for a child still asleep and, as with any limit that runs
    // out, ends it, so nothing is left sleeping for 300 seconds.
    EXPECT_FALSE(WaitChildWithin(pid, 0ms).has_value());
    ::close(fds[0]);

    EXPECT_EQ(-1, SpawnChild({}));
    // A program that cannot be executed is reported by the call itself, not through the exit
    // status of a child.
    EXPECT_EQ(-1, SpawnChild({"/no/such/program"}));
}

// Whatever this process does with SIGXFSZ (a handler of libburn's in the disc engine), its
// children ignore it: a file-size limit fails their write, which they report, instead of killing
// them. Its quit signals are theirs at the default action.
TEST(SpawnChild, TheChildIgnoresTheFileSizeSignal)
{
    struct sigaction handled {}, before {};
    // It has to be a handler: exec resets a handled signal to its default but passes an ignored
    // one on. With SIG_IGN here the child would ignore the signal by mere inheritance and the test
    // would prove nothing.
    handled.sa_handler = [](int) {};
    ASSERT_EQ(0, ::sigaction(SIGXFSZ, &handled, &before));
    int fds[2];
    ASSERT_EQ(0, ::pipe2(fds, O_CLOEXEC));
    // grep reads its own status file, so the mask it prints is the spawned child's.
    pid_t const pid = SpawnChild({"grep", "^SigIgn:", "/proc/self/status"}, ChildStreams{-1, fds[1], -1});
    ::close(fds[1]);
    ::sigaction(SIGXFSZ, &before, nullptr);
    ASSERT_GT(pid, 0);
    std::string line;
    char buffer[128];
    // Ends at end of file, which comes only because this process has closed its own copy of the
    // write end.
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    EXPECT_EQ(0, StatusOf(pid));
    // The mask is hexadecimal, with bit n - 1 standing for signal n. Where SIGXFSZ is 25, its bit
    // is 0x1000000; SIGTERM, 15, has 0x4000. stoull skips the tab after the colon.
    unsigned long long const ignored = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
    EXPECT_NE(0u, ignored & (1ull << (SIGXFSZ - 1))) << line;
    EXPECT_EQ(0u, ignored & (1ull << (SIGTERM - 1))) << line;
}

TEST(SpawnChild, ARelativeProgramIsFoundFromThisFolderNotTheChilds)
{
    char here[PATH_MAX];
    ASSERT_TRUE(::getcwd(here, sizeof here));
    char scratch[] = "/tmp/spawn-folder-XXXXXX";
    ASSERT_TRUE(::mkdtemp(scratch));
    std::string const root = scratch;
    ::mkdir((root + "/bin").c_str(), 0700);
    ::mkdir((root + "/work").c_str(), 0700);
    {
        // The stream must be closed before the script runs, because Linux refuses to execute a
        // file that is open for writing. The inner block does that.
        std::ofstream script(root + "/bin/where");
        script << "#!/bin/sh\npwd > found\n";
    }
    ::chmod((root + "/bin/where").c_str(), 0700);
    // bin/where exists only from here. The child's folder, work, has no bin, so a lookup made
    // after the child changes folder would fail.
    ASSERT_EQ(0, ::chdir(root.c_str()));
    ChildStreams streams;
    // A named string, because streams.folder holds only a pointer and the text must last through
    // the spawn.
    std::string const work = root + "/work";
    streams.folder = work.c_str();
    pid_t const pid = SpawnChild({"bin/where"}, streams);
    // Back before any ASSERT can leave the test, or later tests would run in a folder that may no
    // longer exist.
    EXPECT_EQ(0, ::chdir(here));
    ASSERT_GT(pid, 0);
    int const status = StatusOf(pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    // The script writes to a relative name, so finding the file here already shows where it ran;
    // its content confirms it.
    std::ifstream found(work + "/found");
    std::string line;
    std::getline(found, line);
    EXPECT_EQ(work, line);
    std::filesystem::remove_all(root);
}

TEST(SpawnChild, EnvironmentEntriesAddToOrReplaceThisProcesss)
{
    ::setenv("SPAWN_TEST_KEPT", "kept", 1);
    ::setenv("SPAWN_TEST_CHANGED", "old", 1);
    for (bool const given : {false, true}) {
        int fds[2];
        ASSERT_EQ(0, ::pipe2(fds, O_CLOEXEC));
        SpawnOptions options;
        if (given) options.environment = {"SPAWN_TEST_CHANGED=new", "SPAWN_TEST_ADDED=2"};
        // The fourth field counts the child's entries for the changed name. It must be 1: an entry
        // appended beside the old one would give 2, even if the shell happened to show the new
        // value.
        pid_t const pid = SpawnChild(
            {"sh", "-c", "printf '%s|%s|%s|%s' \"$SPAWN_TEST_KEPT\" \"$SPAWN_TEST_CHANGED\" \"$SPAWN_TEST_ADDED\" "
                         "\"$(env | grep -c '^SPAWN_TEST_CHANGED=')\""},
            ChildStreams{-1, fds[1], -1}, options);
        ::close(fds[1]);
        ASSERT_GT(pid, 0);
        std::string out;
        char buffer[64];
        for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<size_t>(got));
        ::close(fds[0]);
        EXPECT_EQ(0, StatusOf(pid));
        // Without options the added variable is unset, which leaves the empty field between the
        // two bars.
        EXPECT_EQ(given ? "kept|new|2|1" : "kept|old||1", out);
    }
    ::unsetenv("SPAWN_TEST_KEPT");
    ::unsetenv("SPAWN_TEST_CHANGED");
}

TEST(SpawnChild, TheTimeLimitKillsTheWholeGroup)
{
    int fds[2];
    ASSERT_EQ(0, ::pipe2(fds, O_CLOEXEC));
    // The grandchild keeps the pipe open: it closes only when the whole group is gone.
    pid_t const pid = SpawnChild({"sh", "-c", "sleep 300 & sleep 300"}, ChildStreams{-1, fds[1], -1});
    ::close(fds[1]);
    ASSERT_GT(pid, 0);
    auto const start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitChildWithin(pid, 200ms).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    char byte;
    EXPECT_EQ(0, ::read(fds[0], &byte, 1)); // end of file: no member of the group holds it
    ::close(fds[0]);
    EXPECT_FALSE(WaitChildWithin(pid, 200ms).has_value()) << "a reaped pid is not waited for again";
}

namespace
{

// True once pid is no process of ours to wait for: gone, or a zombie of another parent.
bool IsGone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    // The program name stands in parentheses and may itself contain blanks or a closing one, so
    // the search runs from the right. The state letter is two places on: in "123 (sleep) S 1" the
    // bracket is at 10 and S at 12.
    std::size_t const end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'Z';
}

// Polls, because waitpid works only for one's own children and this process is a grandchild. The
// state is checked before the clock, so a process already gone counts even with a limit of zero.
bool GoneWithin(pid_t pid, std::chrono::milliseconds limit)
{
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while (!IsGone(pid)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

} // namespace

TEST(SpawnChild, OutlivesTheThreadThatStartedItButNotTheProcess)
{
    // A worker thread that ends takes nothing along.
    pid_t pid = -1;
    // On Linux a parent-death signal fires when the creating thread ends, not the process. A spawn
    // that relied on it from a short-lived worker would lose its child here.
    std::thread([&] { pid = SpawnChild({"sleep", "300"}); }).join();
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(WaitChildWithin(pid, 300ms).has_value()) << "the child ended with its thread";

    // A process killed outright takes its children along, also those of an ended worker thread.
    int fds[2];
    ASSERT_EQ(0, ::pipe(fds));
    pid_t const parent = ::fork();
    ASSERT_GE(parent, 0);
    // The forked copy plays the program: it spawns from a worker thread, reports the pid and then
    // waits to be killed. It must never return into the test runner.
    if (parent == 0) {
        pid_t child = -1;
        std::thread([&] { child = SpawnChild({"sleep", "300"}); }).join();
        (void)!::write(fds[1], &child, sizeof child);
        ::pause();
        ::_exit(0);
    }
    ::close(fds[1]);
    pid_t child = -1;
    // Blocks until the spawn is done. If the copy dies first, the read meets end of file and the
    // size does not match.
    ASSERT_EQ(static_cast<ssize_t>(sizeof child), ::read(fds[0], &child, sizeof child));
    ::close(fds[0]);
    ASSERT_GT(child, 0);
    // The child must be alive before the kill, otherwise its absence afterwards shows nothing.
    EXPECT_FALSE(IsGone(child));
    ::kill(parent, SIGKILL);
    ::waitpid(parent, nullptr, 0);
    bool const gone = GoneWithin(child, 10s);
    // Ends the stray process before reporting the failure, so that it does not sleep on after the
    // test.
    if (!gone) ::kill(child, SIGKILL);
    EXPECT_TRUE(gone) << "the child outlived the process that started it";
}
