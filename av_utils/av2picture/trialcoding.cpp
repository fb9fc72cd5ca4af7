#include "av2picture/trialcoding.h"

#include "fields/av_fields.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace
{

// Where the bit rate leaves room the converter's rate control holds I and P pictures at the
// finest quantiser and B pictures at it but not below this one (measured on its streams).
constexpr int kFinestBQuantiser = 3;
constexpr int kStretchReferences = 3; // I B B P B B P: the first P picture and a later one
// A stretch starts at its place, but no more than this many pictures after the key frame before
// it (a file with key frames far apart would cost a long decode): a source's key frame is often
// finer than the pictures after it, which tells on a plain picture.
constexpr int kMostPicturesToStart = 6;
// A stretch that must sample its own scene (one of a part this short, or of a scene no other
// stretch sampled) is decoded from that key frame on up to its place, at most this many seconds.
constexpr double kReachingPartSeconds = 3;
constexpr double kMostSecondsToReach = 12;
// Stretches decoded at the same time, each on a handle of the file of its own: the decoding is
// most of a trial's time.
constexpr int kMostDecoders = 4;
constexpr int kScaleFlags = SWS_BICUBIC; // as the converter's scale filter
constexpr int kBitsPerByte = 8;
constexpr uint8_t kBlackLuma = 16; // video-range black
constexpr uint8_t kBlackChroma = 128;
// Where in its part of the video each stretch lies: the parts' places step on by the golden
// ratio's fraction, which spreads them over a part's length and repeats no pace of scenes.
constexpr double kFirstPlaceInPart = 0.5;
constexpr double kPlaceStep = 0.6180339887498949;
// Each second of the video counts for the stretch nearest it of those whose sources' bit rate
// is within this factor of its own, or else for the one whose rate is nearest its own, as the
// source container's index tells: pictures whose sources cost alike cost alike (a scene's, say),
// whereas scenes come and go between the stretches. Without such an index, for the one nearest
// it.
constexpr double kAlikeRates = 1.5;
// An index that lists fewer pictures a second lists the key frames only: no rates.
constexpr double kIndexedPicturesPerSecond = 2;
// The source's rate is told for each half second: a scene's first and last are not counted as
// the scene beside them by more than that.
constexpr double kRateSeconds = 0.5;
// Seconds whose source rate is alike none of the coded stretches' form scenes that no stretch
// sampled: each such run of at least this many seconds gets a stretch of its own, the longest
// runs first, up to the most.
constexpr double kLeastUnsampledSeconds = 2;
constexpr size_t kMostAddedStretches = 4;

// Asked between pictures and stretches; the trial ends once it says so.
struct Interrupt {
    int (*interrupted)(void*);
    void* opaque;
    bool operator()() const { return interrupted && interrupted(opaque) != 0; }
};

// The pictures of a group by what they are predicted from: the I picture, the first P picture
// and the B pictures before it (from the I picture), the later P and B pictures.
enum PictureKind { kIntra, kFirstPredicted, kPredicted, kFirstBidirectional, kBidirectional, kKinds };

// Bits and pictures of each kind coded at one quantiser.
struct KindCosts {
    double bits[kKinds] = {};
    double pictures[kKinds] = {};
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
                 const Interrupt& interrupted, KindCosts* costs)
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
    for (size_t n = 0; ok && n < pictures.size() && !interrupted(); ++n) {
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

AVFrame* blackFrame(int width, int height)
{
    AVFrame* frame = av_frame_alloc();
    if (!frame) return nullptr;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    for (int plane = 0; plane < 3; ++plane) {
        int const rows = plane == 0 ? height : (height + 1) / 2;
        memset(frame->data[plane], plane == 0 ? kBlackLuma : kBlackChroma,
               static_cast<size_t>(frame->linesize[plane]) * static_cast<size_t>(rows));
    }
    return frame;
}

// The planes of the picture from (left, top) on, both even so that the chroma planes keep in step.
void planesFrom(const AVFrame* picture, int left, int top, uint8_t* planes[4])
{
    for (int plane = 0; plane < 3; ++plane) {
        int const shift = plane == 0 ? 0 : 1;
        planes[plane] = picture->data[plane] +
                        static_cast<ptrdiff_t>(top >> shift) * picture->linesize[plane] + (left >> shift);
    }
}

// Each field of the source scaled on its own into the rows of its parity of `into` from (left,
// top) on, as the converter scales fields; false on failure.
bool scaleFields(const AVFrame* source, const av_trial_coding_t& s, SwsContext** scaler, AVFrame* into,
                 int left, int top)
{
    int const fieldRows = s.picture_height / 4 * 2;
    int const sourceRows = source->height / 2;
    if (fieldRows < 2 || sourceRows < 1) return false;
    *scaler = sws_getCachedContext(*scaler, source->width, sourceRows,
                                   static_cast<AVPixelFormat>(source->format), s.picture_width, fieldRows,
                                   AV_PIX_FMT_YUV420P, kScaleFlags, nullptr, nullptr, nullptr);
    if (!*scaler) return false;
    for (int field = 0; field < 2; ++field) {
        const uint8_t* from[4] = {};
        uint8_t* to[4] = {};
        int fromStrides[4] = {}, toStrides[4] = {};
        for (int plane = 0; plane < 4 && source->data[plane]; ++plane) {
            from[plane] = source->data[plane] + static_cast<ptrdiff_t>(field) * source->linesize[plane];
            fromStrides[plane] = 2 * source->linesize[plane];
        }
        planesFrom(into, left, top, to);
        for (int plane = 0; plane < 3; ++plane) {
            to[plane] += static_cast<ptrdiff_t>(field) * into->linesize[plane];
            toStrides[plane] = 2 * into->linesize[plane];
        }
        if (sws_scale(*scaler, from, fromStrides, 0, sourceRows, to, toStrides) != fieldRows) return false;
    }
    return true;
}

// The source picture scaled into the middle of a black frame, or the middle of it where it is
// larger than the frame; null on failure. Fields are scaled each on its own, and every vertical
// offset of theirs is a whole multiple of 4 rows, which keeps each field's 4:2:0 chroma rows its own.
AVFrame* framed(const AVFrame* source, const av_trial_coding_t& s, SwsContext** scaler)
{
    AVFrame* frame = blackFrame(s.frame_width, s.frame_height);
    bool const cut = s.picture_width > s.frame_width || s.picture_height > s.frame_height;
    // A larger picture is scaled whole, as the converter scales it before it cuts.
    AVFrame* scaled = cut ? blackFrame(s.picture_width, s.picture_height) : frame;
    if (!frame || !scaled) {
        av_frame_free(&frame);
        if (cut) av_frame_free(&scaled);
        return nullptr;
    }
    bool const fields = s.field_order != AV_SCAN_PROGRESSIVE;
    int const rowStep = fields ? 4 : 2;
    // Even offsets keep the chroma planes in step with the luma plane.
    int const left = (s.frame_width - s.picture_width) / 4 * 2;
    int const top = (s.frame_height - s.picture_height) / (2 * rowStep) * rowStep;
    int const atLeft = cut ? 0 : left, atTop = cut ? 0 : top;
    bool ok = false;
    if (fields) {
        ok = scaleFields(source, s, scaler, scaled, atLeft, atTop);
    } else {
        *scaler = sws_getCachedContext(*scaler, source->width, source->height,
                                       static_cast<AVPixelFormat>(source->format), s.picture_width,
                                       s.picture_height, AV_PIX_FMT_YUV420P, kScaleFlags, nullptr, nullptr,
                                       nullptr);
        uint8_t* planes[4] = {};
        planesFrom(scaled, atLeft, atTop, planes);
        ok = *scaler && sws_scale(*scaler, source->data, source->linesize, 0, source->height, planes,
                                  scaled->linesize) == s.picture_height;
    }
    if (ok && cut) {
        // The part inside the frame, on black where the picture is the narrower or lower.
        uint8_t* from[4] = {};
        uint8_t* to[4] = {};
        planesFrom(scaled, std::max(-left, 0), std::max(-top, 0), from);
        planesFrom(frame, std::max(left, 0), std::max(top, 0), to);
        int const width = std::min(s.picture_width, s.frame_width);
        int const height = std::min(s.picture_height, s.frame_height);
        for (int plane = 0; plane < 3; ++plane) {
            int const shift = plane == 0 ? 0 : 1;
            av_image_copy_plane(to[plane], frame->linesize[plane], from[plane], scaled->linesize[plane],
                                (width + shift) >> shift, (height + shift) >> shift);
        }
    }
    if (cut) av_frame_free(&scaled);
    if (!ok) av_frame_free(&frame);
    if (frame && fields) {
        frame->interlaced_frame = 1;
        frame->top_field_first = s.field_order == AV_SCAN_TOP_FIRST;
    }
    return frame;
}

// A part of the video, in seconds after its start, and the place in it for its stretch.
struct Part {
    double begin, end;
    double at;
    bool fromStart; // no seek gave a picture: the video's first pictures stand for it
    bool reaching = false; // decoded up to its place however far the key frame before it lies
};

// Where the stream's first picture lies on its container's clock, in seconds.
double streamStartSeconds(const AVStream* st)
{
    return st->start_time == AV_NOPTS_VALUE ? 0 : static_cast<double>(st->start_time) * av_q2d(st->time_base);
}

// The converter's pictures of a stretch of the part: at each frame time the latest source
// picture, framed, from the part's place on where the key frame before it comes soon enough,
// else from a few pictures after that key frame. Where that key frame lies before the part, the
// part's last key frame is taken instead, when it has one. Fewer than `count` at the end of the
// video. *startSeconds: where the first one lies, in seconds after the video's start.
std::vector<AVFrame*> stretchPictures(av_to_picture_t* p_v2p, const av_trial_coding_t& s, const Part& part,
                                      int count, const Interrupt& interrupted, SwsContext** scaler,
                                      double* startSeconds)
{
    std::vector<AVFrame*> out;
    av_decoder_t* p_av = p_v2p->p_av;
    const AVStream* st = p_av->input_file->streams[p_av->video_number];
    double const streamStart = streamStartSeconds(st);
    double const step = static_cast<double>(s.rate_den) / s.rate_num;
    double lastTime = NAN;
    // A picture without a time comes a frame after the one before.
    auto timeOf = [&](const AVFrame* frame) {
        int64_t const ts = frame->best_effort_timestamp;
        double t = ts == AV_NOPTS_VALUE ? NAN : static_cast<double>(ts) * av_q2d(st->time_base) - streamStart;
        if (std::isnan(t)) t = std::isnan(lastTime) ? 0.0 : lastTime + step;
        lastTime = t;
        return t;
    };
    AVFrame* current = av_frame_alloc();
    AVFrame* next = av_frame_alloc();
    double currentTime = 0;
    // Seeks to the key frame at or before `seconds` and decodes it.
    auto land = [&](double seconds) {
        if (part.fromStart)
            av_rewind(p_v2p);
        else
            av_seek_key_time(p_v2p, seconds);
        lastTime = NAN;
        bool const landed = !interrupted() && av_decode_video_frame(p_av, current, 0) == 0;
        if (landed) currentTime = timeOf(current);
        return landed;
    };
    bool decoded = current && next && land(part.at);
    double target = part.at;
    // A key frame before the part would measure the part before it again.
    if (decoded && !part.fromStart && currentTime < part.begin - step / 2) {
        decoded = land(part.end);
        if (decoded && currentTime >= part.begin - step / 2) target = INFINITY;
    }
    double const keyTime = currentTime;
    for (int skipped = 0;
         decoded && currentTime < target - step / 2 &&
         (part.reaching ? currentTime - keyTime < kMostSecondsToReach : skipped < kMostPicturesToStart);
         ++skipped) {
        if (interrupted() || av_decode_video_frame(p_av, next, 0) != 0) break;
        std::swap(current, next);
        currentTime = timeOf(current);
    }
    if (decoded && !interrupted()) {
        *startSeconds = currentTime;
        bool haveNext = false, ended = false;
        double nextTime = 0;
        for (int n = 0; n < count; ++n) {
            // The picture nearest the frame's time, as the converter's frame-rate filter takes.
            double const slotEnd = *startSeconds + (n + 0.5) * step;
            while (!ended) {
                if (!haveNext) {
                    ended = interrupted() || av_decode_video_frame(p_av, next, 0) != 0;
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

// One stretch of the trial: its part, and what its pictures cost at each quantiser.
struct Stretch {
    Part part{};
    bool measured = false; // decoded and coded, or tried to
    bool coded = false;    // at one quantiser at least
    double startSeconds = 0;
    std::vector<KindCosts> costs;
};

// Decodes the stretch's pictures through the handle and codes them at each quantiser, one
// thread per quantiser: the trials share only the pictures, which they read.
void measureStretch(av_to_picture_t* p_v2p, const av_trial_coding_t& s, const int* quantisers, int count,
                    const Interrupt& interrupted, SwsContext** scaler, Stretch* stretch)
{
    int const stretchFrames = kStretchReferences * (s.b_frames + 1) - s.b_frames;
    stretch->measured = true;
    stretch->costs.assign(static_cast<size_t>(count), KindCosts{});
    std::vector<AVFrame*> pictures =
        stretchPictures(p_v2p, s, stretch->part, stretchFrames, interrupted, scaler, &stretch->startSeconds);
    std::vector<std::thread> trials;
    std::vector<char> codedAt(static_cast<size_t>(count), 0);
    for (int i = 0; i < count && !pictures.empty(); ++i) {
        auto trial = [&, i] {
            auto const at = static_cast<size_t>(i);
            codedAt[at] = codeStretch(s, pictures, quantisers[i], interrupted, &stretch->costs[at]);
        };
        try {
            trials.emplace_back(trial);
        } catch (const std::system_error&) { // no thread to be had: on this one
            trial();
        }
    }
    for (std::thread& trial : trials)
        trial.join();
    stretch->coded = std::find(codedAt.begin(), codedAt.end(), 1) != codedAt.end();
    for (AVFrame*& picture : pictures)
        av_frame_free(&picture);
}

// A FIFO or device swapped in for the file meanwhile would block its open beyond the interrupt.
bool isRegularFile(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Measures the stretches, on the handle and on more handles of its file at the same time
// (interrupted as the trial), each handle taking every so many of them in their order.
void measureStretches(av_to_picture_t* p_v2p, const av_trial_coding_t& s, const int* quantisers, int count,
                      const Interrupt& interrupted, std::vector<Stretch>& stretches)
{
    int const decoders = std::min<int>(kMostDecoders, static_cast<int>(stretches.size()));
    auto work = [&](av_to_picture_t* handle, int first) {
        SwsContext* scaler = nullptr;
        for (size_t k = static_cast<size_t>(first); k < stretches.size() && !interrupted();
             k += static_cast<size_t>(decoders))
            measureStretch(handle, s, quantisers, count, interrupted, &scaler, &stretches[k]);
        sws_freeContext(scaler);
    };
    const char* const file = p_v2p->p_av->input_file->url;
    std::vector<std::thread> others;
    for (int d = 1; d < decoders && file; ++d) {
        auto other = [&, d] {
            av_to_picture_t* handle =
                isRegularFile(file) ? v2p_open(file, interrupted.interrupted, interrupted.opaque) : nullptr;
            if (handle) work(handle, d);
            v2p_close(handle);
        };
        try {
            others.emplace_back(other);
        } catch (const std::system_error&) { // no thread to be had: the stretches come below
            break;
        }
    }
    work(p_v2p, 0);
    for (std::thread& other : others)
        other.join();
    // Those of a handle that could not be had.
    SwsContext* scaler = nullptr;
    for (Stretch& stretch : stretches)
        if (!stretch.measured && !interrupted())
            measureStretch(p_v2p, s, quantisers, count, interrupted, &scaler, &stretch);
    sws_freeContext(scaler);
}

// The source's video bytes in each kRateSeconds of its `seconds` (but those of its key frames, where
// it has other pictures: what a picture's detail costs tells less of a scene than what its
// motion costs), from its container's index where that lists every picture with its size (as
// MP4's and AVI's do); empty without such an index.
std::vector<double> sourceBytesPerSecond(AVStream* st, double seconds)
{
    int const entries = avformat_index_get_entries_count(st);
    if (seconds <= 0 || entries < seconds * kIndexedPicturesPerSecond) return {};
    double const streamStart = streamStartSeconds(st);
    size_t const bins = static_cast<size_t>(std::ceil(seconds / kRateSeconds));
    std::vector<double> all(bins, 0), moving(bins, 0);
    bool others = false;
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(st, i);
        if (!entry) continue;
        double const t = static_cast<double>(entry->timestamp) * av_q2d(st->time_base) - streamStart;
        if (t < 0 || t >= seconds) continue;
        auto const bin = std::min(static_cast<size_t>(t / kRateSeconds), bins - 1);
        all[bin] += entry->size;
        if (!(entry->flags & AVINDEX_KEYFRAME)) {
            moving[bin] += entry->size;
            others = true;
        }
    }
    return others ? moving : all;
}

// The stretches that sample the scenes the coded stretches missed, as the source's bytes in each
// kRateSeconds tell them (kAlikeRates): one near the start of each run of kLeastUnsampledSeconds or
// more seconds unlike every coded stretch's start, the longest kMostAddedStretches runs.
std::vector<Stretch> unsampledStretches(const std::vector<Stretch>& stretches, const std::vector<double>& bytes,
                                        double seconds)
{
    if (bytes.empty()) return {};
    auto binOf = [&](double t) {
        return std::min(static_cast<size_t>(std::max(t, 0.0) / kRateSeconds), bytes.size() - 1);
    };
    std::vector<double> sampled; // the levels of the coded stretches' starts
    for (const Stretch& stretch : stretches)
        if (stretch.coded) sampled.push_back(std::log1p(bytes[binOf(stretch.startSeconds)]));
    auto unsampled = [&](size_t bin) {
        return std::none_of(sampled.begin(), sampled.end(), [&](double level) {
            return std::fabs(level - std::log1p(bytes[bin])) <= std::log(kAlikeRates);
        });
    };
    std::vector<std::pair<size_t, size_t>> runs; // first bin, bins
    for (size_t bin = 0; bin < bytes.size(); ++bin) {
        if (!unsampled(bin)) continue;
        if (!runs.empty() && runs.back().first + runs.back().second == bin)
            ++runs.back().second;
        else
            runs.push_back({bin, 1});
    }
    std::stable_sort(runs.begin(), runs.end(), [](auto const& a, auto const& b) { return a.second > b.second; });
    std::vector<Stretch> added;
    for (auto const& [first, bins] : runs) {
        if (static_cast<double>(bins) * kRateSeconds < kLeastUnsampledSeconds || added.size() >= kMostAddedStretches) break;
        double const begin = static_cast<double>(first) * kRateSeconds;
        double const end = std::min(static_cast<double>(first + bins) * kRateSeconds, seconds);
        // Near its start: less to decode from a key frame before it.
        added.emplace_back().part = {begin, end, std::min(begin + kRateSeconds, (begin + end) / 2), false, true};
    }
    return added;
}

// A part of the video in time order, and the stretch that stands for it.
struct Span {
    double seconds;
    size_t stretch; // index into the trial's stretches
};

// The seconds of the video each coded stretch stands for, and the video's parts in time order
// with the stretch of each (one of those that start together stands for their parts).
struct StretchTimes {
    std::vector<double> shares; // for each of the trial's stretches; 0 where not coded
    std::vector<Span> spans;
};

// The seconds of the video's `seconds` each coded stretch stands for, by where its first picture
// lies and, given the source's bytes in each kRateSeconds, by its source's rate (kAlikeRates);
// stretches that start together share theirs. A video of no known length: each alike.
StretchTimes stretchSeconds(const std::vector<Stretch>& stretches, double seconds,
                            const std::vector<double>& bytes)
{
    // The coded stretches by their starts, those that start together as one.
    std::vector<double> starts;
    std::vector<std::vector<size_t>> at;
    for (size_t k = 0; k < stretches.size(); ++k) {
        if (!stretches[k].coded) continue;
        auto const same = std::find(starts.begin(), starts.end(), stretches[k].startSeconds);
        if (same != starts.end()) {
            at[static_cast<size_t>(same - starts.begin())].push_back(k);
        } else {
            starts.push_back(stretches[k].startSeconds);
            at.push_back({k});
        }
    }
    std::vector<double> time(starts.size(), 0);
    std::vector<Span> spans; // by the starts' places in `starts`
    auto addSpan = [&](double length, size_t start) {
        if (length <= 0) return;
        time[start] += length;
        if (!spans.empty() && spans.back().stretch == start)
            spans.back().seconds += length;
        else
            spans.push_back({length, start});
    };
    std::vector<size_t> order(starts.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return starts[a] < starts[b]; });
    if (bytes.empty()) {
        // Each start stands for the time nearer it than any other, up to the midpoints between
        // them: no work for each second of a length that a header may claim far too long.
        for (size_t n = 0; n < order.size(); ++n) {
            double const from = n == 0 ? 0 : (starts[order[n - 1]] + starts[order[n]]) / 2;
            double const to = n + 1 == order.size() ? seconds : (starts[order[n]] + starts[order[n + 1]]) / 2;
            addSpan(std::max(std::clamp(to, 0.0, seconds) - std::clamp(from, 0.0, seconds), 0.0), order[n]);
        }
    }
    auto binOf = [&](double t) {
        return std::min(static_cast<size_t>(std::max(t, 0.0) / kRateSeconds), bytes.size() - 1);
    };
    auto level = [&](size_t bin) { return std::log1p(bytes[bin]); };
    // The index's seconds: no more than it lists pictures.
    for (size_t bin = 0; bin < bytes.size() && !starts.empty(); ++bin) {
        double const from = static_cast<double>(bin) * kRateSeconds;
        double const length = std::min(seconds - from, kRateSeconds);
        double const middle = from + length / 2;
        // The nearest of the stretches alike, or the one the most alike.
        size_t chosen = 0;
        double nearest = INFINITY, leastMiss = INFINITY;
        bool alike = false;
        for (size_t i = 0; i < starts.size(); ++i) {
            double const miss = std::fabs(level(binOf(starts[i])) - level(bin));
            double const distance = std::fabs(starts[i] - middle);
            bool const isAlike = miss <= std::log(kAlikeRates);
            if (isAlike ? !alike || distance < nearest : !alike && miss < leastMiss) {
                chosen = i;
                nearest = distance;
                leastMiss = miss;
                alike = isAlike;
            }
        }
        addSpan(length, chosen);
    }
    if (spans.empty())
        for (size_t const i : order)
            addSpan(1, i);
    StretchTimes out{std::vector<double>(stretches.size(), 0), {}};
    for (size_t i = 0; i < starts.size(); ++i)
        for (size_t const k : at[i])
            out.shares[k] = time[i] / static_cast<double>(at[i].size());
    for (Span const& span : spans)
        out.spans.push_back({span.seconds, at[span.stretch].front()});
    return out;
}

// The mean bits of each kind of picture of the costs. A kind they lack costs as in `fallback`,
// or without one as its forerunner (a stretch of a few pictures shows not every kind).
void meanBits(const KindCosts& c, const double* fallback, double mean[kKinds])
{
    for (int kind = 0; kind < kKinds; ++kind)
        mean[kind] = c.pictures[kind] > 0 ? c.bits[kind] / c.pictures[kind] : NAN;
    for (int kind = 0; kind < kKinds; ++kind) {
        if (!std::isnan(mean[kind])) continue;
        if (fallback)
            mean[kind] = fallback[kind];
        else if (kind == kIntra)
            mean[kind] = 0;
        else
            mean[kind] = mean[kind == kFirstBidirectional ? kFirstPredicted : kind - 1];
    }
}

// Bits per second of whole groups whose pictures of each kind cost the mean's bits.
double groupBitsPerSecond(const av_trial_coding_t& s, const double mean[kKinds])
{
    int const predicted = (s.gop_frames - 1) / (s.b_frames + 1);
    int const bidirectional = s.gop_frames - 1 - predicted;
    double const groupBits =
        mean[kIntra] + (predicted > 0 ? mean[kFirstPredicted] + (predicted - 1) * mean[kPredicted] : 0) +
        std::min(s.b_frames, bidirectional) * mean[kFirstBidirectional] +
        std::max(bidirectional - s.b_frames, 0) * mean[kBidirectional];
    return groupBits * s.rate_num / s.rate_den / s.gop_frames;
}

bool usable(const av_trial_coding_t* s)
{
    return s && s->frame_width > 0 && s->frame_height > 0 && s->picture_width > 0 && s->picture_height > 0 &&
           s->frame_width <= kTrialMostPictureSide && s->frame_height <= kTrialMostPictureSide &&
           s->picture_width <= kTrialMostPictureSide && s->picture_height <= kTrialMostPictureSide &&
           s->rate_num > 0 && s->rate_den > 0 && s->gop_frames > 0 && s->b_frames >= 0 && s->stretches > 0 &&
           (s->field_order == AV_SCAN_PROGRESSIVE || s->field_order == AV_SCAN_TOP_FIRST ||
            s->field_order == AV_SCAN_BOTTOM_FIRST);
}

} // namespace

int v2p_trial_coding(av_to_picture_t* p_v2p, double seconds, const av_trial_coding_t* settings,
                     const int* quantisers, int count, double* bits_per_second, int (*interrupted)(void*),
                     void* opaque, av_trial_stretches_t* stretch_costs)
{
    if (!p_v2p || !p_v2p->p_av || p_v2p->p_av->video_number < 0 || !usable(settings) || !quantisers ||
        count < 1 || !bits_per_second)
        return -1;
    av_trial_coding_t const& s = *settings;
    Interrupt const stop{interrupted, opaque};
    // A length that is none (NaN, infinite) is not known.
    double const length = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    AVStream* const st = p_v2p->p_av->input_file->streams[p_v2p->p_av->video_number];
    std::vector<double> const bytes = sourceBytesPerSecond(st, length);
    std::vector<Stretch> stretches(static_cast<size_t>(s.stretches));
    // A stretch's pictures fit before the video's end: a few at its end cost as the whole video.
    double const stretchLength =
        static_cast<double>(kStretchReferences * (s.b_frames + 1) - s.b_frames + 1) * s.rate_den / s.rate_num;
    double place = kFirstPlaceInPart;
    for (int k = 0; k < s.stretches; ++k) {
        double const begin = length * k / s.stretches;
        // Without the source's rates, no later stretch finds the scenes of a short part's missed.
        stretches[static_cast<size_t>(k)].part = {
            begin, length * (k + 1) / s.stretches,
            std::max(begin, std::min(length * (k + place) / s.stretches, length - stretchLength)), false,
            bytes.empty() && length / s.stretches <= kReachingPartSeconds};
        place = std::fmod(place + kPlaceStep, 1.0);
    }
    measureStretches(p_v2p, s, quantisers, count, stop, stretches);
    auto const coded = [](const Stretch& stretch) { return stretch.coded; };
    // Where no seek gave a picture (a raw stream whose length the container does not know), the
    // video's start stands for it.
    if (!stop() && std::none_of(stretches.begin(), stretches.end(), coded)) {
        stretches.assign(1, Stretch{});
        stretches[0].part = {0, length, 0, true};
        measureStretches(p_v2p, s, quantisers, count, stop, stretches);
    }
    if (stop()) return -2;
    if (std::none_of(stretches.begin(), stretches.end(), coded)) return -1;

    // No part of the video is costed from a stretch of another kind of scene.
    if (std::vector<Stretch> added = unsampledStretches(stretches, bytes, length); !added.empty()) {
        measureStretches(p_v2p, s, quantisers, count, stop, added);
        if (stop()) return -2;
        stretches.insert(stretches.end(), added.begin(), added.end());
    }
    StretchTimes const times = stretchSeconds(stretches, length, bytes);
    std::vector<double> const& shares = times.shares;
    if (stop()) return -2; // an interrupt after the last check ends the trial too
    // Each stretch's pictures count for the seconds it stands for.
    std::vector<size_t> codedStretches;
    for (size_t k = 0; k < stretches.size(); ++k)
        if (stretches[k].coded) codedStretches.push_back(k);
    if (stretch_costs) {
        stretch_costs->bits_per_second.assign(codedStretches.size(),
                                              std::vector<double>(static_cast<size_t>(count)));
        stretch_costs->spans.clear();
        double total = 0;
        for (Span const& span : times.spans)
            total += span.seconds;
        for (Span const& span : times.spans) {
            auto const coded = std::find(codedStretches.begin(), codedStretches.end(), span.stretch);
            stretch_costs->spans.push_back(
                {span.seconds / total, static_cast<size_t>(coded - codedStretches.begin())});
        }
    }
    for (int i = 0; i < count; ++i) {
        auto const at = static_cast<size_t>(i);
        KindCosts c;
        for (size_t const k : codedStretches)
            for (int kind = 0; kind < kKinds; ++kind) {
                c.bits[kind] += shares[k] * stretches[k].costs[at].bits[kind];
                c.pictures[kind] += shares[k] * stretches[k].costs[at].pictures[kind];
            }
        double mean[kKinds];
        meanBits(c, nullptr, mean);
        bits_per_second[i] = groupBitsPerSecond(s, mean);
        for (size_t n = 0; stretch_costs && n < codedStretches.size(); ++n) {
            double own[kKinds];
            meanBits(stretches[codedStretches[n]].costs[at], mean, own);
            stretch_costs->bits_per_second[n][at] = groupBitsPerSecond(s, own);
        }
    }
    return 0;
}
