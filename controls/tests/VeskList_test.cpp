/*
 * Drives a list control with synthetic mouse and key events and checks item indices, selection,
 * icon layout, label cutting, renaming and report columns. The fixture opens a frame, binds the
 * list events on its panel and appends each one to a shared record. A test builds a list, lets the
 * layout run, acts on the control or its inner item area, then takes the record and compares it in
 * exact order. Layout has to run before anything that depends on an item's position, because
 * clicks are aimed at rectangles read back from the item area. Steps within a test build on the
 * state left by earlier ones.
 */
#include "VeskListCtrl.h"
#include "VeskListPrivate.h"

#include "widget_fixtures.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

using QUORVANE::wxListMainWindow;
using QUORVANE::wxVeskListCtrl;

namespace
{

constexpr int kListId = 10065;

// A list event reduced to its short name and item index; events that concern no item carry -1. The
// comparison lets whole sequences be checked at once, so a missing, extra or swapped event fails
// the test.
struct Recorded {
    std::string what;
    long index;
    bool operator==(Recorded const& o) const { return what == o.what && index == o.index; }
};

// GoogleTest finds this through the argument's namespace and prints failed sequences as
// "focused(2)" rather than raw bytes, so it has to stay in the same namespace as Recorded.
std::ostream& operator<<(std::ostream& os, Recorded const& r)
{
    return os << r.what << "(" << r.index << ")";
}

// The panel owns the lists as child windows, while the lists are handed the address of the
// fixture's image list. That member outlives them, since TearDown destroys the frame before the
// fixture's members go.
class VeskListTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        frame = new widgettest::RecordingFrame(wxSize(600, 500));
        images.Create(80, 60, false);
        for (int i = 0; i < 3; ++i)
            images.Add(wxBitmap(widgettest::SolidImage(80, 60, wxColour(60 * i, 100, 200))));
        struct Named {
            wxEventTypeTag<wxListEvent> type;
            char const* name;
        };
        // Only the types in this table are recorded. An event that is not listed here, such as the
        // label edit ones, passes unnoticed by the expected sequences.
        Named const named[] = {{wxEVT_LIST_ITEM_SELECTED, "selected"},
                               {wxEVT_LIST_ITEM_DESELECTED, "deselected"},
                               {wxEVT_LIST_ITEM_FOCUSED, "focused"},
                               {wxEVT_LIST_ITEM_ACTIVATED, "activated"},
                               {wxEVT_LIST_INSERT_ITEM, "insert"},
                               {wxEVT_LIST_DELETE_ITEM, "delete"},
                               {wxEVT_LIST_DELETE_ALL_ITEMS, "delete all"},
                               {wxEVT_LIST_BEGIN_DRAG, "begin drag"},
                               {wxEVT_LIST_ITEM_RIGHT_CLICK, "right click"},
                               {wxEVT_LIST_COL_CLICK, "col click"},
                               {wxEVT_LIST_COL_BEGIN_DRAG, "col begin drag"},
                               {wxEVT_LIST_COL_END_DRAG, "col end drag"}};
        for (Named const& n : named) {
            std::string const name = n.name;
            // List events travel up from the control to its parent, so binding on the panel covers
            // lists that are created later, and several in one test. The name is captured by value
            // because the loop variable is gone when the handler runs.
            frame->panel->Bind(n.type, [this, name](wxListEvent& e) {
                events.push_back({name, e.GetIndex()});
            });
        }
        wxtest::ShowAndWait(frame);
    }
    void TearDown() override
    {
        // wxWidgets deletes a top-level window only once pending events are processed, hence the
        // pump that follows.
        frame->Destroy();
        wxtest::Pump();
    }
    // An icon list of `count` thumbnails without labels, laid out.
    wxVeskListCtrl* MakeList(int count, wxSize const& size = wxSize(400, 300), long style = wxLC_ICON)
    {
        // The pointer follows the latest list only. A test that needs several in turn destroys the
        // old one first, or it would stay on the panel until TearDown.
        list = new wxVeskListCtrl(frame->panel, kListId, wxPoint(0, 0), size, style, wxDefaultValidator,
                                  "ListCtrl");
        list->SetImageList(&images, wxIMAGE_LIST_NORMAL);
        // Each index equals the current item count, so this appends, and the pictures repeat as 0,
        // 1, 2, 0 and so on.
        for (int i = 0; i < count; ++i)
            list->InsertItem(i, wxString(), i % 3);
        // The item area takes the control's client size once the toolkit has sized the control.
        if (!(style & wxLC_REPORT)) {
            EXPECT_TRUE(wxtest::WaitFor([this] { return Area()->GetSize() == list->GetClientSize(); }));
        }
        Layout();
        // Drops the insert events and whatever the first layout sent, so a test's record starts
        // with its own first action.
        events.clear();
        return list;
    }
    // The idle handler is called directly, so the pending layout is finished when this returns and
    // does not depend on when the event loop next falls idle.
    void Layout()
    {
        wxtest::Pump();
        list->OnInternalIdle();
    }
    wxListMainWindow* Area() const { return list->GetMainWindow(); }
    // The centre of an item's icon in the item area's window coordinates.
    wxPoint IconCentre(long item)
    {
        wxRect rect = Area()->GetLineIconRect(item);
        // Item rectangles are in the coordinates of the whole scrolled content, mouse events in
        // those of the window. Scrolled down by 75 pixels, an icon at y 100 has to be clicked from
        // y 25.
        Area()->CalcScrolledPosition(rect.x, rect.y, &rect.x, &rect.y);
        return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
    }
    // Both halves are needed: pressing on an item that is already selected changes the selection
    // only when the button is released.
    void Click(long item, int modifiers = 0)
    {
        wxtest::SendMouse(Area(), wxEVT_LEFT_DOWN, IconCentre(item), modifiers);
        wxtest::SendMouse(Area(), wxEVT_LEFT_UP, IconCentre(item), modifiers);
    }
    // Hands over the record and empties it, so each check sees just the events since the previous
    // one.
    std::vector<Recorded> Take()
    {
        auto taken = events;
        events.clear();
        return taken;
    }

    widgettest::RecordingFrame* frame = nullptr;
    wxImageList images;
    wxVeskListCtrl* list = nullptr;
    std::vector<Recorded> events;
};

// Expected sequences of this type are put in an extra pair of parentheses inside the macros,
// because the preprocessor splits arguments at commas within braces.
typedef std::vector<Recorded> Events;

} // namespace

TEST_F(VeskListTest, ItemsIndicesAndTheCurrentItem)
{
    MakeList(3);
    EXPECT_EQ(0, Area()->GetCurrent()); // the first layout makes item 0 current, unselected
    EXPECT_EQ(0, list->GetSelectedItemCount());

    // An index past the end is clamped to the item count: with three items, 100 becomes 3, and
    // both the return value and the event carry the real index.
    EXPECT_EQ(3, list->InsertItem(100, "last", 0));
    EXPECT_EQ((Events{{"insert", 3}}), Take());
    list->InsertItem(0, "first", 0);
    EXPECT_EQ(1, Area()->GetCurrent()); // inserting before the current item moves it up
    list->SetItemData(4, 77);
    EXPECT_EQ(77, list->GetItemData(4));
    EXPECT_EQ(0, list->GetItemData(9));
    // Item 4 is "last". The search respects case and compares whole labels: "las" finds nothing
    // even with the partial flag set. Passing a wxUIntPtr selects the search by item data instead
    // of by text.
    EXPECT_EQ(4, list->FindItem(-1, "last"));
    EXPECT_EQ(-1, list->FindItem(0, "Last"));
    EXPECT_EQ(-1, list->FindItem(0, "las", true));
    EXPECT_EQ(4, list->FindItem(0, wxUIntPtr(77)));

    std::vector<long> walk;
    // Starting from -1 means before the first item, and each call looks after the index it is
    // given; -1 comes back when no item is left.
    for (long i = list->GetNextItem(-1); i != -1; i = list->GetNextItem(i))
        walk.push_back(i);
    EXPECT_EQ((std::vector<long>{0, 1, 2, 3, 4}), walk);

    // Invalid indices answer false and change nothing.
    wxRect rect(1, 2, 3, 4);
    EXPECT_FALSE(list->DeleteItem(5));
    EXPECT_FALSE(list->GetItemRect(-1, rect));
    EXPECT_EQ(wxRect(1, 2, 3, 4), rect);
    EXPECT_FALSE(list->EnsureVisible(5));
    wxPoint pos;
    EXPECT_FALSE(list->GetItemPosition(7, pos));
    Take();

    EXPECT_TRUE(list->DeleteItem(1)); // the current one, not the last: the next becomes current
    EXPECT_EQ(1, Area()->GetCurrent());
    list->SetItemState(3, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    list->DeleteItem(3); // the current last item: the one before becomes current
    EXPECT_EQ(2, Area()->GetCurrent());
    // A deletion that moves the current item sends no focus event of its own. The single "focused"
    // here comes from SetItemState.
    EXPECT_EQ((Events{{"delete", 1}, {"focused", 3}, {"delete", 3}}), Take());

    list->DeleteAllItems();
    // Emptying the list first gives up the current item, reported as focus on -1, then sends one
    // event for the whole list rather than one for each item.
    EXPECT_EQ((Events{{"focused", -1}, {"delete all", -1}}), Take());
    EXPECT_FALSE(Area()->HasCurrent());
    list->DeleteAllItems(); // empty: silent
    EXPECT_TRUE(Take().empty());
}

TEST_F(VeskListTest, FlowLayoutWrapsAtTheWindowEdgeAndReturnsToTheTop)
{
    // 80 x 60 pictures without labels: cells 88 x 72 from x = 2; a row wraps once
    // x + cell width >= window width, the item area being the control's client area.
    struct Case {
        int width;
        int perRow;
    };
    // Cells start at x 2, 90, 178, 266 and 354. The fifth would end at 354 + 88 = 442, which wraps
    // at width 442 but still fits at 443. At 200 the third would end at 266, so two remain.
    for (Case const c : {Case{442, 4}, Case{443, 5}, Case{200, 2}}) {
        SCOPED_TRACE(c.width);
        MakeList(8);
        list->SetClientSize(c.width, 400);
        // The toolkit may apply the new size later; laying out before the item area has it would
        // wrap at the old width.
        ASSERT_TRUE(wxtest::WaitFor([this, &c] { return Area()->GetSize() == wxSize(c.width, 400); }));
        Layout();
        EXPECT_EQ(c.perRow, Area()->GetLinesPerPage());
        wxRect rect;
        ASSERT_TRUE(list->GetItemRect(c.perRow, rect));
        EXPECT_EQ(wxRect(2, 2 + 72, 88, 72), rect);
        ASSERT_TRUE(list->GetItemRect(c.perRow - 1, rect));
        EXPECT_EQ(wxPoint(2 + 88 * (c.perRow - 1), 2), rect.GetPosition());
        list->Destroy();
    }

    // total = 4 + rows when that and a scroll unit fit the height, else 19 + rows; units of 15 px.
    struct Height {
        int height;
        int units;
    };
    // Eight items at four per row make two rows, 144 pixels. At height 300, 4 + 144 + 15 = 163
    // fits, giving 163 / 15 = 10 units. At 150 it does not, so the larger margin gives 178 / 15 =
    // 11.
    for (Height const h : {Height{300, (4 + 144 + 15) / 15}, Height{150, (19 + 144 + 15) / 15}}) {
        SCOPED_TRACE(h.height);
        MakeList(8, wxSize(400, h.height));
        EXPECT_EQ(h.units, Area()->GetScrollUnits().y);
        EXPECT_EQ(2, Area()->GetScrollUnits().x);
        list->Destroy();
    }
    MakeList(0);
    // An empty list takes the larger margin even though the small one would fit: 34 / 15 = 2
    // units, where 19 / 15 would give 1.
    EXPECT_EQ((19 + 15) / 15, Area()->GetScrollUnits().y);
    list->Destroy();

    // At four per row thirty items need 8 rows, 576 pixels against a height of 200, so there is
    // room to scroll before the insertion forces a new layout.
    MakeList(30, wxSize(400, 200));
    Area()->Scroll(0, 5);
    list->InsertItem(30, wxString(), 0);
    Layout();
    int vx = -1, vy = -1;
    Area()->GetViewStart(&vx, &vy);
    EXPECT_EQ(0, vy);
}

// The spacing is the image list's, also for a list handed over empty and filled afterwards; each
// label is drawn whole under its icon when it fits the cell, else cut with an ellipsis.
TEST_F(VeskListTest, LabelsAreCentredUnderTheIconAndCutToTheSpacing)
{
    MakeList(0);
    wxImageList later(80, 60, false);
    list->SetImageList(&later, wxIMAGE_LIST_NORMAL);
    later.Add(wxBitmap(widgettest::SolidImage(80, 60, *wxBLUE)));
    wxString const wide('W', 60);
    list->InsertItem(0, "A", 0);
    list->InsertItem(1, wide, 0);
    Layout();
    wxRect const cell = Area()->GetLineRect(0), label = Area()->GetLineLabelRect(0);
    EXPECT_EQ(88, cell.width);
    // The middle of the label is at 2 + 2 + 44 = 48, so a label 20 pixels wide starts at 38. The
    // next check puts its bottom edge 2 pixels below that of the cell.
    EXPECT_EQ(2 + 2 + 88 / 2 - label.width / 2, label.x);
    EXPECT_EQ(cell.y + cell.height + 2 - label.height, label.y);
    EXPECT_EQ("A", Area()->GetLine(0)->m_gi->m_label);
    EXPECT_EQ(88, Area()->GetLineLabelRect(1).width);
    EXPECT_EQ(88, Area()->GetLineRect(1).width);
    EXPECT_EQ(Area()->GetLineRect(0).height, Area()->GetLineRect(1).height);
    wxClientDC dc(Area());
    // FitText measures with the font set in the device context. It has to be the item area's font,
    // or the expected cut could differ from the one drawn.
    dc.SetFont(Area()->GetFont());
    EXPECT_EQ(QUORVANE::FitText(dc, wide, 88 - 2 * 2), Area()->GetLine(1)->m_gi->m_label);
    EXPECT_TRUE(Area()->GetLine(1)->m_gi->m_label.EndsWith("W..."));
    // The local image list dies with this test body, while the control lives on until TearDown.
    // Handing back the fixture's list keeps the control from pointing at a destroyed object.
    list->SetImageList(&images, wxIMAGE_LIST_NORMAL);
}

// A text is cut at its end to the longest start that fits with "...", then with fewer dots; its
// first character always stays.
TEST_F(VeskListTest, FitTextCutsWithAnEllipsis)
{
    wxClientDC dc(frame->panel);
    dc.SetFont(frame->panel->GetFont());
    // Limits are measured from the expected texts instead of being fixed numbers, so the cases
    // hold for whatever font the platform supplies.
    auto width = [&](wxString const& shown) { return dc.GetTextExtent(shown).x; };
    wxString const range = "00:00:01-00:00:05";
    // One pixel less than "00:00:01-0..." needs costs one more character. When even "W..." is too
    // wide the dots go one by one, down to the bare first letter, and an empty text stays empty at
    // a negative width.
    struct {
        wxString text;
        int width;
        wxString shown;
    } const cases[] = {
        {range, width(range), range},
        {range, width("00:00:01-0..."), "00:00:01-0..."},
        {range, width("00:00:01-0...") - 1, "00:00:01-..."},
        {"Wide", width("W.."), "W.."},
        {"Wide", width("W."), "W."},
        {"Wide", 1, "W"},
        {"W", 0, "W"},
        {"", -5, ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.shown, QUORVANE::FitText(dc, c.text, c.width)) << c.text << " in " << c.width;
}

// The selection carries over from step to step: {0}, {2}, {2, 4}, {4}, then {1, 2, 4} after the
// Shift click, which runs from current item 2 to item 1. Reordering the steps changes the expected
// events.
TEST_F(VeskListTest, ClicksSendTheirEventsInOrder)
{
    MakeList(6);
    // Before any layout, and outside an item's icon and label, clicks do nothing.
    wxtest::SendMouse(Area(), wxEVT_LEFT_DOWN, wxPoint(1, 1));
    EXPECT_TRUE(Take().empty());

    Click(0);
    EXPECT_EQ((Events{{"focused", 0}, {"selected", 0}}), Take());
    Click(2);
    EXPECT_EQ((Events{{"deselected", 0}, {"focused", 2}, {"selected", 2}}), Take());
    Click(4, wxMOD_CONTROL); // toggle, the rest kept
    EXPECT_EQ((Events{{"focused", 4}, {"selected", 4}}), Take());
    Click(2, wxMOD_CONTROL | wxMOD_SHIFT); // Command wins over Shift
    EXPECT_EQ((Events{{"focused", 2}, {"deselected", 2}}), Take());
    Click(1, wxMOD_SHIFT); // extends from the current item, deselects nothing
    EXPECT_EQ((Events{{"focused", 1}, {"selected", 1}, {"selected", 2}}), Take());
    EXPECT_EQ(3, list->GetSelectedItemCount());

    // On an already selected item: focus on the press, the single selection on the release.
    wxtest::SendMouse(Area(), wxEVT_LEFT_DOWN, IconCentre(4));
    EXPECT_EQ((Events{{"focused", 4}}), Take());
    wxtest::SendMouse(Area(), wxEVT_LEFT_UP, IconCentre(4));
    EXPECT_EQ((Events{{"deselected", 1}, {"deselected", 2}, {"deselected", 4}, {"selected", 4}}), Take());

    wxtest::SendMouse(Area(), wxEVT_LEFT_DCLICK, IconCentre(4));
    EXPECT_EQ((Events{{"activated", 4}}), Take());
    wxtest::SendMouse(Area(), wxEVT_LEFT_DCLICK, IconCentre(5)); // first click went elsewhere
    EXPECT_EQ((Events{{"deselected", 4}, {"focused", 5}, {"selected", 5}}), Take());

    // The right click is reported last, after the selection has moved, so a handler already finds
    // the clicked item selected.
    wxtest::SendMouse(Area(), wxEVT_RIGHT_DOWN, IconCentre(3));
    EXPECT_EQ((Events{{"deselected", 5}, {"focused", 3}, {"selected", 3}, {"right click", 3}}), Take());

    // A drag begins on the third motion with a button down.
    wxtest::SendMouse(Area(), wxEVT_LEFT_DOWN, IconCentre(3));
    Take();
    for (int i = 0; i < 4; ++i)
        wxtest::SendMouse(Area(), wxEVT_MOTION, IconCentre(3) + wxPoint(i, 0));
    // Four motions give a single event: the third starts the drag and the fourth does not start
    // another.
    EXPECT_EQ((Events{{"begin drag", 3}}), Take());
}

TEST_F(VeskListTest, StateChangesFromCode)
{
    MakeList(4);
    // Index -1 addresses the whole list for selection, with one event for each of the four items.
    list->SetItemState(-1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(4, list->GetSelectedItemCount());
    EXPECT_EQ(4u, Take().size());
    // A zero state with the focus bit in the mask clears that bit, which leaves the list without a
    // current item and is reported as -1.
    list->SetItemState(-1, 0, wxLIST_STATE_FOCUSED);
    EXPECT_EQ((Events{{"focused", -1}}), Take());
    list->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    Take();

    // The menu editor selects with SetItem and state 6: the others stay selected.
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxListItem info;
    info.SetId(2);
    info.SetMask(wxLIST_MASK_STATE);
    info.SetState(wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // The state mask names the bits to change and the state gives their new values. A bit missing
    // from the mask would be left as it was.
    info.SetStateMask(wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list->SetItem(info);
    EXPECT_EQ((Events{{"selected", 0}, {"focused", 2}, {"selected", 2}}), Take());
    EXPECT_EQ(wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
              list->GetItemState(2, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED));
    EXPECT_EQ(0, list->GetItemState(9, wxLIST_STATE_SELECTED));
    // The search starts after item 0, so it finds 2 although 0 is still selected too.
    EXPECT_EQ(2, list->GetNextItem(0, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

TEST_F(VeskListTest, KeysMoveAlongRowsAndByRows)
{
    MakeList(10, wxSize(400, 300)); // 4 per row
    list->SetItemState(5, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    struct Case {
        int key;
        int modifiers;
        long current;
    };
    // Each case starts where the previous one ended, so their order matters. The rows are 0 to 3,
    // 4 to 7 and 8 to 9. Down from 6 would reach 10, which does not exist, so the current item
    // stays; from 5 it reaches 9.
    Case const cases[] = {
        {WXK_RIGHT, 0, 6},
        {WXK_DOWN, 0, 6},
        {WXK_LEFT, 0, 5},
        {WXK_DOWN, 0, 9},
        {WXK_UP, 0, 5},
        {WXK_LEFT, 0, 4},
        {WXK_PAGEDOWN, 0, 7},
        {WXK_PAGEUP, 0, 4},
        {WXK_END, 0, 9},
        {WXK_HOME, 0, 0},
        {WXK_RIGHT, wxMOD_SHIFT, 1},
    };
    for (Case const& c : cases) {
        wxtest::SendKey(Area(), c.key, c.modifiers, wxEVT_CHAR);
        EXPECT_EQ(c.current, Area()->GetCurrent()) << "key " << c.key;
    }
    EXPECT_EQ(2, list->GetSelectedItemCount()); // Shift extended from 0 to 1
    Take();
    wxtest::SendKey(Area(), WXK_SPACE, 0, wxEVT_CHAR); // multiple selection: a toggle, no activation
    EXPECT_EQ((Events{{"deselected", 1}}), Take());
    // Return activates the current item, although the space key has just deselected it.
    wxtest::SendKey(Area(), WXK_RETURN, 0, wxEVT_CHAR);
    EXPECT_EQ((Events{{"activated", 1}}), Take());
    list->Destroy();

    // A layout that counts no rows leaves the row and page keys without effect.
    MakeList(5, wxSize(400, 300), wxLC_ICON | wxLC_ALIGN_LEFT);
    ASSERT_EQ(0, Area()->GetLinesPerPage());
    for (int key : {WXK_PAGEDOWN, WXK_PAGEUP, WXK_DOWN, WXK_UP})
        wxtest::SendKey(Area(), key, 0, wxEVT_CHAR);
    EXPECT_EQ(0, Area()->GetCurrent());
}

TEST_F(VeskListTest, RenamingAcceptsCancelsAndHonoursVetoes)
{
    MakeList(0, wxSize(400, 300), wxLC_ICON | wxLC_EDIT_LABELS);
    for (int i = 0; i < 3; ++i)
        list->InsertItem(i, wxString::Format("Menu %d", i), 0);
    Layout();
    std::vector<wxString> ended;
    bool vetoBegin = false;
    // Both handlers refer to locals of this test and stay bound until the frame goes, so no label
    // edit may still be open when the test body ends.
    frame->panel->Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, [&](wxListEvent& e) {
        if (vetoBegin) e.Veto();
    });
    frame->panel->Bind(wxEVT_LIST_END_LABEL_EDIT, [&](wxListEvent& e) {
        ended.push_back(e.IsEditCancelled() ? wxString("cancelled") : e.GetLabel());
    });
    // Looks the text control up afresh on each call, because a new one is created for each edit
    // and it disappears once events are pumped after Return or Escape.
    auto editor = [&]() -> wxTextCtrl* {
        for (wxWindow* child : Area()->GetChildren())
            if (auto* text = dynamic_cast<wxTextCtrl*>(child)) return text;
        return nullptr;
    };

    list->EditLabel(1);
    ASSERT_NE(nullptr, editor());
    EXPECT_EQ("Menu 1", editor()->GetValue());
    editor()->SetValue("Holiday");
    wxtest::SendKey(editor(), WXK_RETURN, 0, wxEVT_CHAR);
    wxtest::Pump();
    EXPECT_EQ(nullptr, editor());
    EXPECT_EQ("Holiday", list->GetItemText(1));

    list->EditLabel(2);
    ASSERT_NE(nullptr, editor());
    editor()->SetValue("Changed");
    wxtest::SendKey(editor(), WXK_ESCAPE, 0, wxEVT_CHAR);
    wxtest::Pump();
    EXPECT_EQ("Menu 2", list->GetItemText(2));

    list->EditLabel(0); // unchanged text: no end event
    wxtest::SendKey(editor(), WXK_RETURN, 0, wxEVT_CHAR);
    wxtest::Pump();
    // Three edits leave two entries: the accepted text and the cancelled one.
    EXPECT_EQ((std::vector<wxString>{"Holiday", "cancelled"}), ended);

    vetoBegin = true;
    list->EditLabel(0);
    EXPECT_EQ(nullptr, editor());
    list->EditLabel(7);
    EXPECT_EQ(nullptr, editor());
}

TEST_F(VeskListTest, ReportColumnsFollowTheWidthRules)
{
    list = new wxVeskListCtrl(frame->panel, kListId, wxPoint(0, 0), wxSize(500, 300), wxLC_REPORT);
    EXPECT_EQ(0, list->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 120));
    list->InsertColumn(1, "Length");
    list->InsertColumn(2, "Size", wxLIST_FORMAT_RIGHT, 5);
    EXPECT_EQ(3, list->GetColumnCount());
    EXPECT_EQ(10, list->GetColumnWidth(2)); // below 10 becomes 10
    list->SetColumnWidth(2, -7);
    EXPECT_EQ(80, list->GetColumnWidth(2)); // negative becomes 80
    list->SetColumnWidth(1, wxLIST_AUTOSIZE);
    EXPECT_EQ(10, list->GetColumnWidth(1)); // no item widened it: 0 + 10
    EXPECT_EQ(0, list->GetColumnWidth(9));

    list->InsertItem(0, "A rather long title");
    // The 10 taken off here and added back below cancel out: the column ends exactly as wide as
    // GetTextLength of the widest item, the same measure the header case uses.
    int const textWidth = list->GetMainWindow()->GetTextLength("A rather long title") - 10;
    list->SetColumnWidth(0, wxLIST_AUTOSIZE);
    EXPECT_EQ(textWidth + 10, list->GetColumnWidth(0));
    list->SetColumnWidth(0, wxLIST_AUTOSIZE_USEHEADER);
    EXPECT_EQ(list->GetMainWindow()->GetTextLength("Name"), list->GetColumnWidth(0));
    list->DeleteAllItems();
    list->SetColumnWidth(0, wxLIST_AUTOSIZE);
    EXPECT_EQ(20, list->GetColumnWidth(0)); // the minimum 10 plus 10

    // This control lives on the stack although it has a parent. Its destructor takes it off the
    // panel at the end of the scope, so the panel does not delete it again.
    wxVeskListCtrl icons(frame->panel, wxID_ANY, wxPoint(0, 0), wxSize(100, 100), wxLC_ICON);
    EXPECT_EQ(-1, icons.InsertColumn(0, "No header"));
}

TEST_F(VeskListTest, HeaderDividerDragSetsTheWidth)
{
    list = new wxVeskListCtrl(frame->panel, kListId, wxPoint(0, 0), wxSize(500, 300), wxLC_REPORT);
    list->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 120);
    list->InsertColumn(1, "Length", wxLIST_FORMAT_LEFT, 100);
    wxtest::Pump();
    wxWindow* header = list->GetHeaderWindow();
    ASSERT_NE(nullptr, header);
    EXPECT_GT(list->GetHeaderHeight(), 0);

    wxtest::SendMouse(header, wxEVT_LEFT_DOWN, wxPoint(121, 22)); // near the divider but too low
    EXPECT_EQ((Events{{"col click", -1}}), Take());

    // The first column ends at x 120, so 121 is close enough to take hold of its divider. The
    // capture keeps the motions coming to the header until the release, and the width becomes 160
    // less the column's left edge at 0.
    wxtest::SendMouse(header, wxEVT_LEFT_DOWN, wxPoint(121, 5));
    EXPECT_TRUE(header->HasCapture());
    wxtest::SendMouse(header, wxEVT_MOTION, wxPoint(160, 5));
    wxtest::SendMouse(header, wxEVT_LEFT_UP, wxPoint(160, 5));
    EXPECT_FALSE(header->HasCapture());
    EXPECT_EQ((Events{{"col begin drag", -1}, {"col end drag", -1}}), Take());
    EXPECT_EQ(160, list->GetColumnWidth(0));

    // Never closer than 7 pixels to the column's left edge.
    wxtest::SendMouse(header, wxEVT_LEFT_DOWN, wxPoint(259, 5));
    wxtest::SendMouse(header, wxEVT_MOTION, wxPoint(20, 5));
    wxtest::SendMouse(header, wxEVT_LEFT_UP, wxPoint(20, 5));
    EXPECT_EQ(10, list->GetColumnWidth(1)); // 7, raised to the 10 minimum of a column
    Take();
}
