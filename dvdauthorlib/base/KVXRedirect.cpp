#include "KVXRedirect.h"

#include "KVXLineBuffer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

constexpr std::size_t kReadChunkBytes = 64 * 1024;
// After the child's end, a pipe is drained until it is empty, but never more than this: a
// grandchild that keeps the pipe open and keeps writing cannot hold the end back.
constexpr std::size_t kDrainMaxBytes = 4 * 1024 * 1024;
// How long a blocked write to the child's stdin waits before it looks again whether the child ended.
constexpr int kStdinPollMs = 100;

void CloseFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// pipe2 with both ends close-on-exec, and neither end on 0, 1 or 2 (so the child's dup2 onto its
// standard streams never meets a descriptor that is already there).
bool MakePipe(int fds[2])
{
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        if (fds[i] > 2) continue;
        int const moved = ::fcntl(fds[i], F_DUPFD_CLOEXEC, 3);
        ::close(fds[i]);
        fds[i] = moved;
    }
    if (fds[0] < 0 || fds[1] < 0) {
        CloseFd(fds[0]);
        CloseFd(fds[1]);
        return false;
    }
    return true;
}

void SetNonBlocking(int fd)
{
    int const flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

wxString LineToWx(std::string const& line)
{
    wxString text = wxString::FromUTF8(line.data(), line.size());
    if (text.empty() && !line.empty()) text = wxString(line.data(), wxConvISO8859_1, line.size());
    return text;
}

} // namespace

void KVXIgnoreSigPipe()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

KVXRedirect::KVXRedirect() = default;

KVXRedirect::~KVXRedirect()
{
    TerminateChildProcess();
    Wait();
    if (m_reader.joinable()) m_reader.join();
    if (m_waiter.joinable()) m_waiter.join();
    CloseFd(m_stdinFd);
    CloseFd(m_stdoutFd);
    CloseFd(m_stderrFd);
    CloseFd(m_wakeRead);
    CloseFd(m_wakeWrite);
}

int KVXRedirect::StartChildProcess(wxString const& commandLine, wxString const& /*architecture*/)
{
    wxCharBuffer const bytes = commandLine.fn_str();
    if (!bytes.data() && !commandLine.empty())
        return Start(std::nullopt, commandLine); // not representable in the file-name encoding
    return Start(std::string_view(bytes.data() ? bytes.data() : "", bytes.length()), commandLine);
}

int KVXRedirect::StartChildCommand(std::string_view commandLine)
{
    return Start(commandLine, wxString(std::string(commandLine).c_str(), wxConvFile));
}

int KVXRedirect::Start(std::optional<std::string_view> commandLine, wxString const& shown)
{
    KVXIgnoreSigPipe();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_started) return 0;
        m_started = true;
    }
    std::vector<std::string> args;
    if (!commandLine || !KVXSplitCommandLine(*commandLine, &args) || args.empty() || !Spawn(args)) {
        FailStart();
        return 0;
    }
    m_waiter = std::thread(&KVXRedirect::WaiterLoop, this);
    m_reader = std::thread(&KVXRedirect::ReaderLoop, this);
    OnChildStarted(shown);
    return 1;
}

void KVXRedirect::FailStart()
{
    m_reading = 0;
    m_running = 0;
    m_exitCode = -1;
    m_pid = 0;
}

// Starts the child with its standard streams on three new pipes, in a process group of its own.
// On success the parent ends and the child's state are set and the result is 1.
int KVXRedirect::Spawn(std::vector<std::string> const& args)
{
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, wake[2] = {-1, -1};
    auto closeAll = [&] {
        for (int* p : {in, out, err, wake}) {
            CloseFd(p[0]);
            CloseFd(p[1]);
        }
    };
    if (!MakePipe(in) || !MakePipe(out) || !MakePipe(err) || !MakePipe(wake)) {
        closeAll();
        return 0;
    }

    // The pipe ends are close-on-exec; only the three copies made by the spawn reach the program.
    pid_t const pid =
        SpawnChild(args, ChildStreams{in[0], out[1], err[1], m_folder.empty() ? nullptr : m_folder.c_str()},
                   SpawnOptions{true, false, m_environment});
    CloseFd(in[0]);
    CloseFd(out[1]);
    CloseFd(err[1]);
    if (pid < 0) {
        closeAll();
        return 0;
    }

    SetNonBlocking(in[1]);
    SetNonBlocking(out[0]);
    SetNonBlocking(err[0]);
    SetNonBlocking(wake[0]);
    SetNonBlocking(wake[1]);

    std::lock_guard<std::mutex> lock(m_mutex);
    m_stdinFd = in[1];
    m_stdoutFd = out[0];
    m_stderrFd = err[0];
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];
    m_pid = pid;
    m_alive = true;
    m_readerDone = false;
    m_finished = false;
    m_exitCode = 0;
    m_reading = 1;
    m_running = 1;
    return 1;
}

void KVXRedirect::ReaderLoop()
{
    KVXLineBuffer outLines, errLines;
    int fds[2] = {m_stdoutFd, m_stderrFd};
    auto deliverOut = [this](std::string const& line) { OnChildStdOutWrite(LineToWx(line)); };
    auto deliverErr = [this](std::string const& line) { OnChildStdErrWrite(LineToWx(line)); };
    char buffer[kReadChunkBytes];

    // Reads what is there now; false at end of file or on a read error (the pipe is finished).
    auto readSome = [&](int which, std::size_t* total) {
        for (;;) {
            ssize_t const got = ::read(fds[which], buffer, sizeof buffer);
            if (got > 0) {
                if (which == 0)
                    outLines.Feed(buffer, std::size_t(got), deliverOut);
                else
                    errLines.Feed(buffer, std::size_t(got), deliverErr);
                if (total) *total += std::size_t(got);
                if (!total || *total >= kDrainMaxBytes) return true;
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            return false;
        }
    };
    auto finishPipe = [&](int which) {
        if (which == 0)
            outLines.Finish(deliverOut);
        else
            errLines.Finish(deliverErr);
        fds[which] = -1;
    };

    while (m_reading.load()) {
        pollfd p[3] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        int const ready = ::poll(p, 3, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[2].revents) {
            char drop[16];
            while (::read(m_wakeRead, drop, sizeof drop) > 0) {
            }
        }
        for (int which = 0; which < 2; ++which) {
            if (fds[which] < 0 || !(p[which].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
            if (!readSome(which, nullptr)) finishPipe(which);
        }
    }

    // The child has ended: everything it wrote is in the pipes now.
    for (int which = 0; which < 2; ++which) {
        if (fds[which] < 0) continue;
        std::size_t total = 0;
        while (readSome(which, &total) && total < kDrainMaxBytes) {
            pollfd p = {fds[which], POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) break;
        }
        finishPipe(which);
    }

    std::lock_guard<std::mutex> lock(m_mutex);
    CloseFd(m_stdoutFd);
    CloseFd(m_stderrFd);
    m_readerDone = true;
    m_cond.notify_all();
}

void KVXRedirect::WaiterLoop()
{
    pid_t const pid = pid_t(m_pid.load());

    // Wait without reaping: until the reap below the pid stays ours, so a kill under the mutex
    // can never reach another process that got the same number.
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    int waited;
    do {
        waited = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
    } while (waited != 0 && errno == EINTR);

    int exitCode = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After a kill, catch group members the tool forked meanwhile; the zombie still holds
        // the group's number.
        if (m_killRequested && waited == 0) ::killpg(pid, SIGKILL);
        int status = 0;
        pid_t reaped = -1;
        if (waited == 0) { // a zombie now: this returns at once
            do {
                reaped = ::waitpid(pid, &status, 0);
            } while (reaped < 0 && errno == EINTR);
        }
        m_alive = false;
        if (reaped == pid && WIFEXITED(status)) exitCode = WEXITSTATUS(status);
    }

    m_reading = 0;
    char const one = 1;
    while (::write(m_wakeWrite, &one, 1) < 0 && errno == EINTR) {
    }

    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait(lock, [this] { return m_readerDone; });
    }
    CloseChildStdIn();

    OnChildTerminate(exitCode);

    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = true;
    m_running = 0;
    m_cond.notify_all();
}

void KVXRedirect::TerminateChildProcess()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_alive) return;
    m_killRequested = true;
    ::killpg(pid_t(m_pid.load()), SIGKILL);
    m_exitCode = 65535;
}

int KVXRedirect::SuspendChildProcess()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_alive && ::killpg(pid_t(m_pid.load()), SIGSTOP) == 0 ? 1 : 0;
}

int KVXRedirect::ResumeChildProcess()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_alive && ::killpg(pid_t(m_pid.load()), SIGCONT) == 0 ? 1 : 0;
}

int KVXRedirect::PauseResumeThreadList(long pid, bool resume)
{
    if (pid <= 0) // 0 and -1 would signal whole groups
        return 0;
    return ::kill(pid_t(pid), resume ? SIGCONT : SIGSTOP) == 0 ? 1 : 0;
}

int KVXRedirect::ProcessExists(long pid)
{
    if (pid <= 0) return 0;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM ? 1 : 0;
}

int KVXRedirect::WriteChildStdIn(wxString const& text)
{
    if (text.empty()) return 0;
    wxScopedCharBuffer const bytes = text.utf8_str();
    char const* data = bytes.data();
    std::size_t left = bytes.length();

    std::lock_guard<std::mutex> lock(m_stdinMutex);
    while (left > 0) {
        if (m_stdinFd < 0) return 0;
        ssize_t const put = ::write(m_stdinFd, data, left);
        if (put > 0) {
            data += put;
            left -= std::size_t(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!m_reading.load())
                return 0; // the child ended; a grandchild may hold the pipe without reading
            pollfd p = {m_stdinFd, POLLOUT, 0};
            ::poll(&p, 1, kStdinPollMs);
            continue;
        }
        return 0;
    }
    return 1;
}

void KVXRedirect::CloseChildStdIn()
{
    std::lock_guard<std::mutex> lock(m_stdinMutex);
    CloseFd(m_stdinFd);
}

void KVXRedirect::Wait()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait(lock, [this] { return m_finished; });
    }
    JoinFinished();
}

bool KVXRedirect::WaitFor(std::chrono::milliseconds timeout)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_cond.wait_for(lock, timeout, [this] { return m_finished; })) return false;
    }
    JoinFinished();
    return true;
}

// Once the end has been handled: the reader and waiting threads end, so they are joined and the
// pipes closed here rather than when the object goes (a run keeps its finished wrappers).
void KVXRedirect::JoinFinished()
{
    std::lock_guard<std::mutex> lock(m_joinMutex);
    auto const self = std::this_thread::get_id();
    if (m_reader.joinable() && m_reader.get_id() != self) m_reader.join();
    if (m_waiter.joinable() && m_waiter.get_id() != self) m_waiter.join();
    if (m_reader.joinable() || m_waiter.joinable()) return;
    CloseFd(m_stdoutFd);
    CloseFd(m_stderrFd);
    CloseFd(m_wakeRead);
    CloseFd(m_wakeWrite);
}

void KVXRedirect::OnChildStarted(wxString const&) {}

void KVXRedirect::OnChildStdOutWrite(wxString const&) {}

void KVXRedirect::OnChildStdErrWrite(wxString const&) {}

void KVXRedirect::OnChildTerminate(int exitCode)
{
    m_exitCode = exitCode;
}
