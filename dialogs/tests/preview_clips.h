// Clips for the preview tests, made with ffmpeg at test time in a private folder of the process.
#pragma once

#include "testsupport.h"

#include <wx/gdicmn.h>
#include <wx/window.h>

#include <string>

namespace preview_test
{

// The private folder of this process's clips.
testsupport::TempDir& folder();

// 10 s at 25 fps, 160x120, H.264 and stereo AAC in MP4; the picture's red level is 20 times the
// whole second it shows (0 in second 0, 80 in second 4). Made once per process.
std::string counting_clip();
// The seek fixture (testsupport::red_then_blue: red until 4 s, blue after, its only key frame at
// 0) with AAC sound, in MP4; empty when it could not be made with one key frame.
std::string red_then_blue_clip();
// 3.5 s of MPEG-2 and MP2 in MPEG-TS whose timestamps start at 10 hours.
std::string ten_hours_clip();
// A file that is no media.
std::string text_file();

// A hash of every fourth pixel across and down of the window's rectangle as shown on screen; 0
// when the window is not shown.
unsigned long preview_pixels(wxWindow* window, wxRect const& view);

} // namespace preview_test
