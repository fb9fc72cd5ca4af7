/*
 * Tests the preferences store and the user-folder rules it rests on, with real files, links,
 * owners and modes in temporary directories. BundleFixture lays out an application bundle and a
 * private home: a CAppPref built from the bundle's executable path takes defaults from the shipped
 * config.ini and keeps changes in the home. A store reads its files once, so a test that must see
 * what reached the disk builds a second store or reads the file itself. Cases that need another
 * account, a private group or access lists are skipped where these are not to be had.
 */
#include "AppPref.h"
#include "DiscTransport.h"
#include "IniFile.h"
#include "UserDirs.h"

#include "testsupport.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using testsupport::RunResult;
using testsupport::TempDir;

namespace
{

// Converts with the encoding for file names, so the result can be compared with paths handed to
// system calls.
std::string Str(wxString const& s)
{
    return std::string(s.fn_str());
}

// Changes the working directory for the scope of one test.
class ScopedCwd
{
  public:
    explicit ScopedCwd(std::string const& dir)
    {
        char buffer[PATH_MAX];
        // getcwd can fail, for example when the current folder has been removed; the destructor
        // then goes to "/".
        m_old = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
        EXPECT_EQ(0, chdir(dir.c_str()));
    }
    // Runs at the end of the scope, also when a fatal assertion returns early from the test, so
    // the next test starts in the old folder.
    ~ScopedCwd() { (void)chdir(m_old.c_str()); }

  private:
    std::string m_old;
};

// Resolves the links in path. The temporary directory may lie behind one, and getcwd would then
// report another spelling than the expected strings hold. A path that cannot be resolved comes
// back unchanged.
std::string RealPath(std::string const& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) != nullptr ? buffer : path;
}

// Reads the log counter, stored as the raw bytes of a uint32_t in the machine's own byte order.
// Content of any other size gives 0xFFFFFFFF, a number no test here expects, so it shows up as a
// failure.
uint32_t StoredLogNumber(std::string const& folder)
{
    std::string bytes = testsupport::read_file(folder + "/Palodrem_ctl.log");
    uint32_t n = 0xFFFFFFFF;
    if (bytes.size() == sizeof n) std::memcpy(&n, bytes.data(), sizeof n);
    return n;
}

// lstat looks at a link itself and not at its target, so the callers can tell a link from a file
// that took its place. A path that cannot be examined gives 0, which is no file type.
mode_t ModeOf(std::string const& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

using testsupport::kUnprivilegedUser;

// Every path under folder with its owner, mode and bytes, in a fixed order.
std::vector<std::string> TreeOf(std::string const& folder)
{
    std::vector<std::string> tree;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat st;
        if (lstat(entry.path().c_str(), &st) != 0) continue;
        // Only regular files are read: opening a fifo could block, and a link would give the bytes
        // of its target.
        tree.push_back(entry.path().string() + " " + std::to_string(st.st_uid) + " " +
                       std::to_string(st.st_mode) + " " +
                       (S_ISREG(st.st_mode) ? testsupport::read_file(entry.path()) : std::string()));
    }
    // The iterator promises no order; unsorted, two equal trees could compare as different.
    std::sort(tree.begin(), tree.end());
    return tree;
}

// A bundle in a private folder, <tmp>/Apps/Tool.app with its Resources folder, and a private
// home in <tmp>.
struct BundleFixture : ::testing::Test {
    // The members build on one another in the order they are declared: home comes from tmp, bundle
    // from home, and the rest from these. Moving one above its source would use a string not yet
    // constructed.
    TempDir tmp;
    std::string home = RealPath(tmp.path());
    std::string bundle = home + "/Apps/Tool.app";
    // Only a path: SetUp makes the Resources folder but no program, since CAppPref is given the
    // executable as text.
    std::string exe = bundle + "/Contents/MacOS/Tool";
    std::string resources = bundle + "/Contents/Resources";
    std::string shipped = resources + "/config.ini";
    std::string userDir = home + "/config/palodrem";
    std::string user = userDir + "/config.ini";
    std::string state = home + "/state/palodrem";
    void SetUp() override
    {
        std::filesystem::create_directories(resources);
        // The expected paths above depend on this call, which puts the settings under home/config
        // and the state under home/state.
        testsupport::use_private_home(home);
    }
};

} // namespace

TEST_F(BundleFixture, FoldersComeFromTheExecutablesBundleWhateverTheWorkingDirectory)
{
    // With "/" as working directory, a folder taken from there instead of from the part of exe up
    // to Tool.app would show at once.
    ScopedCwd elsewhere("/");
    CAppPref pref(exe.c_str());
    EXPECT_EQ(bundle, Str(pref.GetAppDir()));
    EXPECT_STREQ("Tool.app", pref.GetBundleName());
    EXPECT_EQ(bundle + "/help", Str(pref.GetAppHelpDir()));
    EXPECT_EQ(bundle + "/Contents/Resources/skin", Str(pref.GetAppSkinDir()));
    EXPECT_EQ(resources, Str(pref.GetAppResourcesDir()));
    EXPECT_EQ(resources, Str(pref.GetAppLangDir()));
    EXPECT_EQ(resources + "/MenuTpl", Str(pref.GetAppMenuTplDir()));
    EXPECT_EQ(resources + "/profile", Str(pref.GetAppProfileDir()));
    // The gpcb names are globals and not members of the store; they are compared after GetAppDir
    // has run above.
    EXPECT_EQ(bundle + "/Contents/MacOS/dvdinformation", gpcbEXEC_FILENAME);
    // The exchange files are the user's own, never in the bundle.
    std::string const exchange = RozUderToolsExchangeDir();
    ASSERT_FALSE(exchange.empty());
    EXPECT_EQ(exchange + "/interface.par", gpcbPARAM_FILENAME);
    EXPECT_EQ(exchange + "/share.shm", gpcbSHRMEM_STRING_FILE);
    EXPECT_EQ(exchange + "/lock.lock", gpcbLOCK_FILE);
    struct stat st;
    ASSERT_EQ(0, lstat(exchange.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The owner alone may enter the folder, which keeps the lock and the shared files in it out of
    // other accounts' reach.
    EXPECT_EQ(0700u, st.st_mode & 0777);
    // So are the logs, in the state folder.
    EXPECT_EQ(state + "/Palodrem_Cmd_0.log", gpcbLOG_FILE_NAME_CMD);
    EXPECT_EQ(state + "/Palodrem_ui_0.log", gpcbLOG_FILE_NAME_UI);
    EXPECT_EQ(0700u, ModeOf(state) & 0777);
    // The counter file belongs to the state folder too, so a start adds no file to the bundle.
    EXPECT_FALSE(std::filesystem::exists(resources + "/Palodrem_ctl.log"));
}

TEST_F(BundleFixture, RelativeExecutablePathIsTakenFromTheStartFolder)
{
    // A pointer lets the store outlive the scope of its start folder: it is built while Apps is
    // the working directory and asked after the move to "/". Resolving the relative path as late
    // as GetAppDir would give a folder under "/".
    CAppPref* pref;
    {
        ScopedCwd start(RealPath(tmp.path()) + "/Apps");
        pref = new CAppPref("Tool.app/Contents/MacOS/Tool");
    }
    ScopedCwd later("/");
    EXPECT_EQ(bundle, Str(pref->GetAppDir()));
    delete pref;
}

TEST_F(BundleFixture, PathWithoutBundleGivesWorkingDirectoryAndDefaultName)
{
    ScopedCwd here(RealPath(tmp.path()));
    // No folder in this path ends in ".app", so the bundle is assumed in the working directory
    // under its default name.
    CAppPref pref("/usr/local/bin/palodrem");
    EXPECT_STREQ("Palodrem.app", pref.GetBundleName());
    EXPECT_EQ(RealPath(tmp.path()) + "/Palodrem.app", Str(pref.GetAppDir()));
}

TEST_F(BundleFixture, SecondGetAppDirDoesNotAdvanceTheLogCounter)
{
    {
        // The first store writes number 0. The repeated call must return the same folder without
        // counting again, or one start would use up two log numbers.
        CAppPref pref(exe.c_str());
        std::string first = Str(pref.GetAppDir());
        EXPECT_EQ(first, Str(pref.GetAppDir()));
        EXPECT_EQ(0u, StoredLogNumber(state));
    }
    // A new store stands for the next start of the program and takes number 1.
    CAppPref again(exe.c_str());
    again.GetAppDir();
    EXPECT_EQ(1u, StoredLogNumber(state));
}

// Runs a real program copied into a bundle. The probe passes null as its path, so the store has to
// find the running executable by itself, here below a folder with a space in its name.
TEST(AppPrefProbe, ProgramInsideABundleFindsItFromAnyWorkingDirectory)
{
    TempDir tmp;
    std::string bundle = RealPath(tmp.path()) + "/Some Folder/Probe.app";
    std::filesystem::create_directories(bundle + "/Contents/MacOS");
    std::filesystem::create_directories(bundle + "/Contents/Resources");
    ASSERT_EQ(0, testsupport::run_capture({"cp", APPPREF_PROBE, bundle + "/Contents/MacOS/probe"}).exitCode);
    for (std::string cwd : {std::string("/"), RealPath(tmp.path()), bundle + "/Contents/MacOS"}) {
        // The program is started by its full path while the working directory varies, so the
        // folder printed can only be right if it does not depend on that directory.
        RunResult r = testsupport::run_capture({bundle + "/Contents/MacOS/probe"},
                                               testsupport::RunOptions::in_folder(cwd));
        EXPECT_EQ(0, r.exitCode);
        EXPECT_EQ(bundle + "\n", r.out) << "working directory " << cwd;
    }
}

TEST_F(BundleFixture, KeysAndSectionsCompareWithoutCase)
{
    testsupport::write_file(shipped, "[DVDConfig]\nlanguage=English\nvideoformat=PAL\n");
    CAppPref pref(exe.c_str());
    // "Language" matches the shipped "language", so the existing entry gets the new value.
    // Appending a second entry would leave two spellings of one key in the file.
    EXPECT_TRUE(pref.PutString("Language", "Deutsch", "DVDConfig"));
    EXPECT_EQ("Deutsch", Str(pref.GetString("language", "DVDConfig", "")));
    EXPECT_EQ("Deutsch", Str(pref.GetString("LANGUAGE", "dvdconfig", "")));
    std::string text = testsupport::read_file(user);
    EXPECT_NE(std::string::npos, text.find("language=Deutsch")) << text; // the file's spelling stays
    EXPECT_EQ(std::string::npos, text.find("Language=")) << text;
    // A key that was not set keeps its shipped value after the save.
    EXPECT_EQ("PAL", Str(pref.GetString("videoformat", "DVDConfig", "")));
}

TEST_F(BundleFixture, MissingFileSectionOrKeyGivesTheDefault)
{
    CAppPref pref(exe.c_str());
    // Neither the shipped nor the user's file exists here, so each read falls through to the
    // default passed with it.
    EXPECT_EQ("", Str(pref.GetString("temp", "DVDConfig", "")));
    EXPECT_EQ("dflt", Str(pref.GetString("temp", "DVDConfig", "dflt")));
    EXPECT_EQ(7, pref.GetInt("chapterminutes", "DVDConfig", 7));
    testsupport::write_file(shipped, "[Other]\ntemp=/x\n");
    EXPECT_EQ("dflt", Str(pref.GetString("temp", "DVDConfig", "dflt")));
    EXPECT_EQ("dflt", Str(pref.GetString("nokey", "Other", "dflt")));
}

// The bundle is read-only: a fresh home starts from its values, and a change is the user's.
TEST_F(BundleFixture, FreshHomeStartsFromTheShippedFileAndChangesAreTheUsersOnly)
{
    std::string const defaults = "; shipped\n[DVDConfig]\nvideoformat=NTSC\nlanguage=Undifined\n";
    testsupport::write_file(shipped, defaults);
    // For an account other than root, a save that went into the bundle would now fail.
    ASSERT_EQ(0, testsupport::run_capture({"chmod", "-R", "a-w", bundle}).exitCode);
    {
        CAppPref pref(exe.c_str());
        EXPECT_EQ("NTSC", Str(pref.GetString("videoformat", "DVDConfig", "")));
        // The comment line "; shipped" is there as well, so the file is a copy of the bytes and
        // not a rewrite of the parsed keys.
        EXPECT_EQ(defaults, testsupport::read_file(user)); // made whole at the first read
        EXPECT_EQ(0700u, ModeOf(userDir) & 0777);
        EXPECT_EQ(0600u, ModeOf(user) & 0777);
        EXPECT_TRUE(pref.PutString("videoformat", "PAL", "DVDConfig"));
        EXPECT_TRUE(pref.PutInt("chapterminutes", 5, "DVDConfig"));
        EXPECT_EQ("PAL", Str(pref.GetString("videoformat", "DVDConfig", "")));
    }
    EXPECT_EQ(defaults, testsupport::read_file(shipped));
    EXPECT_EQ(0600u, ModeOf(user) & 0777);
    EXPECT_EQ(std::vector<std::string>{"config.ini"}, testsupport::list_folder(userDir)); // no temporary left
    // A second store reads the file anew, which shows that the values reached the disk and not
    // just the first store's memory.
    CAppPref next(exe.c_str());
    EXPECT_EQ("PAL", Str(next.GetString("videoformat", "DVDConfig", "")));
    EXPECT_EQ(5, next.GetInt("chapterminutes", "DVDConfig", 0));
    // Another home starts from the shipped values again.
    testsupport::use_private_home(home + "/other");
    CAppPref other(exe.c_str());
    EXPECT_EQ("NTSC", Str(other.GetString("videoformat", "DVDConfig", "")));
    // The folders must be writable again before the temporary directory can be removed.
    ASSERT_EQ(0, testsupport::run_capture({"chmod", "-R", "u+w", bundle}).exitCode);
}

TEST_F(BundleFixture, KeyMissingFromTheUsersFileTakesTheShippedValue)
{
    testsupport::write_file(shipped,
                            "[DVDConfig]\nvideoformat=NTSC\nlanguage=English\n[LinkStuff]\nCopyRight=(C)\n");
    // A user's file that exists already is not completed from the shipped one; a key it lacks is
    // looked up there when it is read.
    testsupport::write_file_in_tree(user, "[DVDConfig]\nlanguage=Deutsch\n");
    CAppPref pref(exe.c_str());
    EXPECT_EQ("Deutsch", Str(pref.GetString("language", "DVDConfig", "")));
    EXPECT_EQ("NTSC", Str(pref.GetString("videoformat", "DVDConfig", "")));
    EXPECT_EQ("(C)", Str(pref.GetString("CopyRight", "LinkStuff", ""))); // a whole section missing
    EXPECT_EQ("x", Str(pref.GetString("nothing", "DVDConfig", "x")));
    EXPECT_TRUE(pref.PutString("temp", "/w", "DVDConfig"));
    EXPECT_EQ("NTSC", Str(pref.GetString("videoformat", "DVDConfig", "")));
    // The save adds just the key that was set. Values borrowed from the shipped file stay out of
    // the user's, so these keys go on following the shipped file.
    EXPECT_EQ("[DVDConfig]\nlanguage=Deutsch\ntemp=/w\n", testsupport::read_file(user));
}

TEST_F(BundleFixture, FirstWriteCreatesAPrivateFileAndValuesAreNotExpanded)
{
    CAppPref pref(exe.c_str());
    // The dollar sign must survive both the save and the read; expanding it would store one
    // account's path instead of the text that was set.
    EXPECT_TRUE(pref.PutString("temp", "$HOME/work", "DVDConfig"));
    EXPECT_EQ(0600u, ModeOf(user) & 0777);
    EXPECT_EQ(0700u, ModeOf(userDir) & 0777);
    // Without a shipped file the write starts the user's file from nothing and does not create one
    // in the bundle.
    EXPECT_FALSE(std::filesystem::exists(shipped));
    EXPECT_EQ("$HOME/work", Str(pref.GetString("temp", "DVDConfig", "")));
}

TEST_F(BundleFixture, LinkAtTheUsersFileIsReplacedNeverWrittenThrough)
{
    std::string const outside = home + "/outside.ini";
    testsupport::write_file(outside, "[DVDConfig]\nlanguage=English\n");
    std::filesystem::create_directories(userDir);
    std::filesystem::create_symlink(outside, user);
    CAppPref pref(exe.c_str());
    EXPECT_TRUE(pref.PutString("language", "Deutsch", "DVDConfig"));
    // The link's target is untouched: the save put a regular file where the link was, as the lstat
    // mode below confirms.
    EXPECT_EQ("[DVDConfig]\nlanguage=English\n", testsupport::read_file(outside));
    EXPECT_TRUE(S_ISREG(ModeOf(user)));
    EXPECT_EQ(0600u, ModeOf(user) & 0777);
    EXPECT_EQ("Deutsch", Str(pref.GetString("language", "DVDConfig", "")));
}

// The session keeps what it set; the user is told once.
TEST_F(BundleFixture, UnusableSettingsFolderFailsTheSaveAndTheSessionKeepsTheValue)
{
    testsupport::write_file(shipped, "[DVDConfig]\nlanguage=English\n");
    std::filesystem::create_directories(home + "/config");
    // A plain file where the folder belongs makes each save fail, even for root, whom permission
    // bits would not stop.
    testsupport::write_file(userDir, "not a folder");
    CAppPref pref(exe.c_str());
    std::vector<std::string> told;
    pref.SetUnsavedHandler([&](wxString const& file) { told.push_back(Str(file)); });
    EXPECT_EQ("English", Str(pref.GetString("language", "DVDConfig", "")));
    // Reading alone has reported nothing so far. The first failed save below calls the handler and
    // the second stays silent, which leaves one entry in told.
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(pref.PutString("language", "Deutsch", "DVDConfig"));
    EXPECT_FALSE(pref.PutString("videoformat", "PAL", "DVDConfig"));
    EXPECT_EQ("Deutsch", Str(pref.GetString("language", "DVDConfig", "")));
    EXPECT_EQ("PAL", Str(pref.GetString("videoformat", "DVDConfig", "")));
    // The handler gets the full path of the settings file, not that of the folder that caused the
    // failure.
    EXPECT_EQ(std::vector<std::string>{user}, told);
    EXPECT_EQ("[DVDConfig]\nlanguage=English\n", testsupport::read_file(shipped));
    EXPECT_EQ("not a folder", testsupport::read_file(userDir));
}

// What is at the user's path but is no file to read: the session runs on the shipped values and
// on what it sets itself, the user is told once, and the thing stays as it was.
TEST_F(BundleFixture, UserFileThatCannotBeReadIsNeverSavedOver)
{
    testsupport::write_file(shipped, "[DVDConfig]\nlanguage=English\nvideoformat=NTSC\n");
    // Each case needs another check before reading: a plain open of the fifo would wait for a
    // writer, /dev/zero has no end, the dangling link looks like a missing file to a call that
    // follows it, and the last file is one byte over INI_MAX_BYTES.
    struct Case {
        char const* name;
        // The makers capture nothing, so a plain function pointer holds them, and they return void
        // because ASSERT_EQ needs that.
        void (*make)(std::string const& path);
    } const cases[] = {
        {"folder", [](std::string const& p) { ASSERT_EQ(0, mkdir(p.c_str(), 0700)); }},
        {"fifo", [](std::string const& p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0600)); }},
        {"device", [](std::string const& p) { ASSERT_EQ(0, symlink("/dev/zero", p.c_str())); }},
        {"dangling link",
         [](std::string const& p) { ASSERT_EQ(0, symlink("/nowhere/config.ini", p.c_str())); }},
        {"big",
         [](std::string const& p) {
             // The file begins with a valid setting, and truncate then lengthens it with zero
             // bytes. If the store read it in spite of its size, the first check would find PAL
             // instead of the shipped NTSC.
             testsupport::write_file(p, "[DVDConfig]\nvideoformat=PAL\n");
             ASSERT_EQ(0, truncate(p.c_str(), INI_MAX_BYTES + 1));
         }},
    };
    for (Case const& c : cases) {
        std::string const caseHome = home + "/" + c.name;
        testsupport::use_private_home(caseHome);
        std::string const folder = caseHome + "/config/palodrem", file = folder + "/config.ini";
        std::filesystem::create_directories(folder);
        c.make(file);
        struct stat before;
        ASSERT_EQ(0, lstat(file.c_str(), &before));

        CAppPref pref(exe.c_str());
        std::vector<std::string> told;
        pref.SetUnsavedHandler([&](wxString const& path) { told.push_back(Str(path)); });
        EXPECT_EQ("NTSC", Str(pref.GetString("videoformat", "DVDConfig", ""))) << c.name;
        // In contrast to an unusable folder, this is reported at the first read, since it is then
        // known that nothing will be saved.
        EXPECT_EQ(std::vector<std::string>{file}, told) << c.name;
        EXPECT_FALSE(pref.PutString("videoformat", "PAL", "DVDConfig")) << c.name;
        EXPECT_FALSE(pref.PutString("language", "Deutsch", "DVDConfig")) << c.name;
        EXPECT_EQ("PAL", Str(pref.GetString("videoformat", "DVDConfig", ""))) << c.name;
        EXPECT_EQ("Deutsch", Str(pref.GetString("language", "DVDConfig", ""))) << c.name;
        // The two refused saves have not called the handler again.
        EXPECT_EQ(1u, told.size()) << c.name;

        struct stat after;
        ASSERT_EQ(0, lstat(file.c_str(), &after)) << c.name;
        // The same inode, mode and size show that the object was neither replaced nor written.
        // lstat was used both times, so for the link cases this is about the link itself.
        EXPECT_EQ(before.st_ino, after.st_ino) << c.name;
        EXPECT_EQ(before.st_mode, after.st_mode) << c.name;
        EXPECT_EQ(before.st_size, after.st_size) << c.name;
        EXPECT_EQ(std::vector<std::string>{"config.ini"}, testsupport::list_folder(folder)) << c.name;
    }
    testsupport::use_private_home(home);
}

// Root started with a user's HOME (here nobody's): the store reads the user's settings but makes
// and writes nothing in that home, keeps what it sets for the session and tells once; the user
// then reads and saves their settings as before.
TEST_F(BundleFixture, AnotherAccountsHomeIsReadButNothingIsMadeOrWrittenThere)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root can start with another account's home";
    testsupport::write_file(shipped, "[DVDConfig]\nlanguage=English\nvideoformat=NTSC\n");
    ASSERT_EQ(0, chmod(home.c_str(), 0755)); // the user reaches the bundle and their home
    struct Case {
        char const* name;
        char const* settings; // the user's file; null: none, nor its folders
        char const* stored;   // what it gives for videoformat
    } const cases[] = {
        {"fresh", nullptr, "NTSC"},
        {"settings", "[DVDConfig]\nvideoformat=PAL\n", "PAL"},
    };
    for (Case const& c : cases) {
        std::string const userHome = home + "/" + c.name, file = userHome + "/config/palodrem/config.ini";
        std::filesystem::create_directories(userHome);
        if (c.settings) testsupport::write_file_in_tree(file, c.settings);
        ASSERT_EQ(0, testsupport::run_program({"chown", "-R", "65534:65534", userHome}));
        ASSERT_EQ(0, chmod(userHome.c_str(), 0700));
        testsupport::use_private_home(userHome);
        // Taken after the ownership and mode are set, so that a difference found later can only
        // come from what the store did.
        std::vector<std::string> const before = TreeOf(userHome);
        {
            CAppPref pref(exe.c_str());
            std::vector<std::string> told;
            pref.SetUnsavedHandler([&](wxString const& path) { told.push_back(Str(path)); });
            pref.GetAppDir();
            EXPECT_STREQ("", gpcbLOG_FILE_NAME_CMD) << c.name; // no state folder of root's there
            EXPECT_EQ(c.stored, Str(pref.GetString("videoformat", "DVDConfig", ""))) << c.name;
            EXPECT_FALSE(pref.PutString("videoformat", "SECAM", "DVDConfig")) << c.name;
            EXPECT_FALSE(pref.PutString("language", "Deutsch", "DVDConfig")) << c.name;
            EXPECT_EQ("SECAM", Str(pref.GetString("videoformat", "DVDConfig", ""))) << c.name;
            EXPECT_EQ(std::vector<std::string>{file}, told) << c.name;
        }
        // Owners, modes and bytes are compared, so an added folder, a changed owner or a rewritten
        // file in the user's home would all show.
        EXPECT_EQ(before, TreeOf(userHome)) << c.name;

        // The second half runs as the user. What comes back is an int, so each step that fails has
        // a number of its own, which the message below explains.
        int const code = testsupport::as_unprivileged([&] {
            CAppPref pref(exe.c_str());
            if (Str(pref.GetString("videoformat", "DVDConfig", "")) != c.stored) return 3;
            return pref.PutString("videoformat", "SECAM", "DVDConfig") ? 0 : 4;
        });
        EXPECT_EQ(code, 0) << c.name << ": 126 not the user; 3 not read; 4 not saved";
        std::string saved;
        // The bytes are parsed directly and not through a CAppPref, whose shipped defaults or
        // session values could hide a save that did not happen.
        EXPECT_TRUE(IniText(testsupport::read_file(file)).Find("DVDConfig", "videoformat", saved));
        EXPECT_EQ("SECAM", saved) << c.name;
        struct stat st;
        ASSERT_EQ(0, lstat(file.c_str(), &st)) << c.name;
        // The settings file must be the user's own: one left behind by root would stand in the way
        // of later saves.
        EXPECT_EQ(kUnprivilegedUser, st.st_uid) << c.name;
    }
    testsupport::use_private_home(home);
}

// Settings and state folders linked into the user's dotfiles: followed into a folder of the
// user's own that no other account can write, through links of the user's alone, where the
// settings file is made and kept and the logs are written; otherwise refused, with the reason on
// standard error, and nothing is written in what the links lead to.
struct LinkedLayout {
    char const* name;
    mode_t mode;         // of the folders linked to
    bool otherAccount;   // they are nobody's
    bool othersGroup;    // their group is nobody's, not the user's private group
    bool othersLinks;    // the links are nobody's
    bool hop;            // each link leads to a second link beside its folder
    bool othersHop;      // that second link is nobody's
    char const* refusal; // "" followed; "@" stands for the second link
};

// The first three layouts are followed and the others refused. OwnPrivateGroupWrites and
// GroupWritable have the same mode 0775; what separates them is whether the folder's group is the
// user's private one. The last row differs from OwnThroughASecondLink just in the owner of the
// second link.
LinkedLayout const kLinkedLayouts[] = {
    {"Own", 0755, false, false, false, false, false, ""},
    {"OwnPrivateGroupWrites", 0775, false, false, false, false, false, ""},
    {"OwnThroughASecondLink", 0755, false, false, false, true, false, ""},
    {"AnotherAccounts", 0755, true, false, false, false, false, " is a link to a folder of another account"},
    {"WorldWritable", 0777, false, false, false, false, false, " can be written by other accounts"},
    {"GroupWritable", 0775, false, true, false, false, false, " can be written by other accounts"},
    {"LinkedByAnotherAccount", 0755, false, false, true, false, false, " is a link of another account"},
    {"ThroughALinkOfAnotherAccount", 0755, false, false, false, true, true,
     " leads through @, a link of another account"},
};

// googletest finds this function through the argument's type and prints the row's name in messages
// instead of its raw bytes.
void PrintTo(LinkedLayout const& layout, std::ostream* out)
{
    *out << layout.name;
}

// WithParamInterface adds the layout to the ordinary fixture, so bundle, home and the other paths
// are available in a parameterised test.
class LinkedFolders : public BundleFixture, public ::testing::WithParamInterface<LinkedLayout>
{
};

TEST_P(LinkedFolders, AreFollowedOnlyIntoAFolderOfTheUsersAlone)
{
    LinkedLayout const& c = GetParam();
    if ((c.otherAccount || c.othersGroup || c.othersLinks || c.othersHop) && geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder or a link to another account or group";
    // True for the rows whose folder the group may write and everyone else may not, with the group
    // left as the user's own: 0775 counts, 0777 does not. Such a folder is acceptable only if the
    // group is private, so on an account with a shared primary group the expected result would not
    // hold.
    bool const groupWrites = (c.mode & S_IWGRP) && !(c.mode & S_IWOTH) && !c.othersGroup;
    if (groupWrites && !IsPrivateGroup(getegid())) GTEST_SKIP() << "the user's group is not theirs alone";
    testsupport::write_file(shipped, "[DVDConfig]\nlanguage=English\nvideoformat=NTSC\n");
    std::string const dotfiles = home + "/dotfiles";
    std::string const configLink = home + "/config/palodrem", stateLink = home + "/state/palodrem";
    std::string const configHop = dotfiles + "/palodrem-link", stateHop = dotfiles + "/state-link";
    for (std::string const& folder : {dotfiles + "/palodrem", dotfiles + "/state"}) {
        std::filesystem::create_directories(folder);
        ASSERT_EQ(0, chmod(folder.c_str(), c.mode));
        if (c.otherAccount || c.othersGroup) {
            // This branch runs only as root because of the skip above, so 0 is the running
            // account. GroupWritable thus keeps its owner and changes just the group.
            uid_t const owner = c.otherAccount ? kUnprivilegedUser : 0;
            ASSERT_EQ(0, chown(folder.c_str(), owner, kUnprivilegedUser));
        }
    }
    std::filesystem::create_directories(home + "/config");
    std::filesystem::create_directories(home + "/state");
    // A relative target counts from the folder that holds the link: "../dotfiles" leads from
    // home/config to home/dotfiles.
    std::filesystem::create_symlink(c.hop ? "../dotfiles/palodrem-link" : "../dotfiles/palodrem", configLink);
    std::filesystem::create_symlink(c.hop ? "../dotfiles/state-link" : "../dotfiles/state", stateLink);
    if (c.hop) {
        std::filesystem::create_symlink("palodrem", configHop);
        std::filesystem::create_symlink("state", stateHop);
    }
    for (std::string const& link : {configLink, stateLink, configHop, stateHop}) {
        // othersLinks gives away the two links in the home and othersHop the two beside the
        // folders. The second pair exists only in rows with hop, so a row that sets othersHop must
        // set hop too.
        bool const nobodys = (c.othersLinks && (link == configLink || link == stateLink)) ||
                             (c.othersHop && (link == configHop || link == stateHop));
        if (nobodys) {
            // lchown changes the link itself; chown would follow it and give away the folder
            // behind it instead.
            ASSERT_EQ(0, lchown(link.c_str(), kUnprivilegedUser, kUnprivilegedUser));
        }
    }
    // Settings and state each have their own second link, so one row text serves both: "@" becomes
    // the palodrem-link path for the settings and the state-link path for the logs.
    auto refusal = [&c](std::string const& hop) {
        std::string why = c.refusal;
        if (std::string::size_type const at = why.find('@'); at != std::string::npos) why.replace(at, 1, hop);
        return why;
    };

    std::vector<std::string> told;
    bool saved = false;
    // The reasons go to standard error. The store lives in a block that ends before the capture
    // does, so anything printed while it is destroyed is caught too.
    testing::internal::CaptureStderr();
    {
        CAppPref pref(exe.c_str());
        pref.SetUnsavedHandler([&](wxString const& path) { told.push_back(Str(path)); });
        pref.GetAppDir();
        EXPECT_EQ("NTSC", Str(pref.GetString("videoformat", "DVDConfig", "")));
        // The first start makes the settings file where the link leads.
        EXPECT_EQ(*c.refusal == '\0', std::filesystem::exists(dotfiles + "/palodrem/config.ini"));
        saved = pref.PutString("videoformat", "PAL", "DVDConfig");
        // Holds for both outcomes: after a refused save the session still answers with the value
        // it was given.
        EXPECT_EQ("PAL", Str(pref.GetString("videoformat", "DVDConfig", "")));
    }
    std::string const err = testing::internal::GetCapturedStderr();
    // Both links are still links, so neither was replaced by a folder or file of the store's own.
    EXPECT_TRUE(S_ISLNK(ModeOf(configLink)) && S_ISLNK(ModeOf(stateLink)));
    if (*c.refusal == '\0') {
        EXPECT_TRUE(saved);
        EXPECT_EQ(std::vector<std::string>{}, told);
        EXPECT_EQ("", err);
        EXPECT_EQ(dotfiles + "/state/Palodrem_Cmd_0.log", gpcbLOG_FILE_NAME_CMD);
        // The stored counter shows that the state link was really followed for writing, not just
        // named in the log path.
        EXPECT_EQ(0u, StoredLogNumber(dotfiles + "/state"));
        std::string value;
        EXPECT_TRUE(IniText(testsupport::read_file(dotfiles + "/palodrem/config.ini"))
                        .Find("DVDConfig", "videoformat", value));
        EXPECT_EQ("PAL", value);
    } else {
        EXPECT_FALSE(saved);
        // The user is told the path through the link, as they know it, and not the one it resolves
        // to.
        EXPECT_EQ(std::vector<std::string>{configLink + "/config.ini"}, told);
        EXPECT_STREQ("", gpcbLOG_FILE_NAME_CMD);
        EXPECT_NE(std::string::npos, err.find("no logs are kept: " + stateLink + refusal(stateHop) + ".\n")) << err;
        EXPECT_NE(std::string::npos, err.find("settings cannot be saved to " + configLink + "/config.ini: " +
                                              configLink + refusal(configHop) + ".\n"))
            << err;
        // Both folders are still empty, so the refusal came before anything was created, temporary
        // files included.
        EXPECT_EQ(std::vector<std::string>{}, testsupport::list_folder(dotfiles + "/palodrem"));
        EXPECT_EQ(std::vector<std::string>{}, testsupport::list_folder(dotfiles + "/state"));
    }
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(BundleFixture, LinkedFolders, ::testing::ValuesIn(kLinkedLayouts),
                         [](::testing::TestParamInfo<LinkedLayout> const& info) { return info.param.name; });

// Lines that do not parse are passed over and kept; the file is read once, at the first read.
TEST_F(BundleFixture, UsersFileIsReadOnceAndItsOtherLinesAreKept)
{
    testsupport::write_file(shipped, "[DVDConfig]\nlanguage=English\nvideoformat=NTSC\n");
    // One good entry, a line without a key, and bytes that are not valid UTF-8: a reader that
    // gives up on the whole file because of the last two would lose the PAL.
    std::string const junk = "[DVDConfig]\nvideoformat=PAL\n=====\n\xFF\xFE\x01\n";
    testsupport::write_file_in_tree(user, junk);
    CAppPref pref(exe.c_str());
    bool told = false;
    pref.SetUnsavedHandler([&](wxString const&) { told = true; });
    EXPECT_EQ("PAL", Str(pref.GetString("videoformat", "DVDConfig", "")));
    EXPECT_EQ("English", Str(pref.GetString("language", "DVDConfig", "")));
    // The file is changed while the store is in use. The next read still gives PAL, from the copy
    // in memory.
    testsupport::write_file(user, "[DVDConfig]\nvideoformat=SECAM\n");
    EXPECT_EQ("PAL", Str(pref.GetString("videoformat", "DVDConfig", "")));
    EXPECT_TRUE(pref.PutString("language", "Deutsch", "DVDConfig"));
    // The save writes the store's own copy, so the SECAM put there meanwhile is gone. The new key
    // follows the last key of its section and comes before the lines that do not parse, which keep
    // their bytes.
    EXPECT_EQ("[DVDConfig]\nvideoformat=PAL\nlanguage=Deutsch\n=====\n\xFF\xFE\x01\n",
              testsupport::read_file(user));
    EXPECT_FALSE(told);
}

TEST(UserDirs, FollowTheBaseDirectoryVariables)
{
    // An absolute variable wins over the home, with a trailing slash dropped: "/s/" gives
    // "/s/palodrem". A relative or empty one counts as unset, so "relative" with home "/h/" gives
    // "/h/.config/palodrem". The home "/" stays as it is and must not produce a double slash.
    struct Case {
        char const* config; // null: unset
        char const* state;
        char const* home;
        std::string wantConfig, wantState, wantHome;
    } const cases[] = {
        {"/c", "/s/", "/h", "/c/palodrem", "/s/palodrem", "/h"},
        {nullptr, nullptr, "/h", "/h/.config/palodrem", "/h/.local/state/palodrem", "/h"},
        {"relative", "", "/h/", "/h/.config/palodrem", "/h/.local/state/palodrem", "/h"},
        {nullptr, nullptr, "/", "/.config/palodrem", "/.local/state/palodrem", "/"},
    };
    // Copied into a string, because the setenv calls below may overwrite or release what getenv
    // returned.
    std::string const savedHome = std::getenv("HOME");
    for (Case const& c : cases) {
        c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
        c.state ? setenv("XDG_STATE_HOME", c.state, 1) : unsetenv("XDG_STATE_HOME");
        setenv("HOME", c.home, 1);
        EXPECT_EQ(c.wantConfig, UserConfigFolder()) << c.home;
        EXPECT_EQ(c.wantState, UserStateFolder()) << c.home;
        EXPECT_EQ(c.wantHome, UserHomeFolder()) << c.home;
    }
    // The last case leaves HOME at "/"; later tests must not look for their folders there.
    testsupport::use_private_home(savedHome);
}

namespace
{

// Sets the access list `name` of path: the owner and another account rwx, the group
// `groupPerm`, the mask rwx, others r-x. False with errno where the file system has no lists.
bool SetListLettingAnotherAccountWrite(std::string const& path, char const* name, uint16_t groupPerm)
{
    // These two structs are the bytes handed to the kernel: a 4-byte version and five 8-byte
    // entries, 44 bytes with no padding between. Changing a field's width or order would make the
    // list invalid.
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    struct {
        uint32_t version = 2;
        Entry entries[5];
    } list;
    // In the order of the description above: owner, other account, group, mask, others. The id
    // matters just for the other account; the remaining entries carry -1.
    Entry const entries[5] = {{0x01, 7, uint32_t(-1)}, {0x02, 7, kUnprivilegedUser}, {0x04, groupPerm, uint32_t(-1)},
                              {0x10, 7, uint32_t(-1)}, {0x20, 5, uint32_t(-1)}};
    std::copy(std::begin(entries), std::end(entries), list.entries);
    return setxattr(path.c_str(), name, &list, sizeof list, 0) == 0;
}

// Sets the umask while it is built and puts the previous one back at the end of the scope. With
// 002 the group's write bit survives on new folders, so that taking it away is left to
// MakeOutputFolder.
struct Umask002 {
    mode_t const before = umask(002);
    ~Umask002() { umask(before); }
};

// The permission bits and the set-id and sticky bits.
mode_t PermissionsOf(std::string const& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Examines the path for the overload that takes a stat. A path that cannot be examined counts as
// writable by others, so a folder that was never made fails the EXPECT_FALSE checks instead of
// passing them.
bool OthersMayWrite(std::string const& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) != 0 || OthersMayWrite(path, st);
}

} // namespace

// Where a link of the user's own leads decides: nowhere, or a folder whose group bits are an
// access list's mask that lets another account write, is refused with that reason; the same
// folder without the list (its group the user's private group) is followed, and the folder to
// use is the one the link led to.
TEST(UserDirs, ALinkLeadsOnlyToAFolderNoOtherAccountCanWrite)
{
    testsupport::TempDir tmp;
    std::string const root = RealPath(tmp.path());
    std::string const target = root + "/dotfiles", link = root + "/palodrem";
    std::string reason, resolved;
    // The link is made before its target, so the first check meets a link that leads nowhere.
    std::filesystem::create_symlink("dotfiles", link);
    EXPECT_FALSE(MakeUserFolder(link, &reason));
    EXPECT_EQ(link + " is a link to nothing", reason);
    EXPECT_FALSE(std::filesystem::exists(target)) << "nothing is made where a link leads";

    if (!IsPrivateGroup(getegid())) GTEST_SKIP() << "the user's group is not theirs alone";
    std::filesystem::create_directory(target);
    // chmod sets the group's write bit outright; the mode of a newly created folder would depend
    // on the umask.
    ASSERT_EQ(0, chmod(target.c_str(), 0775));
    EXPECT_TRUE(MakeUserFolder(link, &reason, &resolved)) << reason;
    EXPECT_EQ(target, resolved);
    // An access list letting another account write: its mask shows as the group's bits.
    if (!SetListLettingAnotherAccountWrite(target, "system.posix_acl_access", 5))
        GTEST_SKIP() << "no access lists here: " << std::strerror(errno);
    // The mode still reads 0775, exactly as when the folder was accepted: the group digit now
    // shows the mask rwx, while the group itself has r-x. Only the list reveals that the other
    // account may write.
    EXPECT_FALSE(MakeUserFolder(link, &reason));
    EXPECT_EQ(link + " can be written by other accounts", reason);
}

// Every link on the way to a folder counts, not only its last: in the folder's own path and in
// what the links say. One of another account's anywhere refuses the folder, and nothing is made
// through it; a chain of the user's (or root's) links is followed to the folder it leads to.
struct LinkChain {
    // A symbolic link needs no existing target, so a row may list a link before the one it leads
    // to, as palodrem before hop.
    struct Link {
        char const* path;   // made in order, relative to the test's folder
        char const* target; // as the link says it
        bool others;        // nobody's; else the running account's
    };
    char const* name;
    std::vector<Link> links;
    char const* folder;    // checked
    char const* resolved;  // "" refused
    char const* reason;    // after the folder; "@" stands for the test's folder
    bool checkedByNobody;  // the folders are nobody's, root made the links, nobody checks
};

// The first two rows use the same links and differ in who owns them and who checks. In
// OthersLinkInsideALinksPath the link here points to ".", so the way still ends at the same
// dotfiles folder, and yet it is refused for the link it passes. The last row checks a folder that
// does not exist yet, below another account's link.
LinkChain const kLinkChains[] = {
    {"OwnChain", {{"palodrem", "hop", false}, {"hop", "dotfiles", false}}, "palodrem", "dotfiles", "", false},
    {"RootsLinkOnTheWay", {{"palodrem", "hop", false}, {"hop", "dotfiles", false}}, "palodrem", "dotfiles", "",
     true},
    {"OthersLinkAtTheEnd",
     {{"palodrem", "hop", false}, {"hop", "dotfiles", true}},
     "palodrem",
     "",
     " leads through @/hop, a link of another account",
     false},
    {"OthersLinkInsideALinksPath",
     {{"palodrem", "here/dotfiles", false}, {"here", ".", true}},
     "palodrem",
     "",
     " leads through @/here, a link of another account",
     false},
    {"OthersLinkAboveAFolderToMake",
     {{"config", "dotfiles", true}},
     "config/palodrem",
     "",
     " leads through @/config, a link of another account",
     false},
};

void PrintTo(LinkChain const& chain, std::ostream* out)
{
    *out << chain.name;
}

// Needs no bundle and no home: MakeUserFolder is called directly on links in a bare temporary
// folder.
class LinksOnTheWay : public ::testing::TestWithParam<LinkChain>
{
};

TEST_P(LinksOnTheWay, AreAllTheUsersOrRoots)
{
    LinkChain const& c = GetParam();
    // Both kinds of row need root: one gives links away, the other gives folders away and then
    // checks them as another account.
    bool const others = std::any_of(c.links.begin(), c.links.end(), [](LinkChain::Link const& l) { return l.others; });
    if ((others || c.checkedByNobody) && geteuid() != 0)
        GTEST_SKIP() << "only root can make a link of another account's";
    TempDir tmp;
    std::string const root = RealPath(tmp.path()), folder = root + "/" + c.folder;
    std::filesystem::create_directory(root + "/dotfiles");
    for (LinkChain::Link const& link : c.links) {
        std::string const path = root + "/" + link.path;
        std::filesystem::create_symlink(link.target, path);
        if (link.others) {
            ASSERT_EQ(0, lchown(path.c_str(), kUnprivilegedUser, kUnprivilegedUser));
        }
    }
    std::string reason, resolved;
    if (c.checkedByNobody) {
        // The other account becomes the owner of this folder just below, so 0700 still lets it in.
        ASSERT_EQ(0, chmod(root.c_str(), 0700));
        // folder is the first link, palodrem, and goes to nobody with the two folders. hop is left
        // out and stays root's, which makes it the link on the way that this row is about.
        for (std::string const& mine : {root, root + "/dotfiles", folder})
            ASSERT_EQ(0, lchown(mine.c_str(), kUnprivilegedUser, kUnprivilegedUser));
        // Result and resolved path are judged inside the callback, which gives 0 only if the chain
        // was followed and ended at the expected folder.
        EXPECT_EQ(0, testsupport::as_unprivileged([&] {
                      return MakeUserFolder(folder, &reason, &resolved) && resolved == root + "/" + c.resolved ? 0
                                                                                                             : 1;
                  }))
            << "1: not followed to the folder; 126: not nobody";
        return;
    }
    bool const followed = MakeUserFolder(folder, &reason, &resolved);
    // Saved at once, since the checks and string work that follow may change errno.
    int const error = errno;
    EXPECT_EQ(*c.resolved != '\0', followed) << reason;
    if (followed) {
        EXPECT_EQ(root + "/" + c.resolved, resolved);
    } else {
        std::string why = c.reason;
        // Each refused row has an "@" in its reason. A new one needs it too: replace throws when
        // find has found nothing.
        why.replace(why.find('@'), 1, root);
        EXPECT_EQ(folder + why, reason);
        EXPECT_EQ(EACCES, error);
        // In the last row config leads into dotfiles, so a palodrem folder made through the link
        // would appear here.
        EXPECT_EQ(std::vector<std::string>{}, testsupport::list_folder(root + "/dotfiles"));
    }
}

INSTANTIATE_TEST_SUITE_P(UserDirs, LinksOnTheWay, ::testing::ValuesIn(kLinkChains),
                         [](::testing::TestParamInfo<LinkChain> const& info) { return info.param.name; });

// Under umask 002 the group's bit of a folder made for the user's output follows the umask only
// for the user's private group and without an access list: a primary group others have too may
// not write it, nor may an account that the parent's default access list names.
TEST(UserDirs, AnOutputFolderLetsNoOtherAccountWrite)
{
    testsupport::TempDir tmp;
    std::string const root = RealPath(tmp.path());
    Umask002 const mask;
    ASSERT_TRUE(MakeOutputFolder(root + "/own"));
    // With umask 002 a private group keeps its write bit, giving 0775; a group that others belong
    // to loses it, giving 0755.
    EXPECT_EQ(PermissionsOf(root + "/own"), IsPrivateGroup(getegid()) ? 0775u : 0755u);
    EXPECT_FALSE(OthersMayWrite(root + "/own"));
    // A folder that exists is not taken over, even the caller's own from a moment ago, and EEXIST
    // lets the caller tell this from other failures.
    EXPECT_FALSE(MakeOutputFolder(root + "/own"));
    EXPECT_EQ(errno, EEXIST);

    // The parent's default list: the owner, another account and the group rwx, others r-x.
    std::string const listed = root + "/listed";
    ASSERT_EQ(mkdir(listed.c_str(), 0775), 0);
    // A default list does not govern the folder that has it but is handed to what is created
    // inside, so the effect shows on disc below.
    if (!SetListLettingAnotherAccountWrite(listed, "system.posix_acl_default", 7))
        GTEST_SKIP() << "no access lists here: " << std::strerror(errno);
    ASSERT_TRUE(MakeOutputFolder(listed + "/disc"));
    // The mask 077 leaves the digits of group and others, both r-x. With an inherited list the
    // group digit is the list's mask, so without its write bit the named account cannot write
    // either, although its own entry says rwx.
    EXPECT_EQ(PermissionsOf(listed + "/disc") & 077, 055u);
    EXPECT_FALSE(OthersMayWrite(listed + "/disc"));
}

// In a folder of a group shared with other accounts, the folder made for the user's output takes
// that group and its set-group-id bit, and the group may not write it.
TEST(UserDirs, AnOutputFolderInASharedGroupsFolderIsNotTheGroupsToWrite)
{
    std::optional<gid_t> const shared = testsupport::givable_shared_group();
    if (!shared) GTEST_SKIP() << "the account has no group shared with others to give a folder";
    testsupport::TempDir tmp;
    std::string const project = RealPath(tmp.path()) + "/project";
    Umask002 const mask;
    ASSERT_EQ(mkdir(project.c_str(), 0700), 0);
    ASSERT_EQ(chown(project.c_str(), geteuid(), *shared), 0);
    // The mode is set by chmod because mkdir cuts its mode by the umask and need not honour the
    // set-group-id bit.
    ASSERT_EQ(chmod(project.c_str(), 02775), 0);
    ASSERT_TRUE(MakeOutputFolder(project + "/disc"));
    // The leading 2 is the set-group-id bit inherited from project. The umask alone would leave
    // 0775; the group's write bit is taken away because the group is shared.
    EXPECT_EQ(PermissionsOf(project + "/disc"), 02755u);
    EXPECT_FALSE(OthersMayWrite(project + "/disc"));
}

TEST_F(BundleFixture, NumbersRoundTripAndNonNumbersGiveTheDefault)
{
    CAppPref pref(exe.c_str());
    EXPECT_TRUE(pref.PutInt("chapterminutes", 15, "DVDConfig"));
    EXPECT_EQ(15, pref.GetInt("chapterminutes", "DVDConfig", 0));
    // 3000000000 does not fit a signed 32-bit int, so a value passed through one on the way would
    // come back different.
    EXPECT_TRUE(pref.PutDWord("big", 3000000000L, "DVDConfig"));
    EXPECT_EQ(3000000000L, pref.GetDWord("big", "DVDConfig", 0));
    EXPECT_TRUE(pref.PutDouble("ratio", 1.5, "DVDConfig"));
    // The text is the short form "1.5", without padding zeros.
    EXPECT_EQ("1.5", Str(pref.GetString("ratio", "DVDConfig", "")));
    EXPECT_DOUBLE_EQ(1.5, pref.GetDouble("ratio", "DVDConfig", 0.0));
    EXPECT_TRUE(pref.PutString("word", "High", "DVDConfig"));
    // "High" does not begin with a number and gives the default, while "12abc" further down gives
    // its leading 12.
    EXPECT_EQ(-4, pref.GetInt("word", "DVDConfig", -4));
    EXPECT_DOUBLE_EQ(2.5, pref.GetDouble("word", "DVDConfig", 2.5));
    EXPECT_TRUE(pref.PutString("lead", "12abc", "DVDConfig"));
    EXPECT_EQ(12, pref.GetInt("lead", "DVDConfig", 0));
}

TEST_F(BundleFixture, BinaryValuesRoundTrip)
{
    CAppPref pref(exe.c_str());
    // The zero byte would end a C string early, and the values from 0x80 up are negative as signed
    // char; a faulty conversion to text and back would stumble over these.
    unsigned char data[] = {0x00, 0x7F, 0x80, 0xFF, 0x10};
    EXPECT_TRUE(pref.PutBinary("blob", data, sizeof data, "DVDConfig"));
    void* out = nullptr;
    ASSERT_EQ(static_cast<int>(sizeof data), pref.GetBinary("blob", "DVDConfig", &out));
    EXPECT_EQ(0, std::memcmp(data, out, sizeof data));
    // After a successful read the buffer is the caller's and goes back through ReleaseBinay.
    CAppPref::ReleaseBinay(out);
    out = nullptr;
    // A missing key gives length 0 and leaves out null, so there is nothing to release.
    EXPECT_EQ(0, pref.GetBinary("missing", "DVDConfig", &out));
    EXPECT_EQ(nullptr, out);
    // A length of 0 is refused, so a result of 0 from GetBinary is not confused with a stored
    // empty value.
    EXPECT_FALSE(pref.PutBinary("blob", data, 0, "DVDConfig"));
}

TEST_F(BundleFixture, AppInfoComesFromLinkStuffWithTheFixedTitle)
{
    CAppPref pref(exe.c_str());
    // InitAppInfo takes just a language and works on the global store, so the test puts its own
    // there. The old pointer must be back before these local stores are destroyed.
    CAppPref* saved = g_pref;
    g_pref = &pref;
    InitAppInfo(APP_LANG_DEUTSCH);
    EXPECT_EQ("Quorvane Palodrome", Str(pref.GetAppInfo()->m_strProductTitle));
    // With no config.ini the company name is empty, while the title above does not depend on the
    // file.
    EXPECT_EQ("", Str(pref.GetAppInfo()->m_strCompanyName));

    // The files are read once per store: the next start reads the new ones.
    testsupport::write_file(resources + "/config.ini",
                            "[LinkStuff]\nCompanyLongName=Co\nCompanyUrl=https://co.example.org/\n"
                            "FeedBack=https://co.example.org/f\nCopyRight=(C) Co\n"
                            "ProductVersion=2.0\nHtmlHelp=help.html\n");
    EXPECT_EQ("", Str(pref.GetString("CompanyLongName", "LinkStuff", "")));
    CAppPref next(exe.c_str());
    g_pref = &next;
    // The pointer is fetched before InitAppInfo runs and read afterwards, so the values must be
    // filled into the same object and not into a new one.
    _AppInfo* info = next.GetAppInfo();
    InitAppInfo(APP_LANG_OTHER);
    EXPECT_EQ("Co", Str(info->m_strCompanyName));
    EXPECT_EQ("https://co.example.org/", Str(info->m_strCompanyUrl));
    EXPECT_EQ("https://co.example.org/f", Str(info->m_strFeedBack));
    EXPECT_EQ("(C) Co", Str(info->m_strCopyRight));
    EXPECT_EQ("2.0", Str(info->m_strProductVersion));
    EXPECT_EQ("help.html", Str(info->m_strHtmlHelp));
    EXPECT_EQ("Quorvane Palodrome", Str(info->m_strProductTitle));

    _AppInfo mine;
    mine.m_strCopyRight = "mine";
    next.SetAppInfo(&mine);
    // Changing the caller's object after SetAppInfo must not show in the store, which therefore
    // has to hold a copy.
    mine.m_strCopyRight = "changed";
    EXPECT_EQ("mine", Str(next.GetAppInfo()->m_strCopyRight));
    g_pref = saved;
}

// The beginning of the name decides, so "Chinese(Simplified)" is found with its suffix. English
// and an empty name share the code 0.
TEST(AppLangCode, PrefixesWithoutCase)
{
    EXPECT_EQ(2u, AppLangCode("Chinese(Simplified)"));
    EXPECT_EQ(1u, AppLangCode("japanese"));
    EXPECT_EQ(3u, AppLangCode("DEUTSCH"));
    EXPECT_EQ(0u, AppLangCode("English"));
    EXPECT_EQ(0u, AppLangCode(""));
}

TEST(BundleConfig, ShippedConfigHasEveryKey)
{
    TempDir tmp;
    std::string resources = tmp.path() + "/P.app/Contents/Resources";
    std::filesystem::create_directories(resources);
    // The config.ini of the source tree is copied into a bundle layout, because the store looks
    // for the shipped file in the Resources folder of a bundle.
    ASSERT_EQ(0, testsupport::run_capture(
                     {"cp", std::string(PALODREM_TEST_SOURCE_DIR) + "/../../resources/config.ini", resources})
                     .exitCode);
    CAppPref pref((tmp.path() + "/P.app/Contents/MacOS/P").c_str());
    // rfind with position 0 tests for a prefix, so the value may have more text after it.
    EXPECT_TRUE(Str(pref.GetString("language", "DVDConfig", "")).rfind("Undifined", 0) == 0);
    // The default passed is empty, so a key that is absent from the file, or present without a
    // value, fails the check and is named in the message.
    for (char const* key : {"videoformat", "videoquality", "aspectration", "resizemethod", "addchapter",
                            "chapterminutes", "skipmenu", "videominiature", "durationseconds", "deletetemp"})
        EXPECT_NE("", Str(pref.GetString(key, "DVDConfig", ""))) << key;
    EXPECT_EQ("x", Str(pref.GetString("nothing", "DVDConfig", "x")));
    for (char const* key :
         {"CompanyLongName", "CompanyUrl", "CopyRight", "ProductVersion", "HtmlHelp", "FeedBack"})
        EXPECT_NE("", Str(pref.GetString(key, "LinkStuff", ""))) << key;
    // HtmlHelp names a file relative to the folder of config.ini, and that file has to be shipped
    // and readable as well.
    std::string help = std::string(PALODREM_TEST_SOURCE_DIR) + "/../../resources/" +
                       Str(pref.GetString("HtmlHelp", "LinkStuff", ""));
    EXPECT_EQ(0, access(help.c_str(), R_OK)) << help;
}
