#include "ChildProcess.h"

#include <cerrno>
#include <csignal>

#include <poll.h>
#include <spawn.h>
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
        if (::waitpid(pid, &status, 0) == pid) return status;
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

pid_t SpawnChild(std::vector<std::string> const& args, ChildStreams const& streams)
{
    if (args.empty() || args[0].empty()) return -1;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string const& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    int const targets[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    int const sources[] = {streams.in, streams.out, streams.err};
    for (int i = 0; i < 3; ++i)
        if (sources[i] >= 0) posix_spawn_file_actions_adddup2(&actions, sources[i], targets[i]);
    // Descriptors opened elsewhere without close-on-exec (zziplib's archive, the toolkit's) stay here.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (streams.folder) posix_spawn_file_actions_addchdir_np(&actions, streams.folder);

    sigset_t noSignals, defaults;
    sigemptyset(&noSignals);
    sigemptyset(&defaults);
    for (int sig : kDefaultSignals)
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &noSignals);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0); // a group of its own, numbered by the child's pid
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    int const rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

std::optional<int> WaitChildWithin(pid_t pid, std::chrono::milliseconds limit)
{
    if (pid <= 0) return std::nullopt;
    int const pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return Reap(pid); // no pidfd: wait without a limit rather than not at all
    auto const deadline = std::chrono::steady_clock::now() + limit;
    bool ended = false;
    for (;;) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{pidfd, POLLIN, 0};
        int const rc = ::poll(&ready, 1, static_cast<int>(left.count()));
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
