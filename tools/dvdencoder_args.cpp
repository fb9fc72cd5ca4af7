/*
 * Turns the encoder's arguments and the input's first line into the ffmpeg command that codes a
 * menu video. The caller runs parse, then parseStreamHeader, and hands both results to ffmpegArgv,
 * with the padding that planHold worked out in between. The frame rate decides the rest: isPal and
 * isNtsc pick the GOP length and the frame height, and these in turn set the key frames and the
 * scaling. Nothing is kept between calls.
 */
#include "dvdencoder_args.h"

#include "dvd_limits.h"
#include "toolcommon.h"

#include <algorithm>
#include <iterator>

namespace dvdencoder
{

using tools::formatNumber;
using tools::kNoSceneCuts;

std::optional<Job> parse(const std::vector<std::string>& args, std::string* error)
{
    Job job;
    // This handler and the two below return the reason for a refusal, or an empty string once the
    // value is accepted. Zero is refused here, so a zero left in the Job later means that -b was
    // never given.
    auto bitRate = [&job](const std::string& value) {
        std::optional<long long> kbits = tools::parseDecimalInteger(value);
        if (!kbits || *kbits <= 0) return "bad bit rate " + value;
        job.kbitsPerSecond = *kbits;
        return std::string();
    };
    // -f 3 (generic MPEG-2) and -f 8 (DVD) both mean MPEG-2.
    auto format = [](const std::string& value) {
        std::optional<long long> number = tools::parseDecimalInteger(value);
        if (!number || (*number != 3 && *number != 8)) return "format " + value + " is not MPEG-2";
        return std::string();
    };
    auto hold = [&job](const std::string& value) {
        std::optional<long long> frames = tools::parseDecimalInteger(value);
        // Unlike the bit rate, zero is accepted: it equals the default and means that nothing is
        // held.
        if (!frames || *frames < 0) return "bad frame count " + value;
        job.holdFrames = *frames;
        return std::string();
    };
    const tools::ArgumentRules rules{
        {{"-b", bitRate}, {"-f", format}, {"-hold", hold}, {"-o", tools::storeIn(&job.output)}},
        tools::storeOnce(&job.input, "more than one input"),
        "a value"};
    if (!tools::readArguments(args, rules, error)) return std::nullopt;
    if (job.input.empty() || job.output.empty())
        return tools::refuse(error, "usage: dvdencoder INPUT -b KBITS -f 3 -o OUTPUT");
    if (job.kbitsPerSecond == 0) return tools::refuse(error, "no bit rate (-b)");
    return job;
}

std::optional<StreamInfo> parseStreamHeader(std::string_view line)
{
    static constexpr std::string_view kMagic = "YUV4MPEG2";
    if (line.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    StreamInfo info;
    size_t pos = kMagic.size();
    while (pos < line.size()) {
        // pos stands on the separator before a token. In "YUV4MPEG2 W720 H576 F25:1" it starts at
        // 9 and end is 14, so the token is the 4 characters from 10, "W720". The last token has no
        // space after it and takes the rest of the line; two spaces in a row give an empty token,
        // skipped below.
        size_t end = line.find(' ', pos + 1);
        std::string_view token = line.substr(pos + 1, end == std::string_view::npos ? end : end - pos - 1);
        pos = end == std::string_view::npos ? line.size() : end;
        if (token.empty()) continue;
        std::string_view rest = token.substr(1);
        if (token[0] == 'W' || token[0] == 'H') {
            auto value = tools::parseDecimalInteger(rest);
            if (!value || *value <= 0 || *value > tools::kMaxPictureSidePixels) return std::nullopt;
            (token[0] == 'W' ? info.width : info.height) = static_cast<int>(*value);
        } else if (token[0] == 'F') {
            size_t colon = rest.find(':');
            if (colon == std::string_view::npos) return std::nullopt;
            auto num = tools::parseDecimalInteger(rest.substr(0, colon));
            auto den = tools::parseDecimalInteger(rest.substr(colon + 1));
            // Both terms are bounded before they are narrowed to int. They are stored unreduced,
            // so 50:2 stays 50:2.
            if (!num || !den || *num <= 0 || *den <= 0 || *num > tools::kMaxRateTerm ||
                *den > tools::kMaxRateTerm)
                return std::nullopt;
            info.rateNum = static_cast<int>(*num);
            info.rateDen = static_cast<int>(*den);
        }
    }
    // A field the line never gave is still zero. rateDen needs no test of its own, as it is set
    // together with rateNum.
    if (info.width == 0 || info.height == 0 || info.rateNum == 0) return std::nullopt;
    return info;
}

namespace
{

bool isPal(const StreamInfo& stream)
{
    // Compared as a product, in 64 bits, so 25:1 and 50:2 both match without rounding. 0:0 would
    // match too, which is why parseStreamHeader must refuse it first.
    return static_cast<long long>(stream.rateNum) == 25LL * stream.rateDen;
}

bool isNtsc(const StreamInfo& stream)
{
    // 30000:1001 gives 30030000 on both sides. Near rates fail: 30:1 gives 30030 against 30000,
    // and 2997:100 gives 2999997 against 3000000.
    return static_cast<long long>(stream.rateNum) * 1001 == static_cast<long long>(stream.rateDen) * 30000;
}

// "scale=720:H", the standard's DVD frame.
std::string frameScale(const StreamInfo& stream)
{
    return "scale=" + formatNumber(static_cast<long long>(dvd::kFrameWidth)) + ":" +
           formatNumber(static_cast<long long>(frameHeight(stream)));
}

// frameScale when the stream's frames are not the standard's DVD frame; "" when they are.
std::string scaleFilter(const StreamInfo& stream)
{
    if (stream.width == dvd::kFrameWidth && stream.height == frameHeight(stream)) return {};
    return frameScale(stream);
}

// With frames to hold, every GOP starts at a multiple of the standard's length and none other:
// ffmpeg's own count, which may start a GOP of one picture at the stream's end, is set this many
// times longer, so that it never starts one.
constexpr int kGopCountBeyondForced = 2;

// What arrives in the video buffer, at the peak rate, before the muxer decodes the first picture.
long long muxStartBufferBits(const StreamInfo& stream)
{
    // Frames times rateDen / rateNum is the time in seconds, here multiplied by the peak rate;
    // dividing last keeps the fraction until the end. rateNum must not be zero.
    return dvd::kMuxStartFrames * dvd::kMenuVideoPeakBitsPerSecond * stream.rateDen / stream.rateNum;
}

} // namespace

int frameHeight(const StreamInfo& stream)
{
    // Every rate but 25 Hz gets the NTSC height, even one that ffmpegArgv refuses.
    return isPal(stream) ? dvd::kFrameHeightPal : dvd::kFrameHeightNtsc;
}

int gopFrames(const StreamInfo& stream)
{
    if (isPal(stream)) return dvd::kGopFramesPal;
    if (isNtsc(stream)) return dvd::kGopFramesNtsc;
    // Callers test for this zero: planHold then plans no frames, and ffmpegArgv returns nothing.
    return 0;
}

std::optional<std::vector<std::string>> ffmpegArgv(const Job& job, const StreamInfo& stream,
                                                   long long paddedFrames, std::string* error)
{
    if (gopFrames(stream) == 0) {
        if (error)
            *error = "frame rate " + formatNumber(static_cast<long long>(stream.rateNum)) + ":" +
                     formatNumber(static_cast<long long>(stream.rateDen)) + " is not a DVD rate";
        return std::nullopt;
    }
    // The option counts in thousands of bits: 5000 becomes 5000000, or the menu's peak if that is
    // lower.
    long long bitsPerSecond = std::min(job.kbitsPerSecond * 1000, dvd::kMenuVideoPeakBitsPerSecond);
    long long const gop = gopFrames(stream);
    std::vector<std::string> argv = {"ffmpeg",
                                     "-hide_banner",
                                     "-nostdin",
                                     "-nostats",
                                     "-loglevel",
                                     "warning",
                                     "-y",
                                     "-f",
                                     "yuv4mpegpipe",
                                     "-i",
                                     tools::asFileUrl(job.input),
                                     "-map",
                                     "0:v:0",
                                     "-c:v",
                                     "mpeg2video",
                                     "-b:v",
                                     formatNumber(bitsPerSecond),
                                     "-maxrate",
                                     formatNumber(dvd::kMenuVideoPeakBitsPerSecond),
                                     "-bufsize",
                                     formatNumber(dvd::kVbvBufferBits),
                                     // From what the muxer gives the first picture, not ffmpeg's three
                                     // quarters of a full buffer: a detailed page's first I-picture
                                     // would arrive late.
                                     "-rc_init_occupancy",
                                     formatNumber(muxStartBufferBits(stream)),
                                     "-g",
                                     formatNumber(job.holdFrames > 0 ? gop * kGopCountBeyondForced : gop),
                                     "-bf",
                                     formatNumber(static_cast<long long>(dvd::kBFrames))};
    // Every GOP closed and none longer than the standard's: else each I-picture takes the B-pictures
    // before it into its GOP, which then grows past that length.
    argv.insert(argv.end(), {"-flags", "+cgop", "-mpv_flags", "+strict_gop", "-sc_threshold", kNoSceneCuts});
    // At 25 Hz this forces frames 0, 15, 30 and so on, while -g is 30, so ffmpeg's own count never
    // runs out between two forced ones.
    if (job.holdFrames > 0)
        argv.insert(argv.end(), {"-force_key_frames", "expr:eq(mod(n," + formatNumber(gop) + "),0)"});
    std::string filters;
    // With 20 frames of its own, a hold of 100 and a GOP of 15, planHold pads 25: ffmpeg then
    // codes 45 frames, three whole GOPs, and the other 75 are appended afterwards as held GOPs.
    if (paddedFrames > 0) filters = "tpad=stop_mode=clone:stop=" + formatNumber(paddedFrames);
    if (std::string const scale = scaleFilter(stream); !scale.empty())
        filters += (filters.empty() ? "" : ",") + scale;
    if (!filters.empty()) argv.insert(argv.end(), {"-vf", filters});
    // The output must stay the last element: main overwrites the back of this list with "pipe:1".
    argv.insert(argv.end(),
                {"-pix_fmt", "yuv420p", "-aspect", "4:3", "-f", "mpeg2video", tools::asFileUrl(job.output)});
    return argv;
}

} // namespace dvdencoder
