#include "CusterEvent.h"
#include "PlayViewThread.h"
#include "PreviewPicture.h"
#include "PreviewTick.h"
#include "SnapshotFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

#include <sys/stat.h>

#include <utility>
#include <vector>

namespace
{

struct TickCase {
    double pos, len;
    int oldpos;
    std::optional<int> main, clip; // slider max 100 for the main window
};

TEST(PreviewTick, MainAndClipTable)
{
    std::vector<TickCase> const cases = {
        {1.0, 0.0, 0, std::nullopt, std::nullopt}, // no length: nothing posted
        {5.0, 10.0, 0, 50, 5000},
        {5.0, 10.0, 50, 0, 5000}, // unchanged main tick posts 0
        {10.0, 10.0, 0, PREVIEW_TICK_END,
         10000}, // the main window ends at the length, the clip editor after it
        {10.5, 10.0, 0, PREVIEW_TICK_END, PREVIEW_TICK_END},
        {0.0, 10.0, 0, 0, 0},
    };
    for (TickCase const& c : cases) {
        SCOPED_TRACE(testing::Message() << "pos " << c.pos << " len " << c.len << " old " << c.oldpos);
        int oldMain = c.oldpos, oldClip = c.oldpos;
        EXPECT_EQ(MainPreviewTick(c.pos, c.len, 100, oldMain), c.main);
        EXPECT_EQ(ClipPreviewTick(c.pos, c.len, oldClip), c.clip);
    }
    int old = 0;
    EXPECT_EQ(MainPreviewTick(3.0, 10.0, 100, old), 30);
    EXPECT_EQ(old, 30);
    EXPECT_EQ(MainPreviewTick(3.05, 10.0, 100, old), 0);
    EXPECT_EQ(MainPreviewTick(5.0, 10.0, 0, old), 0); // no slider range: every tick 0
}

// Ticks posted while one waits in the queue are folded into it: the window takes the newest
// position once, the end always comes on its own, and an older preview's tick gives nothing.
TEST(PreviewTick, WaitingTicksAreFoldedIntoOne)
{
    ASSERT_TRUE(wxInitialize());
    std::vector<std::optional<int>> taken;
    wxEvtHandler window;
    window.Bind(wxEVT_COMMAND_CUSTEREVENT,
                [&](wxCusterEvent& event) { taken.push_back(TakePreviewTick(event)); });
    auto deliver = [&] {
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        wxAppConsole::GetInstance()->ProcessIdle();
        return std::exchange(taken, {});
    };
    using Taken = std::vector<std::optional<int>>;

    for (int value : {5, 0, 7, 0})
        PostPreviewTick(&window, CUSTER_CLIP_PREVIEW_POS, value);
    EXPECT_EQ(deliver(), (Taken{7}));
    PostPreviewTick(&window, CUSTER_CLIP_PREVIEW_POS, 0);
    EXPECT_EQ(deliver(), (Taken{0})); // a new picture without a new position
    PostPreviewTick(&window, CUSTER_CLIP_PREVIEW_POS, 9);
    PostPreviewTick(&window, CUSTER_CLIP_PREVIEW_POS, PREVIEW_TICK_END);
    PostPreviewTick(&window, CUSTER_MAIN_PREVIEW_POS, 3); // another id waits on its own
    EXPECT_EQ(deliver(), (Taken{9, PREVIEW_TICK_END, 3}));

    wxCusterEvent stale(wxEVT_COMMAND_CUSTEREVENT, CUSTER_CLIP_PREVIEW_POS);
    stale.SetInt(4);
    stale.SetExtraLong(CPlayViewThread::CurrentSerial() - 1);
    EXPECT_EQ(TakePreviewTick(stale), std::nullopt);
    wxUninitialize();
}

// A window slower than the pictures: each handling sees a new picture posted meanwhile. One pass
// over the pending events takes one tick and returns to the loop; the next tick, with the newest
// position, comes after the loop has gone idle.
TEST(PreviewTick, ASlowWindowTakesOneTickPerIdle)
{
    ASSERT_TRUE(wxInitialize());
    std::vector<std::optional<int>> taken;
    std::optional<int> during; // what the player posts while the window works
    wxEvtHandler window;
    window.Bind(wxEVT_COMMAND_CUSTEREVENT, [&](wxCusterEvent& event) {
        taken.push_back(TakePreviewTick(event));
        if (during && taken.size() < 10) PostPreviewTick(&window, CUSTER_CLIP_PREVIEW_POS, *during);
    });
    wxAppConsole* app = wxAppConsole::GetInstance();
    auto pass = [&](bool idleFirst) {
        if (idleFirst) app->ProcessIdle();
        app->ProcessPendingEvents();
        return taken;
    };
    using Taken = std::vector<std::optional<int>>;

    during = 101;
    PostPreviewTick(&window, CUSTER_CLIP_PREVIEW_POS, 100);
    EXPECT_EQ(pass(false), (Taken{100}));
    EXPECT_EQ(pass(false), (Taken{100})); // nothing is queued before the idle
    during = 0;                           // a picture without a new position
    EXPECT_EQ(pass(true), (Taken{100, 101}));
    during.reset();
    EXPECT_EQ(pass(true), (Taken{100, 101, 0}));
    EXPECT_EQ(pass(true), (Taken{100, 101, 0}));
    wxUninitialize();
}

// Width 201 has rows of 604 bytes: the copy follows the pitch, not width x 3.
TEST(PreviewPicture, CopiesRowsByPitchSwappingBlueAndRed)
{
    int const w = 201, h = 3, pitch = PreviewPitch(w);
    ASSERT_EQ(pitch, 604);
    std::vector<unsigned char> bgr(static_cast<size_t>(pitch) * h, 0xEE); // padding is 0xEE
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &bgr[y * pitch + x * 3];
            p[0] = static_cast<unsigned char>(y);       // blue
            p[1] = static_cast<unsigned char>(x % 256); // green
            p[2] = 200;                                 // red
        }
    std::vector<unsigned char> rgb(w * h * 3);
    BgrRowsToRgb(bgr.data(), w, h, pitch, rgb.data());
    for (int y = 0; y < h; ++y)
        for (int x : {0, 100, 200}) {
            unsigned char const* p = &rgb[(y * w + x) * 3];
            EXPECT_EQ(p[0], 200);
            EXPECT_EQ(p[1], x);
            EXPECT_EQ(p[2], y);
        }
}

TEST(PreviewPicture, ClockAndSnapshotNames)
{
    EXPECT_EQ(FormatPreviewClock(0), "00:00:00");
    EXPECT_EQ(FormatPreviewClock(3725), "01:02:05");
    EXPECT_EQ(FormatPreviewClock(360000), "100:00:00");
    EXPECT_EQ(SnapshotFileName(3725), "010205.bmp");
    EXPECT_EQ(RangeLabel(3725, 3800), "01:02:05-01:03:20");
    EXPECT_EQ(RangeSnapshotName("01:02:05-01:03:20"), "010205.bmp");
}

TEST(SnapshotFolder, PrivateFolderOfThisUser)
{
    wxString const folder = GetSnapshotFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.EndsWith("/pic"));
    struct stat st;
    ASSERT_EQ(lstat(folder.fn_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(GetSnapshotFolder(), folder); // the same folder again
}

TEST(SnapshotFolder, LinkInItsPlaceIsRefused)
{
    wxString const folder = GetSnapshotFolder();
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ(rmdir(folder.fn_str()), 0);
    ASSERT_EQ(symlink("/tmp", folder.fn_str()), 0);
    EXPECT_EQ(GetSnapshotFolder(), "");
    unlink(folder.fn_str());
}

} // namespace
