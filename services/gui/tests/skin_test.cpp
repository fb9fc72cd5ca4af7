/*
 * Tests the skin store on small skin folders written to a temporary directory: reads with
 * defaults, the choice of the language variant, and what a failed Load leaves behind. The skin's
 * reads depend on the global g_language, so SkinFixture clears it for each test and puts it back
 * afterwards. The CSkinMgr registration test needs no picture files, because CountingItem replaces
 * LoadSkin.
 */
#include "Skin.h"

#include "Language.h"
#include "testsupport.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <string>

using testsupport::TempDir;

namespace
{

std::string Str(wxString const& s)
{
    return s.utf8_string();
}

struct SkinFixture : ::testing::Test {
    TempDir tmp;
    std::string folder = tmp / "Default";
    KVXLanguage german;
    // Taken while the fixture is built, before SetUp clears the global, so that TearDown can
    // restore it.
    KVXLanguage* savedLanguage = g_language;

    void SetUp() override
    {
        std::filesystem::create_directories(folder);
        testsupport::write_file(folder + "/skin.ini",
                                "[Main]\nName=Plain\nButton_Left=12\nWord=abc\nText=hello\n"
                                "[PopUp]\nWaitDlgSizeW=440\nTopMargin=5\nHSpacing=9\n");
        // The code alone is enough to select skin_de.ini.
        std::string code = "LANGCODE=de\n";
        german.ParseLanguageText(code.data(), code.size());
        // Plain skin.ini is read until a test sets a language.
        g_language = nullptr;
    }
    void TearDown() override { g_language = savedLanguage; }
};

} // namespace

TEST_F(SkinFixture, ReadsKeysWithDefaults)
{
    CSkinInfo skin{wxString(folder)};
    EXPECT_TRUE(skin.IsLoaded());
    EXPECT_EQ(folder, Str(skin.m_strSkinPath));
    EXPECT_EQ("Plain", Str(skin.GetName()));
    EXPECT_EQ(12, skin.GetInt("Button_Left", 0, ""));     // empty section reads "Main"
    EXPECT_EQ(12, skin.GetInt("button_left", 0, "main")); // names compare without case
    EXPECT_EQ(440, skin.GetInt("WaitDlgSizeW", 0, "PopUp"));
    EXPECT_EQ(-3, skin.GetInt("Missing", -3, ""));
    // The key exists, but "abc" is no number, so the default comes back as for a missing key.
    EXPECT_EQ(-3, skin.GetInt("Word", -3, ""));
    EXPECT_EQ("hello", Str(skin.GetString("Text", "d", "")));
    EXPECT_EQ("d", Str(skin.GetString("Nope", "d", "PopUp")));
    // Only TopMargin and HSpacing are in [PopUp]; the other four fields show the default 2.
    _SpacingInfo spacing;
    skin.GetSpacingInfo(&spacing, "PopUp");
    EXPECT_EQ(5, spacing.top);
    EXPECT_EQ(2, spacing.bottom);
    EXPECT_EQ(2, spacing.left);
    EXPECT_EQ(2, spacing.right);
    EXPECT_EQ(2, spacing.vSpacing);
    EXPECT_EQ(9, spacing.hSpacing);
}

TEST_F(SkinFixture, LanguageVariantIsPreferredWhenItExists)
{
    g_language = &german;
    CSkinInfo skin{wxString(folder)};
    // No skin_de.ini exists yet, so German reads skin.ini. Writing the variant below changes the
    // very next read, without another Load.
    EXPECT_EQ(12, skin.GetInt("Button_Left", 0, ""));
    testsupport::write_file(folder + "/skin_de.ini", "[Main]\nName=Deutsch\nButton_Left=34\n");
    EXPECT_EQ(folder + "/skin_de.ini", Str(skin.GetSkinFile()));
    EXPECT_EQ(34, skin.GetInt("Button_Left", 0, ""));
    EXPECT_EQ("Deutsch", Str(skin.GetName()));
    EXPECT_EQ(0, skin.GetInt("WaitDlgSizeW", 0, "PopUp")); // only the variant is read
    g_language = nullptr;
    EXPECT_EQ(12, skin.GetInt("Button_Left", 0, ""));
}

TEST_F(SkinFixture, LoadKeepsOrChangesTheFolder)
{
    std::filesystem::create_directories(tmp / "Nameless");
    testsupport::write_file(tmp / "Nameless/skin.ini", "[Main]\nButton_Left=7\n");
    CSkinInfo skin{wxString(folder)};
    EXPECT_FALSE(skin.Load(wxString(tmp / "Nameless")));
    EXPECT_EQ(7, skin.GetInt("Button_Left", 0, "")); // the folder was stored all the same
    // A missing folder gives false too, but here the previous folder stays in place.
    EXPECT_FALSE(skin.Load(wxString(tmp / "Missing")));
    EXPECT_EQ(tmp / "Nameless", Str(skin.m_strSkinPath));

    CSkinInfo empty{wxString(tmp / "Missing")};
    EXPECT_EQ("", Str(empty.m_strSkinPath));
    EXPECT_EQ(5, empty.GetInt("Button_Left", 5, ""));
}

TEST(SkinShipped, DefaultSkinNamesItself)
{
    // Without a language the name comes from skin.ini itself.
    g_language = nullptr;
    CSkinInfo skin{wxString(std::string(PALODREM_TEST_SOURCE_DIR) + "/../../../resources/skin/Default")};
    EXPECT_TRUE(skin.IsLoaded());
    EXPECT_EQ("Default", Str(skin.GetName()));
}

namespace
{

// An item with a preset result that counts its loads, so a test can see how far CSkinMgr::LoadSkin
// got.
struct CountingItem : CSkinItem {
    explicit CountingItem(bool ok) : m_ok(ok) {}
    bool LoadSkin(wxString const&) override
    {
        ++m_calls;
        return m_ok;
    }
    bool m_ok;
    int m_calls = 0;
};

} // namespace

TEST(SkinMgr, ItemsRegisterOnceAndLoadInOrder)
{
    CSkinMgr mgr;
    // With no items there is nothing to fail: the call just stores the folder.
    EXPECT_TRUE(mgr.LoadSkin("/skins/Default"));
    EXPECT_EQ("/skins/Default", Str(mgr.m_strCurSkinPath));
    CountingItem good(true), bad(false), later(true);
    EXPECT_TRUE(mgr.AddItem(&good));
    EXPECT_FALSE(mgr.AddItem(&good));
    EXPECT_TRUE(mgr.AddItem(&bad));
    EXPECT_TRUE(mgr.AddItem(&later));
    EXPECT_EQ(1, mgr.FindItem(&bad));
    // good loads, bad fails and ends the run, so later is not reached.
    EXPECT_FALSE(mgr.LoadSkin("/skins/Other"));
    EXPECT_EQ(1, good.m_calls);
    EXPECT_EQ(1, bad.m_calls);
    EXPECT_EQ(0, later.m_calls);
    EXPECT_TRUE(mgr.RemoveItem(&bad));
    EXPECT_FALSE(mgr.RemoveItem(&bad));
    EXPECT_EQ(-1, mgr.FindItem(&bad));
    // With bad gone the run gets to later for the first time.
    EXPECT_TRUE(mgr.LoadSkin("/skins/Other"));
    EXPECT_EQ(1, later.m_calls);
    mgr.SetSkinLibPath("/skins");
    EXPECT_EQ(-1, mgr.FindItem(&good));
}

TEST(SkinMgr, SkinListFromTheLibraryFolder)
{
    TempDir tmp;
    std::filesystem::create_directories(tmp / "Default");
    std::filesystem::create_directories(tmp / "Blue.skin");
    CSkinMgr mgr;
    mgr.SetSkinLibPath(wxString(tmp.path()));
    EXPECT_EQ(1, mgr.LoadSkinList()); // "*.*" needs a dot
    EXPECT_EQ(tmp / "Blue.skin", Str(mgr.GetSkinPath(0)));
    // An index past the end gives an empty string instead of an assertion.
    EXPECT_EQ("", Str(mgr.GetSkinPath(5)));
    mgr.Clear();
    EXPECT_EQ("", Str(mgr.GetSkinPath(0)));
}
