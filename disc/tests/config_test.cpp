// The folders of the disc jobs on the settings and cache folder of a private home.
#include "ROZUderConfig.h"

#include "AppPref.h"
#include "Settings.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

using testsupport::TempDir;

// Uses lstat, so a symbolic link reports itself and not its target. A path that cannot be read
// gives 0, a value no existing file has because the type bits are set for each kind of file; the
// tests compare with 0u to show that a folder is gone.
mode_t ModeOf(std::string const& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

class Folders : public ::testing::Test
{
  protected:
    TempDir dir{"palodrem-folders"};
    std::string bundle = dir / "Test.app";
    std::unique_ptr<CAppPref> pref;
    // Taken when the fixture is constructed, before SetUp replaces the global. TearDown puts it
    // back while pref still exists, so g_pref does not point to a destroyed object after the test.
    CAppPref* saved = g_pref;
    CROZUderConfig config;

    void SetUp() override
    {
        ASSERT_EQ(0, testsupport::run_program({"mkdir", "-p", bundle + "/Contents/MacOS",
                                               bundle + "/Contents/Resources", dir / "cache"}));
        // The private home is in place before the preferences object is built and before a setting
        // is stored; the fallback root the tests expect, cache/palodrem, lies in this test's
        // folder.
        testsupport::use_private_home(dir.path());
        pref = std::make_unique<CAppPref>((bundle + "/Contents/MacOS/Palodrem").c_str());
        g_pref = pref.get();
    }
    void TearDown() override { g_pref = saved; }

    // A failed assertion here leaves only this helper: the failure is recorded, but the calling
    // test goes on.
    void SetTemp(std::string const& value) { ASSERT_TRUE(settings::SetTemp(wxString::FromUTF8(value))); }
};

} // namespace

TEST_F(Folders, RootsFromTheSetting)
{
    EXPECT_EQ("", config.GetDvdDirectory()); // before any refresh
    std::string const root = dir / "work";
    ASSERT_EQ(0, mkdir(root.c_str(), 0755));
    // An absolute path is taken as stored, while an empty or relative one falls back to the cache
    // folder. With "work/" stored, the DVD folder therefore reads "work//dvd/".
    struct Case {
        std::string stored, root;
    } const cases[] = {
        {root, root},
        {root + "/", root + "/"}, // kept as stored: a doubled separator follows
        {"", dir / "cache/palodrem"},
        {"relative/work", dir / "cache/palodrem"},
    };
    for (Case const& c : cases) {
        SetTemp(c.stored);
        // This call comes first because it refreshes the folders: the two getters below return
        // what it worked out, and the subfolders exist on disk only after it.
        EXPECT_EQ(c.root, config.GetTempDirectory()) << c.stored;
        EXPECT_EQ(c.root + "/dvd/", config.GetDvdDirectory());
        EXPECT_EQ(c.root + "/temp/", config.GetAvcDirectory());
        EXPECT_TRUE(S_ISDIR(ModeOf(c.root + "/dvd")));
        EXPECT_EQ(0700u, ModeOf(c.root + "/temp") & 07777) << c.stored;
        EXPECT_EQ(0700u, ModeOf(c.root + "/dvd") & 07777);
    }
}

TEST_F(Folders, OnlyFoldersWeMadeAreRemovedAndLinksAreNotFollowed)
{
    std::string const root = dir / "work";
    std::string const own = dir / "users-own";
    ASSERT_EQ(0, mkdir(root.c_str(), 0755));
    ASSERT_EQ(0, mkdir(own.c_str(), 0755));
    testsupport::write_file(own + "/keep.txt", "mine");
    ASSERT_EQ(0, symlink(own.c_str(), (root + "/dvd").c_str())); // "dvd" is a link to the user's folder
    SetTemp(root);
    // Called for its effect alone: it makes the missing subfolders under the new root and notes
    // which ones it made. Here "temp" is new, but "dvd" is already taken by the link.
    config.GetTempDirectory();

    EXPECT_TRUE(S_ISLNK(ModeOf(root + "/dvd")));
    EXPECT_FALSE(config.RemoveMadeFolder("dvd"));
    EXPECT_EQ("mine", testsupport::read_file(own + "/keep.txt"));

    testsupport::write_file(root + "/temp/work.m2v", "x");
    // A link inside a folder of ours must be deleted as a link. If the removal descended through
    // it, keep.txt would be lost.
    ASSERT_EQ(0, symlink(own.c_str(), (root + "/temp/link").c_str()));
    EXPECT_TRUE(config.RemoveMadeFolder("temp"));
    EXPECT_EQ(0u, ModeOf(root + "/temp"));
    EXPECT_EQ("mine", testsupport::read_file(own + "/keep.txt"));

    // A folder of that name that was there before is the user's.
    std::string const other = dir / "other";
    ASSERT_EQ(0, testsupport::run_program({"mkdir", "-p", other + "/dvd"}));
    SetTemp(other);
    config.GetTempDirectory();
    EXPECT_FALSE(config.RemoveMadeFolder("dvd"));
    EXPECT_TRUE(S_ISDIR(ModeOf(other + "/dvd")));
    // Joined to the root, ".." would name the folder above it, so the name must be refused before
    // a path is built from it.
    EXPECT_FALSE(config.RemoveMadeFolder("..")); // only the two subfolders
}

TEST_F(Folders, OurSubfoldersAreMadeAfreshWhenTheyCannotBeUsed)
{
    std::string const root = dir / "work";
    std::string const own = dir / "users-own";
    ASSERT_EQ(0, mkdir(root.c_str(), 0755));
    ASSERT_EQ(0, mkdir(own.c_str(), 0755));
    testsupport::write_file(own + "/keep.txt", "mine");
    SetTemp(root);
    config.GetTempDirectory();

    // Our "temp" replaced by a link, our "dvd" opened to others.
    ASSERT_EQ(0, testsupport::run_program({"rm", "-r", root + "/temp"}));
    // The record still says "temp" is ours, yet the name now leads to the user's folder. The
    // refresh has to replace the link itself and leave its target untouched.
    ASSERT_EQ(0, symlink(own.c_str(), (root + "/temp").c_str()));
    ASSERT_EQ(0, chmod((root + "/dvd").c_str(), 0777));
    config.GetTempDirectory();
    EXPECT_TRUE(S_ISDIR(ModeOf(root + "/temp")));
    EXPECT_EQ(0700u, ModeOf(root + "/temp") & 07777);
    EXPECT_EQ(0700u, ModeOf(root + "/dvd") & 07777);
    EXPECT_EQ("mine", testsupport::read_file(own + "/keep.txt"));
    EXPECT_TRUE(config.RemoveMadeFolder("temp")); // the new one is recorded as ours too

    // The user's own folder of that name keeps its mode, and a link the user made stays.
    std::string const other = dir / "other";
    ASSERT_EQ(0, testsupport::run_program({"mkdir", "-p", other + "/dvd"}));
    // Set by chmod because the mode given by mkdir depends on the umask. The folder was not made
    // by the refresh, so 0777 has to survive, unlike the 0777 on our own "dvd" above.
    ASSERT_EQ(0, chmod((other + "/dvd").c_str(), 0777));
    ASSERT_EQ(0, symlink(own.c_str(), (other + "/temp").c_str()));
    SetTemp(other);
    config.GetTempDirectory();
    EXPECT_EQ(0777u, ModeOf(other + "/dvd") & 07777);
    EXPECT_TRUE(S_ISLNK(ModeOf(other + "/temp")));
}

TEST_F(Folders, RootThatIsALinkIsUsedThroughTheLink)
{
    std::string const target = dir / "real-root";
    ASSERT_EQ(0, mkdir(target.c_str(), 0700));
    ASSERT_EQ(0, symlink(target.c_str(), (dir / "root-link").c_str()));
    SetTemp(dir / "root-link");
    EXPECT_EQ(dir / "root-link", config.GetTempDirectory());
    EXPECT_TRUE(S_ISDIR(ModeOf(target + "/dvd")));
    // Links are refused for the subfolders but accepted for the root: the removal goes through
    // root-link, deletes "dvd" in the target and leaves the target itself.
    EXPECT_TRUE(config.RemoveMadeFolder("dvd"));
    EXPECT_EQ(0u, ModeOf(target + "/dvd"));
    EXPECT_TRUE(S_ISDIR(ModeOf(target)));
}

TEST_F(Folders, FileInThePlaceOfASubfolderIsLeftAlone)
{
    std::string const root = dir / "work";
    ASSERT_EQ(0, mkdir(root.c_str(), 0755));
    testsupport::write_file(root + "/temp", "a file");
    SetTemp(root);
    // One blocked name does not stop the other: "temp" stays a file, "dvd" is still made, and the
    // file is never recorded as a folder to remove.
    config.GetTempDirectory();
    EXPECT_EQ("a file", testsupport::read_file(root + "/temp"));
    EXPECT_TRUE(S_ISDIR(ModeOf(root + "/dvd")));
    EXPECT_FALSE(config.RemoveMadeFolder("temp"));
}
