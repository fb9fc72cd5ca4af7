// The icon list's column header of report mode: column titles and the dividers the user drags.
#include "VeskListPrivate.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>

namespace QUORVANE
{

namespace
{

constexpr int kDividerReach = 2; // a press this close to a divider grabs it
constexpr int kDividerMaxY = 21; // ... when it is at most this far down
constexpr int kMinDragWidth = 7; // a column cannot be dragged narrower
constexpr int kRightStop = 6;    // no divider line this close to the right end
constexpr int kTitlePadding = 8; // a title's width in the header beyond its text
constexpr int kTitleIndent = 4;

} // namespace

wxBEGIN_EVENT_TABLE(wxListHeaderWindow, wxWindow) EVT_PAINT(wxListHeaderWindow::OnPaint)
    EVT_MOUSE_EVENTS(wxListHeaderWindow::OnMouse) EVT_SET_FOCUS(wxListHeaderWindow::OnSetFocus)
        EVT_MOUSE_CAPTURE_LOST(wxListHeaderWindow::OnCaptureLost) wxEND_EVENT_TABLE()

            wxListHeaderWindow::wxListHeaderWindow(wxWindow* parent, wxListMainWindow* owner,
                                                   wxPoint const& pos, wxSize const& size)
    : wxWindow(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL, "wxlistctrlcolumntitles"), m_owner(owner),
      m_resizeCursor(new wxCursor(wxCURSOR_SIZEWE))
{
    // wxAutoBufferedPaintDC in OnPaint requires this style, which leaves clearing the background
    // to Render.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetOwnForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    SetOwnBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    if (!m_hasFont) SetOwnFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
}

wxListHeaderWindow::~wxListHeaderWindow()
{
    // wxWidgets tracks the capturing window, so a header destroyed in mid-drag must give the mouse
    // back first.
    if (HasCapture()) ReleaseMouse();
}

// Shifts the origin by the list's horizontal scroll, so Render can draw at unscrolled column
// positions. With 10 pixels per unit and a view start of 3, the origin is -30.
void wxListHeaderWindow::AdjustDC(wxDC& dc)
{
    int ppuX = 0, vx = 0;
    m_owner->GetScrollPixelsPerUnit(&ppuX, nullptr);
    m_owner->GetViewStart(&vx, nullptr);
    dc.SetDeviceOrigin(-vx * ppuX, 0);
}

void wxListHeaderWindow::Render(wxDC& dc)
{
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    AdjustDC(dc);
    dc.SetFont(GetFont());
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    // w becomes the visible right edge in unscrolled coordinates, where the loop can stop: a 300
    // pixel header scrolled by 80 gives 380.
    m_owner->CalcUnscrolledPosition(w, 0, &w, nullptr);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(GetForegroundColour());

    int x = 1;
    for (int col = 0; col < m_owner->GetColumnCount() && x < w; ++col) {
        wxListHeaderData const& column = m_owner->GetColumnData(col);
        int const cw = column.GetWidth();
        wxRendererNative::Get().DrawHeaderButton(this, dc, wxRect(x, 1, cw, h),
                                                 m_parent->IsEnabled() ? 0 : (int)wxCONTROL_DISABLED);
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(column.GetText(), &tw, &th);
        int labelWidth = tw + kTitlePadding;
        int ix = 0, iy = 0;
        wxImageList* small = m_owner->m_small_image_list;
        bool const image = column.HasImage() && small;
        if (image) {
            small->GetSize(column.GetImage(), ix, iy);
            labelWidth += ix + 2;
        }
        // A title that does not fit starts at the left edge, whatever its format. In a 100 pixel
        // column, a 40 pixel text without an image has a labelWidth of 48: right alignment gives x
        // + 52 and draws the text from x + 56 to x + 96, while centring gives x + 26.
        int xAligned = x;
        if (labelWidth < cw) {
            if (column.GetFormat() == wxLIST_FORMAT_RIGHT)
                xAligned = x + cw - labelWidth;
            else if (column.GetFormat() == wxLIST_FORMAT_CENTRE)
                xAligned = x + (cw - labelWidth) / 2;
        }
        int clipWidth = cw;
        if (image) {
            small->Draw(column.GetImage(), dc, xAligned + labelWidth - ix - 2, 1 + (h - 4 - iy) / 2,
                        wxIMAGELIST_DRAW_TRANSPARENT);
            clipWidth = cw - ix - 2;
        }
        // A column no wider than its image and gap, or a header of 4 pixels or less, leaves no
        // area to clip to.
        if (clipWidth > 0 && h > 4) {
            wxDCClipper clip(dc, wxRect(x, 1, clipWidth, h - 4));
            dc.DrawText(column.GetText(), xAligned + kTitleIndent, h / 2 - th / 2);
        }
        x += cw;
    }
}

void wxListHeaderWindow::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

void wxListHeaderWindow::DrawCurrent()
{
    // The divider line down the item area, undone by EraseCurrent (the header repaints itself).
    int x = m_currentX;
    m_owner->CalcScrolledPosition(x, 0, &x, nullptr);
    wxClientDC dc(m_owner);
    wxDCOverlay overlay(m_overlay, &dc);
    // Restores the pixels under the previous line, so that a moving divider does not leave a
    // trail.
    overlay.Clear();
    dc.SetPen(wxPen(*wxBLACK, 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawLine(x, 0, x, m_owner->GetClientSize().y);
    m_lineShown = true;
}

void wxListHeaderWindow::EraseCurrent()
{
    if (m_lineShown) {
        wxClientDC dc(m_owner);
        wxDCOverlay overlay(m_overlay, &dc);
        overlay.Clear();
    }
    // Drops the saved pixels; the next drag must save the list's contents afresh, since they may
    // have changed by then.
    m_overlay.Reset();
    m_lineShown = false;
}

// Returns false only when a handler processed the event and vetoed it. An unhandled event counts
// as allowed, and so does a list that is being deleted, which gets no event.
bool wxListHeaderWindow::SendListEvent(wxEventType type, wxPoint const& pos)
{
    wxVeskListCtrl* list = m_owner->GetListCtrl();
    if (list->IsBeingDeleted()) return true;
    wxListEvent le(type, list->GetId());
    le.SetEventObject(list);
    le.m_pointDrag = pos;
    // Header positions become negative: y 10 in a 25 pixel high header is reported as -15.
    le.m_pointDrag.y -= GetSize().y;
    le.m_col = m_column;
    return !list->GetEventHandler()->ProcessEvent(le) || le.IsAllowed();
}

void wxListHeaderWindow::EndDrag()
{
    m_isDragging = false;
    EraseCurrent();
    if (HasCapture()) ReleaseMouse();
}

void wxListHeaderWindow::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The drag ends where it was, without a new width.
    if (m_isDragging) EndDrag();
}

// Without a drag, each event finds the column under the mouse again and stores it in m_column and
// m_minX. A drag keeps both as the press left them, so the column cannot change on the way.
void wxListHeaderWindow::OnMouse(wxMouseEvent& event)
{
    int x = event.GetX();
    int const y = event.GetY();
    m_owner->CalcUnscrolledPosition(x, 0, &x, nullptr);

    if (m_isDragging) {
        SendListEvent(wxEVT_LIST_COL_DRAGGING, event.GetPosition());
        int w = GetClientSize().x;
        m_owner->CalcUnscrolledPosition(w, 0, &w, nullptr);
        if (event.ButtonUp()) {
            // The line is erased and the mouse released before the width changes and the end event
            // goes out, so handlers run with the drag already over and the new width set.
            EndDrag();
            m_dirty = true;
            m_owner->SetColumnWidth(m_column, m_currentX - m_minX);
            SendListEvent(wxEVT_LIST_COL_END_DRAG, event.GetPosition());
            Refresh();
            return;
        }
        // Dragging left stops at the minimum width: with the column's left edge at 100, x 103 is
        // held at 107.
        m_currentX = std::max(x, m_minX + kMinDragWidth);
        if (m_currentX < w - kRightStop)
            DrawCurrent();
        else
            EraseCurrent();
        return;
    }

    m_minX = 0;
    bool onDivider = false;
    int right = 0;
    int col = 0;
    for (col = 0; col < m_owner->GetColumnCount(); ++col) {
        right += m_owner->GetColumnWidth(col);
        // The first divider within reach wins, and m_minX is still the left edge of the column it
        // ends. With widths 100 and 50, x 101 picks column 0 with m_minX 0, and x 149 picks column
        // 1 with m_minX 100.
        if (std::abs(x - right) <= kDividerReach && y <= kDividerMaxY) {
            onDivider = true;
            break;
        }
        if (right > x) break;
        m_minX = right;
    }
    // Right of the last column the events carry column -1.
    m_column = col < m_owner->GetColumnCount() ? col : -1;

    if (event.LeftDown()) {
        if (onDivider) {
            // A veto leaves m_isDragging unset, so later motion is treated as plain movement.
            if (SendListEvent(wxEVT_LIST_COL_BEGIN_DRAG, event.GetPosition())) {
                m_isDragging = true;
                m_currentX = x;
                if (!HasCapture()) CaptureMouse();
                DrawCurrent();
            }
        } else {
            SendListEvent(wxEVT_LIST_COL_CLICK, event.GetPosition());
        }
    } else if (event.RightUp()) {
        SendListEvent(wxEVT_LIST_COL_RIGHT_CLICK, event.GetPosition());
    } else if (event.Moving()) {
        wxCursor const* wanted = onDivider ? m_resizeCursor.get() : &wxNullCursor;
        // Comparing pointers avoids setting the same cursor again on every motion.
        if (wanted != m_currentCursor) {
            m_currentCursor = wanted;
            SetCursor(*wanted);
        }
    }
}

void wxListHeaderWindow::OnSetFocus(wxFocusEvent&)
{
    // The header does not keep the focus; keys belong to the list's item window.
    m_owner->SetFocus();
    m_owner->Update();
}

} // namespace QUORVANE
