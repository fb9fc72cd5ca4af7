// Shared helpers of the tool programs: run a Debian tool with redirected streams, read its lines,
// read a command line's options, and parse its numbers without regard to the locale.
#pragma once

#include "ChildProcess.h"

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools
{

// Exit codes the engine reads: 0 success, 3 failure whatever was printed.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 3;

// Writes "NAME: MESSAGE" and a line feed to standard error.
void report(std::string_view tool, std::string_view message);

// Passes a line of a child's standard error on to ours, with a line feed.
void passLine(std::string_view line);

// The program's path: a name with a slash as it stands, else the first executable on PATH.
// Empty when there is none.
std::string findProgram(std::string_view name);

// Starts argv[0] (looked up on PATH) with the given streams, on the program's spawn core
// (ChildProcess.h). The child stays in our process group and gets SIGKILL when this process dies,
// so neither an abort that kills the group nor our own death leaves it behind; it inherits what
// the caller left without close-on-exec. Returns its process id, or -1 (with a message) when it
// could not start.
pid_t spawnChild(const std::vector<std::string>& argv, const ChildStreams& streams = {});

// Waits for the child: its exit status, or -1 when it ended by a signal or could not be waited for.
int waitChild(pid_t pid);

// Replaces this process by argv[0] (looked up on PATH). Returns only on failure, after a message.
void execProgram(const std::vector<std::string>& argv);

// Writes all of the bytes to fd, again after an interruption; false (errno saying why, never 0)
// when a write fails.
bool writeAll(int fd, const void* data, size_t size);

// The error a write past the end of the open file meets now, the file then cut back to its size:
// why a writer's write came short where it gave no reason (a file-size limit EFBIG, a full volume
// ENOSPC or EDQUOT); 0 when a megabyte more fits. SIGXFSZ must be ignored.
int writeErrorAtEnd(int fd);

// Calls onLine for every line read from fd until its end; line feeds and carriage returns end a
// line and are not part of it; empty lines are skipped.
void forEachLine(int fd, const std::function<void(std::string_view)>& onLine);

// Copies what the pipe `from` brings, to its end, into `to`, every write checked, while the lines
// of the pipe `lines` (-1: none) go to onLine as forEachLine gives them; returns once both are at
// their end. A Debian tool that loses a write for want of room says so badly or not at all: its
// output comes through here instead. `from` is closed at its end or at the first read or write
// that failed, so that a tool still writing into it ends on the broken pipe. 0, or the error
// number of that read or write.
int copyStream(int from, int to, int lines = -1, const std::function<void(std::string_view)>& onLine = {});

// One option of a tool's command line that takes the next argument as its value. take stores or
// checks the value: "" when it is taken, else why it is refused.
struct ValueOption {
    std::string_view name; // "-o"
    std::function<std::string(const std::string& value)> take;
};

// How a tool reads its arguments, left to right.
struct ArgumentRules {
    std::vector<ValueOption> options;
    // Takes an argument that is no option: "" when it is taken, else why not. Without it such an
    // argument, and an unknown option, is refused as "unexpected argument ARG"; with it, an
    // unknown option (anything beginning with "-") is "unknown option ARG".
    std::function<std::string(const std::string& word)> word;
    // What a value is called in "option -o needs a file"; empty: an option at the end, without
    // its value, is an unexpected argument.
    std::string_view valueName;
};

// Reads args by the rules. False, with the reason in *error (when asked for), at the first
// argument refused.
bool readArguments(const std::vector<std::string>& args, const ArgumentRules& rules, std::string* error);

// A take of ValueOption that stores the value as it stands.
std::function<std::string(const std::string&)> storeIn(std::string* into);
// A take of ArgumentRules::word for a tool that takes one word: stores it while *into is empty,
// else refuses it with `refusal`.
std::function<std::string(const std::string&)> storeOnce(std::string* into, std::string refusal);

// Puts message into *error (when asked for) and gives nothing: how a parser refuses.
std::nullopt_t refuse(std::string* error, std::string message);

// The job that parse makes of the program's arguments (argv without the program name), or
// nothing after reporting why parse refused them.
template <typename Job>
std::optional<Job> jobFromArguments(std::string_view tool, int argc, char** argv,
                                    std::optional<Job> (*parse)(const std::vector<std::string>&,
                                                                std::string*))
{
    std::string error;
    std::optional<Job> job = parse(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!job) report(tool, error);
    return job;
}

// What the tools' parsers take at most: a picture side or pad amount in pixels, a bit-rate
// figure before its k or M suffix, a term of a frame-rate ratio.
inline constexpr long long kMaxPictureSidePixels = 8192;
inline constexpr long long kMaxBitRateFigure = 1'000'000'000;
inline constexpr long long kMaxRateTerm = 1'000'000;

// The whole text as a decimal integer (leading zeros allowed, no sign, no blanks).
std::optional<long long> parseDecimalInteger(std::string_view text);
// The whole text as a decimal floating-point number ("1.5", never "1,5").
std::optional<double> parseDecimalNumber(std::string_view text);
// Shortest decimal form, with a point whatever the locale.
std::string formatNumber(double value);
std::string formatNumber(long long value);

// ffmpeg's -sc_threshold at which a scene change never starts a picture group of its own, as
// closed GOPs of a fixed length need.
inline constexpr char kNoSceneCuts[] = "1000000000";

// An MPEG-2 weighting matrix as ffmpeg's -intra_matrix or -inter_matrix takes it: the default
// weights (intra: MPEG-2's table row by row, inter: 16 throughout) `times` as coarse, at most 255,
// but the intra DC's, which stays 8.
std::string mpeg2Matrix(bool intra, int times);

// A file name as ffmpeg must be given it, so that no name is taken for a protocol ("pipe:1",
// "concat:a|b") or an option ("-y").
std::string asFileUrl(const std::string& path);

// Outputs are never written through a link that sits under their name.
//
// A new empty file (mode 0600) at path, open for writing and reading back; -1 with errno when it cannot be
// made. What sits under the name and is no folder (a link included) is removed first, never followed, and the
// file is made with O_EXCL|O_NOFOLLOW, so a link planted after that removal is not followed either.
int createOutput(const std::string& path);

// Names of the private folders the tools make beside their outputs; the engine's clean-up knows it.
inline constexpr char kPrivateFolderPrefix[] = ".palodrem-new-";

// A fresh private folder (mode 0700, unguessable name) beside the final place of a tool's
// outputs, so a Debian tool that opens its outputs by name writes only where no one else can put
// a link. Its entries are then renamed into place: a rename replaces what sits under the final
// name and follows nothing. Whatever is left is removed with the folder.
class PrivateFolder
{
  public:
    // Made in `parent`; path() is empty when it could not be made.
    explicit PrivateFolder(const std::string& parent);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& path() const { return m_path; }
    // Renames entry `name` of the folder (or of its subfolder `sub`) to `target` (an absolute or
    // relative path); false with a message when it cannot.
    bool moveTo(const std::string& name, const std::string& target) const;
    // Removes the folder with everything left in it, following no link.
    void remove();

  private:
    std::string m_path;
};

// What a quit signal (SIGTERM, SIGINT, SIGHUP) removes before it ends the process as that signal
// does: what a tool is writing, which its own ends remove or put in place. Files go first, then
// folders (a folder only when empty). Kept from one thread; the handler removes nothing else, as
// a signal handler may.
inline constexpr int kQuitPaths = 4;
// Keeps path; its slot for forgetOnQuit, -1 when kQuitPaths are kept or it is too long.
int removeOnQuit(const std::string& path);
// Forgets the path of the slot (-1: none): it was put in place or removed.
void forgetOnQuit(int slot);
// Removes every path kept, as the handler does: for an end by exit (a library's handler).
void removeQuitPaths();
// Sets the handler of the quit signals; again after a library has set its own.
void handleQuitSignals();

// The folder part of a path ("." for a bare name, "/" for a name in the root) and its last part.
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);

// True when both paths name one existing file (same device and inode).
bool isSameFile(const std::string& a, const std::string& b);
// True when the file exists and holds at least one byte.
bool isNonEmptyFile(const std::string& path);
// True when the file begins with an MPEG-2 sequence header code (00 00 01 B3).
bool beginsWithSequenceHeader(const std::string& path);
// The same for an open file, read from its start.
bool beginsWithSequenceHeader(int fd);

} // namespace tools
