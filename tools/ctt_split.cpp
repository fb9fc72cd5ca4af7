#include "ctt_split.h"

#include "ctt_range.h"
#include "dvd_limits.h"
#include "toolcommon.h"

#include <algorithm>
#include <cstdio>

namespace ctt
{
namespace
{

using tools::formatNumber;
using tools::parseDecimalInteger;

// A segment after the first seeks this many steps (about 2 s) before its first frame, so the
// frame-rate filter has seen the source frame that shows at that frame's time.
constexpr long long kLeadInSteps = 2;
constexpr long long kMicrosecondsPerSecond = 1'000'000;
constexpr int kMaxDecimals = 6;

std::vector<std::string> inputPart(const FfmpegPlan& plan, const std::string& start,
                                   const std::string& duration)
{
    std::vector<std::string> args;
    if (!start.empty()) args.insert(args.end(), {"-ss", start});
    if (!duration.empty()) args.insert(args.end(), {"-t", duration});
    args.insert(args.end(), {"-i", tools::asFileUrl(plan.input)});
    return args;
}

// "HH:MM:SS:FF" of a frame number, counted without dropped frames.
bool hasSound(const FfmpegPlan& plan)
{
    return std::any_of(plan.files.begin(), plan.files.end(), [](const FfmpegOutput& file) { return !file.isVideo; });
}

std::string timecode(long long frame, int framesPerSecond)
{
    long long seconds = frame / framesPerSecond;
    char text[32];
    snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%02lld", seconds / 3600 % 24, seconds / 60 % 60,
             seconds % 60, frame % framesPerSecond);
    return text;
}

} // namespace

std::optional<FrameGrid> frameGrid(const std::string& frameRate)
{
    if (frameRate == "25") return FrameGrid{25, 1'000'000, 25, dvd::kGopFramesPal}; // 25 frames: 1 s
    if (frameRate == "30000/1001")
        return FrameGrid{30, 1'001'000, 30, dvd::kGopFramesNtsc}; // 30 frames: 1.001 s
    return std::nullopt;
}

std::optional<long long> parseTimeMicroseconds(std::string_view text)
{
    long long wholeSeconds = 0;
    for (int parts = 0;; ++parts) {
        size_t colon = text.find(':');
        if (colon == std::string_view::npos) break;
        auto value = parseDecimalInteger(text.substr(0, colon));
        if (!value || parts == 2 || *value > 1'000'000) return std::nullopt;
        wholeSeconds = wholeSeconds * 60 + *value;
        text.remove_prefix(colon + 1);
    }
    std::string_view fraction;
    if (size_t point = text.find('.'); point != std::string_view::npos) {
        fraction = text.substr(point + 1);
        text = text.substr(0, point);
        if (fraction.size() > kMaxDecimals || (!fraction.empty() && !parseDecimalInteger(fraction)))
            return std::nullopt;
    }
    auto seconds = parseDecimalInteger(text);
    if (!seconds || *seconds > 1'000'000'000) return std::nullopt;
    long long microseconds = 0;
    for (int i = 0; i < kMaxDecimals; ++i)
        microseconds = microseconds * 10 + (i < static_cast<int>(fraction.size()) ? fraction[i] - '0' : 0);
    return (wholeSeconds * 60 + *seconds) * kMicrosecondsPerSecond + microseconds;
}

std::string formatMicroseconds(long long microseconds)
{
    char text[40];
    const long long magnitude = microseconds < 0 ? -microseconds : microseconds;
    snprintf(text, sizeof text, "%s%lld.%06lld", microseconds < 0 ? "-" : "", magnitude / kMicrosecondsPerSecond,
             magnitude % kMicrosecondsPerSecond);
    return text;
}

std::vector<Segment> cutSegments(const FrameGrid& grid, long long durationUs, long long thresholdUs,
                                 int segmentCount)
{
    const long long groups = durationUs * grid.framesPerStep / grid.microsecondsPerStep / grid.gopFrames;
    if (durationUs <= thresholdUs || segmentCount < 2 || groups < 2) return {Segment{}};
    const long long groupsPerSegment = (groups + segmentCount - 1) / segmentCount;
    std::vector<Segment> segments;
    for (long long first = 0; first < groups; first += groupsPerSegment)
        segments.push_back({first * grid.gopFrames, groupsPerSegment * grid.gopFrames});
    segments.back().frames = 0;
    return segments;
}

long long wholeMicrosecondFrames(const FrameGrid& grid)
{
    long long frames = 1;
    while (frames * grid.microsecondsPerStep % grid.framesPerStep != 0)
        ++frames;
    return frames;
}

long long leadInMicroseconds(const FrameGrid& grid)
{
    return kLeadInSteps * grid.microsecondsPerStep;
}

std::vector<long long> keyFrameCuts(const std::vector<long long>& keyFramesUs, long long durationUs,
                                    int segmentCount)
{
    std::vector<long long> inside;
    for (long long key : keyFramesUs)
        if (key > 0 && key < durationUs && (inside.empty() || key > inside.back())) inside.push_back(key);
    if (segmentCount < 2 || inside.empty()) return {};
    // The fewest cuts that keep every segment within limit: each at the furthest key frame that
    // does; nothing when that takes more segments than allowed.
    auto cutsWithin = [&](long long limit) -> std::optional<std::vector<long long>> {
        std::vector<long long> cuts;
        for (long long at = 0; durationUs - at > limit;) {
            auto beyond = std::upper_bound(inside.begin(), inside.end(), at + limit);
            if (beyond == inside.begin() || *(beyond - 1) <= at ||
                static_cast<int>(cuts.size()) + 1 >= segmentCount)
                return std::nullopt;
            at = *(beyond - 1);
            cuts.push_back(at);
        }
        return cuts;
    };
    // The shortest longest segment: no cut at all always fits, an even share never beats it.
    long long infeasible = durationUs / segmentCount - 1, feasible = durationUs;
    while (feasible - infeasible > 1) {
        long long limit = infeasible + (feasible - infeasible) / 2;
        (cutsWithin(limit) ? feasible : infeasible) = limit;
    }
    return *cutsWithin(feasible);
}

long long segmentOriginFrame(const FrameGrid& grid, const Segment& segment)
{
    if (segment.keyFrame) return segment.keyFrame->originFrame;
    // A lead-in of whole steps: times every time base holds exactly.
    long long originFrame = std::max(0LL, segment.firstFrame - kLeadInSteps * grid.framesPerStep);
    return originFrame - originFrame % grid.framesPerStep;
}

std::vector<std::string> segmentCommand(const FfmpegPlan& plan, const FfmpegOutput& video,
                                        const FrameGrid& grid, const Segment& segment, long long startUs,
                                        std::optional<long long> durationUs, long long rcStartBits,
                                        int outputFd, bool withSound)
{
    std::vector<std::string> args = plan.globalOptions;
    if (plan.reportProgress) args.insert(args.end(), {"-progress", "pipe:1"});
    // The segment's time 0 lies on a whole microsecond, at or before its first frame; its seek
    // lands on the key frame it begins at, or a lead-in before it.
    const long long originFrame = segmentOriginFrame(grid, segment);
    const long long originUs = startUs + originFrame * grid.microsecondsPerStep / grid.framesPerStep;
    const long long seekUs = segment.keyFrame ? segment.keyFrame->seekUs : originUs;
    const long long leadInFrames = segment.firstFrame - originFrame;
    const bool last = segment.frames == 0;
    std::string start = plan.start, duration = last ? plan.duration : std::string();
    if (segment.firstFrame > 0) {
        start = formatMicroseconds(seekUs);
        if (last && durationUs) duration = formatMicroseconds(*durationUs - (originUs - startUs));
    }
    // The segments already fill the cores: each decodes and encodes on one thread.
    args.insert(args.end(), {"-filter_threads", "1", "-threads", "1"});
    // A seek past the segment's time 0 (to land on the key frame whatever ffmpeg's seek heuristics)
    // shifts the time line back to it.
    if (seekUs != originUs) args.insert(args.end(), {"-itsoffset", formatMicroseconds(seekUs - originUs)});
    std::vector<std::string> input = inputPart(plan, start, duration);
    args.insert(args.end(), input.begin(), input.end());
    withSound = withSound && hasSound(plan);
    if (withSound) {
        std::vector<std::string> sound = inputPart(plan, plan.start, plan.duration);
        args.insert(args.end(), sound.begin(), sound.end());
    }

    std::vector<std::string> options = {"-threads", "1", "-timecode",
                                        timecode(segment.firstFrame, grid.timecodeFramesPerSecond)};
    if (!last) options.insert(options.end(), {"-frames:v", formatNumber(segment.frames)});
    // The last of a clip of a given length ends with the clip's last frame: its read, from a seek
    // past its time 0, may run on further.
    if (last && durationUs)
        options.insert(
            options.end(),
            {"-frames:v", formatNumber(std::max(1LL, rangeFrames(grid, *durationUs) - segment.firstFrame))});
    options.insert(options.end(), video.options.begin(), video.options.end());
    // The first segment starts the stream; the others from the buffer the one before leaves.
    if (segment.firstFrame > 0) {
        auto occupancy = std::find(options.begin(), options.end(), "-rc_init_occupancy");
        if (occupancy == options.end() || occupancy + 1 == options.end())
            options.insert(options.end(), {"-rc_init_occupancy", formatNumber(rcStartBits)});
        else
            occupancy[1] = formatNumber(rcStartBits);
    }
    auto filter = std::find(options.begin(), options.end(), "-vf");
    const std::string head = video.frameHead + ",";
    if (leadInFrames > 0 && !video.frameHead.empty() && filter != options.end() &&
        filter + 1 != options.end() && filter[1].rfind(head, 0) == 0) {
        // The lead-in goes; the segment's first frame gets time 0.
        const std::string lead = formatNumber(leadInFrames);
        filter[1].insert(head.size(), "trim=start_pts=" + lead + ",setpts=PTS-" + lead + ",");
    }
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("pipe:" + formatNumber(static_cast<long long>(outputFd)));
    for (const FfmpegOutput& file : plan.files) {
        if (!withSound || file.isVideo) continue;
        // The sound comes from the second input.
        std::vector<std::string> sound = file.options;
        for (auto map = sound.begin(); map != sound.end() && map + 1 != sound.end(); ++map)
            if (*map == "-map" && map[1].rfind("0:", 0) == 0) map[1].replace(0, 1, "1");
        args.insert(args.end(), sound.begin(), sound.end());
        args.push_back(tools::asFileUrl(file.path));
    }
    return args;
}

} // namespace ctt
