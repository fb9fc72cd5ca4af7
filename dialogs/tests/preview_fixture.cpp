/*
 * Gives the clip-editor tests a one-time skin setup over a copied bundle, and reads the middle
 * pixel of a saved picture.
 */
#include "preview_fixture.h"

#include "preview_clips.h"

#include "Skin.h"
#include "disc_run.h"
#include "testsupport.h"

#include <wx/image.h>

#include <cstdlib>
#include <mutex>

namespace preview_test
{

std::string const& use_bundle()
{
    static std::string bundle;
    static std::once_flag once;
    std::call_once(once, [] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string const copy = folder() / "Test.app";
        // When the copy fails the path stays empty and the once-flag still counts as done, so
        // later calls return the empty path without a new try.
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
