#include "testsupport.h"

#include "ChildProcess.h"
#include "UserDirs.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sched.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string_view>
#include <thread>
#include <linux/capability.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport
{

namespace
{

// How long threads_left waits for the other threads of the process to end.
constexpr auto kThreadsEndLimit = std::chrono::seconds(30);
constexpr auto kThreadsPollPeriod = std::chrono::milliseconds(1);

// The ids of this process's threads but the caller's.
std::set<std::string> thread_ids()
{
    std::string const self = std::to_string(gettid());
    std::set<std::string> ids;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        if (it->path().filename() != self) ids.insert(it->path().filename());
    return ids;
}

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer starts its own background thread with the first thread of the process,
// and locks its state around a fork: started here, before any test's threads, and not counted.
std::set<std::string> const g_sanitizer_threads = [] {
    std::thread([] {}).join();
    return thread_ids();
}();
#else
std::set<std::string> const g_sanitizer_threads;
#endif

// The names of this process's threads but the caller's, the sanitizer's and the spawn core's
// (idle while no other thread waits for a child), as the system keeps them.
std::vector<std::string> other_threads()
{
    std::vector<std::string> names;
    for (std::string const& id : thread_ids()) {
        if (g_sanitizer_threads.count(id)) continue;
        std::filesystem::path const task = std::filesystem::path("/proc/self/task") / id;
        std::string name = read_file(task / "comm");
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
        if (name != kSpawnerThreadName) names.push_back(name);
    }
    return names;
}

} // namespace

std::vector<std::string> threads_left()
{
    auto const deadline = std::chrono::steady_clock::now() + kThreadsEndLimit;
    std::vector<std::string> threads = other_threads();
    while (!threads.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kThreadsPollPeriod);
        threads = other_threads();
    }
    return threads;
}

namespace
{

// The nanoseconds a task has waited in the run queue so far (the second figure of its
// schedstat; a zombie keeps its figures until it is reaped), 0 where the system keeps none.
long long queued_ns(std::string const& task)
{
    std::ifstream in(task + "/schedstat");
    long long ran = 0, waited = 0;
    in >> ran >> waited;
    return in ? waited : 0;
}

} // namespace

std::string Took::figures() const
{
    return "own " + std::to_string(own().count()) + " ms (seen " + std::to_string(seen.count()) + " ms, " +
           std::to_string(queued.count()) + " ms of them waiting for a processor)";
}

namespace
{

// The nanoseconds each thread of the process (its /proc folder) has waited in the run queue so
// far, by its id, over what `seen` holds.
void queued_by_thread(std::string const& process, std::map<std::string, long long>& seen)
{
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(process + "/task", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        seen[it->path().filename()] = queued_ns(it->path());
}

std::map<std::string, long long> queued_by_thread(std::string const& process)
{
    std::map<std::string, long long> seen;
    queued_by_thread(process, seen);
    return seen;
}

// The longest that one of the threads waited in the run queue from `before` to `after`, in
// milliseconds. Not their sum: threads waiting side by side would count that time more than once.
long long queued_between(std::map<std::string, long long> const& before,
                         std::map<std::string, long long> const& after)
{
    long long queued = 0;
    for (auto const& [thread, now] : after) {
        auto const then = before.find(thread);
        queued = std::max(queued, now - (then == before.end() ? 0 : then->second));
    }
    return queued / 1000000;
}

} // namespace

Stopwatch::Stopwatch() : m_start(std::chrono::steady_clock::now()), m_queued(queued_by_thread("/proc/self"))
{
}

Took Stopwatch::took() const
{
    Took took;
    took.seen =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
    long long const queued = queued_between(m_queued, queued_by_thread("/proc/self"));
    took.queued = std::chrono::milliseconds(std::clamp<long long>(queued, 0, took.seen.count()));
    return took;
}

SignalledEnd signal_and_time_end(pid_t pid, int sig, std::chrono::milliseconds limit)
{
    std::string const child = "/proc/" + std::to_string(pid);
    int const pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    std::map<std::string, long long> const childBefore = queued_by_thread(child);
    // The child's threads are looked at while they run (one that ends takes its figures with it),
    // by a thread of its own: the waiting one stays off the run queue until the end wakes it.
    std::map<std::string, long long> childLast = childBefore;
    std::atomic<bool> over{false};
    std::thread looker([&] {
        while (!over) {
            queued_by_thread(child, childLast);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    auto const signalled = std::chrono::steady_clock::now();
    long long const selfBefore = queued_ns("/proc/thread-self");
    ::kill(pid, sig);
    bool ended = false;
    for (auto const deadline = signalled + limit; pidfd >= 0 && !ended;) {
        auto const left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{pidfd, POLLIN, 0};
        int const rc = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (rc < 0 && errno != EINTR) break;
        ended = rc > 0;
    }
    SignalledEnd end;
    end.seen =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
    long long const self = (queued_ns("/proc/thread-self") - selfBefore) / 1000000;
    over = true;
    looker.join();
    childLast[std::to_string(pid)] = queued_ns(child); // a zombie keeps its figures
    long long const queued = queued_between(childBefore, childLast) + self;
    end.queued = std::chrono::milliseconds(std::clamp<long long>(queued, 0, end.seen.count()));
    if (pidfd >= 0) ::close(pidfd);
    end.status = WaitChildWithin(pid, ended ? limit : std::chrono::milliseconds(0));
    return end;
}

EnvironmentValue::EnvironmentValue(char const* name, char const* value) : m_name(name)
{
    setenv(name, value, 1);
}

EnvironmentValue::~EnvironmentValue()
{
    unsetenv(m_name);
}

void use_private_home(std::string const& folder)
{
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
}

namespace
{

// Removes path with everything in it; tests may leave read-only folders behind: they are made
// removable first. Links are removed, never followed.
void remove_tree(std::string const& path)
{
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(path, ec);
}

// The start time of a process (in clock ticks after boot, from /proc/PID/stat), "" when there
// is no such process: with its id it names one process, whatever ids are used again later.
std::string start_time_of(std::string const& pid)
{
    std::string const stat = read_file("/proc/" + pid + "/stat");
    std::size_t const name_end = stat.rfind(')');
    if (name_end == std::string::npos) return "";
    std::istringstream fields(stat.substr(name_end + 1));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    return fields ? field : "";
}

// The test program that owns the folders it makes, as "PID.START": its forked children name
// their folders after it too.
std::string const& owner_tag()
{
    static std::string const tag = [] {
        std::string const pid = std::to_string(getpid());
        return pid + "." + start_time_of(pid);
    }();
    return tag;
}

// The owner's "PID" and "START" in a folder name PREFIX-PID.START-XXXXXX (as mkdtemp fills
// XXXXXX), empty for any other name.
std::pair<std::string, std::string> owner_in_name(std::string_view name)
{
    auto const digits = [](std::string_view part) {
        return !part.empty() &&
               std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    std::size_t const random = name.size() - std::min<std::size_t>(name.size(), 7);
    if (random == 0 || name[random] != '-' || !std::all_of(name.begin() + random + 1, name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c));
        }))
        return {};
    std::size_t const tag = name.rfind('-', random - 1);
    if (tag == std::string_view::npos || tag == 0) return {};
    std::string_view const owner = name.substr(tag + 1, random - tag - 1);
    std::size_t const dot = owner.find('.');
    if (dot == std::string_view::npos || !digits(owner.substr(0, dot)) || !digits(owner.substr(dot + 1)))
        return {};
    return {std::string(owner.substr(0, dot)), std::string(owner.substr(dot + 1))};
}

// Removes the folders of the temporary folder that test programs no longer running made and
// could not remove (ended by a signal): names PREFIX-PID.START-XXXXXX of this account whose
// process is gone. Nothing else is touched.
void sweep_folders_of_ended_programs()
{
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(std::filesystem::temp_directory_path(ec), ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string const folder = it->path().string();
        auto const [pid, start] = owner_in_name(it->path().filename().string());
        struct stat st;
        if (pid.empty() || lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
            continue;
        if (start_time_of(pid) != start) remove_tree(folder);
    }
}

} // namespace

TempDir::TempDir(std::string const& prefix)
{
    static bool const swept = (sweep_folders_of_ended_programs(), true);
    (void)swept;
    std::string pattern =
        (std::filesystem::temp_directory_path() / (prefix + "-" + owner_tag() + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) m_path = pattern;
}

TempDir::~TempDir()
{
    if (!m_path.empty()) remove_tree(m_path);
}

std::string read_file(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void write_file(std::string const& path, std::string const& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void write_file_in_tree(std::string const& path, std::string const& bytes)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    write_file(path, bytes);
}

void write_script(std::string const& path, std::string const& body)
{
    write_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0700);
}

std::vector<std::string> list_folder(std::string const& path)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

std::string screenshot_path(std::string const& name)
{
    char const* env = std::getenv("PALODREM_SCREENSHOT_DIR");
    std::filesystem::path dir = env && *env ? env : PALODREM_SCREENSHOT_DEFAULT_DIR;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return (dir / (name + ".png")).string();
}

namespace
{

// argv[0] as found in the folders of path; unchanged when it names a path or is not found.
std::string lookup(std::string const& program, std::string const& path)
{
    if (program.find('/') != std::string::npos) return program;
    std::istringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::string const candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return program;
}

// Starts argv with standard input /dev/null and the two output streams on out and err (-1:
// this process's own), then waits for it. Its exit code, -1 when it did not start or was killed.
int spawn_and_wait(std::vector<std::string> const& argv, RunOptions const& options, int out, int err)
{
    if (argv.empty()) return -1;
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (options.pathPrefix.empty() || std::string_view(*e).substr(0, 5) != "PATH=")
            environment.push_back(*e);
    std::string program = argv[0];
    if (!options.pathPrefix.empty()) {
        char const* path = getenv("PATH");
        std::string const searched = options.pathPrefix + ":" + (path ? path : "/usr/bin:/bin");
        environment.push_back("PATH=" + searched);
        program = lookup(program, searched);
    }
    std::vector<char*> args, envp;
    for (auto const& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto const& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string const input = options.input.empty() ? "/dev/null" : options.input;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    pid_t pid = 0;
    int const started = posix_spawnp(&pid, program.c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

RunResult run_capture(std::vector<std::string> const& argv, RunOptions const& options)
{
    // Files rather than pipes: a chatty program can never block on a full pipe.
    TempDir capture("palodrem-run");
    RunResult result;
    int const out = open(capture.file("out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    int const err = open(capture.file("err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (out >= 0 && err >= 0) result.exitCode = spawn_and_wait(argv, options, out, err);
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    result.out = read_file(capture.file("out"));
    result.err = read_file(capture.file("err"));
    return result;
}

std::string output_of(std::vector<std::string> const& argv, RunOptions const& options)
{
    RunResult result = run_capture(argv, options);
    return result.ok() ? result.out : std::string();
}

int run_program(std::vector<std::string> const& argv, RunOptions const& options)
{
    return spawn_and_wait(argv, options, -1, -1);
}

bool compile_locale(std::string const& folder, std::string const& name, std::string const& charset)
{
    std::string const made = folder + "/" + name + "." + charset;
    run_capture({"localedef", "-i", name, "-f", charset, made});
    std::error_code ignored;
    return std::filesystem::exists(made + "/LC_CTYPE", ignored);
}

bool zip_folder(std::string const& folder, std::string const& archive)
{
    std::string const absolute = std::filesystem::absolute(archive).string();
    return run_program({"zip", "-q", "-r", "-X", absolute, "."}, RunOptions::in_folder(folder)) == 0;
}

namespace
{

// The calling thread's capabilities (the kernel's two 32-bit words of each set).
struct ThreadCapabilities {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    bool Read() { return syscall(SYS_capget, &header, data) == 0; }
    bool Write() { return syscall(SYS_capset, &header, data) == 0; }
};

constexpr std::uint32_t kFileModeOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

} // namespace

FileModesHold::FileModesHold()
{
    ThreadCapabilities caps;
    if (!caps.Read() || (caps.data[0].effective & kFileModeOverrides) == 0) return;
    caps.data[0].effective &= ~kFileModeOverrides;
    m_dropped = caps.Write();
}

FileModesHold::~FileModesHold()
{
    ThreadCapabilities caps;
    if (!m_dropped || !caps.Read()) return;
    caps.data[0].effective |= caps.data[0].permitted & kFileModeOverrides;
    caps.Write();
}

std::optional<gid_t> givable_shared_group()
{
    if (geteuid() == 0) {
        struct group const* users = getgrnam("users");
        return users ? std::optional<gid_t>(users->gr_gid) : std::nullopt;
    }
    if (!IsPrivateGroup(getegid())) return getegid();
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    int const count = getgroups(static_cast<int>(groups.size()), groups.data());
    for (int i = 0; i < count; ++i)
        if (groups[static_cast<std::size_t>(i)] != getegid()) return groups[static_cast<std::size_t>(i)];
    return std::nullopt;
}

int as_unprivileged(std::function<int()> const& body)
{
    std::fflush(nullptr); // what is buffered is written once, not again by the child
    pid_t const child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedUser) != 0 ||
                               setuid(kUnprivilegedUser) != 0))
            _exit(126);
        _exit(body());
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) <= 126 ? WEXITSTATUS(status) : -1;
}

namespace
{

// Runs child in a forked child (no exec) once this process's other threads have ended; its exit
// code (0 to 125), -1 when it could not be run or did not exit.
int in_forked_child(char const* caller, std::function<int()> const& child)
{
    // The child runs without an exec: a lock that another thread held at the fork would stay
    // held there for good.
    std::vector<std::string> const threads = threads_left();
    if (!threads.empty()) {
        std::string named;
        for (std::string const& name : threads)
            named += " " + name;
        std::fprintf(stderr, "%s: no child is forked beside the other threads of the process:%s\n", caller,
                     named.c_str());
        return -1;
    }
    std::fflush(nullptr); // what is buffered is written once, not again by the child
    pid_t const pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) _exit(child());
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) <= 125 ? WEXITSTATUS(status) : -1;
}

} // namespace

int in_small_volume(std::string const& folder, unsigned long long bytes,
                    std::function<int(std::string const& reason)> const& body)
{
    return in_forked_child("in_small_volume", [&] {
        std::string const size = "size=" + std::to_string(bytes) + ",mode=0700";
        // Private first: the mount must not reach the namespace the child came from.
        bool const mounted = unshare(CLONE_NEWNS) == 0 &&
                             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) == 0;
        if (!mounted) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit const limit = {bytes, bytes};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 126;
        }
        return body(mounted ? "No space left on device" : "File too large");
    });
}

int under_file_size_limit(unsigned long long bytes, std::function<int()> const& body)
{
    return in_forked_child("under_file_size_limit", [&] {
        signal(SIGXFSZ, SIG_DFL);
        struct rlimit const limit = {bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 126;
        return body();
    });
}

} // namespace testsupport
