// The menu video builder: frames written to a YUV4MPEG2 file (read back here), then the real menu
// encoder of the bundle, whose MPEG-2 stream ffprobe reads.
#include "dvdMenuMpegCreate.h"
#include "menusource/av_input.h"

#include "KVXRedirect.h"
#include "media.h"
#include "menu_fixtures.h"
#include "project_fixtures.h"
#include "ximage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>

using namespace menu_test;
using project_test::TempDir;

namespace
{

const std::string kToolsFolder = PALODREM_TEST_BUNDLE_DIR "/Contents/MacOS";

constexpr unsigned long kRgbRed = 0xFF0000, kRgbGreen = 0x00FF00, kRgbBlue = 0x0000FF;
constexpr int kTolerance = 48; // JPEG, limited-range video and chroma subsampling

std::vector<int> g_percents;
void RecordPercent(int percent, CGenProgress*)
{
    g_percents.push_back(percent);
}

CxImage SolidPicture(int w, int h, unsigned long kitColour)
{
    CxImage picture(w, h, 24);
    picture.FillSolid(kitColour);
    return picture;
}

// The first stream's codec and size as ffprobe reads them: "codec,width,height".
std::string Probe(std::string const& path)
{
    std::string out =
        testsupport::output_of({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                "stream=codec_name,width,height", "-of", "csv=p=0", path});
    while (!out.empty() && (out.back() == '\n' || out.back() == ',')) // csv ends the line with a comma
        out.pop_back();
    return out;
}

long FileSize(std::string const& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

} // namespace

TEST(MenuVideo, FrameCountsFollowTheRate)
{
    struct {
        int seconds, num, den, frames;
    } const cases[] = {
        {5, 25, 1, 126}, {5, 30000, 1001, 150}, {1, 25, 1, 26}, {0, 25, 1, 1}, {0, 30000, 1001, 1}};
    for (auto const& c : cases)
        EXPECT_EQ(dvdMenuMpegCreate::FrameCount(c.seconds, y4m_ratio_t{c.num, c.den}), c.frames)
            << c.seconds << " s at " << c.num << "/" << c.den;

    // The frames that hold the last picture to a length, counted as FrameCount counts seconds.
    struct {
        int64_t written;
        uint64_t ms;
        int num, den;
        int64_t held;
    } const holds[] = {{26, 30000, 25, 1, 725},     {26, 30020, 25, 1, 726},  {126, 5000, 25, 1, 0},
                       {126, 4000, 25, 1, 0},       {30, 30000, 30000, 1001, 870},
                       {26, 0, 25, 1, 0}};
    for (auto const& h : holds)
        EXPECT_EQ(dvdMenuMpegCreate::HeldFrames(h.written, h.ms, y4m_ratio_t{h.num, h.den}), h.held)
            << h.written << " frames to " << h.ms << " ms at " << h.num << "/" << h.den;
}

// The still fills the frame, the clip plays in its window rounded inwards to even pixels (101, 51,
// 300, 200 gives 102, 52, 198 x 148) in its own 4:3 shape: 184 x 148 of the menu's 4:3 PAL frame,
// between black bars of 6 and 8 columns. Progress runs 0 to 100, and the real encoder makes a PAL
// MPEG-2 stream of the file (read by ffprobe).
TEST(MenuVideo, StillAndThumbnailInTheirWindowsThenEncoded)
{
    TempDir dir;
    const std::string clip = dir / "green.avi";
    ASSERT_TRUE(MakeSolidClip("lime", 2, clip));

    dvdMenuMpegCreate builder;
    ASSERT_EQ(builder.Open(720, 576, 1, y4m_ratio_t{25, 1}), 0);
    builder.AddVideo(clip.c_str(), 101, 51, 300, 200, 0, 5);
    builder.AddVideo((dir / "missing.avi").c_str(), 400, 300, 500, 400, 0, 5); // skipped
    EXPECT_EQ(builder.GetSourceCount(), 1u);
    CxImage still = SolidPicture(720, 576, kKitRed);
    builder.AddImage(&still, 0, 0, -1, -1);

    g_percents.clear();
    std::atomic<int> abortFlag{0};
    const std::string yuv = dir / "menu.yuv";
    const std::string m2v = dir / "menu.m2v";
    ASSERT_EQ(builder.Generate(kToolsFolder.c_str(), yuv.c_str(), m2v.c_str(), RecordPercent, nullptr,
                               &abortFlag, {}),
              1);
    builder.WaitEnd(&abortFlag);
    EXPECT_TRUE(builder.IsSucceed());

    Yuv4mpeg file;
    ASSERT_TRUE(file.Load(yuv));
    EXPECT_NE(file.header.find("W720 H576 F25:1 It A4:3"), std::string::npos) << file.header;
    ASSERT_EQ(file.frames.size(), 26u);
    ASSERT_EQ(g_percents.size(), 26u);
    EXPECT_EQ(g_percents.front(), 0);
    EXPECT_EQ(g_percents.back(), 100);
    for (size_t n : {size_t{0}, size_t{25}}) {
        EXPECT_TRUE(Near(file.Rgb(n, 200, 120), kRgbGreen, kTolerance)) << std::hex << file.Rgb(n, 200, 120);
        EXPECT_TRUE(Near(file.Rgb(n, 109, 52), kRgbGreen, kTolerance)) << std::hex << file.Rgb(n, 109, 52);
        EXPECT_TRUE(Near(file.Rgb(n, 290, 198), kRgbGreen, kTolerance)) << std::hex << file.Rgb(n, 290, 198);
        for (auto [x, y] : {std::pair{102, 120}, {107, 52}, {293, 198}, {299, 120}})
            EXPECT_TRUE(Near(file.Rgb(n, x, y), 0, kTolerance))
                << x << "," << y << std::hex << " " << file.Rgb(n, x, y);
        for (auto [x, y] : {std::pair{101, 51}, {300, 120}, {200, 201}, {10, 10}, {450, 350}})
            EXPECT_TRUE(Near(file.Rgb(n, x, y), kRgbRed, kTolerance))
                << x << "," << y << std::hex << " " << file.Rgb(n, x, y);
    }

    // Independent reader: ffprobe.
    EXPECT_EQ(Probe(m2v), "mpeg2video,720,576");
}

// NTSC with 0 seconds: a still menu, one second of the same picture, progress from 0 to near
// 100; the encoder's stream is 720 x 480.
TEST(MenuVideo, ZeroSecondsNtscGivesAStillSecond)
{
    TempDir dir;
    dvdMenuMpegCreate builder;
    ASSERT_EQ(builder.Open(720, 480, 0, y4m_ratio_t{30000, 1001}), 0);
    CxImage still = SolidPicture(720, 480, kKitBlue);
    builder.AddImage(&still, 0, 0, -1, -1);
    g_percents.clear();
    const std::string yuv = dir / "menu.yuv";
    const std::string m2v = dir / "menu.m2v";
    ASSERT_EQ(
        builder.Generate(kToolsFolder.c_str(), yuv.c_str(), m2v.c_str(), RecordPercent, nullptr, nullptr, {}),
        1);
    builder.WaitEnd(nullptr);
    EXPECT_TRUE(builder.IsSucceed());
    Yuv4mpeg file;
    ASSERT_TRUE(file.Load(yuv));
    EXPECT_NE(file.header.find("W720 H480 F30000:1001"), std::string::npos) << file.header;
    ASSERT_EQ(file.frames.size(), size_t(dvdMenuMpegCreate::FrameCount(1, y4m_ratio_t{30000, 1001})));
    EXPECT_TRUE(Near(file.Rgb(0, 360, 240), kRgbBlue, kTolerance));
    EXPECT_EQ(file.frames.front(), file.frames.back());
    ASSERT_EQ(g_percents.size(), file.frames.size());
    EXPECT_EQ(g_percents.front(), 0);
    EXPECT_GE(g_percents.back(), 95);
    EXPECT_EQ(Probe(m2v), "mpeg2video,720,480");
}

// A still held to its sound's 3 s: the file keeps its one second of frames, and the real encoder
// repeats the last picture to 3 s and a frame, and on to a VOBU's least in its last GOP (ffprobe
// counts the pictures): 26 frames, 4 to end their GOP, three held GOPs of 15 and one of 10.
TEST(MenuVideo, StillHeldToItsSoundsLength)
{
    TempDir dir;
    dvdMenuMpegCreate builder;
    ASSERT_EQ(builder.Open(720, 576, 0, y4m_ratio_t{25, 1}), 0);
    builder.SetLeastMilliseconds(3000);
    CxImage still = SolidPicture(720, 576, kKitBlue);
    builder.AddImage(&still, 0, 0, -1, -1);
    const std::string yuv = dir / "menu.yuv";
    const std::string m2v = dir / "menu.m2v";
    ASSERT_EQ(builder.Generate(kToolsFolder.c_str(), yuv.c_str(), m2v.c_str(), nullptr, nullptr, nullptr, {}),
              1);
    builder.WaitEnd(nullptr);
    EXPECT_TRUE(builder.IsSucceed());
    Yuv4mpeg file;
    ASSERT_TRUE(file.Load(yuv));
    EXPECT_EQ(file.frames.size(), 26u);
    EXPECT_EQ(testsupport::picture_sizes(m2v).size(), 85u);
}

// A source given 0 seconds to move draws only at t = 0 and 1 and then stands on red; one given
// 5 seconds moves on into the clip's blue second. The still drawn over part of a window after the
// sources were added stays underneath them.
TEST(MenuVideo, SourcesStopAfterTheirSeconds)
{
    TempDir dir;
    const std::string clip = dir / "redblue.avi";
    ASSERT_TRUE(testsupport::run_ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=64x48:r=25:d=1", "-f", "lavfi",
                                         "-i", "color=c=blue:s=64x48:r=25:d=1", "-filter_complex",
                                         "[0][1]concat=n=2:v=1", "-c:v", "mpeg4", "-q:v", "2", clip}));
    dvdMenuMpegCreate builder;
    ASSERT_EQ(builder.Open(320, 240, 2, y4m_ratio_t{25, 1}), 0);
    builder.AddVideo(clip.c_str(), 0, 0, 100, 100, 0, 0);
    builder.AddVideo(clip.c_str(), 200, 0, 300, 100, 0, 5);
    CxImage still = SolidPicture(320, 240, kKitGreen);
    builder.AddImage(&still, 0, 0, -1, -1);
    const std::string yuv = dir / "menu.yuv";
    ASSERT_EQ(
        builder.Generate("/nonexistent", yuv.c_str(), (dir / "m.m2v").c_str(), nullptr, nullptr, nullptr, {}),
        0) // no encoder there: the start fails
    ;
    Yuv4mpeg file;
    ASSERT_TRUE(file.Load(yuv));
    ASSERT_EQ(file.frames.size(), 51u);
    EXPECT_TRUE(Near(file.Rgb(50, 50, 50), kRgbRed, kTolerance)) << std::hex << file.Rgb(50, 50, 50);
    EXPECT_TRUE(Near(file.Rgb(50, 250, 50), kRgbBlue, kTolerance)) << std::hex << file.Rgb(50, 250, 50);
    EXPECT_TRUE(Near(file.Rgb(50, 150, 150), kRgbGreen, kTolerance));
}

// Four moving thumbnails apart from one another are drawn side by side: every frame is byte for
// byte what drawing them one after another gives. Of two overlapping ones the later stays on top.
TEST(MenuVideo, ThumbnailsSideBySideGiveTheFramesOfOneAfterAnother)
{
    TempDir dir;
    const std::string clip = dir / "moving.avi";
    ASSERT_TRUE(testsupport::run_ffmpeg(
        {"-f", "lavfi", "-i", "testsrc=s=64x48:r=25:d=2", "-c:v", "mpeg4", "-q:v", "2", clip}));
    struct Window {
        int left, top, right, bottom;
    };
    const std::vector<Window> windows = {{0, 0, 100, 100}, {200, 0, 300, 100}, {0, 120, 100, 220},
                                         {200, 120, 320, 240}};
    dvdMenuMpegCreate builder;
    ASSERT_EQ(builder.Open(320, 240, 1, y4m_ratio_t{25, 1}), 0);
    for (Window const& w : windows)
        builder.AddVideo(clip.c_str(), w.left, w.top, w.right, w.bottom, 0, 5);
    const std::string yuv = dir / "menu.yuv";
    builder.Generate("/nonexistent", yuv.c_str(), (dir / "m.m2v").c_str(), nullptr, nullptr, nullptr, {});
    Yuv4mpeg file;
    ASSERT_TRUE(file.Load(yuv));
    ASSERT_EQ(file.frames.size(), 26u);

    const size_t luma = 320 * 240, chroma = luma / 4;
    std::vector<uint8_t> frame(luma + 2 * chroma, 128);
    std::fill(frame.begin(), frame.begin() + luma, 16);
    av_picture_t picture{{frame.data(), frame.data() + luma, frame.data() + luma + chroma}, {320, 160, 160}};
    std::vector<av_input_s*> sources;
    for (Window const& w : windows) {
        sources.push_back(video_input_open_file(clip.c_str()));
        ASSERT_NE(sources.back(), nullptr);
        sources.back()->set_position(sources.back(), 320, 240, w.left, w.top, w.right - w.left, w.bottom - w.top);
        video_fit_window(sources.back(), 1.0); // square pixels in a 4:3 menu of 320 x 240
    }
    for (size_t n = 0; n < file.frames.size(); ++n) {
        for (av_input_s* source : sources)
            source->draw_picture(source, &picture);
        EXPECT_TRUE(file.frames[n] == frame) << "frame " << n;
    }
    for (av_input_s* source : sources)
        source->close(source);

    const std::string green = dir / "green.avi", blue = dir / "blue.avi";
    ASSERT_TRUE(MakeSolidClip("lime", 1, green));
    ASSERT_TRUE(MakeSolidClip("blue", 1, blue));
    dvdMenuMpegCreate overlapping;
    ASSERT_EQ(overlapping.Open(320, 240, 1, y4m_ratio_t{25, 1}), 0);
    overlapping.AddVideo(green.c_str(), 0, 0, 200, 200, 0, 5);
    overlapping.AddVideo(blue.c_str(), 100, 100, 300, 240, 0, 5);
    overlapping.Generate("/nonexistent", yuv.c_str(), (dir / "m.m2v").c_str(), nullptr, nullptr, nullptr, {});
    Yuv4mpeg layered;
    ASSERT_TRUE(layered.Load(yuv));
    for (size_t n : {size_t{0}, layered.frames.size() - 1}) {
        EXPECT_TRUE(Near(layered.Rgb(n, 50, 50), kRgbGreen, kTolerance));
        EXPECT_TRUE(Near(layered.Rgb(n, 150, 150), kRgbBlue, kTolerance)) << std::hex << layered.Rgb(n, 150, 150);
    }
}

// The abort flag set before Generate: the stream header only, no encoder.
TEST(MenuVideo, AbortBeforeGenerateWritesNoFrame)
{
    TempDir dir;
    dvdMenuMpegCreate builder;
    ASSERT_EQ(builder.Open(720, 576, 5, y4m_ratio_t{25, 1}), 0);
    std::atomic<int> abortFlag{1};
    const std::string yuv = dir / "menu.yuv";
    EXPECT_EQ(builder.Generate(kToolsFolder.c_str(), yuv.c_str(), (dir / "m.m2v").c_str(), nullptr, nullptr,
                               &abortFlag, {}),
              0);
    EXPECT_EQ(builder.GetChildPid(), 0);
    Yuv4mpeg file;
    ASSERT_TRUE(file.Load(yuv));
    EXPECT_TRUE(file.frames.empty());
    EXPECT_EQ(FileSize(yuv), static_cast<long>(file.header.size() + 1));
}

TEST(MenuVideo, RefusesBadSizesAndUnwritableOutput)
{
    dvdMenuMpegCreate builder;
    EXPECT_EQ(builder.Open(721, 576, 5, y4m_ratio_t{25, 1}), -1);
    EXPECT_EQ(builder.Open(720, 576, 5, y4m_ratio_t{0, 1}), -1);
    EXPECT_EQ(builder.GetSeconds(), 5);
    ASSERT_EQ(builder.Open(16, 16, 1, y4m_ratio_t{25, 1}), 0);
    EXPECT_EQ(builder.Generate(kToolsFolder.c_str(), "/nonexistent/dir/menu.yuv", "/nonexistent/m.m2v",
                               nullptr, nullptr, nullptr, {}),
              0);
    EXPECT_EQ(builder.GetChildPid(), 0);
}
