// The YUV4MPEG2 file of a menu video: one stream header, then one frame per call.
//
// One output per process, used from one thread at a time (the generation thread); a second
// start while an output is open is refused.
#pragma once

#include "jpeg2yuv/y4m.h"

#include <cstdint>

// Creates the file at path (mode 0600, replacing an existing one) and writes the stream header
// with width, height, interlacing, frame rate and sample aspect copied from info (chroma 4:2:0).
// 0; -1 for a null or empty path or a null info; -2 when the file could not be created or the
// header not written; -3 when an output is already open.
int generate_YUV_start(const y4m_stream_info_t* info, const char* path);

// Writes one frame: the frame header, then the Y plane (width x height bytes) and the U and V
// planes (width/2 x height/2 bytes each), each a block of rows without padding.
// 0; -1 when no output is open or the write failed.
int generate_YUV_put_frame(const uint8_t* y, const uint8_t* u, const uint8_t* v);

// Releases the descriptions and closes the file. 0; -1 when closing failed (data may be lost);
// nothing happens without an open output.
int generate_YUV_end();
