// The main window's preview over real titles: clips made at test time, opened by the bundle's
// tools, played by the player with SDL's dummy drivers.
#include "AButton.h"
#include "CusterEvent.h"
#include "MainDialog.h"
#include "PlayViewThread.h"
#include "PreviewTick.h"
#include "app_fixture.h"
#include "main_dialog_view.h"
#include "player/avplayer.h"
#include "preview_clips.h"
#include "treelist/TreeListCtrl.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/slider.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <filesystem>

namespace
{

class MainPreview : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // Two copies of the 10 s clip around the 3.5 s clip that starts at 10 hours.
        std::string const counting = preview_test::counting_clip(),
                          second = preview_test::folder() / "second.mp4";
        std::filesystem::copy_file(counting, second, std::filesystem::copy_options::overwrite_existing);
        bundle.LinkTool("extractpic");
        bundle.LinkTool("dvdinformation");
        window = bundle.Start();
        wxtest::ShowAndWait(window);
        wxArrayString paths;
        for (std::string const& path : {counting, preview_test::ten_hours_clip(), second})
            paths.Add(wxString::FromUTF8(path));
        window->StartAddingTitles(paths);
        ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsAddingTitles(); }, 60000));
        rows = window->GetTitleRows();
        ASSERT_EQ(rows.size(), 3u);
    }
    void TearDown() override
    {
        window->Destroy();
        wxtest::Pump();
    }
    void click(int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        window->GetEventHandler()->ProcessEvent(event);
        wxtest::Pump();
    }
    bool enabled(int id)
    {
        wxUpdateUIEvent event(id);
        window->GetEventHandler()->ProcessEvent(event);
        return event.GetEnabled();
    }
    void select(size_t index)
    {
        View(window).TitleList()->SelectItem(rows[index], wxTreeItemId(), true);
        wxtest::Pump();
    }
    void slide(wxEventType type, int position)
    {
        wxScrollEvent event(type, ID_SLIDER, position);
        window->GetEventHandler()->ProcessEvent(event);
    }
    wxString timeText() { return View(window).TimeLabel()->GetLabel(); }
    // A pixel hash of the preview rectangle as shown on screen.
    unsigned long previewPixels()
    {
        return preview_test::preview_pixels(window, View(window).PlayViewRect());
    }

    AppBundle bundle;
    CMainDialog* window = nullptr;
    std::vector<wxTreeItemId> rows;
};

TEST_F(MainPreview, PlaysPausesSeeksStopsAndSteps)
{
    View(window).TitleList()->UnselectAll();
    EXPECT_FALSE(enabled(ID_BUTTON_STARTVIEW));
    select(0);
    EXPECT_TRUE(enabled(ID_BUTTON_STARTVIEW));
    EXPECT_FALSE(enabled(ID_BUTTON_STOPVIEW));
    unsigned long const idle = previewPixels();
    click(ID_BUTTON_STARTVIEW);
    ASSERT_TRUE(View(window).PreviewOn());
    EXPECT_EQ(View(window).SliderMax(), 100);
    EXPECT_TRUE(enabled(ID_BUTTON_STOPVIEW));
    EXPECT_TRUE(enabled(ID_SLIDER));
    // A slow start (a loaded machine) may show 00:00:02 first. The slider takes the position a
    // tick was posted at, the time the player's position when the tick is handled, a moment later.
    ASSERT_TRUE(wxtest::WaitFor(
        [&] { return timeText() >= "00:00:01" && View(window).Slider()->GetValue() >= 10; }, 20000))
        << timeText() << " " << View(window).Slider()->GetValue();
    EXPECT_TRUE(wxtest::WaitFor([&] { return previewPixels() != idle; }));

    // Paused as soon as it plays (the clip runs on in real time however slow the test is), the
    // picture holds; resumed, it moves.
    click(ID_BUTTON_STARTVIEW);
    EXPECT_TRUE(View(window).PreviewPaused());
    unsigned long const paused = preview_test::still_preview_pixels(window, View(window).PlayViewRect());
    ASSERT_NE(paused, 0u) << "the picture did not hold";
    EXPECT_FALSE(wxtest::WaitFor([&] { return previewPixels() != paused; }, 700));
    click(ID_BUTTON_STARTVIEW);
    EXPECT_FALSE(View(window).PreviewPaused());
    ASSERT_TRUE(wxtest::WaitFor([&] { return previewPixels() != paused; }));

    // Dragged to 70 %, the player holds; released, it plays on from 7 s. It is paused again at
    // once, so that what it shows is read where it went.
    slide(wxEVT_SCROLL_THUMBTRACK, 70);
    EXPECT_TRUE(View(window).ThumbPause());
    slide(wxEVT_SCROLL_THUMBRELEASE, 70);
    EXPECT_FALSE(View(window).ThumbPause());
    click(ID_BUTTON_STARTVIEW);
    ASSERT_TRUE(View(window).PreviewPaused());
    EXPECT_TRUE(wxtest::WaitFor([&] {
        return timeText() == "00:00:07" && View(window).Slider()->GetValue() >= 70 &&
               View(window).Slider()->GetValue() < 80;
    })) << timeText() << " " << View(window).Slider()->GetValue();
    double const held = avp_get_cur_pos();
    EXPECT_GE(held, 7.0);
    click(ID_BUTTON_STARTVIEW);
    EXPECT_TRUE(wxtest::WaitFor([&] { return avp_get_cur_pos() > held || !View(window).PreviewOn(); }));

    click(ID_BUTTON_STOPVIEW);
    EXPECT_FALSE(View(window).PreviewOn());
    EXPECT_EQ(timeText(), "00:00:00");
    EXPECT_EQ(View(window).Slider()->GetValue(), 0);
    EXPECT_EQ(avp_get_length(), 0.0);
    EXPECT_FALSE(enabled(ID_BUTTON_NEXT));

    // Next and previous stop the preview and play the neighbour, keeping the slider's range.
    click(ID_BUTTON_STARTVIEW);
    EXPECT_TRUE(enabled(ID_BUTTON_NEXT));
    EXPECT_FALSE(enabled(ID_BUTTON_PREVIOUS));
    click(ID_BUTTON_NEXT);
    EXPECT_TRUE(View(window).PreviewOn());
    EXPECT_TRUE(View(window).PreviewRow() == rows[1]);
    EXPECT_TRUE(View(window).TitleList()->IsSelected(rows[1]));
    EXPECT_FALSE(View(window).TitleList()->IsSelected(rows[0]));
    EXPECT_EQ(View(window).SliderMax(), 100);
    EXPECT_TRUE(wxtest::WaitFor([] { return avp_get_length() == 3.0; }));
    click(ID_BUTTON_PREVIOUS);
    EXPECT_TRUE(View(window).PreviewRow() == rows[0]);
    EXPECT_TRUE(wxtest::WaitFor([] { return avp_get_length() == 10.0; }));
}

// The title whose timestamps start at 10 hours previews from 00:00:00 and ends by itself at its
// whole-second length.
TEST_F(MainPreview, FileWithStartOffsetPlaysFromZeroAndEndsByItself)
{
    select(1);
    click(ID_BUTTON_STARTVIEW);
    EXPECT_EQ(View(window).SliderMax(), 30);
    // The time shown when the end's tick comes, taken before the window handles that tick.
    wxString latest;
    auto const record = [&](wxCusterEvent& event) {
        if (event.GetInt() == PREVIEW_TICK_END && View(window).PreviewOn()) latest = timeText();
        event.Skip();
    };
    window->Bind(wxEVT_COMMAND_CUSTEREVENT, record, CUSTER_MAIN_PREVIEW_POS);
    ASSERT_TRUE(wxtest::WaitFor([&] { return !View(window).PreviewOn(); }, 10000));
    window->Unbind(wxEVT_COMMAND_CUSTEREVENT, record, CUSTER_MAIN_PREVIEW_POS);
    EXPECT_TRUE(latest == "00:00:02" || latest == "00:00:03") << latest;
    EXPECT_FALSE(View(window).PreviewRow().IsOk());
    EXPECT_EQ(timeText(), "00:00:00");
    EXPECT_FALSE(enabled(ID_BUTTON_NEXT));
}

TEST_F(MainPreview, TicksOfAStoppedPreviewAreDropped)
{
    select(0);
    click(ID_BUTTON_STARTVIEW);
    ASSERT_TRUE(wxtest::WaitFor([&] { return timeText() == "00:00:01"; }));
    wxCusterEvent tick(wxEVT_COMMAND_CUSTEREVENT, CUSTER_MAIN_PREVIEW_POS);
    tick.SetInt(PREVIEW_TICK_END);
    tick.SetExtraLong(CPlayViewThread::CurrentSerial() - 1);
    window->GetEventHandler()->ProcessEvent(tick);
    EXPECT_TRUE(View(window).PreviewOn());
    tick.SetExtraLong(CPlayViewThread::CurrentSerial());
    window->GetEventHandler()->ProcessEvent(tick);
    EXPECT_FALSE(View(window).PreviewOn());
}

TEST_F(MainPreview, SelectingAnotherRowStopsThePreview)
{
    select(0);
    click(ID_BUTTON_STARTVIEW);
    ASSERT_TRUE(View(window).PreviewOn());
    select(2);
    EXPECT_FALSE(View(window).PreviewOn());
    EXPECT_EQ(avp_get_length(), 0.0);
}

class ScreenshotMainPreview : public MainPreview
{
};

TEST_F(ScreenshotMainPreview, MainWindowDuringAPreview)
{
    select(0);
    click(ID_BUTTON_STARTVIEW);
    ASSERT_TRUE(wxtest::WaitFor([&] { return timeText() == "00:00:03"; }, 8000));
    click(ID_BUTTON_STARTVIEW); // paused, so the picture stays
    wxtest::Pump();
    EXPECT_FALSE(wxtest::SaveScreenshot(window, "main_preview").empty());
}

} // namespace
