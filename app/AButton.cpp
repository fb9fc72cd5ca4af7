/*
 * Draws a button from up to four pictures and reports clicks to its parent. The mouse handler and
 * the setters only change state (the enabled state, m_inside, m_down, m_pushed, the label) and ask
 * for a repaint; Current then picks the picture at paint time. Clicks leave as a queued
 * wxEVT_BUTTON carrying the button's id, while enter and leave go straight to the optional
 * callback.
 */
#include "AButton.h"

#include <wx/dcbuffer.h>

AButton::AButton(wxWindow* parent, int id, wxPoint const& pos, wxSize const& size, bool comeBackUp,
                 void (*hover)(wxWindow*, int))
    : wxWindow(parent, id, pos, size, wxBORDER_NONE), m_comeBackUp(comeBackUp), m_hoverCallback(hover)
{
    // wxAutoBufferedPaintDC in OnPaint requires this style; it also stops the system erasing the
    // background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &AButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &AButton::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &AButton::OnMouse, this);
    Bind(wxEVT_ENTER_WINDOW, &AButton::OnMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &AButton::OnMouse, this);
}

void AButton::SetImages(wxString const& normal, wxString const& hover, wxString const& pressed,
                        wxString const& disabled)
{
    auto load = [](wxString const& path) {
        wxBitmap bitmap;
        bitmap.LoadFile(path, wxBITMAP_TYPE_PNG);
        return bitmap;
    };
    // A picture that fails to load stays an invalid bitmap, which Current and OnPaint test for.
    m_normal = load(normal);
    m_hover = load(hover);
    m_pressed = load(pressed);
    m_disabled = load(disabled);
    if (m_normal.IsOk()) SetSize(m_normal.GetWidth(), m_normal.GetHeight());
    Refresh();
}

void AButton::SetFontPos(int x, int y)
{
    m_fontPos = wxPoint(x, y);
    Refresh();
}

void AButton::SetLabel(wxString const& label)
{
    m_label = label;
    Refresh();
}

bool AButton::Enable(bool enable)
{
    if (enable == IsThisEnabled()) return true;
    wxWindow::Enable(enable);
    // OnMouse ignores a disabled button's events, so the release that normally gives up the
    // capture would have no effect.
    if (!enable && HasCapture()) ReleaseMouse();
    Refresh();
    return true;
}

void AButton::PushDown()
{
    m_pushed = true;
    Refresh();
}

void AButton::PopUp()
{
    m_pushed = false;
    // Also cancels a press under way: the later button-up finds m_down false and sends no click.
    m_down = false;
    if (HasCapture()) ReleaseMouse();
    Refresh();
}

wxBitmap const& AButton::Current() const
{
    // The order sets the priority: disabled, then pressed, then hover. A missing picture falls
    // through, so a pushed button without a pressed picture shows hover while the mouse is inside,
    // else normal.
    if (!IsThisEnabled()) return m_disabled.IsOk() ? m_disabled : m_normal;
    if ((m_down || m_pushed) && m_pressed.IsOk()) return m_pressed;
    if (m_inside && m_hover.IsOk()) return m_hover;
    return m_normal;
}

void AButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    wxBitmap const& picture = Current();
    if (picture.IsOk()) dc.DrawBitmap(picture, 0, 0, true);
    if (!m_label.empty()) {
        dc.SetFont(GetFont());
        dc.SetTextForeground(IsThisEnabled() ? wxColour(56, 69, 87) : wxColour(170, 178, 188));
        dc.DrawText(m_label, m_fontPos);
    }
}

void AButton::OnMouse(wxMouseEvent& event)
{
    if (!IsThisEnabled()) return;
    wxEventType type = event.GetEventType();
    if (type == wxEVT_ENTER_WINDOW) {
        m_inside = true;
        if (m_hoverCallback) m_hoverCallback(GetParent(), 1);
    } else if (type == wxEVT_LEAVE_WINDOW) {
        m_inside = false;
        if (m_hoverCallback) m_hoverCallback(GetParent(), 0);
    } else if (type == wxEVT_LEFT_DOWN) {
        m_down = true;
        // With the capture, the button-up arrives here even when the mouse has left the button.
        if (!HasCapture()) CaptureMouse();
    } else if (type == wxEVT_LEFT_UP && m_down) {
        m_down = false;
        if (HasCapture()) ReleaseMouse();
        // Because of the capture the release may lie outside; only one inside counts as a click.
        m_inside = wxRect(GetClientSize()).Contains(event.GetPosition());
        if (m_inside) {
            wxCommandEvent click(wxEVT_BUTTON, GetId());
            click.SetEventObject(this);
            // Queued, so the parent's handler runs after this one has returned; the queue keeps
            // its own copy of the local event.
            GetParent()->GetEventHandler()->AddPendingEvent(click);
        }
        // The pressed look then stays until PopUp.
        if (!m_comeBackUp) m_pushed = true;
    }
    Refresh();
}
