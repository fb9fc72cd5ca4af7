// Gives an MP4 file's first track the display matrix that phones write for a picture stored
// landscape and shown turned (ffmpeg reads it back as side data and turns the picture upright).
#pragma once

#include <string>

namespace testsupport
{

// Turns the first track of the MP4 file a quarter clockwise (display rotation -90 as ffprobe
// prints it) or, with clockwise false, a quarter counter-clockwise (+90). False when the file has
// no track header.
bool set_mp4_quarter_turn(std::string const& path, bool clockwise);

} // namespace testsupport
