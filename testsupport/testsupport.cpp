#include "testsupport.h"

#include "ChildProcess.h"
#include "UserDirs.h"

#include <algorithm>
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
constexpr auto kThreadsEndLimit = std::chrono::seconds(10);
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

TempDir::TempDir(std::string const& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) m_path = pattern;
}

TempDir::~TempDir()
{
    if (m_path.empty()) return;
    std::error_code ec;
    // Tests may leave read-only folders behind; make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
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
