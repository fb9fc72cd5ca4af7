#include "fields/av_fields.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace
{

// Film runs at 23.976 or 24 frames a second: a rate within these is film's.
constexpr double kFilmLeastFramesPerSecond = 23.9;
constexpr double kFilmMostFramesPerSecond = 24.1;
// The first pictures that tell a stream's scan where its parameters do not, and how many packets
// of the file are read at most to find them (the other streams' packets count too).
constexpr int kScanPictures = 6;
constexpr int kScanMostPackets = 600;

bool is_film(AVRational rate)
{
    if (rate.num <= 0 || rate.den <= 0) return false;
    double const fps = av_q2d(rate);
    return fps >= kFilmLeastFramesPerSecond && fps <= kFilmMostFramesPerSecond;
}

// The scan a stream's parameters state; nothing (-1) when they state none.
int stated_scan(AVFieldOrder order)
{
    switch (order) {
    case AV_FIELD_PROGRESSIVE:
        return AV_SCAN_PROGRESSIVE;
    case AV_FIELD_TT: // top coded first and shown first
    case AV_FIELD_BT: // bottom coded first, top shown first
        return AV_SCAN_TOP_FIRST;
    case AV_FIELD_BB:
    case AV_FIELD_TB:
        return AV_SCAN_BOTTOM_FIRST;
    default:
        return -1;
    }
}

// What the first pictures of the stream say of themselves.
struct PictureFlags {
    int pictures = 0;
    int interlaced = 0; // flagged as two fields
    int topFirst = 0;   // of those, shown top field first
    int repeating = 0;  // with a field or frame repeated: film carried by soft telecine
    AVRational codedRate{0, 1}; // the frame rate the coded stream states, when the decoder tells one
};

void count_picture(const AVFrame* picture, PictureFlags* flags)
{
    flags->pictures += 1;
    if (picture->repeat_pict > 0) flags->repeating += 1;
    if (!picture->interlaced_frame) return;
    flags->interlaced += 1;
    if (picture->top_field_first) flags->topFirst += 1;
}

PictureFlags first_picture_flags(AVFormatContext* ic, int stream)
{
    PictureFlags flags;
    const AVCodecParameters* par = ic->streams[stream]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    AVCodecContext* ctx = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    bool ok = ctx && packet && picture && avcodec_parameters_to_context(ctx, par) >= 0;
    if (ok) {
        ctx->pkt_timebase = ic->streams[stream]->time_base;
        ctx->thread_count = 1; // each picture comes out as soon as it is decoded
        ok = avcodec_open2(ctx, decoder, nullptr) >= 0;
    }
    auto receive = [&] {
        while (flags.pictures < kScanPictures && avcodec_receive_frame(ctx, picture) == 0) {
            count_picture(picture, &flags);
            av_frame_unref(picture);
        }
    };
    for (int read = 0; ok && flags.pictures < kScanPictures && read < kScanMostPackets; ++read) {
        if (av_read_frame(ic, packet) < 0) {
            avcodec_send_packet(ctx, nullptr); // the pictures the decoder still holds
            receive();
            break;
        }
        // A damaged packet gives no picture; the next one may.
        if (packet->stream_index == stream) avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        receive();
    }
    if (ok && ctx->framerate.num > 0 && ctx->framerate.den > 0) flags.codedRate = ctx->framerate;
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return flags;
}

// How many rows plane `plane` of a picture of the format and height has.
int plane_rows(const AVPixFmtDescriptor* desc, int plane, int height)
{
    bool const rgb = desc->flags & AV_PIX_FMT_FLAG_RGB;
    for (int c = 0; c < desc->nb_components; ++c)
        if (desc->comp[c].plane == plane && (c == 1 || c == 2) && !rgb)
            return AV_CEIL_RSHIFT(height, desc->log2_chroma_h);
    return height;
}

// The bytes of each sample of the format when every sample is a whole byte or a whole 16-bit word
// in this machine's order, which rows can be averaged in; else 0.
int sample_bytes(const AVPixFmtDescriptor* desc)
{
    if (desc->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL)) return 0;
    bool const bigEndian = desc->flags & AV_PIX_FMT_FLAG_BE;
    int bytes = 0;
    for (int c = 0; c < desc->nb_components; ++c) {
        const AVComponentDescriptor& comp = desc->comp[c];
        int const own = comp.depth == 8 && comp.shift == 0 ? 1
                        : comp.depth > 8 && comp.depth + comp.shift <= 16 && comp.step % 2 == 0 &&
                                comp.offset % 2 == 0 && bigEndian == (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
                            ? 2
                            : 0;
        if (own == 0 || (bytes != 0 && own != bytes)) return 0;
        bytes = own;
    }
    return bytes;
}

// Each row of the other parity than `kept` becomes the mean of the rows above and below it; at the
// picture's edges the one neighbour there is stands for both.
template <typename Sample> void fill_other_field(uint8_t* data, int linesize, int rows, int samples, int kept)
{
    if (rows < 2) return; // one row: no other field
    auto row = [&](int y) { return reinterpret_cast<Sample*>(data + static_cast<ptrdiff_t>(y) * linesize); };
    for (int y = kept == 0 ? 1 : 0; y < rows; y += 2) {
        const Sample* above = row(y > 0 ? y - 1 : y + 1);
        const Sample* below = row(y + 1 < rows ? y + 1 : y - 1);
        Sample* made = row(y);
        for (int x = 0; x < samples; ++x)
            made[x] = static_cast<Sample>((above[x] + below[x] + 1) / 2);
    }
}

} // namespace

AVRational av_stream_frame_rate(const AVFormatContext* ic, int stream)
{
    if (!ic || stream < 0 || static_cast<unsigned>(stream) >= ic->nb_streams) return AVRational{0, 1};
    const AVStream* st = ic->streams[stream];
    if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0) return st->avg_frame_rate;
    if (st->r_frame_rate.num > 0 && st->r_frame_rate.den > 0) return st->r_frame_rate;
    return AVRational{0, 1};
}

av_scan_t av_stream_scan(AVFormatContext* ic, int stream, AVRational* filmRate, bool* ownOrder)
{
    if (filmRate) *filmRate = AVRational{0, 1};
    if (ownOrder) *ownOrder = false;
    if (!ic || stream < 0 || static_cast<unsigned>(stream) >= ic->nb_streams) return AV_SCAN_PROGRESSIVE;
    const AVCodecParameters* par = ic->streams[stream]->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_VIDEO) return AV_SCAN_PROGRESSIVE;
    AVRational const rate = av_stream_frame_rate(ic, stream);
    int const stated = stated_scan(par->field_order);
    bool const whole = is_film(rate) || stated == AV_SCAN_PROGRESSIVE;
    if (whole && !filmRate) return AV_SCAN_PROGRESSIVE;

    // Stated interlaced, the pictures may still be film with fields repeated; stated nothing,
    // they tell.
    PictureFlags const flags = first_picture_flags(ic, stream);
    if (ownOrder) *ownOrder = flags.interlaced > 0;
    if (flags.repeating > 0) {
        // The coded rate is exact; the container's may be guessed from the uneven times.
        AVRational const shown = flags.codedRate.num > 0 ? flags.codedRate : rate;
        // 3:2 pulldown shows four film pictures as five at 29.97 or 30; other repeats (24p coded
        // at 25 with a field repeated every twelve pictures) say no film rate.
        bool const pulldown = av_cmp_q(shown, AVRational{30000, 1001}) == 0 || av_cmp_q(shown, AVRational{30, 1}) == 0;
        if (filmRate && shown.num > 0 && (is_film(shown) || pulldown))
            *filmRate = is_film(shown) ? shown : av_mul_q(shown, AVRational{4, 5});
        return AV_SCAN_PROGRESSIVE;
    }
    if (whole) return AV_SCAN_PROGRESSIVE;
    int const bottomFirst = flags.interlaced - flags.topFirst;
    if (stated >= 0) {
        // Fields stated hold, however few pictures are flagged (fields taken for whole pictures
        // would be blended; whole pictures taken for fields cost nothing); the flagged ones pick
        // the order where most of them agree.
        if (flags.topFirst != bottomFirst)
            return flags.topFirst > bottomFirst ? AV_SCAN_TOP_FIRST : AV_SCAN_BOTTOM_FIRST;
        return static_cast<av_scan_t>(stated);
    }
    if (flags.interlaced > 0 && 2 * flags.interlaced >= flags.pictures)
        return 2 * flags.topFirst >= flags.interlaced ? AV_SCAN_TOP_FIRST : AV_SCAN_BOTTOM_FIRST;
    return AV_SCAN_PROGRESSIVE;
}

int av_still_from_fields(AVFrame* picture)
{
    if (!picture || !picture->interlaced_frame) return 0;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
    if (!desc) return 0;
    int const sampleBytes = sample_bytes(desc);
    if (sampleBytes == 0) return 0;
    // The decoder may still hold the picture as a reference: it gets its own copy.
    if (int const made = av_frame_make_writable(picture); made < 0) return made;
    int const kept = picture->top_field_first ? 0 : 1;
    for (int plane = 0; plane < av_pix_fmt_count_planes(static_cast<AVPixelFormat>(picture->format));
         ++plane) {
        int const bytes =
            av_image_get_linesize(static_cast<AVPixelFormat>(picture->format), picture->width, plane);
        if (bytes <= 0 || !picture->data[plane]) continue;
        int const rows = plane_rows(desc, plane, picture->height);
        if (sampleBytes == 2)
            fill_other_field<uint16_t>(picture->data[plane], picture->linesize[plane], rows, bytes / 2, kept);
        else
            fill_other_field<uint8_t>(picture->data[plane], picture->linesize[plane], rows, bytes, kept);
    }
    picture->interlaced_frame = 0;
    return 0;
}
