// The generation worker thread of one run: builds the DVD folder with the engine, then (disc and
// image destinations) hands it to the disc-job worker's burn thread. It reaches the progress
// dialog only through the dialog's thread-safe operations (the sink, WaitDialog, RequestFail,
// the queued custom event); it never touches a window.
#pragma once

#include <wx/thread.h>

#include <atomic>
#include <chrono>

class CProgressDialog;
class CROZUderWorker;

// The answers of the disc hand-off.
enum { DISC_WAITING = 0, DISC_READY = 1, DISC_GIVEN_UP = -1 };

// How often the thread looks at the disc answer.
inline constexpr auto kGenerateWaitStep = std::chrono::milliseconds(100);
// The burn share of the overall gauge for disc and image runs, in percent.
inline constexpr int kBurnSharePercent = 30;

class CDVDGenerateThread : public wxThread
{
  public:
    // Joinable; the dialog calls Run().
    CDVDGenerateThread(CProgressDialog* dialog, CROZUderWorker* worker);

    // GUI thread: stops the run (abort flag, the disc job, a pending disc wait), then waits until
    // the thread has ended. A question the thread waits on is answered by the dialog's stop.
    void StopThread();
    // GUI thread: the answer of the disc hand-off, DISC_READY or DISC_GIVEN_UP.
    void SetWaitWord(int answer) { m_waitWord.store(answer); }
    int WaitWord() const { return m_waitWord.load(); }
    bool Stopped() const { return m_stop.load() != 0; }
    // A disc burn has been cleared to start (read by the dialog's cancel question).
    bool BurnStarted() const { return m_burnStarted.load() != 0; }

  protected:
    // The run; 0 in every case.
    ExitCode Entry() override;

  private:
    // Waits for the disc answer; true with a disc ready, false when given up or stopped.
    bool WaitForDisc();

    std::atomic<int> m_waitWord{DISC_WAITING};
    CProgressDialog* m_dialog;
    CROZUderWorker* m_worker;
    std::atomic<int> m_stop{0};
    std::atomic<int> m_burnStarted{0};
};
