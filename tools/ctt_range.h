// A kept range of a source whose seeks do not land where asked (raw streams, MPEG transport and
// program streams): one pass that reads from a point where the range's first picture can be
// decoded, and keeps exactly the range's frames, with its sound as long as them.
#pragma once

#include "ctt_args.h"
#include "ctt_split.h"

#include <optional>

namespace ctt
{

// Where that pass reads from, and what it keeps. The pictures and the sound keep the source's own
// times (ffmpeg's -copyts: after a seek in an MPEG stream, ffmpeg's shift of them depends on what
// it decodes first), unless the pictures carry none.
struct ExactRange {
    std::optional<long long> seekUs; // ffmpeg's -ss, at or before a key frame that precedes the
                                     // range; none: the source is read from its start
    long long startUs = 0;           // the range's start among the source's own times
    std::optional<long long> frames; // the range's output frames; none: up to the source's end
    std::optional<long long> soundUs; // how long the sound is made, silence filling what the
                                      // source lacks; none: as long as the source gives it
    bool fromFirstPicture = false;    // the pictures carry no times of their own: the first
                                      // decoded one is time 0 (startUs counts from it)
};

// The output frames of the grid that begin within a range of lengthUs: the first at its start,
// the last before its end.
long long rangeFrames(const FrameGrid& grid, long long lengthUs);
// How long that many frames of the grid last, in microseconds, rounded up.
long long framesMicroseconds(const FrameGrid& grid, long long frames);

// The plan's ffmpeg command line for the range: the read from range.seekUs, and the video and
// sound filters that keep the range (the head of the video's chain makes its frames from the
// range's start, the sound is cut at the same times). plan must have one video output whose
// "-vf" chain begins with its frame head (FfmpegOutput::frameHead) and a comma.
std::vector<std::string> exactRangeCommand(const FfmpegPlan& plan, const ExactRange& range);

} // namespace ctt
