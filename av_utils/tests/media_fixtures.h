// Media fixtures for the media engine's tests, made at test time with ffmpeg's lavfi sources.
#pragma once

#include "testsupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace media_test
{

using testsupport::run_program;

// A private folder of this test process (mkdtemp), removed at exit.
const std::string& temp_dir();

// Runs "ffmpeg -nostdin -loglevel error -y ARGS... DIR/NAME" once per process and returns the
// output path (empty when ffmpeg failed).
std::string make_media(const std::string& name, const std::vector<std::string>& args);

// The fixtures.
std::string video_4x3();       // 320x240, 25 fps, 2 s, H.264 with B-frames and GOP 10, AAC audio, MP4
std::string video_16x9();      // 720x576 with 16:9 display aspect, 25 fps, 1 s, H.264 and AAC, MP4
std::string video_turned();    // 320x240 stored, to be turned 90 degrees clockwise (display matrix
                               // -90, as phones write), 25 fps, 1 s, H.264 in MP4, no audio
std::string video_no_audio();  // 320x240, 25 fps, 2 s, MPEG-4 part 2 in AVI, no audio
// Counted moments (testsupport/fields.h) at 50 a second woven into fields, 0.4 s, no audio:
std::string fields_top_first();    // 352x288, top field first, MPEG-2 coded as fields in MPEG-PS
std::string fields_bottom_first(); // 720x576 PAL DV, bottom field first
std::string audio_only();      // 2 s of MP2 audio in an MPEG-PS file
std::string many_streams_ts(); // MPEG-TS: 34 MP2 audio streams, then one MPEG-2 video stream
std::string solid_colour();    // 64x48 of the colour 0x2050C0, lossless H.264, 1 s
std::string text_file();       // a text file with a video's extension
std::string empty_file();      // an empty file with a video's extension
// The seek fixture (testsupport::red_then_blue: red until 4 s, blue after, its only key frame at
// 0) in the container of name's extension (".avi" with MPEG-4 part 2, else H.264), with AAC sound
// when asked; empty when it could not be made with one key frame.
std::string red_then_blue(const std::string& name, bool sound = false);

// Frame n of a video decoded by ffmpeg itself to packed RGB24 at its own size.
std::vector<uint8_t> reference_rgb(const std::string& video, int n);

uint64_t file_size(const std::string& path);

} // namespace media_test
