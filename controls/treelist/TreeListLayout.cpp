// The item area's geometry, scrolling and painting.
#include "treelist/TreeListCtrl.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>

namespace QUORVANE
{

namespace
{

// Unwraps an id into its row. An invalid id holds a null pointer, which is why callers test the
// result before using it.
wxTreeListItem* Item(wxTreeItemId const& id)
{
    return static_cast<wxTreeListItem*>(id.m_pItem);
}

constexpr int kSmallRowPx = 30; // rows below this height get 2 px more, larger ones a tenth
constexpr int kStripeColourR = 237, kStripeColourG = 243, kStripeColourB = 254;

// Where a cell's contents (its image, then its text) start: x, moved to the right or to the
// middle of a column columnW wide as its alignment says, never to the left of x.
int AlignedX(int x, int alignment, int columnW, int contentW)
{
    // The 2 px are kept free at the column's edge. A 100 px column with 40 px of content has 58
    // free: right alignment adds 58, centring adds 29. Content wider than the column gives 0 and
    // stays at x.
    int const free = std::max(0, columnW - contentW - 2);
    switch (alignment) {
    case wxALIGN_RIGHT:
        return x + free;
    case wxALIGN_CENTER:
        return x + free / 2;
    default:
        return x;
    }
}

} // namespace

int wxTreeListMainWindow::ItemHeightFor(int contentHeight)
{
    // 16 becomes 18 and 29 becomes 31, while 30 becomes 33 and 40 becomes 44.
    return contentHeight < kSmallRowPx ? contentHeight + 2 : contentHeight + contentHeight / 10;
}

int wxTreeListMainWindow::LineHeightFor(int charHeight, int lineSpacing, std::vector<int> const& imageHeights)
{
    int h = charHeight + lineSpacing;
    for (int imageHeight : imageHeights)
        if (h < imageHeight) h = imageHeight + lineSpacing;
    return ItemHeightFor(h);
}

void wxTreeListMainWindow::CalculateLineHeight()
{
    // Measures with the normal font only. Rows with a larger font of their own raise the result
    // later, in CalculateSize.
    wxClientDC dc(this);
    dc.SetFont(m_normalFont);
    std::vector<int> imageHeights;
    for (wxImageList* list : {m_imageListNormal, m_imageListButtons, m_imageListOur}) {
        int w = 0, h = 0;
        // Missing or empty lists are skipped, and the first image's size stands for the whole
        // list.
        if (list && list->GetImageCount() > 0 && list->GetSize(0, w, h)) imageHeights.push_back(h);
    }
    m_lineHeight = LineHeightFor(dc.GetCharHeight(), static_cast<int>(m_linespacing), imageHeights);
}

// Measures one row. CalculateLevel calls it before GetLineHeight, which depends on both heights
// written here.
void wxTreeListMainWindow::CalculateSize(wxTreeListItem* item, wxDC& dc)
{
    wxCoord textW = 0, textH = 0;
    // The item's own font may be larger or bold, so it has to be selected before measuring; the
    // normal font is put back for whoever uses the dc next.
    dc.SetFont(GetItemFont(item));
    dc.GetTextExtent(item->GetText(m_main_column), &textW, &textH);
    dc.SetFont(m_normalFont);
    int const content = std::max(m_imgHeight, static_cast<int>(textH));
    item->m_height = ItemHeightFor(content);
    // The common height only grows here, so one tall row raises it for the whole list.
    // CalculateLineHeight is what sets it afresh.
    m_lineHeight = std::max(m_lineHeight, item->m_height);
    item->m_width = m_imgWidth + textW + 2;
}

int wxTreeListMainWindow::GetLineHeight(wxTreeListItem const* item) const
{
    // With variable heights this is the item's own height, which stays 0 until CalculateSize has
    // measured the item.
    return (GetWindowStyle() & wxTR_HAS_VARIABLE_ROW_HEIGHT) ? item->m_height : m_lineHeight;
}

int wxTreeListMainWindow::MainColumnStart() const
{
    wxTreeListHeaderWindow const* header = m_owner->GetHeaderWindow();
    int start = 0;
    for (int i = 0; i < m_main_column; ++i)
        if (header->IsColumnShown(i)) start += header->GetColumnWidth(i);
    return start;
}

// Refreshes the sizes that layout, painting and hit testing share. It runs at the start of both
// the layout and the paint pass, because the indent and the x positions are derived from these
// values.
void wxTreeListMainWindow::UpdateButtonAndImageSizes()
{
    // A button image list takes precedence over the style flags. With neither, the previous button
    // size is kept.
    if (m_imageListButtons && m_imageListButtons->GetImageCount() > 0) {
        m_imageListButtons->GetSize(0, m_btnWidth, m_btnHeight);
    } else if (IsFlagSet(wxTR_HAS_BUTTONS) || IsFlagSet(wxTR_TWIST_BUTTONS)) {
        m_btnWidth = m_btnHeight = kTreeListDefaultButtonPx;
    }
    // Halves round down, so 9 gives 4; code that needs the rest of the button uses m_btnWidth -
    // m_btnWidth2, here 5, to lose no pixel.
    m_btnWidth2 = m_btnWidth / 2;
    m_btnHeight2 = m_btnHeight / 2;
    if (m_imageListNormal && m_imageListNormal->GetImageCount() > 0) {
        m_imageListNormal->GetSize(0, m_imgWidth, m_imgHeight);
        m_imgWidth2 = m_imgWidth / 2;
        m_imgHeight2 = m_imgHeight / 2;
    }
    // The indent follows the button width but never drops below the minimum. Without buttons of
    // any kind it keeps the value it had.
    if (m_imageListButtons)
        m_indent = std::max<unsigned>(m_btnWidth + 2, kTreeListMinIndentPx);
    else if (IsFlagSet(wxTR_HAS_BUTTONS) || IsFlagSet(wxTR_TWIST_BUTTONS))
        m_indent = std::max<unsigned>(m_btnWidth + 5, kTreeListMinIndentPx);
}

int wxTreeListMainWindow::MainColumnContentX(wxTreeListItem const* item, int columnStart) const
{
    // With no lines and no button to draw, a leaf has nothing in front of it and starts from the
    // column edge, whatever its level.
    int const base = (IsFlagSet(wxTR_NO_LINES) && !item->HasPlus()) ? columnStart : item->m_x;
    // Here only parents get room for a button. With a button width of 9 a parent starts at base +
    // 2 + 5 + 5 = base + 12, a leaf at base + 4.
    if (IsFlagSet(wxTR_BUTTON_ROOM_FOR_PARENTS))
        return item->HasPlus() ? base + 2 + (m_btnWidth - m_btnWidth2) + 5 : base + 4;
    if (HasButtons()) return base + 2 + (m_btnWidth - m_btnWidth2) + 5;
    // Without buttons the content moves back over half the indent: an indent of 16 gives base - 6.
    return base + 2 - static_cast<int>(m_indent) / 2;
}

// Works out the text start the way PaintItem does, so that hit testing is right before the row has
// been painted. A change to one must be made in the other. It reads item->m_x, which must be set
// first.
int wxTreeListMainWindow::MainColumnTextX(wxTreeListItem const* item) const
{
    int x = MainColumnContentX(item, MainColumnStart());
    int const image = m_imageListNormal ? item->GetCurrentImage() : -1;
    int room = image != -1 ? m_imgWidth + 2 : 0;
    wxTreeListHeaderWindow const* header = m_owner->GetHeaderWindow();
    int const cw = header->GetColumnWidth(m_main_column);
    wxCoord tw = 0;
    wxFont const font = GetItemFont(item);
    GetTextExtent(item->GetText(m_main_column), &tw, nullptr, nullptr, nullptr, &font);
    // The image room counts as content, so image and text are aligned together as one block.
    x = AlignedX(x, header->GetColumnAlignment(m_main_column), cw, room + tw);
    // Dropped only after aligning: a tagged item draws no image, and its text takes the place
    // where the image would have been.
    if (item->m_topRootTag) room = 0;
    return x + room;
}

// Places one row and then its visible descendants, depth first. `y` is shared by the whole walk
// and always holds the top of the next row.
void wxTreeListMainWindow::CalculateLevel(wxTreeListItem* item, wxDC& dc, int level, int& y, int xColStart)
{
    int x = xColStart + kTreeListMarginPx;
    if (IsFlagSet(wxTR_LINES_AT_ROOT)) x += kTreeListLinesAtRootPx;
    int const indent = static_cast<int>(m_indent);
    int const base = HasButtons() ? m_btnWidth : indent;
    int const half = HasButtons() ? m_btnWidth2 : indent / 2;
    // Moves from the column edge to the button centre: a width of 9 adds 9 - 4 = 5. PaintLevel
    // computes the same x and has to stay in step.
    x += base - half;

    bool const hiddenRoot = IsFlagSet(wxTR_HIDE_ROOT) && level == 0;
    if (!hiddenRoot) {
        // The order matters: the size gives the row height, m_x feeds MainColumnTextX, and only
        // then can y move on to the next row.
        CalculateSize(item, dc);
        // A hidden root gives its level away, so its children sit at the left: with an indent of
        // 20, level 1 is at offset 0 and level 2 at 20.
        item->m_x = x + indent * (IsFlagSet(wxTR_HIDE_ROOT) ? level - 1 : level);
        item->m_y = y;
        item->m_textX = MainColumnTextX(item);
        y += GetLineHeight(item);
        // Descendants of a collapsed row keep their old coordinates. A hidden root is walked
        // whatever its own state, since it could not be expanded by hand.
        if (!item->IsExpanded()) return;
    }
    for (wxTreeListItem* child : item->GetChildren())
        CalculateLevel(child, dc, level + 1, y, xColStart);
}

void wxTreeListMainWindow::CalculatePositions()
{
    if (!m_rootItem || !m_owner || !m_owner->GetHeaderWindow()) return;
    // Must come before the walk, which uses the button, image and indent sizes for each row.
    UpdateButtonAndImageSizes();
    wxClientDC dc(this);
    dc.SetFont(m_normalFont);
    // Rows start at 0, as painting places them, so positions do not depend on a paint.
    int y = 0;
    CalculateLevel(m_rootItem, dc, 0, y, MainColumnStart());
}

// Does the postponed layout work in one go. Changes only mark the layout dirty, and the idle
// handler calls this, so many changes between two idle events cost a single pass.
void wxTreeListMainWindow::UpdatePositionsNow()
{
    if (!m_dirty) return;
    // Cleared before the work, so that a change made during the steps below marks the layout dirty
    // again and is not lost.
    m_dirty = false;
    CalculatePositions();
    Refresh();
    // The scroll range needs the new row positions, and the box needs both, so these two calls
    // come last.
    AdjustMyScrollbars();
    MoveBoxToSelectedRow();
}

void wxTreeListMainWindow::AdjustMyScrollbars()
{
    if (!m_rootItem || !m_owner || !m_owner->GetHeaderWindow()) {
        SetScrollbars(0, 0, 0, 0);
        return;
    }
    int xUnit = 0, yUnit = 0;
    GetScrollPixelsPerUnit(&xUnit, &yUnit);
    // Falls back to a character and a line when no scroll unit has been set yet; the divisions
    // below need units other than 0.
    if (xUnit == 0) xUnit = GetCharWidth();
    if (yUnit == 0) yUnit = m_lineHeight;
    int width = 0, height = 0;
    m_rootItem->GetSize(width, height, this);
    // Spare room against the rounding down below: rows 95 high with a unit of 18 would give 5
    // units, or 90 px, and cut off the last row; 115 gives 6 units, or 108 px.
    height += yUnit + 2;
    // Hidden columns take no room.
    wxTreeListHeaderWindow const* header = m_owner->GetHeaderWindow();
    // Replaces the width found by GetSize: the horizontal range follows the shown columns, not the
    // main-column contents.
    width = 2;
    for (int i = 0; i < header->GetColumnCount(); ++i)
        if (header->IsColumnShown(i)) width += header->GetColumnWidth(i);
    int xPos = GetScrollPos(wxHORIZONTAL);
    int const yPos = GetScrollPos(wxVERTICAL);
    // When everything fits, an old horizontal offset would leave the columns pushed out of view.
    if (width < GetClientSize().x) xPos = 0;
    SetScrollbars(xUnit, yUnit, width / xUnit, height / yUnit, xPos, yPos);
}

// Scrolls vertically by the least that brings the row into view and does nothing when it is
// already there. The horizontal position is kept.
void wxTreeListMainWindow::ScrollTo(wxTreeItemId const& itemId)
{
    wxTreeListItem* item = Item(itemId);
    if (!item || !m_rootItem) return;
    // Positions are needed now, not at the next idle event. The dirty flag is left set, so the
    // repaint and scrollbar update still follow.
    if (m_dirty) CalculatePositions();
    int xUnit = 0, yUnit = 0;
    GetScrollPixelsPerUnit(&xUnit, &yUnit);
    int startY = 0;
    GetViewStart(nullptr, &startY);
    // The view start comes in scroll units, while the row positions are in pixels.
    startY *= yUnit;
    int const clientH = GetClientSize().y;
    int width = 0, height = 0;
    m_rootItem->GetSize(width, height, this);
    height += yUnit + 2;
    width = m_owner->GetHeaderWindow()->GetWidth();
    int const rowH = GetLineHeight(item);
    int newY;
    if (item->m_y < startY + 3)
        newY = yUnit ? item->m_y / yUnit : 0;
    else if (item->m_y + rowH > startY + clientH)
        newY = yUnit ? (item->m_y + yUnit + 2 + rowH - clientH) / yUnit : 0;
    else
        return;
    SetScrollbars(xUnit, yUnit, xUnit ? width / xUnit : 0, yUnit ? height / yUnit : 0,
                  GetScrollPos(wxHORIZONTAL), newY);
}

void wxTreeListMainWindow::EnsureVisible(wxTreeItemId const& itemId)
{
    wxTreeListItem* item = Item(itemId);
    if (!item) return;
    // The whole chain of ancestors has to be open, because a row under a collapsed one gets no
    // position to scroll to.
    for (wxTreeListItem* parent = item->GetItemParent(); parent; parent = parent->GetItemParent())
        Expand(wxTreeItemId(parent));
    ScrollTo(itemId);
    RefreshLine(item);
}

bool wxTreeListMainWindow::GetBoundingRect(wxTreeItemId const& itemId, wxRect& rect, bool) const
{
    wxTreeListItem const* item = Item(itemId);
    if (!item) return false;
    int xUnit = 0, yUnit = 0, startX = 0, startY = 0;
    GetScrollPixelsPerUnit(&xUnit, &yUnit);
    GetViewStart(&startX, &startY);
    // Turns logical into client coordinates. The rectangle starts at the button centre and is as
    // wide as the main-column content, not the whole row.
    rect = wxRect(item->m_x - startX * xUnit, item->m_y - startY * yUnit, item->m_width, GetLineHeight(item));
    return true;
}

bool wxTreeListMainWindow::IsVisible(wxTreeItemId const& itemId, bool fullRow) const
{
    wxTreeListItem const* item = Item(itemId);
    if (!item) return false;
    for (wxTreeListItem const* parent = item->GetItemParent(); parent; parent = parent->GetItemParent()) {
        // Children of a hidden root are laid out whether or not it is expanded, so its state must
        // not hide them.
        bool const hiddenRoot = parent == m_rootItem && IsFlagSet(wxTR_HIDE_ROOT);
        if (!hiddenRoot && !parent->IsExpanded()) return false;
    }
    wxRect rect;
    GetBoundingRect(itemId, rect);
    wxSize const client = GetClientSize();
    // A height or width of 0 means that the row has not been measured yet.
    if (rect.height == 0 || (!fullRow && rect.width == 0)) return false;
    if (rect.GetBottom() < 0 || rect.y > client.y) return false;
    // For the full row only the vertical position counts, as the row runs across all columns.
    if (fullRow) return true;
    return rect.GetRight() >= 0 && rect.x < client.x;
}

// The width a column needs to show this item uncut. Main-column cells add what stands in front of
// the text: margin, button, image and one indent per visible ancestor.
int wxTreeListMainWindow::GetItemWidth(int column, wxTreeListItem* item)
{
    if (!item) return 0;
    wxCoord w = 0;
    wxFont const font = GetItemFont(item);
    GetTextExtent(item->GetText(column), &w, nullptr, nullptr, nullptr, &font);
    if (column != m_main_column) return w + 8;
    // For example, a text of 60 with lines at the root (15), a button of 9 (14), an image of 16
    // and two visible ancestors with an indent of 14 (28) needs 133.
    w += IsFlagSet(wxTR_LINES_AT_ROOT) ? 15 : 10;
    if (HasButtons()) w += m_btnWidth + 5;
    if (item->GetCurrentImage() != -1) w += m_imgWidth;
    for (wxTreeListItem* parent = item->GetItemParent(); parent; parent = parent->GetItemParent()) {
        // A hidden root adds no indent, matching the level shift in CalculateLevel.
        if (parent == m_rootItem && IsFlagSet(wxTR_HIDE_ROOT)) break;
        w += static_cast<int>(m_indent);
    }
    return w;
}

// The widest cell among the parent and its expanded descendants, never more than the client width.
// An invalid id starts at the root.
int wxTreeListMainWindow::GetBestColumnWidth(int column, wxTreeItemId parentId)
{
    int const limit = GetClientSize().x;
    wxTreeListItem* parent = parentId.IsOk() ? Item(parentId) : m_rootItem;
    if (!parent) return 0;
    int width = 0;
    if (!IsFlagSet(wxTR_HIDE_ROOT)) {
        width = std::max(0, GetItemWidth(column, parent));
        // Once the limit is passed, no other row can change the answer, so the walk stops early.
        if (width > limit) return limit;
    }
    for (wxTreeListItem* child : parent->GetChildren()) {
        width = std::max(width, GetItemWidth(column, child));
        // Rows under a collapsed child are not shown and do not widen the column.
        if (child->IsExpanded()) width = std::max(width, GetBestColumnWidth(column, wxTreeItemId(child)));
        if (width > limit) return limit;
    }
    return width;
}

void wxTreeListMainWindow::RefreshLine(wxTreeListItem* item)
{
    // While the layout is dirty the stored positions may be out of date, and UpdatePositionsNow
    // repaints the whole window anyway.
    if (m_dirty || !item) return;
    int x = 0, y = 0;
    CalcScrolledPosition(0, item->m_y, &x, &y);
    int virtualW = 0;
    GetVirtualSize(&virtualW, nullptr);
    RefreshRect(wxRect(0, y, virtualW, GetLineHeight(item)));
}

void wxTreeListMainWindow::RefreshSubtree(wxTreeListItem* item)
{
    if (m_dirty || !item) return;
    int x = 0, y = 0;
    // Covers everything from just above the row downwards, not only the subtree, because the rows
    // after it move when it opens or closes.
    CalcScrolledPosition(0, item->m_y - 2, &x, &y);
    wxSize const virtualSize = GetVirtualSize();
    RefreshRect(wxRect(0, y, virtualSize.x, virtualSize.y));
    AdjustMyScrollbars();
}

void wxTreeListMainWindow::RefreshSelectedUnder(wxTreeListItem* item)
{
    // Visits collapsed branches too, so a selected row in one of them is also refreshed at its
    // last known position.
    if (item->IsSelected()) RefreshLine(item);
    for (wxTreeListItem* child : item->GetChildren())
        RefreshSelectedUnder(child);
}

void wxTreeListMainWindow::RefreshSelected()
{
    if (m_rootItem) RefreshSelectedUnder(m_rootItem);
}

void wxTreeListMainWindow::OnIdle(wxIdleEvent& event)
{
    UpdatePositionsNow();
    event.Skip();
}

void wxTreeListMainWindow::OnScroll(wxScrollWinEvent& event)
{
    // The scrolled-window helper does the scrolling; ScrollWindow below follows it.
    event.Skip();
}

void wxTreeListMainWindow::ScrollWindow(int dx, int dy, wxRect const* rect)
{
    wxScrolled<wxWindow>::ScrollWindow(dx, dy, rect);
    // Only a sideways move shifts the columns, so the header is left alone on vertical scrolling.
    if (dx && m_owner && m_owner->GetHeaderWindow()) m_owner->GetHeaderWindow()->Refresh();
    // The scrolled helper records the new view start only after this returns.
    if (m_zoomModeBox && m_zoomModeBox->IsShown()) CallAfter([this] { MoveBoxToSelectedRow(); });
}

// ---------------------------------------------------------------- painting

void wxTreeListMainWindow::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // Shifts the origin by the scroll position, so all painting below works in logical
    // coordinates.
    DoPrepareDC(dc);
    // Tells RowExposed that an update region exists; it is valid only while the paint event is
    // being handled.
    m_inPaint = true;
    Render(dc);
    m_inPaint = false;
}

bool wxTreeListMainWindow::RowExposed(wxDC const& dc, int logicalY, int height) const
{
    // Outside a paint event, when Render is given some other dc, every row counts as exposed.
    if (!m_inPaint) return true;
    // The update region is in device coordinates, hence the conversion. The large width covers the
    // row however far it is scrolled sideways.
    return IsExposed(0, dc.LogicalToDeviceY(logicalY), 10000, height);
}

void wxTreeListMainWindow::PaintStripes(wxDC& dc, int stripeHeight)
{
    // A height of 0 would keep y from advancing and the loop below would never end.
    if (stripeHeight <= 0) return;
    wxSize const virtualSize = GetVirtualSize();
    int const limit = GetClientSize().y + virtualSize.y;
    dc.SetBrush(wxBrush(wxColour(kStripeColourR, kStripeColourG, kStripeColourB)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    // Colours every other band and leaves the background in between: a height of 20 fills 0 to 20,
    // then 40 to 60.
    for (int y = 0; y < limit; y += 2 * stripeHeight)
        dc.DrawRectangle(0, y, 2 * virtualSize.x, stripeHeight);
}

void wxTreeListMainWindow::PaintColumnLines(wxDC& dc)
{
    wxTreeListHeaderWindow const* header = m_owner->GetHeaderWindow();
    int const bottom = GetClientSize().y + GetVirtualSize().y;
    dc.SetPen(*wxLIGHT_GREY_PEN);
    int x = 0;
    for (int i = 0; i < header->GetColumnCount(); ++i) {
        if (header->IsColumnShown(i)) x += header->GetColumnWidth(i);
        // No line after the last column. A hidden column leaves x where it was, so its line falls
        // on the one before.
        if (i < header->GetColumnCount() - 1) dc.DrawLine(x, 0, x, bottom);
    }
}

// Paints from back to front: background, stripes, rows, column lines, then the resize marker.
// Stripes must precede the rows, and the column lines follow them so that a selected row does not
// cover them.
void wxTreeListMainWindow::Render(wxDC& dc)
{
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    wxTreeListHeaderWindow* header = m_owner ? m_owner->GetHeaderWindow() : nullptr;
    // A root without children counts as an empty list, even when the root itself would be shown.
    if (!m_rootItem || !header || header->GetColumnCount() == 0 || !m_rootItem->HasChildren()) {
        if (m_striped) PaintStripes(dc, kTreeListEmptyStripePx);
        return;
    }
    UpdateButtonAndImageSizes();
    dc.SetFont(m_normalFont);
    dc.SetPen(m_dottedPen);
    int const colStart = MainColumnStart();
    // The first top-level row sets the height of all the bands.
    if (m_striped) PaintStripes(dc, GetLineHeight(m_rootItem->GetChildren().front()));
    int y = 0;
    PaintLevel(m_rootItem, dc, 0, y, colStart);
    if (m_striped) PaintColumnLines(dc);
    if (header->IsResizing()) {
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW)));
        int const x = header->GetResizeX();
        dc.DrawLine(x, 0, x, GetClientSize().y + GetVirtualSize().y);
    }
}

// Paints a row and then its expanded descendants, storing m_x and m_y again on the way. It must
// visit rows in the same order as CalculateLevel.
void wxTreeListMainWindow::PaintLevel(wxTreeListItem* item, wxDC& dc, int level, int& y, int xColStart)
{
    if (IsFlagSet(wxTR_HIDE_ROOT) && level == 0) {
        for (wxTreeListItem* child : item->GetChildren())
            PaintLevel(child, dc, 1, y, xColStart);
        return;
    }
    int const indent = static_cast<int>(m_indent);
    int x = xColStart + kTreeListMarginPx;
    if (IsFlagSet(wxTR_LINES_AT_ROOT)) x += kTreeListLinesAtRootPx;
    x += HasButtons() ? m_btnWidth - m_btnWidth2 : indent - indent / 2;
    x += indent * (IsFlagSet(wxTR_HIDE_ROOT) ? level - 1 : level);
    item->m_x = x;
    item->m_y = y;
    int const h = GetLineHeight(item) + (m_tallRows ? kTreeListTallRowExtraPx : 0);
    int const middle = y + h / 2;
    // Advanced before the exposure test: a row that needs no painting still takes up its space, or
    // the rows below would move up.
    y += h;

    wxTreeListHeaderWindow const* header = m_owner->GetHeaderWindow();
    int const mainWidth = header->GetColumnWidth(m_main_column);
    // Only this row's own drawing is skipped; its children are still visited, as they may be
    // exposed when it is not.
    if (RowExposed(dc, item->m_y, h)) {
        if (IsFlagSet(wxTR_ROW_LINES)) {
            wxPen const pen = GetBackgroundColour() == *wxWHITE
                                  ? wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT))
                                  : *wxWHITE_PEN;
            dc.SetPen(pen);
            dc.DrawLine(0, item->m_y, header->GetWidth(), item->m_y);
            dc.DrawLine(0, item->m_y + h, header->GetWidth(), item->m_y + h);
        }
        PaintItem(item, dc);

        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(m_dottedPen);
        // Keeps buttons of deeply nested rows from running far into the next column.
        dc.SetClippingRegion(xColStart, item->m_y, mainWidth + 20, 10000);
        if (item->HasPlus()) {
            if (m_imageListButtons) {
                // The button images are ordered 0 collapsed, 1 collapsed and selected, 2 expanded,
                // 3 expanded and selected.
                int const image = (item->IsExpanded() ? 2 : 0) + (item->IsSelected() ? 1 : 0);
                int const bx = x - m_btnWidth2 + 2, by = middle - m_btnHeight2;
                dc.SetClippingRegion(bx, by, m_btnWidth, m_btnHeight);
                m_imageListButtons->Draw(image, dc, bx, by, wxIMAGELIST_DRAW_TRANSPARENT);
            } else if (IsFlagSet(wxTR_HAS_BUTTONS)) {
                wxRendererNative::Get().DrawTreeItemButton(
                    this, dc, wxRect(x - m_btnWidth2, middle - m_btnHeight2, m_btnWidth, m_btnHeight),
                    item->IsExpanded() ? int(wxCONTROL_EXPANDED) : 0);
            } else if (IsFlagSet(wxTR_TWIST_BUTTONS)) {
                dc.SetPen(*wxBLACK_PEN);
                dc.SetBrush(m_hilightBrush);
                wxPoint points[3];
                if (item->IsExpanded()) {
                    // An expanded item gets a triangle pointing down, a collapsed one a triangle
                    // pointing right. For a 9 px button the expanded one runs from x - 5 to x + 5
                    // at middle - 3, with its tip 5 px lower.
                    int const t = middle - m_btnHeight / 3;
                    points[0] = wxPoint(x - m_btnWidth2 - 1, t);
                    points[1] = wxPoint(x + m_btnWidth2 + 1, t);
                    points[2] = wxPoint(x, t + m_btnHeight2 + 1);
                } else {
                    int const l = x - m_btnWidth / 3;
                    points[0] = wxPoint(l, middle - m_btnHeight2 - 1);
                    points[1] = wxPoint(l, middle + m_btnHeight2 + 1);
                    points[2] = wxPoint(l + m_btnWidth2 + 1, middle);
                }
                dc.DrawPolygon(3, points, 0, 0, wxWINDING_RULE);
            }
        }
        dc.DestroyClippingRegion();
    }

    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(m_dottedPen);
    dc.SetTextForeground(*wxBLACK);
    if (item->IsExpanded()) {
        // The first line starts below the parent's image when there is one, so it does not cross
        // it.
        int lineStart = middle + (m_imgWidth > 0 ? m_imgHeight2 : h / 2);
        for (wxTreeListItem* child : item->GetChildren()) {
            // Kept because PaintLevel moves y past the child's whole subtree, while the line must
            // end at the child's own row.
            int const childY = y;
            PaintLevel(child, dc, level + 1, y, xColStart);
            // Set again for each child, since painting the child has removed the clipping region.
            dc.SetClippingRegion(xColStart, item->m_y, mainWidth, 10000);
            if (!IsFlagSet(wxTR_NO_LINES)) {
                dc.SetPen(m_dottedPen);
                dc.DrawLine(x, lineStart, x, childY + h / 2);
                // The next segment starts where this one ended, so the line runs on past any
                // grandchildren in between.
                lineStart = childY + h / 2;
            }
            dc.DestroyClippingRegion();
        }
    }
}

void wxTreeListMainWindow::PaintItem(wxTreeListItem* item, wxDC& dc)
{
    wxTreeListHeaderWindow const* header = m_owner->GetHeaderWindow();
    wxTreeItemAttr const* attr = item->GetAttributes();
    dc.SetFont(GetItemFont(item));
    wxColour const textColour = attr && attr->HasTextColour() ? attr->GetTextColour() : GetForegroundColour();
    wxColour const hilightText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    int const totalW = header->GetWidth();
    int const h = GetLineHeight(item);
    // Keeps the fill off the line that PaintLevel has drawn along the top of the row.
    int const off = IsFlagSet(wxTR_ROW_LINES) ? 1 : 0;
    wxCoord textW = 0, textH = 0;
    dc.GetTextExtent(item->GetText(m_main_column), &textW, &textH);
    // An empty main-column text measures 0 high; centre the other cells' texts all the same.
    textH = std::max<wxCoord>(textH, dc.GetCharHeight());

    dc.SetBrush(
        wxBrush(attr && attr->HasBackgroundColour() ? attr->GetBackgroundColour() : GetBackgroundColour()));
    dc.SetPen(*wxTRANSPARENT_PEN);

    // The row's colours: drag highlight, selection, focus outline of the current item.
    auto chooseColours = [&]() {
        // The drag target is tested first, so it is highlighted whether or not it is selected.
        // Rows that are neither keep the brush set above, their own background colour or the
        // window's.
        if (item == m_dragItem) {
            dc.SetBrush(m_hilightBrush);
            dc.SetTextForeground(hilightText);
        } else if (item->IsSelected()) {
            dc.SetBrush(!m_isDragging && m_hasFocus ? m_hilightBrush : m_hilightUnfocusedBrush);
            dc.SetTextForeground(hilightText);
        } else if (item == m_curItem) {
            dc.SetPen(m_hasFocus ? wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT))
                                 : *wxTRANSPARENT_PEN);
            dc.SetTextForeground(textColour);
        } else {
            dc.SetTextForeground(textColour);
        }
    };

    bool const fullRow = IsFlagSet(wxTR_FULL_ROW_HIGHLIGHT);
    if (fullRow) {
        chooseColours();
        // On a striped list an ordinary row is not filled, since that would cover the stripes
        // already painted behind it.
        bool const plainRow = item != m_dragItem && !item->IsSelected();
        if (!(m_striped && plainRow)) {
            if (m_shiftedBackground)
                dc.DrawRectangle(item->m_width * m_curColumn, item->m_y + off, (totalW + 20) / 2, h - off);
            else
                dc.DrawRectangle(0, item->m_y + off, totalW + 20, h - off);
        }
    } else {
        dc.SetTextForeground(textColour);
    }

    // Half of the spare height goes above the text: a row of 20 with text of 14 starts it 3 px
    // down. Text taller than the row starts at its top.
    int const textOffset = h > textH ? (h - textH) / 2 : 0;
    int const imageOffset = h > m_imgHeight ? (h - m_imgHeight) / 2 : 0;
    // Such a parent row is clipped to the full width, and the loop ends after its first shown
    // column.
    bool const spans = IsFlagSet(wxTR_PARENT_SPANS_ROW) && item->HasPlus();

    int colStart = 0;
    for (int i = 0; i < header->GetColumnCount(); ++i) {
        if (!header->IsColumnShown(i)) continue;
        int const cw = header->GetColumnWidth(i);
        dc.SetClippingRegion(colStart, item->m_y, spans ? totalW : cw, h);

        int x, image;
        if (i == m_main_column) {
            x = MainColumnContentX(item, colStart);
            image = m_imageListNormal ? item->GetCurrentImage() : -1;
        } else {
            x = colStart + 2;
            image = item->GetImage(i);
        }
        wxString const text = item->GetText(i);
        wxCoord cellTextW = 0;
        dc.GetTextExtent(text, &cellTextW, nullptr);
        int room = (image != -1 && m_imageListNormal) ? m_imgWidth + 2 : 0;
        x = AlignedX(x, header->GetColumnAlignment(i), cw, room + cellTextW);
        // Same order as in MainColumnTextX: aligned with the image room included, then the room is
        // dropped for tagged items.
        if (item->m_topRootTag) room = 0;
        int const textX = x + room;
        // HitTest reads this to place the icon and the label, so it is updated to what was really
        // drawn.
        if (i == m_main_column) item->m_textX = textX;

        if (!fullRow) {
            if (i == m_main_column) {
                // Without full-row highlighting only the main-column text gets the highlight; the
                // other cells go back to the plain text colour.
                chooseColours();
                dc.DrawRectangle(textX, item->m_y + off, textW, h - off);
            } else {
                dc.SetTextForeground(textColour);
            }
        }

        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        // The image fills the room kept for it in front of the text.
        if (image >= 0 && m_imageListNormal && image < m_imageListNormal->GetImageCount() &&
            !item->m_topRootTag)
            m_imageListNormal->Draw(image, dc, x, item->m_y + imageOffset, wxIMAGELIST_DRAW_TRANSPARENT);

        int textY = item->m_y + textOffset;
        if (m_tallRows && !m_shiftedBackground) textY += kTreeListTallRowTextPx;
        if (IsFlagSet(wxTR_PARENT_SPANS_ROW)) {
            dc.DrawText(text, textX, textY);
        } else if (i == m_zoomColumn) {
            // The zoom-mode text stands in for the cell's own text; the box covers it while shown.
            bool const boxShown = m_zoomModeBox && m_zoomModeBox->IsShown();
            if (!item->IsSelected() || !boxShown)
                dc.DrawText(item->GetLabelText(), x - kTreeListLabelTextOffsetPx, textY);
        } else {
            dc.DrawText(text, x, textY);
        }

        // Drawn at x 0 for every column, but the clipping region lets it through only in the first
        // shown one. The count check guards index 4.
        if (item->m_imageFlag != -1 && m_imageListNormal && m_imageListNormal->GetImageCount() > 4)
            m_imageListNormal->Draw(4, dc, 0, item->m_y + imageOffset, wxIMAGELIST_DRAW_TRANSPARENT);

        if (IsFlagSet(wxTR_CELL_LINES) && !IsFlagSet(wxTR_PARENT_SPANS_ROW) &&
            i < header->GetColumnCount() - 1) {
            dc.SetPen(GetBackgroundColour() == *wxWHITE
                          ? wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT))
                          : *wxWHITE_PEN);
            dc.DrawLine(colStart + cw - 2, textY, colStart + cw - 2, textY + h);
        }
        dc.DestroyClippingRegion();
        if (spans) break;
        colStart += cw;
    }
    dc.SetFont(m_normalFont);
    dc.DestroyClippingRegion();
}

} // namespace QUORVANE
