/*
 * Makes the preview tests' clips with ffmpeg in one temporary folder and hashes what a window
 * shows on screen. Clips without parameters keep their path in a function static, so they are made
 * at the first call and reused. timed_vfr_clip takes a length and encodes anew at each call.
 * still_preview_pixels repeats preview_pixels until the picture stops changing.
 */
#include "preview_clips.h"

#include "media.h"
#include "testsupport.h"
#include "wxtest.h"

#include <vector>

namespace preview_test
{

testsupport::TempDir& folder()
{
    static testsupport::TempDir dir("preview-test");
    return dir;
}

namespace
{

std::string make(std::string const& name, std::vector<std::string> args)
{
    std::string const path = folder() / name;
    // The output goes last, because ffmpeg applies options to the file that follows them.
    args.push_back(path);
    // Callers with a static path keep an empty result too, so a failed clip isn't tried again.
    return testsupport::run_ffmpeg(args) ? path : std::string();
}

} // namespace

std::string counting_clip()
{
    static std::string const path =
        make("counting.mp4",
             {"-f", "lavfi", "-i",
              "nullsrc=s=160x120:r=25:d=10,format=rgb24,geq=r='20*floor(T)':g=64:b=64,format=yuv420p", "-f",
              "lavfi", "-i", "sine=frequency=440:duration=10:sample_rate=48000", "-ac", "2", "-c:v",
              "libx264", "-preset", "ultrafast", "-g", "25", "-c:a", "aac", "-shortest"});
    return path;
}

std::string red_then_blue_clip()
{
    static std::string const path = [] {
        std::string const p = folder() / "red_then_blue.mp4";
        // One group of pictures means one key frame. The && keeps a clip that failed from being
        // measured.
        bool const made = testsupport::make_clip(p, testsupport::red_then_blue().with_sound()) &&
                          testsupport::gop_lengths(p).size() == 1;
        return made ? p : std::string();
    }();
    return path;
}

std::string ten_hours_clip()
{
    // The offset is in seconds: 36000 = 10 * 3600.
    static std::string const path =
        make("ten_hours.ts",
             {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3.5", "-f", "lavfi", "-i",
              "sine=duration=3.5", "-c:v", "mpeg2video", "-c:a", "mp2", "-output_ts_offset", "36000"});
    return path;
}

namespace
{

// At 3.48 s red is 20 * 3 = 60 and green 20 * 4 = 80. Twelve seconds keep red at 220 or less,
// within a byte.
constexpr char kTimedPicture[] =
    "nullsrc=s=160x120:r=25:d=12,format=rgb24,geq=r='20*floor(T)':g='20*floor(10*(T-floor(T)))':b=64";

std::vector<std::string> timedSound(int seconds, char const* codec)
{
    return {
        "-f",   "lavfi", "-i",  "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds),
        "-c:a", codec,   "-ac", "2"};
}

} // namespace

// The select sum keeps a picture when either term is nonzero. Picture 162, at 6.48 s, is in a
// sparse stretch (6.48 mod 4 = 2.48) and stays because 162 is a multiple of 6; picture 163 is
// dropped.
std::string timed_vfr_clip(int soundSeconds)
{
    // 25 pictures a second in the first two seconds of every four, every sixth in the others.
    std::vector<std::string> args = {"-f", "lavfi", "-i",
                                     std::string(kTimedPicture) + ",select='lt(mod(t,4),2)+not(mod(n,6))'"};
    if (soundSeconds > 0) {
        std::vector<std::string> const sound = timedSound(soundSeconds, "aac");
        args.insert(args.end(), sound.begin(), sound.end());
    }
    // A constant rate would fill the gaps left by select with repeated pictures.
    args.insert(args.end(),
                {"-fps_mode", "vfr", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast"});
    // The length is in the name, so clips with different sound don't overwrite each other.
    return make("timed_vfr" + std::to_string(soundSeconds) + ".mp4", args);
}

std::string timed_ts_clip()
{
    static std::string const path = [] {
        std::vector<std::string> args = {"-f", "lavfi", "-i", kTimedPicture};
        std::vector<std::string> const sound = timedSound(12, "mp2");
        args.insert(args.end(), sound.begin(), sound.end());
        args.insert(args.end(), {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast"});
        return make("timed.ts", args);
    }();
    return path;
}

std::string text_file()
{
    static std::string const path = [] {
        std::string const p = folder() / "notes.mp4";
        testsupport::write_file(p, "not a video\n");
        return p;
    }();
    return path;
}

unsigned long preview_pixels(wxWindow* window, wxRect const& view)
{
    // `view` must lie inside the captured image, as the pixel reads below aren't clipped.
    wxImage shot = wxtest::Capture(window);
    if (!shot.IsOk()) return 0;
    unsigned long hash = 0;
    // Multiplying by 31 makes the order of pixels count; unsigned overflow just wraps.
    for (int y = view.y; y < view.y + view.height; y += 4)
        for (int x = view.x; x < view.x + view.width; x += 4)
            hash = hash * 31 + shot.GetRed(x, y) + 7 * shot.GetGreen(x, y) + 13 * shot.GetBlue(x, y);
    return hash;
}

unsigned long still_preview_pixels(wxWindow* window, wxRect const& view)
{
    constexpr int kLookApartMs = 150, kStillWithinMs = 10000;
    unsigned long last = preview_pixels(window, view), still = 0;
    wxtest::WaitFor(
        [&] {
            wxtest::WaitFor([] { return false; }, kLookApartMs);
            unsigned long const now = preview_pixels(window, view);
            // Two equal hashes of 0, as from a window not shown, leave `still` at 0, so the
            // looking goes on until the time is up.
            if (now == last) still = now;
            last = now;
            return still != 0;
        },
        kStillWithinMs);
    return still;
}

} // namespace preview_test
