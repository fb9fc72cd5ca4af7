// The icon list's selection model, mouse, keyboard, focus and in-place renaming.
#include "VeskListPrivate.h"

#include <wx/app.h>
#include <wx/dcclient.h>

#include <algorithm>

namespace QUORVANE
{

// --- selection ---

bool wxListMainWindow::IsHighlighted(size_t line) const
{
    if (IsVirtual()) return m_selStore.IsSelected(line);
    return line < m_lines.size() && GetLine(line)->IsHighlighted();
}

// Returns true only if the selection changed, and only then sends the notification. It does not
// repaint: callers refresh the row themselves.
bool wxListMainWindow::HighlightLine(size_t line, bool on)
{
    if (IsVirtual() ? !m_selStore.SelectItem(line, on)
                    : line >= m_lines.size() || !GetLine(line)->Highlight(on))
        return false;
    SendNotify(static_cast<long>(line), on ? wxEVT_LIST_ITEM_SELECTED : wxEVT_LIST_ITEM_DESELECTED);
    return true;
}

void wxListMainWindow::ReverseHighlight(size_t line)
{
    HighlightLine(line, !IsHighlighted(line));
    RefreshLine(line);
}

// Both ends are included. Ordinary rows go through HighlightLine, so each changed row is notified;
// for a virtual list the range goes to the store in one call and no row notifications are sent
// from here.
void wxListMainWindow::HighlightLines(size_t from, size_t to, bool on)
{
    if (IsVirtual()) {
        std::vector<size_t> changed;
        // When the store returns false, the list of changed rows is not used and the whole range
        // is repainted.
        if (!m_selStore.SelectRange(from, to, on, &changed)) {
            RefreshLines(from, to);
            return;
        }
        for (size_t line : changed)
            RefreshLine(line);
        return;
    }
    for (size_t line = from; line <= to && line < m_lines.size(); ++line)
        if (HighlightLine(line, on)) RefreshLine(line);
}

void wxListMainWindow::HighlightAll(bool on)
{
    // With single selection only the current item is looked at, so clearing has to happen before
    // ChangeCurrent moves away from it. Selecting all does nothing in this mode.
    if (IsSingleSel()) {
        if (HasCurrent() && IsHighlighted(m_current) && !on) {
            HighlightLine(m_current, false);
            RefreshLine(m_current);
        }
        return;
    }
    // The check for an empty list keeps the unsigned count minus one from wrapping round.
    if (!IsEmpty()) HighlightLines(0, GetItemCount() - 1, on);
}

// Moves the focus and notifies, even when the line is already current. Highlighting and repainting
// of the old and new rows are left to the caller, which must save the old value first if it needs
// it.
void wxListMainWindow::ChangeCurrent(long line)
{
    m_current = line;
    SendNotify(line, wxEVT_LIST_ITEM_FOCUSED);
}

// Gives a filled list a current item, without which OnMouse and OnChar ignore most input.
void wxListMainWindow::UpdateCurrent()
{
    if (!HasCurrent() && !IsEmpty()) ChangeCurrent(0);
}

// Focus is handled before selection, because in single selection mode the selected item has to be
// the current one. With item 3 current and selected, selecting item 5 makes 5 current, deselects 3
// and then highlights 5.
void wxListMainWindow::SetItemState(long item, long state, long stateMask)
{
    if (item == -1) {
        SetItemStateAll(state, stateMask);
        return;
    }
    if (!IsValid(item)) return;
    long const old = m_current;
    if (stateMask & wxLIST_STATE_FOCUSED) {
        if (state & wxLIST_STATE_FOCUSED) {
            if (item != m_current) {
                ChangeCurrent(item);
                if (old != kNone) {
                    if (IsSingleSel()) HighlightLine(old, false);
                    RefreshLine(old);
                }
                RefreshLine(m_current);
            }
        } else if (item == m_current) {
            ChangeCurrent(kNone);
            // This has to happen here: with no current item left, the selection part below returns
            // early for this item.
            if (IsSingleSel()) HighlightLine(item, false);
            RefreshLine(item);
        }
    }
    if (stateMask & wxLIST_STATE_SELECTED) {
        bool const on = (state & wxLIST_STATE_SELECTED) != 0;
        if (IsSingleSel()) {
            if (on && item != m_current) {
                ChangeCurrent(item);
                if (old != kNone) {
                    HighlightLine(old, false);
                    RefreshLine(old);
                }
            } else if (!on && item != m_current) {
                return; // only the current item can be selected
            }
        }
        if (HighlightLine(item, on)) RefreshLine(item);
    }
}

void wxListMainWindow::SetItemStateAll(long state, long stateMask)
{
    if (IsEmpty()) return;
    // A virtual list changes its store in bulk, without notifying row by row, and repaints once.
    // Other lists go through SetItemState for each row concerned.
    if ((stateMask & wxLIST_STATE_SELECTED) && IsVirtual()) {
        if (state & wxLIST_STATE_SELECTED)
            m_selStore.SelectRange(0, GetItemCount() - 1, true);
        else
            m_selStore.Clear();
        Refresh();
    } else if (stateMask & wxLIST_STATE_SELECTED) {
        if (state & wxLIST_STATE_SELECTED) {
            for (size_t i = 0; i < m_lines.size(); ++i)
                SetItemState(static_cast<long>(i), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        } else {
            // Each search starts after the item just cleared, so changing the selection during the
            // walk does not disturb it.
            for (long i = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
                 i = GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
                SetItemState(i, 0, wxLIST_STATE_SELECTED);
        }
    }
    // Only one item can have the focus, so clearing it for all means clearing it on the current
    // one.
    if (HasCurrent() && state == 0 && (stateMask & wxLIST_STATE_FOCUSED))
        SetItemState(m_current, 0, stateMask);
}

long wxListMainWindow::GetItemState(long item, long stateMask) const
{
    if (!IsValid(item)) return 0;
    long state = 0;
    if ((stateMask & wxLIST_STATE_FOCUSED) && item == m_current) state |= wxLIST_STATE_FOCUSED;
    if ((stateMask & wxLIST_STATE_SELECTED) && IsHighlighted(item)) state |= wxLIST_STATE_SELECTED;
    return state;
}

// Searches in index order after item; -1 starts at the first row. A state of 0 accepts the next
// row whatever its state, and with both bits set a row matches if it has either. Returns -1 when
// nothing follows or item is out of range.
long wxListMainWindow::GetNextItem(long item, int, int state) const
{
    long const count = static_cast<long>(GetItemCount());
    if (item != -1 && (item < -1 || item >= count)) return -1;
    long const start = item + 1;
    if (start >= count) return -1;
    if (!state) return start;
    if (IsVirtual()) {
        // The store finds the next selected row without walking the unselected ones.
        long next = -1;
        if (state & wxLIST_STATE_SELECTED) {
            size_t const selected = m_selStore.NextSelected(start);
            if (selected != wxListSelectionStore::npos) next = static_cast<long>(selected);
        }
        // The nearer of the two candidates wins: from start 3, with row 8 selected and row 5
        // current, the result is 5.
        if ((state & wxLIST_STATE_FOCUSED) && m_current >= start && (next == -1 || m_current < next))
            next = m_current;
        return next;
    }
    for (long line = start; line < count; ++line) {
        if ((state & wxLIST_STATE_FOCUSED) && line == m_current) return line;
        if ((state & wxLIST_STATE_SELECTED) && IsHighlighted(line)) return line;
    }
    return -1;
}

int wxListMainWindow::GetSelectedItemCount() const
{
    // With single selection the current item alone decides, so no rows are counted.
    if (IsSingleSel()) return HasCurrent() && IsHighlighted(m_current) ? 1 : 0;
    if (IsVirtual()) return static_cast<int>(m_selStore.GetSelectedCount());
    return static_cast<int>(std::count_if(m_lines.begin(), m_lines.end(),
                                          [](auto const& line) { return line->IsHighlighted(); }));
}

// --- mouse ---

void wxListMainWindow::OnMouse(wxMouseEvent& event)
{
    // The control's own handler sees the event first.
    wxMouseEvent forwarded(event);
    forwarded.SetEventObject(m_listCtrl);
    forwarded.SetId(m_listCtrl->GetId());
    if (m_listCtrl->GetEventHandler()->ProcessEvent(forwarded)) return;

    if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
        event.Skip();
        return;
    }
    // While a layout is pending the item positions may be stale, so a hit test could name the
    // wrong item.
    if (!HasCurrent() || IsEmpty() || m_dirty) return;
    bool const dragging = event.Dragging();
    // Plain movement and the release of other buttons end here, before the cost of a hit test.
    if (!(dragging || event.ButtonDown() || event.LeftUp() || event.ButtonDClick())) return;

    int x = event.GetX(), y = event.GetY();
    int hitResult = 0;
    long const hit = HitTest(x, y, hitResult);

    if (dragging) {
        // The start is taken at the first motion, not at the one that finally triggers the event,
        // so handlers learn where the drag began.
        if (m_dragCount == 0) m_dragStart = event.GetPosition();
        ++m_dragCount;
        // Testing for equality sends the begin event once per drag, however long it goes on; a few
        // motions must come first, so a slightly shaky click is not a drag.
        if (m_dragCount == kDragMotions)
            SendNotify(m_lineLastClicked,
                       event.RightIsDown() ? wxEVT_LIST_BEGIN_RDRAG : wxEVT_LIST_BEGIN_DRAG, m_dragStart);
        return;
    }
    m_dragCount = 0;
    // A click on empty space leaves the selection and the current item alone.
    if (hit == kNone) return;

    bool forceClick = false;
    if (event.ButtonDClick()) {
        // The first click of the pair may have started the rename delay. Stopping it and clearing
        // m_lastOnSame keeps the double click, and the release that follows it, from opening the
        // editor.
        m_renameTimer->Stop();
        m_lastOnSame = false;
        if (hit == m_lineLastClicked) {
            SendNotify(hit, wxEVT_LIST_ITEM_ACTIVATED);
            return;
        }
        forceClick = true; // the first click went to another item
    }

    if (event.LeftUp()) {
        // Completes a press on an already selected item that did not narrow the selection at once.
        // The index is checked again because rows may have gone since the press.
        if (m_lineSelectSingleOnUp != kNone && IsValid(m_lineSelectSingleOnUp)) {
            HighlightAll(false);
            ReverseHighlight(m_lineSelectSingleOnUp);
        }
        // Renaming needs a press on the item that was already current and selected, then a release
        // on its label. The delay leaves time for a second click to turn it into an activation.
        if (m_lastOnSame && hit == m_current && hitResult == wxLIST_HITTEST_ONITEMLABEL &&
            HasFlag(wxLC_EDIT_LABELS))
            m_renameTimer->Start(kRenameDelayMs, true);
        m_lastOnSame = false;
        m_lineSelectSingleOnUp = kNone;
        return;
    }
    m_lineSelectSingleOnUp = kNone;

    if (event.RightDown()) {
        m_lineBeforeLastClicked = m_lineLastClicked;
        m_lineLastClicked = hit;
        // A right click inside the selection keeps it, so a menu can act on all selected items;
        // outside it, the clicked item becomes the only one.
        if (!IsHighlighted(hit)) {
            HighlightAll(false);
            ChangeCurrent(hit);
            ReverseHighlight(hit);
        }
        SendNotify(hit, wxEVT_LIST_ITEM_RIGHT_CLICK, event.GetPosition());
        event.Skip();
        return;
    }
    if (event.MiddleDown()) {
        SendNotify(hit, wxEVT_LIST_ITEM_MIDDLE_CLICK);
        return;
    }
    if (!(event.LeftDown() || forceClick)) return;

    m_lineBeforeLastClicked = m_lineLastClicked;
    m_lineLastClicked = hit;
    // Both values are taken before the branches below change the current item and the selection.
    long const old = m_current;
    bool const oldWasSelected = IsHighlighted(old);
    // CmdDown is Ctrl, or Command on macOS: the clicked item is toggled and the others stay as
    // they are.
    if (!IsSingleSel() && event.CmdDown()) {
        ChangeCurrent(hit);
        ReverseHighlight(hit);
    } else if (!IsSingleSel() && event.ShiftDown()) {
        ChangeCurrent(hit);
        // The range runs from the previous current item, not from a fixed anchor, and nothing is
        // deselected. With item 4 current, Shift and a click on 7 selects 4 to 7; a further one on
        // 5 leaves all four selected.
        long const lo = std::min(old == kNone ? hit : old, hit), hi = std::max(old == kNone ? hit : old, hit);
        HighlightLines(lo, hi, true);
    } else if (!IsSingleSel() && IsHighlighted(hit)) {
        // The others stay selected until the release, so a drag can take them all.
        m_lineSelectSingleOnUp = hit;
        ChangeCurrent(hit);
    } else {
        // The order matters: HighlightAll clears the old current item in single selection mode,
        // and ReverseHighlight then selects the clicked one because it is no longer highlighted.
        HighlightAll(false);
        ChangeCurrent(hit);
        ReverseHighlight(hit);
    }
    if (m_current != old && old != kNone) RefreshLine(old);
    m_lastOnSame = !forceClick && m_current == old && oldWasSelected;
}

void wxListMainWindow::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The next motion counts as the start of a new drag.
    m_dragCount = 0;
}

// --- keyboard ---

void wxListMainWindow::OnKeyDown(wxKeyEvent& event)
{
    wxKeyEvent forwarded(event);
    forwarded.SetEventObject(m_listCtrl);
    forwarded.SetId(m_listCtrl->GetId());
    // wxWidgets makes the character event that OnChar needs only if the key-down event is skipped.
    if (!m_listCtrl->GetEventHandler()->ProcessEvent(forwarded)) event.Skip();
}

// Shift extends the selection from the old current item, Ctrl moves the focus without selecting,
// and a plain key selects the new item alone. An index outside the list is ignored.
void wxListMainWindow::OnArrowChar(long newCurrent, wxKeyEvent const& event)
{
    if (!IsValid(newCurrent)) return;
    long const old = m_current;
    if (event.ShiftDown() && !IsSingleSel()) {
        ChangeCurrent(newCurrent);
        if (old != kNone) RefreshLine(old);
        long const from = old == kNone ? newCurrent : old;
        HighlightLines(std::min(from, newCurrent), std::max(from, newCurrent), true);
    } else {
        if (!event.ControlDown()) HighlightAll(false);
        ChangeCurrent(newCurrent);
        if (old != kNone) RefreshLine(old);
        if (!event.ControlDown()) HighlightLine(m_current, true);
    }
    RefreshLine(m_current);
    MoveToItem(m_current);
}

void wxListMainWindow::OnChar(wxKeyEvent& event)
{
    // The list's own key event goes out first and its result is not used; only a handler of the
    // forwarded character event below can stop the default keys.
    if (HasCurrent()) {
        wxListEvent le(wxEVT_LIST_KEY_DOWN, m_listCtrl->GetId());
        le.m_itemIndex = m_current;
        if (IsValid(m_current) && !IsVirtual()) GetLine(m_current)->m_items[0].GetItem(le.m_item);
        le.m_code = event.GetKeyCode();
        le.SetEventObject(m_listCtrl);
        if (!IsBeingTornDown()) m_listCtrl->GetEventHandler()->ProcessEvent(le);
    }

    wxKeyEvent forwarded(event);
    forwarded.SetEventObject(m_listCtrl);
    forwarded.SetId(m_listCtrl->GetId());
    if (m_listCtrl->GetEventHandler()->ProcessEvent(forwarded)) return;

    int const key = event.GetKeyCode();
    if (key == WXK_TAB) {
        wxNavigationKeyEvent nav;
        nav.SetWindowChange(event.ControlDown());
        nav.SetDirection(!event.ShiftDown());
        nav.SetEventObject(m_listCtrl->GetParent());
        // The list is named as the focused window, not this inner one, because the search for the
        // next control runs among the parent's children.
        nav.SetCurrentFocus(m_listCtrl);
        if (m_listCtrl->GetParent() && m_listCtrl->GetParent()->GetEventHandler()->ProcessEvent(nav)) return;
    }
    if (!HasCurrent()) {
        event.Skip();
        return;
    }

    long const count = static_cast<long>(GetItemCount());
    long const last = count - 1;
    long const perPage = m_linesPerPage;
    switch (key) {
    case WXK_HOME:
        if (count) OnArrowChar(0, event);
        return;
    case WXK_END:
        if (count) OnArrowChar(last, event);
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_EXECUTE:
        SendNotify(m_current, wxEVT_LIST_ITEM_ACTIVATED);
        return;
    case WXK_SPACE:
        // With single selection, Space on the selected item activates it instead of clearing the
        // selection.
        if (IsSingleSel() && IsHighlighted(m_current)) {
            SendNotify(m_current, wxEVT_LIST_ITEM_ACTIVATED);
            return;
        }
        ReverseHighlight(m_current);
        return;
    default:
        break;
    }

    if (InReportView()) {
        switch (key) {
        case WXK_UP:
            if (m_current > 0) OnArrowChar(m_current - 1, event);
            return;
        case WXK_DOWN:
            if (m_current < last) OnArrowChar(m_current + 1, event);
            return;
        case WXK_PAGEUP:
            // A page moves by one row less than fits, so one row stays in view as context: with 20
            // per page, row 30 goes to 11, and never below 0.
            if (perPage > 0) OnArrowChar(std::max<long>(m_current - (perPage - 1), 0), event);
            return;
        case WXK_PAGEDOWN:
            if (perPage > 0) OnArrowChar(std::min<long>(m_current + (perPage - 1), last), event);
            return;
        case WXK_LEFT:
        case WXK_RIGHT:
            return;
        default:
            event.Skip();
            return;
        }
    }

    // The flow layouts place items in rows from the left: Left and Right move along a row, Up
    // and Down by a row, the page keys to the ends of the row. Lines per page is the longest row;
    // while there is none yet the row keys do nothing.
    switch (key) {
    case WXK_LEFT:
        if (m_current > 0) OnArrowChar(m_current - 1, event);
        return;
    case WXK_RIGHT:
        if (m_current < last) OnArrowChar(m_current + 1, event);
        return;
    case WXK_UP:
        // With 5 items per row, item 7 moves up to 2, while item 3 in the first row stays where it
        // is.
        if (perPage > 0 && m_current >= perPage) OnArrowChar(m_current - perPage, event);
        return;
    case WXK_DOWN:
        // Without an item directly below, the key does nothing; it does not jump to the last item.
        if (perPage > 0 && m_current + perPage <= last) OnArrowChar(m_current + perPage, event);
        return;
    case WXK_PAGEUP:
        // With 5 per row, item 7 goes to 7 - 2 = 5. The check also keeps the remainder from
        // dividing by zero.
        if (perPage > 0) OnArrowChar(m_current - m_current % perPage, event);
        return;
    case WXK_PAGEDOWN:
        if (perPage > 0)
            OnArrowChar(std::min<long>(m_current + perPage - (m_current % perPage) - 1, last), event);
        return;
    default:
        event.Skip();
        return;
    }
}

// --- focus ---

void wxListMainWindow::OnSetFocus(wxFocusEvent&)
{
    wxFocusEvent forwarded(wxEVT_SET_FOCUS, m_listCtrl->GetId());
    forwarded.SetEventObject(m_listCtrl);
    if (m_listCtrl->GetEventHandler()->ProcessEvent(forwarded)) return;
    if (!m_hasFocus) {
        // The flag is set before the refresh, so painting that follows sees the new focus state.
        m_hasFocus = true;
        RefreshSelected();
    }
}

void wxListMainWindow::OnKillFocus(wxFocusEvent&)
{
    wxFocusEvent forwarded(wxEVT_KILL_FOCUS, m_listCtrl->GetId());
    forwarded.SetEventObject(m_listCtrl);
    if (m_listCtrl->GetEventHandler()->ProcessEvent(forwarded)) return;
    m_hasFocus = false;
    RefreshSelected();
}

// --- renaming ---

void wxListRenameTimer::Notify()
{
    m_owner->OnRenameTimer();
}

void wxListMainWindow::OnRenameTimer()
{
    // The timer carries no index: it is the current item at the moment it fires that gets edited.
    if (HasCurrent()) EditLabel(m_current);
}

void wxListMainWindow::EditLabel(long item)
{
    if (!IsValid(item)) return;
    // A vetoed begin event means no editor is created.
    if (!SendNotify(item, wxEVT_LIST_BEGIN_LABEL_EDIT)) return;
    // The editor goes over the label: lay out first so that its rectangle is current.
    if (m_dirty) RecalculatePositions(true);
    // The editor is a child window that is not stored here; it schedules its own destruction
    // through Finish.
    wxListTextCtrl* editor = new wxListTextCtrl(this, static_cast<size_t>(item));
    editor->SetFocus();
}

// Asks the handlers whether the new text may be used, without changing the item; AcceptChanges
// does that on true. An unhandled event counts as consent.
bool wxListMainWindow::OnRenameAccept(size_t item, wxString const& value)
{
    // The row may have been removed while the editor was open.
    if (item >= GetItemCount()) return false;
    wxListEvent le(wxEVT_LIST_END_LABEL_EDIT, m_listCtrl->GetId());
    le.SetEventObject(m_listCtrl);
    le.m_itemIndex = static_cast<long>(item);
    if (!IsVirtual()) GetLine(item)->m_items[0].GetItem(le.m_item);
    le.m_item.m_text = value;
    if (IsBeingTornDown()) return false;
    return !m_listCtrl->GetEventHandler()->ProcessEvent(le) || le.IsAllowed();
}

void wxListMainWindow::OnRenameCancelled(size_t item)
{
    if (item >= GetItemCount() || IsBeingTornDown()) return;
    wxListEvent le(wxEVT_LIST_END_LABEL_EDIT, m_listCtrl->GetId());
    le.SetEventObject(m_listCtrl);
    le.m_itemIndex = static_cast<long>(item);
    // Accepting and cancelling send the same event type; this flag tells them apart.
    le.SetEditCanceled(true);
    GetEventHandler()->ProcessEvent(le);
}

wxBEGIN_EVENT_TABLE(wxListTextCtrl, wxTextCtrl) EVT_CHAR(wxListTextCtrl::OnChar)
    EVT_KEY_UP(wxListTextCtrl::OnKeyUp) EVT_KILL_FOCUS(wxListTextCtrl::OnKillFocus) wxEND_EVENT_TABLE()

        namespace
{

    constexpr int kEditorLeft = 4; // the editor starts this far left of and above the label
    constexpr int kEditorExtraW = 11;
    constexpr int kEditorExtraH = 8;

    wxRect EditorRect(wxListMainWindow * owner, size_t item)
    {
        wxRect label = owner->GetLineLabelRect(item);
        // Label rectangles do not include scrolling, but child windows are placed in client
        // coordinates. A label at 100, 50 of 60 by 16, unscrolled, gives an editor at 96, 46 of 71
        // by 24.
        owner->CalcScrolledPosition(label.x, label.y, &label.x, &label.y);
        return wxRect(label.x - kEditorLeft, label.y - kEditorLeft, label.width + kEditorExtraW,
                      label.height + kEditorExtraH);
    }

} // namespace

wxListTextCtrl::wxListTextCtrl(wxListMainWindow* owner, size_t item)
    : m_owner(owner), m_startValue(owner->GetLine(item)->GetText(0)), m_itemEdited(item)
{
    wxRect const rect = EditorRect(owner, item);
    // The base is default-constructed and the window created here, once its rectangle has been
    // worked out.
    Create(owner, wxID_ANY, m_startValue, rect.GetPosition(), rect.GetSize(), 0, wxDefaultValidator, "text");
}

// Returns false only when the rename is refused. The item's text is set only after the handlers
// have agreed, and an unchanged text sends no event.
bool wxListTextCtrl::AcceptChanges()
{
    wxString const value = GetValue();
    if (value == m_startValue) return true; // unchanged: nothing to tell
    if (!m_owner->OnRenameAccept(m_itemEdited, value)) return false;
    m_owner->GetListCtrl()->SetItemText(static_cast<long>(m_itemEdited), value);
    return true;
}

void wxListTextCtrl::Finish()
{
    if (m_finished) return;
    m_finished = true;
    // Finish runs inside the editor's own event handlers, so deletion has to wait until they have
    // returned; members can still be used after this call.
    wxTheApp->ScheduleForDestruction(this);
}

void wxListTextCtrl::OnChar(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // Set before the handlers are asked: if one of them takes the focus, for example with a
        // message box, OnKillFocus must not submit the text a second time.
        m_aboutToFinish = true;
        AcceptChanges(); // a vetoed rename keeps the old text; the editor closes either way
        Finish();
        m_owner->SetFocus();
        break;
    case WXK_ESCAPE:
        // Closing first makes the focus loss that follows harmless: OnKillFocus sees m_finished
        // and does not accept the abandoned text.
        Finish();
        m_owner->OnRenameCancelled(m_itemEdited);
        m_owner->SetFocus();
        break;
    default:
        event.Skip();
    }
}

void wxListTextCtrl::OnKeyUp(wxKeyEvent& event)
{
    if (!m_finished) {
        // Grow to fit the text, within the list's width.
        wxSize size = GetSize();
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        // The two extra letters leave room for the next characters. The editor only grows: at x 40
        // in a 200 pixel wide list, a wanted width of 190 is cut to 160.
        int width = dc.GetTextExtent(GetValue() + "MM").x;
        int const right = m_owner->GetClientSize().x;
        if (GetPosition().x + width > right) width = right - GetPosition().x;
        if (width > size.x) SetSize(width, size.y);
    }
    event.Skip();
}

void wxListTextCtrl::OnKillFocus(wxFocusEvent& event)
{
    if (!m_finished && !m_aboutToFinish) {
        // Leaving the editor accepts the text as Return does. Finish comes first so that a focus
        // change caused by a handler cannot enter this block again; a refusal is then reported as
        // a cancelled edit.
        Finish();
        if (!AcceptChanges()) m_owner->OnRenameCancelled(m_itemEdited);
    }
    // The native text control needs to see the focus loss too.
    event.Skip();
}

} // namespace QUORVANE
