/*
 * Keeps one process-wide copy of the last picture handed in and turns it into a BMP file on
 * request. Updating and capturing share that copy under its mutex, so a capture can't read a
 * half-copied picture. The conversion and file writing take plain plane pointers, so they also
 * work without the kept copy.
 */
#include "player/snapshot.h"

#include "av2picture/bmpfile.h"

#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace
{

constexpr size_t MIN_PATH_CHARS = 4; // shorter paths are refused

struct kept_picture {
    std::mutex lock; // the capture lock
    AVFrame* frame = nullptr;
    bool valid = false;
};

kept_picture& current_picture()
{
    static kept_picture picture;
    return picture;
}

} // namespace

void update_current_picture(const AVFrame* picture)
{
    kept_picture& kept = current_picture();
    std::lock_guard lock(kept.lock);
    AVFrame*& f = kept.frame;
    if (!f) f = av_frame_alloc();
    if (!f) return;
    // The buffer is reused while the size stays the same; a new frame, or one whose allocation
    // failed, has a null data[0] and gets a buffer here. The unref resets format and size, so they
    // are set after it.
    if (f->width != picture->width || f->height != picture->height || !f->data[0]) {
        av_frame_unref(f);
        f->format = AV_PIX_FMT_YUV420P;
        f->width = picture->width;
        f->height = picture->height;
        if (av_frame_get_buffer(f, 0) < 0) {
            av_frame_unref(f);
            kept.valid = false;
            return;
        }
    }
    av_frame_copy(f, picture);
    kept.valid = true;
}

int capture_a_picture(const char* path)
{
    kept_picture& kept = current_picture();
    std::lock_guard lock(kept.lock);
    if (!kept.valid) return 0;
    const uint8_t* data[3] = {kept.frame->data[0], kept.frame->data[1], kept.frame->data[2]};
    return write_bitmap_file(path, data, kept.frame->linesize, kept.frame->width, kept.frame->height);
}

int write_bitmap_file(const char* path, const uint8_t* const data[3], const int linesize[3], int width,
                      int height)
{
    if (!path) return -1;
    if (std::strlen(path) < MIN_PATH_CHARS) return -2;
    if (width < 1 || height < 1) return -1;

    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_RGB24,
                                     SWS_BICUBIC, nullptr, nullptr, nullptr);
    // Null from the start, so the av_freep below is harmless when no buffer was allocated; ret
    // then stays -1.
    uint8_t* rgb[4] = {};
    int rgb_linesize[4] = {};
    int ret = -1;
    // Alignment 1 leaves the rows unpadded: 201 pixels take 603 bytes.
    if (sws && av_image_alloc(rgb, rgb_linesize, width, height, AV_PIX_FMT_RGB24, 1) >= 0) {
        sws_scale(sws, data, linesize, 0, height, rgb, rgb_linesize);
        ret = bmp_write_file(path, rgb[0], width, height, rgb_linesize[0]);
    }
    av_freep(&rgb[0]);
    sws_freeContext(sws);
    return ret;
}
