// The converter's command line (the old encoder option set) and its translation for ffmpeg.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ctt
{

// One output file of the run.
struct FfmpegOutput {
    std::string path;
    std::string shownPath;            // the name the command line gave it, for messages (path may change)
    std::vector<std::string> options; // ffmpeg's options for it, up to its file URL
    bool isVideo = false;
    std::string frameRate;         // video: "25" or "30000/1001"
    std::string frameHead;         // video: the head of its "-vf" chain, up to the filter that gives its
                                   // frames at frameRate, one a tick of the time base ("fps=RATE" but for
                                   // an interlaced source whose field rate is not the disc's, or film
                                   // timed evenly first); the chain begins with it and a comma
    long long startBufferBits = 0; // video: the buffer fullness its encoder starts from, the
                                   // "-rc_init_occupancy" among its options
};

struct FfmpegPlan {
    std::vector<std::string> argv;    // ffmpeg's command line, program name first
    std::vector<std::string> outputs; // the files ffmpeg must have written, in order
    bool reportProgress = false;      // "-@": print "|Time>>> SECONDS" lines

    // The same run in pieces, for running the video in segments (ctt_split.h).
    std::vector<std::string> globalOptions; // "ffmpeg" and its global options, without -progress
    std::string input, start, duration;     // as given; start and duration empty when absent
    bool overwrite = false;                 // "-y"
    bool loop = false;                      // "-loop"
    std::vector<FfmpegOutput> files;        // in the order of outputs
};

// How the source's pictures are scanned, which decides how its video is converted.
struct SourceScan {
    int fieldOrder = 0;   // 0 progressive, 1 top field first, 2 bottom field first (av_fields.h)
    int frameRateNum = 0; // whole frames per second: frameRateNum / frameRateDen; 0 when unknown
    int frameRateDen = 1;
    // Film carried by soft telecine: its pictures a second (filmRateNum / filmRateDen), whose times
    // the source gives by their 3:2 display; 0 for any other source.
    int filmRateNum = 0;
    int filmRateDen = 1;
    // Its frames flag their own field order, which may turn within the recording (av_stream_scan's
    // ownOrder); else each frame has the scan's.
    bool ownOrder = false;
};

// Translates the converter's arguments (without the program name) into one ffmpeg run whose
// video output is always a whole DVD frame (720x576 at 25 Hz or 720x480 at 30000/1001 Hz) within
// the DVD rate and buffer limits, from the buffer fullness the muxer gives the first picture, at
// the asked bit rate with "-qscale" as its finest quantiser, and whose audio output is AC-3 stereo
// at 48 kHz. "-loop" repeats the input without end and needs "-t" (silence made to a length from a
// shorter file). A progressive source's pictures are scaled and coded whole. An interlaced one
// gives an interlaced title that shows its fields in their time order: at the disc's field rate
// each field is scaled on its own and kept, in the scan's order (a frame flagged with the other
// order, where a recording's order changes, is moved by a row); at another rate each field
// becomes a picture of its own (in each frame's flagged order where frames flag their own or the
// scan is top first, else in the scan's), the rate is
// changed on those, and they are woven back into fields, top first. Its vertical sizes and
// offsets are whole multiples of 4 rows, so that no field's rows or chroma rows mix with the
// other's. Film carried by soft telecine keeps every picture on a PAL disc: before the rate step,
// the pictures that its repeated fields put off the film's even times are moved back onto them
// (filmTimes), and video mixed with the film keeps its own times. Returns nothing, with the reason
// in *error, when the arguments cannot be translated.
std::optional<FfmpegPlan> translate(const std::vector<std::string>& args, std::string* error,
                                    const SourceScan& scan = {});

// The filter that times film at filmRate ("24000/1001") carried by 3:2 pulldown evenly: a
// picture shown three fields of the coded rate (1.2 film pictures) after the one before, which
// its repeated field put a quarter of a coded frame late, moves back by that; every other picture
// keeps its time (film already even, and video at the coded rate, one coded frame apart). Only a
// picture's gap from the one before counts, so a segment of a conversion gives the times of one
// pass from its second picture on, and the first keeps its own.
std::string filmTimes(const std::string& filmRate);

// The coarsest coding level of withCodingLevel.
inline constexpr int kCoarsestCodingLevel = 3;
// ffmpeg's arguments (a whole command line, or an output's options) with every MPEG-2 video output
// coded at a coding level, for a stream that the level below cannot hold within the DVD's rate and
// buffer. 0 leaves them as they are. 1 takes MPEG-2's non-linear quantiser scale, whose coarsest
// step is nearly twice the linear scale's, at the same finest step; the levels above also weigh the
// coefficients with coarser matrices.
std::vector<std::string> withCodingLevel(std::vector<std::string> args, int level);

// One line of ffmpeg's -progress output: the seconds of "out_time_us=N" as the converter's
// "|Time>>> SECONDS" line; nothing for any other line.
std::optional<std::string> progressLine(const std::string& ffmpegLine);
// The N of "out_time_us=N"; nothing for any other line or a value that is no count.
std::optional<long long> progressMicroseconds(std::string_view ffmpegLine);
// The converter's "|Time>>> SECONDS" line for this many microseconds, without a line feed.
std::string timeLine(long long microseconds);

} // namespace ctt
