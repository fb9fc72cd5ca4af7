// The skinned four-state button (normal, hover, pressed, disabled pictures).
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

class AButton : public wxWindow
{
  public:
    // comeBackUp: return to the normal look after each click; hover(parent, 1 / 0) on enter / leave.
    AButton(wxWindow* parent, int id, wxPoint const& pos, wxSize const& size, bool comeBackUp = true,
            void (*hover)(wxWindow*, int) = nullptr);

    // Loads the four PNG pictures and takes the normal picture's size.
    void SetImages(wxString const& normal, wxString const& hover, wxString const& pressed,
                   wxString const& disabled);
    void SetFontPos(int x, int y);
    void SetLabel(wxString const& label) override;
    wxString GetLabel() const override { return m_label; }
    bool Enable(bool enable = true) override;
    void PushDown();
    void PopUp();

  private:
    void OnPaint(wxPaintEvent&);
    void OnMouse(wxMouseEvent& event);
    wxBitmap const& Current() const;

    wxBitmap m_normal, m_hover, m_pressed, m_disabled;
    wxString m_label;
    wxPoint m_fontPos;
    bool m_comeBackUp;
    void (*m_hoverCallback)(wxWindow*, int);
    bool m_inside = false;
    bool m_down = false;
    bool m_pushed = false;
};
