// The after-done countdown: announces the action to be taken after a run and counts 30 seconds
// down before it ends by itself (modal result 0); its button ends it earlier (-1). Nothing in
// the program opens it. GUI thread only.
#pragma once

#include <wx/dialog.h>

class wxButton;
class wxStaticText;
class wxTimer;
class wxTimerEvent;

enum {
    ID_ACTION_YES = 20051, // no control carries it
    ID_ACTION_EXIT = 20052,
    ID_ACTION_TIMER = 20053,
};

class CAfterDoneActionDialog : public wxDialog
{
  public:
    static constexpr int kCountdownSeconds = 30;
    static constexpr int kTickMs = 1000;

    CAfterDoneActionDialog();
    // action: 1 or 2 picks the announcement; others give none.
    CAfterDoneActionDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                           wxSize const& size, long style, int action);
    ~CAfterDoneActionDialog() override;

    // Makes the dialog (window name "dialog") and its controls; false when it cannot be made.
    bool Create(wxWindow* parent, int id, wxString const& title, wxPoint const& pos, wxSize const& size,
                long style);
    void Init() {}
    void Init_Contorl();

    // Text txt::kAfterDoneSecondsLeft with the seconds in place of its one conversion.
    static wxString LeftTimeText(int seconds);

    void OnPaint(wxPaintEvent& event);
    void OnYes(wxCommandEvent& event);
    void OnNo(wxCommandEvent& event);
    // One second of the countdown: shows the seconds left, ends the modal loop with 0 at 0.
    void SetActionTime(wxTimerEvent& event);

    wxStaticText* MessageText() const { return m_pMessageText; }
    wxStaticText* LeftTimeLabel() const { return m_pLeftTimeText; }
    wxButton* ExitButton() const { return m_pExitButton; }
    wxTimer* Timer() const { return m_pTimer; }

  private:
    wxStaticText* m_pMessageText = nullptr;
    wxStaticText* m_pLeftTimeText = nullptr;
    int m_nAction = 0;
    wxButton* m_pExitButton = nullptr;
    wxTimer* m_pTimer = nullptr;
    int m_nLeftSeconds = kCountdownSeconds;

    wxDECLARE_ABSTRACT_CLASS(CAfterDoneActionDialog);
    wxDECLARE_EVENT_TABLE();
};
