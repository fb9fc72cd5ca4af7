// The main window's preview: the selected title plays in the preview rectangle, with play/pause,
// stop, the position slider and steps to the next or previous title.
#include "AButton.h"
#include "CusterEvent.h"
#include "ListDataTile.h"
#include "MainDialog.h"
#include "PlayViewThread.h"
#include "PreviewPicture.h"
#include "PreviewTick.h"
#include "TitleFile.h"
#include "player/avplayer.h"
#include "treelist/TreeListCtrl.h"

#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <cstdint>

namespace
{

constexpr int SEEK_SHOW_MS = 300;   // the player runs this long around a seek, so its picture shows
constexpr int RESUME_STOP_MS = 100; // a paused preview runs this long before it is stopped
constexpr uint64_t US_PER_SECOND = 1000000;
constexpr int SLIDER_STEPS_PER_SECOND = 10;

} // namespace

// Hands the player's position to the window as an event instead of touching its controls;
// OnProcMsgPlayView takes the tick from there. An empty tick posts nothing.
void CMainDialog::staticPlayView(void* window)
{
    static int oldpos = 0; // the last tick posted, kept across previews
    auto* main = static_cast<CMainDialog*>(window);
    if (!main) return;
    std::optional<int> tick =
        MainPreviewTick(avp_get_cur_pos(), avp_get_length(), main->m_nSliderMax, oldpos);
    if (tick) PostPreviewTick(main, CUSTER_MAIN_PREVIEW_POS, *tick);
}

void CMainDialog::ShowPlaySet(bool playing)
{
    LoadButtonSet(m_pBtnStartView, playing ? "pause" : "play");
}

// Starts playback of the row from its beginning. A row without a title returns before anything
// changes; otherwise the former thread object is deleted before its pointer is replaced.
void CMainDialog::StartPreviewOf(wxTreeItemId const& row)
{
    ListDataTile* data = GetRowData(row);
    if (!data || !data->m_pTitle) return;
    delete m_pPlayViewThread;
    m_pPlayViewThread = new CPlayViewThread(
        staticPlayView, this, wxString::FromUTF8(data->m_pTitle->filePath.c_str()), m_nPlayViewWidth,
        m_nPlayViewHeight, static_cast<int64_t>(data->m_pTitle->avInfo.duration));
    m_pPlayViewThread->Run();
    m_bPreviewOn = true;
    m_bPreviewPaused = false;
    ShowPlaySet(true);
}

void CMainDialog::OnPlayView(wxCommandEvent&)
{
    std::vector<wxTreeItemId> selected = GetSelectedRows();
    if (selected.empty()) return;
    // With several rows selected, the topmost one plays, because GetSelectedRows keeps the list's
    // order.
    m_itemPlayView = selected.front();
    if (!m_bPreviewOn) {
        ListDataTile* data = GetRowData(m_itemPlayView);
        if (!data || !data->m_pTitle) return;
        // One slider step is a tenth of a second: a duration of 90,000,000 microseconds is 90
        // seconds and gives a range of 0 to 900.
        m_nSliderMax =
            static_cast<int>(SLIDER_STEPS_PER_SECOND * (data->m_pTitle->avInfo.duration / US_PER_SECOND));
        m_pSlider->SetRange(0, m_nSliderMax);
        StartPreviewOf(m_itemPlayView);
    } else {
        // The player only offers a toggle, so m_bPreviewPaused has to flip with each call here to
        // stay in step with it.
        avp_toggle_pause();
        m_bPreviewPaused = !m_bPreviewPaused;
        ShowPlaySet(!m_bPreviewPaused);
    }
}

void CMainDialog::StopPreview()
{
    if (!m_bPreviewOn) return;
    // A paused player is set running again first. The wait blocks the calling thread for its 100
    // ms.
    if (m_bPreviewPaused) {
        avp_toggle_pause();
        wxMilliSleep(RESUME_STOP_MS);
    }
    if (m_pPlayViewThread) m_pPlayViewThread->StopThread();
    m_bPreviewPaused = false;
    // From here on OnProcMsgPlayView ignores ticks that were posted before the stop and are still
    // queued.
    m_bPreviewOn = false;
    if (m_pStaticMedieTime) m_pStaticMedieTime->SetLabel("00:00:00");
    if (m_pSlider) m_pSlider->SetValue(0);
    if (m_pBtnStartView) ShowPlaySet(false);
    delete m_pPlayViewThread;
    m_pPlayViewThread = nullptr;
    Refresh(true);
}

void CMainDialog::OnBnClickedStop(wxCommandEvent&)
{
    StopPreview();
}

void CMainDialog::StepPreview(bool next)
{
    // StopPreview leaves m_itemPlayView alone, so the row to step from is still known afterwards.
    StopPreview();
    if (!m_itemPlayView.IsOk()) return;
    wxTreeItemId sibling =
        next ? m_pTitleList->GetNextSibling(m_itemPlayView) : m_pTitleList->GetPrevSibling(m_itemPlayView);
    // At either end of the list there is no sibling, and the preview simply stays stopped.
    if (!sibling.IsOk()) return;
    // The row is selected before its preview starts, because OnSelect ends by stopping whatever
    // preview is on.
    m_pTitleList->SelectItem(sibling, wxTreeItemId(), true);
    m_itemPlayView = sibling;
    StartPreviewOf(sibling);
    m_bCommandflag = true;
}

void CMainDialog::OnBnClickedNext(wxCommandEvent&)
{
    StepPreview(true);
}

void CMainDialog::OnBnClickedPrevious(wxCommandEvent&)
{
    StepPreview(false);
}

// Dragging the thumb pauses a playing preview once, with m_bTmpPause marking that pause as the
// drag's own; the other scroll events do the seek.
void CMainDialog::OnSlider(wxScrollEvent& event)
{
    if (event.GetEventType() == wxEVT_SCROLL_THUMBTRACK) {
        if (!m_bPreviewPaused && !m_bTmpPause) {
            avp_toggle_pause();
            m_bTmpPause = true;
        }
        return;
    }
    if (m_nSliderMax > 0) { // without a range there is no target
        // The position is scaled to the player's length: with a length of 6000 and a slider range
        // of 600, position 150 seeks to 1500.
        double const target = avp_get_length() * event.GetPosition() / m_nSliderMax;
        // For a player paused by the drag or by the user, the first toggle lets it run and the
        // second pauses it again.
        avp_toggle_pause();
        avp_set_cur_pos(target);
        wxMilliSleep(SEEK_SHOW_MS);
        avp_toggle_pause();
    }
    // Only the pause made by the drag is undone here; a preview that the user paused stays paused
    // after the seek.
    if (!m_bPreviewPaused && m_bTmpPause) {
        avp_toggle_pause();
        m_bTmpPause = false;
    }
}

void CMainDialog::OnProcMsgPlayView(wxCusterEvent& event)
{
    std::optional<int> const tick = TakePreviewTick(event);
    if (!m_bPreviewOn || !tick) return;
    int const n = *tick;
    // At the end the row is forgotten as well, so StepPreview has nowhere to step from until a row
    // is played again.
    if (n == PREVIEW_TICK_END) {
        StopPreview();
        m_itemPlayView = wxTreeItemId();
        return;
    }
    // Ticks below 1 leave the slider and the clock as they are but can still bring a new picture.
    if (n >= 1) {
        m_pSlider->SetValue(n);
        m_pStaticMedieTime->SetLabel(FormatPreviewClock(static_cast<uint64_t>(avp_get_cur_pos())));
    }
    if (!UpdatePreviewBitmap(m_bmpPlayView, m_nPlayViewWidth, m_nPlayViewHeight)) return;
    // The painting composes the picture into the rectangle (no drawing outside a paint on GTK3).
    RefreshRect(wxRect(m_nPlayViewLeft, m_nPlayViewTop, m_nPlayViewWidth, m_nPlayViewHeight), false);
}

void CMainDialog::OnUpdateButtonStartView(wxUpdateUIEvent& event)
{
    event.Enable(!GetSelectedRows().empty());
}

void CMainDialog::OnUpdateButtonStopView(wxUpdateUIEvent& event)
{
    event.Enable(m_bPreviewOn);
}

void CMainDialog::OnUpdateSlider(wxUpdateUIEvent& event)
{
    event.Enable(m_bPreviewOn);
}

void CMainDialog::OnUpdateButtonNext(wxUpdateUIEvent& event)
{
    // The same sibling lookup as in StepPreview, so the button is off on the last row.
    event.Enable(m_bPreviewOn && m_itemPlayView.IsOk() &&
                 m_pTitleList->GetNextSibling(m_itemPlayView).IsOk());
}

void CMainDialog::OnUpdateButtonPrevious(wxUpdateUIEvent& event)
{
    event.Enable(m_bPreviewOn && m_itemPlayView.IsOk() &&
                 m_pTitleList->GetPrevSibling(m_itemPlayView).IsOk());
}
