/*
 * Works out where a picture lands on the player's surface and paints a waveform when there is only
 * sound. letterbox_rect is arithmetic alone; draw_sound_picture writes into the caller's pixels,
 * taking its layout from sound_picture_bands and setting bar and separator pixels through
 * put_pixel. Nothing is clipped, so the area passed in must lie inside the picture.
 */
#include "player/display_geometry.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr int CLEAR_BIT_2 = -3;                      // ~2: widths and heights drop their bit of value 2
constexpr int BAR_SCALE_NUM = 9, BAR_SCALE_DEN = 20; // bars reach 9/20 of a band

void put_pixel(uint8_t* pixels, int pitch, int x, int y, uint8_t b, uint8_t g, uint8_t r)
{
    uint8_t* p = pixels + static_cast<long>(y) * pitch + static_cast<long>(x) * 3;
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

} // namespace

display_rect letterbox_rect(int src_w, int src_h, int sar_num, int sar_den, int left, int top, int width,
                            int height)
{
    float aspect = 0;
    if (sar_num != 0 && sar_den != 0 && src_h > 0)
        aspect = static_cast<float>(static_cast<double>(sar_num) / sar_den * src_w / src_h);
    // Without a pixel aspect the value is still 0 and square pixels are assumed; without a usable
    // size it ends as 1, so the division by aspect below stays valid.
    if (aspect <= 0 && src_h > 0) aspect = static_cast<float>(src_w) / static_cast<float>(src_h);
    if (aspect <= 0) aspect = 1;

    int h = height;
    int w = static_cast<int>(std::rint(h * aspect)) & CLEAR_BIT_2;
    // Too wide at full height, so the width sets the limit: 720x576 at 16:15 in 352x288 first
    // gives w 384, then w 352, h 264 and 12 lines above.
    if (w > width) {
        w = width;
        h = static_cast<int>(std::rint(w / aspect)) & CLEAR_BIT_2;
    }
    return {left + (width - w) / 2, top + (height - h) / 2, w, h};
}

sound_bands sound_picture_bands(int height, int channels)
{
    int h = channels > 0 ? height / channels : height;
    return {h, h * BAR_SCALE_NUM / BAR_SCALE_DEN};
}

void draw_sound_picture(uint8_t* pixels, int pitch, int left, int top, int width, int height,
                        const int16_t* ring, int ring_size, int start, int channels)
{
    for (int y = 0; y < height; ++y)
        std::memset(pixels + static_cast<long>(top + y) * pitch + static_cast<long>(left) * 3, 0,
                    static_cast<size_t>(width) * 3);
    if (channels < 1 || ring_size < 1) return;

    sound_bands bands = sound_picture_bands(height, channels);
    for (int c = 0; c < channels; ++c) {
        int y1 = top + c * bands.band_height + bands.band_height / 2;
        int i = (start + c) % ring_size;
        for (int x = 0; x < width; ++x) {
            // With 64 lines of half height, -32768 gives -64 and 32767 gives 63; negative values
            // run up from the centre line, positive ones down.
            int y = (ring[i] * bands.half_height) >> 15;
            int from = y < 0 ? y1 + y : y1;
            for (int k = 0; k < std::abs(y); ++k)
                put_pixel(pixels, pitch, left + x, from + k, 255, 255, 255);
            i = (i + channels) % ring_size;
        }
    }
    for (int c = 1; c < channels; ++c)
        for (int x = 0; x < width; ++x)
            put_pixel(pixels, pitch, left + x, top + c * bands.band_height, 255, 0, 0);
}
