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
// 12 s of 160x120 pictures that show their own time: the red level is 20 times the whole second,
// the green level 20 times the tenth of it. timed_vfr_clip: H.264 in MP4 at a variable rate, 25
// pictures a second for two seconds and about 4 for the next two, in turn, with AAC sound for its
// first `soundSeconds` (none for 0). timed_ts_clip: H.264 (x264's key frame every 250 pictures)
// and MP2 sound in MPEG-TS at 25 fps.
std::string timed_vfr_clip(int soundSeconds);
std::string timed_ts_clip();
// A file that is no media.
std::string text_file();

// A hash of every fourth pixel across and down of the window's rectangle as shown on screen; 0
// when the window is not shown.
unsigned long preview_pixels(wxWindow* window, wxRect const& view);

// The hash of what the rectangle shows once it holds still (two looks a moment apart agree), as
// after a pause the pictures already on their way are painted; 0 when it did not within seconds.
unsigned long still_preview_pixels(wxWindow* window, wxRect const& view);

} // namespace preview_test
