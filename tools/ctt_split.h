// Cutting a conversion's video into segments of whole output frames that ffmpeg encodes side by
// side; joined, they give the frames of one pass. Pure functions: ctt_segments.h runs them.
#pragma once

#include "ctt_args.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ctt
{

// Conversions at most this long run in one pass, in seconds.
inline constexpr long long kSplitThresholdSeconds = 20;
// Most segments of one conversion, whatever the number of cores.
inline constexpr int kMaxSegments = 8;
// Tests make short clips split: the threshold in seconds and the segment count from the
// environment, each when set to a positive whole number.
inline constexpr const char* kSplitSecondsVariable = "PALODREM_CTT_SPLIT_SECONDS";
inline constexpr const char* kSegmentsVariable = "PALODREM_CTT_SEGMENTS";
// The threads a one-pass conversion decodes and filters on, when set to a positive whole number
// (the engine sets it for conversions that run side by side). The encoder's threads stay.
inline constexpr const char* kThreadsVariable = "PALODREM_CTT_THREADS";

// The output frame rate of a video output, and how its frames group into whole microseconds.
struct FrameGrid {
    long long framesPerStep = 0;       // frames of the shortest span that lasts whole microseconds
    long long microsecondsPerStep = 0; // how long that span lasts
    int timecodeFramesPerSecond = 0;   // frames per second of the GOP time code (non-drop)
    long long gopFrames = 0;           // frames of a whole group of pictures
};
// The grid of "25" and "30000/1001"; nothing for another rate.
std::optional<FrameGrid> frameGrid(const std::string& frameRate);

// A time in ffmpeg's forms "90", "1.5", "01:30", "00:01:30.5" as microseconds; nothing for
// anything else (a sign, a unit suffix, more than six decimals).
std::optional<long long> parseTimeMicroseconds(std::string_view text);
// Microseconds as seconds with six decimals, "12.345600", "-0.040000".
std::string formatMicroseconds(long long microseconds);

// Where the ffmpeg of a segment that begins at one of the source's key frames starts: its seek
// lands on that key frame, so it decodes nothing it throws away.
struct KeyFrameStart {
    long long seekUs = 0;      // the -ss value, on the time line of the clip's own -ss
    long long originFrame = 0; // the frame of the conversion that is the segment's time 0; a
                               // whole microsecond, at most a few frames before firstFrame
};

// One segment of the video: its frames in the whole conversion. It begins a group of pictures of
// one pass: firstFrame is a whole number of groups.
struct Segment {
    long long firstFrame = 0;
    long long frames = 0;                  // 0 for the last segment: up to the end
    std::optional<KeyFrameStart> keyFrame = std::nullopt; // none: it seeks a lead-in before its first frame
};

// The frame of the conversion that is the segment's time 0: a whole microsecond, its key frame's
// origin or a lead-in before its first frame.
long long segmentOriginFrame(const FrameGrid& grid, const Segment& segment);

// The segments of a conversion of durationUs, each but the last of whole groups of pictures, or one
// segment when it is at most thresholdUs long or too short for two.
std::vector<Segment> cutSegments(const FrameGrid& grid, long long durationUs, long long thresholdUs,
                                 int segmentCount);

// The fewest frames of the grid that last whole microseconds (1 at 25 Hz, 3 at 29.97 Hz).
long long wholeMicrosecondFrames(const FrameGrid& grid);
// How long a segment's lead-in lasts: what a segment that does not begin at a key frame decodes
// and drops before its first frame.
long long leadInMicroseconds(const FrameGrid& grid);

// Cut times, chosen among keyFramesUs (rising times on the conversion's time line), that part a
// conversion of durationUs into at most segmentCount segments whose longest is as short as these
// key frames allow. Empty when none helps.
std::vector<long long> keyFrameCuts(const std::vector<long long>& keyFramesUs, long long durationUs,
                                    int segmentCount);

// The ffmpeg command line that encodes one segment of plan's video output into the file
// descriptor outputFd: it seeks to the segment's key frame, or a lead-in before the segment, lets
// the head of the video's chain (FfmpegOutput::frameHead) make the frames as in one pass, and
// keeps only the segment's frames. A segment begins a group of pictures (Segment). startUs is the
// clip start (0 when none), durationUs the clip length when one was given. rcStartBits is the
// buffer fullness the encoder assumes at the segment's first frame (ignored for the first segment,
// which starts from the video output's own).
// withSound: the same run also makes plan's sound outputs, over the whole clip, from a second
// opening of the source (its video is never decoded there).
std::vector<std::string> segmentCommand(const FfmpegPlan& plan, const FfmpegOutput& video,
                                        const FrameGrid& grid, const Segment& segment, long long startUs,
                                        std::optional<long long> durationUs, long long rcStartBits,
                                        int outputFd, bool withSound = false);

} // namespace ctt
