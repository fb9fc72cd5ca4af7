// A frame holding a title-list-like tree-list control, with a recorder of the events that reach
// the frame.
#pragma once

#include "treelist/TreeListCtrl.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/listbase.h>

#include <functional>
#include <vector>

namespace treelisttest
{

using namespace QUORVANE;

// For tree events `column` holds GetInt(); for column events it holds GetColumn() and `item` stays
// invalid.
struct Recorded {
    wxEventType type;
    wxTreeItemId item;
    int column = -1;
    wxPoint point;
};

// Tree and list events are command events, so they climb from the control to this frame. Mouse
// events do not climb by themselves in wxWidgets, so the two counters count only those given to
// the frame itself.
class RecordingFrame : public wxFrame
{
  public:
    RecordingFrame() : wxFrame(nullptr, wxID_ANY, "tree list", wxPoint(40, 40), wxSize(760, 420))
    {
        for (wxEventType type :
             {wxEVT_TREE_SEL_CHANGING, wxEVT_TREE_SEL_CHANGED, wxEVT_TREE_ITEM_EXPANDING,
              wxEVT_TREE_ITEM_EXPANDED, wxEVT_TREE_ITEM_COLLAPSING, wxEVT_TREE_ITEM_COLLAPSED,
              wxEVT_TREE_DELETE_ITEM, wxEVT_TREE_KEY_DOWN, wxEVT_TREE_ITEM_ACTIVATED, wxEVT_TREE_BEGIN_DRAG,
              wxEVT_TREE_BEGIN_RDRAG, wxEVT_TREE_END_DRAG, wxEVT_TREE_ITEM_RIGHT_CLICK})
            Bind(wxEventTypeTag<wxTreeEvent>(type), [this](wxTreeEvent& e) {
                // Recorded before the veto, so a refused attempt still appears in `events`.
                events.push_back({e.GetEventType(), e.GetItem(), e.GetInt(), e.GetPoint()});
                // A vetoed event ends here: onTree does not run, and without Skip() no later
                // handler sees it.
                if (veto == e.GetEventType()) {
                    e.Veto();
                    return;
                }
                if (onTree) onTree(e);
                e.Skip();
            });
        for (wxEventType type : {wxEVT_LIST_COL_CLICK, wxEVT_LIST_COL_RIGHT_CLICK, wxEVT_LIST_COL_BEGIN_DRAG,
                                 wxEVT_LIST_COL_DRAGGING, wxEVT_LIST_COL_END_DRAG})
            Bind(wxEventTypeTag<wxListEvent>(type), [this](wxListEvent& e) {
                events.push_back({e.GetEventType(), wxTreeItemId(), e.GetColumn(), e.GetPoint()});
                e.Skip();
            });
        Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
            ++motions;
            e.Skip();
        });
        Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
            ++rightDowns;
            e.Skip();
        });
    }

    int Count(wxEventType type) const
    {
        int n = 0;
        for (Recorded const& r : events)
            n += r.type == type;
        return n;
    }
    std::vector<wxEventType> Types() const
    {
        std::vector<wxEventType> types;
        for (Recorded const& r : events)
            types.push_back(r.type);
        return types;
    }

    std::vector<Recorded> events;
    // Refuses one event type at a time; wxEVT_NULL matches none of the bound types, so nothing is
    // vetoed.
    wxEventType veto = wxEVT_NULL;
    // Runs while the event is still being handled, so a deleted item's text can be read from it.
    // Whatever it captures must live as long as events can arrive.
    std::function<void(wxTreeEvent&)> onTree;
    int motions = 0;
    int rightDowns = 0;
};

// The title list's set-up: id 10000, several rows selectable, hidden root, full-row highlight,
// the zoom-mode box on, seven columns.
class TreeListTest : public ::testing::Test
{
  protected:
    static constexpr long kTitleListStyle = wxTR_MULTIPLE | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT;
    static constexpr int kColumnWidth = 100;

    void SetUp() override
    {
        frame = new RecordingFrame;
        list = new wxTreeListCtrl(frame, 10000, wxPoint(0, 0), wxSize(740, 380), kTitleListStyle, false,
                                  false, true, wxDefaultValidator, "treelistctrl");
        // Columns come before the root, because AddRoot fails on a control without columns.
        for (int i = 0; i < 7; ++i)
            list->AddColumn(wxString::Format("C%d", i), kColumnWidth);
        root = list->AddRoot("");
        main = list->GetMainWindow();
        wxtest::ShowAndWait(frame);
    }

    void TearDown() override
    {
        // Destroying a top-level window is deferred, so events are pumped to let it finish before
        // the next test. The list goes with its parent.
        frame->Destroy();
        wxtest::Pump();
    }

    // Appends rows named by `names` to the root.
    std::vector<wxTreeItemId> AddRows(std::vector<wxString> const& names)
    {
        std::vector<wxTreeItemId> rows;
        for (wxString const& name : names)
            rows.push_back(list->AppendItem(root, name));
        // Rows get their positions at once, so CellPoint can use their rectangles without waiting
        // for idle time.
        main->UpdatePositionsNow();
        return rows;
    }

    std::vector<wxTreeItemId> AddNumberedRows(int count)
    {
        std::vector<wxString> names;
        for (int i = 0; i < count; ++i)
            names.push_back(wxString::Format("Row %02d", i));
        return AddRows(names);
    }

    // The main-column texts of the root's children in order.
    wxString Order() const
    {
        // Texts are joined without a separator and deeper descendants are left out: rows "b" and
        // "a" give "ba".
        wxString order;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId id = list->GetFirstChild(root, cookie); id.IsOk();
             id = list->GetNextChild(root, cookie))
            order += list->GetItemText(id);
        return order;
    }

    // Joins the selected items' main-column texts in the order GetSelections returns them; with b
    // and d selected the result is "bd", with nothing selected it is empty.
    wxString Selected() const
    {
        wxArrayTreeItemIds ids;
        list->GetSelections(ids);
        wxString names;
        for (size_t i = 0; i < ids.GetCount(); ++i)
            names += list->GetItemText(ids[i]);
        return names;
    }

    // A point inside the row's cell of `column`, in item-area client coordinates.
    wxPoint CellPoint(wxTreeItemId const& item, int column) const
    {
        wxRect const rect = list->GetItemRect(item, column);
        // x is worked out from the fixed width, so column 2 gives 2 * 100 + 50 = 250. This holds
        // only while the columns before it are shown at kColumnWidth and the list is not scrolled
        // sideways.
        return wxPoint(column * kColumnWidth + kColumnWidth / 2, rect.y + rect.height / 2);
    }

    // Hands a built event straight to the window's handler, so its effects are visible on return
    // and the real pointer stays put. `leftDown` is for moves with the button held; a left press
    // sets the state by itself.
    void Mouse(wxWindow* window, wxEventType type, wxPoint const& pos, int modifiers = 0,
               bool leftDown = false)
    {
        wxMouseEvent event(type);
        event.SetEventObject(window);
        event.SetId(window->GetId());
        event.SetPosition(pos);
        event.SetShiftDown(modifiers & wxMOD_SHIFT);
        event.SetControlDown(modifiers & wxMOD_CONTROL);
        event.m_leftDown = leftDown || type == wxEVT_LEFT_DOWN;
        window->GetEventHandler()->ProcessEvent(event);
    }

    // Press and release share one point, so no movement lies between them that could count as a
    // drag.
    void Click(wxTreeItemId const& item, int modifiers = 0, int column = 2)
    {
        wxPoint const p = CellPoint(item, column);
        Mouse(main, wxEVT_LEFT_DOWN, p, modifiers);
        Mouse(main, wxEVT_LEFT_UP, p, modifiers);
    }

    void Char(int code, int modifiers = 0) { wxtest::SendKey(main, code, modifiers, wxEVT_CHAR); }

    RecordingFrame* frame = nullptr;
    wxTreeListCtrl* list = nullptr;
    // Belongs to `list`; mouse and key events go to this inner window, not to the outer control.
    wxTreeListMainWindow* main = nullptr;
    wxTreeItemId root;
};

} // namespace treelisttest
