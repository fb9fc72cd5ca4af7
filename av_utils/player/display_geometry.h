// Where the player draws on its surface: the letterbox rectangle of a picture and the sound
// picture of a file without video. Pure functions over sizes and pixels.
#pragma once

#include <cstdint>

struct display_rect {
    int x, y, w, h;
};

// The rectangle of a src_w x src_h picture with pixel aspect sar_num/sar_den (0/x: square) fitted
// into the display area (left, top, width, height), aspect kept and centred. Widths and heights
// clear their bit of value 2 (367 becomes 365).
display_rect letterbox_rect(int src_w, int src_h, int sar_num, int sar_den, int left, int top, int width,
                            int height);

// Bands of the sound picture: each channel gets band_height lines; its bars reach half_height
// lines above and below the band's centre line at most.
struct sound_bands {
    int band_height;
    int half_height;
};
sound_bands sound_picture_bands(int height, int channels);

// Draws the sound picture into the area (left, top, width, height) of a BGR24 picture with rows
// pitch bytes apart: black, white bars of the samples from ring[start] on (channels interleaved,
// ring_size samples, wrapping), a blue line between channel bands.
void draw_sound_picture(uint8_t* pixels, int pitch, int left, int top, int width, int height,
                        const int16_t* ring, int ring_size, int start, int channels);
