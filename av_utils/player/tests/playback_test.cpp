#include "media.h"
#include "mp4_rotation.h"
#include "player_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

using namespace player_test;

constexpr double FRAME_S = 0.04; // one picture at 25 fps

// Bytes of the surface's pixel at (x, y): blue, green, red.
const unsigned char* pixel(const unsigned char* pixels, int pitch, int x, int y)
{
    return pixels + static_cast<long>(y) * pitch + x * 3;
}

// Must come first in this program: no picture has been decoded yet.
TEST(PlayerCapture, BeforeAnyPictureReturnsZero)
{
    testsupport::TempDir dir("player-test");
    std::string path = dir / "none.bmp";
    EXPECT_EQ(avp_capture(path.c_str()), 0);
    EXPECT_TRUE(testsupport::list_folder(dir.path()).empty());
}

TEST(PlayerLifecycle, ControlsWithoutPlayer)
{
    EXPECT_EQ(avp_open(clip_3s().c_str()), 0); // no surface
    EXPECT_EQ(avp_get_cur_pos(), 0.0);
    EXPECT_EQ(avp_get_length(), 0.0);
    avp_set_cur_pos(1.0);
    EXPECT_EQ(avp_toggle_pause(), 1);
    EXPECT_EQ(avp_lock(), nullptr);
    avp_unlock();
    ASSERT_NE(avp_init(32, 32), nullptr);
    EXPECT_EQ(avp_run(nullptr, nullptr), 1); // no player: at once
    EXPECT_EQ(avp_stop(), 1);
    EXPECT_EQ(avp_deinit(), 1);
}

TEST(PlayerLifecycle, MissingFileEndsTheLoopSilently)
{
    testing::internal::CaptureStderr();
    preview_host host(64, 48);
    ASSERT_EQ(host.open("/nonexistent/clip.mp4"), 1);
    host.run();
    EXPECT_TRUE(wait_until([&] { return host.loop_ended(); }));
    EXPECT_EQ(avp_get_length(), 0.0);
    host.stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(avp_run(nullptr, nullptr), 1); // after stop: at once
}

// A playlist plays nothing it names (a FIFO no writer opens, a clip outside its folder, a network
// address): the loop ends as for a missing file, without waiting.
TEST(PlayerLifecycle, APlaylistEndsTheLoop)
{
    testsupport::TempDir dir("player-test");
    std::string const fifo = dir / "pipe.mp4";
    for (testsupport::Playlist const& list :
         testsupport::make_playlists(dir.path(), fifo, clip_3s(), ".mp4")) {
        SCOPED_TRACE(list.path + " naming " + list.names);
        testsupport::FifoWatch watch({fifo}, std::chrono::seconds(60));
        preview_host host(64, 48);
        ASSERT_EQ(host.open(list.path), 1);
        host.run();
        EXPECT_TRUE(wait_until([&] { return host.loop_ended(); }));
        EXPECT_EQ(avp_get_length(), 0.0);
        host.stop();
        EXPECT_FALSE(watch.Released()) << "waited for the FIFO";
    }
}

TEST(PlayerPlayback, ClipPlaysToTheEndShowingEveryPicture)
{
    preview_host host(320, 240);
    ASSERT_EQ(host.open(clip_3s()), 1);
    host.run();
    // All 75 pictures, the last ones drained from the decoder, each after its refresh.
    ASSERT_TRUE(wait_until([&] { return host.player()->pictures_shown == 75; }));
    EXPECT_GE(host.callbacks(), 75);
    EXPECT_EQ(avp_get_length(), 3.0);
    EXPECT_TRUE(wait_until([] { return avp_get_cur_pos() >= 2.95; }));
    EXPECT_LE(avp_get_cur_pos(), 3.1);
    EXPECT_FALSE(host.loop_ended());

    unsigned char* pixels = avp_lock();
    ASSERT_NE(pixels, nullptr);
    long sum = 0;
    for (int i = 0; i < 320 * 3 * 240; ++i)
        sum += pixels[i];
    avp_unlock();
    EXPECT_GT(sum, 0);
}

TEST(PlayerPlayback, PicturesKeepTheirPaceAfterAStall)
{
    // 25 pictures a second without sound: only the frame timer paces them. The loop stalls for
    // 300 ms (seven and a half pictures) after the tenth.
    constexpr int kStallAfter = 10, kStallMs = 300, kAfterStall = 10;
    preview_host host(320, 240);
    host.stall_after(kStallAfter, kStallMs);
    ASSERT_EQ(host.open(media_test::video_no_audio()), 1);
    host.run();
    // The time of a picture is taken in the callback after it is shown: wait for the times.
    ASSERT_TRUE(wait_until(
        [&] { return host.picture_times().size() > static_cast<size_t>(kStallAfter + kAfterStall); }));
    std::vector<double> times = host.picture_times();
    ASSERT_GT(times.size(), static_cast<size_t>(kStallAfter + kAfterStall));
    EXPECT_GT(times[kStallAfter] - times[kStallAfter - 1], kStallMs / 1000.0 * 0.9);
    // Catching up would show the pictures after it 10 ms apart; timed afresh they come 40 ms apart
    // (a busy machine may hold one back and bring the next sooner).
    int hurried = 0;
    for (int i = kStallAfter + 1; i <= kStallAfter + kAfterStall; ++i)
        if (times[i] - times[i - 1] < 0.02) ++hurried;
    EXPECT_LE(hurried, 2);
}

TEST(PlayerPlayback, PictureIsLetterboxedIntoTheSurface)
{
    preview_host host(320, 180);
    ASSERT_EQ(host.open(media_test::solid_colour()), 1); // 64x48 of 0x2050C0, YUV 4:4:4
    host.run();
    ASSERT_TRUE(wait_until([&] { return host.player()->pictures_shown >= 2; }));
    const int pitch = 320 * 3;
    unsigned char* pixels = avp_lock();
    ASSERT_NE(pixels, nullptr);
    const unsigned char* centre = pixel(pixels, pitch, 160, 90);
    const unsigned char* band = pixel(pixels, pitch, 39, 90);
    const unsigned char* inside = pixel(pixels, pitch, 40, 0);
    int centre_bgr[3] = {centre[0], centre[1], centre[2]};
    int band_bgr[3] = {band[0], band[1], band[2]};
    int inside_blue = inside[0];
    avp_unlock();
    EXPECT_NEAR(centre_bgr[0], 0xC0, 4);
    EXPECT_NEAR(centre_bgr[1], 0x50, 4);
    EXPECT_NEAR(centre_bgr[2], 0x20, 4);
    EXPECT_EQ(band_bgr[0] + band_bgr[1] + band_bgr[2], 0);
    EXPECT_NEAR(inside_blue, 0xC0, 4);
}

// A clip stored landscape (left half red, right half blue) with a display matrix is shown upright:
// portrait, pillarboxed, its left side on top when turned clockwise, at the bottom otherwise.
TEST(PlayerPlayback, TurnedPictureIsShownUprightAndPillarboxed)
{
    const std::string stored = media_test::make_media(
        "halves.mp4", {"-f", "lavfi", "-i", "color=c=red:size=64x48:rate=25:duration=1", "-vf",
                       "drawbox=x=32:y=0:w=32:h=48:color=blue:t=fill", "-c:v", "libx264", "-qp", "0",
                       "-pix_fmt", "yuv444p"});
    ASSERT_FALSE(stored.empty());
    struct Case {
        bool clockwise;
        int top_red, bottom_red; // the red byte above and below the centre
    } const cases[] = {{true, 0xFF, 0}, {false, 0, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clockwise ? "clockwise" : "counter-clockwise");
        const std::string clip =
            media_test::make_media(c.clockwise ? "cw.mp4" : "ccw.mp4", {"-i", stored, "-c", "copy"});
        ASSERT_TRUE(!clip.empty() && testsupport::set_mp4_quarter_turn(clip, c.clockwise));
        preview_host host(320, 180);
        ASSERT_EQ(host.open(clip), 1);
        host.run();
        ASSERT_TRUE(wait_until([&] { return host.player()->pictures_shown >= 2; }));
        const int pitch = 320 * 3;
        unsigned char* pixels = avp_lock();
        ASSERT_NE(pixels, nullptr);
        // 48x64 upright in 320x180: 135 pixels wide, from x = 92.
        const int top_red = pixel(pixels, pitch, 160, 40)[2], top_blue = pixel(pixels, pitch, 160, 40)[0];
        const int bottom_red = pixel(pixels, pitch, 160, 140)[2];
        const unsigned char* band = pixel(pixels, pitch, 60, 90);
        const int band_sum = band[0] + band[1] + band[2];
        avp_unlock();
        EXPECT_NEAR(top_red, c.top_red, 8);
        EXPECT_NEAR(top_blue, 0xFF - c.top_red, 8);
        EXPECT_NEAR(bottom_red, c.bottom_red, 8);
        EXPECT_EQ(band_sum, 0) << "the picture is not pillarboxed";
    }
}

TEST(PlayerPlayback, FirstAudioStreamIsPlayedOtherStreamsDropped)
{
    preview_host host(160, 120);
    ASSERT_EQ(host.open(many_streams()), 1);
    host.run();
    ASSERT_TRUE(wait_until([&] { return host.player()->pictures_shown >= 10; }));
    EXPECT_EQ(host.player()->video_stream, 0);
    EXPECT_EQ(host.player()->audio_stream, 1);
    EXPECT_EQ(host.player()->audio_out_channels, 1); // the mono one, not the stereo second
    EXPECT_TRUE(wait_until([] { return avp_get_cur_pos() >= 1.0; }));
}

TEST(PlayerPlayback, SoundOnlyFileAdvancesWithItsSoundPicture)
{
    preview_host host(320, 240);
    ASSERT_EQ(host.open(stereo_sound()), 1);
    host.run();
    // MPEG-PS starts after 0; the position still counts from 0.
    ASSERT_TRUE(wait_until([] { return avp_get_cur_pos() > 0.05; }));
    EXPECT_LT(avp_get_cur_pos(), 0.5);
    ASSERT_TRUE(wait_until([] { return avp_get_cur_pos() > 0.6; }));
    int callbacks = host.callbacks();
    ASSERT_TRUE(wait_until([&] { return host.callbacks() > callbacks + 1; }));

    const int pitch = 320 * 3;
    unsigned char* pixels = avp_lock();
    ASSERT_NE(pixels, nullptr);
    bool blue_line = true;
    int white = 0, outside = 0;
    for (int x = 0; x < 320; ++x) {
        const unsigned char* p = pixel(pixels, pitch, x, 120);
        blue_line = blue_line && p[0] == 255 && p[1] == 0 && p[2] == 0;
        for (int y = 0; y < 240; ++y) {
            const unsigned char* q = pixel(pixels, pitch, x, y);
            if (q[0] == 255 && q[1] == 255 && q[2] == 255) {
                ++white;
                if (std::abs(y % 120 - 60) > 54) ++outside;
            }
        }
    }
    avp_unlock();
    EXPECT_TRUE(blue_line);
    EXPECT_GT(white, 320);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(host.player()->audio_out_channels, 2);
    EXPECT_EQ(host.player()->show_audio, 1);
}

TEST(PlayerPlayback, SixChannelsPlayAsTwo)
{
    preview_host host(64, 48);
    ASSERT_EQ(host.open(six_channels()), 1);
    host.run();
    ASSERT_TRUE(wait_until([] { return avp_get_cur_pos() > 0.3; }));
    EXPECT_EQ(host.player()->audio_out_channels, 2);
}

TEST(PlayerPlayback, PauseHoldsThePosition)
{
    struct row {
        std::string clip;
        double wobble_s; // 1024 bytes of sound at 44.1 kHz stereo; none on the system clock
    };
    for (const row& r :
         {row{clip_3s(), 1024.0 / (44100 * 4) + 1e-6}, row{media_test::video_no_audio(), 1e-9}}) {
        SCOPED_TRACE(r.clip);
        preview_host host(160, 120);
        ASSERT_EQ(host.open(r.clip), 1);
        host.run();
        ASSERT_TRUE(wait_until([] { return avp_get_cur_pos() > 0.5; }));
        avp_toggle_pause();
        int callbacks = host.callbacks();
        ASSERT_TRUE(wait_until([&] { return host.callbacks() > callbacks + 20; })); // settled
        double held = avp_get_cur_pos();
        callbacks = host.callbacks();
        ASSERT_TRUE(wait_until([&] { return host.callbacks() > callbacks + 100; }));
        EXPECT_NEAR(avp_get_cur_pos(), held, r.wobble_s);
        avp_toggle_pause();
        EXPECT_TRUE(wait_until([&] { return avp_get_cur_pos() > held + 0.2; }));
        EXPECT_LT(avp_get_cur_pos(), held + 1.0); // on from where it stopped, no jump
    }
}

TEST(PlayerSeek, LandsWithinOnePictureOfItsTarget)
{
    preview_host host(160, 120);
    ASSERT_EQ(host.open(clip_3s()), 1);
    host.run();
    ASSERT_TRUE(wait_until([] { return avp_get_cur_pos() > 0.2; }));
    // Both seeks jump well over this; pictures dropped on a slow machine do not.
    constexpr double kJumpS = 0.5;
    for (double target : {2.1, 0.7}) { // neither is a keyframe (every 0.4 s)
        SCOPED_TRACE(target);
        size_t const before = host.shown().size();
        avp_set_cur_pos(target);
        // The first picture that does not follow on from the one before is where the seek landed.
        double landed = -1;
        ASSERT_TRUE(wait_until([&] {
            std::vector<double> const shown = host.shown();
            for (size_t i = std::max<size_t>(before, 1); i < shown.size(); ++i) {
                if (std::abs(shown[i] - shown[i - 1]) > kJumpS) {
                    landed = shown[i];
                    return true;
                }
            }
            return false;
        }));
        EXPECT_NEAR(landed, target, FRAME_S);
        // The position follows the pictures (a loaded machine may show them a little late).
        EXPECT_TRUE(wait_until([&] { return std::abs(avp_get_cur_pos() - host.shown().back()) < 0.15; }))
            << avp_get_cur_pos() << " against " << host.shown().back();
    }
}

namespace
{

// The middle pixel of a 24-bit BMP file (rows bottom-up, blue first): 'r' red, 'b' blue, '?'.
char bmp_colour(const std::string& bmp)
{
    if (bmp.size() < 54) return '?';
    auto word = [&](size_t at) {
        return int(uint8_t(bmp[at])) | int(uint8_t(bmp[at + 1])) << 8 | int(uint8_t(bmp[at + 2])) << 16;
    };
    const int width = word(18), height = word(22);
    const size_t row = (size_t(width) * 3 + 3) / 4 * 4;
    const size_t at = 54 + size_t(height - 1 - height / 2) * row + size_t(width / 2) * 3;
    if (at + 3 > bmp.size()) return '?';
    const int b = uint8_t(bmp[at]), r = uint8_t(bmp[at + 2]);
    return r > 200 && b < 60 ? 'r' : b > 200 && r < 60 ? 'b' : '?';
}

// Plays the seek fixture with sound (name: its file name) in the host, until it is open and past
// its first pictures.
testing::AssertionResult play_seek_clip(preview_host& host, const char* name)
{
    const std::string clip = media_test::red_then_blue(name, true);
    if (clip.empty()) return testing::AssertionFailure() << "no " << name;
    if (host.open(clip) != 1) return testing::AssertionFailure() << name << " does not open";
    host.run();
    if (!wait_until([] { return avp_get_cur_pos() > 0.2 && avp_get_length() == 8.0; }))
        return testing::AssertionFailure() << name << " does not play";
    return testing::AssertionSuccess();
}

} // namespace

// The seek fixture with sound (red until 4 s, blue after, its only key frame at 0), in MP4 and in
// MPEG-TS (whose seeks land on any picture; its times start at 1.46 s, the video's 23 ms later).
// After a seek, playing or paused, the first picture shown is the first at or after the target,
// not the key frame before it nor the nearest picture; past the end, the last picture. A paused
// player shows it too, holds it, captures it and moves its position there.
TEST(PlayerSeek, ShowsThePictureAtOrAfterItsTargetPlayingOrPaused)
{
    constexpr double kJumpS = 0.5; // every seek jumps further than this from the picture before
    struct row {
        double target;
        bool paused;
        char colour;
    };
    const row rows[] = {{20.0, false, 'b'}, {5.0, false, 'b'}, {4.01, true, 'b'}, {2.0, true, 'r'},
                        {20.0, true, 'b'}};
    testsupport::TempDir dir("player-test");
    const std::string capture = dir / "seek.bmp";
    for (const char* name : {"seek-sound.mp4", "seek-sound.ts"}) {
        SCOPED_TRACE(name);
        preview_host host(160, 120);
        ASSERT_TRUE(play_seek_clip(host, name));
        const double start = double(host.player()->start_time_us) / 1e6;
        for (const row& r : rows) {
            SCOPED_TRACE(testing::Message() << r.target << (r.paused ? " paused" : " playing"));
            const bool past = r.target > 8;
            if (r.paused != (host.player()->paused != 0)) avp_toggle_pause();
            const size_t before = host.shown().size();
            avp_set_cur_pos(r.target);
            double landed = -1;
            ASSERT_TRUE(wait_until([&] {
                const std::vector<double> shown = host.shown();
                for (size_t i = std::max<size_t>(before, 1); i < shown.size(); ++i)
                    if (std::abs(shown[i] - shown[i - 1]) > kJumpS) {
                        landed = shown[i] - start;
                        return true;
                    }
                return false;
            }));
            if (past) {
                EXPECT_GT(landed, 7.9);
            } else {
                EXPECT_GE(landed, r.target - 1e-6);
                EXPECT_LT(landed, r.target + FRAME_S);
            }
            ASSERT_EQ(avp_capture(capture.c_str()), 1);
            EXPECT_EQ(bmp_colour(testsupport::read_file(capture)), r.colour);
            if (!r.paused) continue;
            // Held: the position follows the picture (the sound moved to the target too).
            EXPECT_TRUE(wait_until([&] {
                const double pos = avp_get_cur_pos();
                return past ? pos > 7.9 : std::abs(pos - landed) < FRAME_S;
            })) << avp_get_cur_pos();
            const int shown = host.player()->pictures_shown;
            const int callbacks = host.callbacks();
            ASSERT_TRUE(wait_until([&] { return host.callbacks() > callbacks + 50; }));
            EXPECT_EQ(host.player()->pictures_shown, shown);
            unsigned char* pixels = avp_lock();
            ASSERT_NE(pixels, nullptr);
            const unsigned char* centre = pixel(pixels, 480, 80, 60);
            EXPECT_EQ(centre[2] > 200 ? 'r' : centre[0] > 200 ? 'b' : '?', r.colour);
            avp_unlock();
        }
    }
}

// Paused, with the sound output held so that the clock cannot follow a seek (as on a busy
// machine, where the sound lands after the picture): the target is where the player goes until
// the seek's picture shows, then that picture's time, wherever the clock stands. Steps from it
// each move on, also two asked at once (the second takes the first's place while it waits).
TEST(PlayerSeek, StepsFromTheTargetMoveOnWhereverTheClockStands)
{
    for (const char* name : {"seek-sound.mp4", "seek-sound.ts"}) {
        SCOPED_TRACE(name);
        preview_host host(160, 120);
        ASSERT_TRUE(play_seek_clip(host, name));
        avp_toggle_pause();
        const SDL_AudioDeviceID sound = host.player()->audio_dev;
        ASSERT_NE(sound, 0u);
        SDL_LockAudioDevice(sound);
        const double clock = avp_get_cur_pos();
        auto shows = [](double at) {
            return wait_until([at] {
                const double shown = avp_get_shown_pos();
                return shown >= at - 1e-6 && shown < at + FRAME_S && avp_get_target_pos() == shown;
            });
        };
        avp_set_cur_pos(3.0);
        EXPECT_EQ(avp_get_target_pos(), 3.0);
        EXPECT_TRUE(shows(3.0)) << avp_get_shown_pos() << " target " << avp_get_target_pos();
        EXPECT_NEAR(avp_get_cur_pos(), clock, 0.1); // held where the sound stood
        avp_set_cur_pos(avp_get_target_pos() + 1);
        EXPECT_TRUE(shows(4.0)) << avp_get_shown_pos() << " target " << avp_get_target_pos();
        avp_set_cur_pos(avp_get_target_pos() + 1);
        avp_set_cur_pos(avp_get_target_pos() + 1);
        EXPECT_TRUE(shows(6.0)) << avp_get_shown_pos() << " target " << avp_get_target_pos();
        SDL_UnlockAudioDevice(sound);
        // Released, the sound lands too and the clock follows the picture.
        EXPECT_TRUE(wait_until([] { return std::abs(avp_get_cur_pos() - avp_get_shown_pos()) < FRAME_S; }))
            << avp_get_cur_pos();
    }
}

TEST(PlayerSeek, FileStartingAtTenHoursCountsFromZero)
{
    preview_host host(160, 120);
    ASSERT_EQ(host.open(ten_hours()), 1);
    host.run();
    ASSERT_TRUE(wait_until([] { return avp_get_length() > 0; }));
    EXPECT_EQ(avp_get_length(), 3.0);
    ASSERT_TRUE(wait_until([] { return avp_get_cur_pos() > 0.05; }));
    EXPECT_LT(avp_get_cur_pos(), 0.5);
    avp_set_cur_pos(2.0);
    ASSERT_TRUE(wait_until([] { return avp_get_cur_pos() >= 2.0; }));
    EXPECT_LT(avp_get_cur_pos(), 2.3);
    EXPECT_TRUE(wait_until([] { return avp_get_cur_pos() >= avp_get_length() - 0.1; }));
}

// A raw stream's container states no length: the player counts its pictures, as its title does.
TEST(PlayerPlayback, RawStreamHasTheLengthOfItsPictures)
{
    preview_host host(160, 120);
    ASSERT_EQ(host.open(raw_stream()), 1);
    host.run();
    ASSERT_TRUE(wait_until([] { return avp_get_length() > 0; }));
    EXPECT_EQ(avp_get_length(), 3.0);
    EXPECT_TRUE(wait_until([] { return avp_get_cur_pos() >= 2.9; }));
}

// A length the host has counted already is the raw stream's, without a count of its own; a file
// that states its length keeps it.
TEST(PlayerPlayback, RawStreamTakesTheLengthItsHostGives)
{
    struct Case {
        std::string file;
        double length;
    };
    for (Case const& c : {Case{raw_stream(), 7.0}, Case{media_test::video_no_audio(), 2.0}}) {
        SCOPED_TRACE(c.file);
        preview_host host(160, 120);
        ASSERT_EQ(host.open(c.file, 7'000'000), 1);
        host.run();
        ASSERT_TRUE(wait_until([] { return avp_get_length() > 0; }));
        EXPECT_EQ(avp_get_length(), c.length);
    }
}

// Past the end of a sound track shorter than the pictures the position follows the pictures: a
// seek there lands on its target, paused or playing, and the pictures play on from it.
TEST(PlayerPlayback, PositionFollowsThePicturesPastTheEndOfAShorterSound)
{
    preview_host host(160, 120);
    ASSERT_EQ(host.open(short_sound()), 1);
    host.run();
    ASSERT_TRUE(wait_until([] { return avp_get_length() == 4.0 && avp_get_cur_pos() > 0.2; }));
    avp_toggle_pause();
    avp_set_cur_pos(2.0);
    EXPECT_TRUE(wait_until([] { return avp_get_cur_pos() >= 2.0 && avp_get_cur_pos() < 2.1; }))
        << avp_get_cur_pos();
    avp_toggle_pause();
    avp_set_cur_pos(2.5);
    EXPECT_TRUE(wait_until([] { return avp_get_cur_pos() >= 3.0; })) << avp_get_cur_pos();
}

TEST(PlayerPlayback, DamagedFileEndsAsAtTheEnd)
{
    preview_host host(160, 120);
    ASSERT_EQ(host.open(damaged()), 1);
    host.run();
    ASSERT_TRUE(wait_until([] { return avp_get_cur_pos() > 1.2; }));
    // The pictures stop where the data does; the loop waits as at the end of a whole file.
    int shown = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            int now = host.player()->pictures_shown;
            bool still = now == shown && avp_get_cur_pos() > 1.5;
            shown = now;
            return still && host.callbacks() > 0;
        },
        10.0));
    EXPECT_LT(avp_get_cur_pos(), 2.5);
    EXPECT_FALSE(host.loop_ended());
}

TEST(PlayerCapture, EqualsTheLastDecodedPicture)
{
    {
        preview_host host(160, 120);
        ASSERT_EQ(host.open(media_test::video_no_audio()), 1); // 50 pictures
        host.run();
        ASSERT_TRUE(wait_until([&] { return host.player()->pictures_shown == 50; }));
    }
    // After the stop the last picture is still kept.
    testsupport::TempDir dir("player-test");
    std::string path = dir / "last.bmp";
    ASSERT_EQ(avp_capture(path.c_str()), 1);
    std::string bmp = testsupport::read_file(path);
    ASSERT_EQ(bmp.size(), 54u + 960u * 240u);
    std::vector<uint8_t> ref = media_test::reference_rgb(media_test::video_no_audio(), 49);
    ASSERT_EQ(ref.size(), 320u * 240u * 3u);
    double diff = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            for (int c = 0; c < 3; ++c) {
                auto got = static_cast<uint8_t>(bmp[54 + (239 - y) * 960 + x * 3 + (2 - c)]);
                diff += std::abs(got - ref[(y * 320 + x) * 3 + c]);
            }
    EXPECT_LT(diff / (320.0 * 240 * 3), 3.0);
}

TEST(PlayerLifecycle, FiftyOpenStopCyclesEndPromptly)
{
    ASSERT_NE(avp_init(96, 72), nullptr);
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        if (i % 10 == 9) { // mostly without a new init: a stopped player's events reach no later one
            avp_deinit();
            ASSERT_NE(avp_init(96, 72), nullptr);
        }
        ASSERT_EQ(avp_open(i % 3 == 2 ? media_test::video_no_audio().c_str() : clip_3s().c_str()), 1);
        std::atomic<int> calls{0};
        std::thread loop;
        if (i % 5 != 4) // sometimes stopped before its loop runs
            loop = std::thread(
                [&calls] { avp_run([](void* n) { ++*static_cast<std::atomic<int>*>(n); }, &calls); });
        if (i % 2 == 1 && loop.joinable()) {
            ASSERT_TRUE(wait_until([&] { return calls > 0; }));
        }
        EXPECT_EQ(avp_stop(), 1);
        if (loop.joinable()) loop.join();
    }
    avp_deinit();
}

} // namespace
