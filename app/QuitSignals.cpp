#include "QuitSignals.h"

#include "Heartbeat.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/timer.h>

namespace
{

int g_pipe[2] = {-1, -1};
std::atomic<int> g_signal{0};
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The first signal's end is the GUI thread's. Its loop beats while it runs, and so does the
// clean-up it may wait for (tools reaped, work files removed); should every beat stop for this
// long (a call that never comes back), the program ends all the same. A stop that goes on gets its
// time, up to the cap, past which a quit that never finishes ends too.
constexpr auto kLastResort = std::chrono::seconds(5);
constexpr auto kQuitCap = std::chrono::seconds(30);
constexpr auto kBeatPeriod = std::chrono::milliseconds(250);
sem_t g_signalled; // posted by the handler at the first signal

// Beats on the GUI thread whenever its loop runs.
class BeatTimer : public wxTimer
{
  public:
    void Notify() override { heartbeat_Beat(); }
};
BeatTimer* g_beatTimer = nullptr; // started at the first signal; never deleted

// Waits for the first signal, then gives the GUI thread its time while it beats.
void EndAtTheLatest()
{
    while (::sem_wait(&g_signalled) != 0) {
    }
    using Clock = std::chrono::steady_clock;
    auto const signalled = Clock::now();
    heartbeat_Beat();
    for (;;) {
        auto const now = Clock::now();
        auto const quiet = now - heartbeat_Last();
        if (quiet >= kLastResort || now - signalled >= kQuitCap) break;
        std::this_thread::sleep_for(std::min<Clock::duration>(kLastResort - quiet, kQuitCap - (now - signalled)));
    }
    // The GUI thread may hold any lock: no exit handler runs.
    ::_exit(128 + g_signal.load());
}

void OnQuitSignal(int sig)
{
    int expected = 0;
    if (!g_signal.compare_exchange_strong(expected, sig)) {
        // The program did not end on the first: the default action now.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    int const saved = errno;
    ::sem_post(&g_signalled);
    unsigned char const byte = static_cast<unsigned char>(sig);
    (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}

class ReadHandler : public wxEventLoopSourceHandler
{
  public:
    explicit ReadHandler(std::function<void()> onReadable) : m_onReadable(std::move(onReadable)) {}
    void OnReadWaiting() override
    {
        m_onReadable();
        // Only the toolkit's own events restart its idle processing: without this, what the call
        // left to it (a window to delete, a posted call) would wait for the next input event.
        wxWakeUpIdle();
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

  private:
    std::function<void()> m_onReadable;
};

// A watched descriptor's source and its handler; the source goes first.
struct Watch {
    std::unique_ptr<ReadHandler> handler;
    std::unique_ptr<wxEventLoopSource> source;
};

// The watches live as long as the program and are let go at its exit.
std::vector<Watch>& Watches()
{
    static std::vector<Watch> watches;
    return watches;
}

sigset_t QuitSignalSet()
{
    sigset_t quit;
    sigemptyset(&quit);
    for (int sig : kQuitSignals)
        sigaddset(&quit, sig);
    return quit;
}

} // namespace

void app_CatchQuitSignals()
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    ::sem_init(&g_signalled, 0, 0);
    sigset_t const quit = QuitSignalSet();
    {
        // The handler runs on the other threads, never inside this one's wait.
        sigset_t previous;
        ::pthread_sigmask(SIG_BLOCK, &quit, &previous);
        std::thread(EndAtTheLatest).detach();
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kQuitSignals)
        ::sigaction(sig, &action, nullptr);
    // A launcher may have held them back; the threads started from here on take this mask.
    ::pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
}

void app_DropQuitSignals()
{
    for (int sig : kQuitSignals)
        ::signal(sig, SIG_DFL);
    if (int const sig = g_signal.load()) ::raise(sig);
}

void app_WatchDescriptor(int fd, std::function<void()> onReadable)
{
    auto handler = std::make_unique<ReadHandler>(std::move(onReadable));
    std::unique_ptr<wxEventLoopSource> source(
        wxEventLoopBase::AddSourceForFD(fd, handler.get(), wxEVENT_SOURCE_INPUT));
    Watches().push_back({std::move(handler), std::move(source)});
}

void app_WatchQuitSignals(std::function<void(int)> onSignal)
{
    app_CatchQuitSignals();
    if (g_pipe[0] < 0) return; // without a pipe, the signals' own default
    // A signal that came before is waiting in the pipe.
    app_WatchDescriptor(g_pipe[0], [onSignal = std::move(onSignal)] {
        unsigned char byte = 0;
        bool got = false;
        while (::read(g_pipe[0], &byte, 1) == 1)
            got = true;
        if (!got) return;
        heartbeat_Beat();
        if (!g_beatTimer) {
            g_beatTimer = new BeatTimer;
            g_beatTimer->Start(static_cast<int>(kBeatPeriod.count()));
        }
        onSignal(g_signal.load());
    });
}

int app_QuitSignal()
{
    return g_signal.load();
}
