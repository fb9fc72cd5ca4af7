/*
 * Joins a header window and a scrolled item window into one control. Create makes the item window
 * first, because the header takes a pointer to it, and then works out the header height, which
 * normally brings about the first layout. Column changes go to the header, rows and colours to the
 * item window, while a few row attributes are written straight into the row objects. Mouse and key
 * events are handed to the parent window's handler unless the control or that parent is being
 * destroyed.
 */
#include "treelist/TreeListCtrl.h"

#include <wx/dcclient.h>

#include <cstring>

namespace QUORVANE
{

wxIMPLEMENT_DYNAMIC_CLASS(wxTreeListCtrl, wxControl);

wxBEGIN_EVENT_TABLE(wxTreeListCtrl, wxControl) EVT_SIZE(wxTreeListCtrl::OnSize)
    EVT_MOUSE_EVENTS(wxTreeListCtrl::OnMouse) EVT_CHAR(wxTreeListCtrl::OnChar)
        EVT_KEY_DOWN(wxTreeListCtrl::OnKeyDown) EVT_KEY_UP(wxTreeListCtrl::OnKeyUp) wxEND_EVENT_TABLE()

            namespace
{

    // The id's opaque pointer is the row object itself, so an invalid id gives null and callers
    // test for that before use.
    wxTreeListItem* Item(wxTreeItemId const& id)
    {
        return static_cast<wxTreeListItem*>(id.m_pItem);
    }

    // Borders stay on the outer control; Create strips these flags from the item window, which
    // would otherwise draw a second border inside the first.
    constexpr long kBorderStyles =
        wxSIMPLE_BORDER | wxDOUBLE_BORDER | wxSUNKEN_BORDER | wxRAISED_BORDER | wxSTATIC_BORDER;

} // namespace

wxTreeListCtrl::wxTreeListCtrl(wxWindow* parent, wxWindowID id, wxPoint const& pos, wxSize const& size,
                               long style, bool tallRows, bool shiftedBackground, bool zoomBox,
                               wxValidator const& validator, wxString const& name)
    : m_tallRows(tallRows), m_shiftedBackground(shiftedBackground), m_zoomBox(zoomBox)
{
    // The three flags are already set by the initialiser list, as they must be: Create reads them
    // when it makes the item window.
    Create(parent, id, pos, size, style, validator, name);
}

wxTreeListCtrl::~wxTreeListCtrl()
{
    // From here on no event goes out: the owner's handlers must not see a half-destroyed control.
    SendDestroyEvent();
    // The item area outlives this part of the control: it must no longer reach it.
    if (m_main_win) m_main_win->m_owner = nullptr;
}

// A parent under destruction counts too, because its handlers must not run while it is being torn
// down.
bool wxTreeListCtrl::IsDying() const
{
    return IsBeingDeleted() || (GetParent() && GetParent()->IsBeingDeleted());
}

// True means the event was handed over, not that the parent's handler dealt with it: the result of
// ProcessEvent is dropped.
bool wxTreeListCtrl::PassToParent(wxEvent& event)
{
    if (IsDying() || !GetParent()) return false;
    GetParent()->GetEventHandler()->ProcessEvent(event);
    return true;
}

bool wxTreeListCtrl::Create(wxWindow* parent, wxWindowID id, wxPoint const& pos, wxSize const& size,
                            long style, wxValidator const& validator, wxString const& name)
{
    // Scrolling is the item window's work, so the outer control is created without the scroll
    // styles, while the item window still receives them.
    if (!wxControl::Create(parent, id, pos, size, style & ~(wxHSCROLL | wxVSCROLL), validator, name))
        return false;
    m_main_win = new wxTreeListMainWindow(this, -1, wxPoint(0, 0), size, style & ~kBorderStyles, m_tallRows,
                                          m_shiftedBackground, m_zoomBox, validator);
    m_header_win =
        new wxTreeListHeaderWindow(this, -1, m_main_win, wxPoint(0, 0), wxDefaultSize, wxTAB_TRAVERSAL);
    // m_headerHeight starts at 0, so a measured height counts as a change and the layout runs. If
    // the header was hidden beforehand, 0 equals 0 and the layout waits for a size event or a new
    // column.
    CalculateAndSetHeaderHeight();
    return true;
}

wxString wxTreeListCtrl::OnGetItemText(wxTreeItemData*, long) const
{
    // Blank for all rows, so a list with virtual texts needs a derived class that overrides this.
    return wxEmptyString;
}

int wxTreeListCtrl::OnCompareItems(wxTreeItemId const& item1, wxTreeItemId const& item2)
{
    // Keep the strings alive while their UTF-8 bytes are compared.
    wxString const text1 = m_main_win->GetItemText(item1);
    wxString const text2 = m_main_win->GetItemText(item2);
    // Byte order means that case counts and no language's sorting rules apply: "Zebra" comes
    // before "apple", as 0x5A is less than 0x61.
    return std::strcmp(text1.utf8_str().data(), text2.utf8_str().data());
}

// ---------------------------------------------------------------- layout

void wxTreeListCtrl::CalculateAndSetHeaderHeight()
{
    if (!m_header_win) return;
    int height = 0;
    if (!m_headerHidden) {
        wxCoord w = 0, h = 0, descent = 0;
        m_header_win->GetTextExtent("Hg", &w, &h, &descent);
        height = h + descent + 6;
    }
    // The measured height decides only whether a layout runs. DoHeaderLayout then replaces the
    // stored value with the fixed header height, or with 0 while the header is hidden.
    if (height != m_headerHeight) {
        m_headerHeight = height;
        DoHeaderLayout();
    }
}

void wxTreeListCtrl::DoHeaderLayout()
{
    // A size event or a call that comes before Create has made both windows ends here.
    if (!m_header_win || !m_main_win) return;
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    m_headerHeight = m_headerHidden ? 0 : kTreeListHeaderHeightPx;
    m_header_win->SetSize(0, 0, w, m_headerHeight);
    m_header_win->Refresh();
    // One pixel stays free above the items, also with the header hidden. With a 17 px header and a
    // client height of 300, the items start at 18 and get 282 px.
    m_main_win->SetSize(0, m_headerHeight + 1, w, h - m_headerHeight - 1);
}

void wxTreeListCtrl::OnSize(wxSizeEvent&)
{
    DoHeaderLayout();
}

wxSize wxTreeListCtrl::DoGetBestSize() const
{
    return wxSize(kBestSizePx, kBestSizePx);
}

// ---------------------------------------------------------------- forwarding to the parent

void wxTreeListCtrl::OnMouse(wxMouseEvent& event)
{
    // The event is not skipped, so it ends here whether or not the parent took it. The three key
    // handlers below work the same way.
    PassToParent(event);
}

void wxTreeListCtrl::OnChar(wxKeyEvent& event)
{
    PassToParent(event);
}

void wxTreeListCtrl::OnKeyDown(wxKeyEvent& event)
{
    PassToParent(event);
}

void wxTreeListCtrl::OnKeyUp(wxKeyEvent& event)
{
    PassToParent(event);
}

// ---------------------------------------------------------------- columns

void wxTreeListCtrl::AddColumn(wxTreeListColumnInfo const& column)
{
    m_header_win->AddColumn(column);
    // Adding at the end lays out both windows again; the other column changes only repaint the
    // header.
    DoHeaderLayout();
}

void wxTreeListCtrl::AddColumn(wxString const& text, int width, int alignment, int image, bool shown,
                               bool editable)
{
    AddColumn(wxTreeListColumnInfo(text, width, alignment, image, shown, editable));
}

void wxTreeListCtrl::InsertColumn(int index, wxTreeListColumnInfo const& column)
{
    m_header_win->InsertColumn(index, column);
    m_header_win->Refresh();
}

void wxTreeListCtrl::RemoveColumn(int index)
{
    m_header_win->RemoveColumn(index);
    m_header_win->Refresh();
}

void wxTreeListCtrl::RemoveAllColumns()
{
    m_header_win->RemoveAllColumns();
    m_header_win->Refresh();
}

void wxTreeListCtrl::SetColumn(int index, wxTreeListColumnInfo const& column)
{
    m_header_win->SetColumn(index, column);
    m_header_win->Refresh();
}

void wxTreeListCtrl::SetColumnWidth(int index, int width)
{
    m_header_win->SetColumnWidth(index, width);
    m_header_win->Refresh();
}

void wxTreeListCtrl::SetColumnText(int index, wxString const& text)
{
    m_header_win->SetColumnText(index, text);
    m_header_win->Refresh();
}

void wxTreeListCtrl::SetColumnImage(int index, int image)
{
    if (index < 0 || index >= GetColumnCount()) return;
    // The change is made on a copy and stored through SetColumn, so storing and repainting follow
    // one path. The shown and alignment setters do the same.
    wxTreeListColumnInfo column = m_header_win->GetColumn(index);
    SetColumn(index, column.SetImage(image));
}

void wxTreeListCtrl::SetColumnShown(int index, bool shown)
{
    if (index < 0 || index >= GetColumnCount()) return;
    wxTreeListColumnInfo column = m_header_win->GetColumn(index);
    SetColumn(index, column.SetShown(shown));
}

void wxTreeListCtrl::SetColumnAlignment(int index, int alignment)
{
    if (index < 0 || index >= GetColumnCount()) return;
    wxTreeListColumnInfo column = m_header_win->GetColumn(index);
    SetColumn(index, column.SetAlignment(alignment));
}

void wxTreeListCtrl::SetColumnEditable(int index, bool editable)
{
    if (index < 0 || index >= GetColumnCount()) return;
    // Changes the header's own column in place and, unlike the setters above, asks for no repaint.
    m_header_win->GetColumn(index).SetEditable(editable);
}

void wxTreeListCtrl::SetMainColumn(int column)
{
    // Before Create the column count is 0, so the range test also keeps a null m_main_win from
    // being used.
    if (column >= 0 && column < GetColumnCount()) m_main_win->SetMainColumn(column);
}

// ---------------------------------------------------------------- styles and window overrides

long wxTreeListCtrl::GetWindowStyleFlag() const
{
    long style = wxControl::GetWindowStyleFlag();
    // Create gave neither window the whole style: the outer one lacks the scroll flags, the item
    // window the border flags. The null test is needed because the toolkit can ask for the style
    // while the outer window is still being created.
    if (m_main_win) style |= m_main_win->GetWindowStyle();
    return style;
}

void wxTreeListCtrl::SetWindowStyle(long style)
{
    if (m_main_win) m_main_win->SetWindowStyle(style);
    wxControl::SetWindowStyleFlag(style);
}

void wxTreeListCtrl::SetFocus()
{
    if (m_main_win) m_main_win->SetFocus();
}

void wxTreeListCtrl::Refresh(bool erase, wxRect const* rect)
{
    if (m_main_win) m_main_win->Refresh(erase, rect);
    if (m_header_win) m_header_win->Refresh(erase, rect);
}

bool wxTreeListCtrl::SetBackgroundColour(wxColour const& colour)
{
    // The header keeps its own colours. Before the item window exists the colour is dropped and
    // the answer is false.
    return m_main_win ? m_main_win->SetBackgroundColour(colour) : false;
}

bool wxTreeListCtrl::SetForegroundColour(wxColour const& colour)
{
    return m_main_win ? m_main_win->SetForegroundColour(colour) : false;
}

bool wxTreeListCtrl::SetFont(wxFont const& font)
{
    if (m_header_win) {
        m_header_win->SetFont(font);
        // A new font can change the text height, so the header is measured again before it is
        // repainted.
        CalculateAndSetHeaderHeight();
        m_header_win->Refresh();
    }
    if (m_main_win) return m_main_win->SetFont(font);
    return false;
}

void wxTreeListCtrl::SetDropTarget(wxDropTarget* target)
{
    if (m_main_win) m_main_win->SetDropTarget(target);
}

wxTreeItemId wxTreeListCtrl::HitTest(wxPoint const& point, int& flags, int& column)
{
    // The item window starts below the header, so the point is converted by way of screen
    // coordinates: with a 17 px header, y 30 here is y 12 there.
    wxPoint const local = m_main_win->ScreenToClient(ClientToScreen(point));
    return m_main_win->HitTest(local, flags, column);
}

// ---------------------------------------------------------------- title-list additions

void wxTreeListCtrl::SetItemLabelText(wxTreeItemId const& item, wxString text)
{
    // Writes to the row object directly and asks for no repaint.
    if (Item(item)) Item(item)->m_labelText = text;
}

wxString wxTreeListCtrl::GetItemLabelText(wxTreeItemId const& item) const
{
    return Item(item) ? Item(item)->GetLabelText() : wxString();
}

void wxTreeListCtrl::SetCheck(wxTreeItemId const& itemId, bool checked)
{
    wxTreeListItem* item = Item(itemId);
    if (!item) return;
    item->m_checked = checked ? 1 : 0;
    // The check state doubles as the image index, so the normal image list must hold the unchecked
    // picture at 0 and the checked one at 1.
    item->SetImage(GetMainColumn(), checked ? 1 : 0, wxTreeItemIcon_Normal);
}

bool wxTreeListCtrl::IsChecked(wxTreeItemId const& item) const
{
    return Item(item) && Item(item)->m_checked != 0;
}

void wxTreeListCtrl::CheckAll()
{
    // The walk starts at the row after the root, so the root's own check state is left alone, and
    // it ends at the first invalid id.
    for (wxTreeItemId id = GetNext(GetRootItem()); id.IsOk(); id = GetNext(id))
        SetCheck(id, true);
}

void wxTreeListCtrl::UnCheckAll()
{
    for (wxTreeItemId id = GetNext(GetRootItem()); id.IsOk(); id = GetNext(id))
        SetCheck(id, false);
}

void wxTreeListCtrl::SetImageFlag(wxTreeItemId const& item, int flag)
{
    constexpr int kMarkImage = 4; // image of the normal list drawn at the row's left edge
    // Only -1 takes the mark away; any other value, 0 included, sets the same image.
    if (Item(item)) Item(item)->m_imageFlag = flag == -1 ? -1 : kMarkImage;
}

void wxTreeListCtrl::TagTopRoot(wxTreeItemId const& item)
{
    if (Item(item)) Item(item)->m_topRootTag = 1;
}

} // namespace QUORVANE
