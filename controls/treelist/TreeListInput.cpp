// The item area's hit testing, mouse, keyboard and focus handling.
#include "treelist/TreeListCtrl.h"

namespace QUORVANE
{

namespace
{

wxTreeListItem* Item(wxTreeItemId const& id)
{
    // An invalid id holds a null pointer, so a failed sibling lookup or search comes out as
    // nullptr and can be tested directly.
    return static_cast<wxTreeListItem*>(id.m_pItem);
}

} // namespace

// Takes a point in window coordinates. A point outside the window yields an invalid id with only
// the direction bits set, for example both TOLEFT and ABOVE beyond the upper left corner.
wxTreeItemId wxTreeListMainWindow::HitTest(wxPoint const& point, int& flags, int& column)
{
    flags = 0;
    column = -1;
    wxSize const size = GetSize();
    if (point.x < 0) flags |= wxTREE_HITTEST_TOLEFT;
    if (point.x > size.x) flags |= wxTREE_HITTEST_TORIGHT;
    if (point.y < 0) flags |= wxTREE_HITTEST_ABOVE;
    if (point.y > size.y) flags |= wxTREE_HITTEST_BELOW;
    if (flags) return wxTreeItemId();
    if (!m_rootItem) {
        flags = wxTREE_HITTEST_NOWHERE;
        return wxTreeItemId();
    }
    // The row search relies on stored positions, so stale ones must be recomputed first.
    if (m_dirty) CalculatePositions();
    wxPoint logical = CalcUnscrolledPosition(point);
    wxTreeListItem* hit = m_rootItem->HitTest(logical, this, flags, column, 0);
    if (!hit) {
        // Replaces whatever the search left in the two output values, so a miss reports the same
        // result as an empty tree.
        flags = wxTREE_HITTEST_NOWHERE;
        column = -1;
    }
    return wxTreeItemId(hit);
}

void wxTreeListMainWindow::OnMouse(wxMouseEvent& event)
{
    // The owner sees every mouse event of the item area first.
    if (m_owner && !m_owner->IsDying()) m_owner->GetEventHandler()->ProcessEvent(event);
    // Right-button presses and releases end here, after the owner has had its chance to handle
    // them.
    if (event.RightDown() || event.RightUp()) return;
    DoMouse(event);
}

void wxTreeListMainWindow::EndDrag(wxTreeListItem* hit, wxPoint const& pos, bool sendEvent)
{
    // State and capture are reset before the event is sent, so a handler of the end event finds no
    // drag in progress. `hit` may be null when the drag ends off the rows.
    m_isDragging = false;
    m_dragCount = 0;
    if (HasCapture()) ReleaseMouse();
    RefreshSelected();
    if (!sendEvent) return;
    wxTreeEvent event(wxEVT_TREE_END_DRAG);
    event.SetPoint(pos);
    SendTreeEvent(wxEVT_TREE_END_DRAG, hit, nullptr, &event);
}

void wxTreeListMainWindow::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The drag ends without a drop target.
    if (m_isDragging) EndDrag(nullptr, wxDefaultPosition, true);
}

void wxTreeListMainWindow::DoMouse(wxMouseEvent& event)
{
    if (!m_rootItem) return;
    bool const dragMotion = event.Dragging();
    // Left-button events, motion with a button held and the wheel continue below; plain motion and
    // the rest go to the owner and stop.
    if (!(event.LeftDown() || event.LeftUp() || event.LeftDClick() || dragMotion ||
          event.GetEventType() == wxEVT_MOUSEWHEEL)) {
        if (m_owner && !m_owner->IsDying()) m_owner->GetEventHandler()->ProcessEvent(event);
        return;
    }

    int flags = 0, column = -1;
    if (m_dirty) CalculatePositions();
    wxPoint const logical = CalcUnscrolledPosition(event.GetPosition());
    wxTreeListItem* item = m_rootItem->HitTest(logical, this, flags, column, 0);
    // Remembered so that a double click can report the column with its activation event.
    m_curColumn = column;
    if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
        // Wheel events go on to the scrolling, also off the rows.
        event.Skip();
        return;
    }

    if (dragMotion) {
        if (m_isDragging || !item) return;
        // A drag needs both enough motions and enough time. Motions at 0, 100, 200 and 300 ms
        // start it at the fourth: the third reaches the count of 3, but the 250 ms timer is still
        // running.
        if (m_dragCount == 0) m_dragTimer.StartOnce(kTreeListDragDelayMs);
        ++m_dragCount;
        if (m_dragCount < kTreeListDragMotions || m_dragTimer.IsRunning()) return;
        m_dragCount = 0;
        // Set before the begin event is sent. Further motions then return early above, so the
        // event goes out once per drag.
        m_isDragging = true;
        if (!HasCapture()) CaptureMouse();
        RefreshSelected();
        wxEventType const type = event.LeftIsDown() ? wxEVT_TREE_BEGIN_DRAG : wxEVT_TREE_BEGIN_RDRAG;
        wxTreeEvent dragEvent(type);
        dragEvent.SetPoint(event.GetPosition());
        dragEvent.Veto(); // a handler must allow the drag
        SendTreeEvent(type, item, nullptr, &dragEvent);
        return;
    }

    if (m_isDragging) {
        // A button event ends the drag and then continues below as an ordinary click. Without a
        // drag, it only resets the motion count.
        EndDrag(item, event.GetPosition(), true);
    } else if (m_dragCount > 0) {
        m_dragCount = 0;
    }
    if (!item) return;

    // The anchor of a range selection. The first Shift click takes the current item and later ones
    // keep it: from row 3, Shift clicks on 7 and then 5 both pass row 3 to SelectItem. A click
    // without Shift drops it.
    if (!event.ShiftDown())
        m_shiftItem = nullptr;
    else if (!m_shiftItem)
        m_shiftItem = m_curItem;

    bool const onButton = (flags & wxTREE_HITTEST_ONITEMBUTTON) && item->HasPlus() && HasButtons();
    // Modifier keys keep the other selected items only in a multiple-selection tree.
    bool const keepOthers =
        (event.ShiftDown() || event.ControlDown() || event.MetaDown()) && IsFlagSet(wxTR_MULTIPLE);

    if (event.LeftUp()) {
        if (onButton) return;
        // The press has already selected this item, so its release must not select a second time.
        if (m_lastOnSame) {
            m_lastOnSame = false;
            return;
        }
        // Reached when the item was already selected at the press. Waiting for the release keeps a
        // multiple selection intact while the user may still start a drag from it.
        SelectItem(wxTreeItemId(item), wxTreeItemId(m_shiftItem), !keepOthers);
        EnsureVisible(wxTreeItemId(item));
        m_curItem = item;
        return;
    }

    if (event.LeftDown() || event.LeftDClick()) {
        if (onButton) {
            // The second press of a fast double click arrives as a double click, so it does not
            // toggle the item again.
            if (event.LeftDown()) Toggle(wxTreeItemId(item));
            return;
        }
        if (!item->IsSelected()) {
            SelectItem(wxTreeItemId(item), wxTreeItemId(m_shiftItem), !keepOthers);
            EnsureVisible(wxTreeItemId(item));
            m_curItem = item;
            m_lastOnSame = true;
        }
        if (event.LeftDClick()) {
            wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED);
            activate.SetPoint(event.GetPosition());
            activate.SetInt(m_curColumn);
            bool const processed = SendTreeEvent(wxEVT_TREE_ITEM_ACTIVATED, item, nullptr, &activate);
            // A double click expands or collapses the item only when no handler processed the
            // activation.
            if (!processed && item->HasPlus()) Toggle(wxTreeItemId(item));
        }
        SetFocus();
    }
}

void wxTreeListMainWindow::OnKeyDown(wxKeyEvent& event)
{
    if (m_owner) m_owner->PassToParent(event);
    // Let the toolkit turn the key into a character event for the navigation below.
    event.Skip();
}

void wxTreeListMainWindow::OnKeyUp(wxKeyEvent& event)
{
    if (m_owner) m_owner->PassToParent(event);
}

void wxTreeListMainWindow::OnChar(wxKeyEvent& event)
{
    if (m_owner) m_owner->PassToParent(event);
    wxTreeEvent keyEvent(wxEVT_TREE_KEY_DOWN);
    keyEvent.SetKeyEvent(event);
    // A handler that processes the key event suppresses the navigation and the letter search
    // below.
    if (SendTreeEvent(wxEVT_TREE_KEY_DOWN, nullptr, nullptr, &keyEvent)) return;

    bool justSet = false;
    // Without a current item, keys start from the root, or from its first child when the root is
    // hidden. A hidden root without children leaves nothing to act on.
    if (!m_curItem && m_rootItem) {
        m_curItem = m_rootItem;
        if (IsFlagSet(wxTR_HIDE_ROOT))
            m_curItem = m_rootItem->HasChildren() ? m_rootItem->GetChildren()[0] : nullptr;
        // Makes the Down key go to this first row instead of the one after it.
        justSet = true;
    }
    if (!m_curItem) return;

    if (!IsFlagSet(wxTR_MULTIPLE) || !event.ShiftDown())
        m_shiftItem = nullptr;
    else if (!m_shiftItem)
        m_shiftItem = m_curItem;

    wxTreeListItem* current = m_curItem;
    wxTreeListItem* newItem = nullptr;
    auto parentOrPrevSibling = [&]() {
        wxTreeListItem* parent = current->GetItemParent();
        // A hidden root is no row to move to, so a top-level item falls back to its previous
        // sibling. For the first one that is null, and the current item stays.
        if (parent == m_rootItem && IsFlagSet(wxTR_HIDE_ROOT))
            return Item(GetPrevSibling(wxTreeItemId(current)));
        return parent;
    };

    int const code = event.GetKeyCode();
    // Cases that move set newItem; those that only expand, collapse, select or activate leave it
    // null and finish at the check after the switch.
    switch (code) {
    case '+':
    case WXK_ADD:
    case WXK_NUMPAD_ADD:
        if (current->HasPlus() && !current->IsExpanded()) Expand(wxTreeItemId(current));
        break;
    case '*':
    case WXK_MULTIPLY:
    case WXK_NUMPAD_MULTIPLY:
        if (current->HasPlus()) {
            // Opens the whole subtree, but closes the item if it is already expanded.
            if (!current->IsExpanded())
                ExpandAll(wxTreeItemId(current));
            else
                Collapse(wxTreeItemId(current));
        }
        break;
    case '-':
    case WXK_SUBTRACT:
    case WXK_NUMPAD_SUBTRACT:
        if (current->HasPlus() && current->IsExpanded()) Collapse(wxTreeItemId(current));
        break;
    case WXK_RETURN: {
        wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED);
        SendTreeEvent(wxEVT_TREE_ITEM_ACTIVATED, current, nullptr, &activate);
        break;
    }
    case WXK_SPACE:
        // Passes no range anchor and leaves the other selected items alone.
        SelectItem(wxTreeItemId(current), wxTreeItemId(), false);
        break;
    case WXK_BACK:
        newItem = parentOrPrevSibling();
        break;
    case WXK_HOME:
        newItem = m_rootItem;
        if (IsFlagSet(wxTR_HIDE_ROOT))
            newItem = m_rootItem->HasChildren() ? m_rootItem->GetChildren()[0] : nullptr;
        break;
    case WXK_END:
        // Goes to the root's last direct child, even if that child is expanded and has rows below
        // it.
        newItem = m_rootItem->HasChildren() ? m_rootItem->GetChildren().back() : nullptr;
        break;
    case WXK_LEFT:
        if (current->IsExpanded() && current->HasPlus())
            Collapse(wxTreeItemId(current));
        else
            newItem = parentOrPrevSibling();
        break;
    case WXK_RIGHT:
        if (current->HasPlus() && !current->IsExpanded())
            Expand(wxTreeItemId(current));
        else if (current->IsExpanded() && current->HasChildren())
            newItem = current->GetChildren()[0];
        break;
    case WXK_UP: {
        // Finds the row drawn just above. With A open over A1 and A2, followed by B, Up from B
        // descends into A and reaches A2, while Up from A1 has no previous sibling and goes to A.
        newItem = Item(GetPrevSibling(wxTreeItemId(current)));
        if (newItem) {
            while (newItem->IsExpanded() && newItem->HasChildren())
                newItem = newItem->GetChildren().back();
        } else {
            newItem = current->GetItemParent();
            if (newItem == m_rootItem && IsFlagSet(wxTR_HIDE_ROOT)) newItem = nullptr;
        }
        break;
    }
    // Enters an open item first; otherwise climbs until an ancestor has a next sibling. With A
    // open over A1 and A2, followed by B, Down from A2 climbs to A and reaches B. On the last row
    // nothing is found and the position stays.
    case WXK_DOWN:
        if (justSet)
            newItem = current;
        else if (current->IsExpanded() && current->HasChildren())
            newItem = current->GetChildren()[0];
        else
            for (wxTreeListItem* p = current; p && !newItem; p = p->GetItemParent())
                newItem = Item(GetNextSibling(wxTreeItemId(p)));
        break;
    default: {
        wxChar const ch = event.GetUnicodeKey();
        // Control characters and keys without a character are left to other handlers and do not
        // touch the search text.
        if (code < WXK_SPACE || ch == WXK_NONE || ch < WXK_SPACE) {
            event.Skip();
            return;
        }
        // The timer restarts with each letter, so the text grows while the pauses stay under 500
        // ms; after a longer pause a new search begins.
        if (!m_findTimer.IsRunning()) m_findStr.Clear();
        m_findStr.Append(ch);
        m_findTimer.StartOnce(kTreeListFindDelayMs);
        // A longer text that the current row still matches keeps it: typing "ch" stays on
        // "cherry" instead of skipping to the next row that starts with "ch".
        int const mode = kFindExpanded | kFindPrefix | kFindNoCase;
        auto currentMatches = [&] {
            return m_findStr.Length() > 1 &&
                   current->GetText(m_main_column).Left(m_findStr.Length()).CmpNoCase(m_findStr) == 0;
        };
        wxTreeItemId found;
        // Drops letters from the end until something matches. If "chx" fits no row, "ch" is tried
        // next, and a current row "cherry" then ends the loop with no move. The shortened text
        // stays as the start for the next letter.
        for (;;) {
            if (currentMatches()) break;
            found = FindItem(wxTreeItemId(current), m_findStr, mode);
            if (found.IsOk() || m_findStr.Length() < 2) break;
            m_findStr.RemoveLast();
        }
        newItem = Item(found);
        event.Skip();
        break;
    }
    }

    if (!newItem) return;
    // With Control held the current item moves while the selection stays as it is.
    if (!event.ControlDown()) {
        bool const keepOthers = (event.ShiftDown() || event.MetaDown()) && IsFlagSet(wxTR_MULTIPLE);
        SelectItem(wxTreeItemId(newItem), wxTreeItemId(m_shiftItem), !keepOthers);
    }
    EnsureVisible(wxTreeItemId(newItem));
    // Kept so that the old row can be repainted once it is no longer the current one.
    wxTreeListItem* previous = m_curItem;
    m_curItem = newItem;
    if (previous) RefreshLine(previous);
}

void wxTreeListMainWindow::OnSetFocus(wxFocusEvent& event)
{
    // Set before the rows are refreshed, so their repaint runs with the new focus state.
    m_hasFocus = true;
    RefreshSelected();
    if (m_curItem) RefreshLine(m_curItem);
    event.Skip(false);
}

void wxTreeListMainWindow::OnKillFocus(wxFocusEvent& event)
{
    m_hasFocus = false;
    RefreshSelected();
    if (m_curItem) RefreshLine(m_curItem);
    // Marks the event as handled, so it is not passed on to further handlers.
    event.Skip(false);
}

} // namespace QUORVANE
