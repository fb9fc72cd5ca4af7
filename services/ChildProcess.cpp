#include "ChildProcess.h"

#include "Heartbeat.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Signals whose disposition the child gets back at its default, whatever this process set.
constexpr int kDefaultSignals[] = {SIGPIPE, SIGINT,  SIGQUIT, SIGTERM, SIGHUP,
                                   SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU};

// Blocks until pid ends, retrying on EINTR. Its wait status, or nothing when it cannot be waited for.
std::optional<int> Reap(pid_t pid)
{
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid) {
            heartbeat_Beat();
            return status;
        }
        if (errno != EINTR) return std::nullopt;
    }
}

} // namespace

bool KVXSplitCommandLine(std::string_view text, std::vector<std::string>* args)
{
    args->clear();
    std::size_t i = 0;
    std::size_t const n = text.size();
    for (;;) {
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i == n) return true;
        char quote = 0;
        if (text[i] == '"' || text[i] == '\'') quote = text[i++];
        std::string arg;
        while (i < n) {
            char const c = text[i];
            if (c == '\\') {
                if (i + 1 == n) {
                    args->clear();
                    return false;
                }
                arg += text[i + 1];
                i += 2;
                continue;
            }
            if (quote ? c == quote : IsBlank(c)) break;
            arg += c;
            ++i;
        }
        args->push_back(std::move(arg));
        if (i < n) ++i; // the closing quote or the first blank
    }
}

std::string KVXEscapeQuoted(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string KVXEscapeWord(std::string_view word)
{
    std::string out;
    out.reserve(word.size());
    for (char c : word) {
        if (IsBlank(c) || c == '"' || c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string FindProgram(std::string_view name)
{
    if (name.empty()) return {};
    if (name.find('/') != std::string_view::npos) return std::string(name);
    char const* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (;;) {
        std::size_t const colon = dirs.find(':');
        std::string_view const dir = dirs.substr(0, colon);
        std::string candidate = dir.empty() ? "." : std::string(dir);
        candidate.append("/").append(name);
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos) return {};
        dirs.remove_prefix(colon + 1);
    }
}

namespace
{

// Everything the child needs, made before the fork: between fork and exec only async-signal-safe
// calls are allowed.
struct Plan {
    std::string program;
    std::vector<char*> argv;
    std::vector<char*> environment; // when set, envp points into it and the options' entries
    char** envp = nullptr;
    ChildStreams streams;
    SpawnOptions options;
    pid_t parent = 0;
    int maxFd = 0;      // where marking descriptors stops when the kernel has no close_range
    int errorPipe = -1; // close-on-exec: its end of file says that the exec succeeded
};

[[noreturn]] void Fail(int errorPipe)
{
    int const error = errno;
    (void)!::write(errorPipe, &error, sizeof error);
    ::_exit(127);
}

[[noreturn]] void RunChild(Plan const& plan)
{
    if (plan.options.ownGroup && ::setpgid(0, 0) != 0) Fail(plan.errorPipe);
    if (::prctl(PR_SET_PDEATHSIG, plan.options.deathSignal) != 0) Fail(plan.errorPipe);
    if (::getppid() != plan.parent) ::_exit(127); // the parent is gone already
    int const sources[] = {plan.streams.in, plan.streams.out, plan.streams.err};
    for (int target = 0; target < 3; ++target) {
        int const source = sources[target];
        if (source < 0) continue;
        bool const ok = source == target ? ::fcntl(target, F_SETFD, 0) == 0 : ::dup2(source, target) == target;
        if (!ok) Fail(plan.errorPipe);
    }
    // Descriptors opened elsewhere without close-on-exec (zziplib's archive, the toolkit's) stay here.
    if (!plan.options.inheritDescriptors && ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        for (int fd = STDERR_FILENO + 1; fd < plan.maxFd; ++fd)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (plan.streams.folder && ::chdir(plan.streams.folder) != 0) Fail(plan.errorPipe);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int sig : kDefaultSignals)
        ::sigaction(sig, &byDefault, nullptr);
    // A file-size limit makes the child's write fail (EFBIG), which it can report, instead of
    // killing it; a handler of this process's (libburn catches it) would be reset by the exec.
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignored, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.program.c_str(), plan.argv.data(), plan.envp);
    Fail(plan.errorPipe);
}

// Forks, runs the child and waits for its exec; the pid, or -1 with errno.
pid_t ForkAndExec(Plan& plan)
{
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) return -1;
    plan.errorPipe = errorPipe[1];
    plan.parent = ::getpid();
    // vfork: a fork would copy this large process's page tables and mark all its memory
    // copy-on-write, which every thread then pays for in faults. The child runs on this thread's
    // stack until its exec and makes only system calls, with every signal blocked until it has
    // put their handlers back to the defaults.
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    pid_t const pid = ::vfork();
    if (pid == 0) RunChild(plan);
    int const forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::close(errorPipe[1]);
    if (pid < 0) {
        ::close(errorPipe[0]);
        errno = forkError;
        return -1;
    }
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(errorPipe[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    ::close(errorPipe[0]);
    if (got > 0) {
        Reap(pid);
        errno = childError;
        return -1;
    }
    return pid;
}

// The parent-death signal of a child goes with the thread that forked it, not with the process:
// a worker thread that ends would take its children along. So every fork happens on this thread,
// which runs with all signals blocked (no handler can run in a child before its exec) and is
// never ended; it is never destroyed, so exit leaves it waiting.
class Spawner
{
  public:
    // The spawner of this process. A child forked without an exec (a test's helper) has none of
    // its parent's threads, so it makes its own.
    static Spawner& Get()
    {
        static std::once_flag once;
        std::call_once(once, [] { ::pthread_atfork(LockAll, UnlockAll, Forget); });
        std::lock_guard<std::mutex> lock(s_lock);
        if (!s_current) s_current = new Spawner;
        return *s_current;
    }

    // The child of plan, forked on the spawner's thread (on the caller's when it could not start).
    pid_t Spawn(Plan& plan)
    {
        Request request{&plan};
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_running) {
            lock.unlock();
            return ForkAndExec(plan);
        }
        m_queue.push_back(&request);
        m_wake.notify_all();
        m_done.wait(lock, [&] { return request.done; });
        errno = request.error;
        return request.pid;
    }

  private:
    struct Request {
        Plan* plan;
        pid_t pid = -1;
        int error = 0;
        bool done = false;
    };

    Spawner()
    {
        try {
            std::thread([this] { Run(); }).detach();
            m_running = true;
        } catch (std::system_error const&) {
            m_running = false;
        }
    }

    static void LockAll() { s_lock.lock(); }
    static void UnlockAll() { s_lock.unlock(); }
    static void Forget()
    {
        s_current = nullptr; // its thread is not in this process
        s_lock.unlock();
    }

    void Run()
    {
        ::pthread_setname_np(::pthread_self(), kSpawnerThreadName);
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_queue.empty(); });
            Request* request = m_queue.front();
            m_queue.pop_front();
            lock.unlock();
            request->pid = ForkAndExec(*request->plan);
            request->error = errno;
            lock.lock();
            request->done = true;
            m_done.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    std::deque<Request*> m_queue;
    bool m_running = false;

    static std::mutex s_lock;
    static Spawner* s_current;
};

std::mutex Spawner::s_lock;
Spawner* Spawner::s_current = nullptr;

} // namespace

pid_t SpawnChild(std::vector<std::string> const& args, ChildStreams const& streams, SpawnOptions const& options)
{
    if (args.empty() || args[0].empty()) {
        errno = EINVAL;
        return -1;
    }
    Plan plan;
    plan.program = FindProgram(args[0]);
    if (plan.program.empty()) {
        errno = ENOENT;
        return -1;
    }
    // A relative program path names it from this process's folder, not the child's.
    if (streams.folder && plan.program[0] != '/') {
        char here[PATH_MAX];
        if (!::getcwd(here, sizeof here)) return -1;
        plan.program = std::string(here) + "/" + plan.program;
    }
    plan.argv.reserve(args.size() + 1);
    for (std::string const& a : args)
        plan.argv.push_back(const_cast<char*>(a.c_str()));
    plan.argv.push_back(nullptr);
    plan.streams = streams;
    plan.options = options;
    plan.envp = environ;
    if (!plan.options.environment.empty()) {
        auto named = [](char const* entry, std::string const& setting) {
            std::size_t const name = setting.find('=');
            return name != std::string::npos && std::strncmp(entry, setting.c_str(), name + 1) == 0;
        };
        for (char** entry = environ; *entry; ++entry)
            if (std::none_of(plan.options.environment.begin(), plan.options.environment.end(),
                             [&](std::string const& setting) { return named(*entry, setting); }))
                plan.environment.push_back(*entry);
        for (std::string const& setting : plan.options.environment)
            plan.environment.push_back(const_cast<char*>(setting.c_str()));
        plan.environment.push_back(nullptr);
        plan.envp = plan.environment.data();
    }
    plan.maxFd = static_cast<int>(std::min<long>(::sysconf(_SC_OPEN_MAX), 65536));
    return Spawner::Get().Spawn(plan);
}

std::optional<int> WaitChildWithin(pid_t pid, std::chrono::milliseconds limit, std::atomic<bool> const* stop)
{
    if (pid <= 0) return std::nullopt;
    int const pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return Reap(pid); // no pidfd: wait without a limit rather than not at all
    auto const deadline = std::chrono::steady_clock::now() + limit;
    bool ended = false;
    for (;;) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || (stop && stop->load())) break;
        pollfd ready{pidfd, POLLIN, 0};
        int const slice = stop ? std::min<int>(kStopPollMs, static_cast<int>(left.count()))
                               : static_cast<int>(left.count());
        int const rc = ::poll(&ready, 1, slice);
        if (rc > 0) {
            ended = true;
            break;
        }
        if (rc < 0 && errno != EINTR) break;
    }
    ::close(pidfd);
    if (ended) return Reap(pid);
    int status = 0;
    pid_t const rc = ::waitpid(pid, &status, WNOHANG);
    if (rc == pid) return status;
    if (rc != 0) return std::nullopt; // not our child: its group is not ours to kill
    ::kill(-pid, SIGKILL);
    Reap(pid);
    return std::nullopt;
}
