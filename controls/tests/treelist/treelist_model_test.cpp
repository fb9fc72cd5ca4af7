// The tree-list's columns, items, events, navigation, selection, expansion, sorting and searching.
#include "TreeListFixture.h"

using namespace treelisttest;

TEST_F(TreeListTest, ColumnOperationsIgnoreIndicesOutsideTheColumns)
{
    wxTreeListHeaderWindow* header = list->GetHeaderWindow();
    // The header's width is the sum of its columns, here 7 * 100 = 700, so a wrongly accepted
    // insert, removal or resize would show up in it.
    EXPECT_EQ(7 * kColumnWidth, header->GetWidth());

    header->InsertColumn(7, wxTreeListColumnInfo("end", 50)); // the count itself is refused
    header->InsertColumn(-1, wxTreeListColumnInfo("neg", 50));
    header->RemoveColumn(7);
    list->SetColumnShown(9, false);
    list->SetColumnWidth(8, 5);
    EXPECT_EQ(7, list->GetColumnCount());
    EXPECT_EQ(7 * kColumnWidth, header->GetWidth());

    // Covers one below the range, the first index past it and one far beyond. Each getter answers
    // with a neutral default instead of failing; note that an unknown column counts as shown.
    for (int bad : {-1, 7, 100}) {
        EXPECT_EQ(-1, list->GetColumnWidth(bad));
        EXPECT_TRUE(list->IsColumnShown(bad));
        EXPECT_EQ(0, list->GetColumnAlignment(bad));
        EXPECT_EQ(-1, list->GetColumnImage(bad));
        EXPECT_FALSE(list->IsColumnEditable(bad));
        EXPECT_EQ("", list->GetColumnText(bad));
    }

    // Index 0 is valid and pushes the others right. The total follows each change: 730 after the
    // insert, 750 after the resize and 700 again after the removal.
    header->InsertColumn(0, wxTreeListColumnInfo("first", 30));
    EXPECT_EQ("first", list->GetColumnText(0));
    EXPECT_EQ(7 * kColumnWidth + 30, header->GetWidth());
    list->SetColumnWidth(0, 50);
    EXPECT_EQ(7 * kColumnWidth + 50, header->GetWidth());
    list->RemoveColumn(0);
    EXPECT_EQ(7 * kColumnWidth, header->GetWidth());
    list->SetColumnAlignment(3, wxALIGN_CENTER);
    EXPECT_EQ(wxALIGN_CENTER, list->GetColumnAlignment(3));
}

TEST_F(TreeListTest, RootIsRefusedTwiceAndWithoutColumns)
{
    // SetUp has already added a root, so a second one is refused with an invalid id. The hidden
    // root is not counted, which leaves the count at 0.
    EXPECT_FALSE(list->AddRoot("again").IsOk());
    EXPECT_EQ(0, list->GetCount());

    auto* bare = new wxTreeListCtrl(frame, wxID_ANY);
    EXPECT_FALSE(bare->AddRoot("r").IsOk());
    EXPECT_EQ(wxSize(200, 200), bare->GetBestSize());

    // Made with the default constructor and never created, so it has no inner windows; the getters
    // must cope with null, and the style has to come from the base class.
    wxTreeListCtrl unmade;
    EXPECT_EQ(nullptr, unmade.GetHeaderWindow());
    EXPECT_EQ(nullptr, unmade.GetMainWindow());
    EXPECT_EQ(unmade.wxControl::GetWindowStyleFlag(), unmade.GetWindowStyleFlag());
}

TEST_F(TreeListTest, ItemsKeepTextsImagesAndLabels)
{
    auto rows = AddRows({"a"});
    wxTreeItemId const a = rows[0];
    list->SetItemText(a, 3, "640*480");
    // The write past the last column is dropped, and reading it back gives an empty text.
    list->SetItemText(a, 7, "beyond"); // not a column
    EXPECT_EQ("640*480", list->GetItemText(a, 3));
    EXPECT_EQ("", list->GetItemText(a, 7));
    EXPECT_EQ("a", list->GetItemText(a));

    list->SetItemImage(a, 1, 3);
    EXPECT_EQ(3, list->GetItemImage(a, 1));
    EXPECT_EQ(-1, list->GetItemImage(a, 2));
    // An image that was never set reads as -1, in the main column too.
    EXPECT_EQ(-1, list->GetItemImage(a, 0));

    // A new item starts as letterbox, and an empty label reads back as letterbox too, so callers
    // always get a usable zoom mode here.
    EXPECT_EQ(kZoomLetterbox, list->GetItemLabelText(a));
    list->SetItemLabelText(a, "");
    EXPECT_EQ(kZoomLetterbox, list->GetItemLabelText(a));
    list->SetItemLabelText(a, kZoomPanScan);
    EXPECT_EQ(kZoomPanScan, list->GetItemLabelText(a));

    // Heights are kept whole, not cut to a byte.
    list->SetItemHeight(a, 300);
    EXPECT_EQ(300, list->GetItemHeight(a));
    EXPECT_EQ(-1, list->GetItemHeight(wxTreeItemId()));
    // An invalid item, or a column past the end, gives an empty rectangle at the origin, so
    // callers need not check first.
    EXPECT_EQ(wxRect(0, 0, 0, 0), list->GetItemRect(wxTreeItemId(), 4));
    EXPECT_EQ(wxRect(0, 0, 0, 0), list->GetItemRect(a, 7));
}

TEST_F(TreeListTest, CheckAllChecksEveryRow)
{
    auto rows = AddNumberedRows(3);
    list->CheckAll();
    for (auto const& row : rows) {
        EXPECT_TRUE(list->IsChecked(row));
        // The check mark is image 1 of column 0, so checking a row also changes what GetItemImage
        // returns there.
        EXPECT_EQ(1, list->GetItemImage(row, 0));
    }
    list->UnCheckAll();
    EXPECT_FALSE(list->IsChecked(rows[1]));
    EXPECT_FALSE(list->IsChecked(wxTreeItemId()));
}

TEST_F(TreeListTest, NavigationWalksChildrenSiblingsAndTheTree)
{
    auto rows = AddRows({"a", "b", "c"});
    wxTreeItemId const b1 = list->AppendItem(rows[1], "b1");
    wxTreeItemId const b2 = list->AppendItem(rows[1], "b2");

    // One cookie carries the position between calls. GetLastChild puts it at the end for walking
    // back through b and a until an invalid id; GetFirstChild then starts it afresh for walking
    // forward.
    wxTreeItemIdValue cookie;
    EXPECT_EQ(rows[2], list->GetLastChild(root, cookie));
    EXPECT_EQ(rows[1], list->GetPrevChild(root, cookie));
    EXPECT_EQ(rows[0], list->GetPrevChild(root, cookie));
    EXPECT_FALSE(list->GetPrevChild(root, cookie).IsOk());
    EXPECT_EQ(rows[0], list->GetFirstChild(root, cookie));
    EXPECT_EQ(rows[1], list->GetNextChild(root, cookie));

    EXPECT_FALSE(list->GetPrevSibling(rows[0]).IsOk());
    EXPECT_FALSE(list->GetNextSibling(root).IsOk());
    EXPECT_EQ(b1, list->GetNext(rows[1])); // the full tree walks into collapsed items
    EXPECT_EQ(rows[2], list->GetNext(b2));
    // b is collapsed, so this walk passes over b1 and b2 and lands on c, unlike GetNext above.
    EXPECT_EQ(rows[2], main->GetNextExpanded(rows[1]));
    EXPECT_EQ(rows[1], list->GetPrev(rows[2]));
    EXPECT_EQ(b2, list->GetPrev(rows[1])); // an item with children steps to its last child
    // Three rows and two children make 5, the root left out. Passing false counts direct children
    // only, hence 3 for the root.
    EXPECT_EQ(5, list->GetCount());
    EXPECT_EQ(2, list->GetChildrenCount(rows[1]));
    EXPECT_EQ(3, list->GetChildrenCount(root, false));
    EXPECT_EQ(rows[0], list->GetFirstVisibleItem());
}

TEST_F(TreeListTest, ExpandVetoLeavesTheItemCollapsed)
{
    auto rows = AddRows({"a"});
    list->AppendItem(rows[0], "a1");
    frame->veto = wxEVT_TREE_ITEM_EXPANDING;
    list->Expand(rows[0]);
    EXPECT_FALSE(list->IsExpanded(rows[0]));
    EXPECT_EQ(0, frame->Count(wxEVT_TREE_ITEM_EXPANDED));

    frame->veto = wxEVT_NULL;
    list->Expand(rows[0]);
    EXPECT_TRUE(list->IsExpanded(rows[0]));
    list->Collapse(rows[0]);
    // The expanding event appears twice: once for the vetoed attempt, once for the one that went
    // through. Comparing the full list also shows that no other recorded event slipped in.
    EXPECT_EQ((std::vector<wxEventType>{wxEVT_TREE_ITEM_EXPANDING, wxEVT_TREE_ITEM_EXPANDING,
                                        wxEVT_TREE_ITEM_EXPANDED, wxEVT_TREE_ITEM_COLLAPSING,
                                        wxEVT_TREE_ITEM_COLLAPSED}),
              frame->Types());
}

TEST_F(TreeListTest, DeletionAnnouncesEveryItemDepthFirst)
{
    auto rows = AddRows({"a", "b"});
    wxTreeItemId const a1 = list->AppendItem(rows[0], "a1");
    list->AppendItem(a1, "a11");
    std::vector<wxString> announced;
    // The callback refers to a local vector, while the frame lives on until TearDown. No delete
    // event may come after this body; the tree is empty by then.
    frame->onTree = [&](wxTreeEvent& e) {
        if (e.GetEventType() == wxEVT_TREE_DELETE_ITEM) announced.push_back(list->GetItemText(e.GetItem()));
    };
    list->Delete(rows[0]);
    // Each parent is announced before its children, and its text is still readable in the handler.
    EXPECT_EQ((std::vector<wxString>{"a", "a1", "a11"}), announced);
    EXPECT_EQ("b", Order());

    list->Delete(root); // refused
    EXPECT_EQ(1, list->GetCount());
    announced.clear();
    list->DeleteRoot();
    // Unlike Delete, DeleteRoot does remove the root; it is announced first, with its empty text,
    // followed by the remaining row.
    EXPECT_EQ((std::vector<wxString>{"", "b"}), announced);
    EXPECT_FALSE(list->GetRootItem().IsOk());
}

TEST_F(TreeListTest, NoEventIsSentWhileTheControlIsDestroyed)
{
    AddNumberedRows(3);
    // A child window is deleted at once, so `list` and `main` dangle from here on; TearDown
    // touches only the frame.
    list->Destroy();
    EXPECT_EQ(0, frame->Count(wxEVT_TREE_DELETE_ITEM));
}

TEST_F(TreeListTest, SelectItemTogglesAndTagsRangesBothWays)
{
    auto rows = AddRows({"a", "b", "c", "d", "e"});
    list->SelectItem(rows[1]);
    EXPECT_EQ("b", Selected());
    EXPECT_EQ(rows[1], list->GetSelection());
    // Passing false keeps the other selected rows and flips this one, so b stays and d joins it;
    // the same call again takes d out.
    list->SelectItem(rows[3], wxTreeItemId(), false);
    EXPECT_EQ("bd", Selected());
    list->SelectItem(rows[3], wxTreeItemId(), false); // toggles off
    EXPECT_EQ("b", Selected());

    // Both ends belong to the range, and swapping them selects the same rows.
    list->SelectItem(rows[1], rows[3]);
    EXPECT_EQ("bcd", Selected());
    list->SelectItem(rows[3], rows[1]);
    EXPECT_EQ("bcd", Selected());

    frame->events.clear();
    // A refused change must leave the old selection whole and send no changed event.
    frame->veto = wxEVT_TREE_SEL_CHANGING;
    list->SelectItem(rows[0]);
    EXPECT_EQ("bcd", Selected());
    EXPECT_EQ(0, frame->Count(wxEVT_TREE_SEL_CHANGED));

    frame->veto = wxEVT_NULL;
    list->SelectAll();
    EXPECT_EQ("abcde", Selected());
    list->UnselectAll();
    EXPECT_EQ("", Selected());
    EXPECT_FALSE(list->GetSelection().IsOk());
}

TEST_F(TreeListTest, SortChildrenOrdersByBytes)
{
    auto rows = AddRows({"b", "B", "a", "c"});
    list->SortChildren(root);
    // Capital B (66) sorts before a (97), b (98) and c (99); an order that ignored case would put
    // a first.
    EXPECT_EQ("Babc", Order());

    list->AppendItem(rows[0], "only");
    // Brings the layout up to date after the append, so the dirty check below tells only what
    // SortChildren did.
    main->UpdatePositionsNow();
    list->SortChildren(rows[0]);
    EXPECT_FALSE(main->IsDirty()); // one child: nothing to sort
}

TEST_F(TreeListTest, FindItemModes)
{
    auto rows = AddRows({"Alpha", "beta", "Gamma"});
    wxTreeItemId const child = list->AppendItem(rows[1], "betamax");

    struct Case {
        int start; // index into rows, -1 = none
        wxString text;
        int mode;
        wxString found; // "" = none
    };
    // The start item itself is not the first candidate: from beta, the prefix "beta" finds
    // betamax. With mode 0 the text must match in case as well, so "alpha" finds nothing.
    Case const cases[] = {
        {-1, "Alpha", 0, "Alpha"},
        {-1, "alpha", 0, ""},
        {-1, "alpha", kFindNoCase, "Alpha"},
        {-1, "bet", kFindPrefix, "beta"},
        {1, "beta", kFindPrefix, "betamax"},          // full tree enters the collapsed row
        {1, "beta", kFindPrefix | kFindExpanded, ""}, // wraps around and meets the start
        {0, "GA", kFindPrefix | kFindNoCase | kFindSiblings, "Gamma"},
        {2, "al", kFindPrefix | kFindNoCase | kFindExpanded, "Alpha"}, // wraps to the top
    };
    for (Case const& c : cases) {
        // An invalid start searches from the top of the tree.
        wxTreeItemId const start = c.start < 0 ? wxTreeItemId() : rows[c.start];
        wxTreeItemId const found = list->FindItem(start, c.text, c.mode);
        wxString const name = found.IsOk() ? list->GetItemText(found) : wxString();
        EXPECT_EQ(c.found, name) << c.text << " mode " << c.mode;
    }

    // A start that the walk never visits (inside a collapsed row) ends after one wrap.
    EXPECT_FALSE(list->FindItem(child, "nothing", kFindExpanded).IsOk());
    EXPECT_FALSE(list->FindItem(root, "nothing", kFindVisible).IsOk());
}

TEST_F(TreeListTest, ShiftClickAfterDeletingAllRowsTouchesNoFreedItem)
{
    auto rows = AddNumberedRows(4);
    Click(rows[1]);
    // The plain click on row 1 set the range's start, so Shift extends from there through row 3.
    Click(rows[3], wxMOD_SHIFT);
    EXPECT_EQ("Row 01Row 02Row 03", Selected());

    list->DeleteChildren(root);
    EXPECT_FALSE(main->GetCurrent().IsOk());
    rows = AddNumberedRows(3);
    // The old range start went with its row. With nothing to extend from, a shift click selects
    // just the clicked row.
    Click(rows[2], wxMOD_SHIFT);
    EXPECT_EQ("Row 02", Selected());

    // Deleting the current row: the next Down starts at the first row.
    list->Delete(rows[2]);
    main->UpdatePositionsNow();
    Char(WXK_DOWN);
    EXPECT_EQ("Row 00", Selected());
}

// Deleting the row a shift range starts from moves the range's start to its parent.
TEST_F(TreeListTest, DeletingTheRangeStartMovesItToTheParent)
{
    wxTreeItemId const parent = list->AppendItem(root, "P");
    std::vector<wxTreeItemId> children;
    for (char const* name : {"C0", "C1", "C2"})
        children.push_back(list->AppendItem(parent, name));
    wxTreeItemId const after = list->AppendItem(root, "Q");
    // The children must be expanded and laid out before clicks can be aimed at them.
    list->Expand(parent);
    main->UpdatePositionsNow();
    Click(children[1]);
    Click(children[2], wxMOD_SHIFT);
    EXPECT_EQ("C1C2", Selected());

    list->Delete(children[1]);
    main->UpdatePositionsNow();
    Click(after, wxMOD_SHIFT);
    // The range now runs from P to Q in display order, taking in C0, which the earlier range left
    // out, and C2. Had the start moved to a neighbour such as C2, P and C0 would be missing.
    EXPECT_EQ("PC0C2Q", Selected());
}
