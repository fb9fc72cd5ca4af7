/*
 * Draws a push button from a set of pictures and turns mouse events into states and clicks. Mouse
 * input changes the state fields and asks for a repaint; painting only reads them. A press
 * captures the mouse, so its release arrives here even from outside, but only a release inside
 * posts a click. The picture shown is kept apart from the latch, so dragging can change one
 * without the other.
 */
#include "AButton.h"

#include "SkinImage.h"

#include <wx/dcclient.h>
#include <wx/image.h>

wxBEGIN_EVENT_TABLE(AButton, wxWindow) EVT_PAINT(AButton::OnPaint) EVT_MOUSE_EVENTS(AButton::OnMouseEvent)
    EVT_MOUSE_CAPTURE_LOST(AButton::OnCaptureLost) wxEND_EVENT_TABLE()

        namespace
{

    // A null or invalid image gives an invalid bitmap, which Render skips.
    wxBitmap CopyImage(wxImage const* image)
    {
        return image && image->IsOk() ? wxBitmap(*image) : wxBitmap();
    }

} // namespace

AButton::AButton(wxWindow* parent, int id, wxPoint const& pos, wxSize const& size, bool processDown,
                 HoverCallback callback)
    : wxWindow(parent, id, pos, size, 0, wxPanelNameStr)
{
    Init(processDown, callback);
}

AButton::AButton(wxWindow* parent, int id, wxPoint const& pos, wxSize const& size, wxImage const* normal,
                 wxImage const* hover, wxImage const* pressed, wxImage const* disabled, bool processDown,
                 HoverCallback callback)
    : wxWindow(parent, id, pos, size, 0, wxPanelNameStr)
{
    Init(processDown, callback);
    m_images[STATE_NORMAL] = CopyImage(normal);
    m_images[STATE_HOVER] = CopyImage(hover);
    m_images[STATE_PRESSED] = CopyImage(pressed);
    m_images[STATE_DISABLED] = CopyImage(disabled);
}

AButton::~AButton()
{
    // wxWidgets does not allow a window to be destroyed while it holds the capture.
    ReleaseCapture();
}

void AButton::Init(bool processDown, HoverCallback callback)
{
    // The parent's background shows through the pictures' transparent parts.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_bProcessDown = processDown;
    m_callback = callback;
    GetSize(&m_nWidth, &m_nHeight);
}

void AButton::SetImages(wxString const& normal, wxString const& hover, wxString const& pressed,
                        wxString const& disabled)
{
    wxString const paths[PICTURES] = {normal, hover, pressed, disabled};
    for (int i = 0; i < PICTURES; ++i)
        m_images[i] = LoadSkinBitmap(paths[i]);
    if (m_images[STATE_NORMAL].IsOk())
        SetSize(m_images[STATE_NORMAL].GetWidth(), m_images[STATE_NORMAL].GetHeight());
}

void AButton::SetImages(wxImage const* normal, wxImage const* hover, wxImage const* pressed,
                        wxImage const* disabled)
{
    m_images[STATE_NORMAL] = CopyImage(normal);
    m_images[STATE_HOVER] = CopyImage(hover);
    m_images[STATE_PRESSED] = CopyImage(pressed);
    m_images[STATE_DISABLED] = CopyImage(disabled);
    if (m_images[STATE_NORMAL].IsOk())
        SetSize(m_images[STATE_NORMAL].GetWidth(), m_images[STATE_NORMAL].GetHeight());
}

void AButton::SetAlternateImages(wxImage const* normal, wxImage const* hover, wxImage const* pressed,
                                 wxImage const* disabled)
{
    m_altImages[STATE_NORMAL] = CopyImage(normal);
    m_altImages[STATE_HOVER] = CopyImage(hover);
    m_altImages[STATE_PRESSED] = CopyImage(pressed);
    m_altImages[STATE_DISABLED] = CopyImage(disabled);
    m_bHasAlternate = true;
}

void AButton::SetAlternate(bool shown)
{
    // With an alternate set and no pressed picture shown, the next mouse event replaces this with
    // the state of Shift.
    m_bAlternate = shown;
    Refresh(false);
}

void AButton::PushDown()
{
    m_bDown = true;
    m_nState = STATE_PRESSED;
    Refresh(false);
}

void AButton::PopUp()
{
    m_bDown = false;
    m_nState = m_bEnabled ? STATE_NORMAL : STATE_DISABLED;
    ReleaseCapture();
    Refresh(false);
}

bool AButton::Enable(bool enable)
{
    if (enable == m_bEnabled) return true;
    m_bEnabled = enable;
    if (enable) {
        // The latch survives being disabled, so a button that was down comes back pressed.
        m_nState = m_bDown ? STATE_PRESSED : STATE_NORMAL;
    } else {
        m_nState = STATE_DISABLED;
        // Ends a press in progress; its later release stops at the enabled check in OnMouseEvent
        // and posts no click.
        m_bHeld = false;
        ReleaseCapture();
    }
    Refresh(false);
    return true;
}

void AButton::SetLabel(wxString const& label)
{
    m_strLabel = label;
    Refresh(false);
}

void AButton::SetFontPos(int x, int y)
{
    m_nLabelX = x;
    m_nLabelY = y;
    Refresh(true);
}

void AButton::Render(wxDC& dc)
{
    // A picture missing from the alternate set is not replaced by the normal one; nothing is drawn
    // for that state.
    wxBitmap const* set = m_bAlternate && m_bHasAlternate ? m_altImages : m_images;
    wxBitmap const& picture = set[m_nState];
    if (picture.IsOk()) dc.DrawBitmap(picture, 0, 0, true);
    if (!m_strLabel.empty()) {
        dc.SetFont(GetFont());
        dc.DrawText(m_strLabel, m_nLabelX, m_nLabelY);
    }
}

void AButton::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Render(dc);
}

void AButton::ReleaseCapture()
{
    if (HasCapture()) wxWindow::ReleaseMouse();
}

void AButton::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Another window took the pointer: the press ends without a click.
    if (!m_bHeld) return;
    m_bHeld = false;
    if (m_bEnabled) m_nState = m_bDown ? STATE_PRESSED : STATE_NORMAL;
    Refresh(false);
}

void AButton::OnMouseEvent(wxMouseEvent& event)
{
    int const x = event.GetX();
    int const y = event.GetY();
    bool const inside = x >= 0 && x < m_nWidth && y >= 0 && y < m_nHeight;

    // While the pressed picture is shown the set stays as it is, whatever Shift does.
    if (m_bHasAlternate && m_nState != STATE_PRESSED && m_bAlternate != event.ShiftDown()) {
        m_bAlternate = event.ShiftDown();
        Refresh(false);
    }
    // Runs before the enabled check, so a disabled button still reports the pointer.
    if (event.Leaving() && m_callback) m_callback(GetParent(), 0);
    if (event.Entering() && m_callback) m_callback(GetParent(), 1);
    if (!m_bEnabled) {
        Refresh(false);
        return;
    }

    if (event.ButtonUp(wxMOUSE_BTN_ANY)) {
        m_bHeld = false;
        m_bDown = !m_bDown;
        ReleaseCapture();
        if (!inside) {
            m_bDown = false;
            Refresh(false);
            return;
        }
        // m_bDown has just been flipped, so this tests the opposite of its old value. With
        // m_bProcessDown, an unlatched button went from false to true and is put back to false,
        // showing hover; a latched one went from true to false and is latched again. Without it, a
        // click inside leaves the button latched.
        if (!m_bProcessDown || !m_bDown) {
            m_nState = STATE_PRESSED;
            m_bDown = true;
        } else {
            m_bDown = false;
            m_nState = STATE_HOVER;
        }
        m_bWasShiftDown = event.ShiftDown();
        if (wxWindow* parent = GetParent()) {
            wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, GetId());
            click.SetEventObject(this);
            // Queues a copy, so the parent's handler runs later, with the state and the Shift flag
            // already set.
            parent->GetEventHandler()->AddPendingEvent(click);
        }
        Refresh(false);
        return;
    }

    if (event.ButtonDown(wxMOUSE_BTN_ANY)) {
        m_bHeld = true;
        m_nState = STATE_PRESSED;
        // A second mouse button pressed during a press finds the capture already held and must not
        // take it twice.
        if (!HasCapture()) CaptureMouse();
    }

    // A held button follows the pointer: dragged outside, it shows normal unless latched with
    // m_bProcessDown set; back inside, it shows pressed again.
    if (m_bHeld) {
        if (inside)
            m_nState = STATE_PRESSED;
        else
            m_nState = m_bProcessDown && m_bDown ? STATE_PRESSED : STATE_NORMAL;
    } else if (event.Entering()) {
        m_nState = m_bProcessDown && m_bDown ? STATE_PRESSED : STATE_HOVER;
    } else if (event.Leaving()) {
        m_nState = m_bProcessDown && m_bDown ? STATE_PRESSED : STATE_NORMAL;
    }
    Refresh(false);
}
