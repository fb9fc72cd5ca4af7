/*
 * Runs the preview player for one media file on a joinable thread. Entry opens the player under
 * m_lock, runs its loop without the lock, and then waits for a stop before it calls avp_deinit.
 * StopThread records the stop under the same lock, so Entry either skips the open or has finished
 * it and avp_stop can end the player.
 */
#include "PlayViewThread.h"

#include "PreviewPicture.h"
#include "player/avplayer.h"

#include <wx/image.h>
#include <wx/window.h>

namespace
{

std::atomic<long> g_previewSerial{0};

} // namespace

CPlayViewThread::CPlayViewThread(Callback callback, wxWindow* target, wxString file, int width, int height,
                                 int64_t lengthUs)
    : wxThread(wxTHREAD_JOINABLE), m_pTarget(target), m_strFile(file), m_pfnCallback(callback),
      m_nWidth(width), m_nHeight(height), m_nLengthUs(lengthUs)
{
    ++g_previewSerial;
    Create();
}

CPlayViewThread::~CPlayViewThread() = default;

long CPlayViewThread::CurrentSerial()
{
    return g_previewSerial.load();
}

wxThread::ExitCode CPlayViewThread::Entry()
{
    bool opened = false;
    {
        std::lock_guard lock(m_lock);
        m_bStarted = true;
        avp_init(m_nWidth, m_nHeight);
        if (!m_bStopRequested) {
            m_bOpened = avp_open(m_strFile.fn_str(), m_nLengthUs) == 1;
            opened = m_bOpened;
        }
        if (opened) m_bRunning = 1;
    }
    if (opened) avp_run(m_pfnCallback, m_pTarget);
    m_bRunning = 0;
    // The player is torn down by StopThread; only then do the picture and the media layer go.
    {
        std::unique_lock lock(m_lock);
        // The flag is tested before waiting, so a stop signalled earlier is not missed.
        m_stop.wait(lock, [this] { return m_bStopRequested; });
    }
    avp_deinit();
    return 0;
}

void CPlayViewThread::StopThread()
{
    bool started;
    {
        std::lock_guard lock(m_lock);
        if (m_bJoined) return;
        m_bStopRequested = true;
        started = m_bStarted;
        if (m_bOpened) {
            avp_stop();
            m_bOpened = false;
        }
    }
    m_stop.notify_all();
    // Waits with the lock released, because Entry must take it to reach its end.
    if (started || IsAlive()) {
        Wait(wxTHREAD_WAIT_BLOCK);
        m_bJoined = true;
    }
}

wxBitmap CPlayViewThread::GetView(wxSize size)
{
    wxImage image = CopyPreviewPicture(m_nWidth, m_nHeight);
    if (!image.IsOk()) return wxBitmap();
    // Skips the conversion when the size already matches.
    if (size.x > 0 && size.y > 0 && size != image.GetSize()) image.Rescale(size.x, size.y);
    return wxBitmap(image);
}
