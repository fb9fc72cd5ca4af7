#include "ctt_range.h"

#include "toolcommon.h"

#include <algorithm>

namespace ctt
{
namespace
{

using tools::formatNumber;

constexpr long long kMicrosecondsPerSecond = 1'000'000;

// The value after `name` among options, or nullptr.
std::string* optionValue(std::vector<std::string>& options, const char* name)
{
    auto found = std::find(options.begin(), options.end(), name);
    return found == options.end() || found + 1 == options.end() ? nullptr : &found[1];
}

// The video chain keeps the frames of the range: its first is the first picture at or after the
// range's start (the read decoded it from a key frame before), the chain's head makes the frames
// from there, and a trim keeps the range's count.
void keepVideoRange(std::string& chain, const std::string& frameHead, const ExactRange& range)
{
    const std::string head = frameHead + ",";
    if (frameHead.empty() || chain.rfind(head, 0) != 0) return;
    std::string kept = range.fromFirstPicture ? "setpts=PTS-STARTPTS," : "";
    kept += "trim=start=" + formatMicroseconds(range.startUs) + ",setpts=PTS-STARTPTS," + head;
    if (range.frames) kept += "trim=end_frame=" + formatNumber(*range.frames) + ",";
    chain.replace(0, head.size(), kept);
}

// The sound is cut at the range's times and starts at 0, so the resampler fills with silence
// where the source's sound starts late or has gaps; its end is filled up to the picture's length.
void keepSoundRange(std::string& chain, const ExactRange& range)
{
    const std::string start = formatMicroseconds(range.startUs);
    std::string cut = "atrim=start=" + start;
    if (range.soundUs) cut += ":end=" + formatMicroseconds(range.startUs + *range.soundUs);
    chain = cut + ",asetpts=PTS-" + start + "/TB," + chain;
    if (range.soundUs) {
        const std::string length = formatMicroseconds(*range.soundUs);
        chain += ",apad=whole_dur=" + length + ",atrim=end=" + length;
    }
}

} // namespace

long long rangeFrames(const FrameGrid& grid, long long lengthUs)
{
    if (lengthUs <= 0) return 0;
    return (lengthUs * grid.framesPerStep + grid.microsecondsPerStep - 1) / grid.microsecondsPerStep;
}

long long framesMicroseconds(const FrameGrid& grid, long long frames)
{
    return (frames * grid.microsecondsPerStep + grid.framesPerStep - 1) / grid.framesPerStep;
}

std::vector<std::string> exactRangeCommand(const FfmpegPlan& plan, const ExactRange& range)
{
    std::vector<std::string> args = plan.globalOptions;
    if (plan.reportProgress) args.insert(args.end(), {"-progress", "pipe:1"});
    if (!range.fromFirstPicture) args.push_back("-copyts");
    if (range.seekUs) args.insert(args.end(), {"-ss", formatMicroseconds(*range.seekUs)});
    args.insert(args.end(), {"-i", tools::asFileUrl(plan.input)});
    for (const FfmpegOutput& file : plan.files) {
        std::vector<std::string> options = file.options;
        if (std::string* chain = optionValue(options, file.isVideo ? "-vf" : "-af")) {
            if (file.isVideo)
                keepVideoRange(*chain, file.frameHead, range);
            else
                keepSoundRange(*chain, range);
        }
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(tools::asFileUrl(file.path));
    }
    return args;
}

} // namespace ctt
