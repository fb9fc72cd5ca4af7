// The engine's retry / ignore / cancel question: a fixed 400 x 150 modal dialog with the question
// painted at its top and the three answers as buttons. GUI thread only.
#pragma once

#include <wx/dialog.h>

class wxButton;

enum {
    ID_RIC_RETRY = 20056,
    ID_RIC_CANCEL = 20057,
    ID_RIC_IGNORE = 20058,
};

// What ShowModal returns; closing the dialog any other way gives wxID_CANCEL.
enum { RIC_IGNORE = 0, RIC_RETRY = 1, RIC_CANCEL = 2 };

class CRetryIgnoreCancelDialog : public wxDialog
{
  public:
    // Position and size are not used: the dialog is always 400 x 150 and centred.
    CRetryIgnoreCancelDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                             wxSize const& size, long style, wxString message);

    // The message as painted: every backslash-n pair becomes a line break.
    wxString DisplayText() const;

    void OnRetry(wxCommandEvent& event);
    void OnNo(wxCommandEvent& event);
    void OnIgnore(wxCommandEvent& event);
    void OnPaint(wxPaintEvent& event);

  private:
    void CreateControls();

    wxButton* m_retry = nullptr;
    wxButton* m_cancel = nullptr;
    wxButton* m_ignore = nullptr;
    wxString m_message;

    wxDECLARE_EVENT_TABLE();
};
