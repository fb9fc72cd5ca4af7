// One JPEG still, in memory or in a file, as one YUV4MPEG2 frame in memory: the frame header
// "FRAME\n" followed by the planar Y, U and V data (4:2:0).
//
// Decoding uses libjpeg with an error handler that returns, so a JPEG that gives no picture
// gives an error result and never ends the process; damaged data that libjpeg still decodes
// (with warnings, grey where data is missing) gives its frame. Messages go through the log shim (lg_log.h).
// A record is used by one thread at a time.
#pragma once

#include "jpeg2yuv/y4m.h"

#include <cstddef>
#include <cstdint>

constexpr int JPEG2YUV_HEADER_SIZE = 260; // bytes of the stream header text area

// Results of the header and decode steps besides 0 (success).
enum jpeg2yuv_error_e {
    JPEG2YUV_ERR_COLORSPACE = -1,       // neither greyscale nor YCbCr; also: file not opened (by file)
    JPEG2YUV_ERR_COLOR_COMPONENTS = -2, // a YCbCr picture that does not give 3 components
    JPEG2YUV_ERR_GRAY_COMPONENTS = -3,  // a greyscale picture that does not give 1 component
    JPEG2YUV_ERR_ODD_WIDTH = -4,
    JPEG2YUV_ERR_ODD_HEIGHT = -5,
    JPEG2YUV_ERR_INTERLEAVE = -6, // interlaced with unknown field interleaving
    JPEG2YUV_ERR_HEADER = -7,     // not a JPEG, or a header libjpeg cannot read
    JPEG2YUV_ERR_NO_MEMORY = -8,
    JPEG2YUV_ERR_LOGIC = -9,     // separate fields with an interlace mode that has no field order
    JPEG2YUV_ERR_CORRUPT = -10,  // picture data that gives no picture (a missing field)
    JPEG2YUV_ERR_MISMATCH = -11, // no header step yet, or a picture other than the header step's
};

// The conversion settings and the last result. Fields may be changed between jpeg2yuv_create and
// the header step; the header step sets the picture fields.
typedef struct jpeg2yuv_s {
    int32_t frame_rate_num; // frames per second as a ratio; 25/1 by default
    int32_t frame_rate_den;
    int32_t aspect_num; // sample aspect; 1/1 by default
    int32_t aspect_den;
    int32_t interlace;  // Y4M_ILACE_NONE, _TOP_FIRST (default) or _BOTTOM_FIRST
    int32_t interleave; // 1 fields interleaved in the picture (default), 0 one field per JPEG, -1 unknown
    int32_t width;      // picture size after the header step, in pixels
    int32_t height;     // doubled for separate fields
    int32_t colorspace; // the JPEG's: 1 greyscale, 3 YCbCr
    int32_t rescale;    // 1 (default): separate-field pictures go from full range to video range
    y4m_stream_info_t streaminfo;
    y4m_frame_info_t frameinfo;
    uint8_t* yuv[3];                   // Y of width x height bytes, U and V of width x height / 4
    char header[JPEG2YUV_HEADER_SIZE]; // the YUV4MPEG2 stream header text of the picture
    uint8_t* out_data;                 // the collected frame
    size_t out_used;                   // bytes
    size_t out_capacity;               // bytes
} jpeg2yuv_t;

// A new record with the defaults, or null when out of memory.
jpeg2yuv_t* jpeg2yuv_create();

// Frees the record and everything it holds. Null is allowed.
void jpeg2yuv_destroy(jpeg2yuv_t* p);

// Header step from memory: reads and checks the header, sets up the stream description and the
// planes. 0 or a jpeg2yuv_error_e code.
int jpeg2yuv_init(jpeg2yuv_t* p, const uint8_t* data, size_t length);

// Header step from a file: as jpeg2yuv_init; -1 also when the file cannot be opened or is no
// regular file (a FIFO is not waited for).
int jpeg2yuv_init_by_file(jpeg2yuv_t* p, const char* path);

// Decodes the picture of the header step into the planes and collects one frame in the output
// buffer. 0, or JPEG2YUV_ERR_LOGIC, _CORRUPT, _MISMATCH or _NO_MEMORY.
int jpeg2yuv_decode(jpeg2yuv_t* p, const uint8_t* data, size_t length);

// Reads the whole file and decodes it. 0, -1 file not opened (or no regular file), -2 short read,
// -3 empty file or no memory, or the result of jpeg2yuv_decode.
int jpeg2yuv_decode_file(jpeg2yuv_t* p, const char* path);

// The collected output (still owned by the record) with its size in *size, and resets the used
// length to 0; null with *size untouched when nothing was collected.
uint8_t* jpeg2yuv_get_data(jpeg2yuv_t* p, size_t* size);

int jpeg2yuv_get_width(const jpeg2yuv_t* p);
int jpeg2yuv_get_height(const jpeg2yuv_t* p);

// The stream header text area (a zero-ended "YUV4MPEG2 ..." line after the header step).
char* jpeg2yuv_get_header(jpeg2yuv_t* p);

// The frame writer's output callback: appends the piece to the record's output buffer. 0, or -1
// when the buffer could not grow.
int y4m_write_frame_func(const void* piece, size_t length, jpeg2yuv_t* record);
