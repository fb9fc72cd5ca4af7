// The preview thread: runs the process's one preview player for one media file on a thread of
// its own, because the player's event loop blocks until the player is stopped.
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class wxWindow;

class CPlayViewThread : public wxThread
{
  public:
    typedef void (*Callback)(void*);

    // Stores the arguments and creates the native thread without starting it (Run starts it).
    // callback(target) runs on the preview thread after every picture refresh. A new preview
    // serial becomes current (see CurrentSerial). lengthUs: the file's length as its title has it
    // (microseconds, 0 when not known), which the player takes where the file states none.
    CPlayViewThread(Callback callback, wxWindow* target, wxString file, int width, int height,
                    int64_t lengthUs = 0);
    // Releases only the object: the owner stops and joins the thread first.
    ~CPlayViewThread() override;

    // GUI thread: ends the player's loop and tears the player down, then waits until the thread
    // has ended (it frees the player's picture and the media layer itself). Also right after Run,
    // while the file is still being opened: no player loop is left running. Safe to call twice.
    void StopThread();

    // A copy of the player's current picture at its own size, converted to size when that
    // differs; an empty bitmap when there is no picture. GUI thread.
    wxBitmap GetView(wxSize size);

    bool IsRunning() const { return m_bRunning.load(); }

    // The serial of the preview thread made last: owners stamp their ticks with it and drop
    // ticks of an older preview. Any thread.
    static long CurrentSerial();

  protected:
    ExitCode Entry() override;

  private:
    wxWindow* m_pTarget;
    wxString m_strFile;
    Callback m_pfnCallback;
    std::atomic<int> m_bRunning{0}; // 1 while the player's loop runs
    int m_nWidth;
    int m_nHeight;
    int64_t m_nLengthUs;

    std::mutex m_lock;              // orders the open against a stop
    std::condition_variable m_stop; // signalled by StopThread
    bool m_bStopRequested = false;
    bool m_bOpened = false;  // avp_open succeeded: the player exists until avp_stop
    bool m_bStarted = false; // Entry began
    bool m_bJoined = false;
};
