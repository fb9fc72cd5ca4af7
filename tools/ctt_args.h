// The converter's command line (the old encoder option set) and its translation for ffmpeg.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ctt
{

struct FfmpegPlan {
    std::vector<std::string> argv;    // ffmpeg's command line, program name first
    std::vector<std::string> outputs; // the files ffmpeg must have written, in order
    bool reportProgress = false;      // "-@": print "|Time>>> SECONDS" lines
};

// Translates the converter's arguments (without the program name) into one ffmpeg run whose
// video output is always a whole DVD frame (720x576 at 25 Hz or 720x480 at 30000/1001 Hz) within
// the DVD rate and buffer limits, and whose audio output is AC-3 stereo at 48 kHz. "-loop" repeats
// the input without end and needs "-t" (silence made to a length from a shorter file). Returns nothing,
// with the reason in *error, when the arguments cannot be translated.
std::optional<FfmpegPlan> translate(const std::vector<std::string>& args, std::string* error);

// One line of ffmpeg's -progress output: the seconds of "out_time_us=N" as the converter's
// "|Time>>> SECONDS" line; nothing for any other line.
std::optional<std::string> progressLine(const std::string& ffmpegLine);

} // namespace ctt
