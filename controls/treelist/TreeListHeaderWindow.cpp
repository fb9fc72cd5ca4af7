/*
 * Draws the column titles and lets the user resize columns by dragging their borders. The stored
 * column descriptions and the running total of their widths change together, and width changes
 * reach the item area as a scrollbar update and a repaint. Each mouse event outside a drag finds
 * the column under the pointer and leaves its index and left edge in m_column and m_minX. The drag
 * that follows, the final resize and the list events all read those two fields, so the search must
 * stay switched off while a drag runs. Painting and hit testing both work in logical x, shifted by
 * the item area's horizontal scroll position.
 */
#include "treelist/TreeListHeaderWindow.h"

#include "treelist/TreeListCtrl.h"

#include <wx/dcbuffer.h>
#include <wx/listbase.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <cstdlib>

namespace QUORVANE
{

wxIMPLEMENT_DYNAMIC_CLASS(wxTreeListHeaderWindow, wxWindow);

wxBEGIN_EVENT_TABLE(wxTreeListHeaderWindow, wxWindow) EVT_PAINT(wxTreeListHeaderWindow::OnPaint)
    EVT_ERASE_BACKGROUND(wxTreeListHeaderWindow::OnErase) EVT_MOUSE_EVENTS(wxTreeListHeaderWindow::OnMouse)
        EVT_SET_FOCUS(wxTreeListHeaderWindow::OnSetFocus)
            EVT_MOUSE_CAPTURE_LOST(wxTreeListHeaderWindow::OnCaptureLost) wxEND_EVENT_TABLE()

                wxTreeListHeaderWindow::wxTreeListHeaderWindow() = default;

wxTreeListHeaderWindow::wxTreeListHeaderWindow(wxWindow* parent, wxWindowID id, wxTreeListMainWindow* owner,
                                               wxPoint const& pos, wxSize const& size, long style,
                                               wxString const& name)
    : wxWindow(parent, id, pos, size, style, name), m_owner(owner),
      m_resizeCursor(std::make_unique<wxCursor>(wxCURSOR_SIZEWE))
{
    // wxAutoBufferedPaintDC needs this style. With the empty erase handler it leaves the whole
    // background to Render.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}

wxTreeListHeaderWindow::~wxTreeListHeaderWindow()
{
    // wxWidgets does not allow a window to be destroyed while it still holds the mouse capture.
    if (HasCapture()) ReleaseMouse();
}

void wxTreeListHeaderWindow::ColumnsChanged()
{
    // A default-constructed header has no owner, so column changes then only update the stored
    // data. Callers adjust the columns and the width total before they come here.
    if (!m_owner) return;
    m_owner->AdjustMyScrollbars();
    m_owner->MarkDirty();
}

void wxTreeListHeaderWindow::AddColumn(wxTreeListColumnInfo const& column)
{
    m_columns.push_back(column);
    m_total_col_width += column.GetWidth();
    ColumnsChanged();
}

void wxTreeListHeaderWindow::InsertColumn(int index, wxTreeListColumnInfo const& column)
{
    if (index < 0 || index >= GetColumnCount()) return;
    m_columns.insert(m_columns.begin() + index, column);
    m_total_col_width += column.GetWidth();
    ColumnsChanged();
}

void wxTreeListHeaderWindow::RemoveColumn(int index)
{
    if (index < 0 || index >= GetColumnCount()) return;
    // The width must be read before the erase; afterwards the same index names the next column or
    // none.
    m_total_col_width -= m_columns[index].GetWidth();
    m_columns.erase(m_columns.begin() + index);
    ColumnsChanged();
}

void wxTreeListHeaderWindow::RemoveAllColumns()
{
    // Going from the last column to the first keeps the remaining indices valid, and each removal
    // takes its own width off the total.
    for (int i = GetColumnCount() - 1; i >= 0; --i)
        RemoveColumn(i);
}

void wxTreeListHeaderWindow::SetColumn(int index, wxTreeListColumnInfo const& column)
{
    if (index < 0 || index >= GetColumnCount()) return;
    // Read before the assignment overwrites it. Going from 80 to 100 adds 20 to the total; an
    // unchanged width skips the scrollbar update but still repaints the items.
    int const oldWidth = m_columns[index].GetWidth();
    m_columns[index] = column;
    if (oldWidth != column.GetWidth()) {
        m_total_col_width += column.GetWidth() - oldWidth;
        if (m_owner) m_owner->AdjustMyScrollbars();
    }
    if (m_owner) m_owner->MarkDirty();
}

wxTreeListColumnInfo const& wxTreeListHeaderWindow::GetColumn(int index) const
{
    if (index < 0 || index >= GetColumnCount()) return wxTreeListColumnInfo::Invalid();
    return m_columns[index];
}

wxTreeListColumnInfo& wxTreeListHeaderWindow::GetColumn(int index)
{
    // Callers that write through an out-of-range index write into a scratch copy.
    static wxTreeListColumnInfo scratch;
    if (index < 0 || index >= GetColumnCount()) {
        // Reset on each bad index, so an earlier stray write does not show up in a later read. All
        // such callers share this one object.
        scratch = wxTreeListColumnInfo::Invalid();
        return scratch;
    }
    return m_columns[index];
}

void wxTreeListHeaderWindow::SetColumnWidth(int index, int width)
{
    if (index < 0 || index >= GetColumnCount()) return;
    // The total takes only the difference, so this must run before SetWidth. No lower limit is
    // applied here; the minimum for dragged columns is enforced in OnMouse.
    m_total_col_width += width - m_columns[index].GetWidth();
    m_columns[index].SetWidth(width);
    ColumnsChanged();
}

int wxTreeListHeaderWindow::GetColumnWidth(int index) const
{
    if (index < 0 || index >= GetColumnCount()) return -1;
    return m_columns[index].GetWidth();
}

void wxTreeListHeaderWindow::SetColumnText(int index, wxString const& text)
{
    if (index < 0 || index >= GetColumnCount()) return;
    m_columns[index].SetText(text);
}

wxString wxTreeListHeaderWindow::GetColumnText(int index) const
{
    if (index < 0 || index >= GetColumnCount()) return wxEmptyString;
    return m_columns[index].GetText();
}

int wxTreeListHeaderWindow::GetColumnAlignment(int index) const
{
    // Going through GetColumn makes a bad index answer with the invalid description's value.
    return GetColumn(index).GetAlignment();
}

bool wxTreeListHeaderWindow::IsColumnShown(int index) const
{
    return GetColumn(index).IsShown();
}

bool wxTreeListHeaderWindow::IsColumnEditable(int index) const
{
    return GetColumn(index).IsEditable();
}

void wxTreeListHeaderWindow::AdjustDC(wxDC& dc) const
{
    if (!m_owner) return;
    int xpix = 0;
    m_owner->GetScrollPixelsPerUnit(&xpix, nullptr);
    int x = 0;
    m_owner->GetViewStart(&x, nullptr);
    // The view start is counted in scroll units. At unit 3 with 10 pixels per unit the origin
    // becomes -30, so logical x 30 lands on the window's left edge.
    dc.SetDeviceOrigin(-x * xpix, 0);
}

void wxTreeListHeaderWindow::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

void wxTreeListHeaderWindow::Render(wxDC& dc)
{
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    AdjustDC(dc);
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));

    int w = 0, h = 0;
    GetClientSize(&w, &h);
    // Turns the right edge into logical x so the loop can stop at the first column beyond it: a
    // 300 pixel window scrolled by 30 gives 330.
    if (m_owner) m_owner->CalcUnscrolledPosition(w, 0, &w, nullptr);

    wxImageList* images = m_owner ? m_owner->GetButtonsImageList() : nullptr;
    int x = 1;
    for (int i = 0; i < GetColumnCount() && x < w; ++i) {
        wxTreeListColumnInfo const& column = m_columns[i];
        if (!column.IsShown()) continue;
        int const cw = column.GetWidth();
        dc.SetPen(*wxGREY_PEN);
        // The button is taller than the header so that only its upper edge and sides show.
        wxRendererNative::Get().DrawHeaderButton(this, dc, wxRect(x, 1, cw + 1, 2 * h - 2), 0);

        // The -2 cancels the 2 pixel image gap in the formulas below. Without an image a
        // left-aligned title gets a clip width of cw + 2 - 2, the full column.
        int iw = -2, ih = 0;
        bool const hasImage = column.GetImage() != -1 && images;
        if (hasImage) images->GetSize(column.GetImage(), iw, ih);

        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(column.GetText(), &tw, &th);
        int textX, imageOffset, clipWidth;
        switch (column.GetAlignment()) {
        // The text ends 6 pixels before the column's right edge and the image sits at the left
        // edge.
        case wxALIGN_RIGHT:
            textX = x + cw - tw - 6;
            imageOffset = 0;
            clipWidth = cw;
            break;
        // With cw 100, tw 40 and iw 16, free is 60: the image starts at x + 19 and the text at x +
        // 48.
        case wxALIGN_CENTER: {
            int const free = cw - tw;
            imageOffset = (free - iw - 2) / 2 - 2;
            textX = x + free / 2 + iw + 2;
            clipWidth = cw;
            break;
        }
        // The image goes to the right end and the clip stops just before it: with cw 100 and iw 16
        // the image starts at x + 83 and the text is cut at x + 82.
        case wxALIGN_LEFT:
            imageOffset = cw - iw - 1;
            textX = x + 4;
            clipWidth = cw - iw - 2;
            break;
        default:
            imageOffset = cw - iw - 1;
            textX = x;
            clipWidth = cw;
            break;
        }
        if (hasImage)
            images->Draw(column.GetImage(), dc, x + imageOffset, (h - ih - 4) / 2 + 1,
                         wxIMAGELIST_DRAW_TRANSPARENT);
        dc.SetClippingRegion(x, 1, clipWidth, h - 4);
        dc.DrawText(column.GetText(), textX, (h - th) / 2);
        // Clipping regions intersect in wxDC, so the next column's region would be empty or cut if
        // this one stayed set.
        dc.DestroyClippingRegion();
        x += cw;
    }
    if (m_isDragging) {
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW)));
        dc.DrawLine(m_currentX, 0, m_currentX, h);
    }
}

void wxTreeListHeaderWindow::DrawCurrent()
{
    // Repainting is what moves the resize line, since Render draws it from m_currentX.
    Refresh();
    if (m_owner) m_owner->Refresh();
}

void wxTreeListHeaderWindow::SendListEvent(wxEventType type, wxPoint const& pos)
{
    wxTreeListCtrl* control = m_owner ? m_owner->GetOwner() : nullptr;
    if (!control || control->IsDying()) return;
    wxListEvent event(type, control->GetId());
    event.SetEventObject(control);
    // The y is made relative to the area below the header, so points on the header come out
    // negative: y 5 with a header height of 17 gives -12.
    event.m_pointDrag = wxPoint(pos.x, pos.y - control->GetHeaderHeight());
    // The column found by the last search in OnMouse, or the dragged one during a resize.
    event.m_col = m_column;
    control->GetEventHandler()->ProcessEvent(event);
}

void wxTreeListHeaderWindow::EndResize()
{
    // Cleared before the release so that OnCaptureLost, which tests this flag, cannot finish the
    // same drag twice.
    m_isDragging = false;
    if (HasCapture()) ReleaseMouse();
    m_dirty = true;
    // The new width is the distance from the column's left edge to the dragged border: 200 - 120
    // gives 80.
    SetColumnWidth(m_column, m_currentX - m_minX);
    Refresh();
    if (m_owner) m_owner->Refresh();
}

void wxTreeListHeaderWindow::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The drag ends where the pointer last was.
    if (m_isDragging) {
        EndResize();
        SendListEvent(wxEVT_LIST_COL_END_DRAG, wxPoint(m_currentX, 0));
    }
}

void wxTreeListHeaderWindow::OnMouse(wxMouseEvent& event)
{
    int x = event.GetX();
    int const y = event.GetY();
    // From here x is logical and comparable with summed column widths, while y stays in window
    // coordinates.
    if (m_owner) m_owner->CalcUnscrolledPosition(x, 0, &x, nullptr);

    if (m_isDragging) {
        // Also sent for the event that releases the button, so a dragging event comes right before
        // the end event.
        SendListEvent(wxEVT_LIST_COL_DRAGGING, event.GetPosition());
        if (!event.ButtonUp()) {
            // With the left edge at 100 and the pointer at 90 the border stops at 107.
            m_currentX = std::max(m_minX + kTreeListMinColumnPx, x);
            DrawCurrent();
        } else {
            EndResize();
            SendListEvent(wxEVT_LIST_COL_END_DRAG, event.GetPosition());
        }
        // Skipping the search below keeps m_column and m_minX on the dragged column wherever the
        // pointer goes.
        return;
    }

    bool onBorder = false;
    int xpos = 0;
    // The loop walks the right edges of the shown columns. With widths 80 and 60, x 81 is on the
    // border of column 0 and m_minX stays 0, while x 100 ends in column 1 with m_minX 80. Past the
    // last edge m_column keeps the last shown column.
    m_minX = 0;
    for (int i = 0; i < GetColumnCount(); ++i) {
        if (!IsColumnShown(i)) continue;
        xpos += GetColumnWidth(i);
        m_column = i;
        if (std::abs(x - xpos) <= kTreeListBorderGrabPx && y < kTreeListBorderGrabHeightPx) {
            onBorder = true;
            break;
        }
        if (xpos > x) break;
        m_minX = xpos;
    }

    if (event.Moving()) {
        wxCursor const* wanted = onBorder ? m_resizeCursor.get() : wxSTANDARD_CURSOR;
        // Comparing pointers avoids setting the same cursor again on each motion.
        if (wanted != m_currentCursor) {
            m_currentCursor = wanted;
            SetCursor(*wanted);
        }
        return;
    }
    if (event.LeftDown() && onBorder) {
        if (!HasCapture()) CaptureMouse();
        // The drag state is set before the begin event goes out, so a handler already sees
        // IsResizing() as true.
        m_isDragging = true;
        m_currentX = x;
        DrawCurrent();
        SendListEvent(wxEVT_LIST_COL_BEGIN_DRAG, event.GetPosition());
    } else if (event.LeftDown()) {
        SendListEvent(wxEVT_LIST_COL_CLICK, event.GetPosition());
    } else if (event.RightUp()) {
        SendListEvent(wxEVT_LIST_COL_RIGHT_CLICK, event.GetPosition());
    }
}

void wxTreeListHeaderWindow::OnSetFocus(wxFocusEvent&)
{
    // The header takes no keys itself; focus goes to the item area, which handles them.
    if (m_owner) m_owner->SetFocus();
}

} // namespace QUORVANE
