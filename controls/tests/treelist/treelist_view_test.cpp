// The tree-list's geometry, painting, zoom-mode box, row moving, header dragging, mouse and keys.
#include "TreeListFixture.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/settings.h>

#include <algorithm>

using namespace treelisttest;

namespace
{

wxColour const kStripe(237, 243, 254);

wxColour Pixel(wxImage const& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// The zoom-mode box covers the cell, at the toolkit's least height where the cell is lower
// (centred on it), and with rows as tall as the title list's it stays clear of the next row.
void ExpectBoxOverCell(wxComboBox* box, wxRect const& cell, int lineHeight)
{
    wxRect const r = box->GetRect();
    EXPECT_EQ(cell.x, r.x);
    EXPECT_EQ(cell.width, r.width);
    EXPECT_EQ(std::max(cell.height, box->GetBestSize().y), r.height);
    EXPECT_EQ(cell.y - (r.height - cell.height) / 2, r.y);
    if (r.height <= lineHeight - 1) {
        EXPECT_GE(r.y, cell.y - 1);                           // the row's top line
        EXPECT_LE(r.GetBottom(), cell.y - 1 + lineHeight - 1); // above the next row's line
    }
}

// The title list's 40x30 thumbnails, which make its rows as tall as the main window's.
void UseThumbnailRows(wxTreeListCtrl* list)
{
    auto* images = new wxImageList(40, 30, true);
    images->Add(wxBitmap(40, 30));
    list->AssignImageList(images);
}

} // namespace

TEST(TreeListGeometry, LineHeightGrowsWithFontAndImages)
{
    struct Case {
        int charHeight;
        int spacing;
        std::vector<int> images;
        int expected;
    };
    Case const cases[] = {
        {25, 4, {}, 31},   // 29 + 2
        {36, 4, {}, 44},   // 40 + 40 / 10
        {15, 4, {30}, 37}, // image taller than the text: 34 + 3
        {15, 4, {10}, 21},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.expected, wxTreeListMainWindow::LineHeightFor(c.charHeight, c.spacing, c.images))
            << c.charHeight;
    EXPECT_EQ(31, wxTreeListMainWindow::ItemHeightFor(29));
    EXPECT_EQ(330, wxTreeListMainWindow::ItemHeightFor(300)); // no byte wrap-around
}

TEST_F(TreeListTest, TopLevelRowsStartTenPixelsIntoTheMainColumn)
{
    auto rows = AddNumberedRows(2);
    wxRect bounds;
    ASSERT_TRUE(list->GetBoundingRect(rows[1], bounds));
    EXPECT_EQ(10, bounds.x);
    EXPECT_EQ(main->GetLineHeight(), bounds.y);
    // Text starts at column start + 4; the main column's rectangle begins 2 px before it.
    EXPECT_EQ(2, list->GetItemRect(rows[1], 0).x);
    EXPECT_EQ(wxRect(300, bounds.y + 1, kColumnWidth, list->GetItemHeight(rows[1])),
              list->GetItemRect(rows[1], 3));
}

TEST_F(TreeListTest, ScrollToBringsARowToTheBottomInWholeUnits)
{
    auto rows = AddNumberedRows(40);
    int const h = main->GetLineHeight();
    int const clientH = main->GetClientSize().y;
    int const target = clientH / h + 3;

    int before = 0;
    main->GetViewStart(nullptr, &before);
    list->ScrollTo(rows[2]); // visible: no scrolling
    int after = 0;
    main->GetViewStart(nullptr, &after);
    EXPECT_EQ(before, after);

    list->ScrollTo(rows[target]);
    main->GetViewStart(nullptr, &after);
    EXPECT_EQ((target * h + h + 2 + h - clientH) / h, after);
    wxRect const rect = list->GetItemRect(rows[target], 2);
    EXPECT_LE(rect.GetBottom(), clientH);
    EXPECT_GE(rect.y, 0);

    list->ScrollTo(rows[0]);
    main->GetViewStart(nullptr, &after);
    EXPECT_EQ(0, after);
}

TEST_F(TreeListTest, StripesColumnLinesAndHighlightInARenderedBitmap)
{
    list->EnableMacStyle(true);
    wxSize const size = main->GetClientSize();
    auto render = [&] {
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC dc(bitmap);
            main->DoPrepareDC(dc);
            main->Render(dc);
        }
        return bitmap.ConvertToImage();
    };

    wxImage empty = render();
    EXPECT_EQ(kStripe, Pixel(empty, 650, 10));
    EXPECT_NE(kStripe, Pixel(empty, 650, 31));
    EXPECT_EQ(kStripe, Pixel(empty, 650, 52));

    auto rows = AddNumberedRows(5);
    list->SelectItem(rows[1]);
    int const h = main->GetLineHeight();
    wxImage image = render();
    EXPECT_EQ(kStripe, Pixel(image, 650, h / 2));
    wxColour const selected = Pixel(image, 650, h + h / 2);
    EXPECT_TRUE(selected == wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT) ||
                selected == wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
    EXPECT_EQ(kStripe, Pixel(image, 650, 2 * h + h / 2));
    EXPECT_EQ(main->GetBackgroundColour(), Pixel(image, 650, 3 * h + h / 2));
    EXPECT_EQ(*wxLIGHT_GREY, Pixel(image, 600, 3 * h + h / 2)); // line after column 5
    EXPECT_NE(*wxLIGHT_GREY, Pixel(image, 700, 3 * h + h / 2)); // none after the last column

    list->EnableMacStyle(false);
    image = render();
    EXPECT_EQ(main->GetBackgroundColour(), Pixel(image, 650, h / 2));
}

TEST_F(TreeListTest, ZoomBoxSitsOverTheSingleSelectedRow)
{
    frame->onTree = [&](wxTreeEvent& e) {
        if (e.GetEventType() == wxEVT_TREE_SEL_CHANGED) list->OnSelect();
    };
    UseThumbnailRows(list);
    auto rows = AddNumberedRows(4);
    wxComboBox* box = main->GetZoomBox();
    ASSERT_NE(nullptr, box);
    EXPECT_FALSE(box->IsShown());

    // A title row holds the whole box: the toolkit's box is no taller than the row.
    list->SetItemLabelText(rows[1], kZoomPanScan);
    Click(rows[1]);
    ASSERT_TRUE(box->IsShown());
    wxRect const cell = list->GetItemRect(rows[1], 4);
    int const h = main->GetLineHeight();
    EXPECT_LE(box->GetBestSize().y, h - 1);
    ExpectBoxOverCell(box, cell, h);
    EXPECT_EQ(kZoomPanScan, box->GetValue());

    Click(rows[2], wxMOD_CONTROL);
    EXPECT_FALSE(box->IsShown());
    Click(rows[1], wxMOD_CONTROL); // leaves row 2 alone selected
    ASSERT_TRUE(box->IsShown());
    EXPECT_EQ(kZoomLetterbox, box->GetValue());
    ExpectBoxOverCell(box, list->GetItemRect(rows[2], 4), h);

    list->UnselectAll();
    EXPECT_FALSE(box->IsShown());

    // Choosing in the box writes the row's label, also for a row selected by the program.
    list->SelectItem(rows[3]);
    ASSERT_TRUE(box->IsShown());
    box->SetSelection(2);
    wxCommandEvent chosen(wxEVT_COMBOBOX, kTreeListZoomBoxId);
    chosen.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(kZoomFullScreen, list->GetItemLabelText(rows[3]));

    // Column 0 hidden: the box covers the zoom column where it now is.
    list->SetColumnShown(0, false);
    list->OnSelect();
    EXPECT_EQ(300, box->GetPosition().x);
    EXPECT_EQ(kColumnWidth, box->GetSize().x);

    list->SetColumnWidth(4, 140);
    list->ReSizeBox();
    EXPECT_EQ(140, box->GetSize().x);
}

TEST_F(TreeListTest, ZoomBoxFollowsItsRowWhenTheListScrolls)
{
    auto rows = AddNumberedRows(40);
    list->SelectItem(rows[6]);
    list->OnSelect();
    wxComboBox* box = main->GetZoomBox();
    ASSERT_TRUE(box->IsShown());
    int const h = main->GetLineHeight();
    int const top = box->GetPosition().y;

    main->Scroll(0, 3);
    wxtest::Pump();
    EXPECT_EQ(top - 3 * h, box->GetPosition().y);
    ExpectBoxOverCell(box, list->GetItemRect(rows[6], 4), h);

    list->SetColumnShown(0, false);
    list->OnSelect();
    main->Scroll(0, 1);
    wxtest::Pump();
    EXPECT_EQ(300, box->GetPosition().x);
    ExpectBoxOverCell(box, list->GetItemRect(rows[6], 3), h);
}

TEST(TreeListZoomBox, ACellLowerThanTheBoxGetsItCentred)
{
    struct Case {
        wxRect cell;
        int least;
        wxRect box;
    } const cases[] = {
        {{400, 38, 100, 37}, 34, {400, 38, 100, 37}}, // a title row: the cell itself
        {{400, 38, 100, 34}, 34, {400, 38, 100, 34}},
        {{400, 22, 100, 21}, 34, {400, 16, 100, 34}}, // 6 px above, 7 px below
        {{300, 0, 120, 21}, 35, {300, -7, 120, 35}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.box, wxTreeListMainWindow::ZoomBoxRect(c.cell, c.least)) << c.cell.height;
}

TEST_F(TreeListTest, MoveShiftsSelectedRowsPastUnselectedNeighboursOnly)
{
    struct Case {
        wxString selected;
        bool up;
        wxString order;
    };
    Case const cases[] = {
        {"BD", true, "BADC"}, {"ABD", true, "ABDC"}, // the block at the top stays whole
        {"BC", true, "BCAD"}, {"D", false, "ABCD"},  {"AB", false, "CABD"}, {"A", true, "ABCD"},
    };
    for (Case const& c : cases) {
        list->DeleteChildren(root);
        auto rows = AddRows({"A", "B", "C", "D"});
        for (int i = 0; i < 4; ++i)
            if (c.selected.Find(wxString(wxChar('A' + i))) != wxNOT_FOUND)
                list->SelectItem(rows[i], wxTreeItemId(), false);
        list->Move(c.up);
        EXPECT_EQ(c.order, Order()) << c.selected << (c.up ? " up" : " down");
    }
}

TEST_F(TreeListTest, DraggingAColumnBorderResizesWithItsEvents)
{
    wxTreeListHeaderWindow* header = list->GetHeaderWindow();
    int const headerHeight = list->GetHeaderHeight();
    EXPECT_EQ(17, headerHeight);

    Mouse(header, wxEVT_LEFT_DOWN, wxPoint(101, 5));
    EXPECT_TRUE(header->IsResizing());
    Mouse(header, wxEVT_MOTION, wxPoint(60, 5), 0, true);
    Mouse(header, wxEVT_MOTION, wxPoint(3, 5), 0, true);
    Mouse(header, wxEVT_LEFT_UP, wxPoint(3, 5));
    EXPECT_FALSE(header->IsResizing());
    EXPECT_EQ(7, list->GetColumnWidth(0)); // never narrower than 7 px
    EXPECT_EQ(6 * kColumnWidth + 7, header->GetWidth());
    EXPECT_EQ(
        (std::vector<wxEventType>{wxEVT_LIST_COL_BEGIN_DRAG, wxEVT_LIST_COL_DRAGGING, wxEVT_LIST_COL_DRAGGING,
                                  wxEVT_LIST_COL_DRAGGING, wxEVT_LIST_COL_END_DRAG}),
        frame->Types());
    EXPECT_EQ(0, frame->events.back().column);
    EXPECT_EQ(5 - headerHeight, frame->events.back().point.y);

    // Column 1 now spans 7 to 107; drag its border out to 157.
    frame->events.clear();
    Mouse(header, wxEVT_LEFT_DOWN, wxPoint(108, 5));
    Mouse(header, wxEVT_MOTION, wxPoint(157, 5), 0, true);
    Mouse(header, wxEVT_LEFT_UP, wxPoint(157, 5));
    EXPECT_EQ(150, list->GetColumnWidth(1));
    EXPECT_EQ(1, frame->events.back().column);

    // A lost capture ends the drag where it was.
    Mouse(header, wxEVT_LEFT_DOWN, wxPoint(157, 5));
    Mouse(header, wxEVT_MOTION, wxPoint(187, 5), 0, true);
    wxMouseCaptureLostEvent lost(header->GetId());
    header->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(header->IsResizing());
    EXPECT_EQ(180, list->GetColumnWidth(1));

    // Away from a border a press is a column click.
    frame->events.clear();
    Mouse(header, wxEVT_LEFT_DOWN, wxPoint(230, 5));
    ASSERT_EQ(1u, frame->events.size());
    EXPECT_EQ(wxEVT_LIST_COL_CLICK, frame->events[0].type);
    EXPECT_EQ(2, frame->events[0].column);
}

TEST_F(TreeListTest, RealClicksReachTheOwner)
{
    auto rows = AddNumberedRows(3);
    wxtest::ClickAt(list->GetHeaderWindow(), wxPoint(250, 8));
    ASSERT_TRUE(wxtest::WaitFor([&] { return frame->Count(wxEVT_LIST_COL_CLICK) == 1; }));
    EXPECT_EQ(2, frame->events.back().column);

    wxtest::ClickAt(main, CellPoint(rows[1], 2));
    ASSERT_TRUE(wxtest::WaitFor([&] { return list->IsSelected(rows[1]); }));
    EXPECT_EQ("Row 01", Selected());
}

TEST_F(TreeListTest, HitTestFindsCellsAndNothingBeyondTheColumns)
{
    auto rows = AddNumberedRows(2);
    int flags = 0, column = 0;
    wxPoint p = CellPoint(rows[1], 3);
    EXPECT_EQ(rows[1], main->HitTest(wxPoint(299, p.y), flags, column));
    EXPECT_EQ(2, column); // 1 px left of column 3 is still column 2
    EXPECT_TRUE(flags & wxTREE_HITTEST_INCOLUMN);
    EXPECT_EQ(rows[1], main->HitTest(wxPoint(300, p.y), flags, column));
    EXPECT_EQ(3, column);
    EXPECT_FALSE(main->HitTest(wxPoint(7 * kColumnWidth + 5, p.y), flags, column).IsOk());
    EXPECT_TRUE(flags & wxTREE_HITTEST_NOWHERE);
    EXPECT_FALSE(main->HitTest(wxPoint(10, -3), flags, column).IsOk());
    EXPECT_TRUE(flags & wxTREE_HITTEST_ABOVE);
}

TEST_F(TreeListTest, ClicksSelectOnPressAndRangesWithShiftAndCtrl)
{
    auto rows = AddNumberedRows(6);
    wxPoint const p = CellPoint(rows[1], 2);
    Mouse(main, wxEVT_LEFT_DOWN, p);
    EXPECT_EQ(1, frame->Count(wxEVT_TREE_SEL_CHANGED));
    Mouse(main, wxEVT_LEFT_UP, p);
    EXPECT_EQ(1, frame->Count(wxEVT_TREE_SEL_CHANGED)); // not selected again on release
    EXPECT_EQ("Row 01", Selected());

    Click(rows[4], wxMOD_SHIFT);
    EXPECT_EQ("Row 01Row 02Row 03Row 04", Selected());
    Click(rows[2], wxMOD_CONTROL); // a selected row: the release toggles it
    EXPECT_EQ("Row 01Row 03Row 04", Selected());
    Click(rows[5]);
    EXPECT_EQ("Row 05", Selected());
}

TEST_F(TreeListTest, EveryMouseEventReachesTheParent)
{
    auto rows = AddNumberedRows(3);
    frame->motions = 0;
    Mouse(main, wxEVT_MOTION, CellPoint(rows[0], 2));
    EXPECT_EQ(2, frame->motions); // once forwarded, once more as unhandled

    frame->events.clear();
    Mouse(main, wxEVT_RIGHT_DOWN, CellPoint(rows[2], 2));
    Mouse(main, wxEVT_RIGHT_UP, CellPoint(rows[2], 2));
    EXPECT_EQ(1, frame->rightDowns);
    EXPECT_EQ("", Selected());
    EXPECT_TRUE(frame->events.empty());
}

TEST_F(TreeListTest, DragStartsAfterThreeMotionsAndTheDelay)
{
    auto rows = AddNumberedRows(3);
    wxPoint const p = CellPoint(rows[1], 2);
    Mouse(main, wxEVT_LEFT_DOWN, p);
    for (int i = 0; i < 3; ++i)
        Mouse(main, wxEVT_MOTION, p + wxPoint(i, 0), 0, true);
    EXPECT_EQ(0, frame->Count(wxEVT_TREE_BEGIN_DRAG)); // the delay has not passed
    Mouse(main, wxEVT_LEFT_UP, p);

    Mouse(main, wxEVT_LEFT_DOWN, p);
    Mouse(main, wxEVT_MOTION, p, 0, true);
    Mouse(main, wxEVT_MOTION, p, 0, true);
    main->ExpireTimersForTest();
    Mouse(main, wxEVT_MOTION, p, 0, true);
    ASSERT_EQ(1, frame->Count(wxEVT_TREE_BEGIN_DRAG));
    EXPECT_EQ(rows[1], frame->events.back().item);

    // A lost capture ends the drag.
    wxMouseCaptureLostEvent lost(main->GetId());
    main->GetEventHandler()->ProcessEvent(lost);
    EXPECT_EQ(1, frame->Count(wxEVT_TREE_END_DRAG));
    EXPECT_FALSE(main->HasCapture());
}

TEST_F(TreeListTest, KeysNavigateAndExtendTheSelection)
{
    auto rows = AddNumberedRows(5);
    Char(WXK_DOWN); // no current row yet: the first row
    EXPECT_EQ("Row 00", Selected());
    Char(WXK_DOWN);
    Char(WXK_DOWN);
    EXPECT_EQ("Row 02", Selected());
    Char(WXK_DOWN, wxMOD_SHIFT);
    EXPECT_EQ("Row 02Row 03", Selected());
    Char(WXK_UP);
    EXPECT_EQ("Row 02", Selected());
    Char(WXK_END);
    EXPECT_EQ("Row 04", Selected());
    Char(WXK_HOME);
    EXPECT_EQ("Row 00", Selected());
    Char(WXK_UP); // nothing above the first row
    EXPECT_EQ("Row 00", Selected());
    EXPECT_EQ(8, frame->Count(wxEVT_TREE_KEY_DOWN));

    frame->events.clear();
    Char(WXK_RETURN);
    EXPECT_EQ(1, frame->Count(wxEVT_TREE_ITEM_ACTIVATED));
}

TEST_F(TreeListTest, TypingSearchesRowsByPrefix)
{
    AddRows({"apple", "Banana", "blueberry", "cherry", "Chives"});
    Char('b');
    EXPECT_EQ("Banana", Selected());
    Char('l');
    EXPECT_EQ("blueberry", Selected());
    main->ExpireTimersForTest(); // a pause: the next letter starts a new search
    Char('c');
    EXPECT_EQ("cherry", Selected());
    Char('h'); // "cherry" still matches "ch"
    EXPECT_EQ("cherry", Selected());
    Char('i');
    EXPECT_EQ("Chives", Selected());
    Char('x'); // "chix" matches nothing; "chi" still matches the current row
    EXPECT_EQ("Chives", Selected());
}
