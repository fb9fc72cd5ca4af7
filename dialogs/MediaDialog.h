// The clip editor: previews one title's media file, marks the kept ranges with begin and end
// marks on its clip slider (listed with their begin snapshots) and takes a title picture.
// The caller runs it modally, then reads the results: the ranges and the title picture as
// edited, whether OK (modal result wxID_OK), Exit or the close box (wxID_CANCEL) ended it.
// GUI thread only.
#pragma once

#include "SelRange.h"
#include "VideoSegment.h"
#include "av2picture/av2picture.h"

#include <wx/bitmap.h>
#include <wx/dialog.h>

#include <optional>
#include <vector>

class AButton;
class CPlayViewThread;
class VeskSlider;
class wxButton;
class wxCusterEvent;
class wxImageList;
class wxListEvent;
class wxStaticText;
namespace QUORVANE
{
class wxVeskListCtrl;
}

// Control ids.
enum {
    ID_MEDIA_PLAY = 10068,
    ID_MEDIA_STOP = 10069,
    ID_MEDIA_PREVIOUS = 10070,
    ID_MEDIA_NEXT = 10071,
    ID_MEDIA_SET_BEGIN = 10072,
    ID_MEDIA_SET_END = 10073,
    ID_MEDIA_SET_TITLE = 10074,
    ID_MEDIA_RESET = 10075,
    ID_MEDIA_DELETE = 10076,
    ID_MEDIA_OK = 10077,
    ID_MEDIA_EXIT = 10078,
    ID_MEDIA_SLIDER = 10079,
    ID_MEDIA_LIST = 10080,
};

class CMediaDialog : public wxDialog
{
  public:
    CMediaDialog();
    // file: the title's media file; ranges: its kept ranges; picture: its title picture (a BMP
    // file, or empty). The last argument is not used.
    CMediaDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos, wxSize const& size,
                 long style, wxString file, std::list<SelRange> ranges, wxString picture, int unused);
    ~CMediaDialog() override;

    // The file's length in microseconds as its title has it; the preview takes it where the file
    // states none, instead of counting its pictures again. 0 (the default): not known.
    void SetMediaLength(uint64_t lengthUs) { m_nMediaLengthUs = lengthUs; }

    // Makes the native dialog and its controls; false when the dialog cannot be made.
    bool Create(wxWindow* parent, int id, wxString const& title, wxPoint const& pos, wxSize const& size,
                long style);

    // The number of kept ranges; with an array, also its first entries point to them in start
    // order: the rows as edited. The records are the dialog's, valid until it is deleted.
    int GetVideoSegment(VideoSegment** segments);
    // OK ended the dialog.
    bool IsAccepted() const { return m_bAccepted; }
    // A title picture was taken, or the title picture reset, in this session: only then does
    // m_nTitlePicTime say the picture's second (it starts at 0, not at the title's).
    bool TitlePictureChanged() const { return m_bTitlePicChanged; }

    void StopPreview();
    void Init();
    void Init_Contorl();
    void InitWithIconItems();

    void OnPaint(wxPaintEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnPlayView(wxCommandEvent& event);
    void OnStopPlayView(wxCommandEvent& event);
    void OnNextPlayView(wxCommandEvent& event);
    void OnPreviousPlayView(wxCommandEvent& event);
    void OnSetTitle(wxCommandEvent& event);
    void OnSetBegin(wxCommandEvent& event);
    void OnSetEnd(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnOkExit(wxCommandEvent& event);
    void OnExitDialog(wxCommandEvent& event);
    void OnProcMsgPlayView(wxCusterEvent& event);
    void OnSlider(wxCusterEvent& event);
    void OnSetBeginEnd(wxCusterEvent& event);
    void OnListSelect(wxListEvent& event);

    // Results read by the caller after the modal loop (see the class comment).
    std::list<SelRange> m_listSelRange;
    wxString m_strPicturePath;
    int m_nTitlePicTime = 0;

    // Controls and state, public for the window tests.
    QUORVANE::wxVeskListCtrl* m_pListCtrl = nullptr;
    wxImageList* m_pImageList = nullptr;
    AButton *m_pBtnPlay = nullptr, *m_pBtnStop = nullptr, *m_pBtnPrevious = nullptr, *m_pBtnNext = nullptr,
            *m_pBtnSetBegin = nullptr, *m_pBtnSetEnd = nullptr, *m_pBtnSetTitle = nullptr,
            *m_pBtnReset = nullptr, *m_pBtnDelete = nullptr;
    wxButton *m_pBtnOk = nullptr, *m_pBtnExit = nullptr;
    wxStaticText* m_pTimeText = nullptr;
    VeskSlider* m_pClipSlider = nullptr;
    wxBitmap m_bmpBackground;
    wxBitmap* m_pbmpTitlePic = nullptr;
    wxBitmap m_bmpPlayView; // the last preview picture, drawn by OnPaint while a preview is on
    wxString m_strMediaFile;
    uint64_t m_nMediaLengthUs = 0; // see SetMediaLength
    // How the clip is shown (its turn and display shape), read from the file on first use; all 0
    // when it cannot be read.
    std::optional<av_info_t> m_shownInfo;
    CPlayViewThread* m_pPlayViewThread = nullptr;
    bool m_bPreviewOn = false;
    bool m_bPreviewPaused = false;
    int m_nPlayViewLeft = 0, m_nPlayViewTop = 0, m_nPlayViewWidth = 0, m_nPlayViewHeight = 0;
    int m_nTitlePicLeft = 0, m_nTitlePicTop = 0, m_nTitlePicWidth = 0, m_nTitlePicHeight = 0;
    int m_nBeginTime = 0;
    bool m_bBeginSet = false;
    int m_nSeekTime = 0;
    long m_nSelectedItem = -1;

  private:
    void EndDialog(bool accepted);
    void ShowPlayImages(bool playing);
    // Stops the preview thread and resets the preview controls.
    void HaltPreview();
    // A snapshot (the picture as stored) as the clip is shown: upright, fitted into size with black
    // bars, never stretched.
    wxBitmap ShownPicture(wxImage const& snapshot, wxSize size);

    std::vector<VideoSegment> m_vRows; // the range list's rows
    wxString m_strSnapshotFolder;
    bool m_bAccepted = false;
    bool m_bTitlePicChanged = false;

    wxDECLARE_DYNAMIC_CLASS(CMediaDialog);
    wxDECLARE_EVENT_TABLE();
};
