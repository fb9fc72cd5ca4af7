// QUORVANE::wxVeskListCtrl: the control that owns the item area and the header.
#include "VeskListPrivate.h"

#include <wx/renderer.h>
#include <wx/settings.h>

namespace QUORVANE
{

namespace
{

// In pixels. DoGetBestSize answers this size whatever the list holds, so a layout does not grow
// with the items.
constexpr int kBestWidth = 100;
constexpr int kBestHeight = 80;

// Gives a reference to the caller's pointer, so assigning to the result changes the member itself.
// A value of which other than normal or small selects the state list.
wxImageList*& ListOf(int which, wxImageList*& normal, wxImageList*& small, wxImageList*& state)
{
    return which == wxIMAGE_LIST_NORMAL ? normal : which == wxIMAGE_LIST_SMALL ? small : state;
}

// A virtual list's rows are placed by their index, which only report mode does.
long VirtualInReport(long style)
{
    // Replaces the mode bits and keeps the rest: wxLC_VIRTUAL | wxLC_ICON becomes wxLC_VIRTUAL |
    // wxLC_REPORT. A style without wxLC_VIRTUAL comes back unchanged.
    return style & wxLC_VIRTUAL ? (style & ~wxLC_MASK_TYPE) | wxLC_REPORT : style;
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(wxVeskListCtrl, wxControl);

wxBEGIN_EVENT_TABLE(wxVeskListCtrl, wxControl) EVT_SIZE(wxVeskListCtrl::OnSize) wxEND_EVENT_TABLE()

    wxVeskListCtrl::wxVeskListCtrl()
{
}

wxVeskListCtrl::wxVeskListCtrl(wxWindow* parent, wxWindowID id, wxPoint const& pos, wxSize const& size,
                               long style, wxValidator const& validator, wxString const& name)
{
    // A constructor cannot return the result of Create. When it fails, m_mainWin stays null, and
    // methods such as InsertItem and GetItemCount use that pointer without a test, so they need a
    // Create that succeeded.
    Create(parent, id, pos, size, style, validator, name);
}

wxVeskListCtrl::~wxVeskListCtrl()
{
    // Just the lists handed over with AssignImageList are deleted; those given to SetImageList
    // still belong to the caller.
    if (m_ownsImageListNormal) delete m_imageListNormal;
    if (m_ownsImageListSmall) delete m_imageListSmall;
    if (m_ownsImageListState) delete m_imageListState;
}

bool wxVeskListCtrl::Create(wxWindow* parent, wxWindowID id, wxPoint const& pos, wxSize const& size,
                            long style, wxValidator const& validator, wxString const& name)
{
    // The style must be final before the window is made, because the HasFlag tests below read the
    // style that wxControl::Create stored.
    if (!(style & wxLC_MASK_TYPE)) style |= wxLC_LIST;
    style = VirtualInReport(style);
    if (!wxControl::Create(parent, id, pos, size, style, validator, name)) return false;
    // The border bits are stripped so that the outer control alone has a border and the item area
    // does not add a second one inside it.
    m_mainWin = new wxListMainWindow(this, wxID_ANY, wxPoint(0, 0), size, style & ~wxBORDER_MASK);
    if (HasFlag(wxLC_REPORT)) {
        // The header window is made in report mode even if it is to stay hidden, because
        // InsertColumn refuses to work without one.
        CreateHeaderWindow();
        if (HasFlag(wxLC_NO_HEADER)) m_headerWin->Show(false);
    }
    SetInitialSize(size);
    return true;
}

wxVisualAttributes wxVeskListCtrl::GetClassDefaultAttributes(wxWindowVariant)
{
    wxVisualAttributes attr;
    attr.colFg = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    attr.colBg = wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX);
    attr.font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    return attr;
}

bool wxVeskListCtrl::HasHeader() const
{
    // Answers from the style, not from m_headerWin, since that window can exist while it is
    // hidden.
    return HasFlag(wxLC_REPORT) && !HasFlag(wxLC_NO_HEADER);
}

void wxVeskListCtrl::CreateHeaderWindow()
{
    // m_headerHeight is still 0 here: it changes only once a header window exists. The window
    // therefore starts with no height and gets its real one from the call below, which needs the
    // window to measure.
    m_headerWin =
        new wxListHeaderWindow(this, m_mainWin, wxPoint(0, 0), wxSize(GetClientSize().x, m_headerHeight));
    CalculateAndSetHeaderHeight();
}

void wxVeskListCtrl::CalculateAndSetHeaderHeight()
{
    if (!m_headerWin) return;
    int const h = wxRendererNative::Get().GetHeaderButtonHeight(m_headerWin);
    // An unchanged height ends the work here and saves laying out both windows again.
    if (h == m_headerHeight) return;
    m_headerHeight = h;
    m_headerWin->SetSize(m_headerWin->GetSize().x, h);
    if (HasHeader()) ResizeReportView(true);
}

void wxVeskListCtrl::ResizeReportView(bool showHeader)
{
    int cw = 0, ch = 0;
    GetClientSize(&cw, &ch);
    // The item area starts one pixel below the header. With a client area of 300 by 200 and a
    // header height of 24, the header takes y 0 to 23 and the item area starts at y 25 with a
    // height of 200 - 24 - 1 = 175.
    if (showHeader && m_headerWin) {
        m_headerWin->SetSize(0, 0, cw, m_headerHeight);
        m_mainWin->SetSize(0, m_headerHeight + 1, cw, ch - m_headerHeight - 1);
    } else {
        m_mainWin->SetSize(0, 0, cw, ch);
    }
}

void wxVeskListCtrl::OnSize(wxSizeEvent&)
{
    // A size event can arrive while the window is still being created, before there is an item
    // area to lay out.
    if (!m_mainWin) return;
    ResizeReportView(HasHeader());
    m_mainWin->RecalculatePositions();
}

void wxVeskListCtrl::OnInternalIdle()
{
    wxControl::OnInternalIdle();
    // Changes that only mark the item area dirty are laid out here, so a run of them between two
    // idle moments costs one recalculation.
    if (m_mainWin && m_mainWin->IsDirty()) m_mainWin->RecalculatePositions();
}

// --- image lists ---

void wxVeskListCtrl::SetImageList(wxImageList* imageList, int which)
{
    bool* owns = which == wxIMAGE_LIST_NORMAL  ? &m_ownsImageListNormal
                 : which == wxIMAGE_LIST_SMALL ? &m_ownsImageListSmall
                                               : &m_ownsImageListState;
    // held is a reference to the member, so the assignment below stores the new list in the
    // control.
    wxImageList*& held = ListOf(which, m_imageListNormal, m_imageListSmall, m_imageListState);
    // Setting the same list again must not delete it, since it is about to be used. Ownership
    // still goes back to the caller in that case, because the flag is cleared whichever list is
    // given.
    if (*owns && held != imageList) delete held;
    held = imageList;
    *owns = false;
    m_mainWin->SetImageList(imageList, which);
}

void wxVeskListCtrl::AssignImageList(wxImageList* imageList, int which)
{
    // Must come before the flag is set: SetImageList clears the flag, and it needs the old value
    // to decide whether the previous list is deleted. Assigning the list already held therefore
    // keeps it alive and owned.
    SetImageList(imageList, which);
    if (which == wxIMAGE_LIST_NORMAL)
        m_ownsImageListNormal = true;
    else if (which == wxIMAGE_LIST_SMALL)
        m_ownsImageListSmall = true;
    else
        m_ownsImageListState = true;
}

wxImageList* wxVeskListCtrl::GetImageList(int which) const
{
    // An unknown value gives null here, whereas SetImageList treats it as the state list.
    switch (which) {
    case wxIMAGE_LIST_NORMAL:
        return m_imageListNormal;
    case wxIMAGE_LIST_SMALL:
        return m_imageListSmall;
    case wxIMAGE_LIST_STATE:
        return m_imageListState;
    default:
        return nullptr;
    }
}

// --- items ---

long wxVeskListCtrl::InsertItem(wxListItem& info)
{
    // The other overloads end up here, so this one test covers them all for virtual lists.
    if (m_mainWin->IsVirtual()) return -1;
    m_mainWin->InsertItem(info);
    // Read after the insertion, because the main window gets info by reference and the index used
    // can differ from the one asked for, as when it lies past the end.
    return info.GetId();
}

long wxVeskListCtrl::InsertItem(long index, wxString const& label)
{
    wxListItem info;
    // The mask tells which fields of info count; a field that is set without its bit is ignored.
    info.SetMask(wxLIST_MASK_TEXT);
    info.SetText(label);
    info.SetId(index);
    return InsertItem(info);
}

long wxVeskListCtrl::InsertItem(long index, int imageIndex)
{
    wxListItem info;
    info.SetMask(wxLIST_MASK_IMAGE);
    info.SetImage(imageIndex);
    info.SetId(index);
    return InsertItem(info);
}

long wxVeskListCtrl::InsertItem(long index, wxString const& label, int imageIndex)
{
    wxListItem info;
    info.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
    info.SetText(label);
    info.SetImage(imageIndex);
    info.SetId(index);
    return InsertItem(info);
}

bool wxVeskListCtrl::DeleteItem(long item)
{
    if (!m_mainWin->IsValid(item)) return false;
    m_mainWin->DeleteItem(item);
    return true;
}

bool wxVeskListCtrl::DeleteAllItems()
{
    m_mainWin->DeleteAllItems();
    return true;
}

void wxVeskListCtrl::ClearAll()
{
    m_mainWin->DeleteEverything();
}

int wxVeskListCtrl::GetItemCount() const
{
    return static_cast<int>(m_mainWin->GetItemCount());
}

bool wxVeskListCtrl::GetItem(wxListItem& info) const
{
    m_mainWin->GetItem(info);
    return true;
}

bool wxVeskListCtrl::SetItem(wxListItem& info)
{
    m_mainWin->SetItem(info);
    return true;
}

bool wxVeskListCtrl::SetItem(long item, int column, wxString const& label, int imageId)
{
    wxListItem info;
    info.SetText(label);
    info.SetMask(wxLIST_MASK_TEXT);
    info.SetId(item);
    info.SetColumn(column);
    // Image 0 is a real image, so the test is against -1. With the default of -1 the image bit
    // stays out of the mask and the call changes the text alone.
    if (imageId > -1) {
        info.SetImage(imageId);
        info.SetMask(info.GetMask() | wxLIST_MASK_IMAGE);
    }
    m_mainWin->SetItem(info);
    return true;
}

wxString wxVeskListCtrl::GetItemText(long item, int column) const
{
    return m_mainWin->IsValid(item) ? m_mainWin->GetLine(item)->GetText(column) : wxString();
}

void wxVeskListCtrl::SetItemText(long item, wxString const& text)
{
    wxListItem info;
    info.SetMask(wxLIST_MASK_TEXT);
    info.SetId(item);
    info.SetText(text);
    m_mainWin->SetItem(info);
}

long wxVeskListCtrl::GetItemData(long item) const
{
    // The caller's integer lives in the item of the row's first column. A virtual list stores no
    // items, so it must not get as far as m_items[0] and answers 0.
    return m_mainWin->IsValid(item) && !m_mainWin->IsVirtual() ? m_mainWin->GetLine(item)->m_items[0].m_data
                                                               : 0;
}

bool wxVeskListCtrl::SetItemData(long item, long data)
{
    wxListItem info;
    // Only the data bit is set, so the row's text and image are left as they are.
    info.SetMask(wxLIST_MASK_DATA);
    info.SetId(item);
    info.SetData(data);
    m_mainWin->SetItem(info);
    return true;
}

bool wxVeskListCtrl::SetItemImage(long item, int image, int)
{
    wxListItem info;
    info.SetMask(wxLIST_MASK_IMAGE);
    info.SetImage(image);
    info.SetId(item);
    m_mainWin->SetItem(info);
    return true;
}

long wxVeskListCtrl::GetItemState(long item, long stateMask) const
{
    return m_mainWin->GetItemState(item, stateMask);
}

bool wxVeskListCtrl::SetItemState(long item, long state, long stateMask)
{
    m_mainWin->SetItemState(item, state, stateMask);
    return true;
}

long wxVeskListCtrl::GetNextItem(long item, int geometry, int state) const
{
    return m_mainWin->GetNextItem(item, geometry, state);
}

int wxVeskListCtrl::GetSelectedItemCount() const
{
    return m_mainWin->GetSelectedItemCount();
}

wxFont wxVeskListCtrl::GetItemFont(long item) const
{
    if (!m_mainWin->IsValid(item)) return wxNullFont;
    // GetAttr can give null for a row without attributes of its own. The null font then means that
    // the row has no font of its own, not that it is drawn without one; the two colour getters
    // below work the same way.
    wxListItemAttr const* attr = m_mainWin->GetLine(item)->GetAttr();
    return attr && attr->HasFont() ? attr->GetFont() : wxNullFont;
}

wxColour wxVeskListCtrl::GetItemBackgroundColour(long item) const
{
    if (!m_mainWin->IsValid(item)) return wxNullColour;
    wxListItemAttr const* attr = m_mainWin->GetLine(item)->GetAttr();
    return attr && attr->HasBackgroundColour() ? attr->GetBackgroundColour() : wxNullColour;
}

wxColour wxVeskListCtrl::GetItemTextColour(long item) const
{
    if (!m_mainWin->IsValid(item)) return wxNullColour;
    wxListItemAttr const* attr = m_mainWin->GetLine(item)->GetAttr();
    return attr && attr->HasTextColour() ? attr->GetTextColour() : wxNullColour;
}

void wxVeskListCtrl::SetItemFont(long item, wxFont const& font)
{
    wxListItem info;
    info.SetId(item);
    // No mask bit is needed: wxListItem carries fonts and colours in a separate attribute object,
    // which SetFont creates when it is missing.
    info.SetFont(font);
    m_mainWin->SetItem(info);
}

void wxVeskListCtrl::SetItemBackgroundColour(long item, wxColour const& colour)
{
    wxListItem info;
    info.SetId(item);
    info.SetBackgroundColour(colour);
    m_mainWin->SetItem(info);
}

void wxVeskListCtrl::SetItemTextColour(long item, wxColour const& colour)
{
    wxListItem info;
    info.SetId(item);
    info.SetTextColour(colour);
    m_mainWin->SetItem(info);
}

// --- geometry ---

bool wxVeskListCtrl::GetItemRect(long item, wxRect& rect, int) const
{
    if (!m_mainWin->IsValid(item)) return false;
    m_mainWin->GetItemRect(item, rect);
    // The main window answers in its own coordinates, so the header and the one-pixel gap are
    // added: with a header height of 24, a row at y 0 of the item area is at y 25 of the control.
    if (m_mainWin->HasHeader()) rect.y += m_headerHeight + 1;
    return true;
}

bool wxVeskListCtrl::GetItemPosition(long item, wxPoint& pos) const
{
    wxRect rect;
    if (!m_mainWin->IsValid(item)) return false;
    m_mainWin->GetItemRect(item, rect);
    pos = rect.GetPosition();
    return true;
}

bool wxVeskListCtrl::SetItemPosition(long, wxPoint const&)
{
    return false;
}

wxSize wxVeskListCtrl::GetItemSpacing() const
{
    // One number serves as both width and height. Only the small icon mode reads the small
    // spacing; the other modes read the normal one.
    int const spacing = m_mainWin->GetItemSpacing(HasFlag(wxLC_SMALL_ICON));
    return wxSize(spacing, spacing);
}

int wxVeskListCtrl::GetItemSpacing(bool isSmall) const
{
    return m_mainWin->GetItemSpacing(isSmall);
}

void wxVeskListCtrl::SetItemSpacing(int spacing, bool isSmall)
{
    m_mainWin->SetItemSpacing(spacing, isSmall);
}

int wxVeskListCtrl::GetCountPerPage() const
{
    return m_mainWin->GetCountPerPage();
}

long wxVeskListCtrl::GetTopItem() const
{
    long top = 0;
    // The null tells the main window that the last visible line is not wanted.
    m_mainWin->GetVisibleLinesRange(&top, nullptr);
    return top;
}

wxRect wxVeskListCtrl::GetViewRect() const
{
    return m_mainWin->GetViewRect();
}

long wxVeskListCtrl::FindItem(long start, wxString const& text, bool)
{
    // The row at start is itself examined, so a search that goes on after a hit at row 4 must pass
    // 5. A negative start begins at row 0.
    for (long i = std::max(start, 0L); i < GetItemCount(); ++i)
        if (m_mainWin->GetLine(i)->GetText(0) == text) return i;
    return -1;
}

long wxVeskListCtrl::FindItem(long start, wxUIntPtr data)
{
    if (m_mainWin->IsVirtual()) return -1; // the owner keeps its rows' data
    // The stored value is signed and is converted before comparing, so a row holding -1 matches a
    // caller who passes -1 converted to wxUIntPtr.
    for (long i = std::max(start, 0L); i < GetItemCount(); ++i)
        if (static_cast<wxUIntPtr>(m_mainWin->GetLine(i)->m_items[0].m_data) == data) return i;
    return -1;
}

long wxVeskListCtrl::FindItem(long, wxPoint const& pt, int)
{
    return m_mainWin->FindItem(pt);
}

long wxVeskListCtrl::HitTest(wxPoint const& point, int& flags, long* subItem) const
{
    // The column under the point is not worked out; -1 is stored so that the caller does not read
    // an unset variable.
    if (subItem) *subItem = -1;
    return m_mainWin->HitTest(point.x, point.y, flags);
}

bool wxVeskListCtrl::EnsureVisible(long item)
{
    if (!m_mainWin->IsValid(item)) return false;
    m_mainWin->EnsureVisible(item);
    return true;
}

void wxVeskListCtrl::RefreshItem(long item)
{
    if (m_mainWin->IsValid(item)) m_mainWin->RefreshLine(item);
}

void wxVeskListCtrl::RefreshItems(long from, long to)
{
    // A range with an invalid end is dropped as a whole, not cut to fit: in a list of 10 rows,
    // asking for 5 to 10 repaints nothing, while 5 to 9 repaints five rows.
    if (m_mainWin->IsValid(from) && m_mainWin->IsValid(to) && from <= to) m_mainWin->RefreshLines(from, to);
}

bool wxVeskListCtrl::SortItems(wxListCtrlCompare cmp, wxIntPtr sortData)
{
    m_mainWin->SortItems(cmp, sortData);
    return true;
}

void wxVeskListCtrl::EditLabel(long item)
{
    m_mainWin->EditLabel(item);
}

bool wxVeskListCtrl::Arrange(int)
{
    return false;
}

bool wxVeskListCtrl::ScrollList(int, int)
{
    return false;
}

void wxVeskListCtrl::SetItemCount(long count)
{
    m_mainWin->SetItemCount(count);
}

wxString wxVeskListCtrl::OnGetItemText(long, long) const
{
    return wxString();
}

int wxVeskListCtrl::OnGetItemImage(long) const
{
    return -1;
}

wxListItemAttr* wxVeskListCtrl::OnGetItemAttr(long) const
{
    return nullptr;
}

// --- columns ---

int wxVeskListCtrl::GetColumnCount() const
{
    return m_mainWin->GetColumnCount();
}

bool wxVeskListCtrl::GetColumn(int col, wxListItem& item) const
{
    m_mainWin->GetColumn(col, item);
    return true;
}

bool wxVeskListCtrl::SetColumn(int col, wxListItem& item)
{
    m_mainWin->SetColumn(col, item);
    return true;
}

int wxVeskListCtrl::GetColumnWidth(int col) const
{
    return m_mainWin->GetColumnWidth(col);
}

bool wxVeskListCtrl::SetColumnWidth(int col, int width)
{
    m_mainWin->SetColumnWidth(col, width);
    return true;
}

long wxVeskListCtrl::InsertColumn(long col, wxListItem& info)
{
    // A hidden header window is enough, so columns can also be added to a report list with
    // wxLC_NO_HEADER.
    if (!m_headerWin) return -1;
    m_mainWin->InsertColumn(col, info);
    // Removing the last column gives the header's strip to the item area, so the first new column
    // has to claim it back.
    if (m_mainWin->GetColumnCount() == 1 && HasHeader()) ResizeReportView(true);
    m_headerWin->Refresh();
    return 0;
}

long wxVeskListCtrl::InsertColumn(long col, wxString const& heading, int format, int width)
{
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_FORMAT);
    item.SetText(heading);
    // Lets through pixel widths as well as wxLIST_AUTOSIZE (-1) and wxLIST_AUTOSIZE_USEHEADER
    // (-2). Anything lower leaves the width bit unset, so no width is passed on.
    if (width >= -2) {
        item.SetMask(item.GetMask() | wxLIST_MASK_WIDTH);
        item.SetWidth(width);
    }
    item.SetAlign(static_cast<wxListColumnFormat>(format));
    return InsertColumn(col, item);
}

bool wxVeskListCtrl::DeleteColumn(int col)
{
    m_mainWin->DeleteColumn(col);
    // Without columns there is nothing to show in the header, so the item area takes the whole
    // client area until InsertColumn adds one.
    if (m_mainWin->GetColumnCount() == 0) ResizeReportView(false);
    return true;
}

bool wxVeskListCtrl::DeleteAllColumns()
{
    // The remaining columns move down after each removal, so column 0 is deleted every time and n
    // merely counts the passes: three columns take three deletions at index 0.
    for (int n = GetColumnCount(); n > 0; --n)
        DeleteColumn(0);
    return true;
}

// --- style ---

void wxVeskListCtrl::SetSingleStyle(long style, bool add)
{
    long flag = GetWindowStyleFlag();
    if (add) {
        // The modes exclude each other, so the old one is cleared before the new one is added.
        // wxLC_VIRTUAL has to go too, or VirtualInReport would force the list back to report mode:
        // a virtual report list given wxLC_ICON ends up as a plain icon list.
        if (style & wxLC_MASK_TYPE) flag &= ~(wxLC_MASK_TYPE | wxLC_VIRTUAL);
        if (style & wxLC_MASK_ALIGN) flag &= ~wxLC_MASK_ALIGN;
        if (style & wxLC_MASK_SORT) flag &= ~wxLC_MASK_SORT;
        flag |= style;
    } else {
        flag &= ~style;
    }
    // Goes through the override below, which empties the list and brings the header in line with
    // the new style.
    SetWindowStyleFlag(flag);
}

void wxVeskListCtrl::SetWindowStyleFlag(long style)
{
    style = VirtualInReport(style);
    if (m_mainWin) {
        // The contents are removed while the old style is still stored, so the main window clears
        // its lines in the mode they were built for.
        m_mainWin->DeleteEverything();
        bool const wantHeader = (style & wxLC_REPORT) && !(style & wxLC_NO_HEADER);
        wxControl::SetWindowStyleFlag(style);
        // Compares with what is on screen rather than with the old style, so the layout is redone
        // only if the header has to appear or vanish.
        if (wantHeader != (m_headerWin && m_headerWin->IsShown())) {
            // A list created in another mode has no header window yet; later switches reuse the
            // one made here and just show or hide it.
            if (!m_headerWin && wantHeader) CreateHeaderWindow();
            if (m_headerWin) m_headerWin->Show(wantHeader);
            ResizeReportView(wantHeader);
        }
        // The new mode is laid out by the next OnInternalIdle, not at once.
        m_mainWin->SetDirty();
        return;
    }
    wxControl::SetWindowStyleFlag(style);
}

// --- window operations ---

wxColour wxVeskListCtrl::GetBackgroundColour() const
{
    return m_mainWin ? m_mainWin->GetBackgroundColour() : wxNullColour;
}

wxColour wxVeskListCtrl::GetForegroundColour() const
{
    return m_mainWin ? m_mainWin->GetForegroundColour() : wxNullColour;
}

bool wxVeskListCtrl::SetBackgroundColour(wxColour const& colour)
{
    if (m_mainWin) {
        m_mainWin->SetBackgroundColour(colour);
        m_mainWin->SetDirty();
    }
    return true;
}

bool wxVeskListCtrl::SetForegroundColour(wxColour const& colour)
{
    // The base class answers false when the colour is the same as before, and then the inner
    // windows are left alone.
    if (!wxControl::SetForegroundColour(colour)) return false;
    if (m_mainWin) {
        m_mainWin->SetForegroundColour(colour);
        m_mainWin->SetDirty();
    }
    if (m_headerWin) m_headerWin->SetForegroundColour(colour);
    return true;
}

bool wxVeskListCtrl::SetFont(wxFont const& font)
{
    if (!wxControl::SetFont(font)) return false;
    if (m_mainWin) {
        m_mainWin->SetFont(font);
        m_mainWin->SetDirty();
    }
    if (m_headerWin) {
        m_headerWin->SetFont(font);
        // The native header height can depend on the font, so it is measured again; a different
        // height also moves the item area.
        CalculateAndSetHeaderHeight();
    }
    Refresh();
    return true;
}

bool wxVeskListCtrl::SetCursor(wxCursor const& cursor)
{
    return m_mainWin ? m_mainWin->SetCursor(cursor) : false;
}

#if wxUSE_DRAG_AND_DROP
void wxVeskListCtrl::SetDropTarget(wxDropTarget* dropTarget)
{
    if (m_mainWin)
        m_mainWin->SetDropTarget(dropTarget);
    else
        delete dropTarget; // the window takes ownership of the target
}

wxDropTarget* wxVeskListCtrl::GetDropTarget() const
{
    return m_mainWin ? m_mainWin->GetDropTarget() : nullptr;
}
#endif

bool wxVeskListCtrl::DoPopupMenu(wxMenu* menu, int x, int y)
{
    if (!m_mainWin) return false;
    wxPoint at(x, y);
    // The item area starts below the header, so the point is shifted to its coordinates: with a
    // header height of 24, (10, 40) becomes (10, 15). wxDefaultPosition must stay unshifted, or it
    // would turn into an ordinary point.
    if (at != wxDefaultPosition) at -= m_mainWin->GetPosition(); // wxDefaultPosition: at the pointer
    return m_mainWin->PopupMenu(menu, at);
}

void wxVeskListCtrl::SetFocus()
{
    if (m_mainWin && FindFocus() != this) m_mainWin->SetFocus();
}

void wxVeskListCtrl::Refresh(bool eraseBackground, wxRect const* rect)
{
    if (!rect) {
        if (m_headerWin) m_headerWin->Refresh(eraseBackground);
        if (m_mainWin) m_mainWin->Refresh(eraseBackground);
        return;
    }
    // The header and the item area cover the control, so a repaint has to be asked of each of them
    // for its own share of the rectangle.
    for (wxWindow* child : {static_cast<wxWindow*>(m_headerWin), static_cast<wxWindow*>(m_mainWin)}) {
        if (!child) continue;
        wxRect part = child->GetRect().Intersect(*rect);
        if (part.IsEmpty()) continue;
        // The share is still in the control's coordinates, while RefreshRect expects the child's.
        // With a header height of 24, a rectangle from y 20 with height 30 gives the header y 20
        // to 23, and the item area its y 25 to 49, which becomes 0 to 24.
        part.Offset(-child->GetPosition());
        child->RefreshRect(part, eraseBackground);
    }
}

wxSize wxVeskListCtrl::DoGetBestSize() const
{
    return wxSize(kBestWidth, kBestHeight);
}

// wxWindow calls this for the outermost of nested Freeze calls and DoThaw for the matching last
// Thaw, so the item area gets one balanced pair however deep the nesting is.
void wxVeskListCtrl::DoFreeze()
{
    if (m_mainWin) m_mainWin->FreezeArea();
}

void wxVeskListCtrl::DoThaw()
{
    if (m_mainWin) m_mainWin->ThawArea();
}

} // namespace QUORVANE
