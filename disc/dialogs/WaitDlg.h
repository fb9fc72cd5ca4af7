// The wait-for-disc dialog: tells which discs the job accepts, which disc is in the drive, the
// space needed and left and why the last disc was refused; Retry checks the disc again through
// the callback, Cancel (also the close box and Escape) gives up. GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/timer.h>

class AButton;
class wxStaticText;

inline constexpr std::size_t kWaitTextBytes = 256;

// What the callback fills for the dialog; cleared before every call.
struct WAITDLGCBACK {
    char needKinds[kWaitTextBytes]; // the disc kinds the job accepts
    char curKind[kWaitTextBytes];   // the disc in the drive
    char sizeNeed[kWaitTextBytes];  // the job's size
    char sizeLeft[kWaitTextBytes];  // the disc's free space
    char status[kWaitTextBytes];    // why the last disc was refused
    int retry;                      // 1 from the user's Retry, 0 for the first fill
};

// The callback: 1 keeps the dialog open (texts filled), 0 closes it with success.
using WaitDlgCallBackFn = int (*)(void* context, WAITDLGCBACK* block);

// The worker's callback; context: a WaitDlgContext.
int WaitDlgCallBack(void* context, WAITDLGCBACK* block);

class CROZUderWorker;
struct WaitDlgContext {
    CROZUderWorker* worker;
    bool flag; // not used
};

// The wait-for-disc dialog over the worker's bound window, for one modal loop (the worker's
// CreateWaitDialog through CDiscWindows): true when it ended with a usable disc in the drive,
// false when the user cancelled.
bool RunWaitDialog(CROZUderWorker& worker, bool flag);

enum {
    ID_WAITDLG = 112,
    ID_WAITDLG_RETRY = 11,
    ID_WAITDLG_TIMER = 12,
    ID_WAITDLG_CANCEL = wxID_CANCEL, // the close box and Escape lead here too
};

class CWaitDlg : public wxDialog
{
  public:
    CWaitDlg(wxWindow* parent, wxString& imagePath, wxFont& font, WaitDlgCallBackFn callback, void* context,
             wxString sizeText);
    ~CWaitDlg() override;

    virtual void OnCancel(wxCommandEvent& event);
    // The event's integer -1 is the first fill (no disc check).
    virtual void OnRetry(wxCommandEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnTimer(wxTimerEvent& event);

    // The ten texts, in their order: status, then label and value of needed kinds, current kind,
    // size needed and space left, then the wait text.
    static constexpr int kTextCount = 10;
    wxStaticText* Text(int index) const { return m_texts[index]; }
    AButton* RetryButton() const { return m_retry; }
    AButton* CancelButton() const { return m_cancel; }

  private:
    void CreateChildren();
    // A skinned button with the skin's pictures stem1-4.png and its label centred.
    AButton* MakeButton(int id, char const* keyStem, wxPoint defPos, wxSize defSize, char const* pictures,
                        wxString const& label);
    // Escape cancels: the skinned Cancel is not a toolkit button the dialog would find.
    void OnCharHook(wxKeyEvent& event);

    wxTimer m_timer;
    AButton* m_cancel = nullptr;
    AButton* m_retry = nullptr;
    wxStaticText* m_texts[kTextCount] = {};
    wxString m_imagePath;
    wxBitmap m_background;
    wxString m_sizeText;
    void* m_context;
    WaitDlgCallBackFn m_callback;
    int m_ticks = 15;

    wxDECLARE_EVENT_TABLE();
};
