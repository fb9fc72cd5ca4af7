// The declared keys against the bundle's config.ini, and how the typed accessors read and write
// the stored text.
#include "AppPref.h"
#include "Settings.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

namespace
{

// section -> key -> value of an INI text, keys as written.
std::map<std::string, std::map<std::string, std::string>> ReadIni(std::string const& path)
{
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::ifstream in(path);
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // The length leaves out both brackets: in "[DVDConfig]" the closing one is at index
            // 10, so 9 characters are taken from index 1.
            section = line.substr(1, line.find(']') - 1);
        } else if (std::string::size_type const eq = line.find('='); eq != std::string::npos) {
            // The split is at the first '=', so a value may contain more of them. Blanks are kept,
            // and a repeated key keeps its last value.
            sections[section][line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return sections;
}

// A bundle whose shipped file holds only `shipped`, made the store of the program.
class SettingsStore : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_tmp.path() + "/S.app/Contents/Resources");
        // The private home is set before the store is created, so the store cannot pick up the
        // settings of the user who runs the tests.
        testsupport::use_private_home(m_tmp.path());
        // Only a section header is shipped, so a key has no value until the test itself writes
        // one.
        testsupport::write_file(m_tmp.path() + "/S.app/Contents/Resources/config.ini", "[DVDConfig]\n");
        // The accessors go through the global g_pref, so the earlier store is set aside here and
        // put back in TearDown.
        m_old = g_pref;
        g_pref = new CAppPref((m_tmp.path() + "/S.app/Contents/MacOS/S").c_str());
    }
    void TearDown() override
    {
        delete g_pref;
        g_pref = m_old;
    }
    // Where the setters' values land; the file inside the bundle stays as shipped.
    std::string UserFile() { return m_tmp.path() + "/config/palodrem/config.ini"; }

    testsupport::TempDir m_tmp;
    CAppPref* m_old = nullptr;
};

} // namespace

// Every declared key is in the shipped file with its declared value, and the file holds no other.
TEST(SettingsKeys, ShippedFileHoldsExactlyTheDeclaredKeys)
{
    auto shipped = ReadIni(std::string(PALODREM_TEST_SOURCE_DIR) + "/../../resources/config.ini");
    for (settings::Key const* key : settings::AllKeys()) {
        auto section = shipped.find(key->section);
        // ASSERT rather than EXPECT, because the iterator is dereferenced right after.
        ASSERT_NE(section, shipped.end()) << key->section;
        auto value = section->second.find(key->name);
        ASSERT_NE(value, section->second.end()) << key->name;
        EXPECT_EQ(value->second, key->shipped) << key->name;
        // Flags and numbers are read from digits, so a shipped value without one could only read
        // as 0 or false.
        if (key->type != settings::Type::Text) {
            EXPECT_NE(std::string(key->shipped).find_first_of("0123456789"), std::string::npos) << key->name;
        }
        // Each matched key is taken out of the copy, so what is left at the end was never
        // declared.
        section->second.erase(value);
    }
    for (auto const& [section, keys] : shipped)
        for (auto const& [name, value] : keys)
            ADD_FAILURE() << "undeclared key " << section << "/" << name;
}

TEST_F(SettingsStore, FlagsAndNumbersReadTheLeadingDigits)
{
    struct Case {
        char const* stored;
        int number;
        bool flag;
    };
    // A number is its leading digits, with no sign or blank allowed before them, and 0 when there
    // are none or they overflow. A flag is true only when that number is exactly 1: "01" and "1x"
    // are true, "2" and "17" are not.
    Case const cases[] = {
        {"1", 1, true},   {"0", 0, false},   {"01", 1, true},           {"1x", 1, true},
        {"2", 2, false},  {"", 0, false},    {"x1", 0, false},          {" 1", 0, false},
        {"-1", 0, false}, {"17", 17, false}, {"99999999999", 0, false},
    };
    for (Case const& c : cases) {
        ASSERT_TRUE(settings::SetText(settings::kChapterMinutes, c.stored));
        ASSERT_TRUE(settings::SetText(settings::kDeleteTemp, c.stored));
        EXPECT_EQ(c.number, settings::ChapterMinutes()) << c.stored;
        EXPECT_EQ(c.flag, settings::DeleteTemp()) << c.stored;
    }
}

// A key in neither file reads as empty, not as its shipped value; so does any key without a store.
TEST_F(SettingsStore, MissingKeysReadAsEmpty)
{
    EXPECT_EQ("", settings::VideoFormat());
    EXPECT_FALSE(settings::AddChapter());
    EXPECT_EQ(0, settings::DurationSeconds());
    EXPECT_EQ("", settings::CompanyUrl());
    ASSERT_TRUE(settings::SetVideoFormat("PAL"));
    // Without a store, reads give empty text and writes report failure. The store must be back
    // before the test ends, since TearDown deletes whatever g_pref holds. The last check shows
    // that "NTSC" did not get through.
    CAppPref* const store = std::exchange(g_pref, nullptr);
    EXPECT_EQ("", settings::VideoFormat());
    EXPECT_FALSE(settings::SetVideoFormat("NTSC"));
    g_pref = store;
    EXPECT_EQ("PAL", settings::VideoFormat());
}

TEST_F(SettingsStore, WritesTheExactText)
{
    ASSERT_TRUE(settings::SetDeleteTemp(true));
    ASSERT_TRUE(settings::SetSkipMenu(false));
    ASSERT_TRUE(settings::SetChapterMinutes(120));
    ASSERT_TRUE(settings::SetLanguage("Deutsch"));
    ASSERT_TRUE(settings::SetTemp("/w"));
    // Read from the file while the store still exists, so the setters must have written it by the
    // time they return.
    auto const user = ReadIni(UserFile());
    ASSERT_EQ(1u, user.count("DVDConfig"));
    // The whole map is compared, so an extra key fails as surely as a wrong value.
    EXPECT_EQ((std::map<std::string, std::string>{{"deletetemp", "1"},
                                                  {"skipmenu", "0"},
                                                  {"chapterminutes", "120"},
                                                  {"language", "Deutsch"},
                                                  {"temp", "/w"}}),
              user.at("DVDConfig"));
}
