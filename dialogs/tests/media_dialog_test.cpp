// The clip editor over a real preview of clips made at test time; its result converted by a
// real engine run and read back with lsdvd and ffprobe.
#include "AButton.h"
#include "CusterEvent.h"
#include "MediaDialog.h"
#include "PlayViewThread.h"
#include "PreviewPicture.h"
#include "PreviewTick.h"
#include "SnapshotFolder.h"
#include "VeskListCtrl.h"
#include "VeskListPrivate.h"
#include "VeskSlider.h"
#include "disc_run.h"
#include "dvd_reader.h"
#include "media.h"
#include "mp4_rotation.h"
#include "player/avplayer.h"
#include "preview_fixture.h"
#include "testsupport.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/stattext.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{

// A pixel hash of the dialog's preview rectangle as shown on screen.
unsigned long PreviewPixels(CMediaDialog* dialog)
{
    return preview_test::preview_pixels(dialog, wxRect(dialog->m_nPlayViewLeft, dialog->m_nPlayViewTop,
                                                       dialog->m_nPlayViewWidth, dialog->m_nPlayViewHeight));
}

class MediaDialogTest : public testing::Test
{
  protected:
    void SetUp() override { ASSERT_FALSE(preview_test::use_bundle().empty()); }
    void TearDown() override
    {
        if (m_dialog) m_dialog->Destroy();
        wxtest::Pump();
    }

    CMediaDialog* open(std::string const& file, std::list<SelRange> ranges = {}, wxString picture = "")
    {
        if (m_dialog) m_dialog->Destroy();
        m_dialog = new CMediaDialog(nullptr, wxID_ANY, "Edit Video", wxDefaultPosition, wxDefaultSize,
                                    wxDEFAULT_DIALOG_STYLE, wxString::FromUTF8(file), ranges, picture, 1);
        wxtest::ShowAndWait(m_dialog);
        return m_dialog;
    }
    void click(int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(m_dialog);
        m_dialog->ProcessWindowEvent(event);
        wxtest::Pump();
    }
    // Seeks the playing preview to at and waits until it shows a picture a little past it in the
    // same whole second. Seeks again when the player dropped the request (it takes none before the
    // file is open).
    bool playAt(double at)
    {
        if (!wxtest::WaitFor([] { return avp_get_length() > 0; })) return false;
        int const second = static_cast<int>(at);
        for (int attempt = 0; attempt < 4; ++attempt) {
            avp_set_cur_pos(at);
            if (wxtest::WaitFor(
                    [&] {
                        double const pos = avp_get_shown_pos();
                        return pos >= at + 0.25 && pos < second + 1;
                    },
                    2000))
                return true;
        }
        return false;
    }
    wxString timeText() { return m_dialog->m_pTimeText->GetLabel(); }

    CMediaDialog* m_dialog = nullptr;
};

TEST_F(MediaDialogTest, PlaysPausesSeeksAndStops)
{
    CMediaDialog* d = open(preview_test::counting_clip());
    int const thumbAtStart = d->m_pClipSlider->m_nPos;
    click(ID_MEDIA_PLAY);
    ASSERT_TRUE(d->m_bPreviewOn);
    EXPECT_TRUE(d->m_pBtnSetTitle->IsButtonEnabled());
    ASSERT_TRUE(wxtest::WaitFor([&] { return timeText() == "00:00:01"; }));
    EXPECT_GT(d->m_pClipSlider->m_nPos, thumbAtStart);
    unsigned long const first = PreviewPixels(d);
    ASSERT_TRUE(wxtest::WaitFor([&] { return PreviewPixels(d) != first; }));

    // Paused: the picture holds.
    click(ID_MEDIA_PLAY);
    EXPECT_TRUE(d->m_bPreviewPaused);
    unsigned long const paused = preview_test::still_preview_pixels(
        d, wxRect(d->m_nPlayViewLeft, d->m_nPlayViewTop, d->m_nPlayViewWidth, d->m_nPlayViewHeight));
    ASSERT_NE(paused, 0u) << "the picture did not hold";
    EXPECT_FALSE(wxtest::WaitFor([&] { return PreviewPixels(d) != paused; }, 700));

    // Resumed, a step forward and a slider seek.
    click(ID_MEDIA_PLAY);
    double const before = avp_get_cur_pos();
    click(ID_MEDIA_NEXT);
    EXPECT_TRUE(wxtest::WaitFor([&] { return avp_get_cur_pos() >= before + 0.9; }));
    int const width = d->m_pClipSlider->GetSize().x;
    for (int x : {width * 7 / 10, -1}) { // dragged to 70 %, released
        wxCusterEvent drag(wxEVT_COMMAND_CUSTEREVENT, CUSTER_CLIP_SLIDER_DRAG);
        drag.SetInt(x);
        d->ProcessWindowEvent(drag);
    }
    EXPECT_TRUE(wxtest::WaitFor([] { return avp_get_cur_pos() >= 7.0 && avp_get_cur_pos() < 8.5; }));
    EXPECT_TRUE(
        wxtest::WaitFor([&] { return timeText().StartsWith("00:00:0") && timeText() >= "00:00:07"; }));

    click(ID_MEDIA_STOP);
    EXPECT_FALSE(d->m_bPreviewOn);
    EXPECT_EQ(timeText(), "00:00:00");
    EXPECT_EQ(avp_get_length(), 0.0);
    EXPECT_TRUE(d->m_pBtnSetTitle->IsButtonEnabled()); // the stop button keeps it
}

// The timestamps start at 10 hours, the preview at 00:00:00; it ends by itself after its length.
TEST_F(MediaDialogTest, FileWithStartOffsetPlaysFromZeroAndEndsByItself)
{
    CMediaDialog* d = open(preview_test::ten_hours_clip());
    click(ID_MEDIA_PLAY);
    ASSERT_TRUE(wxtest::WaitFor([&] { return timeText() == "00:00:01"; }));
    ASSERT_TRUE(wxtest::WaitFor([&] { return !d->m_bPreviewOn; }, 8000));
    EXPECT_EQ(timeText(), "00:00:00");
    EXPECT_FALSE(d->m_pBtnSetTitle->IsButtonEnabled());
}

TEST_F(MediaDialogTest, TicksOfAStoppedPreviewAreDropped)
{
    CMediaDialog* d = open(preview_test::counting_clip());
    click(ID_MEDIA_PLAY);
    ASSERT_TRUE(wxtest::WaitFor([&] { return timeText() == "00:00:01"; }));
    wxCusterEvent stale(wxEVT_COMMAND_CUSTEREVENT, CUSTER_CLIP_PREVIEW_POS);
    stale.SetInt(PREVIEW_TICK_END);
    stale.SetExtraLong(CPlayViewThread::CurrentSerial() - 1);
    d->ProcessWindowEvent(stale);
    EXPECT_TRUE(d->m_bPreviewOn);
    stale.SetExtraLong(CPlayViewThread::CurrentSerial());
    d->ProcessWindowEvent(stale);
    EXPECT_FALSE(d->m_bPreviewOn);
}

// Range 2-5 and a title picture at 4 s; OK hands them over, and the range converts to a 3 s title.
TEST_F(MediaDialogTest, MarkedRangeConvertsToAThreeSecondTitle)
{
    CMediaDialog* d = open(preview_test::counting_clip());
    wxString const folder = GetSnapshotFolder();
    click(ID_MEDIA_PLAY);
    ASSERT_TRUE(playAt(2.2));
    click(ID_MEDIA_SET_BEGIN);
    EXPECT_TRUE(d->m_bBeginSet);
    std::string const snapshot = (folder + "/000002.bmp").utf8_string();
    EXPECT_NEAR(preview_test::snapshot_red(snapshot), 40, 6);

    ASSERT_TRUE(playAt(4.2));
    click(ID_MEDIA_SET_TITLE);
    EXPECT_EQ(d->m_nTitlePicTime, 4);
    EXPECT_TRUE(d->m_strPicturePath.StartsWith(folder + "/"));
    EXPECT_NEAR(preview_test::snapshot_red(d->m_strPicturePath.utf8_string()), 80, 6);
    ASSERT_NE(d->m_pbmpTitlePic, nullptr);
    EXPECT_EQ(d->m_pbmpTitlePic->GetWidth(), d->m_nTitlePicWidth);

    ASSERT_TRUE(playAt(5.2));
    EXPECT_TRUE(d->m_pBtnSetEnd->IsButtonEnabled()); // the thumb is right of the begin mark
    click(ID_MEDIA_SET_END);
    EXPECT_FALSE(d->m_bBeginSet);
    ASSERT_EQ(d->m_pListCtrl->GetItemCount(), 1);
    EXPECT_EQ(d->m_pListCtrl->GetItemText(0), "00:00:02-00:00:05");
    EXPECT_EQ(d->m_pImageList->GetImageCount(), 1); // the begin snapshot as its thumbnail

    click(ID_MEDIA_OK);
    EXPECT_TRUE(d->IsAccepted());
    EXPECT_FALSE(d->m_bPreviewOn);
    ASSERT_EQ(d->GetVideoSegment(nullptr), 1);
    VideoSegment* segments[1];
    d->GetVideoSegment(segments);
    EXPECT_EQ(segments[0]->nBegin, 2u);
    EXPECT_EQ(segments[0]->nEnd, 5u);
    ASSERT_EQ(d->m_listSelRange.size(), 1u);

    // The conversion of the edited title.
    testsupport::TempDir work("preview-run");
    disc_test::DiscSettings s;
    s.quality = VIDEO_QUALITY_LOW;
    s.work = work / "work";
    s.dvd = work / "dvd";
    s.silence = work / "silence.ac3";
    dvdSimpleProject project;
    std::string error;
    ASSERT_TRUE(disc_test::FillProject(project, preview_test::use_bundle(), s,
                                       {preview_test::counting_clip()}, error))
        << error;
    TitleFile* title = project.m_titles[0];
    title->ClearSegment();
    title->AddSegment(segments[0]->nBegin, segments[0]->nEnd);
    title->titlePicStart = d->m_nTitlePicTime;
    disc_test::PrintingSink sink(stderr, false);
    ASSERT_EQ(project.Generate(&sink, nullptr), 0);
    std::vector<dvd_test::DiscTitle> titles;
    ASSERT_TRUE(dvd_test::ListTitles(s.dvd, titles, error))
        << error << testing::PrintToString(testsupport::list_folder(s.dvd + "/VIDEO_TS"));
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_NEAR(titles[0].seconds, 3.0, 0.3);
    // The VOB's pictures, counted: ffprobe's guess at a program stream's length goes by the last
    // picture the muxer stamped, the first of the last group.
    constexpr double kPalFramesPerSecond = 25;
    EXPECT_NEAR(testsupport::picture_sizes(s.dvd + "/VIDEO_TS/VTS_01_1.VOB").size() / kPalFramesPerSecond,
                3.0, 0.1);
    project.DeleteAllVideo();
}

// The seek fixture with sound (red until 4 s, blue after, its only key frame at 0), paused: a
// slider release at second 5 and then steps back each show the picture at their target, and the
// title picture taken then is that picture at that second.
TEST_F(MediaDialogTest, PausedSeeksGiveTheTitlePictureOfTheirSecond)
{
    std::string const clip = preview_test::red_then_blue_clip();
    ASSERT_FALSE(clip.empty());
    CMediaDialog* d = open(clip);
    click(ID_MEDIA_PLAY);
    ASSERT_TRUE(wxtest::WaitFor([] { return avp_get_length() == 8.0 && avp_get_cur_pos() > 0.2; }));
    click(ID_MEDIA_PLAY);
    ASSERT_TRUE(d->m_bPreviewPaused);
    testsupport::TempDir dir("seek-test");
    std::string const shown = dir / "shown.bmp";
    // The paused player has shown a picture of the colour (red level) and stands in the second.
    auto showsAt = [&](int second, int red) {
        return wxtest::WaitFor([&] {
            double const pos = avp_get_shown_pos();
            return pos >= second && pos < second + 1 && avp_capture(shown.c_str()) == 1 &&
                   std::abs(preview_test::snapshot_red(shown) - red) < 40;
        });
    };

    int const width = d->m_pClipSlider->GetSize().x;
    for (int x : {width * 11 / 16, -1}) { // 5.5 s of 8 s: the seek goes to second 5
        wxCusterEvent drag(wxEVT_COMMAND_CUSTEREVENT, CUSTER_CLIP_SLIDER_DRAG);
        drag.SetInt(x);
        d->ProcessWindowEvent(drag);
    }
    ASSERT_TRUE(showsAt(5, 0));
    click(ID_MEDIA_SET_TITLE);
    EXPECT_EQ(d->m_nTitlePicTime, 5);
    EXPECT_LT(preview_test::snapshot_red(d->m_strPicturePath.utf8_string()), 40);

    double const at = avp_get_shown_pos();
    click(ID_MEDIA_PREVIOUS);
    ASSERT_TRUE(wxtest::WaitFor([&] { return avp_get_shown_pos() < at - 0.9; })) << avp_get_shown_pos();
    click(ID_MEDIA_PREVIOUS);
    ASSERT_TRUE(showsAt(static_cast<int>(at) - 2, 255))
        << at << " " << avp_get_cur_pos() << " " << preview_test::snapshot_red(shown);
    click(ID_MEDIA_SET_TITLE);
    EXPECT_EQ(d->m_nTitlePicTime, static_cast<int>(at) - 2);
    EXPECT_GT(preview_test::snapshot_red(d->m_strPicturePath.utf8_string()), 215);
}

// The time a timed clip's picture shows (its red and green levels), read from the picture the
// dialog shows; -1 without one.
double ShownTime(CMediaDialog* d)
{
    if (!d->m_bmpPlayView.IsOk()) return -1;
    wxImage const shown = d->m_bmpPlayView.ConvertToImage();
    int const x = shown.GetWidth() / 2, y = shown.GetHeight() / 2;
    return std::lround(shown.GetRed(x, y) / 20.0) + std::lround(shown.GetGreen(x, y) / 20.0) / 10.0;
}

// Paused, steps and slider seeks move the picture; each time the label comes to tell the second
// of the picture shown, as the marks are set by it. On a variable-frame-rate MP4 whose sound ends
// at 5 s (past it the sound's clock stood there while the picture moved on, and steps went from
// there), the same without sound (steps back to its first picture, at 0) and an MPEG-TS.
TEST_F(MediaDialogTest, PausedStepsAndSeeksLabelTheSecondOfThePictureShown)
{
    constexpr int kNext = -1, kPrevious = -2; // steps; other moves: a seek to that many tenths
    struct Case {
        std::string clip;
        std::vector<int> moves;
    };
    for (Case const& c :
         {Case{preview_test::timed_vfr_clip(5), {6, kNext, 2, 8, kPrevious, 4, 9, kNext, 1, 7}},
          Case{preview_test::timed_vfr_clip(0), {6, kNext, 2, kPrevious, kPrevious, kPrevious, kNext, 8}},
          Case{preview_test::timed_ts_clip(), {6, kNext, 2, kPrevious, kNext, kNext, 8, 4}}}) {
        SCOPED_TRACE(c.clip);
        ASSERT_FALSE(c.clip.empty());
        CMediaDialog* d = open(c.clip);
        click(ID_MEDIA_PLAY);
        ASSERT_TRUE(wxtest::WaitFor([] { return avp_get_length() >= 11.0 && avp_get_cur_pos() > 0.3; }));
        click(ID_MEDIA_PLAY);
        ASSERT_TRUE(d->m_bPreviewPaused);
        int const width = d->m_pClipSlider->GetSize().x;
        for (size_t i = 0; i < c.moves.size(); ++i) {
            double const before = ShownTime(d);
            if (c.moves[i] >= 0) {
                for (int x : {width * c.moves[i] / 10, -1}) { // dragged there, released
                    wxCusterEvent drag(wxEVT_COMMAND_CUSTEREVENT, CUSTER_CLIP_SLIDER_DRAG);
                    drag.SetInt(x);
                    d->ProcessWindowEvent(drag);
                }
            } else {
                click(c.moves[i] == kNext ? ID_MEDIA_NEXT : ID_MEDIA_PREVIOUS);
            }
            // The picture has moved; the label tells its second.
            double shown = -1;
            bool const follows = wxtest::WaitFor(
                [&] {
                    shown = ShownTime(d);
                    return std::abs(shown - before) >= 0.2 &&
                           timeText() == FormatPreviewClock(static_cast<uint64_t>(shown + 0.05));
                },
                3000);
            EXPECT_TRUE(follows) << "move " << i << ": picture at " << shown << " (before " << before
                                 << "), label " << timeText() << ", position " << avp_get_cur_pos();
        }
        click(ID_MEDIA_STOP);
    }
}

// Paused, each Next moves the picture on by a second, the second of two in a row too, and two or
// three clicked at once move it by as many seconds; on an MP4 (whose pictures come every 0.24 s
// in its sparse seconds) and an MPEG-TS. On a busy machine the sound of a paused step lands after
// its picture: steps went from the clock that stood behind, and the second went nowhere.
TEST_F(MediaDialogTest, PausedStepsInARowEachMoveThePicture)
{
    constexpr double kLateLanding = 0.35; // the sparse pictures' gap, and the picture's tenths
    for (std::string const& clip : {preview_test::timed_vfr_clip(5), preview_test::timed_ts_clip()}) {
        SCOPED_TRACE(clip);
        ASSERT_FALSE(clip.empty());
        CMediaDialog* d = open(clip);
        click(ID_MEDIA_PLAY);
        ASSERT_TRUE(wxtest::WaitFor([] { return avp_get_length() >= 11.0 && avp_get_cur_pos() > 0.3; }));
        click(ID_MEDIA_PLAY);
        ASSERT_TRUE(d->m_bPreviewPaused);
        ASSERT_TRUE(wxtest::WaitFor([&] { return ShownTime(d) >= 0; }));
        for (int const clicks : {1, 1, 2, 1, -3}) { // Next for more than 0, Previous for less
            double const before = ShownTime(d);
            for (int i = 0; i < std::abs(clicks); ++i)
                click(clicks > 0 ? ID_MEDIA_NEXT : ID_MEDIA_PREVIOUS);
            double shown = -1;
            EXPECT_TRUE(wxtest::WaitFor(
                [&] {
                    shown = ShownTime(d);
                    double const moved = shown - before;
                    return moved >= clicks - 0.15 && moved <= clicks + kLateLanding;
                },
                10000))
                << clicks << " from " << before << ": picture at " << shown << ", position "
                << avp_get_cur_pos() << ", target " << avp_get_target_pos();
        }
        click(ID_MEDIA_STOP);
    }
}

TEST_F(MediaDialogTest, EndAtOrBeforeTheBeginIsIgnored)
{
    CMediaDialog* d = open(preview_test::counting_clip());
    click(ID_MEDIA_PLAY);
    ASSERT_TRUE(playAt(5.2));
    click(ID_MEDIA_SET_BEGIN);
    click(ID_MEDIA_SET_END); // the same second
    ASSERT_TRUE(playAt(2.2));
    click(ID_MEDIA_SET_END); // before it
    EXPECT_EQ(d->m_pListCtrl->GetItemCount(), 0);
    EXPECT_TRUE(d->m_pClipSlider->m_listSelRange.empty());
    EXPECT_TRUE(d->m_bBeginSet);
}

// Exit and the close box end the session like OK: the ranges as edited, the new title picture and
// its second go back, and the ranges match the segments.
TEST_F(MediaDialogTest, ExitAndCloseBoxKeepTheSession)
{
    for (bool const closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Exit");
        std::list<SelRange> const given = {{10, 20, "00:00:01-00:00:02", 1, 2}};
        CMediaDialog* d = open(preview_test::counting_clip(), given, "");
        click(ID_MEDIA_PLAY);
        ASSERT_TRUE(playAt(6.2));
        click(ID_MEDIA_SET_BEGIN);
        click(ID_MEDIA_SET_TITLE);
        ASSERT_TRUE(playAt(8.2));
        click(ID_MEDIA_SET_END);
        ASSERT_EQ(d->m_pListCtrl->GetItemCount(), 2);
        wxString const picture = d->m_strPicturePath;
        EXPECT_FALSE(picture.empty());

        if (closeBox)
            d->Close();
        else
            click(ID_MEDIA_EXIT);
        EXPECT_FALSE(d->IsAccepted());
        EXPECT_FALSE(d->m_bPreviewOn);
        ASSERT_EQ(d->m_listSelRange.size(), 2u);
        EXPECT_EQ(d->m_listSelRange.back().label, "00:00:06-00:00:08");
        VideoSegment* segments[2] = {};
        ASSERT_EQ(d->GetVideoSegment(segments), 2);
        EXPECT_EQ(segments[0]->nBegin, 1u);
        EXPECT_EQ(segments[1]->nBegin, 6u);
        EXPECT_EQ(segments[1]->nEnd, 8u);
        EXPECT_EQ(d->m_strPicturePath, picture);
        // Taken after the begin snapshot, so the preview may have reached the next second.
        EXPECT_GE(d->m_nTitlePicTime, 6);
        EXPECT_LE(d->m_nTitlePicTime, 7);
    }
}

// Each range's row shows its label whole under its thumbnail: a range handed to the editor and
// one marked with Begin and End.
TEST_F(MediaDialogTest, RangeRowsShowTheirLabels)
{
    CMediaDialog* d = open(preview_test::counting_clip(), {{10, 20, "00:00:01-00:00:03", 1, 3}}, "");
    click(ID_MEDIA_PLAY);
    ASSERT_TRUE(playAt(5.2));
    click(ID_MEDIA_SET_BEGIN);
    ASSERT_TRUE(playAt(7.2));
    click(ID_MEDIA_SET_END);
    ASSERT_EQ(d->m_pListCtrl->GetItemCount(), 2);
    d->m_pListCtrl->OnInternalIdle();
    QUORVANE::wxListMainWindow* area = d->m_pListCtrl->GetMainWindow();
    wxClientDC dc(area);
    dc.SetFont(area->GetFont());
    for (auto [row, label] : {std::pair{0L, "00:00:01-00:00:03"}, std::pair{1L, "00:00:05-00:00:07"}}) {
        SCOPED_TRACE(label);
        EXPECT_EQ(label, d->m_pListCtrl->GetItemText(row));
        EXPECT_EQ(label, area->GetLine(static_cast<size_t>(row))->m_gi->m_label);
        EXPECT_GE(area->GetLineLabelRect(static_cast<size_t>(row)).width, dc.GetTextExtent(label).x);
    }
}

// Rows take their own range's begin snapshot; a range whose snapshot is gone shows none.
TEST_F(MediaDialogTest, ARangeWithoutItsSnapshotShowsNoPicture)
{
    wxString const folder = GetSnapshotFolder();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(wxImage(16, 12).SaveFile(folder + "/" + SnapshotFileName(1), wxBITMAP_TYPE_BMP));
    std::remove((folder + "/" + SnapshotFileName(5)).fn_str());
    CMediaDialog* d = open(preview_test::counting_clip(),
                           {{10, 20, "00:00:01-00:00:02", 1, 2}, {30, 40, "00:00:05-00:00:07", 5, 7}}, "");
    ASSERT_EQ(d->m_pListCtrl->GetItemCount(), 2);
    std::vector<int> images;
    for (long row : {0L, 1L}) {
        wxListItem item;
        item.SetId(row);
        item.SetMask(wxLIST_MASK_IMAGE);
        d->m_pListCtrl->GetItem(item);
        images.push_back(item.GetImage());
    }
    EXPECT_EQ(images, (std::vector<int>{0, -1}));
    EXPECT_EQ(d->m_pImageList->GetImageCount(), 1);
}

// A phone clip stored landscape and shown turned upright: its range snapshot and its title
// picture (the pictures as stored) are shown upright and pillarboxed, not stretched.
TEST_F(MediaDialogTest, PicturesOfATurnedClipKeepTheirShape)
{
    testsupport::TempDir dir;
    std::string const clip = dir / "turned.mp4";
    ASSERT_TRUE(
        testsupport::make_clip(clip, testsupport::Clip().of("color=c=white").sized("64x48").lasting(2)));
    ASSERT_TRUE(testsupport::set_mp4_quarter_turn(clip, true));
    wxString const folder = GetSnapshotFolder();
    ASSERT_FALSE(folder.empty());
    wxImage stored(64, 48);
    stored.SetRGB(wxRect(0, 0, 64, 48), 255, 255, 255);
    ASSERT_TRUE(stored.SaveFile(folder + "/" + SnapshotFileName(1), wxBITMAP_TYPE_BMP));
    wxString const picture = wxString::FromUTF8(dir / "title.bmp");
    ASSERT_TRUE(stored.SaveFile(picture, wxBITMAP_TYPE_BMP));
    CMediaDialog* d = open(clip, {{10, 20, "00:00:01-00:00:02", 1, 2}}, picture);
    ASSERT_EQ(d->m_pImageList->GetImageCount(), 1);
    ASSERT_NE(d->m_pbmpTitlePic, nullptr);
    for (wxImage const& shown :
         {d->m_pImageList->GetBitmap(0).ConvertToImage(), d->m_pbmpTitlePic->ConvertToImage()}) {
        // Portrait (3:4) in a landscape box: white in the middle three eighths, black at the sides.
        int const w = shown.GetWidth(), h = shown.GetHeight();
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        EXPECT_EQ(shown.GetGreen(w / 2, h / 2), 255);
        EXPECT_EQ(shown.GetGreen(w / 8, h / 2), 0);
        EXPECT_EQ(shown.GetGreen(w - 1 - w / 8, h / 2), 0);
    }
}

TEST_F(MediaDialogTest, DeleteAndReset)
{
    std::list<SelRange> const given = {{10, 20, "00:00:01-00:00:02", 1, 2},
                                       {30, 40, "00:00:05-00:00:07", 5, 7}};
    CMediaDialog* d = open(preview_test::counting_clip(), given, "");
    ASSERT_EQ(d->m_pListCtrl->GetItemCount(), 2);
    click(ID_MEDIA_DELETE); // nothing selected
    EXPECT_EQ(d->m_pListCtrl->GetItemCount(), 2);
    d->m_nSelectedItem = 0;
    click(ID_MEDIA_DELETE);
    ASSERT_EQ(d->m_pListCtrl->GetItemCount(), 1);
    EXPECT_EQ(d->m_pListCtrl->GetItemText(0), "00:00:05-00:00:07");
    ASSERT_EQ(d->m_pClipSlider->m_listSelRange.size(), 1u);
    EXPECT_EQ(d->m_pClipSlider->m_listSelRange.front().startTime, 5);
    EXPECT_EQ(d->m_nSelectedItem, -1);

    d->m_bBeginSet = true;
    click(ID_MEDIA_RESET);
    EXPECT_EQ(d->m_pListCtrl->GetItemCount(), 0);
    EXPECT_TRUE(d->m_pClipSlider->m_listSelRange.empty());
    EXPECT_EQ(d->m_pbmpTitlePic, nullptr);
    EXPECT_TRUE(d->m_bBeginSet); // the dialog's own begin flag stays
    click(ID_MEDIA_OK);
    EXPECT_EQ(d->GetVideoSegment(nullptr), 0);
}

class ScreenshotMediaDialog : public MediaDialogTest
{
};

TEST_F(ScreenshotMediaDialog, TwoMarkedRangesWhilePlaying)
{
    CMediaDialog* d = open(preview_test::counting_clip());
    click(ID_MEDIA_PLAY);
    for (auto [begin, end] : {std::pair{1.2, 3.2}, std::pair{5.2, 7.2}}) {
        ASSERT_TRUE(playAt(begin));
        click(ID_MEDIA_SET_BEGIN);
        ASSERT_TRUE(playAt(end));
        click(ID_MEDIA_SET_END);
    }
    click(ID_MEDIA_SET_TITLE);
    ASSERT_EQ(d->m_pListCtrl->GetItemCount(), 2);
    click(ID_MEDIA_PLAY); // paused, so the picture stays for the screenshot
    wxtest::Pump();
    EXPECT_FALSE(wxtest::SaveScreenshot(d, "clip_editor").empty());
}

} // namespace
