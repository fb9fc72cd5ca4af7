// The skinned push button of the application's windows: one of four pictures (normal, hover,
// pressed, disabled), optionally a second set drawn while Shift is held, and a text label.
// A click is posted to the parent as a button-click command event with the button's id.
// GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

class wxImage;

class AButton : public wxWindow
{
  public:
    // Told when the pointer enters (entered 1) or leaves (0) the button.
    typedef void (*HoverCallback)(wxWindow* parent, int entered);

    // The picture drawn: an index into the four pictures of a set.
    enum State { STATE_NORMAL = 0, STATE_HOVER = 1, STATE_PRESSED = 2, STATE_DISABLED = 3 };

    // Without pictures until SetImages; the window's size now is the hit area for good.
    AButton(wxWindow* parent, int id, wxPoint const& pos, wxSize const& size, bool processDown = true,
            HoverCallback callback = nullptr);
    // With copies of four pictures; the window keeps the given size.
    AButton(wxWindow* parent, int id, wxPoint const& pos, wxSize const& size, wxImage const* normal,
            wxImage const* hover, wxImage const* pressed, wxImage const* disabled, bool processDown = true,
            HoverCallback callback = nullptr);
    ~AButton() override;

    // Loads four PNG files and sizes the window to the normal picture (position kept); the hit
    // area stays. A missing picture draws nothing; a missing normal picture keeps the size.
    void SetImages(wxString const& normal, wxString const& hover, wxString const& pressed,
                   wxString const& disabled);
    void SetImages(wxImage const* normal, wxImage const* hover, wxImage const* pressed,
                   wxImage const* disabled);

    virtual void SetAlternateImages(wxImage const* normal, wxImage const* hover, wxImage const* pressed,
                                    wxImage const* disabled);
    virtual void SetAlternate(bool shown);
    virtual void PushDown();
    virtual void PopUp();
    virtual void OnPaint(wxPaintEvent& event);
    virtual void OnMouseEvent(wxMouseEvent& event);
    // Shift state at the last click.
    virtual bool WasShiftDown() const { return m_bWasShiftDown; }

    void SetProcessDownEvent(bool processDown) { m_bProcessDown = processDown; }
    // The button's own enabled state (the window itself stays enabled, so the pointer still
    // reaches it); repaints only when the state changes. Always true.
    bool Enable(bool enable = true) override;
    void SetLabel(wxString const& label) override;
    wxString GetLabel() const override { return m_strLabel; }
    void SetFontPos(int x, int y);

    int GetState() const { return m_nState; }
    bool IsDown() const { return m_bDown; }
    bool IsHeld() const { return m_bHeld; }
    bool IsButtonEnabled() const { return m_bEnabled; }
    bool IsAlternateShown() const { return m_bAlternate; }

    // Draws the current picture and the label (what OnPaint shows).
    void Render(wxDC& dc);

  private:
    enum { PICTURES = 4 };

    void Init(bool processDown, HoverCallback callback);
    void ReleaseCapture();
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    int m_nWidth; // the hit area: the size right after construction
    int m_nHeight;
    int m_nLabelX = 0; // where the label is drawn
    int m_nLabelY = 0;
    bool m_bAlternate = false;
    bool m_bWasShiftDown = false;
    bool m_bDown = false; // latched down
    bool m_bHeld = false; // a mouse button was pressed on it and not yet released
    bool m_bEnabled = true;
    bool m_bProcessDown = true;
    int m_nState = STATE_NORMAL;
    wxBitmap m_images[PICTURES];
    wxBitmap m_altImages[PICTURES];
    bool m_bHasAlternate = false;
    wxString m_strLabel;
    HoverCallback m_callback = nullptr;

    wxDECLARE_EVENT_TABLE();
};
