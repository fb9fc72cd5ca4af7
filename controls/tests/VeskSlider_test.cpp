/*
 * Checks a slider that marks ranges on a track, together with the free functions that keep its
 * list of ranges. The fixture writes plain coloured pictures into a temporary folder before any
 * slider is built, since the slider takes its size and look from them. Mouse presses, motions and
 * releases post pairs of a code and a value, which the frame collects and Posted hands over. What
 * is drawn is checked by rendering into a bitmap and reading single pixels.
 */
#include "VeskSlider.h"

#include "CusterEvent.h"
#include "widget_fixtures.h"
#include "wxtest.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>

#include <utility>
#include <vector>

using widgettest::SavePng;
using widgettest::SolidImage;

namespace
{

// Each picture gets a colour of its own, so one pixel tells which picture was drawn there.
wxColour const kTrack(180, 180, 180), kThumb(20, 20, 160), kFill(40, 170, 40), kBegin(200, 40, 40),
    kEnd(120, 20, 20), kPending(230, 140, 0);

// The skin's slider pictures: thumb 12x16, track 400x8, marks 6x8, snap 1x2, fill 1x8 (412 x 26).
void WriteSliderSkin(std::string const& folder)
{
    // The pictures decide the expected sizes: the full width is the track between two marks, 6 +
    // 400 + 6 = 412.
    SavePng(folder, "sliderblock.png", SolidImage(12, 16, kThumb));
    SavePng(folder, "sliderfore.png", SolidImage(400, 8, kTrack));
    SavePng(folder, "cut-begin.png", SolidImage(6, 8, kBegin));
    SavePng(folder, "cut-end.png", SolidImage(6, 8, kEnd));
    SavePng(folder, "snap.png", SolidImage(1, 2, *wxWHITE));
    SavePng(folder, "sliderfore-y.png", SolidImage(1, 8, kFill));
    SavePng(folder, "cut-begin-x.png", SolidImage(6, 8, kPending));
}

// Start time is given apart from the x positions because the list is ordered by time. The end time
// is simply 5 later.
SelRange Range(int startX, int endX, int startTime, char const* label = "")
{
    return SelRange{startX, endX, label, startTime, startTime + 5};
}

std::vector<std::pair<int, int>> Spans(SelRangeList const& ranges)
{
    std::vector<std::pair<int, int>> spans;
    for (SelRange const& r : ranges)
        spans.emplace_back(r.startX, r.endX);
    return spans;
}

// The white background makes untouched pixels recognisable, and the bitmap is taken out of the
// device context before it is converted. Rendering can also change the slider, as it stores a new
// position for a thumb at 0.
wxImage RenderOf(VeskSlider* slider)
{
    wxBitmap bitmap(slider->GetSize());
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    slider->Render(dc);
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

wxColour At(wxImage const& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

} // namespace

// Ranges meet even when they share a single point: adding [50,80] removes [10,50]. A met range is
// dropped, not merged, so [110,120] replaces the wider [100,150]. The new range then goes in by
// start time, whatever its x position.
TEST(SelRangeList, ClosingRemovesMeetingRangesAndKeepsStartTimeOrder)
{
    typedef std::vector<std::pair<int, int>> Spans_;
    struct Case {
        char const* name;
        SelRange added;
        Spans_ expected;
    };
    // Existing: [10,50] [100,150] [200,250], start times equal to their start x.
    std::vector<Case> const cases = {
        {"touches the end of one", Range(50, 80, 50), {{50, 80}, {100, 150}, {200, 250}}},
        {"touches the start of one", Range(160, 200, 160), {{10, 50}, {100, 150}, {160, 200}}},
        {"between, meets nothing", Range(60, 90, 60), {{10, 50}, {60, 90}, {100, 150}, {200, 250}}},
        {"inside one", Range(110, 120, 110), {{10, 50}, {110, 120}, {200, 250}}},
        {"covers all", Range(0, 300, 0), {{0, 300}}},
        {"first by start time", Range(300, 310, 1), {{300, 310}, {10, 50}, {100, 150}, {200, 250}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        SelRangeList ranges = {Range(10, 50, 10), Range(100, 150, 100), Range(200, 250, 200)};
        SelRangeListClose(ranges, c.added);
        EXPECT_EQ(c.expected, Spans(ranges));
    }

    // With equal start times the newcomer goes after the one already there.
    SelRangeList ties = {Range(10, 20, 7, "first")};
    SelRangeListClose(ties, Range(30, 40, 7, "second"));
    ASSERT_EQ(2u, ties.size());
    EXPECT_EQ("second", ties.back().label);
}

// With three ranges the valid indices are 0 to 2. Outside them the lookup gives a null pointer and
// the removal answers false, leaving the list as it was.
TEST(SelRangeList, IndexedAccessRejectsOutOfRange)
{
    SelRangeList ranges = {Range(10, 50, 10), Range(100, 150, 100), Range(200, 250, 200)};
    EXPECT_EQ(nullptr, SelRangeListAt(ranges, 3));
    EXPECT_EQ(nullptr, SelRangeListAt(ranges, -1));
    EXPECT_EQ(100, SelRangeListAt(ranges, 1)->startX);
    EXPECT_FALSE(SelRangeListErase(ranges, 3));
    EXPECT_FALSE(SelRangeListErase(ranges, -1));
    EXPECT_TRUE(SelRangeListErase(ranges, 1));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{10, 50}, {200, 250}}), Spans(ranges));
}

class VeskSliderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        WriteSliderSkin(skin.path());
        frame = new widgettest::RecordingFrame(wxSize(500, 120));
        wxtest::ShowAndWait(frame);
    }
    void TearDown() override
    {
        frame->Destroy();
        wxtest::Pump();
    }
    // A width of -1 asks for no particular width. The requested height of 20 has no effect, since
    // the pictures give 26.
    VeskSlider* MakeSlider(int width = -1)
    {
        return new VeskSlider(frame->panel, 10079, wxPoint(10, 10), wxSize(width, 20),
                              wxString::FromUTF8(skin.path()));
    }
    // The slider's events are queued, so they reach the frame only when the loop is pumped. The
    // record is then emptied for the next check.
    std::vector<std::pair<int, int>> Posted()
    {
        wxtest::Pump();
        auto posted = frame->custer;
        frame->custer.clear();
        return posted;
    }
    testsupport::TempDir skin;
    widgettest::RecordingFrame* frame = nullptr;
};

TEST_F(VeskSliderTest, SizeComesFromThePicturesAndANarrowRequestCutsTheTrack)
{
    EXPECT_EQ(wxSize(412, 26), MakeSlider()->GetSize());
    EXPECT_EQ(wxSize(412, 26), MakeSlider(412)->GetSize());
    EXPECT_EQ(wxSize(412, 26), MakeSlider(900)->GetSize()); // a larger request is not honoured

    VeskSlider* cut = MakeSlider(411); // track cut to 411 - 2 x 6 = 399
    EXPECT_EQ(wxSize(411, 26), cut->GetSize());
    wxImage image = RenderOf(cut);
    int const trackY = 16 / 4 + 2;
    // The track starts after the 6 pixel begin mark, so its 399 pixels end at x 404 and 405 is
    // still background.
    EXPECT_EQ(kTrack, At(image, 6 + 398, trackY));
    EXPECT_EQ(*wxWHITE, At(image, 6 + 399, trackY));

    VeskSlider* tiny = MakeSlider(10); // no room for any track
    EXPECT_EQ(10, tiny->GetSize().x);
    RenderOf(tiny);
}

TEST_F(VeskSliderTest, PressDragAndReleasePostThumbAndRangeState)
{
    VeskSlider* slider = MakeSlider();
    wxtest::SendMouse(slider, wxEVT_LEFT_DOWN, wxPoint(0, 5));
    // A press posts the range state before the thumb position. With no begin set the state is -1.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{CUSTER_CLIP_RANGE_STATE, -1}, {CUSTER_CLIP_SLIDER_DRAG, 0}}),
              Posted());
    RenderOf(slider);
    EXPECT_EQ(6, slider->m_nPos); // a thumb at 0 is drawn, and stored, after the begin mark

    slider->m_nPos = 100;
    slider->AddSelStartPos(100);
    EXPECT_TRUE(Posted().empty());
    wxtest::SendMouse(slider, wxEVT_MOTION, wxPoint(100, 5));
    wxtest::SendMouse(slider, wxEVT_MOTION, wxPoint(101, 5));
    // The begin is at 100. A thumb exactly on it still gives -1, and the state turns to 1 from 101
    // on.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{CUSTER_CLIP_RANGE_STATE, -1},
                                                {CUSTER_CLIP_SLIDER_DRAG, 100},
                                                {CUSTER_CLIP_RANGE_STATE, 1},
                                                {CUSTER_CLIP_SLIDER_DRAG, 101}}),
              Posted());

    // Past either end the thumb stays on the slider instead of wrapping.
    wxtest::SendMouse(slider, wxEVT_MOTION, wxPoint(700, 5));
    // The mouse reaches at most the last pixel, 412 - 1 = 411, whereas SetValue can put the thumb
    // at 412.
    EXPECT_EQ(411, slider->m_nPos);
    wxtest::SendMouse(slider, wxEVT_MOTION, wxPoint(-30, 5));
    EXPECT_EQ(0, slider->m_nPos);
    wxtest::SendMouse(slider, wxEVT_LEFT_UP, wxPoint(-30, 5));
    // Going back to 0 puts the thumb before the begin, so the state is -1 again. The release posts
    // only a thumb event with -1 and no range state.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{CUSTER_CLIP_RANGE_STATE, 1},
                                                {CUSTER_CLIP_SLIDER_DRAG, 411},
                                                {CUSTER_CLIP_RANGE_STATE, -1},
                                                {CUSTER_CLIP_SLIDER_DRAG, 0},
                                                {CUSTER_CLIP_SLIDER_DRAG, -1}}),
              Posted());
}

TEST_F(VeskSliderTest, SetValueIsTenThousandthsOfTheWidth)
{
    VeskSlider* slider = MakeSlider();
    slider->SetValue(5000);
    // 5000 ten-thousandths of 412 are 206. Values outside 0 to 10000 end at the nearest limit; the
    // huge one below would overflow a 32-bit int if it were multiplied by the width first.
    EXPECT_EQ(206, slider->m_nPos);
    slider->SetValue(10000);
    EXPECT_EQ(412, slider->m_nPos);
    EXPECT_EQ(kThumb, At(RenderOf(slider), 411, 5)); // drawn flush with the right edge
    slider->SetValue(-20);
    EXPECT_EQ(0, slider->m_nPos);
    slider->SetValue(2000000000);
    EXPECT_EQ(412, slider->m_nPos);
    EXPECT_EQ(4u, Posted().size()); // one range state each, no thumb events
}

TEST_F(VeskSliderTest, RangesAreDrawnAndDeletedAndLookupsIgnoreBadIndices)
{
    VeskSlider* slider = MakeSlider();
    slider->m_nPos = 50;
    slider->AddSelStartPos(50);
    slider->m_nPos = 150;
    slider->AddSelEndPos(150, "00:00:05-00:00:15", 5, 15);
    EXPECT_FALSE(slider->IsOpen());

    slider->m_nPos = 300; // keep the thumb off the range
    wxImage image = RenderOf(slider);
    int const trackY = 16 / 4 + 2, markY = trackY + 8;
    // The fill starts after the begin mark, at 50 + 6 = 56, and is 100 pixels long. So 106 lies in
    // its middle and 157 is plain track again.
    EXPECT_EQ(kFill, At(image, 50 + 6 + 50, trackY));
    EXPECT_EQ(kTrack, At(image, 50 + 6 + 101, trackY));
    EXPECT_EQ(kEnd, At(image, 150 + 1 + 2, markY + 2));
    EXPECT_EQ(kPending, At(image, 52, markY + 2)); // the last begin stays marked

    // The starting values serve as markers: a lookup with a bad index has to leave all three
    // outputs alone.
    int start = -7, end = -7;
    wxString label = "kept";
    slider->GetStartEndTime(1, &start, &end, label);
    slider->GetStartEndTime(-1, &start, &end, label);
    EXPECT_EQ(-7, start);
    EXPECT_EQ("kept", label);
    slider->GetStartEndTime(0, &start, &end, label);
    EXPECT_EQ(5, start);
    EXPECT_EQ(15, end);
    EXPECT_EQ("00:00:05-00:00:15", label);

    // Opens a new begin before deleting. Index -1 removes nothing and index 0 removes the only
    // range, both without touching that begin. Passing true clears the list and the begin
    // together.
    slider->AddSelStartPos(200);
    slider->DeleteList(false, -1);
    slider->DeleteList(false, 0);
    EXPECT_TRUE(slider->m_listSelRange.empty());
    EXPECT_TRUE(slider->IsOpen()); // the owner keeps its own begin across a single removal
    slider->DeleteList(true, 0);
    EXPECT_FALSE(slider->IsOpen());
    EXPECT_EQ(0, slider->GetPendingStart());
}

// Without pictures the width is 0, and both a press and SetValue have to leave the thumb at 0.
TEST_F(VeskSliderTest, MissingPicturesGiveAnEmptySliderThatNeverDivides)
{
    testsupport::TempDir empty;
    VeskSlider* slider = new VeskSlider(frame->panel, 10079, wxPoint(10, 10), wxSize(300, 20),
                                        wxString::FromUTF8(empty.path()));
    EXPECT_EQ(0, slider->GetSize().x);
    wxtest::SendMouse(slider, wxEVT_LEFT_DOWN, wxPoint(40, 5));
    EXPECT_EQ(0, slider->m_nPos);
    slider->SetValue(5000);
    EXPECT_EQ(0, slider->m_nPos);
    // A bitmap of its own is used because RenderOf would ask for one as wide as the slider, which
    // is 0 here.
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    slider->Render(dc);
}
