// The icon list's virtual mode: rows that live with the owner, asked for only while they show.
#include "VeskListCtrl.h"
#include "VeskListPrivate.h"
#include "VeskListSelection.h"

#include "widget_fixtures.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

using QUORVANE::wxListMainWindow;
using QUORVANE::wxListSelectionStore;
using QUORVANE::wxVeskListCtrl;

namespace
{

constexpr long kRows = 100000;

// An owner that answers every row and remembers which rows it was asked for.
class CountingList : public wxVeskListCtrl
{
  public:
    CountingList(wxWindow* parent, wxSize const& size)
        : wxVeskListCtrl(parent, wxID_ANY, wxPoint(0, 0), size, wxLC_REPORT | wxLC_VIRTUAL)
    {
        odd.SetTextColour(*wxRED);
    }
    mutable std::set<long> asked;
    wxListItemAttr odd;

  protected:
    wxString OnGetItemText(long item, long column) const override
    {
        asked.insert(item);
        return wxString::Format("Row %ld/%ld", item, column);
    }
    int OnGetItemImage(long item) const override
    {
        asked.insert(item);
        return -1;
    }
    wxListItemAttr* OnGetItemAttr(long item) const override
    {
        asked.insert(item);
        return item % 2 ? const_cast<wxListItemAttr*>(&odd) : nullptr;
    }
};

class VeskListVirtualTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        frame = new widgettest::RecordingFrame(wxSize(600, 500));
        wxtest::ShowAndWait(frame);
        list = new CountingList(frame->panel, wxSize(400, 300));
        list->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 150);
        list->InsertColumn(1, "Length", wxLIST_FORMAT_LEFT, 100);
        list->SetItemCount(kRows);
        for (auto type : {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED, wxEVT_LIST_ITEM_FOCUSED})
            frame->panel->Bind(type, [this](wxListEvent& e) { events.push_back(e.GetIndex()); });
        frame->panel->Bind(wxEVT_LIST_CACHE_HINT,
                           [this](wxListEvent& e) { hints.emplace_back(e.GetCacheFrom(), e.GetCacheTo()); });
        EXPECT_TRUE(wxtest::WaitFor([this] { return Area()->GetSize().y > 100; }));
        Layout();
        events.clear();
    }
    void TearDown() override
    {
        frame->Destroy();
        wxtest::Pump();
    }
    void Layout()
    {
        wxtest::Pump();
        list->OnInternalIdle();
        wxtest::Pump();
    }
    wxListMainWindow* Area() const { return list->GetMainWindow(); }
    long Top() const { return list->GetTopItem(); }
    long Bottom() const { return std::min(Top() + Area()->GetLinesPerPage(), kRows - 1); }
    // Repaints the item area and answers the cache hint it sent.
    std::pair<long, long> Paint()
    {
        hints.clear();
        Area()->Refresh();
        Area()->Update();
        EXPECT_TRUE(wxtest::WaitFor([this] { return !hints.empty(); }));
        return hints.empty() ? std::make_pair(-2L, -2L) : hints.back();
    }
    // Every row the owner was asked for since the last check is one that shows.
    void ExpectOnlyShownRowsAsked()
    {
        for (long row : list->asked)
            EXPECT_TRUE(row >= Top() && row <= Bottom())
                << "row " << row << " asked, shown " << Top() << ".." << Bottom();
        list->asked.clear();
    }
    // A row's middle in the item area's window coordinates (the row must show).
    wxPoint RowPoint(long row) const
    {
        int const lh = Area()->GetLineHeight();
        return wxPoint(20, static_cast<int>(row - Top()) * lh + lh / 2);
    }
    void Click(long row, int modifiers = 0)
    {
        wxtest::SendMouse(Area(), wxEVT_LEFT_DOWN, RowPoint(row), modifiers);
        wxtest::SendMouse(Area(), wxEVT_LEFT_UP, RowPoint(row), modifiers);
    }
    std::vector<long> Take() { return std::exchange(events, {}); }

    widgettest::RecordingFrame* frame = nullptr;
    CountingList* list = nullptr;
    std::vector<long> events; // indices of selected, deselected and focused events
    std::vector<std::pair<long, long>> hints;
};

} // namespace

TEST(VeskListSelectionStore, RangesMergeSplitAndShift)
{
    wxListSelectionStore store;
    store.SetItemCount(kRows);
    std::vector<size_t> changed;
    EXPECT_TRUE(store.SelectRange(10, 12, true, &changed));
    EXPECT_EQ((std::vector<size_t>{10, 11, 12}), changed);
    changed.clear();
    EXPECT_TRUE(store.SelectRange(8, 14, true, &changed)); // only the new rows are listed
    EXPECT_EQ((std::vector<size_t>{8, 9, 13, 14}), changed);
    EXPECT_TRUE(store.SelectItem(15)); // touching: merged
    EXPECT_FALSE(store.SelectItem(15));
    EXPECT_EQ(1u, store.GetRangeCount());

    changed.clear();
    EXPECT_TRUE(store.SelectRange(11, 12, false, &changed)); // a hole splits the range
    EXPECT_EQ((std::vector<size_t>{11, 12}), changed);
    EXPECT_EQ(2u, store.GetRangeCount());
    EXPECT_EQ(6u, store.GetSelectedCount());
    EXPECT_EQ(13u, store.NextSelected(11));
    EXPECT_EQ(wxListSelectionStore::npos, store.NextSelected(16));

    // Too many changes are not listed; the store changes all the same.
    changed.clear();
    EXPECT_FALSE(store.SelectRange(0, kRows + 50, true, &changed));
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(size_t(kRows), store.GetSelectedCount());
    EXPECT_EQ(1u, store.GetRangeCount());

    // Deleting rows: the later ones move down; a removed gap joins its neighbours.
    store.SelectRange(0, kRows - 1, false);
    store.SelectRange(2, 3, true);
    store.SelectRange(5, 6, true);
    store.OnItemDelete(4);
    EXPECT_EQ(1u, store.GetRangeCount());
    EXPECT_TRUE(store.IsSelected(5) && !store.IsSelected(6));
    store.OnItemDelete(2);
    EXPECT_EQ(3u, store.GetSelectedCount());
    EXPECT_EQ(size_t(kRows - 2), store.GetItemCount());

    store.SetItemCount(3); // rows past the count leave the selection
    EXPECT_EQ(1u, store.GetSelectedCount());
    EXPECT_FALSE(store.SelectItem(3));
}

TEST_F(VeskListVirtualTest, PaintsAndScrollsAskingOnlyForTheRowsShown)
{
    EXPECT_EQ(kRows, list->GetItemCount());
    EXPECT_TRUE(list->HasFlag(wxLC_REPORT));
    ASSERT_GT(Area()->GetLinesPerPage(), 5);
    list->asked.clear();

    std::pair<long, long> const first = Paint();
    EXPECT_EQ(std::make_pair(0L, static_cast<long>(Area()->GetLinesPerPage())), first);
    EXPECT_FALSE(list->asked.empty());
    ExpectOnlyShownRowsAsked();

    for (long to : {50000L, kRows}) { // past the end: the view stops at the last page
        SCOPED_TRACE(to);
        Area()->Scroll(0, static_cast<int>(to));
        std::pair<long, long> const hint = Paint();
        EXPECT_EQ(std::make_pair(Top(), Bottom()), hint);
        EXPECT_GE(Top(), std::min(to, kRows - Area()->GetLinesPerPage()));
        EXPECT_FALSE(list->asked.empty());
        ExpectOnlyShownRowsAsked();
    }
    EXPECT_EQ(kRows - 1, Bottom());

    // A selected row is drawn with the highlight; rows are the owner's, colours too.
    list->SetItemState(kRows - 1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Paint();
    wxPoint const p = RowPoint(kRows - 1) + wxPoint(227, 0); // right of the texts' clip, inside the line
    wxColour pixel;
    EXPECT_TRUE(wxtest::WaitForScreen(Area(), [&](wxImage const& shot) {
        pixel = wxColour(shot.GetRed(p.x, p.y), shot.GetGreen(p.x, p.y), shot.GetBlue(p.x, p.y));
        return pixel == Area()->m_highlightBrush->GetColour() ||
               pixel == Area()->m_highlightUnfocusedBrush->GetColour();
    })) << pixel.GetAsString(wxC2S_HTML_SYNTAX);
    EXPECT_EQ("Row 41/1", list->GetItemText(41, 1));
    EXPECT_EQ(*wxRED, list->GetItemTextColour(41));
    EXPECT_FALSE(list->GetItemTextColour(42).IsOk());
}

TEST_F(VeskListVirtualTest, SelectsRangesWithMouseAndKeysWithoutAskingForHiddenRows)
{
    list->asked.clear();
    Click(2);
    EXPECT_EQ((std::vector<long>{2, 2}), Take()); // focused, selected
    Click(10, wxMOD_SHIFT);
    EXPECT_EQ((std::vector<long>{10}), Take()); // a range: the focus moves, no per-row events
    EXPECT_EQ(9, list->GetSelectedItemCount());
    ExpectOnlyShownRowsAsked();

    // A shift range across the whole list keeps one record.
    wxtest::SendKey(Area(), WXK_END, wxMOD_SHIFT, wxEVT_CHAR);
    EXPECT_EQ(kRows - 1, list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED));
    EXPECT_EQ(kRows - 2, list->GetSelectedItemCount());
    EXPECT_EQ(1u, Area()->GetSelectionStore().GetRangeCount());
    Layout();
    ExpectOnlyShownRowsAsked();
    wxtest::SendKey(Area(), WXK_UP, wxMOD_CONTROL, wxEVT_CHAR); // Control: focus only
    wxtest::SendKey(Area(), WXK_SPACE, 0, wxEVT_CHAR);          // toggles the focused row off
    EXPECT_EQ(kRows - 3, list->GetSelectedItemCount());
    EXPECT_EQ(2u, Area()->GetSelectionStore().GetRangeCount());
    Click(kRows - 2, wxMOD_CONTROL);
    EXPECT_EQ(kRows - 2, list->GetSelectedItemCount());
    Take();

    // Select all, then a plain click on a selected row keeps that row alone on the release.
    list->SetItemState(-1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(kRows, list->GetSelectedItemCount());
    EXPECT_EQ(kRows - 1, list->GetNextItem(kRows - 2, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    Click(kRows - 5);
    EXPECT_EQ((std::vector<long>{kRows - 5, kRows - 5}), Take()); // focused, selected; the rest silently
    EXPECT_EQ(1, list->GetSelectedItemCount());
    EXPECT_EQ(kRows - 5, list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    Layout();
    ExpectOnlyShownRowsAsked();

    wxtest::SendKey(Area(), WXK_HOME, 0, wxEVT_CHAR); // plain keys move the single selection
    EXPECT_EQ((std::vector<long>{0, 0}), Take());
    EXPECT_EQ(0, Top());
    wxtest::SendKey(Area(), WXK_PAGEDOWN, wxMOD_SHIFT, wxEVT_CHAR);
    EXPECT_EQ(Area()->GetLinesPerPage(), list->GetSelectedItemCount());
    Layout();
    ExpectOnlyShownRowsAsked();

    // Deleting a row shifts the selection; a smaller count drops the rows past it.
    list->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    list->SetItemState(5, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    list->DeleteItem(3);
    EXPECT_EQ(kRows - 1, list->GetItemCount());
    EXPECT_EQ(4, list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    list->SetItemState(kRows - 2, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    Take();
    list->SetItemCount(4);
    EXPECT_EQ(0, list->GetSelectedItemCount());
    EXPECT_EQ((std::vector<long>{-1}), Take()); // the focused row is gone
    EXPECT_EQ(-1, list->InsertItem(0, "not here"));
    EXPECT_EQ(4, list->GetItemCount());
}

TEST_F(VeskListVirtualTest, AutosizeAndInterfaceForwarding)
{
    list->asked.clear();
    list->SetColumnWidth(0, wxLIST_AUTOSIZE); // measuring would ask for every row
    EXPECT_EQ(80, list->GetColumnWidth(0));
    EXPECT_TRUE(list->asked.empty());

    EXPECT_TRUE(list->SetBackgroundColour(wxColour(10, 20, 30)));
    EXPECT_EQ(wxColour(10, 20, 30), list->GetBackgroundColour());
    EXPECT_EQ(wxColour(10, 20, 30), Area()->GetBackgroundColour());
    list->SetForegroundColour(wxColour(200, 100, 0));
    EXPECT_EQ(wxColour(200, 100, 0), list->GetForegroundColour());
    EXPECT_EQ(wxColour(200, 100, 0), list->GetTextColour());
    wxVeskListCtrl unmade;
    EXPECT_FALSE(unmade.GetBackgroundColour().IsOk());

    struct Target : wxTextDropTarget {
        bool OnDropText(wxCoord, wxCoord, wxString const&) override { return false; }
    };
    auto* target = new Target;
    list->SetDropTarget(target);
    EXPECT_EQ(target, Area()->GetDropTarget());
    EXPECT_EQ(target, list->GetDropTarget());

    // A popup menu opens over the item area; Escape closes it again.
    wxMenu menu;
    menu.Append(wxID_ANY, "Item");
    wxWindow* invoking = nullptr;
    menu.Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent&) { invoking = menu.GetInvokingWindow(); });
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxUIActionSimulator sim;
        sim.Char(WXK_ESCAPE);
    });
    closer.Start(200);
    list->PopupMenu(&menu, wxPoint(30, 80));
    closer.Stop();
    EXPECT_EQ(Area(), invoking);
}

namespace
{

// An owner whose every row shows the same text in one column of 80 pixels.
class SameTextList : public wxVeskListCtrl
{
  public:
    SameTextList(wxWindow* parent, wxString const& text)
        : wxVeskListCtrl(parent, wxID_ANY, wxPoint(0, 0), wxSize(200, 100), wxLC_REPORT | wxLC_VIRTUAL),
          m_text(text)
    {
        InsertColumn(0, "Range", wxLIST_FORMAT_LEFT, 80);
        SetItemCount(3);
    }

  protected:
    wxString OnGetItemText(long, long) const override { return m_text; }

  private:
    wxString m_text;
};

wxImage Rendered(wxVeskListCtrl* list)
{
    list->OnInternalIdle();
    wxBitmap bitmap(200, 100);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    list->GetMainWindow()->Render(dc);
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

} // namespace

// A virtual row draws the owner's own text, cut like an icon's label: the same pixels as a row
// whose text is the cut text itself.
TEST_F(VeskListVirtualTest, RowsDrawTheirOwnTextCutWithAnEllipsis)
{
    wxString const label = "00:00:01-00:00:05";
    auto* whole = new SameTextList(frame->panel, label);
    wxClientDC measure(whole->GetMainWindow());
    measure.SetFont(whole->GetMainWindow()->GetFont());
    wxString const cut = QUORVANE::FitText(measure, label, 80 - 8); // the cell's text room
    ASSERT_TRUE(cut.EndsWith("...")) << cut;
    auto* shortened = new SameTextList(frame->panel, cut);
    wxtest::Pump();
    wxImage const a = Rendered(whole), b = Rendered(shortened);
    ASSERT_TRUE(a.IsOk() && b.IsOk());
    EXPECT_EQ(0, memcmp(a.GetData(), b.GetData(), 200 * 100 * 3));
    auto* other = new SameTextList(frame->panel, "0");
    EXPECT_NE(0, memcmp(a.GetData(), Rendered(other).GetData(), 200 * 100 * 3));
}
