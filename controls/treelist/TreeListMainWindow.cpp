// The item area's tree: construction, items, navigation, selection, expansion, deletion,
// sorting and searching.
#include "treelist/TreeListMainWindow.h"

#include "treelist/TreeListCtrl.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

namespace QUORVANE
{

// Holds the item tree of a multi-column tree control and carries out the operations on it:
// building, deleting, walking, selecting, expanding, sorting and searching. Callers pass
// wxTreeItemId handles, which are unwrapped to item pointers and tested for null before use.
// Changes that move rows mostly just set m_dirty, and code that needs row positions calls
// CalculatePositions() first when that flag is set. Selection, expansion and deletion report to
// the owning control through SendTreeEvent(), and the "changing" kinds of event can be vetoed
// before any state is touched. The window also keeps raw pointers to the current, shift, selected
// and dragged items, so deletion has to clear them before the memory goes.
wxIMPLEMENT_DYNAMIC_CLASS(wxTreeListMainWindow, wxScrolledWindow);

wxBEGIN_EVENT_TABLE(wxTreeListMainWindow, wxScrolled<wxWindow>) EVT_PAINT(wxTreeListMainWindow::OnPaint)
    EVT_MOUSE_EVENTS(wxTreeListMainWindow::OnMouse) EVT_CHAR(wxTreeListMainWindow::OnChar)
        EVT_KEY_DOWN(wxTreeListMainWindow::OnKeyDown) EVT_KEY_UP(wxTreeListMainWindow::OnKeyUp)
            EVT_SET_FOCUS(wxTreeListMainWindow::OnSetFocus) EVT_KILL_FOCUS(wxTreeListMainWindow::OnKillFocus)
                EVT_IDLE(wxTreeListMainWindow::OnIdle) EVT_SCROLLWIN(wxTreeListMainWindow::OnScroll)
                    EVT_MOUSE_CAPTURE_LOST(wxTreeListMainWindow::OnCaptureLost)
                        EVT_COMBOBOX(kTreeListZoomBoxId, wxTreeListMainWindow::OnBoxSel) wxEND_EVENT_TABLE()

                            namespace
{

    // The id stores an untyped pointer, so the cast is right only for ids that came from this kind
    // of tree. An invalid id holds null and yields null, which is why callers test the result
    // rather than the id.
    wxTreeListItem* Item(wxTreeItemId const& id)
    {
        return static_cast<wxTreeListItem*>(id.m_pItem);
    }

    // The sort in progress, so a comparison reaches the right item area.
    wxTreeListMainWindow* s_sortingWindow = nullptr;

} // namespace

// First half of two-step construction: fonts, brushes and timers are ready, but there is no window
// and no owner until Create() is called.
wxTreeListMainWindow::wxTreeListMainWindow()
{
    Init();
}

wxTreeListMainWindow::wxTreeListMainWindow(wxTreeListCtrl* parent, wxWindowID id, wxPoint const& pos,
                                           wxSize const& size, long style, bool tallRows,
                                           bool shiftedBackground, bool zoomBox, wxValidator const& validator,
                                           wxString const& name)
{
    // Has to come before Create(), which calls CalculateLineHeight() and so needs the fonts to be
    // set.
    Init();
    m_tallRows = tallRows;
    m_shiftedBackground = shiftedBackground;
    m_zoomBox = zoomBox;
    // Keeps the style as the caller gave it; Create() strips some of the tree bits from the style
    // that the window itself receives.
    m_flags = style;
    Create(parent, id, pos, size, style, validator, name);

    wxString const choices[] = {kZoomLetterbox, kZoomPanScan, kZoomFullScreen};
    // The box is a child of this window, so wxWidgets destroys it along with the window and the
    // destructor doesn't delete it. Its id is the one the event table binds to OnBoxSel. The count
    // passed below must match the length of the choices array.
    m_zoomModeBox = new wxComboBox(this, kTreeListZoomBoxId, kZoomLetterbox, wxDefaultPosition, wxDefaultSize,
                                   3, choices, wxCB_READONLY);
    m_zoomModeBox->Hide();
}

void wxTreeListMainWindow::Init()
{
    m_normalFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    m_boldFont = m_normalFont.Bold();
    m_dottedPen = wxPen(wxColour("grey"), 1, wxPENSTYLE_DOT);
    m_hilightBrush = wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    m_hilightUnfocusedBrush = wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
    m_dragTimer.SetOwner(this);
    m_findTimer.SetOwner(this);
}

bool wxTreeListMainWindow::Create(wxTreeListCtrl* parent, wxWindowID id, wxPoint const& pos,
                                  wxSize const& size, long style, wxValidator const& validator,
                                  wxString const& name)
{
    // The line and button bits are taken out of the native window style and wxTR_NO_LINES is put
    // in. wxWANTS_CHARS makes keys such as Tab and Enter reach the window's own key handlers
    // instead of being used for dialog navigation.
    long windowStyle = style & ~wxTR_LINES_AT_ROOT & ~wxTR_HAS_BUTTONS;
    windowStyle |= wxHSCROLL | wxVSCROLL | wxTR_NO_LINES | wxWANTS_CHARS;
    if (!wxScrolled<wxWindow>::Create(parent, id, pos, size, windowStyle, name)) return false;
    // With this style wxWidgets doesn't erase the background before a paint event, which avoids
    // flicker but leaves the paint handler to fill the whole exposed area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetValidator(validator);
    wxScrolled<wxWindow>::SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    // Until the owner is set GetColumnCount() returns 0 and SendTreeEvent() sends nothing, so no
    // root can be added before this point.
    m_owner = parent;
    m_main_column = 0;
    CalculateLineHeight();
    return true;
}

wxTreeListMainWindow::~wxTreeListMainWindow()
{
    // The timers name this window as their owner, so they are stopped before any of its state is
    // torn down.
    m_dragTimer.Stop();
    m_findTimer.Stop();
    // wxWidgets expects a window to give up the mouse capture before it is destroyed.
    if (HasCapture()) ReleaseMouse();
    DeleteRoot();
    // An image list is deleted here only if it was handed over through one of the Assign
    // functions. Lists passed to the Set functions, and the one from SetOurImageList(), remain the
    // caller's.
    if (m_ownsImageListNormal) delete m_imageListNormal;
    if (m_ownsImageListState) delete m_imageListState;
    if (m_ownsImageListButtons) delete m_imageListButtons;
}

bool wxTreeListMainWindow::OwnerAlive() const
{
    return m_owner && !m_owner->IsDying() && !IsBeingDeleted();
}

// Sends the event synchronously through the owner's handler chain, with the owner as its source,
// so applications see the outer control and not this inner window. A caller that wants to read the
// handler's answer passes its own event in filled; otherwise a local one is used. Returns true if
// a handler processed the event, and false if none did or the owner is going away.
bool wxTreeListMainWindow::SendTreeEvent(wxEventType type, wxTreeListItem* item, wxTreeListItem* oldItem,
                                         wxTreeEvent* filled)
{
    if (!OwnerAlive()) return false;
    wxTreeEvent local(type);
    wxTreeEvent& event = filled ? *filled : local;
    event.SetEventType(type);
    event.SetEventObject(m_owner);
    event.SetId(m_owner->GetId());
    event.SetItem(wxTreeItemId(item));
    if (oldItem) event.SetOldItem(wxTreeItemId(oldItem));
    return m_owner->GetEventHandler()->ProcessEvent(event);
}

// ---------------------------------------------------------------- items

wxTreeItemId wxTreeListMainWindow::AddRoot(wxString const& text, int image, int selectedImage,
                                           wxTreeItemData* data)
{
    // There can be one root at a time, and items are built with one text per column, so a tree
    // without columns refuses the root. The caller gets an invalid id in both cases.
    if (m_rootItem || GetColumnCount() == 0) return wxTreeItemId();
    m_dirty = true;
    wxArrayString texts;
    texts.Add(wxEmptyString, GetColumnCount());
    if (m_main_column < GetColumnCount()) texts[m_main_column] = text;
    m_rootItem = new wxTreeListItem(this, nullptr, texts, image, selectedImage, data);
    // Gives the client data the way back to its item, so the id is right as soon as the caller
    // receives it.
    if (data) data->SetId(wxTreeItemId(m_rootItem));
    // A hidden root has no row on which the user could open it. It is therefore made expanded from
    // the start; otherwise walks that respect expansion, such as GetNext() with fulltree false,
    // would stop at the root and never reach its children.
    if (IsFlagSet(wxTR_HIDE_ROOT)) {
        m_rootItem->m_hasPlus = true;
        m_rootItem->m_collapsed = false;
        m_curItem = nullptr; // the root's first child, of which there is none yet
    }
    return wxTreeItemId(m_rootItem);
}

// The common end of the append, prepend and insert calls. It creates one empty text per column,
// puts the given text in the main column, and links the new item into the parent's child list. An
// invalid parent yields an invalid id and nothing is created.
wxTreeItemId wxTreeListMainWindow::DoInsertItem(wxTreeItemId const& parentId, size_t index,
                                                wxString const& text, int image, int selectedImage,
                                                wxTreeItemData* data)
{
    wxTreeListItem* parent = Item(parentId);
    if (!parent) return wxTreeItemId();
    m_dirty = true;
    wxArrayString texts;
    texts.Add(wxEmptyString, GetColumnCount());
    if (m_main_column < GetColumnCount()) texts[m_main_column] = text;
    auto* item = new wxTreeListItem(this, parent, texts, image, selectedImage, data);
    if (data) data->SetId(wxTreeItemId(item));
    auto& children = parent->GetChildren();
    // An index past the end means append: with 4 children, index 9 becomes 4. Without the clamp
    // the iterator below would point outside the vector.
    index = std::min(index, children.size());
    children.insert(children.begin() + static_cast<long>(index), item);
    return wxTreeItemId(item);
}

wxTreeItemId wxTreeListMainWindow::AppendItem(wxTreeItemId const& parent, wxString const& text, int image,
                                              int selectedImage, wxTreeItemData* data)
{
    if (!Item(parent)) return wxTreeItemId();
    return DoInsertItem(parent, Item(parent)->GetChildren().size(), text, image, selectedImage, data);
}

wxTreeItemId wxTreeListMainWindow::PrependItem(wxTreeItemId const& parent, wxString const& text, int image,
                                               int selectedImage, wxTreeItemData* data)
{
    return DoInsertItem(parent, 0, text, image, selectedImage, data);
}

wxTreeItemId wxTreeListMainWindow::InsertItem(wxTreeItemId const& parent, size_t index, wxString const& text,
                                              int image, int selectedImage, wxTreeItemData* data)
{
    return DoInsertItem(parent, index, text, image, selectedImage, data);
}

wxTreeItemId wxTreeListMainWindow::InsertItem(wxTreeItemId const& parent, wxTreeItemId const& previous,
                                              wxString const& text, int image, int selectedImage,
                                              wxTreeItemData* data)
{
    wxTreeListItem* p = Item(parent);
    if (!p) return wxTreeItemId();
    auto const& children = p->GetChildren();
    auto it = std::find(children.begin(), children.end(), Item(previous));
    // The new item goes right after previous: found at position 2, it gives index 3. If previous
    // is not a child of this parent, the index is 0 and the item becomes the first child.
    size_t const index = it == children.end() ? 0 : static_cast<size_t>(it - children.begin()) + 1;
    return DoInsertItem(parent, index, text, image, selectedImage, data);
}

// Clears each remembered pointer that refers into the given branch, so that none is left dangling.
// With includeItem false the item itself may stay current or selected, which suits the case where
// just its children are removed. It must run while the branch still exists, because IsUnder() is
// called on the remembered items.
void wxTreeListMainWindow::ForgetItemsUnder(wxTreeListItem* item, bool includeItem)
{
    auto gone = [&](wxTreeListItem* p) { return p && p->IsUnder(item) && (includeItem || p != item); };
    if (gone(m_curItem)) m_curItem = nullptr;
    if (gone(m_shiftItem)) m_shiftItem = nullptr;
    if (gone(m_selectItem)) m_selectItem = nullptr;
    if (gone(m_dragItem)) m_dragItem = nullptr;
}

void wxTreeListMainWindow::SendDeleteEvent(wxTreeListItem* item)
{
    SendTreeEvent(wxEVT_TREE_DELETE_ITEM, item);
    // A handler may have made the item current again; it is gone all the same.
    ForgetItemsUnder(item, true);
}

// Removes an item and its whole branch. The root is refused here, since it has no parent list to
// be taken from; DeleteRoot() handles it.
void wxTreeListMainWindow::Delete(wxTreeItemId const& itemId)
{
    wxTreeListItem* item = Item(itemId);
    if (!item || item == m_rootItem) return;
    m_dirty = true;
    // A range from the deleted rows goes on from their parent.
    if (m_shiftItem && m_shiftItem->IsUnder(item)) m_shiftItem = item->GetItemParent();
    ForgetItemsUnder(item, true);
    auto& siblings = item->GetItemParent()->GetChildren();
    // The item leaves its parent's list before the event goes out, so a handler that walks the
    // tree no longer meets it. The object itself is still alive then, and the handler can read its
    // text and data.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    SendDeleteEvent(item);
    item->DeleteChildren(this);
    delete item;
    HideZoomBox();
}

void wxTreeListMainWindow::DeleteChildren(wxTreeItemId const& itemId)
{
    wxTreeListItem* item = Item(itemId);
    if (!item) return;
    m_dirty = true;
    // The item itself survives, so it may remain the current or selected one.
    ForgetItemsUnder(item, false);
    item->DeleteChildren(this);
    HideZoomBox();
}

void wxTreeListMainWindow::DeleteRoot()
{
    if (!m_rootItem) return;
    m_dirty = true;
    wxTreeListItem* root = m_rootItem;
    // The event is sent while the root and its children still exist. m_rootItem is reset only
    // after the children are gone, and before the root object is freed.
    SendDeleteEvent(root);
    ForgetItemsUnder(root, true);
    root->DeleteChildren(this);
    m_rootItem = nullptr;
    delete root;
}

wxString wxTreeListMainWindow::GetItemText(wxTreeItemId const& item) const
{
    return GetItemText(item, m_main_column);
}

wxString wxTreeListMainWindow::GetItemText(wxTreeItemId const& itemId, int column) const
{
    wxTreeListItem const* item = Item(itemId);
    return item ? item->GetText(column) : wxString();
}

void wxTreeListMainWindow::SetItemText(wxTreeItemId const& itemId, int column, wxString const& text)
{
    wxTreeListItem* item = Item(itemId);
    if (!item) return;
    item->SetText(column, text);
    // Measuring text needs a device context, and this can run outside a paint event. The item is
    // measured again and its line repainted without marking the whole layout dirty.
    wxClientDC dc(this);
    CalculateSize(item, dc);
    RefreshLine(item);
}

int wxTreeListMainWindow::GetItemImage(wxTreeItemId const& itemId, int column, wxTreeItemIcon which) const
{
    wxTreeListItem const* item = Item(itemId);
    return item ? item->GetImage(column, which) : -1;
}

void wxTreeListMainWindow::SetItemImage(wxTreeItemId const& itemId, int column, int image,
                                        wxTreeItemIcon which)
{
    // An image can change the width of the item, so it is measured again before the repaint, as
    // for a new text.
    wxTreeListItem* item = Item(itemId);
    if (!item) return;
    item->SetImage(column, image, which);
    wxClientDC dc(this);
    CalculateSize(item, dc);
    RefreshLine(item);
}

wxTreeItemData* wxTreeListMainWindow::GetItemData(wxTreeItemId const& item) const
{
    return Item(item) ? Item(item)->GetData() : nullptr;
}

void wxTreeListMainWindow::SetItemData(wxTreeItemId const& item, wxTreeItemData* data)
{
    if (Item(item)) Item(item)->SetData(data);
}

// Lets an item show as expandable before it has children. Expand() goes by HasPlus() and not by
// the child list, so a handler of the expanding event can add the children when they are first
// wanted.
void wxTreeListMainWindow::SetItemHasChildren(wxTreeItemId const& itemId, bool has)
{
    wxTreeListItem* item = Item(itemId);
    if (!item) return;
    item->m_hasPlus = has;
    RefreshLine(item);
}

void wxTreeListMainWindow::SetItemBold(wxTreeItemId const& itemId, bool bold)
{
    wxTreeListItem* item = Item(itemId);
    // Leaves early when nothing changes, which saves a repaint.
    if (!item || item->m_bold == bold) return;
    item->m_bold = bold;
    RefreshLine(item);
}

bool wxTreeListMainWindow::IsBold(wxTreeItemId const& item) const
{
    return Item(item) && Item(item)->IsBold();
}

void wxTreeListMainWindow::SetItemTextColour(wxTreeItemId const& itemId, wxColour const& colour)
{
    if (wxTreeListItem* item = Item(itemId)) {
        item->Attr()->SetTextColour(colour);
        RefreshLine(item);
    }
}

void wxTreeListMainWindow::SetItemBackgroundColour(wxTreeItemId const& itemId, wxColour const& colour)
{
    if (wxTreeListItem* item = Item(itemId)) {
        item->Attr()->SetBackgroundColour(colour);
        RefreshLine(item);
    }
}

void wxTreeListMainWindow::SetItemFont(wxTreeItemId const& itemId, wxFont const& font)
{
    if (wxTreeListItem* item = Item(itemId)) {
        item->Attr()->SetFont(font);
        RefreshLine(item);
    }
}

wxColour wxTreeListMainWindow::GetItemTextColour(wxTreeItemId const& item) const
{
    return Item(item) ? Item(item)->Attr()->GetTextColour() : wxColour();
}

wxColour wxTreeListMainWindow::GetItemBackgroundColour(wxTreeItemId const& item) const
{
    return Item(item) ? Item(item)->Attr()->GetBackgroundColour() : wxColour();
}

wxFont wxTreeListMainWindow::GetItemFont(wxTreeItemId const& item) const
{
    return Item(item) ? GetItemFont(Item(item)) : wxFont();
}

// A valid font set on the item wins over the bold flag: an item with its own font keeps that font
// even when marked bold. Without one, the flag chooses between the window's two shared fonts.
wxFont wxTreeListMainWindow::GetItemFont(wxTreeListItem const* item) const
{
    wxTreeItemAttr const* attr = item->GetAttributes();
    if (attr && attr->HasFont() && attr->GetFont().IsOk()) return attr->GetFont();
    return item->IsBold() ? m_boldFont : m_normalFont;
}

void wxTreeListMainWindow::SetItemHeight(wxTreeItemId const& item, int const& height)
{
    if (Item(item)) Item(item)->m_height = height;
}

int wxTreeListMainWindow::GetItemHeight(wxTreeItemId const& item) const
{
    return Item(item) ? Item(item)->m_height : -1;
}

bool wxTreeListMainWindow::IsExpanded(wxTreeItemId const& item) const
{
    return Item(item) && Item(item)->IsExpanded();
}

// Asks whether the item counts as expandable, not whether its child list is filled, so it can be
// true for an item marked through SetItemHasChildren().
bool wxTreeListMainWindow::HasChildren(wxTreeItemId const& item) const
{
    return Item(item) && Item(item)->HasPlus();
}

bool wxTreeListMainWindow::IsSelected(wxTreeItemId const& item) const
{
    return Item(item) && Item(item)->IsSelected();
}

int wxTreeListMainWindow::GetCount() const
{
    return m_rootItem ? m_rootItem->GetChildrenCount(true) : 0;
}

int wxTreeListMainWindow::GetChildrenCount(wxTreeItemId const& item, bool recursive) const
{
    return Item(item) ? Item(item)->GetChildrenCount(recursive) : 0;
}

// The header window is the one source for the number of columns. A missing owner or header counts
// as 0 columns, which AddRoot() treats as not ready.
int wxTreeListMainWindow::GetColumnCount() const
{
    return m_owner && m_owner->GetHeaderWindow() ? m_owner->GetHeaderWindow()->GetColumnCount() : 0;
}

// The new item is stored first, then both lines are refreshed, so the old one is redrawn without
// the mark and the new one with it. An invalid id just clears the mark.
void wxTreeListMainWindow::SetDragItem(wxTreeItemId const& item)
{
    wxTreeListItem* old = m_dragItem;
    m_dragItem = Item(item);
    if (old) RefreshLine(old);
    if (m_dragItem) RefreshLine(m_dragItem);
}

// ---------------------------------------------------------------- navigation

wxTreeItemId wxTreeListMainWindow::GetItemParent(wxTreeItemId const& item) const
{
    return Item(item) ? wxTreeItemId(Item(item)->GetItemParent()) : wxTreeItemId();
}

namespace
{

// The cookie of a child walk is the index of the child last returned, kept in a pointer-sized
// value. It is not an address and must not be dereferenced.
long CookieIndex(wxTreeItemIdValue cookie)
{
    return reinterpret_cast<long>(cookie);
}

wxTreeItemIdValue IndexCookie(long index)
{
    return reinterpret_cast<wxTreeItemIdValue>(index);
}

} // namespace

// Starts a forward walk. The cookie is set to 0 even when there is no child, so the caller never
// carries an uninitialised value onward.
wxTreeItemId wxTreeListMainWindow::GetFirstChild(wxTreeItemId const& item, wxTreeItemIdValue& cookie) const
{
    cookie = IndexCookie(0);
    if (!Item(item) || Item(item)->GetChildren().empty()) return wxTreeItemId();
    return wxTreeItemId(Item(item)->GetChildren()[0]);
}

wxTreeItemId wxTreeListMainWindow::GetNextChild(wxTreeItemId const& item, wxTreeItemIdValue& cookie) const
{
    if (!Item(item)) return wxTreeItemId();
    auto const& children = Item(item)->GetChildren();
    // The cookie moves on only when a child is returned. With 3 children it goes 0, 1, 2; the next
    // call computes 3, returns an invalid id and leaves the cookie at 2, so calling again gives
    // the same answer. Children added or removed during the walk shift the indices under it.
    long const next = CookieIndex(cookie) + 1;
    if (next < 0 || next >= static_cast<long>(children.size())) return wxTreeItemId();
    cookie = IndexCookie(next);
    return wxTreeItemId(children[next]);
}

wxTreeItemId wxTreeListMainWindow::GetPrevChild(wxTreeItemId const& item, wxTreeItemIdValue& cookie) const
{
    if (!Item(item)) return wxTreeItemId();
    auto const& children = Item(item)->GetChildren();
    long const prev = CookieIndex(cookie) - 1;
    if (prev < 0 || prev >= static_cast<long>(children.size())) return wxTreeItemId();
    cookie = IndexCookie(prev);
    return wxTreeItemId(children[prev]);
}

// Starts a backward walk by setting the cookie to the last index, ready for GetPrevChild(). With
// no children the cookie is left as it was.
wxTreeItemId wxTreeListMainWindow::GetLastChild(wxTreeItemId const& item, wxTreeItemIdValue& cookie) const
{
    if (!Item(item) || Item(item)->GetChildren().empty()) return wxTreeItemId();
    auto const& children = Item(item)->GetChildren();
    cookie = IndexCookie(static_cast<long>(children.size()) - 1);
    return wxTreeItemId(children.back());
}

namespace
{

// Finds the item in its parent's list and moves by step, 1 for the next and -1 for the previous.
// Returns null for a null item, for the root, and when the step leaves the list. The search is
// linear in the number of siblings.
wxTreeListItem* Sibling(wxTreeListItem* item, int step)
{
    wxTreeListItem* parent = item ? item->GetItemParent() : nullptr;
    if (!parent) return nullptr;
    auto const& siblings = parent->GetChildren();
    auto it = std::find(siblings.begin(), siblings.end(), item);
    long const index = (it - siblings.begin()) + step;
    if (index < 0 || index >= static_cast<long>(siblings.size())) return nullptr;
    return siblings[index];
}

// The next sibling of the item or of its nearest ancestor that has one.
wxTreeListItem* NextUp(wxTreeListItem* item, int step)
{
    for (wxTreeListItem* p = item; p; p = p->GetItemParent())
        if (wxTreeListItem* sibling = Sibling(p, step)) return sibling;
    return nullptr;
}

} // namespace

wxTreeItemId wxTreeListMainWindow::GetNextSibling(wxTreeItemId const& item) const
{
    return wxTreeItemId(Sibling(Item(item), 1));
}

wxTreeItemId wxTreeListMainWindow::GetPrevSibling(wxTreeItemId const& item) const
{
    return wxTreeItemId(Sibling(Item(item), -1));
}

// Steps through the tree in the order the rows appear: first into the children, then to the next
// sibling, then to the next sibling of the nearest ancestor that has one. With fulltree false, the
// children of a collapsed item are passed over. After the last item the id is invalid.
wxTreeItemId wxTreeListMainWindow::GetNext(wxTreeItemId const& itemId, bool fulltree) const
{
    wxTreeListItem* item = Item(itemId);
    if (!item) return wxTreeItemId();
    if ((fulltree || item->IsExpanded()) && item->HasChildren())
        return wxTreeItemId(item->GetChildren().front());
    return wxTreeItemId(NextUp(item, 1));
}

wxTreeItemId wxTreeListMainWindow::GetPrev(wxTreeItemId const& itemId, bool fulltree) const
{
    wxTreeListItem* item = Item(itemId);
    if (!item) return wxTreeItemId();
    if ((fulltree || item->IsExpanded()) && item->HasChildren())
        return wxTreeItemId(item->GetChildren().back());
    return wxTreeItemId(NextUp(item, -1));
}

// The walk starts after the root, so the root itself is never the result, whether it is hidden or
// not.
wxTreeItemId wxTreeListMainWindow::GetFirstExpandedItem() const
{
    return GetNextExpanded(wxTreeItemId(m_rootItem));
}

wxTreeItemId wxTreeListMainWindow::GetNextExpanded(wxTreeItemId const& item) const
{
    return GetNext(item, false);
}

wxTreeItemId wxTreeListMainWindow::GetPrevExpanded(wxTreeItemId const& item) const
{
    return GetPrev(item, false);
}

wxTreeItemId wxTreeListMainWindow::GetFirstVisibleItem(bool fullRow) const
{
    return GetNextVisible(wxTreeItemId(m_rootItem), fullRow);
}

// Examines the items after the given one, not the item itself, and doesn't enter collapsed
// branches.
wxTreeItemId wxTreeListMainWindow::GetNextVisible(wxTreeItemId const& item, bool fullRow) const
{
    for (wxTreeItemId id = GetNext(item, false); id.IsOk(); id = GetNext(id, false))
        if (IsVisible(id, fullRow)) return id;
    return wxTreeItemId();
}

wxTreeItemId wxTreeListMainWindow::GetPrevVisible(wxTreeItemId const& item, bool fullRow) const
{
    for (wxTreeItemId id = GetPrev(item, true); id.IsOk(); id = GetPrev(id, true))
        if (IsVisible(id, fullRow)) return id;
    return wxTreeItemId();
}

// ---------------------------------------------------------------- selection

void wxTreeListMainWindow::SelectItem(wxTreeItemId const& itemId, wxTreeItemId const& lastId,
                                      bool unselectOthers)
{
    wxTreeListItem* item = Item(itemId);
    if (!item) return;
    // A single-selection tree may not keep an older selection, whatever the caller asked for.
    if (!IsFlagSet(wxTR_MULTIPLE)) unselectOthers = true;

    wxTreeEvent event(wxEVT_TREE_SEL_CHANGING);
    // A veto counts only if a handler processed the event. Nothing has been changed yet at this
    // point, so returning leaves the old selection intact.
    if (SendTreeEvent(wxEVT_TREE_SEL_CHANGING, item, m_curItem, &event) && !event.IsAllowed()) return;

    bool allUnselected = false;
    if (unselectOthers) {
        // A multiple-selection tree must be searched in full, as highlights can be anywhere. In a
        // single-selection tree m_selectItem names the one highlighted item, so Unselect() needs
        // no walk.
        if (IsFlagSet(wxTR_MULTIPLE)) {
            UnselectAll();
            allUnselected = true;
        } else {
            Unselect();
        }
    }

    wxTreeListItem* last = Item(lastId);
    if (last && last != item) {
        if (!allUnselected) UnselectAll();
        // The comparison below relies on m_y, which is out of date after items were added,
        // removed, expanded or sorted.
        if (m_dirty) CalculatePositions();
        // The tagging runs downwards only, so the two ends are put in screen order first. With
        // item at y 120 and last at y 40, last becomes the upper end.
        wxTreeListItem* upper = item->m_y < last->m_y ? item : last;
        wxTreeListItem* lower = upper == item ? last : item;
        // The first call covers the upper item and its open branch. If the lower end isn't in
        // there, the second goes on through the rows that follow.
        if (!TagAllChildrenUntilLast(upper, lower)) TagNextChildren(upper, lower);
    } else {
        // If the others were cleared just before, this item was cleared too, so the toggle turns
        // it on even if it had been selected already.
        item->m_highlighted = !item->m_highlighted;
        RefreshLine(item);
        if (unselectOthers) m_selectItem = item->m_highlighted ? item : nullptr;
    }

    wxTreeEvent changed(wxEVT_TREE_SEL_CHANGED);
    SendTreeEvent(wxEVT_TREE_SEL_CHANGED, item, m_curItem, &changed);
}

// Highlights an item and then its open descendants in row order, and stops as soon as last has
// been highlighted. The true result is passed up through the recursion so that no later row is
// touched.
bool wxTreeListMainWindow::TagAllChildrenUntilLast(wxTreeListItem* crt, wxTreeListItem* last)
{
    crt->m_highlighted = true;
    RefreshLine(crt);
    if (crt == last) return true;
    if (!crt->HasChildren() || !crt->IsExpanded()) return false;
    for (wxTreeListItem* child : crt->GetChildren())
        if (TagAllChildrenUntilLast(child, last)) return true;
    return false;
}

// Continues a range after crt: it tags the siblings that follow, then climbs to the parent and
// does the same there. Take A with a1 and a2, then B with b1, all open, and a range from a1 to b1:
// a2 is tagged first, then the step up to A leads to B and b1, where it ends.
bool wxTreeListMainWindow::TagNextChildren(wxTreeListItem* crt, wxTreeListItem* last)
{
    wxTreeListItem* parent = crt->GetItemParent();
    if (!parent) return TagAllChildrenUntilLast(crt, last);
    bool const hiddenRoot = parent == m_rootItem && IsFlagSet(wxTR_HIDE_ROOT);
    if (hiddenRoot || (parent->HasChildren() && parent->IsExpanded())) {
        auto const& siblings = parent->GetChildren();
        auto it = std::find(siblings.begin(), siblings.end(), crt);
        for (++it; it != siblings.end(); ++it)
            if (TagAllChildrenUntilLast(*it, last)) return true;
    }
    return TagNextChildren(parent, last);
}

void wxTreeListMainWindow::Unselect()
{
    HideZoomBox();
    if (m_selectItem) {
        m_selectItem->m_highlighted = false;
        RefreshLine(m_selectItem);
        m_selectItem = nullptr;
    }
}

// Also goes into collapsed branches, since an item keeps its highlight when its parent is closed.
// m_selectItem is dropped together with the highlight it stands for.
void wxTreeListMainWindow::UnselectAllChildren(wxTreeListItem* item)
{
    if (item->m_highlighted) {
        item->m_highlighted = false;
        RefreshLine(item);
        if (item == m_selectItem) m_selectItem = nullptr;
    }
    for (wxTreeListItem* child : item->GetChildren())
        UnselectAllChildren(child);
}

void wxTreeListMainWindow::UnselectAll()
{
    if (m_rootItem) UnselectAllChildren(m_rootItem);
    HideZoomBox();
}

void wxTreeListMainWindow::SelectAll()
{
    if (!IsFlagSet(wxTR_MULTIPLE) || !m_rootItem || !m_rootItem->HasChildren()) return;
    wxTreeEvent event(wxEVT_TREE_SEL_CHANGING);
    if (SendTreeEvent(wxEVT_TREE_SEL_CHANGING, m_rootItem, m_curItem, &event) && !event.IsAllowed()) return;
    if (m_dirty) CalculatePositions();
    // Treats the first and last children of the root as the two ends of a range and tags it as
    // SelectItem() does. The events name the root as their item.
    wxTreeListItem* first = m_rootItem->GetChildren().front();
    wxTreeListItem* last = m_rootItem->GetChildren().back();
    if (!TagAllChildrenUntilLast(first, last)) TagNextChildren(first, last);
    SendTreeEvent(wxEVT_TREE_SEL_CHANGED, m_rootItem, m_curItem);
    HideZoomBox();
}

void wxTreeListMainWindow::FillArray(wxTreeListItem* item, wxArrayTreeItemIds& array) const
{
    if (item->IsSelected()) array.Add(wxTreeItemId(item));
    for (wxTreeListItem* child : item->GetChildren())
        FillArray(child, array);
}

// Rebuilds the array from the highlight flags in tree order, and discards what the caller had in
// it. Selected items inside collapsed branches are included.
size_t wxTreeListMainWindow::GetSelections(wxArrayTreeItemIds& array) const
{
    array.Empty();
    if (m_rootItem) FillArray(m_rootItem, array);
    return array.GetCount();
}

// ---------------------------------------------------------------- expansion

void wxTreeListMainWindow::Expand(wxTreeItemId const& itemId)
{
    wxTreeListItem* item = Item(itemId);
    if (!item || !item->HasPlus() || item->IsExpanded()) return;
    wxTreeEvent event(wxEVT_TREE_ITEM_EXPANDING);
    if (SendTreeEvent(wxEVT_TREE_ITEM_EXPANDING, item, nullptr, &event) && !event.IsAllowed()) return;
    item->m_collapsed = false;
    m_dirty = true;
    SendTreeEvent(wxEVT_TREE_ITEM_EXPANDED, item);
}

void wxTreeListMainWindow::Collapse(wxTreeItemId const& itemId)
{
    wxTreeListItem* item = Item(itemId);
    if (!item || !item->HasPlus() || !item->IsExpanded()) return;
    wxTreeEvent event(wxEVT_TREE_ITEM_COLLAPSING);
    if (SendTreeEvent(wxEVT_TREE_ITEM_COLLAPSING, item, nullptr, &event) && !event.IsAllowed()) return;
    item->m_collapsed = true;
    m_dirty = true;
    SendTreeEvent(wxEVT_TREE_ITEM_COLLAPSED, item);
}

void wxTreeListMainWindow::Toggle(wxTreeItemId const& item)
{
    if (IsExpanded(item))
        Collapse(item);
    else
        Expand(item);
}

void wxTreeListMainWindow::ExpandAll(wxTreeItemId const& itemId)
{
    // Does nothing if the item is already open, but the walk below still goes on into its
    // children. If a handler vetoes the expansion, the item stays closed and its branch is left
    // alone.
    Expand(itemId);
    wxTreeListItem* item = Item(itemId);
    if (!item || !item->IsExpanded()) return;
    // A handler may change the children while they expand: walk a copy.
    wxArrayTreeListItems const children = item->GetChildren();
    for (wxTreeListItem* child : children)
        ExpandAll(wxTreeItemId(child));
}

// ---------------------------------------------------------------- sorting and searching

int wxTreeListMainWindow::OnCompareItems(wxTreeItemId const& item1, wxTreeItemId const& item2)
{
    return m_owner->OnCompareItems(item1, item2);
}

// Sorts the direct children only, not deeper levels. Items that compare equal may change places,
// because std::sort isn't stable, and the comparison must give consistent answers throughout the
// sort.
void wxTreeListMainWindow::SortChildren(wxTreeItemId const& itemId)
{
    wxTreeListItem* item = Item(itemId);
    // A sort already under way, in this window or another, makes the call return without sorting.
    // This keeps a comparison from starting a nested sort that would replace s_sortingWindow.
    if (!item || item->GetChildren().size() <= 1 || s_sortingWindow) return;
    m_dirty = true;
    s_sortingWindow = this;
    auto& children = item->GetChildren();
    std::sort(children.begin(), children.end(), [](wxTreeListItem* a, wxTreeListItem* b) {
        return s_sortingWindow->OnCompareItems(wxTreeItemId(a), wxTreeItemId(b)) < 0;
    });
    // Must be reset, or each later sort would be refused by the test above.
    s_sortingWindow = nullptr;
}

// Searches from the item after the start to the end, then from the top back to the start, which
// itself isn't tested. With A, B, C and a start at B, it tests C and then A. An invalid start
// means a single pass from the top.
wxTreeItemId wxTreeListMainWindow::FindItem(wxTreeItemId const& startId, wxString const& text, int mode)
{
    auto walk = [&](wxTreeItemId const& id) {
        // If several walk flags are set, siblings go before visible and visible before expanded.
        // With none of them the whole tree is walked, collapsed branches included.
        if (mode & kFindSiblings) return GetNextSibling(id);
        if (mode & kFindVisible) return GetNextVisible(id, false);
        if (mode & kFindExpanded) return GetNextExpanded(id);
        return GetNext(id, true);
    };
    auto top = [&]() {
        wxTreeItemId root(m_rootItem);
        // A hidden root has no row and can't be a useful match, so the search begins at its first
        // child.
        if (m_rootItem && IsFlagSet(wxTR_HIDE_ROOT)) {
            wxTreeItemIdValue cookie;
            return GetFirstChild(root, cookie);
        }
        return root;
    };
    auto matches = [&](wxTreeListItem* item) {
        wxString itemText = item->GetText(m_main_column);
        // The item's text is cut to the length of the search text and then compared whole:
        // searching for "Rep" cuts "Report" to "Rep", which matches.
        if (mode & kFindPrefix) itemText = itemText.Left(text.Length());
        return (mode & kFindNoCase) ? itemText.CmpNoCase(text) == 0 : itemText == text;
    };

    wxTreeListItem* start = Item(startId);
    wxTreeItemId id = start ? walk(startId) : wxTreeItemId();
    if (!id.IsOk()) id = top();
    // Wrap to the top at most once: the start may lie where the walk never comes.
    bool wrapped = !start;
    while (id.IsOk() && Item(id) != start) {
        if (matches(Item(id))) return id;
        id = walk(id);
        if (!id.IsOk() && !wrapped) {
            wrapped = true;
            id = top();
        }
    }
    return wxTreeItemId();
}

// ---------------------------------------------------------------- image lists, fonts, colours

void wxTreeListMainWindow::SetImageList(wxImageList* imageList)
{
    if (m_ownsImageListNormal) delete m_imageListNormal;
    m_imageListNormal = imageList;
    m_ownsImageListNormal = false;
    m_dirty = true;
    CalculateLineHeight();
}

void wxTreeListMainWindow::SetStateImageList(wxImageList* imageList)
{
    if (m_ownsImageListState) delete m_imageListState;
    m_imageListState = imageList;
    m_ownsImageListState = false;
}

void wxTreeListMainWindow::SetButtonsImageList(wxImageList* imageList)
{
    if (m_ownsImageListButtons) delete m_imageListButtons;
    m_imageListButtons = imageList;
    m_ownsImageListButtons = false;
    m_dirty = true;
    CalculateLineHeight();
}

void wxTreeListMainWindow::AssignImageList(wxImageList* imageList)
{
    // The Set call comes first because it releases the old list and clears the ownership flag;
    // setting the flag earlier would be undone. The other two Assign functions depend on the same
    // order.
    SetImageList(imageList);
    m_ownsImageListNormal = true;
}

void wxTreeListMainWindow::AssignStateImageList(wxImageList* imageList)
{
    SetStateImageList(imageList);
    m_ownsImageListState = true;
}

void wxTreeListMainWindow::AssignButtonsImageList(wxImageList* imageList)
{
    SetButtonsImageList(imageList);
    m_ownsImageListButtons = true;
}

void wxTreeListMainWindow::SetOurImageList(wxImageList* imageList)
{
    m_imageListOur = imageList;
}

void wxTreeListMainWindow::SetWindowStyleFlag(long style)
{
    wxScrolled<wxWindow>::SetWindowStyleFlag(style);
    m_dirty = true;
}

bool wxTreeListMainWindow::SetFont(wxFont const& font)
{
    wxScrolled<wxWindow>::SetFont(font);
    // Items without a font of their own use these two fonts, so both are replaced together and the
    // line height is measured from them again.
    m_normalFont = font;
    m_boldFont = font.Bold();
    CalculateLineHeight();
    return true;
}

bool wxTreeListMainWindow::SetBackgroundColour(wxColour const& colour)
{
    // The base class returns false when the colour doesn't change, and then no repaint is needed.
    if (!wxScrolled<wxWindow>::SetBackgroundColour(colour)) return false;
    Refresh();
    return true;
}

bool wxTreeListMainWindow::SetForegroundColour(wxColour const& colour)
{
    if (!wxScrolled<wxWindow>::SetForegroundColour(colour)) return false;
    Refresh();
    return true;
}

// A button image list is enough to turn buttons on, even when neither style flag is set.
bool wxTreeListMainWindow::HasButtons() const
{
    return m_imageListButtons || IsFlagSet(wxTR_HAS_BUTTONS) || IsFlagSet(wxTR_TWIST_BUTTONS);
}

void wxTreeListMainWindow::SetIndent(unsigned indent)
{
    // Smaller values are raised to kTreeListMinIndentPx, so an indent of 0 gives that minimum.
    m_indent = std::max<unsigned>(indent, kTreeListMinIndentPx);
    m_dirty = true;
}

void wxTreeListMainWindow::SetLineSpacing(unsigned spacing)
{
    m_linespacing = spacing;
    m_dirty = true;
    CalculateLineHeight();
}

// Stopping a wxTimer fires no event; the timers simply no longer count as running, as if their
// interval had passed.
void wxTreeListMainWindow::ExpireTimersForTest()
{
    m_dragTimer.Stop();
    m_findTimer.Stop();
}

} // namespace QUORVANE
