#include "DiscTransport.h"

#include "ChildProcess.h"
#include "Heartbeat.h"
#include "UserDirs.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using discproto::kMsgPid;
using discproto::kMsgStop;

// The one job of the process: its state words change under this lock and every change is
// announced on g_changed, so waiters need no polling.
std::mutex g_lock;
std::condition_variable g_changed;
bool g_active = false; // a job is between its start and its last release
pid_t g_child = 0;     // the engine while it is unreaped; 0 otherwise
RozUderToolsStartFailure g_startFailure; // of the last job

// Keeps why the job cannot start the engine: the first failure of its set-up.
void KeepStartFailure(std::string const& file, int error)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_startFailure.error == 0) g_startFailure = {file, error != 0 ? error : EIO};
}

void CloseFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool WriteByte(int fd, unsigned char byte)
{
    for (;;) {
        ssize_t const n = ::write(fd, &byte, 1);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

// A fifo of our own at path; a stale one (or anything else but a folder) left by a killed run is
// removed first. The descriptor is opened for reading and writing, so that it never sees an end
// of file and opening it never waits for the other side. -1 on failure, with the two messages.
int MakeFifo(std::string const& path, char const* createFail, char const* openFail)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
    if (::mkfifo(path.c_str(), 0600) != 0) {
        KeepStartFailure(path, errno);
        std::fprintf(stderr, createFail, path.c_str());
        return -1;
    }
    int const fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        KeepStartFailure(path, errno);
        std::fprintf(stderr, openFail, path.c_str());
        ::unlink(path.c_str());
    }
    return fd;
}

std::string CommandText(std::vector<std::string> const& argv)
{
    std::string text;
    for (std::string const& a : argv) {
        if (!text.empty()) text += ' ';
        text += a;
    }
    return text;
}

struct Job {
    std::string folder;
    RozUderToolsCommand command;
    std::uint32_t marker = 0;
    std::string sharedPath;
    RozUderToolsCallback callback = nullptr;
    void* context = nullptr;
    std::atomic<int>* pid = nullptr;
    std::atomic<int>* status = nullptr;
    // Set once the engine announced its id; the caller keeps a share, since the job may be gone
    // (and its status turned to failed) before the caller sees the announcement.
    std::shared_ptr<bool> announced = std::make_shared<bool>(false);

    int sharedFd = -1;
    ROZUDERSHRMEM const* shared = nullptr;
    std::string messagePipe, ackPipe;
    int messageFd = -1, ackFd = -1;
    std::atomic<int> commandState{kRunLaunching}; // written by the command thread
};

// Starts the engine; its id, or -1 (also when the log file cannot be opened) with the file and
// the error in failure.
pid_t Spawn(RozUderToolsCommand const& command, RozUderToolsStartFailure& failure)
{
    std::vector<std::string> args = command.argv;
    failure = {args.empty() ? std::string() : args[0], EINVAL};
    if (args.empty()) return -1;
    // The engine's path is taken as given, never looked up in PATH.
    if (args[0].find('/') == std::string::npos) args[0] = "./" + args[0];
    ChildStreams streams;
    int log = -1;
    if (!command.logPath.empty()) {
        log = ::open(command.logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (log < 0) {
            failure = {command.logPath, errno};
            return -1;
        }
        streams.out = streams.err = log;
    }
    // Its quit signal's handler removes the partial file of an image or a burn: our death lets it.
    SpawnOptions options;
    options.deathSignal = SIGTERM;
    pid_t const pid = SpawnChild(args, streams, options);
    failure = {args[0], pid < 0 ? errno : 0};
    if (log >= 0) ::close(log);
    return pid;
}

// The engine's exit code, or -1 when it ended by a signal. It is published as unreaped until it
// has ended, and taken off before it is reaped, so that a kill never meets a reused id.
int WaitEngine(pid_t pid)
{
    siginfo_t info;
    while (::waitid(P_PID, pid, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_child = 0;
    }
    heartbeat_Beat();
    g_changed.notify_all(); // a stop waits for the engine's end
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

void CommandThread(Job* job)
{
    pid_t pid = -1;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        RozUderToolsStartFailure failure;
        pid = Spawn(job->command, failure);
        g_child = pid > 1 ? pid : 0;
        if (pid <= 1 && g_startFailure.error == 0)
            g_startFailure = {failure.file, failure.error ? failure.error : EIO};
    }
    int const code = pid > 1 ? WaitEngine(pid) : -1;
    if (code == 0) {
        std::fputs("\ncommand excution succeed.\n", stdout);
    } else {
        std::fprintf(stderr, "\nexecute command failed. command string: %s.\n",
                     CommandText(job->command.argv).c_str());
    }
    WriteByte(job->messageFd, kMsgStop);
    job->commandState = code == 0 ? kRunSucceeded : kRunFailed;
    std::fputs(code == 0 ? "\ncommand thread succeed.\n" : "\ncommand thread failed.\n", stdout);
    std::fflush(stdout);
}

// Maps the shared file: created or truncated, our own (0600, no link), 4 MiB.
bool MapShared(Job& job)
{
    char const* path = job.sharedPath.c_str();
    job.sharedFd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (job.sharedFd < 0) {
        KeepStartFailure(job.sharedPath, errno);
        std::fprintf(stderr, "\nopen shared memory file failed: %s.\n", path);
        return false;
    }
    ::fchmod(job.sharedFd, 0600);
    if (::ftruncate(job.sharedFd, discproto::kSharedBytes) != 0) {
        KeepStartFailure(job.sharedPath, errno);
        std::fprintf(stderr, "\nftruncateshared memory file failed: %s.\n", path);
        return false;
    }
    void* map = ::mmap(nullptr, discproto::kSharedBytes, PROT_READ, MAP_SHARED, job.sharedFd, 0);
    if (map == MAP_FAILED) {
        KeepStartFailure(job.sharedPath, errno);
        std::fprintf(stderr, "\nopen shared memory failed. memory string: %s.\n", path);
        return false;
    }
    job.shared = static_cast<ROZUDERSHRMEM const*>(map);
    return true;
}

// Reads messages until the stop byte; every other byte is acknowledged once.
void Relay(Job& job)
{
    for (;;) {
        unsigned char code = 0;
        ssize_t const n = ::read(job.messageFd, &code, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || code == kMsgStop) return;
        if (code == kMsgPid) {
            unsigned const pid = discproto::Get32(job.shared, discproto::kOffPid);
            job.pid->store(static_cast<int>(pid));
            {
                std::lock_guard<std::mutex> lock(g_lock);
                *job.announced = true;
                job.status->store(kRunRunning);
            }
            g_changed.notify_all();
            std::printf("\nWM_DVD_CHILD_PID get child process pid is %u\n", pid);
            std::fflush(stdout);
        } else {
            job.callback(job.context, code, job.shared);
        }
        WriteByte(job.ackFd, discproto::kAck);
    }
}

void RelayThread(std::unique_ptr<Job> owned)
{
    Job& job = *owned;
    bool ok = !job.command.argv.empty() && !job.command.argv[0].empty() && job.callback && job.pid &&
              job.status && !job.sharedPath.empty();
    if (!ok) std::fputs("\ninvalid parameters for RozUderToolsCreateProcess.\n", stderr);
    ok = ok && MapShared(job);
    if (ok) {
        job.messagePipe = discproto::MessagePipeName(job.folder, job.marker);
        job.ackPipe = discproto::AckPipeName(job.folder, job.marker);
        job.messageFd = MakeFifo(job.messagePipe, "\ncreate fifo failed. fifoname: %s.\n",
                                 "\nopen fifo failed. fifoname: %s.\n");
        if (job.messageFd >= 0)
            job.ackFd = MakeFifo(job.ackPipe, "\ncreate commit fifo failed. fifoname: %s.\n",
                                 "\nopen commit fifo failed. fifoname: %s.\n");
        ok = job.messageFd >= 0 && job.ackFd >= 0;
    }
    std::thread command;
    if (ok) {
        try {
            command = std::thread(CommandThread, &job);
        } catch (std::system_error const&) {
            std::fputs("\ncreate cmd thread failed.\n", stderr);
            ok = false;
        }
    }
    if (ok) {
        Relay(job);
        command.join(); // the last read is done; only now are the pipes closed
    }

    if (job.messageFd >= 0) ::unlink(job.messagePipe.c_str());
    if (job.ackFd >= 0) ::unlink(job.ackPipe.c_str());
    CloseFd(job.messageFd);
    CloseFd(job.ackFd);
    if (job.shared) ::munmap(const_cast<ROZUDERSHRMEM*>(job.shared), discproto::kSharedBytes);
    CloseFd(job.sharedFd);

    bool const succeeded = ok && job.commandState == kRunSucceeded;
    if (succeeded) {
        std::fputs("\nchild thread succeed.\n", stdout);
    } else {
        if (ok) std::fputs("\nchild thread knows that command thread failed.\n", stdout);
        std::fputs("\nchild thread failed.\n", stdout);
    }
    std::fflush(stdout);
    std::atomic<int>* const status = job.status;
    owned.reset();
    // The last touch of the caller's words and of anything shared: a waiter may return, and the
    // process end, as soon as the lock is released, so the job is gone and the waiters are
    // woken before that.
    std::lock_guard<std::mutex> lock(g_lock);
    if (status) status->store(succeeded ? kRunSucceeded : kRunFailed);
    g_active = false;
    g_changed.notify_all();
}

// Our own folder, no link, nobody else's permissions.
bool IsPrivateFolder(std::string const& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

constexpr char kExchangePrefix[] = "disc-";
constexpr char kOwnerLock[] = "owner.lock";

std::string g_exchangeDir; // removed at exit

void RemoveExchangeDir()
{
    std::error_code ec;
    std::filesystem::remove_all(g_exchangeDir, ec);
}

// Takes the owner lock of an exchange folder; its descriptor (kept for the process's life), or -1
// when another process holds it.
int LockOwner(std::string const& folder)
{
    int const fd = ::open((folder + "/" + kOwnerLock).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Exchange folders of processes that were killed: nobody holds their owner lock.
void RemoveStaleExchangeDirs(std::string const& parent)
{
    std::error_code ec;
    for (auto const& entry : std::filesystem::directory_iterator(parent, ec)) {
        std::string const name = entry.path().filename();
        if (name.rfind(kExchangePrefix, 0) != 0 || !entry.is_directory(ec) || entry.is_symlink(ec)) continue;
        int const fd = LockOwner(entry.path());
        if (fd < 0) continue;
        std::filesystem::remove_all(entry.path(), ec);
        ::close(fd);
    }
}

} // namespace

int RozUderToolsCreateProcess(char const* folder, RozUderToolsCommand const& command, void const* block,
                              RozUderToolsCallback callback, void* context, std::atomic<int>* pid,
                              std::atomic<int>* status)
{
    std::signal(SIGPIPE, SIG_IGN);
    auto job = std::make_unique<Job>();
    job->folder = folder ? folder : "";
    job->command = command;
    if (block) {
        job->marker = discproto::Get32(block, discproto::kOffMarker);
        job->sharedPath = discproto::GetText(block, discproto::kOffSharedPath);
    }
    job->callback = callback;
    job->context = context;
    job->pid = pid;
    job->status = status;
    std::shared_ptr<bool> const announced = job->announced;

    std::unique_lock<std::mutex> lock(g_lock);
    g_changed.wait(lock, [] { return !g_active; });
    g_active = true;
    g_startFailure = {};
    if (status) status->store(kRunLaunching);
    try {
        std::thread(RelayThread, std::move(job)).detach();
    } catch (std::system_error const&) {
        g_active = false;
        lock.unlock();
        g_changed.notify_all();
        std::fputs("\ncreate thread failed.\n", stderr);
        return -1;
    }
    if (!status) {
        g_changed.wait(lock, [] { return !g_active; });
        std::fputs("\nthread work failed.\n", stderr);
        return -1;
    }
    g_changed.wait(lock, [&] { return *announced || status->load() != kRunLaunching; });
    if (*announced || status->load() == kRunSucceeded) return 0;
    std::fputs("\nthread work failed.\n", stderr);
    return -1;
}

RozUderToolsStartFailure RozUderToolsLastStartFailure()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_startFailure;
}

bool RozUderToolsKillProcess()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_child <= 1) return false;
    return ::kill(-g_child, SIGKILL) == 0 || ::kill(g_child, SIGKILL) == 0;
}

bool RozUderToolsStopProcess(std::chrono::milliseconds grace)
{
    std::unique_lock<std::mutex> lock(g_lock);
    pid_t const child = g_child;
    if (child <= 1) return false;
    if (::kill(-child, SIGTERM) != 0 && ::kill(child, SIGTERM) != 0) return false;
    if (!g_changed.wait_for(lock, grace, [child] { return g_child != child; }))
        (void)(::kill(-child, SIGKILL) == 0 || ::kill(child, SIGKILL) == 0);
    return true;
}

bool RozUderToolsWaitWhile(std::atomic<int> const& status, int value, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(g_lock);
    return g_changed.wait_for(lock, timeout, [&] { return status.load() != value; });
}

void RozUderToolsWaitIdle()
{
    std::unique_lock<std::mutex> lock(g_lock);
    g_changed.wait(lock, [] { return !g_active; });
}

std::string const& RozUderToolsRuntimeDir()
{
    static std::string dir;
    static std::once_flag once;
    std::call_once(once, [] {
        std::vector<std::string> candidates;
        char const* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime && runtime[0] == '/') candidates.push_back(std::string(runtime) + "/palodrem");
        // Without the session's folder: one of the user's own in the temporary folder, where every
        // process of the user finds it again. One that another account made is refused below.
        char const* temp = std::getenv("TMPDIR");
        candidates.push_back(std::string(temp && temp[0] == '/' ? temp : "/tmp") + "/palodrem-" +
                             std::to_string(::getuid()));
        for (std::string const& path : candidates) {
            // Not in another account's session folder (root started with a user's environment).
            if (MayMakeIn(path.substr(0, path.rfind('/')))) ::mkdir(path.c_str(), 0700);
            if (IsPrivateFolder(path)) {
                dir = path;
                return;
            }
        }
    });
    return dir;
}

std::string const& RozUderToolsExchangeDir()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::string const& runtime = RozUderToolsRuntimeDir();
        // Clean-up and making are one step for the processes of the user: none removes a folder
        // another has made but not yet locked.
        int guard = -1;
        if (!runtime.empty()) {
            guard = ::open((runtime + "/exchange.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (guard >= 0) ::flock(guard, LOCK_EX);
            RemoveStaleExchangeDirs(runtime);
        }
        struct Unlock {
            int fd;
            ~Unlock()
            {
                if (fd >= 0) ::close(fd);
            }
        } unlock{guard};
        std::string templ = (runtime.empty() ? std::string("/tmp/palodrem-") : runtime + "/") + kExchangePrefix + "XXXXXX";
        if (!::mkdtemp(templ.data())) return;
        // The lock tells a later process that this folder is in use; it goes with the process.
        if (LockOwner(templ) < 0) {
            ::rmdir(templ.c_str());
            return;
        }
        g_exchangeDir = templ;
        std::atexit(RemoveExchangeDir);
        std::at_quick_exit(RemoveExchangeDir);
    });
    return g_exchangeDir;
}
