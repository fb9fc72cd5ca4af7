// The worker threads of the disc jobs: the burn thread runs one burn or image job and reports
// its percent once a second and its end; the drive-list thread reloads the drive table; the
// eject thread ejects one drive's disc. All are joinable and reach windows only by posting the
// custom event; the disc-job worker joins them.
#pragma once

#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <string>

class CROZUderWorker;
class wxEvtHandler;

inline constexpr auto kSourceCheckLimit = std::chrono::seconds(100);
inline constexpr auto kProgressInterval = std::chrono::seconds(1); // one 10085 per second at most
inline constexpr auto kStopPollStep = std::chrono::milliseconds(100);
inline constexpr std::size_t kSourceInfoBytes = 0xA00000; // read buffer of "sourchinfo.out"

// The integers of event 10085 beside the percent.
inline constexpr int kBurnDone = 101;
inline constexpr int kBurnFailed = -1;

class CDVDBurnThread : public wxThread
{
  public:
    // window receives 10085.
    CDVDBurnThread(CROZUderWorker* worker, wxEvtHandler* window);

    void SetVolumeName(char const* name) { m_volume = name ? name : ""; }
    // Runs the source check on the calling thread: 1 when the engine accepted the source and
    // wrote a non-empty answer, else 0 (also after 100 s, or a stop, which stop the engine).
    int CheckDVD(char const* source);
    // Sets the stop flag, then waits until the thread has ended. GUI thread.
    void StopProcess();
    bool Started() const { return m_started; }
    // The job has posted its end (101 or -1); the thread returns at once after that.
    bool Ended() const { return m_ended; }
    void MarkStarted() { m_started = true; }
    // Joins the thread once it was started (at most once).
    void Join();

  protected:
    ExitCode Entry() override;

  private:
    // Waits while the run status is 0 (running), up to limit; false when a stop came first.
    bool WaitRunning(std::chrono::steady_clock::duration limit);
    void Post(int value);
    // Marks the end, then posts it: a further disc started on that event finds this job over.
    void Finish(int value);

    CROZUderWorker* m_worker;
    std::atomic<int> m_pid{-1}; // the engine of this job, -1 when none is known
    wxEvtHandler* m_window;
    std::string m_volume;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    std::atomic<int> m_status{-1}; // the current run's status word
    bool m_started = false;        // Create and Run were called (a joinable thread runs once)
    bool m_joined = false;
};

class CCdromInfoThread : public wxThread
{
  public:
    // window receives the final 10084 (null: none).
    CCdromInfoThread(CROZUderWorker* worker, wxEvtHandler* window);

  protected:
    ExitCode Entry() override;

  private:
    CROZUderWorker* m_worker;
    wxEvtHandler* m_window;
};

class CCdromEjectThread : public wxThread
{
  public:
    CCdromEjectThread(CROZUderWorker* worker, char const* driveId);

  protected:
    ExitCode Entry() override;

  private:
    CROZUderWorker* m_worker;
    std::string m_driveId;
};
