// The copy-progress window of a disc copy: an animated picture, two percentage gauges with their
// captions, the elapsed-time caption, a "creating" text and the next-disc and finish buttons.
// A layout only: the program has no disc copy, so nothing opens it. GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/timer.h>

class AButton;
class VeskGauge;
class wxStaticText;

enum {
    ID_COPYDLG_TIMER = 10100,
    ID_COPYDLG_NEXTDISC = 10101,
    ID_COPYDLG_FINISH = 10102,
};

class CCopyDialog : public wxDialog
{
  public:
    CCopyDialog() = default; // not created
    CCopyDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos = wxDefaultPosition,
                wxSize const& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);
    ~CCopyDialog() override;

    // Creates the window and its controls; false when the window is not created.
    bool Create(wxWindow* parent, int id, wxString const& title, wxPoint const& pos = wxDefaultPosition,
                wxSize const& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);
    // Gives the button its normal, hover, pressed and disabled pictures and shows it.

    void OnPaint(wxPaintEvent& event);
    // Each second: repaints the animation.
    void OnImageTime(wxTimerEvent& event);

    // index 0 the first gauge, 1 the second.
    VeskGauge* Gauge(int index) const { return index == 0 ? m_gauge1 : m_gauge2; }
    AButton* NextDiscButton() const { return m_nextDisc; }
    AButton* FinishButton() const { return m_finish; }
    wxStaticText* CreatingText() const { return m_creating; }
    // Where the animation is drawn (empty when it did not load).
    wxRect AnimationRect() const;

  private:
    void Init_Contorl();

    wxTimer m_timer;
    AButton* m_nextDisc = nullptr;
    AButton* m_finish = nullptr;
    VeskGauge* m_gauge1 = nullptr;
    VeskGauge* m_gauge2 = nullptr;
    wxStaticText* m_creating = nullptr;
    wxBitmap m_animation;
    wxPoint m_animationPos;

    wxDECLARE_ABSTRACT_CLASS(CCopyDialog);
    wxDECLARE_EVENT_TABLE();
};
