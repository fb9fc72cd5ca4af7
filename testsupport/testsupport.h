// Helpers shared by the tests of every layer: private folders, files and running programs.
// The media helpers (clips made by ffmpeg, ffprobe readers) are in media.h, the DVD reader in
// dvd_reader.h, the gtest fixture of a private folder in folder_test.h.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace testsupport
{

// A folder made with mkdtemp under $TMPDIR (or /tmp), removed with everything in it (links
// not followed) by the destructor.
class TempDir
{
  public:
    explicit TempDir(std::string const& prefix = "palodrem-test");
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;
    std::string const& path() const { return m_path; }
    std::string file(std::string const& name) const { return m_path + "/" + name; }
    std::string operator/(std::string const& name) const { return file(name); }

  private:
    std::string m_path;
};

// An environment variable set to a value for the object's lifetime, then unset.
class EnvironmentValue
{
  public:
    EnvironmentValue(char const* name, char const* value);
    ~EnvironmentValue();
    EnvironmentValue(EnvironmentValue const&) = delete;
    EnvironmentValue& operator=(EnvironmentValue const&) = delete;

  private:
    char const* m_name;
};

// Points HOME and the desktop's per-user folders at folder: XDG_CONFIG_HOME folder/config,
// XDG_STATE_HOME folder/state, XDG_CACHE_HOME folder/cache, XDG_DATA_HOME folder/data, so the
// settings, logs and caches a test makes are never the real user's.
void use_private_home(std::string const& folder);

// The whole file's bytes ("" when it cannot be read); writes replace the file.
std::string read_file(std::string const& path);
void write_file(std::string const& path, std::string const& bytes);
// Writes the file as write_file does, making its missing parent folders first.
void write_file_in_tree(std::string const& path, std::string const& bytes);
// An executable (0700) shell script: "#!/bin/sh" and the body.
void write_script(std::string const& path, std::string const& body);
// Names in the folder, without "." and "..", in directory order.
std::vector<std::string> list_folder(std::string const& path);

// The path of the picture NAME.png in the screenshot folder ($PALODREM_SCREENSHOT_DIR, else
// build/screenshots), which is made when missing.
std::string screenshot_path(std::string const& name);

// How a program is run: the folder it starts in ("" the current one), folders put in front
// of PATH, colon-separated ("" none), so that fake tools there are found first, and the file its
// standard input reads ("" /dev/null).
struct RunOptions {
    std::string cwd;
    std::string pathPrefix;
    std::string input;

    static RunOptions in_folder(std::string folder) { return {std::move(folder), {}, {}}; }
    static RunOptions found_first(std::string folders) { return {{}, std::move(folders), {}}; }
    static RunOptions reading(std::string file) { return {{}, {}, std::move(file)}; }
};

// What a finished program left.
struct RunResult {
    int exitCode = -1; // -1 when it could not be started or ended by a signal
    std::string out;   // everything it wrote to standard output
    std::string err;   // and to standard error
    bool ok() const { return exitCode == 0; }
};

// Runs a program (argv[0] looked up on PATH, without a shell) with its standard input,
// waits for it and collects both its output streams.
RunResult run_capture(std::vector<std::string> const& argv, RunOptions const& options = {});
// The standard output of a run that exited 0; "" when it failed.
std::string output_of(std::vector<std::string> const& argv, RunOptions const& options = {});
// Runs a program as run_capture does and only returns its exit code (-1 as there).
int run_program(std::vector<std::string> const& argv, RunOptions const& options = {});

// Compiles the locale NAME.CHARSET ("de_DE", "UTF-8") with localedef (package locales) into
// folder/NAME.CHARSET, for LOCPATH=folder; true when it is there (localedef may warn and still
// make it).
bool compile_locale(std::string const& folder, std::string const& name, std::string const& charset);

// The names of this process's threads but the caller's, the spawn core's idle one and the
// sanitizer's, once those that are ending (a finished job's) have ended: it waits up to thirty
// seconds for them. Empty when no other thread is left.
std::vector<std::string> threads_left();

// Runs body in a child process in which the empty folder holds at most `bytes` bytes: a tmpfs of
// that size (mode 0700) is mounted on it in a mount namespace of the child's own, which goes with
// the child; where this process may not mount, every file the child and what it starts write
// stops at `bytes` instead (RLIMIT_FSIZE with SIGXFSZ ignored). body gets the reason such a write
// fails with, as the system words it ("No space left on device" or "File too large"), and gives
// the child's exit code (0 to 125). -1 when the child could not be run or did not exit. The child
// is forked without an exec, so this process must have no other thread than the caller and the
// spawn core's idle one (SpawnChild): it waits a few seconds for threads that are ending, and
// gives -1 when another stays.
int in_small_volume(std::string const& folder, unsigned long long bytes,
                    std::function<int(std::string const& reason)> const& body);

// Runs body in a child process whose files, and those of what it starts, stop at `bytes`
// (RLIMIT_FSIZE), with SIGXFSZ at its default action, as `ulimit -f` in a shell leaves it: a
// program that does not ignore it is killed at its first write past the limit; one that does sees
// the write fail with EFBIG ("File too large"). Gives body's exit code (0 to 125), -1 when the
// child could not be run or did not exit. The same rule on threads as in_small_volume's.
int under_file_size_limit(unsigned long long bytes, std::function<int()> const& body);

// A time a test measures, and of it what was spent waiting for a processor: on a busy machine
// the run queue, not the program, makes most of it.
struct Took {
    std::chrono::milliseconds seen{0};   // as the clock saw it
    std::chrono::milliseconds queued{0}; // of that, in the run queue
    // What the program itself took: running, or waiting for anything but a processor.
    std::chrono::milliseconds own() const { return seen - queued; }
    // "own 120 ms (seen 2300 ms, 2180 ms of them waiting for a processor)", for a failure.
    std::string figures() const;
};

// Measures from its making: the time seen, and the longest that one of this process's threads
// spent in the run queue meanwhile (a thread that ends between the two is not counted).
class Stopwatch
{
  public:
    Stopwatch();
    Took took() const;

  private:
    std::chrono::steady_clock::time_point m_start;
    std::map<std::string, long long> m_queued; // each thread's nanoseconds, by its id
};

// A child's end after a signal, and the time it took: the longest that one of its threads spent
// in the run queue meanwhile, and the waiting thread's wait to be woken at the end, count as
// queued.
struct SignalledEnd : Took {
    std::optional<int> status; // its wait status; none when it had not ended at the limit
};

// Sends sig to the child pid and waits for its end, at most `limit` (the child's process group
// is then killed and it is reaped); the child is reaped either way.
SignalledEnd signal_and_time_end(pid_t pid, int sig, std::chrono::milliseconds limit);

// The account without privileges that tests run children as, where permissions matter: "nobody".
inline constexpr uid_t kUnprivilegedUser = 65534;

// A group shared with other accounts that a test may give its folders: "users" as root, else the
// account's primary group when it is not the account's own alone, else another of its groups.
// Nothing when the account has none.
std::optional<gid_t> givable_shared_group();

// Runs body in a forked child (no exec) that, when this process is root, first becomes
// kUnprivilegedUser (groups too), for whom the modes of files and folders hold. Gives the child's
// exit code (body's, 0 to 125); 126 when it could not become that user, -1 when it did not exit.
int as_unprivileged(std::function<int()> const& body);

// While it lives, the calling thread meets the modes of files and folders as their owner's bits
// and others' bits say, even as root: it drops root's overrides of them (CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH) from its effective capabilities, and takes them back at its end. Threads
// that run already keep theirs (one it starts meanwhile is held too); an account without them is
// not changed.
class FileModesHold
{
  public:
    FileModesHold();
    ~FileModesHold();
    FileModesHold(FileModesHold const&) = delete;
    FileModesHold& operator=(FileModesHold const&) = delete;

  private:
    bool m_dropped = false;
};

// Zips the folder's contents (paths relative to it, no extra attributes) into archive; true on
// success.
bool zip_folder(std::string const& folder, std::string const& archive);

} // namespace testsupport
