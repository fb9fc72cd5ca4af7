/*
 * Makes small media files on demand by running ffmpeg on synthetic sources, plus two files that
 * are not media at all. A fixture puts together an argument list, make_media runs it with an
 * output inside temp_dir, and a static keeps the resulting path so that later calls reuse the
 * file. A failed ffmpeg run comes back as an empty path, which the caller has to check for. The
 * last two functions read finished files back.
 */
#include "media_fixtures.h"

#include "fields.h"
#include "media.h"
#include "mp4_rotation.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace media_test
{

namespace
{

// The name alone is the key: args count only on the first call for a name, so each recipe needs
// its own. References stay valid because map nodes never move.
const std::string& cached(const std::string& name, const std::vector<std::string>& args)
{
    static std::map<std::string, std::string> made;
    auto it = made.find(name);
    // A failure is stored too, as an empty path, so a broken recipe is not run again.
    if (it == made.end()) it = made.emplace(name, make_media(name, args)).first;
    return it->second;
}

const std::vector<std::string> kTestsrc320 = {"-f", "lavfi", "-i",
                                              "testsrc2=size=320x240:rate=25:duration=2"};
const std::vector<std::string> kSine2s = {"-f", "lavfi", "-i", "sine=frequency=440:duration=2"};

// Keeps the order of the parts, which ffmpeg depends on: inputs first, then the options of the
// output.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

const std::string& temp_dir()
{
    static testsupport::TempDir dir("avutils-test");
    return dir.path();
}

// Runs ffmpeg on each call; running once per name is up to cached or a static in the caller.
std::string make_media(const std::string& name, const std::vector<std::string>& args)
{
    std::string out = temp_dir() + "/" + name;
    std::vector<std::string> argv = args;
    // The output goes last, since ffmpeg applies options to the file that follows them.
    argv.push_back(out);
    return testsupport::run_ffmpeg(argv) ? out : std::string();
}

std::string video_4x3()
{
    return cached("v43.mp4", join({kTestsrc320,
                                   kSine2s,
                                   {"-c:v", "libx264", "-preset", "veryfast", "-bf", "2", "-g", "10",
                                    "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"}}));
}

std::string video_16x9()
{
    // setdar changes only the pixel shape: 720x576 is 5:4, so 16:9 display needs pixels of 64:45.
    return cached("v169.mp4", {"-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25:duration=1", "-f", "lavfi",
                               "-i", "sine=duration=1", "-vf", "setdar=16/9", "-c:v", "libx264", "-preset",
                               "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

std::string video_turned()
{
    // The turn is written into the finished file, so encoding and turning share one static
    // initialiser and happen once.
    static const std::string path = [] {
        std::string made =
            make_media("turned.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-c:v",
                                      "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
        return !made.empty() && testsupport::set_mp4_quarter_turn(made, true) ? made : std::string();
    }();
    return path;
}

std::string video_no_audio()
{
    return cached("noaudio.avi", join({kTestsrc320, {"-c:v", "mpeg4", "-q:v", "3"}}));
}

// Two moments make one frame: 0.4 s at 50 a second is 20 moments, hence 10 frames. Neighbour
// scaling and lowpass=off keep the lines of one field from blending with the other's.
std::string fields_top_first()
{
    // ffmpeg -f lavfi -i COUNTED_MOMENTS(50) -t 0.4 -vf scale=352:288:flags=neighbor,interlace=scan=tff
    //   (MPEG-2 coded as fields, top first)
    return cached("fields-tff.mpg",
                  {"-f", "lavfi", "-i", testsupport::counted_moments("50"), "-t", "0.4", "-vf",
                   "scale=352:288:flags=neighbor,interlace=scan=tff:lowpass=off", "-c:v", "mpeg2video",
                   "-q:v", "2", "-flags", "+ildct+ilme", "-top", "1"});
}

// Frame n holds moment 2n in its bottom lines and 2n+1 in its top ones.
std::string fields_bottom_first()
{
    // ffmpeg -f lavfi -i COUNTED_MOMENTS(50) -t 0.4 -vf scale=720:576:flags=neighbor,interlace=scan=bff
    //   (DV, bottom field first)
    return cached("fields-bff.dv", {"-f", "lavfi", "-i", testsupport::counted_moments("50"), "-t", "0.4",
                                    "-vf", "scale=720:576:flags=neighbor,interlace=scan=bff:lowpass=off",
                                    "-c:v", "dvvideo", "-pix_fmt", "yuv420p"});
}

std::string audio_only()
{
    return cached("audio.mpg", join({kSine2s, {"-c:a", "mp2", "-f", "mpeg"}}));
}

std::string many_streams_ts()
{
    // The sine must stay input 0 and the picture input 1, as the maps below name them by number.
    std::vector<std::string> args = join({kSine2s, kTestsrc320});
    // Mapping the same input repeatedly yields separate output streams, which puts the video at
    // index 34.
    for (int i = 0; i < 34; ++i) {
        args.push_back("-map");
        args.push_back("0:a");
    }
    std::vector<std::string> tail = {"-map",       "1:v",  "-c:a", "mp2", "-c:v",
                                     "mpeg2video", "-q:v", "4",    "-f",  "mpegts"};
    args.insert(args.end(), tail.begin(), tail.end());
    return cached("many.ts", args);
}

std::string solid_colour()
{
    // 4:4:4 with qp 0 avoids chroma subsampling and quantisation, so the picture stays one flat
    // colour.
    return cached("colour.mp4", {"-f", "lavfi", "-i", "color=c=0x2050C0:size=64x48:rate=25:duration=1",
                                 "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv444p"});
}

std::string text_file()
{
    std::string path = temp_dir() + "/notes.mp4";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned.
    std::ofstream(path) << "These are notes, not a video.\nSecond line.\n";
    return path;
}

std::string empty_file()
{
    std::string path = temp_dir() + "/empty.mpg";
    // Braces matter: with parentheses this would declare a variable called path and create no
    // file.
    std::ofstream{path};
    return path;
}

std::string red_then_blue(const std::string& name, bool sound)
{
    // Keyed by name only, so clips with and without sound need different names.
    static std::map<std::string, std::string> made;
    auto it = made.find(name);
    if (it != made.end()) return it->second;
    // The length test keeps size() - 4 from wrapping around on short names.
    const bool avi = name.size() > 4 && name.compare(name.size() - 4, 4, ".avi") == 0;
    testsupport::Clip clip = testsupport::red_then_blue(avi);
    if (sound) clip.with_sound();
    std::string path = temp_dir() + "/" + name;
    // One GOP means one key frame; an encoder may add another where red turns to blue, and such a
    // clip is rejected.
    if (!testsupport::make_clip(path, clip) || testsupport::gop_lengths(path).size() != 1) path.clear();
    return made.emplace(name, path).first->second;
}

// n counts from 0. The result is width * height * 3 bytes, 230400 for 320x240, or empty when
// ffmpeg fails.
std::vector<uint8_t> reference_rgb(const std::string& video, int n)
{
    std::string out = temp_dir() + "/ref" + std::to_string(n) + ".rgb";
    // The escaped comma reaches ffmpeg as part of eq(); a bare one would end the select filter
    // there.
    if (!testsupport::run_ffmpeg({"-i", video, "-vf", "select=eq(n\\," + std::to_string(n) + ")", "-frames:v",
                                  "1", "-f", "rawvideo", "-pix_fmt", "rgb24", out}))
        return {};
    std::ifstream in(out, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns 0 for a missing or unreadable file as well as an empty one, without throwing.
uint64_t file_size(const std::string& path)
{
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

} // namespace media_test
