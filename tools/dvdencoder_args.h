// The menu encoder's command line: "INPUT.yuv -b KBITS -f FORMAT -o OUTPUT.m2v [-hold FRAMES]".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dvdencoder
{

struct Job {
    std::string input, output;
    long long kbitsPerSecond = 0;
    long long holdFrames = 0; // frames of the last picture added after the stream's own
};

// What the encoder needs of a YUV4MPEG2 stream header.
struct StreamInfo {
    int width = 0, height = 0;
    int rateNum = 0, rateDen = 0;
};

// Reads the arguments (without the program name). The format must be an MPEG-2 one (3 generic,
// 8 DVD). Returns nothing, with the reason in *error, on anything else.
std::optional<Job> parse(const std::vector<std::string>& args, std::string* error);

// Reads the first line of a YUV4MPEG2 file ("YUV4MPEG2 W720 H576 F25:1 ..."); nothing when it is
// not one.
std::optional<StreamInfo> parseStreamHeader(std::string_view line);

// The height of the standard's DVD frame for the stream's rate: 576 at 25 Hz, else 480.
int frameHeight(const StreamInfo& stream);

// Frames of the standard's GOP for the stream's rate: 15 at 25 Hz, 18 at 30000/1001 Hz; 0 for a
// rate of no DVD.
int gopFrames(const StreamInfo& stream);

// ffmpeg's command line for a DVD menu video of the stream: MPEG-2 at the asked rate (held to the
// menu's video peak), 4:3 display, a whole DVD frame, the last picture repeated `paddedFrames`
// more times. Every GOP is closed and at most the standard's length; with frames to hold, every
// GOP is a whole one, so that the held GOPs follow whole VOBUs. Nothing, with the reason, when the
// stream's frame rate is neither 25 nor 30000/1001 Hz.
std::optional<std::vector<std::string>> ffmpegArgv(const Job& job, const StreamInfo& stream,
                                                   long long paddedFrames, std::string* error);

} // namespace dvdencoder
