// The YUV4MPEG2 file of a menu video: one stream header, then one frame per call.
//
// A YuvWriter is one output; writers side by side are independent, each used from one thread at a
// time. The generate_YUV_ functions are one output per process; a second start while it is open
// is refused.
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

class YuvWriter
{
  public:
    YuvWriter() = default;
    ~YuvWriter(); // closes an open output
    YuvWriter(YuvWriter const&) = delete;
    YuvWriter& operator=(YuvWriter const&) = delete;

    // As generate_YUV_start, generate_YUV_put_frame and generate_YUV_end, for this output.
    int Start(const y4m_stream_info_t* info, const char* path);
    int PutFrame(const uint8_t* y, const uint8_t* u, const uint8_t* v);
    int End();

  private:
    int m_fd = -1; // -1 while no output is open
    y4m_stream_info_t m_streamInfo;
    y4m_frame_info_t m_frameInfo;
};
