// The icon list's item area: items and columns, layout, geometry, painting and repaints.
#include "VeskListPrivate.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>

namespace QUORVANE
{

namespace
{

constexpr int kLayoutStart = 2;      // first item's x and y
constexpr int kFlowTotal = 4;        // the flow layout's starting height without a scrollbar ...
constexpr int kFlowTotalScroll = 19; // ... and with one (an extra scroll unit)
constexpr int kFlowUnitsWide = 2;    // the flow layout never scrolls horizontally
constexpr int kBandHeight = 21;      // the bands of an empty or frozen list
constexpr int kAlignGap = 6;         // between items of the align-left layout
// Equals the icon margins of both sides, so a 32 pixel image gives a spacing of 40 and its icon
// rectangle exactly fills the cell.
constexpr int kNormalSpacingExtra = 8;
constexpr int kSmallSpacingExtra = 14;
constexpr int kLineHeightExtra = 4;
constexpr int kViewMargin = 4;   // GetViewRect's allowance right and below
constexpr int kScrollMargin = 5; // MoveToItem keeps this far from the edges
constexpr int kAutosizeExtra = 10;
// Added to the measured title when a column takes its width from its header.
constexpr int kTextLengthExtra = 10;
constexpr int kVirtualAutosizeWidth = 80;

// The size of the list's images, known before the first image is added (owners often hand the
// list over empty and fill it afterwards); else its first image's; 0 x 0 without a list.
wxSize ImageListSize(wxImageList const* list)
{
    if (!list) return wxSize();
    wxSize size = list->GetSize();
    // A list that cannot tell its own size is asked for the size of its first image, if there is
    // one.
    if ((size.x <= 0 || size.y <= 0) && list->GetImageCount() > 0) list->GetSize(0, size.x, size.y);
    return size;
}

} // namespace

wxBEGIN_EVENT_TABLE(wxListMainWindow, wxScrolled<wxWindow>) EVT_PAINT(wxListMainWindow::OnPaint)
    EVT_MOUSE_EVENTS(wxListMainWindow::OnMouse) EVT_CHAR(wxListMainWindow::OnChar)
        EVT_KEY_DOWN(wxListMainWindow::OnKeyDown) EVT_SET_FOCUS(wxListMainWindow::OnSetFocus)
            EVT_KILL_FOCUS(wxListMainWindow::OnKillFocus) EVT_SCROLLWIN(wxListMainWindow::OnScroll)
                EVT_MOUSE_CAPTURE_LOST(wxListMainWindow::OnCaptureLost) wxEND_EVENT_TABLE()

                    wxListMainWindow::wxListMainWindow(wxVeskListCtrl* parent, wxWindowID id,
                                                       wxPoint const& pos, wxSize const& size, long style)
    : wxScrolled<wxWindow>(parent, id, pos, size, style | wxHSCROLL | wxVSCROLL | wxWANTS_CHARS,
                           "listctrlmainwindow"),
      m_highlightBrush(new wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT))),
      m_highlightUnfocusedBrush(new wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW))),
      m_listCtrl(parent), m_renameTimer(new wxListRenameTimer(this))
{
    // There is nothing to scroll before the first layout; SetScrollGeometry sets the real units
    // later.
    SetScrollbars(0, 0, 0, 0, 0, 0);
    wxVisualAttributes const attr = wxVeskListCtrl::GetClassDefaultAttributes();
    SetOwnForegroundColour(attr.colFg);
    SetOwnBackgroundColour(attr.colBg);
    // A font that was set before is kept.
    if (!m_hasFont) SetOwnFont(attr.font);
}

wxListMainWindow::~wxListMainWindow()
{
    // The rows go while the members that their removal uses still exist. The timer holds a pointer
    // to this window, so it must not fire any more.
    DoDeleteAllItems();
    m_renameTimer->Stop();
}

// The control or its parent may already be going while this window is not yet marked as being
// deleted, so all three are asked.
bool wxListMainWindow::IsBeingTornDown() const
{
    return IsBeingDeleted() || m_listCtrl->IsBeingDeleted() ||
           (m_listCtrl->GetParent() && m_listCtrl->GetParent()->IsBeingDeleted());
}

// Returns whether the action may go on. It is false just when a handler processed the event and
// vetoed it; an event that nobody handles counts as allowed.
bool wxListMainWindow::SendNotify(long line, wxEventType type, wxPoint const& point)
{
    // Nothing reaches the owner while the control is being destroyed.
    if (IsBeingTornDown()) return true;
    wxListEvent le(type, m_listCtrl->GetId());
    le.SetEventObject(m_listCtrl);
    le.m_itemIndex = line;
    // Drag and delete events carry the index alone. For a deleted row the index already names the
    // row that followed it, so attaching an item would describe the wrong one.
    bool const carriesItem = type != wxEVT_LIST_BEGIN_DRAG && type != wxEVT_LIST_BEGIN_RDRAG &&
                             type != wxEVT_LIST_DELETE_ITEM && type != wxEVT_LIST_DELETE_ALL_ITEMS;
    if (carriesItem && !IsVirtual() && IsValid(line)) {
        le.m_item.m_itemId = line;
        // The empty mask makes GetItem fill in text, image and data.
        le.m_item.SetMask(0);
        GetLine(line)->m_items[0].GetItem(le.m_item);
    }
    if (point != wxDefaultPosition) le.m_pointDrag = point;
    return !m_listCtrl->GetEventHandler()->ProcessEvent(le) || le.IsAllowed();
}

// --- items ---

wxListLineData* wxListMainWindow::GetLine(size_t n) const
{
    // A normal list returns the stored line; n must be in range, as it is not checked. A virtual
    // list has a single line object that each call fills anew from the owner. Its content holds
    // just until the next call, so two rows cannot be compared through two pointers, and every
    // call costs one text request per column.
    if (!IsVirtual()) return m_lines[n].get();
    // A line has one cell even without columns. Comparing with a bare column count of 0 would
    // build a new line on each call.
    size_t const columns = std::max<size_t>(m_columns.size(), 1);
    if (!m_virtualLine || m_virtualLine->m_items.size() != columns)
        m_virtualLine.reset(new wxListLineData(const_cast<wxListMainWindow*>(this), m_columns.size()));
    wxListLineData& line = *m_virtualLine;
    long const item = static_cast<long>(n);
    for (size_t col = 0; col < line.m_items.size(); ++col)
        line.m_items[col].m_text = m_listCtrl->OnGetItemText(item, static_cast<long>(col));
    line.m_items[0].m_image = m_listCtrl->OnGetItemImage(item);
    line.m_virtualAttr = m_listCtrl->OnGetItemAttr(item);
    return &line;
}

// Applies to virtual lists, whose rows exist as a number alone. The selection store is told of the
// new count too, so that both agree.
void wxListMainWindow::SetItemCount(long count)
{
    if (!IsVirtual() || count < 0) return;
    m_countVirt = static_cast<size_t>(count);
    m_selStore.SetItemCount(m_countVirt);
    // Rows past the new end are gone: so are the marks that named them.
    for (long* line : {&m_lineLastClicked, &m_lineBeforeLastClicked, &m_lineSelectSingleOnUp})
        if (*line >= count) *line = kNone;
    if (m_current >= count) ChangeCurrent(kNone);
    m_dirty = true;
    ResetVisibleLinesRange();
}

// Adds a row to a normal list. An index past the end appends, and the real index is written back
// to info; a negative one is ignored.
void wxListMainWindow::InsertItem(wxListItem& info)
{
    long index = info.GetId();
    if (index < 0 || IsVirtual()) return; // a virtual list's rows come from SetItemCount
    if (static_cast<size_t>(index) > m_lines.size()) {
        index = static_cast<long>(m_lines.size());
        info.SetId(index);
    }
    m_dirty = true;
    int const col = info.GetColumn();
    if (InReportView()) {
        ResetVisibleLinesRange();
        if (col >= 0 && col < GetColumnCount()) {
            // Measures the new cell before its line exists. nMaxWidth is a running maximum that
            // saves SetColumnWidth from measuring all rows again.
            wxListItemData probe(false);
            probe.SetItem(info);
            int const width = GetItemWidthWithImage(probe);
            if (width > m_aColWidths[col].nMaxWidth) m_aColWidths[col].nMaxWidth = width;
        }
    }
    auto line = std::make_unique<wxListLineData>(this, m_columns.size());
    line->SetItem(col, info);
    m_lines.insert(m_lines.begin() + index, std::move(line));
    // The current item keeps its identity: with row 3 current, an insertion at 1 makes it 4.
    if (HasCurrent() && m_current >= index) ++m_current;
    // The event comes after the insertion because SendNotify reads the item from the stored line.
    SendNotify(index, wxEVT_LIST_INSERT_ITEM);
    RefreshLines(index, m_lines.size() - 1);
}

// Removes one row and keeps the current index, the column widths and the selection in step with
// it.
void wxListMainWindow::DeleteItem(long item)
{
    if (!IsValid(item)) return;
    long const count = static_cast<long>(GetItemCount());
    if (HasCurrent() && m_current >= item) {
        // With 5 rows and row 3 current, deleting 1 makes it 2; deleting 3 leaves 3, which now
        // names the next row. If the last row is current and goes, the one before it takes over,
        // and without any row left the result is kNone.
        if (m_current != item || item == count - 1) --m_current;
        if (m_current < 0) m_current = kNone;
    }
    if (m_lineSelectSingleOnUp == item) m_lineSelectSingleOnUp = kNone;
    if (InReportView() && !IsVirtual()) {
        for (size_t col = 0; col < m_aColWidths.size(); ++col) {
            // A cell as wide as the known maximum may have been the one that set it, so the column
            // is measured anew at its next autosize. This has to happen before the line is erased.
            if (col < GetLine(item)->m_items.size() &&
                GetItemWidthWithImage(GetLine(item)->m_items[col]) >= m_aColWidths[col].nMaxWidth)
                m_aColWidths[col].bNeedsUpdate = true;
        }
        ResetVisibleLinesRange();
    }
    if (InReportView()) ResetVisibleLinesRange();
    if (IsVirtual()) {
        --m_countVirt;
        m_selStore.OnItemDelete(item);
    } else {
        m_lines.erase(m_lines.begin() + item);
    }
    m_dirty = true;
    SendNotify(item, wxEVT_LIST_DELETE_ITEM);
    RefreshAfter(item);
}

// Empties the list without laying it out, so that the destructor can use it as well. An empty list
// sends no events.
void wxListMainWindow::DoDeleteAllItems()
{
    if (IsEmpty()) return;
    m_current = kNone;
    // Both events go out while the rows are still stored, but with the current item already
    // cleared.
    SendNotify(kNone, wxEVT_LIST_ITEM_FOCUSED);
    SendNotify(kNone, wxEVT_LIST_DELETE_ALL_ITEMS);
    if (IsVirtual()) {
        m_countVirt = 0;
        m_selStore.SetItemCount(0);
    }
    if (InReportView()) {
        ResetVisibleLinesRange();
        // The known maxima belonged to the rows that go, so the next autosize has to measure
        // again.
        for (ColWidthInfo& info : m_aColWidths)
            info.bNeedsUpdate = true;
    }
    m_lines.clear();
    m_lineLastClicked = m_lineBeforeLastClicked = m_lineSelectSingleOnUp = kNone;
}

// Lays out at once, so that scrollbars and view fit the empty list without waiting for the idle
// layout.
void wxListMainWindow::DeleteAllItems()
{
    DoDeleteAllItems();
    RecalculatePositions();
}

// The columns and the cached header width go first because the layout in DeleteAllItems already
// reads them.
void wxListMainWindow::DeleteEverything()
{
    m_columns.clear();
    m_aColWidths.clear();
    m_headerWidth = 0;
    DeleteAllItems();
}

void wxListMainWindow::SetItem(wxListItem& info)
{
    long const id = info.GetId();
    if (!IsValid(id)) return;
    // A virtual list's texts, images and colours are the owner's: only the state is kept here.
    if (!IsVirtual()) {
        wxListLineData* line = GetLine(id);
        int const col = info.GetColumn();
        line->SetItem(col, info);
        if (InReportView() && col >= 0 && col < GetColumnCount() &&
            static_cast<size_t>(col) < line->m_items.size()) {
            int const width = GetItemWidthWithImage(line->m_items[col]);
            // The maximum grows with a wider text here, so a later autosize can use it without
            // measuring the column again.
            if (width > m_aColWidths[col].nMaxWidth) m_aColWidths[col].nMaxWidth = width;
        }
        m_dirty = true;
    }
    if (info.GetMask() & wxLIST_MASK_STATE) SetItemState(id, info.GetState(), info.GetState());
    wxRect rect;
    // GetItemRect runs a pending layout first, so this is the row's place after the change.
    GetItemRect(id, rect);
    RefreshRect(rect);
}

// The state is filled in when the mask asks for it. An empty mask brings text, image and data, but
// no state.
void wxListMainWindow::GetItem(wxListItem& info) const
{
    long const id = info.GetId();
    if (!IsValid(id)) return;
    wxListLineData const* line = GetLine(id);
    line->GetItem(info.GetColumn(), info);
    if (info.GetMask() & wxLIST_MASK_STATE)
        info.SetState(GetItemState(id, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED));
}

// The comparison gets the data values of the two rows' first cells, not their texts, and a
// negative result puts the first one earlier. Rows that compare equal keep their order. A virtual
// list has no stored lines to sort.
void wxListMainWindow::SortItems(wxListCtrlCompare cmp, wxIntPtr data)
{
    // The selection travels with the items; the current index stays.
    std::stable_sort(m_lines.begin(), m_lines.end(), [&](auto const& a, auto const& b) {
        return cmp(a->m_items[0].m_data, b->m_items[0].m_data, data) < 0;
    });
    m_dirty = true;
}

// --- columns ---

int wxListMainWindow::GetTextLength(wxString const& text) const
{
    wxClientDC dc(const_cast<wxListMainWindow*>(this));
    dc.SetFont(GetFont());
    return dc.GetTextExtent(text).x + kTextLengthExtra;
}

// The width that DrawInReportMode uses up for image, gap and text. A cell with neither image nor
// text gives 0.
int wxListMainWindow::GetItemWidthWithImage(wxListItemData const& item) const
{
    int width = 0;
    if (item.HasImage()) {
        int ix = 0, iy = 0;
        GetImageSize(item.m_image, ix, iy);
        width += ix + 5;
    }
    if (item.HasText()) {
        wxClientDC dc(const_cast<wxListMainWindow*>(this));
        dc.SetFont(GetFont());
        width += dc.GetTextExtent(item.m_text).x;
    }
    return width;
}

// A negative position or one past the end appends. Outside the report view the column is dropped.
void wxListMainWindow::InsertColumn(long col, wxListItem const& info)
{
    m_dirty = true;
    if (!InReportView()) return;
    wxListItem item = info;
    // The special width is resolved here because wxListHeaderData would turn a negative value into
    // its default width.
    if (item.GetWidth() == wxLIST_AUTOSIZE_USEHEADER) item.SetWidth(GetTextLength(item.GetText()));
    wxListHeaderData column(item);
    bool const append = col < 0 || col >= GetColumnCount();
    size_t const at = append ? m_columns.size() : static_cast<size_t>(col);
    m_columns.insert(m_columns.begin() + at, column);
    // m_aColWidths has one entry per column in the same order as m_columns, so both are changed
    // together. Each stored line gets an empty cell at the same place, which keeps cell and column
    // indexes equal.
    m_aColWidths.insert(m_aColWidths.begin() + at, ColWidthInfo());
    for (auto& line : m_lines)
        line->m_items.insert(line->m_items.begin() + std::min(at, line->m_items.size()),
                             wxListItemData(false));
    // A zero makes GetHeaderWidth add up the columns again.
    m_headerWidth = 0;
}

void wxListMainWindow::DeleteColumn(int col)
{
    if (col < 0 || col >= GetColumnCount()) return;
    m_dirty = true;
    m_columns.erase(m_columns.begin() + col);
    // The last cell of a line is kept even when its column goes, because other code reads
    // m_items[0] without a check.
    for (auto& line : m_lines)
        if (static_cast<size_t>(col) < line->m_items.size() && line->m_items.size() > 1)
            line->m_items.erase(line->m_items.begin() + col);
    if (InReportView() && static_cast<size_t>(col) < m_aColWidths.size())
        m_aColWidths.erase(m_aColWidths.begin() + col);
    m_headerWidth = 0;
}

void wxListMainWindow::SetColumn(int col, wxListItem const& info)
{
    if (col < 0 || col >= GetColumnCount()) return;
    wxListItem item = info;
    if (item.GetWidth() == wxLIST_AUTOSIZE_USEHEADER) item.SetWidth(GetTextLength(item.GetText()));
    m_columns[col].SetItem(item);
    // The header is just marked here; RefreshAll repaints it after the next layout.
    if (wxListHeaderWindow* header = m_listCtrl->GetHeaderWindow()) header->SetDirty();
    m_dirty = true;
    m_headerWidth = 0;
}

void wxListMainWindow::GetColumn(int col, wxListItem& info) const
{
    if (col < 0 || col >= GetColumnCount()) return;
    m_columns[col].GetItem(info);
}

// Accepts a width in pixels or one of the two autosize constants, for the title or for the widest
// cell. The result still passes the column's own lower limit.
void wxListMainWindow::SetColumnWidth(int col, int width)
{
    if (!InReportView() || col < 0 || col >= GetColumnCount()) return;
    m_dirty = true;
    if (wxListHeaderWindow* header = m_listCtrl->GetHeaderWindow()) header->SetDirty();
    wxListHeaderData& column = m_columns[col];
    if (width == wxLIST_AUTOSIZE_USEHEADER) {
        width = GetTextLength(column.GetText());
    } else if (width == wxLIST_AUTOSIZE && IsVirtual()) {
        width = kVirtualAutosizeWidth; // measuring would ask the owner for every row
    } else if (width == wxLIST_AUTOSIZE) {
        ColWidthInfo& info = m_aColWidths[col];
        // The running maximum is used as it is unless a deletion has made it doubtful. A widest
        // cell of 63 gives a column of 73, and a column without content gives 10 + 10 = 20.
        if (info.bNeedsUpdate) {
            int widest = 0;
            for (auto const& line : m_lines)
                if (static_cast<size_t>(col) < line->m_items.size())
                    widest = std::max(widest, GetItemWidthWithImage(line->m_items[col]));
            info.nMaxWidth = std::max(widest, 10);
            info.bNeedsUpdate = false;
        }
        width = info.nMaxWidth + kAutosizeExtra;
    }
    column.SetWidth(width);
    m_headerWidth = 0;
}

int wxListMainWindow::GetColumnWidth(int col) const
{
    return col >= 0 && col < GetColumnCount() ? m_columns[col].GetWidth() : 0;
}

// The sum is kept until a column changes; 0 means not known. Whatever alters a column's width must
// therefore reset m_headerWidth, or row rectangles and the horizontal scroll range stay at the old
// width.
int wxListMainWindow::GetHeaderWidth() const
{
    if (!m_headerWidth)
        for (wxListHeaderData const& column : m_columns)
            m_headerWidth += column.GetWidth();
    return m_headerWidth;
}

// --- images and spacing ---

void wxListMainWindow::SetImageList(wxImageList* list, int which)
{
    // Sets the spacing from the image width and so replaces one given to SetItemSpacing before.
    // Images of 32 give 40 for the normal list and images of 16 give 30 for the small one; without
    // a list the extra alone remains.
    m_dirty = true;
    int const width = ImageListSize(list).x;
    if (which == wxIMAGE_LIST_NORMAL) {
        m_normal_image_list = list;
        m_normal_spacing = width + kNormalSpacingExtra;
    } else if (which == wxIMAGE_LIST_SMALL) {
        m_small_image_list = list;
        m_small_spacing = width + kSmallSpacingExtra;
        // The small images take part in the row height, so it is measured again when next needed.
        m_lineHeight = 0;
    }
}

void wxListMainWindow::SetItemSpacing(int spacing, bool isSmall)
{
    m_dirty = true;
    (isSmall ? m_small_spacing : m_normal_spacing) = spacing;
}

// The list and report modes get 0, as their measuring does not use a spacing.
int wxListMainWindow::GetSpacing() const
{
    switch (GetMode()) {
    case wxLC_ICON:
        return m_normal_spacing;
    case wxLC_SMALL_ICON:
        return m_small_spacing;
    default:
        return 0;
    }
}

// Gives 0 x 0 when the current mode has no image list, so callers can add the result without a
// check. The icon mode uses the normal images, the other modes the small ones.
void wxListMainWindow::GetImageSize(int index, int& w, int& h) const
{
    w = h = 0;
    if (HasFlag(wxLC_ICON) && m_normal_image_list)
        m_normal_image_list->GetSize(index, w, h);
    else if (HasFlag(wxLC_SMALL_ICON | wxLC_LIST | wxLC_REPORT) && m_small_image_list)
        m_small_image_list->GetSize(index, w, h);
}

void wxListMainWindow::DrawImage(int index, wxDC* dc, int x, int y)
{
    wxImageList* list = nullptr;
    if (HasFlag(wxLC_ICON) && m_normal_image_list)
        list = m_normal_image_list;
    else if (HasFlag(wxLC_SMALL_ICON | wxLC_LIST | wxLC_REPORT) && m_small_image_list)
        list = m_small_image_list;
    // An index outside the list draws nothing.
    if (list && index >= 0 && index < list->GetImageCount())
        list->Draw(index, *dc, x, y, wxIMAGELIST_DRAW_TRANSPARENT);
}

// --- layout ---

int wxListMainWindow::GetLineHeight() const
{
    // Measured once and kept; SetFont and a new small image list reset it to 0. A text 13 high
    // with images 16 high gives 20. The extra pixels keep the result above zero, which the
    // divisions by it need.
    if (!m_lineHeight) {
        wxClientDC dc(const_cast<wxListMainWindow*>(this));
        dc.SetFont(GetFont());
        int const height = std::max(dc.GetTextExtent("H").y, ImageListSize(m_small_image_list).y);
        m_lineHeight = height + kLineHeightExtra;
    }
    return m_lineHeight;
}

// Normally the value of the last layout, which is the number of rows in a report and the largest
// number of items in one row in the flow layout. Before any layout it is worked out from the
// client height.
int wxListMainWindow::GetCountPerPage() const
{
    if (!m_linesPerPage)
        const_cast<wxListMainWindow*>(this)->m_linesPerPage = GetClientSize().y / GetLineHeight();
    return m_linesPerPage;
}

// Places all items and sets the scroll range for the current mode. With noRefresh the geometry is
// brought up to date but m_dirty stays set, so the repaint still follows from the idle layout.
// Without it the current item is updated and everything is repainted.
void wxListMainWindow::RecalculatePositions(bool noRefresh)
{
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    int const spacing = GetSpacing();
    wxSize const whole = GetSize(); // the whole window: scrollbars are not subtracted
    int const W = whole.x, H = whole.y;
    long const mode = GetMode();

    if (mode == wxLC_REPORT) {
        int const lineHeight = GetLineHeight();
        m_linesPerPage = H / lineHeight;
        ResetVisibleLinesRange();
        int vx = 0, vy = 0;
        GetViewStart(&vx, &vy);
        // Report rows have no stored geometry. One vertical scroll unit is one row, so the view's
        // start is also the index of the first visible row, which GetVisibleLinesRange relies on.
        // For 100 rows of 20 the range is 2019 / 20 = 100 units. The scroll position is carried
        // over.
        SetScrollGeometry(kScrollUnit, lineHeight, GetHeaderWidth() / kScrollUnit,
                          (static_cast<int>(GetItemCount()) * lineHeight + lineHeight - 1) / lineHeight, vx,
                          vy);
    } else if (HasFlag(wxLC_ALIGN_TOP | wxLC_ALIGN_LEFT)) {
        // Align-top puts the items in one column and align-left in one row, so just one of x and y
        // moves on.
        int x = kLayoutStart, y = kLayoutStart, widest = 0;
        for (auto& line : m_lines) {
            line->CalculateSize(&dc, spacing);
            line->SetPosition(x, y, spacing);
            wxRect const cell = line->m_gi->m_rectAll;
            if (HasFlag(wxLC_ALIGN_TOP)) {
                widest = std::max(widest, cell.width);
                y += cell.height;
            } else {
                x += cell.width + kAlignGap;
            }
        }
        // The widest cell is known only after all were measured, so the centring needs a loop of
        // its own.
        if (HasFlag(wxLC_ALIGN_TOP))
            for (auto& line : m_lines)
                line->m_gi->ExtendWidth(widest);
        int const lineHeight = GetLineHeight();
        int vx = 0, vy = 0;
        GetViewStart(&vx, &vy);
        SetScrollGeometry(kScrollUnit, lineHeight, (x + kScrollUnit) / kScrollUnit,
                          (y + lineHeight) / lineHeight, vx, vy);
    } else if (mode == wxLC_ICON || mode == wxLC_SMALL_ICON || mode == wxLC_LIST) {
        // Two passes: the second, with room for a scroll unit more, when the rows do not fit.
        int total = kFlowTotal;
        for (int pass = 0; pass < 2; ++pass) {
            // Here m_linesPerPage counts the items of the fullest row. It is reset so that the
            // second pass does not build on an unfinished first one.
            m_linesPerPage = 0;
            int x = kLayoutStart, y = kLayoutStart, rowHeight = 0, inRow = 0;
            // An empty list counts as not fitting and ends with the larger starting height.
            bool fits = !m_lines.empty();
            for (size_t i = 0; i < m_lines.size(); ++i) {
                wxListLineData* line = m_lines[i].get();
                ++inRow;
                line->CalculateSize(&dc, spacing);
                line->SetPosition(x, y, spacing);
                wxSize const cell = line->m_gi->m_rectAll.GetSize();
                rowHeight = std::max(rowHeight, cell.y);
                x += cell.x;
                if (inRow > m_linesPerPage) m_linesPerPage = inRow;
                // An item as wide as this one would no longer fit: the next goes to a new row.
                if (x + cell.x >= W) {
                    total += rowHeight;
                    y += rowHeight;
                    x = kLayoutStart;
                    rowHeight = 0;
                    inRow = 0;
                }
                // Adds the height of a last row that was not filled. If the last item has just
                // closed its row, rowHeight is 0 and nothing is counted twice.
                if (i + 1 == m_lines.size()) total += rowHeight;
                // Tested in the first pass alone, so the second runs through all items and keeps
                // its total.
                if (pass == 0 && total + kScrollUnit > H) {
                    fits = false;
                    break;
                }
            }
            if (fits) break;
            total = kFlowTotalScroll;
        }
        // The flow layout goes back to the top, unlike the other two, which keep the scroll
        // position.
        SetScrollGeometry(kScrollUnit, kScrollUnit, kFlowUnitsWide, (total + kScrollUnit) / kScrollUnit, 0,
                          0);
    }
    if (!noRefresh) {
        UpdateCurrent();
        RefreshAll();
    }
}

void wxListMainWindow::SetScrollGeometry(int ppuX, int ppuY, int unitsX, int unitsY, int posX, int posY)
{
    m_scrollUnits = wxSize(unitsX, unitsY);
    SetScrollbars(ppuX, ppuY, unitsX, unitsY, posX, posY, true); // the caller repaints
}

// Unscrolled coordinates. A report row is computed from its index, so row 3 with a height of 20
// starts at y 60, and a virtual list's owner is not asked. The other modes return what the last
// layout stored.
wxRect wxListMainWindow::GetLineRect(size_t line) const
{
    if (InReportView()) {
        int const lh = GetLineHeight();
        return wxRect(1, static_cast<int>(line) * lh, GetHeaderWidth(), lh);
    }
    return GetLine(line)->m_gi->m_rectAll;
}

// In a report this is the whole first cell, including the part that an image takes up.
wxRect wxListMainWindow::GetLineLabelRect(size_t line) const
{
    if (InReportView()) {
        int const lh = GetLineHeight();
        return wxRect(1, static_cast<int>(line) * lh, GetColumnWidth(0), lh);
    }
    return GetLine(line)->m_gi->m_rectLabel;
}

// In a report the image is taken to start at the row's top left corner; a row without one gives an
// empty rectangle.
wxRect wxListMainWindow::GetLineIconRect(size_t line) const
{
    if (InReportView()) {
        int w = 0, h = 0;
        if (GetLine(line)->HasImage()) GetImageSize(GetLine(line)->GetImage(), w, h);
        return wxRect(1, static_cast<int>(line) * GetLineHeight(), w, h);
    }
    return GetLine(line)->m_gi->m_rectIcon;
}

wxRect wxListMainWindow::GetLineHighlightRect(size_t line) const
{
    return InReportView() ? GetLineRect(line) : GetLine(line)->m_gi->m_rectHighlight;
}

// Gives the rectangle in window coordinates, so it changes with the scroll position. An invalid
// item leaves rect as it was.
void wxListMainWindow::GetItemRect(long item, wxRect& rect)
{
    if (!IsValid(item)) return;
    // A pending layout is done first, without a repaint, as the stored places are not current
    // until then.
    if (m_dirty) RecalculatePositions(true);
    rect = GetLineRect(item);
    CalcScrolledPosition(rect.x, rect.y, &rect.x, &rect.y);
}

wxRect wxListMainWindow::GetViewRect() const
{
    int xMax = 0, yMax = 0;
    for (size_t i = 0; i < GetItemCount(); ++i) {
        wxRect rect;
        const_cast<wxListMainWindow*>(this)->GetItemRect(static_cast<long>(i), rect);
        xMax = std::max(xMax, rect.x + rect.width - 1);
        yMax = std::max(yMax, rect.y + rect.height - 1);
    }
    xMax += kViewMargin;
    yMax += kViewMargin;
    wxSize const client = GetClientSize();
    // The order matters: the horizontal scrollbar's height is added before the vertical test, so
    // the room it takes can be what makes a vertical one necessary as well.
    if (xMax > client.x) yMax += wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this);
    if (yMax > client.y) xMax += wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    return wxRect(0, 0, xMax, yMax);
}

// Takes unscrolled coordinates. The icon is tested first because a report row's rectangle contains
// it. In a report the rest of the row counts as label, even without a text. 0 means no hit, and
// HitTest depends on that.
long wxListMainWindow::HitTestLine(size_t line, int x, int y) const
{
    wxListLineData const* ld = GetLine(line);
    if (ld->HasImage() && GetLineIconRect(line).Contains(x, y)) return wxLIST_HITTEST_ONITEMICON;
    if ((ld->HasText() || InReportView()) &&
        (InReportView() ? GetLineRect(line) : GetLineLabelRect(line)).Contains(x, y))
        return wxLIST_HITTEST_ONITEMLABEL;
    return 0;
}

// The return value tells whether something was hit; on a miss flags may keep the caller's value.
long wxListMainWindow::HitTest(int x, int y, int& flags) const
{
    CalcUnscrolledPosition(x, y, &x, &y);
    if (InReportView()) {
        int const lh = GetLineHeight();
        // With rows of 20, y 45 is row 2. Negative values are sorted out first because integer
        // division would turn -5 into row 0.
        long const line = y >= 0 ? y / lh : kNone;
        if (IsValid(line)) {
            flags = static_cast<int>(HitTestLine(line, x, y));
            if (flags) return line;
        }
        return kNone;
    }
    // The cells' places are not current before the layout, so nothing is hit until then.
    if (m_dirty) return kNone;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        long const hit = HitTestLine(i, x, y);
        if (hit) {
            flags = static_cast<int>(hit);
            return static_cast<long>(i);
        }
    }
    return kNone;
}

// Estimates the row from the height alone by scaling between the first visible row and the last
// one; x is not used.
long wxListMainWindow::FindItem(wxPoint const& pt)
{
    long top = 0, bottom = 0;
    GetVisibleLinesRange(&top, &bottom);
    if (IsEmpty()) return kNone;
    wxRect last;
    long const count = static_cast<long>(GetItemCount());
    GetItemRect(count - 1, last);
    // Avoids a division by zero when the last row starts at the view's top.
    if (last.y == 0) return top;
    // With 100 rows of 20 and row 10 on top, the last row starts at 1780. A point at y 45 gives 45
    // * 89 / 1780 + 10 = 12.25, so row 12.
    double const estimate = pt.y * double(count - top - 1) / last.y + top;
    long const id = static_cast<long>(std::floor(estimate));
    return IsValid(id) ? id : kNone;
}

// Returns the first and last visible row, kept until a reset or a changed scroll position. The row
// count per page comes from the last layout. An empty list gives 0 and kNone. Either pointer may
// be null.
void wxListMainWindow::GetVisibleLinesRange(long* from, long* to)
{
    int vx = 0, vy = 0;
    GetViewStart(&vx, &vy);
    // Scrolling from code does not pass OnScroll: a range of another position is stale.
    if (m_lineFrom == kNone || vy != m_lineRangeViewY) {
        long const count = static_cast<long>(GetItemCount());
        m_lineRangeViewY = vy;
        if (count) {
            m_lineFrom = std::min<long>(vy, count - 1);
            // With row 5 on top and 10 rows per page the range is 5 to 15, one more than fits
            // whole, which covers a row cut off at the lower edge.
            m_lineTo = std::min<long>(m_lineFrom + m_linesPerPage, count - 1);
        } else {
            m_lineFrom = 0;
            m_lineTo = kNone;
        }
    }
    if (from) *from = m_lineFrom;
    if (to) *to = m_lineTo;
}

// The layout comes first because MoveToItem needs current rectangles and scroll units.
void wxListMainWindow::EnsureVisible(long item)
{
    if (!IsValid(item)) return;
    if (m_dirty) RecalculatePositions(true);
    MoveToItem(item);
}

// Scrolls just as far as needed: a row above the view goes to its top, one below goes to its
// bottom, and one already in view leaves the position alone.
void wxListMainWindow::MoveToItem(long line)
{
    if (!IsValid(line)) return;
    wxRect const rect = GetLineRect(line);
    wxSize const client = GetClientSize();
    int ppuX = 0, ppuY = 0, vx = 0, vy = 0;
    GetScrollPixelsPerUnit(&ppuX, &ppuY);
    GetViewStart(&vx, &vy);
    // Without a scroll unit, as before the first layout, there is nothing to scroll and the
    // divisions below would fail.
    if (ppuY <= 0) return;
    int const viewY = ppuY * vy;
    if (InReportView()) {
        ResetVisibleLinesRange();
        // With rows of 20 and a client height of 100, row 10 ends at 220, so the view moves to
        // (220 - 100 + 20) / 20 = 7 and shows 140 to 240.
        int const lh = GetLineHeight();
        if (rect.y < viewY)
            Scroll(-1, rect.y / lh);
        else if (rect.y + rect.height + kScrollMargin > viewY + client.y)
            Scroll(-1, (rect.y + rect.height - client.y + lh) / lh);
        return;
    }
    // The flow layouts scroll vertically only: bring the cell's rows into view.
    if (rect.y < viewY)
        Scroll(-1, rect.y / ppuY);
    else if (rect.y + rect.height > viewY + client.y)
        Scroll(-1, (rect.y + rect.height - client.y + ppuY - 1) / ppuY);
}

// --- repaints ---

void wxListMainWindow::RefreshLine(size_t line)
{
    // Report rows outside the view are skipped, as they have nothing on screen to repaint.
    if (InReportView()) {
        long from = 0, to = 0;
        GetVisibleLinesRange(&from, &to);
        if (static_cast<long>(line) < from || static_cast<long>(line) > to) return;
    }
    if (line >= GetItemCount()) return;
    wxRect rect = GetLineRect(line);
    CalcScrolledPosition(rect.x, rect.y, &rect.x, &rect.y);
    RefreshRect(rect);
}

// In a report the visible part of the range is repainted as one rectangle. With rows 5 to 15 in
// view, a call for 3 to 50 covers 11 rows from row 5 on. The other modes repaint item by item.
void wxListMainWindow::RefreshLines(size_t from, size_t to)
{
    if (IsEmpty()) return;
    if (InReportView()) {
        long first = 0, last = 0;
        GetVisibleLinesRange(&first, &last);
        long const f = std::max<long>(static_cast<long>(from), first);
        long const t = std::min<long>(static_cast<long>(to), last);
        if (f > t) return;
        int const lh = GetLineHeight();
        wxRect rect(0, f * lh, GetClientSize().x, (t - f + 1) * lh);
        CalcScrolledPosition(rect.x, rect.y, &rect.x, &rect.y);
        RefreshRect(rect);
        return;
    }
    for (size_t line = from; line <= to && line < GetItemCount(); ++line)
        RefreshLine(line);
}

// After a deletion all rows below move up, so the repaint runs from this row to the window's lower
// edge, including the strip that the last row may have left.
void wxListMainWindow::RefreshAfter(size_t line)
{
    if (!InReportView()) {
        m_dirty = true; // the idle layout repaints everything
        return;
    }
    long first = 0, last = 0;
    GetVisibleLinesRange(&first, &last);
    if (static_cast<long>(line) > last) return;
    long const from = std::max<long>(static_cast<long>(line), first);
    wxRect rect(0, from * GetLineHeight(), GetClientSize().x, 0);
    CalcScrolledPosition(rect.x, rect.y, &rect.x, &rect.y);
    // The height is taken after the change to window coordinates, since it is the rest of the
    // client area below the row.
    rect.height = GetClientSize().y - rect.y;
    if (rect.height > 0) RefreshRect(rect);
}

// Repaints the highlighted items and also the current one, highlighted or not. The loop leaves the
// current item out because it was already done.
void wxListMainWindow::RefreshSelected()
{
    if (IsEmpty()) return;
    long from = 0, to = static_cast<long>(GetItemCount()) - 1;
    if (InReportView()) GetVisibleLinesRange(&from, &to);
    if (HasCurrent() && m_current >= from && m_current <= to) RefreshLine(m_current);
    for (long line = from; line <= to; ++line)
        if (line != m_current && IsHighlighted(line)) RefreshLine(line);
}

void wxListMainWindow::RefreshAll()
{
    // Render draws no rows while m_dirty is set, so the flag is cleared before the repaint. The
    // geometry must be current by then.
    m_dirty = false;
    Refresh();
    wxListHeaderWindow* header = m_listCtrl->GetHeaderWindow();
    if (header && header->IsDirty()) {
        header->SetDirty(false);
        header->Refresh();
    }
}

void wxListMainWindow::FreezeArea()
{
    // Calls can be nested: rows are drawn again after as many calls of ThawArea. Until then Render
    // shows bands alone.
    ++m_freezeCount;
}

void wxListMainWindow::ThawArea()
{
    // A call without a matching FreezeArea is ignored, so the counter does not run below zero.
    if (m_freezeCount == 0) return;
    if (--m_freezeCount == 0) Refresh();
}

bool wxListMainWindow::SetFont(wxFont const& font)
{
    if (!wxScrolled<wxWindow>::SetFont(font)) return false;
    // The row height depends on the font and is measured again when next needed.
    m_lineHeight = 0;
    return true;
}

// --- painting ---

void wxListMainWindow::SendCacheHint(long from, long to)
{
    if (IsBeingTornDown()) return;
    // Tells a virtual list's owner which rows are about to be drawn, so it can fetch them
    // together. The last row travels in the event's item index.
    wxListEvent le(wxEVT_LIST_CACHE_HINT, m_listCtrl->GetId());
    le.SetEventObject(m_listCtrl);
    le.SetCacheFrom(from);
    le.m_itemIndex = to;
    m_listCtrl->GetEventHandler()->ProcessEvent(le);
}

// Expects a dc already shifted to the scroll position and draws in unscrolled coordinates. A null
// region means that every visible row is drawn.
void wxListMainWindow::Render(wxDC& dc, wxRegion const* exposed)
{
    int const H = GetSize().y;
    int VW = 0, VH = 0;
    GetVirtualSize(&VW, &VH);
    dc.SetPen(*wxTRANSPARENT_PEN);
    // An empty or frozen list shows bands that do not scroll. Every second one is drawn, at 0, 42,
    // 84 and so on.
    if (IsEmpty() || m_freezeCount > 0) {
        dc.SetDeviceOrigin(0, 0);
        for (int i = 0; kBandHeight * i < H + VH; i += 2)
            dc.DrawRectangle(0, kBandHeight * i, 2 * VW, kBandHeight);
        return;
    }
    if (m_dirty) return; // the idle layout repaints everything
    dc.SetFont(GetFont());
    if (!InReportView()) {
        for (auto& line : m_lines)
            line->Draw(&dc);
        return;
    }

    long from = 0, to = 0;
    GetVisibleLinesRange(&from, &to);
    // The hint has to go out before the first GetLine below, which asks the owner for the texts.
    if (IsVirtual() && from <= to) SendCacheHint(from, to);
    int const lh = GetLineHeight();
    int dx = 0, dy = 0;
    // dx and dy lead from unscrolled to window coordinates: scrolled down by 1000 pixels, dy is
    // -1000. The negated values are the view's top left corner.
    CalcScrolledPosition(0, 0, &dx, &dy);
    // Only the bands the view shows: a long list is millions of pixels high.
    int const bandFrom = std::max(0, (-dy / (2 * lh) - 1) * 2 * lh);
    for (int y = bandFrom; y < H + VH && y < -dy + H + 2 * lh; y += 2 * lh)
        dc.DrawRectangle(0, y, 2 * VW, lh);
    for (long line = from; line <= to; ++line) {
        wxRect const rect = GetLineRect(line);
        // Rows wholly outside the exposed region are skipped. The region is in window coordinates,
        // hence the shift. In a virtual list this also spares the owner the requests for those
        // rows.
        if (exposed &&
            exposed->Contains(wxRect(rect.x + dx, rect.y + dy, rect.width, rect.height)) == wxOutRegion)
            continue;
        GetLine(line)->DrawInReportMode(&dc, rect, GetLineHighlightRect(line), IsHighlighted(line));
    }

    // The rules are drawn after the rows, so that a highlighted background does not cover them.
    wxPen const rule(wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT), 1, wxPENSTYLE_SOLID);
    int const cw = GetClientSize().x;
    if (HasFlag(wxLC_HRULES) && to >= from) {
        dc.SetPen(rule);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // Draws a rule above each visible row but the first. The one below the last row is added
        // when that row is also the end of the list.
        for (long n = from + 1; n <= to; ++n)
            dc.DrawLine(-dx, n * lh, cw - dx, n * lh);
        if (to == static_cast<long>(GetItemCount()) - 1)
            dc.DrawLine(-dx, (to + 1) * lh, cw - dx, (to + 1) * lh);
    }
    if (HasFlag(wxLC_VRULES) && to >= from) {
        dc.SetPen(rule);
        wxRect const first = GetLineRect(from), last = GetLineRect(to);
        int x = first.x;
        for (wxListHeaderData const& column : m_columns) {
            // The rule stands 2 pixels left of the column's end: columns of 80 and 100 end at 81
            // and 181, with rules at 79 and 179.
            x += column.GetWidth();
            dc.DrawLine(x - 2, first.y - 1, x - 2, last.y + last.height);
        }
    }
}

void wxListMainWindow::OnPaint(wxPaintEvent&)
{
    // The paint dc is created even when little is drawn, since a paint handler without one leaves
    // the area marked for painting on some platforms.
    wxPaintDC dc(this);
    // The same condition as for the bands in Render: they are fixed to the window, so the dc is
    // not shifted for them.
    if (!IsEmpty() && m_freezeCount == 0) PrepareDC(dc);
    wxRegion const exposed = GetUpdateRegion();
    Render(dc, &exposed);
}

void wxListMainWindow::OnScroll(wxScrollWinEvent& event)
{
    // The visible range is dropped before the view moves, so the paint that follows works it out
    // anew.
    ResetVisibleLinesRange();
    HandleOnScroll(event);
    if (event.GetOrientation() == wxHORIZONTAL && HasHeader()) {
        // The header is a window of its own and has to follow the new horizontal position. It is
        // painted at once, so that titles and columns do not drift apart while scrolling.
        if (wxListHeaderWindow* header = m_listCtrl->GetHeaderWindow()) {
            header->Refresh();
            header->Update();
        }
    }
}

} // namespace QUORVANE
