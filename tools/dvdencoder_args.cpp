#include "dvdencoder_args.h"

#include "dvd_limits.h"
#include "toolcommon.h"

#include <algorithm>

namespace dvdencoder
{

using tools::formatNumber;

std::optional<Job> parse(const std::vector<std::string>& args, std::string* error)
{
    Job job;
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
            if (!num || !den || *num <= 0 || *den <= 0 || *num > tools::kMaxRateTerm ||
                *den > tools::kMaxRateTerm)
                return std::nullopt;
            info.rateNum = static_cast<int>(*num);
            info.rateDen = static_cast<int>(*den);
        }
    }
    if (info.width == 0 || info.height == 0 || info.rateNum == 0) return std::nullopt;
    return info;
}

std::optional<std::vector<std::string>> ffmpegArgv(const Job& job, const StreamInfo& stream,
                                                   std::string* error)
{
    const long long rateNum = stream.rateNum, rateDen = stream.rateDen;
    bool pal = rateNum == 25 * rateDen;
    bool ntsc = rateNum * 1001 == rateDen * 30000;
    if (!pal && !ntsc) {
        if (error)
            *error =
                "frame rate " + formatNumber(rateNum) + ":" + formatNumber(rateDen) + " is not a DVD rate";
        return std::nullopt;
    }
    int frameHeight = pal ? dvd::kFrameHeightPal : dvd::kFrameHeightNtsc;
    long long bitsPerSecond = std::min(job.kbitsPerSecond * 1000, dvd::kVideoMaxRateBitsPerSecond);
    std::vector<std::string> argv = {
        "ffmpeg",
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
        formatNumber(dvd::kVideoMaxRateBitsPerSecond),
        "-bufsize",
        formatNumber(dvd::kVbvBufferBits),
        "-g",
        formatNumber(static_cast<long long>(pal ? dvd::kGopFramesPal : dvd::kGopFramesNtsc)),
        "-bf",
        formatNumber(static_cast<long long>(dvd::kBFrames))};
    std::string filters;
    if (job.holdFrames > 0) filters = "tpad=stop_mode=clone:stop=" + formatNumber(job.holdFrames);
    if (stream.width != dvd::kFrameWidth || stream.height != frameHeight)
        filters += (filters.empty() ? "scale=" : ",scale=") +
                   formatNumber(static_cast<long long>(dvd::kFrameWidth)) + ":" +
                   formatNumber(static_cast<long long>(frameHeight));
    if (!filters.empty()) argv.insert(argv.end(), {"-vf", filters});
    argv.insert(argv.end(),
                {"-pix_fmt", "yuv420p", "-aspect", "4:3", "-f", "mpeg2video", tools::asFileUrl(job.output)});
    return argv;
}

} // namespace dvdencoder
