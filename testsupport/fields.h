// Interlaced fixtures whose moments carry their number, and reading a video back field by field.
//
// The counter: each moment (a field of an interlaced clip) shows its number n as the Gray code
// n ^ (n >> 1) in a band of kCounterBits cells across the picture's whole width over its middle
// third, white for 1 on grey. In Gray code the cell that tells a field from the other of its frame
// changes at every field, so a deinterlacer that looks for motion sees it move.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

constexpr int kCounterBits = 12;

// A clip of counted moments at fieldRate ("50", "60000/1001") woven two to a frame, the first of
// each pair the top field when topFirst, else the bottom one, and the other way round from
// turnSeconds on when that is above 0 (a recording whose field order changes); encoded with the
// options (its container from the name). A progressive clip (interlaced false) shows one moment a
// frame at fieldRate frames a second.
struct FieldClip {
    std::string size = "720x576";
    std::string fieldRate = "50";
    bool interlaced = true;
    bool topFirst = true;
    double seconds = 2;
    double turnSeconds = 0;
    std::vector<std::string> encoding; // "-c:v", "dvvideo", ...: flagged interlaced as the codec does
    std::string detail;                // a filter over each moment at its size ("noise=alls=12:allf=t")
};
// True on success.
bool make_field_clip(std::string const& path, FieldClip const& clip);

// The lavfi source of counted moments at the rate, 192 x 108 (scale it with flags=neighbor).
std::string counted_moments(std::string const& rate);

// Film of counted pictures carried by soft telecine, as NTSC film is: 23.976 pictures a second of
// `size` (its height a multiple of 32, or mpeg2enc codes no fields to repeat), each its own counted
// moment, coded by mjpegtools' mpeg2enc with 3:2 pulldown flags (an MPEG-2 elementary stream at
// 29.97 frames a second whose pictures repeat fields), from a YUV4MPEG2 file ffmpeg makes beside
// path. With videoSeconds above 0, video at 29.97 frames a second follows for that long, its
// pictures counted on from the film's and coded without repeated fields (a sequence of its own in
// the same stream), as a recording that mixes film with video. True on success.
bool make_soft_telecine_film(std::string const& path, double seconds, std::string const& size = "192x128",
                             double videoSeconds = 0);

// The number the counter band of a grey picture shows, read along row `row` (width x height
// bytes, rows of width bytes); -1 when a cell is neither clearly black nor clearly white (a blend
// of two moments, or no counter there).
int counted_number(uint8_t const* grey, int width, int row);

// A video read back by FFmpeg, frame by frame in the order they are shown.
struct ShownFields {
    int frames = 0;
    int interlacedFrames = 0; // flagged as two fields
    int topFirstFrames = 0;   // of those, shown top field first
    std::string fieldOrder;   // the stream's, as ffprobe names it ("tt", "bb", "progressive")
    // The numbers of the fields in the order the frames' flags say they are shown (both of a
    // progressive frame, top first); -1 where unclear.
    std::vector<int> numbers;
};
// What ffprobe and ffmpeg read of the file's first video stream (each frame's flags; its top and
// bottom fields split apart and read at the counter's row); frames 0 when they cannot read it.
ShownFields shown_fields(std::string const& path);

// The distinct differences between neighbouring numbers, rising: {1} for fields that follow each
// other one by one.
std::vector<int> number_steps(std::vector<int> const& numbers);

} // namespace testsupport
