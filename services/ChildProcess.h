// The one way this program starts another: a command-line splitter with its escaping helpers,
// and a spawn core (no shell, a process group of its own, only the three standard streams, and
// the child dies with this process).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Splits a command line into arguments, left to right:
// - white space (blank, tab, LF, VT, FF, CR) separates arguments;
// - an argument that begins with ' or " runs to the same quote mark (or the end of the text);
//   the other quote mark inside it, and any quote mark inside an unquoted argument, is ordinary;
// - a backslash makes the next character literal and is dropped itself.
// Returns false (and no arguments) when the text ends in a lone backslash, which no text built
// with the escape helpers below can do. An empty or blank text gives true and no arguments.
bool KVXSplitCommandLine(std::string_view commandLine, std::vector<std::string>* args);

// The text to put between double quotes in a command line so that the splitter gives back `path`
// unchanged: a backslash before each double quote and each backslash.
std::string KVXEscapeQuoted(std::string_view path);

// The text to put in a command line, quoted or not, so that the splitter gives back `word`
// unchanged: a backslash before each white-space character, quote mark and backslash. Used for the
// tools folder, which some command lines place outside quotes.
std::string KVXEscapeWord(std::string_view word);

// The descriptors that become the child's standard streams; -1 keeps this process's own. The
// tool programs use the same record.
struct ChildStreams {
    int in = -1;
    int out = -1;
    int err = -1;
    char const* folder = nullptr; // the child's working folder; null keeps this process's own
};

// The program that args[0] names: a name with a slash as it stands, else the first executable
// file on PATH. Empty when there is none.
std::string FindProgram(std::string_view name);

// How a child is started beyond its streams. The defaults are the program's: a process group
// of its own and only the standard streams. The tool programs keep their own helpers in their
// group (an abort that kills the group kills them too) and may hand on one more descriptor by
// clearing its close-on-exec flag. Dying with the parent is no option: every child does, the
// program's and the tools' alike, by SIGKILL unless deathSignal names one on which the child
// cleans up and ends (the disc engine's SIGTERM).
struct SpawnOptions {
    bool ownGroup = true;
    bool inheritDescriptors = false;
    // "NAME=value" entries the child's environment has besides, or in place of, this process's.
    std::vector<std::string> environment;
    int deathSignal = SIGKILL;
};

// Starts args[0] (searched in PATH when it holds no "/") with args, without a shell, with an
// empty signal mask and default dispositions, but SIGXFSZ ignored (a file-size limit fails the
// write instead of killing the child). The child gets its death signal when this process ends,
// whichever thread started it: every child is forked by one thread that lives as long as the
// process. Returns the child's pid once it runs the program, or -1 with errno set (args empty,
// no such program, or the start failed).
pid_t SpawnChild(std::vector<std::string> const& args, ChildStreams const& streams = {},
                 SpawnOptions const& options = {});

// The name of that thread, as the system shows it (/proc/self/task/TID/comm). It holds no lock
// while no other thread waits for a child, so a fork without exec on another thread is safe from
// it then.
inline constexpr char kSpawnerThreadName[] = "spawner";

// Waits for the child pid to end, at most `limit`, or until *stop is set (from any thread; looked
// at every kStopPollMs). Returns its wait status; when the limit passes or the stop comes, sends
// SIGKILL to its whole process group, reaps it and returns nothing. Nothing too when the pid
// cannot be waited for.
inline constexpr int kStopPollMs = 50;
std::optional<int> WaitChildWithin(pid_t pid, std::chrono::milliseconds limit,
                                   std::atomic<bool> const* stop = nullptr);
