/*
 * Gives dialog tests a mirrored application bundle with a private home, and offers helpers to read
 * saved settings and count coloured pixels. The constructor sets up the language, preference and
 * skin globals that dialogs read, and the destructor frees them, so two fixtures must not be alive
 * at once.
 */
#include "dialog_fixture.h"

#include "AppInfo.h"
#include "AppPref.h"
#include "Language.h"
#include "Skin.h"
#include "disc_run.h"

#include <wx/fileconf.h>
#include <wx/string.h>

#include <filesystem>

namespace fs = std::filesystem;

// m_bundle is built from m_dir, so m_dir must be declared before it.
DialogBundle::DialogBundle(std::string const& language) : m_bundle(m_dir / "Test.app")
{
    disc_test::MirrorBundle(PALODREM_TEST_BUNDLE_DIR, m_bundle);
    testsupport::use_private_home(m_dir.path());
    disc_test::UseBundle(m_bundle, language);
    // This and the skin path below dereference g_language and g_pref, so both must be set by now.
    InitAppInfo(AppLangCode(g_language->GetLanguage()));
    delete g_skinInfo;
    g_skinInfo = new CSkinInfo(g_pref->GetAppSkinDir() + "/Default");
}

DialogBundle::~DialogBundle()
{
    delete g_skinInfo;
    g_skinInfo = nullptr;
    delete g_language;
    g_language = nullptr;
    delete g_pref;
    g_pref = nullptr;
}

void DialogBundle::UseEmptyTemplateFolder()
{
    fs::path const link = resources() + "/MenuTpl";
    // The target is read before the link is removed, as it is needed for the copy. Removing the
    // link leaves the target folder untouched.
    fs::path const source = fs::read_symlink(link);
    fs::remove(link);
    fs::create_directories(link / "menus");
    fs::copy_file(source / "menus/000_nonemenu.jpg", link / "menus/000_nonemenu.jpg");
}

std::string ConfigValue(std::string const& file, std::string const& section, std::string const& key)
{
    // Opens the file afresh on each call, using no global file; a missing key gives an empty
    // string.
    wxFileConfig config(wxString(), wxString(), wxString::FromUTF8(file), wxString(),
                        wxCONFIG_USE_LOCAL_FILE);
    return config.Read("/" + section + "/" + key, wxString()).utf8_string();
}

int CountPixels(wxImage const& image, wxRect const& area,
                bool (*match)(unsigned char r, unsigned char g, unsigned char b))
{
    int count = 0;
    wxRect const inside = area.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    // GetBottom and GetRight are inclusive, hence the + 1: y 5 with height 10 gives 14, and rows 5
    // to 14 are visited. An area outside the image counts 0.
    for (int y = inside.y; y < inside.GetBottom() + 1; ++y)
        for (int x = inside.x; x < inside.GetRight() + 1; ++x)
            if (match(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y))) ++count;
    return count;
}

bool IsRed(unsigned char r, unsigned char g, unsigned char b)
{
    // White fails, because its green and blue are too high.
    return r > 170 && g < 90 && b < 90;
}

bool IsBlue(unsigned char r, unsigned char g, unsigned char b)
{
    return b > 170 && r < 90 && g < 90;
}
