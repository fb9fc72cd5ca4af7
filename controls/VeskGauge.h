// The progress bar of the generation and burn dialogs: a gauge that writes its value as a
// percentage ("42 %") inside itself, following the end of the filled part. Drawn by the control
// itself (the toolkit's native gauge gets no paint events on GTK). GUI thread only.
#pragma once

#include <wx/control.h>
#include <wx/gauge.h>

class VeskGauge : public wxControl
{
  public:
    VeskGauge(wxWindow* parent, int id, int range, wxPoint const& pos = wxDefaultPosition,
              wxSize const& size = wxDefaultSize, long style = wxGA_HORIZONTAL);

    // The value is clamped to [0, range].
    void SetValue(int value);
    int GetValue() const { return m_nValue; }
    // A range below 1 becomes 1; the value is clamped to the new range.
    void SetRange(int range);
    int GetRange() const { return m_nRange; }

    virtual void OnPaint(wxPaintEvent& event);

    // Where the percentage text starts, from the gauge's left edge: 5 pixels per unit of value
    // plus 5, but no further than 35 pixels short of the right end.
    static int TextOffsetX(int value, int width);
    // The percentage text of a value: "42 %".
    static wxString PercentText(int value);

    // Draws the bar and the text (what OnPaint shows) on a context the gauge's size.
    void Render(wxDC& dc);

  protected:
    wxSize DoGetBestSize() const override;

  private:
    int m_nRange;
    int m_nValue = 0;

    wxDECLARE_EVENT_TABLE();
};
