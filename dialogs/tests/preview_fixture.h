// What the preview and clip-editor window tests share: clips made with ffmpeg at test time and
// the application's stores over a private copy of the built bundle.
#pragma once

#include <functional>
#include <string>

namespace preview_test
{

// 10 s at 25 fps, 160x120, H.264 and stereo AAC in MP4; the picture's red level is 20 times the
// whole second it shows (0 in second 0, 80 in second 4). Made once per process.
std::string counting_clip();
// 3.5 s of MPEG-2 and MP2 in MPEG-TS whose timestamps start at 10 hours.
std::string ten_hours_clip();
// A file that is no media.
std::string text_file();

// The skin, language and preferences stores over the bundle copy (once); SDL's sound and video
// drivers set to dummy. Returns the bundle copy's folder (".../Test.app").
std::string const& use_bundle();

// The red level a BMP snapshot shows at its centre; -1 when it cannot be read.
int snapshot_red(std::string const& path);

} // namespace preview_test
