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
    args.push_back(path);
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
        bool const made = testsupport::make_clip(p, testsupport::red_then_blue().with_sound()) &&
                          testsupport::gop_lengths(p).size() == 1;
        return made ? p : std::string();
    }();
    return path;
}

std::string ten_hours_clip()
{
    static std::string const path =
        make("ten_hours.ts",
             {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3.5", "-f", "lavfi", "-i",
              "sine=duration=3.5", "-c:v", "mpeg2video", "-c:a", "mp2", "-output_ts_offset", "36000"});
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
    wxImage shot = wxtest::Capture(window);
    if (!shot.IsOk()) return 0;
    unsigned long hash = 0;
    for (int y = view.y; y < view.y + view.height; y += 4)
        for (int x = view.x; x < view.x + view.width; x += 4)
            hash = hash * 31 + shot.GetRed(x, y) + 7 * shot.GetGreen(x, y) + 13 * shot.GetBlue(x, y);
    return hash;
}

} // namespace preview_test
