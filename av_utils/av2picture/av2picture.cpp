/*
 * Opens video files through FFmpeg and hands out their pictures, stream facts and lengths. A file
 * is opened on a checked descriptor, probed into an av_decoder_t, and given a decoder before
 * pictures are asked for; av_to_picture_t wraps that handle with a scaler and a target rectangle.
 * Decoding takes a picture kept by a seek first, then packets the seek has read, then the file
 * itself. These three sources and the draining flag are shared state, which every successful seek
 * on an av_to_picture_t resets. The RGB, BMP and YUV outputs all start from the same decoding
 * call.
 */
#include "av2picture/av2picture.h"
#include "av2picture/av_sound_length.h"

#include "av2picture/bmpfile.h"
#include "fields/av_fields.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
}

namespace
{

constexpr int SCALE_FLAGS = SWS_BICUBIC;  // swscale's default filter, as ffmpeg's scale filter
constexpr int64_t MICROSECONDS = 1000000; // per second
constexpr int IMAGE_ALIGN = 32;           // bytes, row alignment of scratch pictures
// The first step back from a seek that missed a key frame; each further step doubles.
constexpr int64_t SEEK_STEP_BACK_US = 1000000;

// Adds to the counters in p_info, so the caller must zero it first. Streams beyond the size of the
// channel arrays are skipped, and an unknown frame rate leaves the rate fields as they were.
void fill_streams(const AVFormatContext* ic, av_info_t* p_info)
{
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream* st = ic->streams[i];
        const AVCodecParameters* par = st->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (p_info->video_number >= AV_MAX_VIDEO_CHANNELS) continue;
            video_info_t& v = p_info->video_channel[p_info->video_number++];
            // The channel is the stream's index in the file, not its position among the video
            // streams.
            v.channel = static_cast<int32_t>(i);
            v.width = par->width;
            v.height = par->height;
            AVRational rate = av_guess_frame_rate(const_cast<AVFormatContext*>(ic), st, nullptr);
            if (rate.num > 0 && rate.den > 0) {
                v.frame_rate = rate.num;
                v.frame_rate_base = rate.den;
            }
            // The size, pixel shape and rotation of the whole file are those of its first video
            // stream.
            if (p_info->video_number == 1) {
                p_info->v_width = par->width;
                p_info->v_height = par->height;
                AVRational sar = av_guess_sample_aspect_ratio(const_cast<AVFormatContext*>(ic), st, nullptr);
                // FFmpeg reports an unknown pixel shape as 0/1. It becomes 1:1, so later code can
                // divide by it.
                bool const known = sar.num > 0 && sar.den > 0;
                p_info->v_sar_num = known ? sar.num : 1;
                p_info->v_sar_den = known ? sar.den : 1;
                p_info->v_rotation = av_stream_rotation(st);
            }
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            if (p_info->audio_number >= AV_MAX_AUDIO_CHANNELS) continue;
            p_info->audio_channel[p_info->audio_number++].channel = static_cast<int32_t>(i);
        }
    }
}

// Null when the file has no video stream or its decoder is not open yet. The size check is needed
// because the slots are counted when the file is opened or a decoder is added, not with each new
// stream.
AVCodecContext* video_decoder(const av_decoder_t* p_av)
{
    if (!p_av || p_av->video_number < 0) return nullptr;
    auto index = static_cast<size_t>(p_av->video_number);
    return index < p_av->codec.size() ? p_av->codec[index] : nullptr;
}

void drop_pending(av_decoder_t* p_av)
{
    for (AVPacket*& pkt : p_av->pending)
        av_packet_free(&pkt);
    p_av->pending.clear();
}

// After a seek: the decoders hold nothing, nothing read before waits.
void restart_decoding(av_decoder_t* p_av)
{
    // Flushing also takes a decoder out of its end-of-stream state; after a drain it would
    // otherwise refuse every new packet.
    for (AVCodecContext* ctx : p_av->codec)
        if (ctx) avcodec_flush_buffers(ctx);
    av_packet_unref(p_av->pkt);
    drop_pending(p_av);
    if (p_av->ahead) av_frame_unref(p_av->ahead);
    p_av->draining = false;
}

// Decodes until the next picture comes out, as av_decode_video_frame without must_key and
// without the picture a seek landed on.
int decode_next(av_decoder_t* p_av, AVFrame* p_pic)
{
    AVCodecContext* dec = video_decoder(p_av);
    for (;;) {
        av_frame_unref(p_pic);
        // Pictures are taken out before a packet is sent, as one packet can yield several and a
        // full decoder would refuse the next packet. EAGAIN means that it wants more input.
        int ret = avcodec_receive_frame(dec, p_pic);
        if (ret == 0) return 0;
        if (ret == AVERROR_EOF) return 1;
        if (ret != AVERROR(EAGAIN)) return -1;
        // No input is left to send, so a decoder that still asks for some has nothing more to
        // give.
        if (p_av->draining) return 1;

        // Packets that a seek has read lie before the file's present position, so they must be
        // decoded before anything new is read.
        if (!p_av->pending.empty()) {
            // av_packet_move_ref() overwrites its destination without freeing it, so the old data
            // goes first. The emptied packet at the front of the queue still has to be freed.
            av_packet_unref(p_av->pkt);
            av_packet_move_ref(p_av->pkt, p_av->pending.front());
            av_packet_free(&p_av->pending.front());
            p_av->pending.pop_front();
        } else if (av_get_next_pkt(p_av, p_av->video_number) != 0) {
            // End of file: an empty packet makes the decoder give out the pictures it holds.
            p_av->draining = true;
            // The loop goes on after this, collecting the held pictures one at a time until the
            // decoder reports the end.
            if (avcodec_send_packet(dec, nullptr) < 0) return 1;
            continue;
        }
        // A damaged packet gives no picture; decoding goes on with the next one.
        avcodec_send_packet(dec, p_av->pkt);
    }
}

// Decodes forward to the first picture at or after target_us (on the file's time line) and keeps
// it in p_av->ahead; at the end of the stream, or on a decoder error, the last picture decoded.
void land_on(av_decoder_t* p_av, int64_t target_us)
{
    if (!p_av->ahead) p_av->ahead = av_frame_alloc();
    AVFrame* next = av_frame_alloc();
    if (p_av->ahead && next) {
        // Emptied first, so that when nothing can be decoded `ahead` holds no picture and the next
        // call decodes normally.
        av_frame_unref(p_av->ahead);
        AVFormatContext* ic = p_av->input_file;
        av_landing_t landing;
        av_landing_start(&landing, ic, ic->streams[p_av->video_number], target_us);
        // Each picture moves into `ahead` before its time is tested, which is why the last one
        // survives when the stream ends early. With a target of 1.0 s at 25 pictures a second,
        // those up to 0.96 s are replaced and the one at 1.00 s stays.
        while (decode_next(p_av, next) == 0) {
            av_frame_unref(p_av->ahead);
            av_frame_move_ref(p_av->ahead, next);
            if (!av_landing_before(&landing, p_av->ahead)) break;
        }
    }
    av_frame_free(&next);
}

// A new picture with padded rows and planes, or null.
AVFrame* new_picture(AVPixelFormat fmt, int width, int height)
{
    AVFrame* frame = av_frame_alloc();
    if (!frame) return nullptr;
    frame->format = fmt;
    frame->width = width;
    frame->height = height;
    // av_frame_free() also sets the pointer to null, so a failed allocation returns null below.
    if (av_frame_get_buffer(frame, 0) < 0) av_frame_free(&frame);
    return frame;
}

// Converts and scales a picture of any format into a new packed RGB24 buffer of dw x dh (free()).
uint8_t* scale_to_rgb24(const uint8_t* const src[4], const int src_stride[4], int sw, int sh,
                        AVPixelFormat src_fmt, int dw, int dh)
{
    // Sizes below one pixel and an unknown format are refused here, before swscale sees them.
    if (sw < 1 || sh < 1 || dw < 1 || dh < 1 || src_fmt == AV_PIX_FMT_NONE) return nullptr;
    SwsContext* sws =
        sws_getContext(sw, sh, src_fmt, dw, dh, AV_PIX_FMT_RGB24, SCALE_FLAGS, nullptr, nullptr, nullptr);
    if (!sws) return nullptr;

    // swscale writes whole SIMD blocks, so it gets a padded scratch picture; the result is then
    // packed without row padding.
    AVFrame* rgb = new_picture(AV_PIX_FMT_RGB24, dw, dh);
    uint8_t* out = nullptr;
    // sws_scale() returns the number of rows written, so anything but dh is a failure.
    if (rgb && sws_scale(sws, src, src_stride, 0, sh, rgb->data, rgb->linesize) == dh) {
        size_t row = static_cast<size_t>(dw) * 3;
        out = static_cast<uint8_t*>(std::malloc(row * static_cast<size_t>(dh)));
        if (out) {
            for (int y = 0; y < dh; ++y)
                std::memcpy(out + row * static_cast<size_t>(y),
                            rgb->data[0] + static_cast<size_t>(y) * rgb->linesize[0], row);
        }
    }
    av_frame_free(&rgb);
    sws_freeContext(sws);
    return out;
}

// The source size and format come from the picture itself, so the result is dw x dh even when the
// stream changes size on the way.
uint8_t* frame_to_rgb24(const AVFrame* frame, int dw, int dh)
{
    return scale_to_rgb24(frame->data, frame->linesize, frame->width, frame->height,
                          static_cast<AVPixelFormat>(frame->format), dw, dh);
}

// Decodes pictures 0 to n_frame of the file and returns the last one in RGB24 at the video's size.
int decode_nth_rgb(const char* s_file, int n_frame, uint8_t** rgb, int* width, int* height)
{
    av_to_picture_t* p_v2p = v2p_open(s_file);
    if (!p_v2p) return -2;
    int result = -1;
    AVFrame* frame = av_frame_alloc();
    if (frame) {
        bool decoded = true;
        // Pictures are counted by decoding, without seeking: n_frame 2 decodes three and keeps the
        // third. The second condition makes a negative n_frame give the first picture.
        for (int i = 0; i <= n_frame || i == 0; ++i) {
            if (av_decode_video_frame(p_v2p->p_av, frame, 0) != 0) {
                decoded = false;
                break;
            }
        }
        if (decoded && av_still_from_fields(frame) == 0) {
            *rgb = frame_to_rgb24(frame, p_v2p->v_info.v_width, p_v2p->v_info.v_height);
            if (*rgb) {
                *width = p_v2p->v_info.v_width;
                *height = p_v2p->v_info.v_height;
                result = 0;
            }
        }
        av_frame_free(&frame);
    }
    v2p_close(p_v2p);
    return result;
}

} // namespace

// Returns the clockwise turn that shows the picture upright: 0, 90, 180 or 270. A stream without a
// display matrix gives 0.
int32_t av_stream_rotation(const AVStream* st)
{
    const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix) return 0;
    double const counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    // FFmpeg answers NaN for a matrix that describes no rotation; lround() has no defined result
    // for it.
    if (std::isnan(counterClockwise)) return 0;
    // FFmpeg's angle runs counterclockwise, hence the minus sign. An angle of 90 gives quarter -1,
    // which wraps to 3 and so 270; an angle of -90 gives 1 and so 90.
    long const quarter = std::lround(-counterClockwise / 90.0);
    return static_cast<int32_t>(((quarter % 4) + 4) % 4 * 90);
}

// Copies a picture turned clockwise by `degrees`; values other than 90, 180 and 270 copy it
// unturned. For 90 and 270 the destination is `height` pixels wide and `width` rows high. Source
// and destination must not overlap.
void av_turn_pixels(const uint8_t* src, int src_stride, int width, int height, int pixel_bytes, uint8_t* dst,
                    int dst_stride, int degrees)
{
    const size_t row_bytes = static_cast<size_t>(width) * static_cast<size_t>(pixel_bytes);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = src + static_cast<ptrdiff_t>(y) * src_stride;
        if (degrees != 90 && degrees != 180 && degrees != 270) {
            std::memcpy(dst + static_cast<ptrdiff_t>(y) * dst_stride, row, row_bytes);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            int dx = x, dy = y;
            // In a picture 3 wide and 2 high, the top left pixel goes to column 1 of row 0, the
            // top right corner of the turned picture.
            if (degrees == 90) {
                dx = height - 1 - y;
                dy = x;
            } else if (degrees == 180) {
                dx = width - 1 - x;
                dy = height - 1 - y;
            } else {
                // The opposite quarter turn: in the same 3 by 2 picture the top left pixel goes to
                // column 0 of row 2, the bottom left corner.
                dx = y;
                dy = width - 1 - x;
            }
            uint8_t* to =
                dst + static_cast<ptrdiff_t>(dy) * dst_stride + static_cast<ptrdiff_t>(dx) * pixel_bytes;
            const uint8_t* from = row + static_cast<ptrdiff_t>(x) * pixel_bytes;
            if (pixel_bytes == 1) // the planes of the menu pictures: one byte each, every frame
                *to = *from;
            else
                std::memcpy(to, from, static_cast<size_t>(pixel_bytes));
        }
    }
}

void av_register_formats() {}

namespace
{

// The handle of a file FFmpeg has opened (ic), its streams probed; null, with ic closed, when the
// probe fails or memory runs out.
av_decoder_t* probed_handle(AVFormatContext* ic)
{
    if (avformat_find_stream_info(ic, nullptr) < 0) {
        av_close_input(&ic);
        return nullptr;
    }
    auto* p_av = new (std::nothrow) av_decoder_t{};
    AVPacket* pkt = av_packet_alloc();
    if (!p_av || !pkt) {
        // Either allocation may be the one that failed; deleting and freeing null does nothing.
        delete p_av;
        av_packet_free(&pkt);
        av_close_input(&ic);
        return nullptr;
    }
    p_av->input_file = ic;
    p_av->file_iformat = ic->iformat;
    p_av->pkt = pkt;
    // Here video_number is the index of the first video stream, or -1 without one. The field of
    // the same name in av_info_t is a count.
    p_av->video_number = -1;
    // One slot for each stream, null until av_open_decoder() fills it.
    p_av->codec.assign(ic->nb_streams, nullptr);
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            p_av->video_number = static_cast<int>(i);
            break;
        }
    }
    return p_av;
}

constexpr int REGULAR_IO_BYTES = 64 * 1024; // the reader's buffer of a file read through its descriptor

// A regular file read through the descriptor it was checked on.
struct regular_input_t {
    // Owned by this structure once the reader exists; free_regular_io() closes it.
    int fd = -1;
    int (*interrupted)(void*) = nullptr;
    void* opaque = nullptr;
};

// FFmpeg's read callback. It asks `interrupted` before reading, so a caller can stop a long probe
// or count between two reads.
int regular_read(void* opaque, uint8_t* buf, int size)
{
    auto* in = static_cast<regular_input_t*>(opaque);
    if (in->interrupted && in->interrupted(in->opaque)) return AVERROR_EXIT;
    for (;;) {
        ssize_t const n = ::read(in->fd, buf, static_cast<size_t>(size));
        // A signal that arrives during the read is no error; the read is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return AVERROR(errno);
        // read() marks the end of the file with 0, whereas FFmpeg expects AVERROR_EOF from its
        // callback.
        return n == 0 ? AVERROR_EOF : static_cast<int>(n);
    }
}

int64_t regular_seek(void* opaque, int64_t offset, int whence)
{
    auto* in = static_cast<regular_input_t*>(opaque);
    // FFmpeg asks for the file's size through the seek callback; the answer must not move the read
    // position. avio_size() in av_get_video_info() gets its value this way.
    if (whence == AVSEEK_SIZE) {
        struct stat st;
        return ::fstat(in->fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is a flag of FFmpeg's own that lseek() doesn't know, so it is masked out.
    off_t const at = ::lseek(in->fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

// Frees the reader of a file opened by av_open_input, after its format context is closed.
void free_regular_io(AVIOContext** io)
{
    if (!*io) return;
    // Fetched before the context is freed, since the context holds the only pointer to it.
    auto* in = static_cast<regular_input_t*>((*io)->opaque);
    // avio_context_free() leaves the buffer alone. It is taken from the context because FFmpeg may
    // have replaced the one allocated at opening.
    av_freep(&(*io)->buffer);
    avio_context_free(io);
    if (in) {
        ::close(in->fd);
        delete in;
    }
}

// Every file or address a container names (its demuxer's own opens, and the nested demuxers'
// that take it over) is refused.
int refuse_named_file(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

// The nested demuxers that open through a protocol of their own are given none: a protocol list
// that names no protocol.
constexpr char NO_PROTOCOL[] = "";

} // namespace

// Returns a descriptor that the caller must close, or -1 with errno set. What opens but is not a
// regular file, such as a directory or a device, gives EINVAL.
int av_open_regular_fd(const char* path)
{
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    // Without waiting for a writer: a FIFO opens at once, and its descriptor refuses it.
    int const fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    // The opened descriptor is examined, not the path, so the file checked is the file read even
    // if the path is replaced meanwhile.
    int const error = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    if (error == 0) return fd;
    ::close(fd);
    // Set after close(), which may change errno itself.
    errno = error;
    return -1;
}

// Returns 0, or a negative AVERROR code with *ic null. A context opened here must be closed with
// av_close_input(), because avformat_close_input() alone would leave the reader and its descriptor
// behind.
int av_open_input(AVFormatContext** ic, const char* path, int (*interrupted)(void*), void* opaque,
                  AVDictionary** options)
{
    if (!ic) return AVERROR(EINVAL);
    *ic = nullptr;
    int const fd = av_open_regular_fd(path);
    if (fd < 0) return AVERROR(errno);
    // The structure carries the descriptor and the interrupt callback to regular_read() and
    // regular_seek().
    auto* in = new (std::nothrow) regular_input_t{fd, interrupted, opaque};
    auto* buffer = in ? static_cast<unsigned char*>(av_malloc(REGULAR_IO_BYTES)) : nullptr;
    AVIOContext* io =
        buffer ? avio_alloc_context(buffer, REGULAR_IO_BYTES, 0, in, regular_read, nullptr, regular_seek)
               : nullptr;
    if (!io) {
        // Without a reader nothing owns these pieces yet, so each is freed by hand. From here on
        // free_regular_io() releases all of them together.
        av_free(buffer);
        delete in;
        ::close(fd);
        return AVERROR(ENOMEM);
    }
    AVFormatContext* context = avformat_alloc_context();
    // A heap copy, because the format context frees its protocol list along with its other
    // options.
    char* protocols = av_strdup(NO_PROTOCOL);
    if (!context || !protocols) {
        av_free(protocols);
        avformat_free_context(context);
        free_regular_io(&io);
        return AVERROR(ENOMEM);
    }
    context->pb = io;
    // Tells FFmpeg that the reader belongs to the caller, so closing the context leaves pb open.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->opaque = io; // freed after the context, which leaves a reader of its own alone
    context->io_open = refuse_named_file;
    context->protocol_whitelist = protocols;
    // regular_read() asks the callback only when it reads; this lets FFmpeg's own loops ask it as
    // well.
    if (interrupted) context->interrupt_callback = AVIOInterruptCB{interrupted, opaque};
    // The path still names the format (its extension), as it does for FFmpeg's own reader.
    int const ret = avformat_open_input(&context, path, nullptr, options);
    // On failure avformat_open_input() has already freed the context, so only the reader remains
    // to be released.
    if (ret < 0) {
        free_regular_io(&io);
        return ret;
    }
    *ic = context;
    return 0;
}

void av_close_input(AVFormatContext** ic)
{
    if (!ic || !*ic) return;
    // Must be read out first: closing frees the context and sets *ic to null. The reader goes
    // last, as the demuxer may still use it while it closes.
    auto* io = static_cast<AVIOContext*>((*ic)->opaque);
    avformat_close_input(ic);
    free_regular_io(&io);
}

// Returns null when the file cannot be opened or probed. No decoder is open yet, and a file
// without a video stream still gets a handle.
av_decoder_t* av_open(const char* s_file, int (*interrupted)(void*), void* opaque)
{
    AVFormatContext* ic = nullptr;
    if (av_open_input(&ic, s_file, interrupted, opaque) < 0) return nullptr;
    return probed_handle(ic);
}

// Accepts null. The input is closed after everything that was read from it has been released.
void av_close(av_decoder_t* p_av)
{
    if (!p_av) return;
    for (AVCodecContext*& ctx : p_av->codec)
        avcodec_free_context(&ctx);
    av_packet_free(&p_av->pkt);
    drop_pending(p_av);
    av_frame_free(&p_av->ahead);
    av_close_input(&p_av->input_file);
    delete p_av;
}

// Returns 0 when the file has a video stream and 1 otherwise. For a file with sound only, p_info
// is still filled in.
int av_get_video_info(av_decoder_t* p_av, av_info_t* p_info)
{
    if (!p_info) return 1;
    std::memset(p_info, 0, sizeof *p_info);
    if (!p_av) return 1;
    const AVFormatContext* ic = p_av->input_file;
    fill_streams(ic, p_info);

    // avio_size() gives a negative code when the size is unknown; that becomes 0.
    int64_t size = ic->pb ? avio_size(ic->pb) : -1;
    p_info->file_size = size > 0 ? static_cast<uint64_t>(size) : 0;
    if (ic->duration == AV_NOPTS_VALUE) {
        // tentative_duration stays 0 when the container states a length, so a value above 0 marks
        // the duration as an estimate.
        p_info->tentative_duration =
            av_tentative_duration(p_info->file_size, p_info->v_width, p_info->v_height);
        p_info->duration = p_info->tentative_duration;
    } else {
        p_info->duration = ic->duration > 0 ? static_cast<uint64_t>(ic->duration) : 0;
    }
    return p_info->video_number >= 1 ? 0 : 1;
}

// Estimates a length in microseconds at one byte per pixel per second. A file of 30,720,000 bytes
// at 640x480 (307,200 pixels) gives 100,000,000, or 100 seconds.
uint64_t av_tentative_duration(uint64_t file_size, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) return 0;
    // The size times a million can exceed 64 bits, so the sum is done in 128 bits and the result
    // is capped at UINT64_MAX.
    auto pixels = static_cast<unsigned __int128>(static_cast<int64_t>(width) * height);
    auto estimate = static_cast<unsigned __int128>(file_size) * MICROSECONDS / pixels;
    return estimate > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(estimate);
}

// Returns 0 when the decoder was opened now, 1 when it was open already and -1 on failure.
int av_open_decoder(av_decoder_t* p_av, int number)
{
    if (!p_av || number < 0 || static_cast<unsigned>(number) >= p_av->input_file->nb_streams) return -1;
    // A transport stream can announce new streams while it is read.
    if (p_av->codec.size() < p_av->input_file->nb_streams)
        p_av->codec.resize(p_av->input_file->nb_streams, nullptr);
    if (p_av->codec[number]) return 1;

    AVStream* st = p_av->input_file->streams[number];
    const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
    if (!decoder) return -1;
    AVCodecContext* ctx = avcodec_alloc_context3(decoder);
    if (!ctx) return -1;
    if (avcodec_parameters_to_context(ctx, st->codecpar) < 0) {
        avcodec_free_context(&ctx);
        return -1;
    }
    // Tells the decoder the unit of the packets' times, which it cannot learn from the codec
    // parameters.
    ctx->pkt_timebase = st->time_base;
    if (avcodec_open2(ctx, decoder, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return -1;
    }
    // Stored only after a successful opening, so a slot that is not null holds a usable decoder.
    p_av->codec[number] = ctx;
    return 0;
}

// Leaves the next packet of the stream in p_av->pkt, where it lasts until the next read; packets
// of other streams are dropped. Returns 1 at the end of the file and also on a read error or an
// interruption.
int av_get_next_pkt(av_decoder_t* p_av, int streamid)
{
    if (!p_av) return 1;
    for (;;) {
        av_packet_unref(p_av->pkt);
        if (av_read_frame(p_av->input_file, p_av->pkt) < 0) return 1;
        if (p_av->pkt->stream_index == streamid) return 0;
    }
}

void av_free_packet(AVPacket* pkt)
{
    if (pkt) av_packet_unref(pkt);
}

// Returns 0 with a picture, 1 at the end of the stream and -1 on an error, a missing decoder or a
// null p_pic. With must_key, pictures that are not key frames are decoded and passed over.
int av_decode_video_frame(av_decoder_t* p_av, AVFrame* p_pic, int must_key)
{
    if (!video_decoder(p_av) || !p_pic) return -1;
    // A picture that a seek landed on comes out first, and only once. buf[0] tells whether `ahead`
    // holds one, as the frame itself is kept for reuse. If it isn't the key frame asked for,
    // decoding goes on after it.
    if (p_av->ahead && p_av->ahead->buf[0]) {
        av_frame_unref(p_pic);
        av_frame_move_ref(p_pic, p_av->ahead);
        if (!must_key || p_pic->key_frame) return 0;
    }
    for (;;) {
        int const ret = decode_next(p_av, p_pic);
        if (ret != 0 || !must_key || p_pic->key_frame) return ret;
    }
}

// Counts every audio stream, while the list in av_info_t stops at AV_MAX_AUDIO_CHANNELS.
int av_get_audio_number(av_decoder_t* p_av)
{
    if (!p_av) return 0;
    int count = 0;
    for (unsigned i = 0; i < p_av->input_file->nb_streams; ++i)
        if (p_av->input_file->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++count;
    return count;
}

// Returns null unless the file has a video stream with a decoder that opens, so the other v2p
// calls can rely on both.
av_to_picture_t* v2p_open(const char* file_name, int (*interrupted)(void*), void* opaque)
{
    av_decoder_t* p_av = av_open(file_name, interrupted, opaque);
    if (!p_av) return nullptr;
    auto* p_v2p = new (std::nothrow) av_to_picture_t{};
    if (!p_v2p || av_get_video_info(p_av, &p_v2p->v_info) != 0 ||
        av_open_decoder(p_av, p_av->video_number) != 0) {
        // p_av is not stored in the new object until the end, so it has to be closed separately
        // here.
        delete p_v2p;
        av_close(p_av);
        return nullptr;
    }
    p_v2p->p_av = p_av;
    return p_v2p;
}

void v2p_close(av_to_picture_t* p_v2p)
{
    if (!p_v2p) return;
    av_close(p_v2p->p_av);
    sws_freeContext(p_v2p->is);
    av_frame_free(&p_v2p->scaled);
    delete p_v2p;
}

// Sets the rectangle of a b_width x b_height picture that v2p_decodeframe() fills; right and
// bottom lie just outside it. Returns -1 for an empty rectangle or one that reaches beyond the
// picture.
int v2p_set_position(av_to_picture_t* p_v2p, int b_width, int b_height, int left, int top, int right,
                     int bottom)
{
    if (!p_v2p) return -1;
    // Cleared before the check, so a refused rectangle also switches off the earlier one.
    // v2p_decodeframe() then decodes without writing a picture.
    p_v2p->has_target = false;
    if (left < 0 || top < 0 || right <= left || bottom <= top || right > b_width || bottom > b_height)
        return -1;
    p_v2p->out_width = b_width;
    p_v2p->out_height = b_height;
    p_v2p->out_left = left;
    p_v2p->out_top = top;
    p_v2p->out_right = right;
    p_v2p->out_bottom = bottom;
    p_v2p->has_target = true;
    return 0;
}

// Decodes the next picture, or the next key frame with must_key, and scales it into the target
// rectangle of p_out. p_out must be laid out as YUV420P and be at least as large as the picture
// given to v2p_set_position(). Without a target or p_out the picture is only decoded, which steps
// the video forward.
int v2p_decodeframe(av_to_picture_t* p_v2p, av_picture_t* p_out, int must_key, int n_max)
{
    if (!p_v2p) return -1;
    AVFrame* frame = av_frame_alloc();
    if (!frame) return -1;
    int result = 0;
    for (int count = 0;; ++count) {
        // Key frames are not asked for here, so that this loop sees and counts each picture passed
        // over. An n_max of 0 or less sets no limit.
        if (av_decode_video_frame(p_v2p->p_av, frame, 0) != 0) {
            result = -1;
            break;
        }
        if (!must_key || frame->key_frame) break;
        if (n_max > 0 && count > n_max) {
            result = -1;
            break;
        }
    }

    if (result == 0 && p_v2p->has_target && p_out && av_still_from_fields(frame) != 0) result = -1;
    if (result == 0 && p_v2p->has_target && p_out) {
        int dw = p_v2p->out_right - p_v2p->out_left;
        int dh = p_v2p->out_bottom - p_v2p->out_top;
        // The scaler follows the decoded pictures, which may change size or format mid-stream.
        p_v2p->is = sws_getCachedContext(p_v2p->is, frame->width, frame->height,
                                         static_cast<AVPixelFormat>(frame->format), dw, dh,
                                         AV_PIX_FMT_YUV420P, SCALE_FLAGS, nullptr, nullptr, nullptr);
        // The scratch picture is kept between calls and made anew only when the rectangle's size
        // changes.
        if (!p_v2p->scaled || p_v2p->scaled->width != dw || p_v2p->scaled->height != dh) {
            av_frame_free(&p_v2p->scaled);
            p_v2p->scaled = new_picture(AV_PIX_FMT_YUV420P, dw, dh);
        }
        if (!p_v2p->is || !p_v2p->scaled ||
            sws_scale(p_v2p->is, frame->data, frame->linesize, 0, frame->height, p_v2p->scaled->data,
                      p_v2p->scaled->linesize) != dh) {
            result = -1;
        } else {
            // swscale may write past the end of its rows, so it never writes into p_out directly.
            for (int plane = 0; plane < 3; ++plane) {
                // The two colour planes have half the width and height. For a rectangle 5 wide at
                // column 4, they get (5 + 1) >> 1 = 3 columns from column 2, so the odd last
                // column keeps its colour.
                int shift = plane == 0 ? 0 : 1;
                int x = p_v2p->out_left >> shift, y = p_v2p->out_top >> shift;
                int w = (dw + shift) >> shift, h = (dh + shift) >> shift;
                for (int row = 0; row < h; ++row)
                    std::memcpy(p_out->data[plane] +
                                    static_cast<ptrdiff_t>(y + row) * p_out->linesize[plane] + x,
                                p_v2p->scaled->data[plane] +
                                    static_cast<ptrdiff_t>(row) * p_v2p->scaled->linesize[plane],
                                static_cast<size_t>(w));
            }
        }
    }
    av_frame_free(&frame);
    return result;
}

// Gives the next picture as packed RGB24 rows at the video's size, without a BMP header; the
// caller releases it with free(). Returns -2 for a null handle and -1 for other failures.
int v2p_getbitmap(av_to_picture_t* p_v2p, uint8_t** s_bmpdata)
{
    if (!p_v2p) return -2;
    if (!s_bmpdata) return -1;
    AVFrame* frame = av_frame_alloc();
    if (!frame) return -1;
    int result = -1;
    if (av_decode_video_frame(p_v2p->p_av, frame, 0) == 0 && av_still_from_fields(frame) == 0) {
        *s_bmpdata = frame_to_rgb24(frame, p_v2p->v_info.v_width, p_v2p->v_info.v_height);
        if (*s_bmpdata) result = 0;
    }
    av_frame_free(&frame);
    return result;
}

namespace
{

// Seeks as av_seek_time; without `land`, the key frame at or before t is the next picture.
int seek_to(av_to_picture_t* p_v2p, double t, bool land)
{
    if (!p_v2p) return -1;
    av_decoder_t* p_av = p_v2p->p_av;
    AVFormatContext* ic = p_av->input_file;
    // The caller's time counts from 0, but a file's time line may begin later. With a start time
    // of 1.4 s, t = 2 seeks to 3.4 s.
    int64_t start = ic->start_time == AV_NOPTS_VALUE ? 0 : ic->start_time;
    int64_t target = start + std::llround(t * MICROSECONDS);
    std::vector<AVPacket*> read;
    int ret = av_seek_key_frame(ic, p_av->video_number, target, &read);
    // Comes before the loop below, because it empties the queue that the loop fills. After a
    // failed seek the decoder's state is left alone.
    if (ret >= 0) restart_decoding(p_av);
    for (AVPacket*& pkt : read) {
        // The video packets read while looking for the key frame are now behind the file position;
        // without the queue, decoding would start after the key frame.
        if (ret >= 0 && pkt->stream_index == p_av->video_number)
            p_av->pending.push_back(pkt);
        else
            av_packet_free(&pkt);
    }
    if (ret >= 0 && land && video_decoder(p_av)) land_on(p_av, target);
    return ret;
}

} // namespace

// The next picture decoded is the first at or after t seconds, or the last one when the stream
// ends before that.
int av_seek_time(av_to_picture_t* p_v2p, double t)
{
    return seek_to(p_v2p, t, true);
}

// Faster than av_seek_time(), as nothing is decoded up to t, but the picture may lie well before
// t.
int av_seek_key_time(av_to_picture_t* p_v2p, double t)
{
    return seek_to(p_v2p, t, false);
}

int av_rewind(av_to_picture_t* p_v2p)
{
    if (!p_v2p) return -1;
    av_decoder_t* p_av = p_v2p->p_av;
    AVFormatContext* ic = p_av->input_file;
    int ret = -1;
    // Byte 0 comes before every picture, even those with odd times. Formats that can't seek by
    // bytes, and files where it fails, go back to the start time instead.
    if (!(ic->iformat->flags & AVFMT_NO_BYTE_SEEK)) ret = av_seek_frame(ic, -1, 0, AVSEEK_FLAG_BYTE);
    if (ret < 0) {
        int64_t start = ic->start_time == AV_NOPTS_VALUE ? 0 : ic->start_time;
        ret = av_seek_frame(ic, -1, start, AVSEEK_FLAG_BACKWARD);
    }
    if (ret >= 0) restart_decoding(p_av);
    return ret;
}

// Moves the file to a key frame of stream `video` at or before target_us. The packets read on the
// way are appended to *read and belong to the caller, even when the call fails. With a negative
// `video` it is a plain seek that reads nothing.
int av_seek_key_frame(AVFormatContext* ic, int video, int64_t target_us, std::vector<AVPacket*>* read)
{
    if (video < 0) return avformat_seek_file(ic, -1, INT64_MIN, target_us, target_us, 0);
    const int64_t start_us = ic->start_time == AV_NOPTS_VALUE ? 0 : ic->start_time;
    // Rounded down, so a key frame just after the target isn't accepted: in units of 1/25 s, 1.99
    // s is 49.75 and becomes 49, which leaves out the key frame at 50.
    const int64_t target =
        av_rescale_q_rnd(target_us, AV_TIME_BASE_Q, ic->streams[video]->time_base, AV_ROUND_DOWN);
    // Reads up to the video's first key frame: true when it lies at or before the target. Where
    // the seek landed between key frames, the pictures before it cannot be decoded and are
    // dropped; one past the target means this seek was not early enough. The other packets stay
    // in *read, the key frame last.
    auto lands = [&] {
        for (;;) {
            AVPacket* pkt = av_packet_alloc();
            if (!pkt) return false;
            if (av_read_frame(ic, pkt) < 0) {
                av_packet_free(&pkt);
                return false;
            }
            if (pkt->stream_index != video) {
                read->push_back(pkt);
                continue;
            }
            if (pkt->flags & AV_PKT_FLAG_KEY) {
                read->push_back(pkt);
                const int64_t time = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
                // A key frame without a time can't be compared with the target and is accepted.
                return time == AV_NOPTS_VALUE || time <= target;
            }
            // Decoding times rise in file order while display times may jump, so the decoding time
            // shows that the search has passed the target.
            const int64_t order = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
            av_packet_free(&pkt);
            if (order != AV_NOPTS_VALUE && order > target) return false;
        }
    };
    auto forget = [&](size_t from) {
        for (size_t i = from; i < read->size(); ++i)
            av_packet_free(&(*read)[i]);
        read->resize(from);
    };
    // Packets already in the list when the call began are the caller's; forget() removes only
    // those added after them.
    const size_t first = read->size();
    // For a target of 10 s in a file that starts at 0, the tries are at 10, 9, 8, 6 and 2 s and
    // then at the start.
    for (int64_t back_us = 0;; back_us = back_us == 0 ? SEEK_STEP_BACK_US : 2 * back_us) {
        const bool from_start = target_us - back_us <= start_us;
        const int64_t at = from_start ? start_us : target_us - back_us;
        const int ret = avformat_seek_file(ic, -1, INT64_MIN, at, at, 0);
        // An error at a middle step only leads to a step further back; at the first try or at the
        // start it ends the search.
        if (ret < 0 && (back_us == 0 || from_start)) return ret;
        if (ret >= 0 && lands()) return ret;
        forget(first);
        if (!from_start) continue;
        // A seek to the start time can still miss the first key frame (its decoding time comes
        // before the start time); the first byte does not.
        if (!(ic->iformat->flags & AVFMT_NO_BYTE_SEEK) && av_seek_frame(ic, -1, 0, AVSEEK_FLAG_BYTE) >= 0) {
            // The result doesn't matter here: no earlier position is left, so the first key frame
            // is taken even if it lies after the target.
            lands();
            return 0;
        }
        // lands() has read past this position and its packets were dropped, so the file is put
        // back for the caller to read them again.
        return avformat_seek_file(ic, -1, INT64_MIN, at, at, 0);
    }
}

// Rounds the target up, the opposite of av_seek_key_frame(): in units of 1/25 s, 1.99 s becomes
// 50, so picture 49 still counts as before it.
void av_landing_start(av_landing_t* landing, AVFormatContext* ic, AVStream* st, int64_t target_us)
{
    landing->target = av_rescale_q_rnd(target_us, AV_TIME_BASE_Q, st->time_base, AV_ROUND_UP);
    landing->next = AV_NOPTS_VALUE;
    AVRational const rate = av_guess_frame_rate(ic, st, nullptr);
    // The length of one picture in the stream's units: 25 pictures a second in units of 1/12800 s
    // give 512. At least 1 is kept below, so that estimated times move forward.
    landing->step = rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), st->time_base) : 0;
    if (landing->step < 1) landing->step = 1;
}

// Must be called once for each picture, in the order they are decoded, since each call works out
// the expected time of the next.
bool av_landing_before(av_landing_t* landing, const AVFrame* picture)
{
    int64_t time = picture->best_effort_timestamp;
    // A picture without a time is taken to follow the one before it. If no time is known yet, it
    // counts as landed, which ends the search.
    if (time == AV_NOPTS_VALUE) time = landing->next;
    if (time == AV_NOPTS_VALUE) return false;
    landing->next = time + (picture->pkt_duration > 0 ? picture->pkt_duration : landing->step);
    return time < landing->target;
}

// Changes only the format, not the size. The result is packed RGB24 without a BMP header, released
// with free(); null means failure.
uint8_t* yuv2bmp(const av_picture_t* origin_pic, int width, int height)
{
    if (!origin_pic) return nullptr;
    return scale_to_rgb24(origin_pic->data, origin_pic->linesize, width, height, AV_PIX_FMT_YUV420P, width,
                          height);
}

uint8_t* yuv2bmpfile(const av_picture_t* origin_pic, int width, int height)
{
    uint8_t* rgb = yuv2bmp(origin_pic, width, height);
    if (!rgb) return nullptr;
    uint8_t* file = bmp_encode_rgb24(rgb, width, height, width * 3);
    std::free(rgb);
    return file;
}

// Returns the codes of decode_nth_rgb(): 0, -1 or -2. A null output pointer gives -1 before the
// file is touched.
int video2bitmap(const char* s_file, int n_frame, uint8_t** s_bmpdata, int* n_bmpwidth, int* n_bmpheight)
{
    if (!s_bmpdata || !n_bmpwidth || !n_bmpheight) return -1;
    return decode_nth_rgb(s_file, n_frame, s_bmpdata, n_bmpwidth, n_bmpheight);
}

int video2bitmapfile(const char* s_file, int n_frame, uint8_t** s_bmpdata, int* n_bmpwidth, int* n_bmpheight,
                     int* n_buf_size)
{
    // The pixels go into local variables first, so the caller's outputs change only when the whole
    // BMP file has been built.
    if (!s_bmpdata || !n_bmpwidth || !n_bmpheight || !n_buf_size) return -1;
    uint8_t* rgb = nullptr;
    int width = 0, height = 0;
    int result = decode_nth_rgb(s_file, n_frame, &rgb, &width, &height);
    if (result != 0) return result;
    uint8_t* file = bmp_encode_rgb24(rgb, width, height, width * 3);
    std::free(rgb);
    if (!file) return -1;
    *s_bmpdata = file;
    *n_bmpwidth = width;
    *n_bmpheight = height;
    *n_buf_size = static_cast<int>(bmp_file_size(width, height));
    return 0;
}

// Reads the stream facts without opening a decoder. Returns 0 with a video stream, 1 without one
// and a negative AVERROR code when the file can't be read. Unlike av_get_video_info(), it leaves
// the size and duration fields of p_info at 0.
int av_dectet_video_info(const char* s_file, av_info_t* p_info, uint32_t* duration)
{
    if (!s_file || !p_info) return AVERROR(EINVAL);
    std::memset(p_info, 0, sizeof *p_info);
    AVFormatContext* ic = nullptr;
    int ret = av_open_input(&ic, s_file, nullptr, nullptr);
    if (ret < 0) return ret;
    ret = avformat_find_stream_info(ic, nullptr);
    if (ret < 0) {
        av_close_input(&ic);
        return ret;
    }
    fill_streams(ic, p_info);
    if (duration) *duration = ic->duration == AV_NOPTS_VALUE ? 0 : static_cast<uint32_t>(ic->duration);
    av_close_input(&ic);
    return p_info->video_number >= 1 ? 0 : 1;
}

// True when the container has no length or FFmpeg worked it out from the bit rate, which can be
// far off when the rate varies.
bool av_container_length_is_guessed(const AVFormatContext* ic)
{
    if (ic->duration == AV_NOPTS_VALUE) return true;
    if (ic->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) return false;
    // DV's pictures are all of one size: its rate gives its length exactly, and a tape's
    // gigabytes are not read through for it.
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        if (ic->streams[i]->codecpar->codec_id == AV_CODEC_ID_DVVIDEO) return false;
    return true;
}

bool av_length_is_guessed(const av_decoder_t* p_av)
{
    return p_av && av_container_length_is_guessed(p_av->input_file);
}

namespace
{

// The length of stream `index` of the opened file in microseconds, counted from its packets as
// av_counted_duration tells; a packet without a duration lasts `step` in the stream's time base.
uint64_t counted_stream_duration(av_decoder_t* p_av, int index, int64_t step, int (*interrupted)(void*),
                                 void* opaque)
{
    AVFormatContext* ic = p_av->input_file;
    if (index < 0) return 0;
    // A read that waits (a slow or stalled file system) is asked too.
    if (interrupted) ic->interrupt_callback = AVIOInterruptCB{interrupted, opaque};
    // Only the stream's packets are read; the others the demuxer may skip.
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        if (static_cast<int>(i) != index) ic->streams[i]->discard = AVDISCARD_ALL;
    AVRational const time_base = ic->streams[index]->time_base;
    if (step < 1) step = 1;
    int64_t first = AV_NOPTS_VALUE, end = AV_NOPTS_VALUE;
    AVPacket* pkt = p_av->pkt;
    while (av_read_frame(ic, pkt) >= 0) {
        if (interrupted && interrupted(opaque)) {
            av_packet_unref(pkt);
            return 0;
        }
        if (pkt->stream_index == index) {
            int64_t time = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            // A packet without any time begins where the packets so far end, or at 0 when it is
            // the first.
            if (time == AV_NOPTS_VALUE) time = end == AV_NOPTS_VALUE ? 0 : end;
            const int64_t last = time + (pkt->duration > 0 ? pkt->duration : step);
            // Packets come in decoding order, so the smallest start and the largest end are
            // tracked instead of the first and last packet. Packets at 0, 2 and 1 lasting 1 each
            // give 0 to 3, which in units of 1/25 s is 120,000 microseconds.
            if (first == AV_NOPTS_VALUE || time < first) first = time;
            if (end == AV_NOPTS_VALUE || last > end) end = last;
        }
        av_packet_unref(pkt);
    }
    // Stopped in a read: no length.
    if (interrupted && interrupted(opaque)) return 0;
    if (first == AV_NOPTS_VALUE || end <= first) return 0;
    return static_cast<uint64_t>(av_rescale_q(end - first, time_base, AV_TIME_BASE_Q));
}

} // namespace

// Opens a handle of its own, because counting uses it up. Returns 0 when the file can't be opened,
// has no video stream or the count was interrupted.
uint64_t av_counted_duration(const char* s_file, int (*interrupted)(void*), void* opaque)
{
    av_decoder_t* p_av = av_open(s_file, interrupted, opaque);
    if (!p_av) return 0;
    const int video = p_av->video_number;
    uint64_t length = 0;
    if (video >= 0) {
        AVFormatContext* ic = p_av->input_file;
        AVStream* st = ic->streams[video];
        AVRational const rate = av_guess_frame_rate(ic, st, nullptr);
        int64_t const step = rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), st->time_base) : 0;
        length = counted_stream_duration(p_av, video, step, interrupted, opaque);
    }
    av_close(p_av);
    return length;
}

// Measures the first audio stream only, with a handle of its own.
uint64_t av_counted_sound_duration(const char* s_file, int (*interrupted)(void*), void* opaque)
{
    av_decoder_t* p_av = av_open(s_file, interrupted, opaque);
    if (!p_av) return 0;
    AVFormatContext* ic = p_av->input_file;
    uint64_t length = 0;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream* st = ic->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        AVCodecParameters const* par = st->codecpar;
        // A sound packet's length when it states none: 1024 samples at 48000 a second are 1024
        // units of 1/48000 s, or 21 units of 1/1000 s. With 0 the counting falls back to one unit.
        int64_t const step = par->frame_size > 0 && par->sample_rate > 0
                                 ? av_rescale_q(par->frame_size, AVRational{1, par->sample_rate}, st->time_base)
                                 : 0;
        length = counted_stream_duration(p_av, static_cast<int>(i), step, interrupted, opaque);
        break;
    }
    av_close(p_av);
    return length;
}

// True when all video streams use one of the text-art codecs that FFmpeg draws as pictures. The
// first check makes sure there is at least one video stream.
bool av_video_is_text(const av_decoder_t* p_av)
{
    if (!p_av || p_av->video_number < 0) return false;
    for (unsigned i = 0; i < p_av->input_file->nb_streams; ++i) {
        const AVCodecParameters* par = p_av->input_file->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        switch (par->codec_id) {
        case AV_CODEC_ID_ANSI:
        case AV_CODEC_ID_BINTEXT:
        case AV_CODEC_ID_XBIN:
        case AV_CODEC_ID_IDF:
            // Leaves only the switch; the loop goes on to the next stream.
            break;
        default:
            return false;
        }
    }
    return true;
}

// Gives the size with square pixels, after the turn: 720x576 with 16:15 pixels is 768x576, and
// turned by 90 degrees 576x768. Both results are 0 when the size is unknown, and either pointer
// may be null.
void av_display_size(const av_info_t* p_info, double* width, double* height)
{
    double w = 0, h = 0;
    if (p_info && p_info->v_width > 0 && p_info->v_height > 0) {
        bool const shaped = p_info->v_sar_num > 0 && p_info->v_sar_den > 0;
        w = shaped ? double(p_info->v_width) * p_info->v_sar_num / p_info->v_sar_den : p_info->v_width;
        h = p_info->v_height;
        // The pixel shape describes the picture before it is turned, so the swap has to come after
        // the width is stretched.
        if (p_info->v_rotation == 90 || p_info->v_rotation == 270) std::swap(w, h);
    }
    if (width) *width = w;
    if (height) *height = h;
}

int av_picture_alloc(av_picture_t* pic, AVPixelFormat pix_fmt, int width, int height)
{
    if (!pic) return -1;
    // Old pointers are overwritten, not freed, so a picture that still owns its planes must go
    // through av_picture_free() first.
    std::memset(pic, 0, sizeof *pic);
    return av_image_alloc(pic->data, pic->linesize, width, height, pix_fmt, IMAGE_ALIGN) < 0 ? -1 : 0;
}

void av_picture_free(av_picture_t* pic)
{
    if (!pic) return;
    // av_image_alloc() puts all planes in one block that starts at data[0], so this frees them
    // all. Clearing the rest leaves no dangling plane pointers, and a second call does nothing.
    av_freep(&pic->data[0]);
    std::memset(pic, 0, sizeof *pic);
}
