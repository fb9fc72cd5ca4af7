/*
 * Pins down small startup decisions without opening a window: which language is chosen, which font
 * a skin's numbers give, which pixels belong to a window's shape and where the work folders go.
 * The language and font tests walk tables with EXPECT checks, so one failing row does not hide the
 * rows after it. The shape tests query the returned region point by point. The folder tests steer
 * CROZUderConfig through environment variables, which the whole process shares, so what they set
 * must not outlast them.
 */
#include "ROZUderConfig.h"
#include "SkinFont.h"
#include "StartupLanguage.h"
#include "WindowShape.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

TEST(StartupLanguage, UnsetValues)
{
    // The marker counts as a prefix in any letter case: "UNDIFINEDxyz" matches, while "Undifine"
    // is one letter short and a leading blank spoils the match. The spelling is part of the rule,
    // so "Undefined" is an ordinary value, and so is the empty string.
    struct Case {
        char const* stored;
        bool unset;
    } const cases[] = {
        {"Undifined", true},  {"undifined", true}, {"UNDIFINEDxyz", true}, {"Undifine", false},
        {"Undefined", false}, {"", false},         {" Undifined", false},  {"English", false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.unset, startup_IsLanguageUnset(c.stored)) << c.stored;
}

TEST(StartupLanguage, SystemLanguageNames)
{
    // Only some languages survive a bracketed region: "Japanese (Japan)" gives Japanese, but
    // "German (Germany)" falls back to English, as does any name here without a match, the empty
    // one included.
    struct Case {
        char const* system;
        char const* chosen;
    } const cases[] = {
        {"Chinese (Simplified, China)", "Chinese(Simplified)"}, // the toolkit's 3.2 name
        {"Chinese (Simplified)", "Chinese(Simplified)"},
        {"chinese (simplified)", "Chinese(Simplified)"},
        {"Chinese (Traditional)", "English"},
        {"Chinese", "English"},
        {"Japanese", "Japanese"},
        {"Japanese (Japan)", "Japanese"},
        {"German (Germany)", "English"},
        {"German", "English"},
        {"Deutsch", "Deutsch"},
        {"English (U.S.)", "English"},
        {"French", "English"},
        {"", "English"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.chosen, startup_DefaultLanguage(c.system)) << c.system;
}

TEST(SkinFont, SizeWeightAndStyleRule)
{
    // The points fit a division by 7 that drops the fraction: 83 / 7 is 11.86 and gives 11, where
    // rounding would give 12. Weights below 350 are light, 350 to 600 normal and 601 upwards bold.
    // Any non-zero italic or underline value switches the style on, hence the -1 and 2.
    struct Case {
        int size, italic, underline, weight;
        int points;
        wxFontWeight fontWeight;
        wxFontStyle style;
        bool underlined;
    } const cases[] = {
        {80, 0, 0, 600, 11, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL, false},
        {80, 0, 0, 601, 11, wxFONTWEIGHT_BOLD, wxFONTSTYLE_NORMAL, false},
        {80, 0, 0, 349, 11, wxFONTWEIGHT_LIGHT, wxFONTSTYLE_NORMAL, false},
        {80, 0, 0, 350, 11, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL, false},
        {83, 0, 0, 400, 11, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL, false},
        {SKIN_FONT_DEFAULT_SIZE, 0, 0, SKIN_FONT_DEFAULT_WEIGHT, 11, wxFONTWEIGHT_LIGHT, wxFONTSTYLE_NORMAL,
         false},
        {63, 1, 1, 700, 9, wxFONTWEIGHT_BOLD, wxFONTSTYLE_ITALIC, true},
        {70, -1, 2, 400, 10, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_ITALIC, true},
    };
    for (Case const& c : cases) {
        SkinFontSpec spec = skin_FontSpec(c.size, c.italic, c.underline, c.weight);
        EXPECT_EQ(c.points, spec.pointSize) << c.size;
        EXPECT_EQ(c.fontWeight, spec.weight) << c.weight;
        EXPECT_EQ(c.style, spec.style);
        EXPECT_EQ(c.underlined, spec.underlined);
    }
}

namespace
{

// A 6 x 2 picture of grey pixels with the given key-coloured (r, g, b) pixels.
wxImage Picture(std::vector<std::pair<int, int>> const& keyed, unsigned char red = 0xFF,
                unsigned char blue = 0xFF)
{
    wxImage image(6, 2);
    image.SetRGB(wxRect(0, 0, 6, 2), 90, 90, 90);
    // Painted after the grey fill, which would otherwise wipe the key pixels out.
    for (auto [x, y] : keyed)
        image.SetRGB(x, y, red, 0, blue);
    return image;
}

} // namespace

TEST(WindowShape, KeyPixelsAreCutExactly)
{
    // Row 0: a run in the middle and one to the right edge; row 1: FE00FF stays inside.
    wxImage image = Picture({{1, 0}, {2, 0}, {4, 0}, {5, 0}});
    // One step off in red alone, so a comparison with any tolerance would cut this pixel and fail
    // the test.
    image.SetRGB(3, 1, 0xFE, 0, 0xFF);
    wxRegion region = shape_FromBackground(image, 6, 2);
    std::string rows;
    // Draws the region as text, '#' for inside and '|' after each row, so a failure shows the
    // whole shape at once.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 6; ++x)
            rows += region.Contains(x, y) == wxInRegion ? '#' : '.';
        rows += '|';
    }
    EXPECT_EQ("#..#..|######|", rows);
}

TEST(WindowShape, MenuBandAboveTheBackground)
{
    // The band is 3 high and 8 wide, the picture 6 wide below it, so the key pixel (0, 1) lands at
    // (0, 1 + 3) = (0, 4).
    wxRegion region = shape_FromBackground(Picture({{0, 1}}), 6, 2, 3, 8);
    EXPECT_EQ(wxInRegion, region.Contains(7, 0)); // the band spans the frame's width
    EXPECT_EQ(wxInRegion, region.Contains(0, 3)); // the picture's first row, moved down
    EXPECT_EQ(wxOutRegion, region.Contains(0, 4));
    EXPECT_EQ(wxOutRegion, region.Contains(6, 4)); // beyond the picture
}

TEST(WindowShape, MissingPictureKeepsTheRectangle)
{
    wxRegion region = shape_FromBackground(wxImage(), 6, 2);
    EXPECT_EQ(wxRect(0, 0, 6, 2), region.GetBox());
    EXPECT_EQ(wxRect(0, 0, 6, 2), shape_FromBackground(wxImage(3, 3), 6, 2).GetBox()); // too small
}

// The default root is made where it is named (in the test's own folder, which any account may
// write).
TEST(FolderConfig, RootsForStoredValues)
{
    testsupport::TempDir tmp;
    std::string const cache = tmp / "cache", home = tmp / "home";
    std::string const homeBefore = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    EXPECT_EQ("/data/work", CROZUderConfig::RootFor("/data/work"));
    EXPECT_EQ(cache + "/palodrem", CROZUderConfig::RootFor(""));
    EXPECT_EQ(cache + "/palodrem", CROZUderConfig::RootFor("relative/dir"));
    // A cache path that is not absolute is passed over, and the root comes from HOME instead.
    setenv("XDG_CACHE_HOME", "not-absolute", 1);
    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(home + "/.cache/palodrem", CROZUderConfig::RootFor(""));
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", homeBefore.c_str(), 1);
}

TEST(FolderConfig, EmptySettingMakesPrivateFoldersUnderTheCache)
{
    testsupport::TempDir home;
    setenv("XDG_CACHE_HOME", (home.path() + "/cache").c_str(), 1);
    CROZUderConfig config;
    // Empty until GetTempDirectory has settled the root, so the order of these calls matters.
    EXPECT_EQ("", config.GetDvdDirectory());
    std::string root = config.GetTempDirectory(); // no preferences store: the empty setting
    EXPECT_EQ(home.path() + "/cache/palodrem", root);
    EXPECT_EQ(root + "/dvd/", config.GetDvdDirectory());
    EXPECT_EQ(root + "/temp/", config.GetAvcDirectory());
    for (std::string folder : {root, root + "/dvd", root + "/temp"}) {
        struct stat st;
        // Stops the test on failure, since st would hold no result for the checks below.
        ASSERT_EQ(0, stat(folder.c_str(), &st)) << folder;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(0700u, st.st_mode & 0777) << folder;
    }
    unsetenv("XDG_CACHE_HOME");
}
