// Picture sources for menu frames: each one scales its current picture into a chosen window of a
// planar YUV 4:2:0 frame. A video source decodes a media file frame by frame; a JPEG still source
// is decoded once and scaled again on every draw.
//
// Calling order: make a source, set_position, optionally set_seek (video only), draw_picture any
// number of times, close. Each source is used by one thread at a time; sources whose drawn
// rectangles do not overlap may draw into one frame at the same time.
#pragma once

#include "av2picture/av2picture.h"
#include "jpeg2yuv/jpeg2yuv.h"

#include <cstddef>
#include <cstdint>

struct av_input_s;

// Where a source's picture goes in the frame: the frame size and the four pads around the scaled
// picture (frame pixels in the pads are left untouched). The pads may be negative: the part of
// the picture outside the frame is not drawn.
typedef struct av_window_s {
    int frame_width;
    int frame_height;
    int padleft;
    int padtop;
    int padright;
    int padbottom;
    bool placed;         // set_position was called
    bool drawable;       // the picture is at least 2 x 2 pixels and overlaps the frame
    SwsContext* sws;     // source picture to the window's size, made for the window
    av_picture_t scaled; // the picture at the window's size (YUV 4:2:0), null planes until placed
    int scaled_width;
    int scaled_height;
    // Set by video_fit_window: the picture's rectangle in the window (even position and size,
    // window pixels; black around it in scaled) and the clockwise degrees it is turned by.
    bool fitted;
    int fit_x, fit_y, fit_width, fit_height;
    int turn;
    av_picture_t unturned; // fitted: the picture scaled before its turn (sides swapped for 90, 270)
} av_window_t;

// The common head of every source.
typedef struct av_input_s {
    int32_t user; // the caller's word; the sources do not read it

    // Scales the source's next picture into its window of dst, a YUV 4:2:0 frame of the
    // set_position size; an interlaced video's picture whole, as the field it shows first
    // (av_still_from_fields). 0 drawn, -1 nothing drawn (not positioned, end of the video, a
    // window wholly outside the frame or under 2 pixels).
    int (*draw_picture)(av_input_s* source, av_picture_t* dst);

    // The source picture's size in pixels.
    int (*get_width)(av_input_s* source);
    int (*get_height)(av_input_s* source);

    // Chooses the window: a frame of frame_width x frame_height, the picture's top-left corner at
    // (x, y) and its size w x h; a w or h below 1 is derived, see the sources. Non-zero when a
    // scaling context was made, 0 when not.
    int (*set_position)(av_input_s* source, int frame_width, int frame_height, int x, int y, int w, int h);

    // Moves to the given second of the video. 0, or -1 when that failed; null for stills.
    int (*set_seek)(av_input_s* source, int seconds);

    // Releases the source and everything it owns.
    void (*close)(av_input_s* source);
} av_input_t;

// The luma rectangle [x0, x1) x [y0, y1) of the frame that the source's draw_picture writes
// (its chroma samples lie under it); false when it writes nothing there.
bool av_input_drawn_rect(const av_input_s* source, int* x0, int* y0, int* x1, int* y1);

// A media file decoded frame by frame.
typedef struct video_input_s : av_input_s {
    av_to_picture_t* v2p; // the open file, its media information and its video decoder
    AVFrame* frame;       // the last decoded picture
    av_window_t window;
} video_input_t;

// A JPEG still, decoded once.
typedef struct jpg_input_s : av_input_s {
    int32_t width; // picture size in pixels
    int32_t height;
    uint8_t* block;       // the converter's output: "FRAME\n", then the Y, U and V planes
    size_t block_size;    // bytes
    av_picture_t picture; // the planes inside block; line sizes width, width/2, width/2
    av_window_t window;
} jpg_input_t;

// A source for the file, by its extension (after the last ".", only when that comes after the
// last "/", compared without regard to case): "jpg" and "jpeg" a still; "bmp", "png" and "gif"
// null; anything else a video source, null unless the file opens (av_open) with a decodable
// video stream. A video's reads are interrupted as av_open's while the source lives.
av_input_s* video_input_open_file(const char* path, int (*interrupted)(void*) = nullptr,
                                  void* opaque = nullptr);

// A still source from JPEG bytes (not kept), or null when they cannot be decoded.
av_input_s* jpeg_open_data(const uint8_t* data, size_t length);

// Video source operations. set_position keeps the given y; a derived height is h = sh x w / sw
// (a derived width w = sw x h / sh) to keep the picture's aspect; w and h both below 1 fill the
// frame from (x, y) to its right and bottom edges.
int video_draw_picture(av_input_s* source, av_picture_t* dst);
int video_get_width(av_input_s* source);
int video_get_height(av_input_s* source);
int video_set_position(av_input_s* source, int frame_width, int frame_height, int x, int y, int w, int h);
// After set_position: the window shows the picture as players show it, its pixel shape applied
// and turned upright by the file's display matrix, scaled whole into the window and centred, with
// black bars beside or above and below it. frame_pixel_aspect: the shown width of a frame pixel
// over its height. 0, or -1 for a source that is not a video, a window that draws nothing, an
// aspect not above 0 or no memory (the window then stays as it was).
int video_fit_window(av_input_s* source, double frame_pixel_aspect);
// Moves to the second (from the file's start time): the next picture drawn is the first at or
// after it (past the end, the last one; av_seek_time). When the container cannot seek, decodes
// that many seconds of frames forward from the start, and on a failure there goes back to the
// start and gives -1.
int video_set_seek(av_input_s* source, int seconds);
void video_close(av_input_s* source);

// Still source operations. set_position rounds y up to even; a derived height is
// sw x sh / w (a derived width sw x sh / h), keeping the picture's pixel count.
int jpg_draw_picture(av_input_s* source, av_picture_t* dst);
int jpg_get_width(av_input_s* source);
int jpg_get_height(av_input_s* source);
int jpg_set_position(av_input_s* source, int frame_width, int frame_height, int x, int y, int w, int h);
void jpg_close(av_input_s* source);
