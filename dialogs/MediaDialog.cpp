/*
 * Runs the clip editor's preview, range marks and title picture. The preview thread calls back
 * after each picture, the callback posts a tick, and the tick's handler moves the slider, the
 * clock label and the painted picture on the GUI thread. The slider's range list is the working
 * copy: Create fills it from the caller's ranges, the Begin and End marks, Delete and Reset change
 * it, and EndDialog copies it back. The list rows and m_vRows follow it by index, so an edit must
 * change the three together.
 */
#include "MediaDialog.h"

#include "AButton.h"
#include "CusterEvent.h"
#include "DialogSkin.h"
#include "Language.h"
#include "PlayViewThread.h"
#include "PreviewPicture.h"
#include "PreviewTick.h"
#include "SnapshotFolder.h"
#include "TitleFile.h"
#include "VeskListCtrl.h"
#include "VeskSlider.h"
#include "player/avplayer.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <cmath>
#include <cstdint>

namespace
{

char const kSection[] = "MediaDialog";
constexpr int THUMB_WIDTH = 125, THUMB_HEIGHT = 94; // the range list's snapshots
constexpr int PAUSED_SEEK_SHOW_MS = 300;            // a paused preview runs this long after a seek
constexpr double STEP_SECONDS = 1.0;                // the one-second steps

// It can be built before a skin is loaded, since the skin is looked up at each read.
DialogSkin const kSkin(kSection);

// Takes four whole keys because these groups do not share the endings that DialogSkin::Rect adds.
// The spelling of a key, "heigth" included, is what is looked up; another spelling would read
// another key or fall back to the default.
wxRect SkinRect(wxString const& left, wxString const& top, wxString const& width, wxString const& height)
{
    wxRect const& def = kDialogDefaultRect;
    return wxRect(kSkin.Int(left, def.x), kSkin.Int(top, def.y), kSkin.Int(width, def.width),
                  kSkin.Int(height, def.height));
}

wxString Text(unsigned long id)
{
    return g_language ? g_language->GetString(id) : wxString();
}

int WholeSeconds(double seconds)
{
    // The cast drops the fraction: 12.9 gives 12.
    return static_cast<int>(seconds);
}

// The player's callback after every picture: posts the clip editor's tick to the dialog.
void staticPlayView(void* dialog)
{
    static int oldpos = 0; // the last tick posted, kept across previews
    std::optional<int> tick = ClipPreviewTick(avp_get_cur_pos(), avp_get_length(), oldpos);
    if (tick) PostPreviewTick(static_cast<wxWindow*>(dialog), CUSTER_CLIP_PREVIEW_POS, *tick);
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CMediaDialog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CMediaDialog, wxDialog)
    EVT_PAINT(CMediaDialog::OnPaint)
    EVT_CLOSE(CMediaDialog::OnClose)
    EVT_BUTTON(ID_MEDIA_PLAY, CMediaDialog::OnPlayView)
    EVT_BUTTON(ID_MEDIA_STOP, CMediaDialog::OnStopPlayView)
    EVT_BUTTON(ID_MEDIA_NEXT, CMediaDialog::OnNextPlayView)
    EVT_BUTTON(ID_MEDIA_PREVIOUS, CMediaDialog::OnPreviousPlayView)
    EVT_BUTTON(ID_MEDIA_SET_TITLE, CMediaDialog::OnSetTitle)
    EVT_BUTTON(ID_MEDIA_SET_BEGIN, CMediaDialog::OnSetBegin)
    EVT_BUTTON(ID_MEDIA_SET_END, CMediaDialog::OnSetEnd)
    EVT_BUTTON(ID_MEDIA_RESET, CMediaDialog::OnReset)
    EVT_BUTTON(ID_MEDIA_DELETE, CMediaDialog::OnDelete)
    EVT_BUTTON(ID_MEDIA_OK, CMediaDialog::OnOkExit)
    EVT_BUTTON(ID_MEDIA_EXIT, CMediaDialog::OnExitDialog)
    EVT_CUSTEREVENT(CUSTER_CLIP_PREVIEW_POS, CMediaDialog::OnProcMsgPlayView)
    EVT_CUSTEREVENT(CUSTER_CLIP_SLIDER_DRAG, CMediaDialog::OnSlider)
    EVT_CUSTEREVENT(CUSTER_CLIP_RANGE_STATE, CMediaDialog::OnSetBeginEnd)
    EVT_LIST_ITEM_SELECTED(ID_MEDIA_LIST, CMediaDialog::OnListSelect)
wxEND_EVENT_TABLE()
    // clang-format on

    CMediaDialog::CMediaDialog()
{
    Init();
}

// The file and ranges are stored before Create, which already lists the ranges and turns their
// snapshots by the file's information. The title picture has to wait until after Create, because
// the size it is fitted into is read from the skin there.
CMediaDialog::CMediaDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                           wxSize const& size, long style, wxString file, std::list<SelRange> ranges,
                           wxString picture, int /*unused*/)
{
    Init();
    m_strMediaFile = file;
    m_listSelRange = ranges;
    m_strPicturePath = picture;
    Create(parent, id, title, pos, size, style);
    if (!m_strPicturePath.empty()) {
        wxImage image;
        if (image.LoadFile(m_strPicturePath, wxBITMAP_TYPE_BMP) && m_nTitlePicWidth > 0 &&
            m_nTitlePicHeight > 0)
            m_pbmpTitlePic = new wxBitmap(ShownPicture(image, wxSize(m_nTitlePicWidth, m_nTitlePicHeight)));
    }
}

CMediaDialog::~CMediaDialog()
{
    // The thread has to be stopped before its object is deleted and before the controls go.
    HaltPreview();
    delete m_pPlayViewThread;
    // SetImageList leaves ownership with the dialog, and the list control outlives this body as a
    // child window, so it must let go of the images before they are deleted.
    if (m_pListCtrl) m_pListCtrl->SetImageList(nullptr, wxIMAGE_LIST_NORMAL);
    delete m_pImageList;
    delete m_pbmpTitlePic;
}

void CMediaDialog::Init()
{
    // An empty folder name turns snapshots off: the code that writes or loads them tests for it
    // first.
    m_strSnapshotFolder = GetSnapshotFolder();
}

bool CMediaDialog::Create(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                          wxSize const& size, long style)
{
    if (!wxDialog::Create(parent, id, title, pos, size, style, "dialog")) return false;
    // The controls come first, as the ranges are put into the slider and the list made here.
    Init_Contorl();
    if (!m_listSelRange.empty()) {
        m_pClipSlider->m_listSelRange = m_listSelRange;
        InitWithIconItems();
    }
    return true;
}

void CMediaDialog::Init_Contorl()
{
    // The client size is set before centring, which works from the final size.
    SetClientSize(kSkin.Int("MediaDialog_Width", 0), kSkin.Int("MediaDialog_Height", 0));
    Centre(wxBOTH);
    wxImage background;
    if (background.LoadFile(DialogSkin::Picture("/Edit-Menu-bg.png"), wxBITMAP_TYPE_PNG))
        m_bmpBackground = wxBitmap(background);

    // Makes one picture button: the stem names its rectangle in the skin, the last argument its
    // picture set.
    auto button = [this](wxString const& stem, int id, wxString const& picture) {
        wxRect const r = kSkin.Rect(stem);
        auto* b = new AButton(this, id, r.GetPosition(), r.GetSize(), true);
        DialogSkin::ShowStemButton(b, "/" + picture);
        return b;
    };
    m_pBtnPlay = button("MediaDialog_Start", ID_MEDIA_PLAY, "editplay");
    m_pBtnStop = button("MediaDialog_Stop", ID_MEDIA_STOP, "editstop");
    m_pBtnPrevious = button("MediaDialog_Previous", ID_MEDIA_PREVIOUS, "editprevious");
    m_pBtnNext = button("MediaDialog_Next", ID_MEDIA_NEXT, "editnext");
    m_pBtnSetBegin = button("MediaDialog_SetBegin", ID_MEDIA_SET_BEGIN, "begin");
    m_pBtnSetEnd = button("MediaDialog_SetEnd", ID_MEDIA_SET_END, "end");
    // There is nothing to end until a begin mark is set; OnSetBeginEnd switches the two buttons
    // over.
    m_pBtnSetEnd->Enable(false);
    m_pBtnSetTitle = button("MediaDialog_SetTitle", ID_MEDIA_SET_TITLE, "snapshot");
    m_pBtnReset = button("MediaDialog_Reset", ID_MEDIA_RESET, "reset");
    m_pBtnReset->SetFontPos(kSkin.Int("Button_Pos_Left", 0), kSkin.Int("Button_Pos_top", 0));
    m_pBtnDelete = button("MediaDialog_Delete", ID_MEDIA_DELETE, "delete");
    m_pBtnDelete->SetLabel(Text(txt::kClipEditorDelete));
    m_pBtnDelete->SetFontPos(kSkin.Int("Button_n_Pos_Left", 0), kSkin.Int("Button_n_Pos_top", 0));

    wxRect r = kSkin.Rect("MediaDialog_Ok");
    m_pBtnOk = new wxButton(this, ID_MEDIA_OK, Text(txt::kOk), r.GetPosition(), r.GetSize());
    r = kSkin.Rect("MediaDialog_Exit");
    m_pBtnExit = new wxButton(this, ID_MEDIA_EXIT, Text(txt::kClipEditorClose), r.GetPosition(), r.GetSize());

    r = kSkin.Rect("MediaDialog_List");
    m_pListCtrl = new QUORVANE::wxVeskListCtrl(this, ID_MEDIA_LIST, r.GetPosition(), r.GetSize(), wxLC_ICON,
                                               wxDefaultValidator, "ListCtrl");
    // Images in the list have this one size, so ShownPicture fits the snapshots to it. The list
    // control is given the images in InitWithIconItems.
    m_pImageList = new wxImageList(THUMB_WIDTH, THUMB_HEIGHT, true);

    r = kSkin.Rect("MediaDialog_Slider");
    m_pClipSlider = new VeskSlider(this, ID_MEDIA_SLIDER, r.GetPosition(), r.GetSize());

    r = SkinRect("MediaPlayViewWindow_left", "MediaPlayViewWindow_top", "MediaPlayViewWindow_width",
                 "MediaPlayViewWindow_heigth");
    // The preview and the title picture are painted on the dialog rather than held by controls, so
    // their rectangles are kept for OnPaint and the refreshes.
    m_nPlayViewLeft = r.x, m_nPlayViewTop = r.y, m_nPlayViewWidth = r.width, m_nPlayViewHeight = r.height;

    r = SkinRect("StaticText_Time_left", "StaticText_Time_top", "StaticText_Time_width",
                 "StaticText_Time_heigth");
    m_pTimeText = new wxStaticText(this, wxID_ANY, "00:00:00", r.GetPosition(), r.GetSize());

    r = SkinRect("MediaTilePic_Left", "MediaTilePic_top", "MediaTilePic_width", "MediaTilePic_heigth");
    m_nTitlePicLeft = r.x, m_nTitlePicTop = r.y, m_nTitlePicWidth = r.width, m_nTitlePicHeight = r.height;
}

// The file is probed once, on the first picture, and the answer is kept for the thumbnails and the
// title picture alike. A failed probe is kept too, as all zeros, so it is not repeated for each
// picture.
wxBitmap CMediaDialog::ShownPicture(wxImage const& snapshot, wxSize size)
{
    if (!m_shownInfo) {
        av_info_t info{};
        uint32_t duration = 0;
        if (av_dectet_video_info(m_strMediaFile.fn_str(), &info, &duration) != 0) info = av_info_t{};
        m_shownInfo = info;
    }
    return wxBitmap(TitleShownPicture(snapshot, *m_shownInfo, size));
}

// Rebuilds the images, the list rows and m_vRows from the slider's ranges in one pass. Row i,
// m_vRows[i] and the slider's range i are then the same range, which OnDelete relies on.
void CMediaDialog::InitWithIconItems()
{
    m_pListCtrl->SetImageList(m_pImageList, wxIMAGE_LIST_NORMAL);
    m_pImageList->RemoveAll();
    m_pListCtrl->DeleteAllItems();
    m_vRows.clear();
    long row = 0;
    for (SelRange const& range : m_pClipSlider->m_listSelRange) {
        wxImage thumb;
        // The snapshot is found through the range's label, while OnSetBegin wrote it under a name
        // made from the begin second, so the two naming functions must agree.
        wxString const file = m_strSnapshotFolder + "/" + RangeSnapshotName(range.label);
        // A range without its snapshot shows no picture rather than the previous range's.
        int image = -1;
        // The file is tested before loading, since LoadFile would log an error for a missing one.
        if (!m_strSnapshotFolder.empty() && wxFileExists(file) && thumb.LoadFile(file, wxBITMAP_TYPE_BMP))
            image = m_pImageList->Add(ShownPicture(thumb, wxSize(THUMB_WIDTH, THUMB_HEIGHT)));
        m_pListCtrl->InsertItem(row, range.label, image);
        m_pListCtrl->SetItemData(row, row);
        m_vRows.push_back({static_cast<unsigned>(range.startTime), static_cast<unsigned>(range.endTime)});
        ++row;
    }
}

// The array is filled without a bound, so it needs room for every row; a call with null gives the
// count. The pointers lead into m_vRows, whose elements move or go when ranges are edited, so take
// them after the modal loop.
int CMediaDialog::GetVideoSegment(VideoSegment** segments)
{
    if (segments)
        for (size_t i = 0; i < m_vRows.size(); ++i)
            segments[i] = &m_vRows[i];
    return static_cast<int>(m_vRows.size());
}

void CMediaDialog::OnPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    // The background goes first, as the two pictures lie on top of it.
    if (m_bmpBackground.IsOk()) dc.DrawBitmap(m_bmpBackground, 0, 0, true);
    if (m_bPreviewOn && m_bmpPlayView.IsOk())
        dc.DrawBitmap(m_bmpPlayView, m_nPlayViewLeft, m_nPlayViewTop, false);
    if (m_pbmpTitlePic && m_pbmpTitlePic->IsOk())
        dc.DrawBitmap(*m_pbmpTitlePic, m_nTitlePicLeft, m_nTitlePicTop);
}

// The button shows what a press will do: the pause picture while playing, the play picture while
// paused or stopped.
void CMediaDialog::ShowPlayImages(bool playing)
{
    wxString const set = playing ? "editpause" : "editplay";
    DialogSkin::ShowStemButton(m_pBtnPlay, "/" + set);
}

// One button serves as play and pause: the first press starts a preview thread, later presses
// toggle the player until the preview is halted.
void CMediaDialog::OnPlayView(wxCommandEvent& /*event*/)
{
    if (!m_bPreviewOn) {
        // A halted preview leaves its thread object behind; it is deleted here or in the
        // destructor.
        delete m_pPlayViewThread;
        m_pPlayViewThread = new CPlayViewThread(staticPlayView, this, m_strMediaFile, m_nPlayViewWidth,
                                                m_nPlayViewHeight, static_cast<int64_t>(m_nMediaLengthUs));
        m_pPlayViewThread->Run();
        m_bPreviewOn = true;
        m_bPreviewPaused = false;
        ShowPlayImages(true);
    } else {
        avp_toggle_pause();
        // This flag is the dialog's own record of the player's pause state, so it must flip with
        // each lasting toggle.
        m_bPreviewPaused = !m_bPreviewPaused;
        ShowPlayImages(!m_bPreviewPaused);
    }
    // StopPreview disables the title picture button, so a new preview has to enable it again.
    m_pBtnSetTitle->Enable(true);
}

// Returns at once with no preview on, so the destructor, the Stop button and EndDialog can call it
// in any state. The thread is stopped before the picture and the controls are reset.
void CMediaDialog::HaltPreview()
{
    if (!m_bPreviewOn) return;
    if (m_pPlayViewThread) m_pPlayViewThread->StopThread();
    m_bPreviewPaused = false;
    // Ticks still queued from the stopped thread are dropped by OnProcMsgPlayView once this is
    // false.
    m_bPreviewOn = false;
    m_bmpPlayView = wxBitmap();
    if (m_pClipSlider) m_pClipSlider->SetValue(0);
    if (m_pTimeText) m_pTimeText->SetLabel("00:00:00");
    if (m_pBtnPlay) ShowPlayImages(false);
    Refresh(true);
}

void CMediaDialog::OnStopPlayView(wxCommandEvent& /*event*/)
{
    HaltPreview();
}

void CMediaDialog::StopPreview()
{
    if (!m_bPreviewOn) return;
    HaltPreview();
    // Beyond what the Stop button does, the title picture button is disabled, as there is no
    // preview left to capture from.
    m_pBtnSetTitle->Enable(false);
}

// A step goes from the picture shown, or from the target of a step or seek still under way: the
// clock can stand behind both (a paused seek's sound lands after its picture), and a step from it
// went nowhere.
void CMediaDialog::OnNextPlayView(wxCommandEvent& /*event*/)
{
    avp_set_cur_pos(avp_get_target_pos() + STEP_SECONDS);
}

void CMediaDialog::OnPreviousPlayView(wxCommandEvent& /*event*/)
{
    avp_set_cur_pos(avp_get_target_pos() - STEP_SECONDS);
}

void CMediaDialog::OnProcMsgPlayView(wxCusterEvent& event)
{
    std::optional<int> const tick = TakePreviewTick(event);
    // A tick can arrive after the preview was halted; it must not move the slider or label that
    // were just reset.
    if (!m_bPreviewOn || !tick) return;
    int const n = *tick;
    // The end tick is handled here on the GUI thread, outside the player's callback, so that the
    // preview thread can be stopped.
    if (n == PREVIEW_TICK_END) {
        StopPreview();
        return;
    }
    // Tick 0 leaves the slider where it is.
    if (n >= 1) m_pClipSlider->SetValue(n);
    // The label tells the second of the picture shown, read with it. It followed the clock when
    // the slider's tick had moved: a paused seek or step moves picture, sound and clock apart,
    // and tick 0 (the start) reads as no move, so the label kept the old second.
    double shown = 0;
    bool const pictured = UpdatePreviewBitmap(m_bmpPlayView, m_nPlayViewWidth, m_nPlayViewHeight, &shown);
    // The cast drops the fraction, so a picture at 83.7 seconds is labelled as second 83. With no
    // new picture the player's clock is used instead.
    if (pictured || n >= 1)
        m_pTimeText->SetLabel(
            FormatPreviewClock(static_cast<uint64_t>(pictured ? shown : avp_get_cur_pos())));
    if (!pictured) return;
    // Just the preview's rectangle is redrawn, without erasing, which keeps the moving picture
    // from flickering.
    RefreshRect(wxRect(m_nPlayViewLeft, m_nPlayViewTop, m_nPlayViewWidth, m_nPlayViewHeight), false);
}

void CMediaDialog::OnSlider(wxCusterEvent& event)
{
    int const x = event.GetInt();
    // A negative value carries no position: it asks for the seek to the time that an earlier event
    // stored in m_nSeekTime.
    if (x < 0) {
        avp_set_cur_pos(m_nSeekTime);
        if (m_bPreviewPaused) {
            // A paused player is run briefly so that the picture at the new position comes up. The
            // two toggles cancel out, so m_bPreviewPaused stays as it was.
            avp_toggle_pause();
            wxMilliSleep(PAUSED_SEEK_SHOW_MS);
            avp_toggle_pause();
        }
    }
    int const width = m_pClipSlider->GetSize().x;
    // Scales the slider's pixels to the clip's length: x = 100 on a 400 pixel slider with a length
    // of 120 gives 30. The width test keeps the division from meeting zero.
    if (width > 0) m_nSeekTime = static_cast<int>(avp_get_length() * x / width);
}

void CMediaDialog::OnSetBeginEnd(wxCusterEvent& event)
{
    // 1 means that a begin mark is pending and -1 that none is; other values leave both buttons
    // alone.
    if (event.GetInt() == 1) {
        m_pBtnSetBegin->Enable(false);
        m_pBtnSetEnd->Enable(true);
    } else if (event.GetInt() == -1) {
        m_pBtnSetBegin->Enable(true);
        m_pBtnSetEnd->Enable(false);
    }
}

void CMediaDialog::OnSetBegin(wxCommandEvent& /*event*/)
{
    // The second comes from the picture shown, not from the clock, which can stand apart from it
    // after a paused seek.
    int const begin = WholeSeconds(avp_get_shown_pos());
    m_nBeginTime = begin;
    if (!m_strSnapshotFolder.empty()) {
        wxString const path = m_strSnapshotFolder + "/" + SnapshotFileName(begin);
        avp_capture(path.fn_str());
    }
    m_bBeginSet = true;
    // The slider gets its own position for drawing the mark; the begin second stays in
    // m_nBeginTime until OnSetEnd makes the range.
    m_pClipSlider->AddSelStartPos(m_pClipSlider->m_nPos);
}

void CMediaDialog::OnSetEnd(wxCommandEvent& /*event*/)
{
    if (!m_bBeginSet) return;
    int const end = WholeSeconds(avp_get_shown_pos());
    // Both ends are whole seconds, so a begin at 12.3 and an end at 12.9 are both 12 and make no
    // range.
    if (end <= m_nBeginTime) return; // an empty or backward range: the begin mark stays pending
    m_pClipSlider->AddSelEndPos(m_pClipSlider->m_nPos, RangeLabel(m_nBeginTime, end), m_nBeginTime, end);
    // Rows are rebuilt rather than appended, so their order follows the slider's list.
    InitWithIconItems();
    // The next range needs a begin mark of its own.
    m_bBeginSet = false;
}

void CMediaDialog::OnSetTitle(wxCommandEvent& /*event*/)
{
    m_nTitlePicTime = WholeSeconds(avp_get_shown_pos());
    if (m_strSnapshotFolder.empty()) return;
    wxString const path = m_strSnapshotFolder + "/" + wxNow() + ".bmp";
    avp_capture(path.fn_str());
    wxImage image;
    // The capture is read back from its file, so what is shown is what was stored.
    bool const loaded = wxFileExists(path) && image.LoadFile(path, wxBITMAP_TYPE_BMP);
    m_strPicturePath = path;
    m_bTitlePicChanged = true;
    if (!loaded || m_nTitlePicWidth <= 0 || m_nTitlePicHeight <= 0) return;
    // The old picture is given up once the new one has loaded; until then it stays on show.
    delete m_pbmpTitlePic;
    m_pbmpTitlePic = new wxBitmap(ShownPicture(image, wxSize(m_nTitlePicWidth, m_nTitlePicHeight)));
    RefreshRect(wxRect(m_nTitlePicLeft, m_nTitlePicTop, m_nTitlePicWidth, m_nTitlePicHeight), false);
}

void CMediaDialog::OnDelete(wxCommandEvent& /*event*/)
{
    // Without a selection, or with one beyond the rows left after a reset, nothing is deleted.
    if (m_nSelectedItem >= 0 && m_nSelectedItem < m_pListCtrl->GetItemCount()) {
        // The same index is removed from the slider, the list and m_vRows, which keeps the three
        // in step without a rebuild.
        m_pClipSlider->DeleteList(false, static_cast<int>(m_nSelectedItem));
        m_pListCtrl->DeleteItem(m_nSelectedItem);
        m_vRows.erase(m_vRows.begin() + m_nSelectedItem);
    }
    // The rows after the deleted one have moved up, so the old index would now name another range.
    m_nSelectedItem = -1;
}

// Clears the ranges and the title picture together, in the slider, the list and m_vRows.
void CMediaDialog::OnReset(wxCommandEvent& /*event*/)
{
    m_pClipSlider->DeleteList(true, 0);
    m_pListCtrl->DeleteAllItems();
    m_vRows.clear();
    m_nTitlePicTime = 0;
    m_strPicturePath.clear();
    // A reset counts as a change, so the caller can tell the cleared path and second 0 from a
    // title picture left untouched.
    m_bTitlePicChanged = true;
    delete m_pbmpTitlePic;
    m_pbmpTitlePic = nullptr;
    // Erasing is asked for here, as no new picture will cover the old one.
    RefreshRect(wxRect(m_nTitlePicLeft, m_nTitlePicTop, m_nTitlePicWidth, m_nTitlePicHeight), true);
}

void CMediaDialog::OnListSelect(wxListEvent& event)
{
    m_nSelectedItem = event.GetIndex();
}

// OK, Exit and the close box all end here and differ only in the flag and the modal result.
void CMediaDialog::EndDialog(bool accepted)
{
    // The player is stopped before the modal loop ends, so no preview goes on behind a dialog that
    // is gone from the screen.
    StopPreview();
    m_bAccepted = accepted;
    // However the dialog ends, the ranges go back as edited: they are the rows that
    // GetVideoSegment hands out, and the title's segments must match them.
    m_listSelRange = m_pClipSlider->m_listSelRange;
    // EndModal is valid only during ShowModal; a dialog shown without it is just hidden.
    if (IsModal())
        EndModal(accepted ? wxID_OK : wxID_CANCEL);
    else
        Hide();
}

void CMediaDialog::OnOkExit(wxCommandEvent& /*event*/)
{
    EndDialog(true);
}

void CMediaDialog::OnExitDialog(wxCommandEvent& /*event*/)
{
    EndDialog(false);
}

// The event is not skipped, so the default close handling does not run, and the dialog object
// stays for the caller to read its results.
void CMediaDialog::OnClose(wxCloseEvent& /*event*/)
{
    EndDialog(false);
}
