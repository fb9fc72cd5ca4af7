// The copy of the last decoded picture that snapshots are made from, and the snapshot itself.
// The copy belongs to the process, not to a player: it outlives every stop.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

// Video thread: replaces the kept copy with picture (YUV 4:2:0). Waits for a capture in progress.
void update_current_picture(const AVFrame* picture);

// Writes the kept copy as a BMP file. Result: as avp_capture (1, 0 no picture yet, -1, -2, -3, -4).
int capture_a_picture(const char* path);

// Writes a width x height YUV 4:2:0 picture as a 24-bit BMP file at its own size.
// Result: 1 written; -1 null path or unusable picture; -2 path of 3 characters or fewer;
// -3 the file cannot be created; -4 writing failed (the partial file is removed).
int write_bitmap_file(const char* path, const uint8_t* const data[3], const int linesize[3], int width,
                      int height);
