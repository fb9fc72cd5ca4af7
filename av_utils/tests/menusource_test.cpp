// Menu picture sources placed into frames (pixel checks against the frame's background, guard
// bytes around every plane), and the YUV4MPEG2 writer, whose files ffprobe reads back.
#include "menusource/av_input.h"
#include "menusource/yuvwriter.h"
#include "fields.h"
#include "media_fixtures.h"
#include "mp4_rotation.h"
#include "still_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace still_test;

namespace
{

struct CloseSource {
    void operator()(av_input_s* s) const
    {
        if (s) s->close(s);
    }
};
using Source = std::unique_ptr<av_input_s, CloseSource>;

constexpr uint8_t BG_Y = 16; // the frame's background: video black
constexpr uint8_t BG_C = 128;
constexpr uint8_t GUARD = 0xAB;
constexpr size_t GUARD_BYTES = 64;

// A YUV 4:2:0 frame in one block with guard bytes before, between and after the planes.
struct Frame {
    int width, height;
    std::vector<uint8_t> mem;
    av_picture_t pic{};
    size_t offsets[3];

    Frame(int w, int h) : width(w), height(h)
    {
        const size_t luma = size_t(w) * h;
        const size_t chroma = size_t(w / 2) * (h / 2);
        mem.assign(4 * GUARD_BYTES + luma + 2 * chroma, GUARD);
        offsets[0] = GUARD_BYTES;
        offsets[1] = offsets[0] + luma + GUARD_BYTES;
        offsets[2] = offsets[1] + chroma + GUARD_BYTES;
        std::memset(&mem[offsets[0]], BG_Y, luma);
        std::memset(&mem[offsets[1]], BG_C, chroma);
        std::memset(&mem[offsets[2]], BG_C, chroma);
        for (int p = 0; p < 3; ++p) {
            pic.data[p] = &mem[offsets[p]];
            pic.linesize[p] = p == 0 ? w : w / 2;
        }
    }
    uint8_t at(int plane, int x, int y) const { return pic.data[plane][y * pic.linesize[plane] + x]; }
    bool guards_intact() const
    {
        const size_t luma = size_t(width) * height;
        const size_t chroma = size_t(width / 2) * (height / 2);
        const size_t ends[3] = {offsets[0] + luma, offsets[1] + chroma, offsets[2] + chroma};
        for (size_t i = 0; i < mem.size(); ++i) {
            bool in_plane = false;
            for (int p = 0; p < 3; ++p)
                in_plane = in_plane || (i >= offsets[p] && i < ends[p]);
            if (!in_plane && mem[i] != GUARD) return false;
        }
        return true;
    }
};

struct Rect {
    int x, y, w, h;
};

// Every pixel of the frame: inside the window (clipped to the frame) near the colour, elsewhere
// the background exactly. A chroma sample belongs to the window when its top-left luma pixel does.
void expect_window(const Frame& f, Rect r, const int colour[3], int tolerance, const char* name)
{
    auto inside = [&](int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; };
    int wrong = 0;
    for (int p = 0; p < 3; ++p) {
        const int step = p == 0 ? 1 : 2;
        for (int y = 0; y < f.height / step; ++y)
            for (int x = 0; x < f.width / step; ++x) {
                const int v = f.at(p, x, y);
                const bool in = inside(x * step, y * step);
                const bool ok = in ? std::abs(v - colour[p]) <= tolerance : v == (p == 0 ? BG_Y : BG_C);
                if (!ok && wrong++ < 5)
                    ADD_FAILURE() << name << ": plane " << p << " (" << x << ", " << y << ") = " << v
                                  << (in ? " inside" : " outside");
            }
    }
    EXPECT_TRUE(f.guards_intact()) << name;
}

const std::string& still_file()
{
    // Colour (200, 60, 30): JFIF Y 98, Cb 89, Cr 200.
    static const std::string path = write_file("solid.jpg", solid_jpeg(320, 240, Kind::rgb, {200, 60, 30}));
    return path;
}
const int kStillColour[3] = {98, 89, 200};

const std::string& video_352()
{
    static const std::string path = media_test::make_media(
        "cif.avi", {"-f", "lavfi", "-i", "testsrc2=size=352x288:rate=25:duration=1", "-c:v", "mpeg4"});
    return path;
}

Source open(const std::string& path)
{
    return Source(video_input_open_file(path.c_str()));
}

} // namespace

TEST(MenuSource, KindFollowsTheExtension)
{
    std::vector<uint8_t> jpeg = solid_jpeg(64, 48, Kind::rgb, {1, 2, 3});
    std::vector<uint8_t> truncated(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    std::string dotted_dir = media_test::temp_dir() + "/clips.d";
    std::filesystem::create_directories(dotted_dir);
    std::string no_extension = dotted_dir + "/video";
    std::filesystem::copy_file(media_test::video_no_audio(), no_extension,
                               std::filesystem::copy_options::overwrite_existing);
    enum Expect { none, still, video };
    struct Case {
        std::string path;
        Expect expect;
    };
    const Case cases[] = {
        {write_file("upper.JPEG", jpeg), still},
        {write_file("a.jpg", jpeg), still},
        {write_file("jpeg-bytes.png", jpeg), none},
        {write_file("jpeg-bytes.GIF", jpeg), none},
        {write_file("broken.jpg", truncated), none}, // cut inside its header: no picture
        {no_extension, video},
        {media_test::video_no_audio(), video},
        {media_test::audio_only(), none},
        {media_test::text_file(), none},
        {media_test::temp_dir() + "/missing.mp4", none},
    };
    for (const Case& c : cases) {
        Source s = open(c.path);
        EXPECT_EQ(s != nullptr, c.expect != none) << c.path;
        if (!s) continue;
        EXPECT_EQ(s->set_seek != nullptr, c.expect == video) << c.path;
        EXPECT_EQ(s->get_width(s.get()), c.expect == still ? 64 : 320) << c.path;
        EXPECT_EQ(s->get_height(s.get()), c.expect == still ? 48 : 240) << c.path;
    }
    EXPECT_EQ(jpeg_open_data(truncated.data(), truncated.size()), nullptr);
    // Cut inside its scan data: damaged, but still a picture.
    std::vector<uint8_t> large = solid_jpeg(320, 240, Kind::rgb, {1, 2, 3});
    large.resize(large.size() - 40);
    Source damaged(jpeg_open_data(large.data(), large.size()));
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(damaged->get_width(damaged.get()), 320);
    EXPECT_EQ(jpeg_open_data(nullptr, 10), nullptr);
}

TEST(MenuSource, StillPlanesLieInTheCopiedBlock)
{
    std::vector<uint8_t> jpeg = solid_jpeg(640, 480, Kind::rgb, {200, 60, 30});
    Source from_file = open(write_file("vga.jpg", jpeg));
    Source from_data(jpeg_open_data(jpeg.data(), jpeg.size()));
    for (av_input_s* s : {from_file.get(), from_data.get()}) {
        ASSERT_NE(s, nullptr);
        auto* still = static_cast<jpg_input_t*>(s);
        EXPECT_EQ(still->block_size, 6u + 640 * 480 * 3 / 2);
        EXPECT_EQ(std::memcmp(still->block, "FRAME\n", 6), 0);
        EXPECT_EQ(still->picture.data[0], still->block + 6);
        EXPECT_EQ(still->picture.data[1] - still->picture.data[0], 640 * 480);
        EXPECT_EQ(still->picture.data[2] - still->picture.data[1], 640 * 480 / 4);
        EXPECT_EQ(still->picture.linesize[1], 320);
    }
}

TEST(MenuSource, PadsFollowTheWindowRules)
{
    Source still = open(still_file()); // 320 x 240
    Source video = open(video_352());  // 352 x 288
    ASSERT_TRUE(still && video);
    struct Case {
        av_input_s* source;
        int fw, fh, x, y, w, h;
        int left, top, right, bottom;
    };
    const Case cases[] = {
        {still.get(), 720, 576, 0, 0, -1, -1, 0, 0, 0, 0},
        {still.get(), 720, 576, 10, 51, 100, 50, 10, 52, 610, 475},
        {video.get(), 720, 576, 10, 51, 100, 50, 10, 51, 610, 475},
        // derived height: 288 x 180 / 352 = 147.27 for a video
        {video.get(), 720, 576, 10, 20, 180, 0, 10, 20, 530, 408},
        // derived width: 352 x 144 / 288 = 176
        {video.get(), 720, 576, 10, 20, 0, 144, 10, 20, 534, 412},
        // a still keeps its pixel count: 320 x 240 / 160 = 480
        {still.get(), 720, 576, 0, 0, 160, 0, 0, 0, 560, 96},
        {still.get(), 720, 576, 0, 0, 0, 480, 0, 0, 560, 96},
        {video.get(), 720, 576, 30, 40, -1, -1, 30, 40, 0, 0},
    };
    for (const Case& c : cases) {
        c.source->set_position(c.source, c.fw, c.fh, c.x, c.y, c.w, c.h);
        const av_window_t& win = c.source->set_seek ? static_cast<video_input_t*>(c.source)->window
                                                    : static_cast<jpg_input_t*>(c.source)->window;
        EXPECT_EQ(win.padleft, c.left);
        EXPECT_EQ(win.padtop, c.top);
        EXPECT_EQ(win.padright, c.right) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(win.padbottom, c.bottom) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

// Windows inside, across the edges, outside and too small: pixels in the frame only.
TEST(MenuSource, StillWindowsAreClippedToTheFrame)
{
    Source still = open(still_file());
    ASSERT_NE(still, nullptr);
    const int fw = 96, fh = 64;
    struct Case {
        const char* name;
        Rect r;
        int drawn; // draw_picture's result
    };
    const Case cases[] = {
        {"inside", {10, 8, 40, 30}, 0},
        {"whole frame", {0, 0, fw, fh}, 0},
        {"across top left", {-20, -10, 60, 40}, 0},
        {"across bottom right", {fw - 20, fh - 10, 60, 40}, 0},
        {"larger than the frame", {-50, -40, 300, 200}, 0},
        {"right of the frame", {fw + 4, 0, 20, 20}, -1},
        {"above the frame", {0, -40, 20, 20}, -1},
        {"one pixel", {6, 6, 1, 1}, -1},
        {"one row", {6, 6, 40, 1}, -1},
        {"two pixels", {6, 6, 2, 2}, 0},
    };
    for (const Case& c : cases) {
        Frame f(fw, fh);
        still->set_position(still.get(), fw, fh, c.r.x, c.r.y, c.r.w, c.r.h);
        EXPECT_EQ(still->draw_picture(still.get(), &f.pic), c.drawn) << c.name;
        Rect expected = c.drawn == 0 ? c.r : Rect{0, 0, 0, 0};
        expect_window(f, expected, kStillColour, 3, c.name);
    }
    // Width and height below 1: from (x, y) to the frame's edges.
    Frame f(fw, fh);
    still->set_position(still.get(), fw, fh, 30, 20, -1, -1);
    EXPECT_EQ(still->draw_picture(still.get(), &f.pic), 0);
    expect_window(f, {30, 20, fw - 30, fh - 20}, kStillColour, 3, "to the edges");
}

TEST(MenuSource, DrawBeforePositionDrawsNothing)
{
    Source still = open(still_file());
    Source video = open(media_test::video_no_audio());
    for (av_input_s* s : {still.get(), video.get()}) {
        Frame f(32, 32);
        EXPECT_EQ(s->draw_picture(s, &f.pic), -1);
        expect_window(f, {0, 0, 0, 0}, kStillColour, 0, "unplaced");
    }
}

TEST(MenuSource, VideoWindowsAreClippedToTheFrame)
{
    // 64 x 48 of 0x2050C0 in 4:4:4: its colour in the frame is read from a full-frame draw.
    Source reference = open(media_test::solid_colour());
    ASSERT_NE(reference, nullptr);
    Frame full(64, 48);
    reference->set_position(reference.get(), 64, 48, 0, 0, -1, -1);
    ASSERT_EQ(reference->draw_picture(reference.get(), &full.pic), 0);
    const int colour[3] = {full.at(0, 20, 20), full.at(1, 10, 10), full.at(2, 10, 10)};
    EXPECT_NEAR(colour[0], 83, 3); // BT.601 video range of 0x2050C0
    EXPECT_GT(colour[1], 160);

    const int fw = 80, fh = 60;
    struct Case {
        const char* name;
        Rect r;
        int drawn;
    };
    const Case cases[] = {
        {"inside", {8, 6, 32, 24}, 0},
        {"across the right edge", {60, 10, 40, 20}, 0},
        {"across the top left", {-10, -6, 30, 20}, 0},
        {"below the frame", {10, fh, 20, 20}, -1},
        {"one pixel", {4, 4, 1, 1}, -1},
    };
    for (const Case& c : cases) {
        Source video = open(media_test::solid_colour());
        ASSERT_NE(video, nullptr);
        Frame f(fw, fh);
        video->set_position(video.get(), fw, fh, c.r.x, c.r.y, c.r.w, c.r.h);
        EXPECT_EQ(video->draw_picture(video.get(), &f.pic), c.drawn) << c.name;
        expect_window(f, c.drawn == 0 ? c.r : Rect{0, 0, 0, 0}, colour, 3, c.name);
    }
}

TEST(MenuSource, VideoPlaysFrameByFrameToItsEnd)
{
    Source video = open(media_test::video_no_audio()); // 2 s at 25 fps, moving
    ASSERT_NE(video, nullptr);
    Frame f(160, 120);
    video->set_position(video.get(), 160, 120, 0, 0, -1, -1);
    std::vector<uint8_t> previous;
    int drawn = 0, same_as_previous = 0;
    while (video->draw_picture(video.get(), &f.pic) == 0 && drawn < 100) {
        std::vector<uint8_t> luma(f.pic.data[0], f.pic.data[0] + 160 * 120);
        if (luma == previous) ++same_as_previous;
        previous = std::move(luma);
        ++drawn;
    }
    EXPECT_EQ(drawn, 50);
    EXPECT_EQ(same_as_previous, 0);
    EXPECT_EQ(video->draw_picture(video.get(), &f.pic), -1);
}

// The thumbnail of an interlaced video shows one moment a picture, the field each frame shows
// first (the DV clip's bottom one), not the comb of both: its counted moments are the reference.
TEST(MenuSource, InterlacedVideoDrawsOneMomentAPicture)
{
    Source video = open(media_test::fields_bottom_first()); // 10 frames of fields 0, 1, 2, ...
    ASSERT_NE(video, nullptr);
    constexpr int kWidth = 192, kHeight = 144;
    Frame f(kWidth, kHeight);
    video->set_position(video.get(), kWidth, kHeight, 0, 0, -1, -1);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(video->draw_picture(video.get(), &f.pic), 0);
        for (int y = kHeight / 3 + 2; y < 2 * kHeight / 3 - 2; ++y)
            ASSERT_EQ(testsupport::counted_number(f.pic.data[0], kWidth, y), 2 * frame)
                << "frame " << frame << " row " << y;
    }
}

TEST(MenuSource, SeekMovesTheVideoOn)
{
    Source video = open(media_test::video_no_audio()); // 50 frames, a key frame every 12
    ASSERT_NE(video, nullptr);
    Frame f(32, 32);
    video->set_position(video.get(), 32, 32, 0, 0, -1, -1);
    EXPECT_EQ(video->set_seek(video.get(), 1), 0);
    int left = 0;
    while (video->draw_picture(video.get(), &f.pic) == 0 && left < 100)
        ++left;
    EXPECT_GE(left, 25);
    EXPECT_LE(left, 25 + 12);
}

// The seek fixture (red until 4 s, blue after, its only key frame at 0): sought to second 5, the
// source draws blue from its first picture on, one picture for each of the 3 seconds left; sought
// past the end, the last picture once. A raw H.264 stream has no times to seek by: its source
// counts the pictures from its start by the frame rate.
TEST(MenuSource, SeekDrawsFromThePictureOfItsSecond)
{
    const int kBlue[3] = {41, 240, 110};
    struct Case {
        const char* file;
        int seconds, first, last; // pictures drawn until the end
    };
    for (Case c : {Case{"seek.mp4", 5, 75, 76}, Case{"seek.mp4", 60, 1, 1}, Case{"seek.h264", 5, 75, 76}}) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.seconds);
        const std::string clip = media_test::red_then_blue(c.file);
        ASSERT_FALSE(clip.empty());
        Source video = open(clip);
        ASSERT_NE(video, nullptr);
        Frame f(32, 32);
        video->set_position(video.get(), 32, 32, 0, 0, -1, -1);
        ASSERT_EQ(video->set_seek(video.get(), c.seconds), 0);
        int drawn = 0;
        while (video->draw_picture(video.get(), &f.pic) == 0 && drawn < 300) {
            if (drawn++ == 0) expect_window(f, Rect{0, 0, 32, 32}, kBlue, 12, "first picture");
        }
        EXPECT_GE(drawn, c.first);
        EXPECT_LE(drawn, c.last);
    }
}

namespace
{

// 0.2 s of H.264 in MP4: gray with one half white (filled box x, y, w, h of the stored picture),
// its pixels shaped by the filter and its track turned (0, 90 clockwise, 270) by its display matrix.
std::string half_white(const std::string& name, const std::string& size, const std::string& box,
                       const std::string& shape, int turn)
{
    std::string path = media_test::make_media(
        name, {"-f", "lavfi", "-i",
               "color=c=gray:s=" + size + ":r=25:d=0.2,drawbox=" + box + ":color=white:t=fill" + shape,
               "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p"});
    if (!path.empty() && turn != 0 && !testsupport::set_mp4_quarter_turn(path, turn == 90)) path.clear();
    return path;
}

} // namespace

// A fitted window shows the picture as players do, whatever its storage: a 64 x 128 picture with
// its top half white, stored upright, turned either way or with pixels twice as wide, stands
// upright in a wide window, scaled whole, centred between black bars; the frame's own pixel shape
// narrows it further.
TEST(MenuSource, FittedWindowsShowThePictureUprightInItsShape)
{
    struct Case {
        const char* name;
        std::string clip;
        double frame_pixel_aspect;
        Rect picture; // in the frame
    };
    // The window: (20, 10), 160 x 80 of a 200 x 100 frame; the picture fills its height.
    const Rect tall{80, 10, 40, 80};
    // clang-format off
    const Case cases[] = {
        {"upright", half_white("upright.mp4", "64x128", "x=0:y=0:w=64:h=64", "", 0), 1.0, tall},
        {"turned clockwise", half_white("cw.mp4", "128x64", "x=0:y=0:w=64:h=64", "", 90), 1.0, tall},
        {"turned counter-clockwise", half_white("ccw.mp4", "128x64", "x=64:y=0:w=64:h=64", "", 270), 1.0, tall},
        {"wide pixels", half_white("sar.mp4", "32x128", "x=0:y=0:w=32:h=64", ",setsar=2", 0), 1.0, tall},
        {"in wide frame pixels", half_white("narrow.mp4", "64x128", "x=0:y=0:w=64:h=64", "", 0), 2.0, {90, 10, 20, 80}},
    };
    // clang-format on
    const Rect window{20, 10, 160, 80};
    constexpr uint8_t kOutside = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Source video = open(c.clip);
        ASSERT_NE(video, nullptr);
        Frame f(200, 100);
        std::memset(f.pic.data[0], kOutside, 200 * 100);
        video->set_position(video.get(), 200, 100, window.x, window.y, window.w, window.h);
        ASSERT_EQ(video_fit_window(video.get(), c.frame_pixel_aspect), 0);
        ASSERT_EQ(video->draw_picture(video.get(), &f.pic), 0);
        const Rect& p = c.picture;
        const int middle = p.y + p.h / 2;
        int wrong = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const int v = f.at(0, x, y);
                const bool in_window =
                    x >= window.x && x < window.x + window.w && y >= window.y && y < window.y + window.h;
                const bool in_picture = x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
                bool ok = true;
                if (!in_window)
                    ok = v == kOutside;
                else if (!in_picture)
                    ok = v == 16; // the bars
                else if (y < middle - 2)
                    ok = v > 200;
                else if (y > middle + 2)
                    ok = v > 90 && v < 160;
                if (!ok && wrong++ < 5) ADD_FAILURE() << "(" << x << ", " << y << ") = " << v;
            }
        EXPECT_TRUE(f.guards_intact());
    }
    // A still has no shape of its own to keep.
    Source still = open(still_file());
    still->set_position(still.get(), 200, 100, 0, 0, 50, 50);
    EXPECT_EQ(video_fit_window(still.get(), 1.0), -1);
    Source video = open(video_352());
    EXPECT_EQ(video_fit_window(video.get(), 1.0), -1); // not placed
}

namespace
{

y4m_stream_info_t stream_description(int width, int height, y4m_ratio_t rate)
{
    y4m_stream_info_t si;
    y4m_init_stream_info(&si);
    y4m_si_set_width(&si, width);
    y4m_si_set_height(&si, height);
    y4m_si_set_interlace(&si, Y4M_ILACE_TOP_FIRST);
    y4m_si_set_framerate(&si, rate);
    y4m_si_set_sampleaspect(&si, y4m_ratio_t{4, 3});
    return si;
}

} // namespace

// Read back by ffprobe (frame count by decoding) and byte by byte.
TEST(YuvWriter, FramesAreReadBackWithSizeRateAndCount)
{
    struct Case {
        int width, height;
        y4m_ratio_t rate;
        int frames;
        const char* rate_text;
    };
    const Case cases[] = {
        {64, 48, {25, 1}, 5, "25/1"},
        {72, 40, {30000, 1001}, 3, "30000/1001"},
    };
    for (const Case& c : cases) {
        std::string path = media_test::temp_dir() + "/out" + std::to_string(c.width) + ".y4m";
        y4m_stream_info_t si = stream_description(c.width, c.height, c.rate);
        ASSERT_EQ(generate_YUV_start(&si, path.c_str()), 0);
        y4m_fini_stream_info(&si);
        Frame f(c.width, c.height);
        for (int i = 0; i < c.frames; ++i) {
            std::memset(f.pic.data[0], 20 + 10 * i, size_t(c.width) * c.height);
            ASSERT_EQ(generate_YUV_put_frame(f.pic.data[0], f.pic.data[1], f.pic.data[2]), 0);
        }
        EXPECT_EQ(generate_YUV_end(), 0);

        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        std::string probe = testsupport::output_of(
            {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
             "stream=width,height,r_frame_rate,sample_aspect_ratio,nb_read_frames", "-of",
             "default=noprint_wrappers=1", path});
        EXPECT_NE(probe.find("width=" + std::to_string(c.width) + "\n"), std::string::npos) << probe;
        EXPECT_NE(probe.find("height=" + std::to_string(c.height) + "\n"), std::string::npos) << probe;
        EXPECT_NE(probe.find(std::string("r_frame_rate=") + c.rate_text + "\n"), std::string::npos) << probe;
        EXPECT_NE(probe.find("sample_aspect_ratio=4:3\n"), std::string::npos) << probe;
        EXPECT_NE(probe.find("nb_read_frames=" + std::to_string(c.frames) + "\n"), std::string::npos)
            << probe;

        std::vector<uint8_t> bytes = read_file(path);
        const size_t header = std::string(bytes.begin(), bytes.end()).find('\n') + 1;
        const size_t frame = 6 + size_t(c.width) * c.height * 3 / 2;
        ASSERT_EQ(bytes.size(), header + c.frames * frame);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 10), "YUV4MPEG2 ");
        for (int i = 0; i < c.frames; ++i) {
            EXPECT_EQ(std::memcmp(&bytes[header + i * frame], "FRAME\n", 6), 0);
            EXPECT_EQ(bytes[header + i * frame + 6], 20 + 10 * i);
            EXPECT_EQ(bytes[header + (i + 1) * frame - 1], BG_C);
        }
    }
}

TEST(YuvWriter, Refusals)
{
    y4m_stream_info_t si = stream_description(16, 16, {25, 1});
    uint8_t plane[256] = {};
    EXPECT_EQ(generate_YUV_put_frame(plane, plane, plane), -1); // nothing open
    EXPECT_EQ(generate_YUV_start(&si, ""), -1);
    EXPECT_EQ(generate_YUV_start(&si, nullptr), -1);
    EXPECT_EQ(generate_YUV_start(&si, (media_test::temp_dir() + "/no/such/folder.y4m").c_str()), -2);
    EXPECT_EQ(generate_YUV_end(), 0); // nothing open: nothing happens

    std::string path = media_test::temp_dir() + "/once.y4m";
    ASSERT_EQ(generate_YUV_start(&si, path.c_str()), 0);
    EXPECT_EQ(generate_YUV_start(&si, (media_test::temp_dir() + "/twice.y4m").c_str()), -3);
    EXPECT_FALSE(std::filesystem::exists(media_test::temp_dir() + "/twice.y4m"));
    EXPECT_EQ(generate_YUV_put_frame(plane, plane, plane), 0);
    EXPECT_EQ(generate_YUV_end(), 0);
    EXPECT_EQ(generate_YUV_put_frame(plane, plane, plane), -1);
    y4m_fini_stream_info(&si);
}
