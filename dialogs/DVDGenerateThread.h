// The generation worker thread of one run: builds the DVD folder with the engine, then (disc and
// image destinations) hands it to the disc-job worker's burn thread. It reaches the progress
// dialog only through the dialog's thread-safe operations (the sink, its hand-off's question with
// the disc request, RequestFail, the queued custom event); it never touches a window.
#pragma once

#include <wx/thread.h>

#include <atomic>

class CProgressDialog;
class CROZUderWorker;

// The answers of the disc request.
enum { DISC_READY = 1, DISC_GIVEN_UP = -1 };

// The burn share of the overall gauge for disc and image runs, in percent.
inline constexpr int kBurnSharePercent = 30;

class CDVDGenerateThread : public wxThread
{
  public:
    // Joinable; the dialog calls Run().
    CDVDGenerateThread(CProgressDialog* dialog, CROZUderWorker* worker);

    // GUI thread: stops the run (abort flag, the disc job, a pending disc wait), then waits until
    // the thread has ended. A question or disc wait of the thread is answered by the dialog's stop.
    void StopThread();
    bool Stopped() const { return m_stop.load() != 0; }
    // A disc burn has been cleared to start (read by the dialog's cancel question).
    bool BurnStarted() const { return m_burnStarted.load() != 0; }

  protected:
    // The run; 0 in every case.
    ExitCode Entry() override;

  private:
    // Asks the GUI thread for a usable disc and waits for its answer or a stop; true with a disc
    // ready, false when given up or stopped.
    bool WaitForDisc();

    CProgressDialog* m_dialog;
    CROZUderWorker* m_worker;
    std::atomic<int> m_stop{0};
    std::atomic<int> m_burnStarted{0};
};
