#include "player/display_geometry.h"
#include "player/player_state.h"
#include "player/snapshot.h"

#include "player_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{

TEST(PlayerGeometry, LetterboxRectangles)
{
    struct row {
        int src_w, src_h, sar_num, sar_den, width, height;
        display_rect expected;
    };
    const row rows[] = {
        {720, 576, 64, 45, 320, 240, {0, 30, 320, 180}}, // 16:9 PAL: bands above and below
        {720, 480, 0, 1, 320, 240, {0, 13, 320, 213}},   // no pixel aspect: 1.5
        {352, 288, 0, 1, 400, 300, {17, 0, 365, 300}},   // 367 loses its bit of value 2
        {320, 240, 1, 1, 320, 240, {0, 0, 320, 240}},    // exact fit
        {64, 48, 0, 1, 320, 180, {40, 0, 240, 180}},     // bands left and right
    };
    for (const row& r : rows) {
        display_rect got = letterbox_rect(r.src_w, r.src_h, r.sar_num, r.sar_den, 0, 0, r.width, r.height);
        EXPECT_EQ(got.x, r.expected.x) << r.src_w << "x" << r.src_h;
        EXPECT_EQ(got.y, r.expected.y) << r.src_w << "x" << r.src_h;
        EXPECT_EQ(got.w, r.expected.w) << r.src_w << "x" << r.src_h;
        EXPECT_EQ(got.h, r.expected.h) << r.src_w << "x" << r.src_h;
    }
}

TEST(PlayerGeometry, SoundPictureOfStereoAt240Lines)
{
    sound_bands bands = sound_picture_bands(240, 2);
    EXPECT_EQ(bands.band_height, 120);
    EXPECT_EQ(bands.half_height, 54);

    const int width = 64, height = 240, pitch = (width * 3 + 3) & ~3;
    std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * height, 0x77);
    std::vector<int16_t> ring(1024);
    for (size_t i = 0; i < ring.size(); ++i) // left channel at full scale up, right at full scale down
        ring[i] = i % 2 == 0 ? 32767 : -32768;
    draw_sound_picture(pixels.data(), pitch, 0, 0, width, height, ring.data(), static_cast<int>(ring.size()),
                       0, 2);

    auto at = [&](int x, int y) { return pixels.data() + static_cast<long>(y) * pitch + x * 3; };
    for (int x = 0; x < width; ++x) {
        const uint8_t* blue = at(x, 120);
        EXPECT_EQ(blue[0], 255);
        EXPECT_EQ(blue[1], 0);
        EXPECT_EQ(blue[2], 0);
    }
    // Left: white from the centre line 60 down 53 lines (32767 x 54 >> 15); right: 54 lines up to 180.
    auto white = [&](int y) { return at(5, y)[0] == 255 && at(5, y)[1] == 255 && at(5, y)[2] == 255; };
    auto black = [&](int y) { return at(5, y)[0] == 0 && at(5, y)[1] == 0 && at(5, y)[2] == 0; };
    EXPECT_TRUE(black(59));
    EXPECT_TRUE(white(60));
    EXPECT_TRUE(white(60 + 52));
    EXPECT_TRUE(black(60 + 53));
    EXPECT_TRUE(black(180 - 55));
    EXPECT_TRUE(white(180 - 54));
    EXPECT_TRUE(white(179));
    EXPECT_TRUE(black(180));
    EXPECT_TRUE(black(0));
    EXPECT_TRUE(black(239));
}

TEST(PlayerGeometry, SurfaceRowsArePaddedToFourBytes)
{
    SDL_Surface* surface = avp_init(201, 10);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->w, 201);
    EXPECT_EQ(surface->pitch, 604);
    unsigned char* pixels = avp_lock();
    ASSERT_EQ(pixels, surface->pixels);
    bool all_black = true;
    for (int i = 0; i < 604 * 10; ++i)
        all_black = all_black && pixels[i] == 0;
    avp_unlock();
    EXPECT_TRUE(all_black);
    avp_deinit();
    EXPECT_EQ(avp_lock(), nullptr);
    avp_unlock();
}

// avp_unlock releases only a lock its own thread took: an unbalanced call from another thread
// (or one after a lock that found no picture) leaves the holder's lock in place.
TEST(PlayerGeometry, UnlockReleasesOnlyWhatThisThreadLocked)
{
    ASSERT_NE(avp_init(8, 8), nullptr);
    ASSERT_NE(avp_lock(), nullptr);
    bool othersLocked = true;
    std::thread([&] {
        avp_unlock(); // not this thread's lock
        othersLocked = surface_mutex.try_lock();
        if (othersLocked) surface_mutex.unlock();
    }).join();
    EXPECT_FALSE(othersLocked);
    avp_unlock();
    std::thread([&] {
        othersLocked = surface_mutex.try_lock();
        if (othersLocked) surface_mutex.unlock();
    }).join();
    EXPECT_TRUE(othersLocked);
    avp_deinit();
}

TEST(PlayerGeometry, SnapshotPathsAndFileLayout)
{
    const int w = 201, h = 3;
    std::vector<uint8_t> y(static_cast<size_t>(w) * h, 235), uv(static_cast<size_t>((w + 1) / 2) * 2, 128);
    const uint8_t* data[3] = {y.data(), uv.data(), uv.data()};
    const int linesize[3] = {w, (w + 1) / 2, (w + 1) / 2};
    testsupport::TempDir dir("player-test");

    EXPECT_EQ(write_bitmap_file(nullptr, data, linesize, w, h), -1);
    EXPECT_EQ(write_bitmap_file("a.b", data, linesize, w, h), -2);
    EXPECT_EQ(write_bitmap_file((dir.path() + "/missing/x.bmp").c_str(), data, linesize, w, h), -3);
    std::string path = dir / "white.bmp";
    ASSERT_EQ(write_bitmap_file(path.c_str(), data, linesize, w, h), 1);
    std::string bmp = testsupport::read_file(path);
    ASSERT_EQ(bmp.size(), 54u + 604u * h);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<uint8_t>(bmp[54]), 255);     // white
    EXPECT_EQ(static_cast<uint8_t>(bmp[54 + 603]), 0); // the fill byte of the row
}

// A step asked while the one before still waits is not lost: the request takes its target.
TEST(PlayerGeometry, SecondSeekWhilePendingTakesItsTarget)
{
    auto is = std::make_unique<player_state>();
    stream_seek(is.get(), 1'000'000, 0);
    stream_seek(is.get(), 2'000'000, -1);
    EXPECT_TRUE(is->seek_req);
    EXPECT_EQ(is->seek_pos, 2'000'000);
    EXPECT_EQ(is->seek_flags, AVSEEK_FLAG_BACKWARD);
    EXPECT_EQ(is->seek_serial, 2);
    EXPECT_EQ(is->landed_serial, 0);
}

} // namespace
