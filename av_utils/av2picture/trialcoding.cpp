#include "av2picture/trialcoding.h"

#include "fields/av_fields.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

namespace
{

// Where the bit rate leaves room the converter's rate control holds I and P pictures at the
// finest quantiser and B pictures at it but not below this one (measured on its streams).
constexpr int kFinestBQuantiser = 3;
constexpr int kStretchReferences = 3; // I B B P B B P: the first P picture and a later one
// A stretch starts at its time, but no more than this many pictures after the key frame before it
// (a file with key frames far apart would cost a long decode): a source's key frame is often
// finer than the pictures around it.
constexpr int kMostPicturesToStart = 12;
constexpr int kScaleFlags = SWS_BICUBIC; // as the converter's scale filter
constexpr int kBitsPerByte = 8;
constexpr uint8_t kBlackLuma = 16; // video-range black
constexpr uint8_t kBlackChroma = 128;

// The pictures of a group by what they are predicted from: the I picture, the first P picture
// and the B pictures before it (from the I picture), the later P and B pictures.
enum PictureKind { kIntra, kFirstPredicted, kPredicted, kFirstBidirectional, kBidirectional, kKinds };

// Bits and pictures of each kind coded at one quantiser.
struct KindCosts {
    double bits[kKinds] = {};
    int pictures[kKinds] = {};
};

// The kind of the n-th picture of a group, in display order.
PictureKind kindAt(int64_t n, int bFrames)
{
    if (n == 0) return kIntra;
    if (n % (bFrames + 1) == 0) return n == bFrames + 1 ? kFirstPredicted : kPredicted;
    return n < bFrames + 1 ? kFirstBidirectional : kBidirectional;
}

int kindLambda(int quantiser, PictureKind kind)
{
    bool const bidirectional = kind == kFirstBidirectional || kind == kBidirectional;
    return (bidirectional ? std::max(quantiser, kFinestBQuantiser) : quantiser) * FF_QP2LAMBDA;
}

AVCodecContext* openEncoder(const av_trial_coding_t& s)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    ctx->width = s.frame_width;
    ctx->height = s.frame_height;
    ctx->time_base = AVRational{s.rate_den, s.rate_num};
    ctx->framerate = AVRational{s.rate_num, s.rate_den};
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->gop_size = s.gop_frames;
    ctx->max_b_frames = s.b_frames;
    ctx->flags |= AV_CODEC_FLAG_QSCALE; // each picture's quantiser is its frame's quality
    ctx->qmin = 1;
    ctx->thread_count = 1;
    av_opt_set_int(ctx->priv_data, "b_strategy", 0, 0); // a fixed pattern, as the converter's
    if (s.field_order != AV_SCAN_PROGRESSIVE) {
        // Fields, as the converter codes them.
        ctx->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        av_opt_set_int(ctx->priv_data, "alternate_scan", 1, 0);
    }
    if (avcodec_open2(ctx, codec, nullptr) < 0) avcodec_free_context(&ctx);
    return ctx;
}

// Adds what the pictures of a stretch cost, coded as a group's start at the quantiser.
bool codeStretch(const av_trial_coding_t& s, const std::vector<AVFrame*>& pictures, int quantiser,
                 KindCosts* costs)
{
    AVCodecContext* ctx = openEncoder(s);
    AVPacket* pkt = av_packet_alloc();
    bool ok = ctx && pkt;
    auto drain = [&] {
        while (ok && avcodec_receive_packet(ctx, pkt) == 0) {
            // A picture's packet keeps its time, which is its place in the stretch.
            PictureKind const kind = kindAt(pkt->pts, s.b_frames);
            costs->bits[kind] += static_cast<double>(pkt->size) * kBitsPerByte;
            costs->pictures[kind] += 1;
            av_packet_unref(pkt);
        }
    };
    for (size_t n = 0; ok && n < pictures.size(); ++n) {
        // Its own reference: the pictures are shared by the trials of every quantiser.
        AVFrame* picture = av_frame_clone(pictures[n]);
        ok = picture != nullptr;
        if (!ok) break;
        picture->pts = static_cast<int64_t>(n);
        picture->pict_type = n == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        picture->quality = kindLambda(quantiser, kindAt(picture->pts, s.b_frames));
        ok = avcodec_send_frame(ctx, picture) == 0;
        av_frame_free(&picture);
        drain();
    }
    if (ok) ok = avcodec_send_frame(ctx, nullptr) == 0;
    drain();
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return ok;
}

AVFrame* blackFrame(const av_trial_coding_t& s)
{
    AVFrame* frame = av_frame_alloc();
    if (!frame) return nullptr;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = s.frame_width;
    frame->height = s.frame_height;
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    for (int plane = 0; plane < 3; ++plane) {
        int const rows = plane == 0 ? s.frame_height : (s.frame_height + 1) / 2;
        memset(frame->data[plane], plane == 0 ? kBlackLuma : kBlackChroma,
               static_cast<size_t>(frame->linesize[plane]) * static_cast<size_t>(rows));
    }
    return frame;
}

// Each field of the source scaled on its own into the rows of its parity of the frame's middle,
// as the converter scales fields; false on failure.
bool framedFields(const AVFrame* source, const av_trial_coding_t& s, SwsContext** scaler, AVFrame* frame)
{
    // Offsets and heights of whole multiples of 4 rows keep each field's 4:2:0 chroma rows its own.
    int const left = (s.frame_width - s.picture_width) / 4 * 2;
    int const top = (s.frame_height - s.picture_height) / 8 * 4;
    int const fieldRows = s.picture_height / 4 * 2;
    int const sourceRows = source->height / 2;
    if (fieldRows < 2 || sourceRows < 1) return false;
    *scaler = sws_getCachedContext(*scaler, source->width, sourceRows,
                                   static_cast<AVPixelFormat>(source->format), s.picture_width, fieldRows,
                                   AV_PIX_FMT_YUV420P, kScaleFlags, nullptr, nullptr, nullptr);
    if (!*scaler) return false;
    for (int field = 0; field < 2; ++field) {
        const uint8_t* from[4] = {};
        uint8_t* into[4] = {};
        int fromStrides[4] = {}, intoStrides[4] = {};
        for (int plane = 0; plane < 4 && source->data[plane]; ++plane) {
            from[plane] = source->data[plane] + static_cast<ptrdiff_t>(field) * source->linesize[plane];
            fromStrides[plane] = 2 * source->linesize[plane];
        }
        for (int plane = 0; plane < 3; ++plane) {
            int const shift = plane == 0 ? 0 : 1;
            into[plane] = frame->data[plane] +
                          static_cast<ptrdiff_t>((top >> shift) + field) * frame->linesize[plane] +
                          (left >> shift);
            intoStrides[plane] = 2 * frame->linesize[plane];
        }
        if (sws_scale(*scaler, from, fromStrides, 0, sourceRows, into, intoStrides) != fieldRows)
            return false;
    }
    frame->interlaced_frame = 1;
    frame->top_field_first = s.field_order == AV_SCAN_TOP_FIRST;
    return true;
}

// The source picture scaled into the middle of a black frame; null on failure.
AVFrame* framed(const AVFrame* source, const av_trial_coding_t& s, SwsContext** scaler)
{
    AVFrame* frame = blackFrame(s);
    if (!frame) return nullptr;
    if (s.field_order != AV_SCAN_PROGRESSIVE) {
        if (!framedFields(source, s, scaler, frame)) av_frame_free(&frame);
        return frame;
    }
    // Even offsets keep the chroma planes in step with the luma plane.
    int const left = (s.frame_width - s.picture_width) / 4 * 2;
    int const top = (s.frame_height - s.picture_height) / 4 * 2;
    *scaler = sws_getCachedContext(
        *scaler, source->width, source->height, static_cast<AVPixelFormat>(source->format), s.picture_width,
        s.picture_height, AV_PIX_FMT_YUV420P, kScaleFlags, nullptr, nullptr, nullptr);
    uint8_t* planes[4] = {};
    for (int plane = 0; plane < 3; ++plane) {
        int const shift = plane == 0 ? 0 : 1;
        planes[plane] = frame->data[plane] + static_cast<ptrdiff_t>(top >> shift) * frame->linesize[plane] +
                        (left >> shift);
    }
    if (!*scaler || sws_scale(*scaler, source->data, source->linesize, 0, source->height, planes,
                              frame->linesize) != s.picture_height)
        av_frame_free(&frame);
    return frame;
}

// The converter's pictures from the handle's next one on, from `startSeconds` on the stream's
// time line where that comes soon: at each frame time the latest source picture, framed. Fewer
// than `count` at the end of the video.
std::vector<AVFrame*> stretchPictures(av_to_picture_t* p_v2p, const av_trial_coding_t& s, double startSeconds,
                                      int count, SwsContext** scaler)
{
    std::vector<AVFrame*> out;
    av_decoder_t* p_av = p_v2p->p_av;
    const AVStream* st = p_av->input_file->streams[p_av->video_number];
    double const step = static_cast<double>(s.rate_den) / s.rate_num;
    double lastTime = NAN;
    // A picture without a time comes a frame after the one before.
    auto timeOf = [&](const AVFrame* frame) {
        int64_t const ts = frame->best_effort_timestamp;
        double t = ts == AV_NOPTS_VALUE ? NAN : static_cast<double>(ts) * av_q2d(st->time_base);
        if (std::isnan(t)) t = std::isnan(lastTime) ? 0.0 : lastTime + step;
        lastTime = t;
        return t;
    };
    AVFrame* current = av_frame_alloc();
    AVFrame* next = av_frame_alloc();
    bool decoded = current && next && av_decode_video_frame(p_av, current, 0) == 0;
    for (int skipped = 0;
         decoded && skipped < kMostPicturesToStart && timeOf(current) < startSeconds - step / 2; ++skipped) {
        if (av_decode_video_frame(p_av, next, 0) != 0) break;
        std::swap(current, next);
    }
    if (decoded) {
        lastTime = NAN;
        double const start = timeOf(current);
        bool haveNext = false, ended = false;
        double nextTime = 0;
        for (int n = 0; n < count; ++n) {
            // The picture nearest the frame's time, as the converter's frame-rate filter takes.
            double const slotEnd = start + (n + 0.5) * step;
            while (!ended) {
                if (!haveNext) {
                    ended = av_decode_video_frame(p_av, next, 0) != 0;
                    if (ended) break;
                    haveNext = true;
                    nextTime = timeOf(next);
                }
                if (nextTime >= slotEnd) break;
                std::swap(current, next);
                haveNext = false;
            }
            // The last picture over and over would cost nothing: the stretch ends with the video.
            if (ended && n > 0) break;
            AVFrame* picture = framed(current, s, scaler);
            if (!picture) break;
            out.push_back(picture);
        }
    }
    av_frame_free(&current);
    av_frame_free(&next);
    return out;
}

bool usable(const av_trial_coding_t* s)
{
    return s && s->frame_width > 0 && s->frame_height > 0 && s->picture_width > 0 && s->picture_height > 0 &&
           s->picture_width <= s->frame_width && s->picture_height <= s->frame_height && s->rate_num > 0 &&
           s->rate_den > 0 && s->gop_frames > 0 && s->b_frames >= 0 && s->stretches > 0 &&
           (s->field_order == AV_SCAN_PROGRESSIVE || s->field_order == AV_SCAN_TOP_FIRST ||
            s->field_order == AV_SCAN_BOTTOM_FIRST);
}

} // namespace

int v2p_trial_coding(av_to_picture_t* p_v2p, double seconds, const av_trial_coding_t* settings,
                     const int* quantisers, int count, double* bits_per_second)
{
    if (!p_v2p || !p_v2p->p_av || p_v2p->p_av->video_number < 0 || !usable(settings) || !quantisers ||
        count < 1 || !bits_per_second)
        return -1;
    av_trial_coding_t const& s = *settings;
    int const stretchFrames = kStretchReferences * (s.b_frames + 1) - s.b_frames;
    std::vector<KindCosts> costs(static_cast<size_t>(count));
    const AVStream* st = p_v2p->p_av->input_file->streams[p_v2p->p_av->video_number];
    double const streamStart =
        st->start_time == AV_NOPTS_VALUE ? 0 : static_cast<double>(st->start_time) * av_q2d(st->time_base);
    SwsContext* scaler = nullptr;
    bool coded = false;
    // Where no seek gave a picture (a raw stream whose length the container does not know), the
    // video's start stands for it.
    for (int k = 0; k <= s.stretches && !(k == s.stretches && coded); ++k) {
        double const at = k < s.stretches ? std::max(seconds, 0.0) * (k + 0.5) / s.stretches : 0;
        if (k < s.stretches)
            av_seek_key_time(p_v2p, at);
        else
            av_rewind(p_v2p);
        std::vector<AVFrame*> pictures = stretchPictures(p_v2p, s, streamStart + at, stretchFrames, &scaler);
        // One thread per quantiser: the trials share only the pictures, which they read.
        std::vector<std::thread> trials;
        std::vector<char> codedAt(static_cast<size_t>(count), 0);
        for (int i = 0; i < count && !pictures.empty(); ++i) {
            auto trial = [&, i] {
                auto const at = static_cast<size_t>(i);
                codedAt[at] = codeStretch(s, pictures, quantisers[i], &costs[at]);
            };
            try {
                trials.emplace_back(trial);
            } catch (const std::system_error&) { // no thread to be had: on this one
                trial();
            }
        }
        for (std::thread& trial : trials)
            trial.join();
        coded = coded || std::find(codedAt.begin(), codedAt.end(), 1) != codedAt.end();
        for (AVFrame*& picture : pictures)
            av_frame_free(&picture);
    }
    sws_freeContext(scaler);
    if (!coded) return -1;

    int const predicted = (s.gop_frames - 1) / (s.b_frames + 1);
    int const bidirectional = s.gop_frames - 1 - predicted;
    for (int i = 0; i < count; ++i) {
        KindCosts const& c = costs[static_cast<size_t>(i)];
        double mean[kKinds];
        for (int kind = 0; kind < kKinds; ++kind)
            mean[kind] = c.pictures[kind] ? c.bits[kind] / c.pictures[kind] : NAN;
        // A stretch of a few pictures shows not every kind: one missing costs as its forerunner.
        if (std::isnan(mean[kIntra])) mean[kIntra] = 0;
        for (int kind = kFirstPredicted; kind < kKinds; ++kind)
            if (std::isnan(mean[kind]))
                mean[kind] = mean[kind == kFirstBidirectional ? kFirstPredicted : kind - 1];
        double const groupBits =
            mean[kIntra] + (predicted > 0 ? mean[kFirstPredicted] + (predicted - 1) * mean[kPredicted] : 0) +
            std::min(s.b_frames, bidirectional) * mean[kFirstBidirectional] +
            std::max(bidirectional - s.b_frames, 0) * mean[kBidirectional];
        bits_per_second[i] = groupBits * s.rate_num / s.rate_den / s.gop_frames;
    }
    return 0;
}
