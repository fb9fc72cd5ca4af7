/*
 * Opens a video or a JPEG still as a source with one set of function pointers and draws it into a
 * window of a YUV 4:2:0 frame. A set_position call must come before the first draw: it turns the
 * position into pads and allocates the window's own picture. For a video, video_fit_window may
 * follow to keep the picture's shape between black bars; placing the window again drops that fit.
 * Each draw scales the source into the window's picture, then copies the part that lies inside the
 * frame.
 */
#include "menusource/av_input.h"

#include "fields/av_fields.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <strings.h>

namespace
{

constexpr int SCALE_FLAGS = SWS_BICUBIC; // the window's resampling filter
constexpr int MIN_WINDOW = 2;            // pixels: smaller windows are not drawn
constexpr int64_t NO_DERIVED = 0;
constexpr uint8_t BLACK_LUMA = 16; // video-range black, the bars of a fitted window
constexpr uint8_t NEUTRAL_CHROMA = 128;

// Rounds towards minus infinity, where plain division rounds towards zero: -3 gives -((1 + 3) / 2)
// = -2, not -1. Windows that start left of or above the frame need this.
int floor_half(int v)
{
    return v >= 0 ? v / 2 : -((1 - v) / 2);
}

// Rounds towards plus infinity by mirroring floor_half: 3 gives -floor_half(-3) = 2, and -3 gives
// -1.
int ceil_half(int v)
{
    return -floor_half(-v);
}

// Works for negative values too: 5 becomes 6 and -3 becomes -2.
int round_up_even(int v)
{
    return v + (v & 1);
}

// Returns the window to its unplaced state. The pads and sizes keep their old values, so they mean
// something only while the flags cleared here are set again.
void window_release(av_window_t* win)
{
    sws_freeContext(win->sws);
    win->sws = nullptr;
    av_picture_free(&win->scaled);
    av_picture_free(&win->unturned);
    win->placed = false;
    win->drawable = false;
    win->fitted = false;
}

// Video black over the whole of a YUV 4:2:0 picture of width x height.
void fill_black(av_picture_t* pic, int width, int height)
{
    for (int plane = 0; plane < 3; ++plane) {
        // Chroma sizes round up, so an odd width of 5 has 3 chroma columns and the last one is
        // filled too.
        const int w = plane == 0 ? width : (width + 1) / 2;
        const int h = plane == 0 ? height : (height + 1) / 2;
        const uint8_t value = plane == 0 ? BLACK_LUMA : NEUTRAL_CHROMA;
        for (int y = 0; y < h; ++y)
            std::memset(pic->data[plane] + static_cast<ptrdiff_t>(y) * pic->linesize[plane], value,
                        static_cast<size_t>(w));
    }
}

// Drops the fraction, then the odd pixel: 7.9 becomes 7, then 6.
int even_down(double v)
{
    return static_cast<int>(v) / 2 * 2;
}

// Places the window by its pads and makes the scaling context from a src_width x src_height
// picture of src_format (none when the format is not known yet). 1 when a context was made.
int window_place(av_window_t* win, int frame_width, int frame_height, int padleft, int padtop, int padright,
                 int padbottom, int src_width, int src_height, AVPixelFormat src_format)
{
    // The old pictures and context go first, so a placement that fails below cannot leave the
    // previous window drawable.
    window_release(win);
    win->frame_width = frame_width;
    win->frame_height = frame_height;
    win->padleft = padleft;
    win->padtop = padtop;
    win->padright = padright;
    win->padbottom = padbottom;
    win->placed = true;
    // Negative pads are allowed and make the window larger than the frame: a 720 wide frame with
    // pads of -50 on both sides gives 820. The 64-bit sum keeps extreme pads from overflowing
    // before the range check.
    const int64_t width = int64_t{frame_width} - padleft - padright;
    const int64_t height = int64_t{frame_height} - padtop - padbottom;
    const bool overlaps =
        padleft < frame_width && padleft + width > 0 && padtop < frame_height && padtop + height > 0;
    if (width < MIN_WINDOW || height < MIN_WINDOW || width > INT32_MAX || height > INT32_MAX || !overlaps ||
        src_width <= 0 || src_height <= 0)
        return 0;
    win->scaled_width = static_cast<int>(width);
    win->scaled_height = static_cast<int>(height);
    if (av_picture_alloc(&win->scaled, AV_PIX_FMT_YUV420P, win->scaled_width, win->scaled_height) != 0)
        return 0;
    // Set before the scaling context exists: a window can be drawable although this function
    // returns 0, because window_draw makes a missing context itself from the format of the decoded
    // picture.
    win->drawable = true;
    if (src_format == AV_PIX_FMT_NONE) return 0;
    win->sws = sws_getContext(src_width, src_height, src_format, win->scaled_width, win->scaled_height,
                              AV_PIX_FMT_YUV420P, SCALE_FLAGS, nullptr, nullptr, nullptr);
    return win->sws ? 1 : 0;
}

// Copies the rows [y0, y1) and columns [x0, x1) of the frame from the window's picture, whose
// top-left corner lies at (left, top) of the plane.
void copy_visible(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int left, int top, int x0,
                  int x1, int y0, int y1)
{
    // A negative width would turn into a huge size_t in memcpy. Rows need no such check, since the
    // loop does not run when y1 <= y0.
    if (x1 <= x0) return;
    for (int y = y0; y < y1; ++y)
        std::memcpy(dst + static_cast<ptrdiff_t>(y) * dst_stride + x0,
                    src + static_cast<ptrdiff_t>(y - top) * src_stride + (x0 - left), x1 - x0);
}

// Scales the picture into the window and copies the part inside the frame. 0 drawn, -1 not.
int window_draw(av_window_t* win, const uint8_t* const src[4], const int src_stride[4], int src_width,
                int src_height, AVPixelFormat src_format, av_picture_t* dst)
{
    if (!win->drawable || !dst) return -1;
    // A fitted window scales into its picture's rectangle, before the turn, and keeps its bars.
    const bool sideways = win->turn == 90 || win->turn == 270;
    // fit_width and fit_height are measured after the turn, so a sideways picture is scaled with
    // the two swapped: a 90 x 160 fit turned by 90 degrees is scaled to 160 x 90 first.
    const int width = !win->fitted ? win->scaled_width : sideways ? win->fit_height : win->fit_width;
    const int height = !win->fitted ? win->scaled_height : sideways ? win->fit_width : win->fit_height;
    av_picture_t* target = win->fitted ? &win->unturned : &win->scaled;
    // Keeps the context while size and format stay the same and otherwise replaces it, so a stream
    // that changes its picture size or format still fills the same window. The old pointer may be
    // freed here, hence the assignment.
    win->sws = sws_getCachedContext(win->sws, src_width, src_height, src_format, width, height,
                                    AV_PIX_FMT_YUV420P, SCALE_FLAGS, nullptr, nullptr, nullptr);
    if (!win->sws) return -1;
    if (sws_scale(win->sws, src, src_stride, 0, src_height, target->data, target->linesize) <= 0) return -1;
    if (win->fitted)
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            // fit_x and fit_y are even, so halving them for chroma is exact: a luma offset of 72
            // is chroma offset 36. Pixels outside this rectangle keep the black that
            // video_fit_window wrote.
            uint8_t* into = win->scaled.data[plane] +
                            static_cast<ptrdiff_t>(win->fit_y >> shift) * win->scaled.linesize[plane] +
                            (win->fit_x >> shift);
            av_turn_pixels(target->data[plane], target->linesize[plane], width >> shift, height >> shift, 1, into,
                       win->scaled.linesize[plane], win->turn);
        }

    const int left = win->padleft;
    const int top = win->padtop;
    // Clips the window to the frame. With left = -50, a scaled width of 820 and a 720 wide frame,
    // columns 0 to 719 are drawn. The planes of dst must cover the frame size given at placement,
    // as that is the only limit used here.
    const int x0 = std::max(0, left);
    const int x1 = std::min(win->frame_width, left + win->scaled_width);
    const int y0 = std::max(0, top);
    const int y1 = std::min(win->frame_height, top + win->scaled_height);
    copy_visible(win->scaled.data[0], win->scaled.linesize[0], dst->data[0], dst->linesize[0], left, top, x0,
                 x1, y0, y1);

    // A chroma sample is drawn when its top-left luma pixel lies in the window.
    const int chroma_width = win->frame_width / 2;
    const int chroma_height = win->frame_height / 2;
    // With x0 = 3, chroma column 1 starts at luma column 2, outside the window, so drawing begins
    // at column 2. An end of x1 = 9 gives 5, which keeps column 4 because its luma column 8 is
    // inside.
    const int cx0 = ceil_half(x0);
    const int cx1 = std::min(chroma_width, ceil_half(x1));
    const int cy0 = ceil_half(y0);
    const int cy1 = std::min(chroma_height, ceil_half(y1));
    // The chroma column of the window's picture under frame chroma column c is floor((2c - left) / 2).
    const int src_cx0 = floor_half(2 * cx0 - left);
    const int src_cy0 = floor_half(2 * cy0 - top);
    for (int plane = 1; plane <= 2; ++plane)
        copy_visible(win->scaled.data[plane], win->scaled.linesize[plane], dst->data[plane],
                     dst->linesize[plane], cx0 - src_cx0, cy0 - src_cy0, cx0, cx1, cy0, cy1);
    return 0;
}

// The pads of a window at (x, y) of w x h in the frame; derived_height and derived_width give the
// derived size for w or h below 1.
struct pads {
    int left, top, right, bottom;
};

// A size below 1 means "not given". With both missing, the right and bottom pads stay 0 and the
// window reaches the frame's far edges. The callbacks run only when the other size is at least 1,
// so they can divide by it. The bottom pad counts from y and not from top, so a caller that moves
// top changes the window's height.
template <typename DeriveHeight, typename DeriveWidth>
pads compute_pads(int frame_width, int frame_height, int x, int y, int top, int w, int h,
                  DeriveHeight derived_height, DeriveWidth derived_width)
{
    pads p{x, top, 0, 0};
    if (w >= 1 && h >= 1) {
        p.right = frame_width - x - w;
        p.bottom = frame_height - y - h;
    } else if (w >= 1) {
        p.right = frame_width - x - w;
        // The whole pad is computed as a double and then cut to an integer. For a 1920 x 1080
        // video with w = 640 the height is 360, so y = 100 in a 576 line frame leaves a pad of
        // 116.
        p.bottom = static_cast<int>((frame_height - y) - derived_height());
    } else if (h >= 1) {
        p.right = static_cast<int>((frame_width - x) - derived_width());
        p.bottom = frame_height - y - h;
    }
    return p;
}

// Fills in the functions that match the concrete type. draw_picture also serves as the type tag
// that av_input_drawn_rect and video_fit_window compare, so it must not be replaced afterwards.
// Stills have a null set_seek, which callers must test for.
void set_head(av_input_s* head, bool video)
{
    head->user = 0;
    if (video) {
        head->draw_picture = video_draw_picture;
        head->get_width = video_get_width;
        head->get_height = video_get_height;
        head->set_position = video_set_position;
        head->set_seek = video_set_seek;
        head->close = video_close;
    } else {
        head->draw_picture = jpg_draw_picture;
        head->get_width = jpg_get_width;
        head->get_height = jpg_get_height;
        head->set_position = jpg_set_position;
        head->set_seek = nullptr;
        head->close = jpg_close;
    }
}

// Unchecked cast: the source must have been made by open_video.
video_input_t* as_video(av_input_s* source)
{
    return static_cast<video_input_t*>(source);
}

// Unchecked cast: the source must have been made by still_from.
jpg_input_t* as_jpg(av_input_s* source)
{
    return static_cast<jpg_input_t*>(source);
}

AVCodecContext* video_codec(const video_input_t* v)
{
    const av_decoder_t* p_av = v->v2p->p_av;
    return p_av->codec[static_cast<size_t>(p_av->video_number)];
}

// On success the source owns the opened video and the frame, and video_close releases both. On
// failure everything acquired so far is released here.
av_input_s* open_video(const char* path, int (*interrupted)(void*), void* opaque)
{
    av_to_picture_t* v2p = v2p_open(path, interrupted, opaque);
    if (!v2p) return nullptr;
    auto* v = new (std::nothrow) video_input_t{};
    AVFrame* frame = av_frame_alloc();
    if (!v || !frame) {
        delete v;
        av_frame_free(&frame);
        v2p_close(v2p);
        return nullptr;
    }
    set_head(v, true);
    v->v2p = v2p;
    v->frame = frame;
    return v;
}

// A still source from a converter whose decode succeeded.
av_input_s* still_from(jpeg2yuv_t* conv)
{
    const int width = jpeg2yuv_get_width(conv);
    const int height = jpeg2yuv_get_height(conv);
    size_t size = 0;
    const uint8_t* data = jpeg2yuv_get_data(conv, &size);
    const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Each chroma plane has a quarter of the luma samples: 640 x 480 gives 307200 + 153600 =
    // 460800 bytes.
    const size_t planes = luma + luma / 2;
    if (!data || width <= 0 || height <= 0 || size < planes) return nullptr;
    auto* s = new (std::nothrow) jpg_input_t{};
    if (!s) return nullptr;
    // The data belongs to the converter, which both callers destroy right after this, so the
    // source needs its own copy.
    s->block = static_cast<uint8_t*>(std::malloc(size));
    if (!s->block) {
        delete s;
        return nullptr;
    }
    std::memcpy(s->block, data, size);
    set_head(s, false);
    s->width = width;
    s->height = height;
    s->block_size = size;
    // The planes are the last bytes of the block, so the header length follows from the sizes:
    // 460806 - 460800 = 6 for "FRAME\n". These pointers lie inside the block; only the block
    // itself is freed.
    s->picture.data[0] = s->block + (size - planes); // after the frame header
    s->picture.data[1] = s->picture.data[0] + luma;
    s->picture.data[2] = s->picture.data[1] + luma / 4;
    s->picture.linesize[0] = width;
    s->picture.linesize[1] = width / 2;
    s->picture.linesize[2] = width / 2;
    return s;
}

av_input_s* open_still_file(const char* path)
{
    jpeg2yuv_t* conv = jpeg2yuv_create();
    if (!conv) return nullptr;
    av_input_s* source = nullptr;
    // The header step must come first, as the decode step checks the picture against it. The file
    // is therefore opened twice.
    if (jpeg2yuv_init_by_file(conv, path) == 0 && jpeg2yuv_decode_file(conv, path) == 0)
        source = still_from(conv);
    jpeg2yuv_destroy(conv);
    return source;
}

bool extension_is(std::string_view ext, const char* name)
{
    // The view has no terminating zero of its own, so the lengths are compared first and
    // strncasecmp is bounded by that length.
    return ext.size() == std::strlen(name) && strncasecmp(ext.data(), name, ext.size()) == 0;
}

} // namespace

av_input_s* video_input_open_file(const char* path, int (*interrupted)(void*), void* opaque)
{
    if (!path) return nullptr;
    std::string_view p(path);
    std::string_view ext;
    size_t dot = p.rfind('.');
    size_t slash = p.rfind('/');
    // A dot before the last slash belongs to a directory: "/a.b/clip" has no extension and is
    // opened as a video.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        ext = p.substr(dot + 1);
    if (extension_is(ext, "jpg") || extension_is(ext, "jpeg")) return open_still_file(path);
    // These still formats are refused by name, so they never reach the video opener.
    if (extension_is(ext, "bmp") || extension_is(ext, "png") || extension_is(ext, "gif")) return nullptr;
    return open_video(path, interrupted, opaque);
}

av_input_s* jpeg_open_data(const uint8_t* data, size_t length)
{
    if (!data || length == 0) return nullptr;
    jpeg2yuv_t* conv = jpeg2yuv_create();
    if (!conv) return nullptr;
    av_input_s* source = nullptr;
    if (jpeg2yuv_init(conv, data, length) == 0 && jpeg2yuv_decode(conv, data, length) == 0)
        source = still_from(conv);
    jpeg2yuv_destroy(conv);
    return source;
}

// Gives the window's part inside the frame, with x1 and y1 one past the last pixel; the bars of a
// fitted window count as drawn. The outputs stay untouched when there is no drawable window, but
// are written even when false means that the window lies outside the frame.
bool av_input_drawn_rect(const av_input_s* source, int* x0, int* y0, int* x1, int* y1)
{
    if (!source) return false;
    const av_window_t* win = nullptr;
    if (source->draw_picture == video_draw_picture)
        win = &static_cast<const video_input_t*>(source)->window;
    else if (source->draw_picture == jpg_draw_picture)
        win = &static_cast<const jpg_input_t*>(source)->window;
    if (!win || !win->drawable) return false;
    *x0 = std::max(0, win->padleft);
    *x1 = std::min(win->frame_width, win->padleft + win->scaled_width);
    *y0 = std::max(0, win->padtop);
    *y1 = std::min(win->frame_height, win->padtop + win->scaled_height);
    return *x1 > *x0 && *y1 > *y0;
}

int video_draw_picture(av_input_s* source, av_picture_t* dst)
{
    if (!source) return -1;
    video_input_t* v = as_video(source);
    // Tested before decoding, so a draw without a position does not use up a picture. A window
    // that is placed but not drawable does: the picture is decoded before window_draw refuses.
    if (!v->window.placed) return -1;
    // An interlaced picture is drawn as one moment, not as the comb of its two fields.
    if (av_decode_video_frame(v->v2p->p_av, v->frame, 0) != 0 || av_still_from_fields(v->frame) != 0)
        return -1;
    const AVFrame* f = v->frame;
    return window_draw(&v->window, f->data, f->linesize, f->width, f->height,
                       static_cast<AVPixelFormat>(f->format), dst);
}

int video_get_width(av_input_s* source)
{
    return source ? as_video(source)->v2p->v_info.v_width : 0;
}

int video_get_height(av_input_s* source)
{
    return source ? as_video(source)->v2p->v_info.v_height : 0;
}

int video_set_position(av_input_s* source, int frame_width, int frame_height, int x, int y, int w, int h)
{
    if (!source) return 0;
    video_input_t* v = as_video(source);
    const double sw = v->v2p->v_info.v_width;
    const double sh = v->v2p->v_info.v_height;
    // Keeps the proportions of the stored pixels; pixel aspect and rotation come in only with
    // video_fit_window.
    auto derived_height = [&] { return sw > 0 ? sh * w / sw : NO_DERIVED; };
    auto derived_width = [&] { return sh > 0 ? sw * h / sh : NO_DERIVED; };
    pads p = compute_pads(frame_width, frame_height, x, y, y, w, h, derived_height, derived_width);
    return window_place(&v->window, frame_width, frame_height, p.left, p.top, p.right, p.bottom,
                        v->v2p->v_info.v_width, v->v2p->v_info.v_height, video_codec(v)->pix_fmt);
}

// Needs a drawable window, so it comes after video_set_position and has to be repeated after each
// new placement. Returns 0, or -1 with the window unchanged.
int video_fit_window(av_input_s* source, double frame_pixel_aspect)
{
    // The negated comparison also rejects a NaN aspect.
    if (!source || source->draw_picture != video_draw_picture || !(frame_pixel_aspect > 0)) return -1;
    video_input_t* v = as_video(source);
    av_window_t* win = &v->window;
    double shown_width = 0, shown_height = 0;
    av_display_size(&v->v2p->v_info, &shown_width, &shown_height);
    if (!win->drawable || shown_width <= 0 || shown_height <= 0) return -1;
    // The shown picture in frame pixels, scaled whole into the window.
    const double width = shown_width / frame_pixel_aspect;
    // The tighter direction decides. A picture shown as 1920 x 1080 with a frame pixel aspect of
    // 16/15 is 1800 frame pixels wide; in a 720 x 576 window the scale is min(0.4, 0.533) = 0.4,
    // giving 720 x 432 with fit_y = 72.
    const double scale = std::min(win->scaled_width / width, win->scaled_height / shown_height);
    const int fit_width =
        std::clamp(even_down(width * scale + 0.5), MIN_WINDOW, even_down(win->scaled_width));
    const int fit_height =
        std::clamp(even_down(shown_height * scale + 0.5), MIN_WINDOW, even_down(win->scaled_height));
    const int turn = v->v2p->v_info.v_rotation;
    const bool sideways = turn == 90 || turn == 270;
    av_picture_t unturned{};
    if (av_picture_alloc(&unturned, AV_PIX_FMT_YUV420P, sideways ? fit_height : fit_width,
                         sideways ? fit_width : fit_height) != 0)
        return -1;
    // The old picture is given up only after the new allocation has succeeded, so a failure keeps
    // an earlier fit working. The window then owns the new buffers.
    av_picture_free(&win->unturned);
    win->unturned = unturned;
    win->fitted = true;
    win->fit_width = fit_width;
    win->fit_height = fit_height;
    win->fit_x = even_down((win->scaled_width - fit_width) / 2);
    win->fit_y = even_down((win->scaled_height - fit_height) / 2);
    win->turn = turn;
    // Done once per fit, since draws overwrite only the fitted rectangle; it also wipes what an
    // earlier fit left behind.
    fill_black(&win->scaled, win->scaled_width, win->scaled_height);
    return 0;
}

int video_set_seek(av_input_s* source, int seconds)
{
    if (!source) return -1;
    video_input_t* v = as_video(source);
    if (av_seek_time(v->v2p, seconds) >= 0) return 0;

    // The container cannot seek, and trying may have read it to its end: decode forward from its
    // start instead (nothing has been drawn yet).
    av_rewind(v->v2p);
    const av_info_t& info = v->v2p->v_info;
    if (info.video_number < 1 || info.video_number > AV_MAX_VIDEO_CHANNELS) return -1;
    const video_info_t& stream = info.video_channel[0];
    // 10 seconds at 30000/1001 give 300000 / 1001 = 299 frames. Without a base the rate counts as
    // whole frames per second. Zero or negative seconds decode nothing and leave the video at its
    // start.
    const int64_t frames = stream.frame_rate_base > 0
                               ? int64_t{seconds} * stream.frame_rate / stream.frame_rate_base
                               : int64_t{seconds} * stream.frame_rate;
    for (int64_t i = 0; i < frames; ++i) {
        if (av_decode_video_frame(v->v2p->p_av, v->frame, 0) != 0) {
            // The video ended before the wanted time; going back to the start leaves it playable
            // although the seek failed.
            av_rewind(v->v2p);
            return -1;
        }
    }
    return 0;
}

void video_close(av_input_s* source)
{
    if (!source) return;
    video_input_t* v = as_video(source);
    window_release(&v->window);
    av_frame_free(&v->frame);
    v2p_close(v->v2p);
    delete v;
}

int jpg_draw_picture(av_input_s* source, av_picture_t* dst)
{
    if (!source) return -1;
    jpg_input_t* s = as_jpg(source);
    if (!s->window.placed) return -1;
    // window_draw takes four planes, as sws_scale does; the fourth stays empty for planar 4:2:0.
    const uint8_t* const src[4] = {s->picture.data[0], s->picture.data[1], s->picture.data[2], nullptr};
    const int stride[4] = {s->picture.linesize[0], s->picture.linesize[1], s->picture.linesize[2], 0};
    return window_draw(&s->window, src, stride, s->width, s->height, AV_PIX_FMT_YUV420P, dst);
}

int jpg_get_width(av_input_s* source)
{
    return source ? as_jpg(source)->width : 0;
}

int jpg_get_height(av_input_s* source)
{
    return source ? as_jpg(source)->height : 0;
}

int jpg_set_position(av_input_s* source, int frame_width, int frame_height, int x, int y, int w, int h)
{
    if (!source) return 0;
    jpg_input_t* s = as_jpg(source);
    const double pixels = static_cast<double>(s->width) * s->height;
    auto derived_height = [&] { return pixels / w; };
    auto derived_width = [&] { return pixels / h; };
    // Only the top is rounded to an even line. With y = 5 and h = 100 in a 576 line frame, top is
    // 6 and bottom 471, so the window has 99 lines.
    pads p =
        compute_pads(frame_width, frame_height, x, y, round_up_even(y), w, h, derived_height, derived_width);
    return window_place(&s->window, frame_width, frame_height, p.left, p.top, p.right, p.bottom, s->width,
                        s->height, AV_PIX_FMT_YUV420P);
}

// Frees the block that holds all three planes; the source pointer is invalid afterwards.
void jpg_close(av_input_s* source)
{
    if (!source) return;
    jpg_input_t* s = as_jpg(source);
    window_release(&s->window);
    std::free(s->block);
    delete s;
}
