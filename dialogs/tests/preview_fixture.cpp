#include "preview_fixture.h"

#include "Skin.h"
#include "disc_run.h"
#include "testsupport.h"

#include <wx/image.h>

#include <cstdlib>
#include <mutex>

namespace preview_test
{

namespace
{

testsupport::TempDir& folder()
{
    static testsupport::TempDir dir("preview-test");
    return dir;
}

std::string make(std::string const& name, std::vector<std::string> args)
{
    std::string const path = folder() / name;
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(path);
    return testsupport::run_program(argv) == 0 ? path : std::string();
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

std::string const& use_bundle()
{
    static std::string bundle;
    static std::once_flag once;
    std::call_once(once, [] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string const copy = folder() / "Test.app";
        if (!disc_test::MirrorBundle(PALODREM_TEST_BUNDLE_DIR, copy)) return;
        disc_test::UseBundle(copy);
        g_skinInfo = new CSkinInfo(wxString::FromUTF8(copy + "/Contents/Resources/skin/Default"));
        bundle = copy;
    });
    return bundle;
}

int snapshot_red(std::string const& path)
{
    wxImage image;
    if (!image.LoadFile(path, wxBITMAP_TYPE_BMP)) return -1;
    return image.GetRed(image.GetWidth() / 2, image.GetHeight() / 2);
}

} // namespace preview_test
