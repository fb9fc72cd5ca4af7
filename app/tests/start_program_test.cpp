// The program itself, started as a user starts it, from a bundle of its own.
#include "app_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

TEST(StartProgram, FirstStartWritesItsLanguageOnceAndShowsTheWindow)
{
    AppBundle bundle("Undifined");
    fs::copy_file(fs::path(PALODREM_TEST_BUNDLE_DIR) / "Contents/MacOS/Palodrem", bundle.exePath());
    setenv("PALODREM_EXIT_AFTER_FIRST_PAINT", "1", 1);
    setenv("LANG", "ja_JP.UTF-8", 1);
    setenv("LANGUAGE", "ja_JP", 1);
    ASSERT_EQ(0, testsupport::run_program({bundle.exePath()}));
    std::string first = IniValue(bundle.config(), "DVDConfig", "language");
    EXPECT_TRUE(first == "Japanese" || first == "English") << first; // as far as the system's locales allow
    EXPECT_EQ(first, IniValue(bundle.config(), "DVDConfig", "Language"));
    EXPECT_TRUE(fs::is_directory(bundle.root() + "/cache/palodrem/dvd"));

    // A second start keeps the stored choice.
    testsupport::write_file(bundle.config(),
                            std::regex_replace(testsupport::read_file(bundle.config()),
                                               std::regex("language=[^\n]*"), "language=Deutsch"));
    ASSERT_EQ(0, testsupport::run_program({bundle.exePath()}));
    EXPECT_EQ("Deutsch", IniValue(bundle.config(), "DVDConfig", "language"));
    unsetenv("PALODREM_EXIT_AFTER_FIRST_PAINT");
}
