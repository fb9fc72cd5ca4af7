/*
 * Calls the C-style file, folder, INI, process and text helpers on small real inputs and judges
 * the outcome by other means: du, lstat, access or reading the file back. The calls report mostly
 * through 0 or -1 and hand their results out through pointers, so the tests check the return code
 * first and the output afterwards. Setup steps use ASSERT, because the later expectations mean
 * nothing without them, while EXPECT lets the remaining cases run. The two helpers at the top
 * supply the independent figures for sizes and permission bits.
 */
#include "AutoTools.h"
#include "AutoToolsReserve.h"
#include "ChildProcess.h"

#include "testsupport.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::RunResult;
using testsupport::TempDir;

namespace
{

// du prints kibibytes, a tab and the path, and stoull stops at the tab: "208\t/tmp/x" gives 208 *
// 1024 = 212992 bytes. If du prints no number, stoull throws and the test fails.
unsigned long long DuBytes(std::string const& path)
{
    RunResult r = testsupport::run_capture({"du", "-sk", path}); // independent reader: coreutils du
    return std::stoull(r.out) * 1024;
}

// lstat describes a symbolic link itself, not its target. A path that cannot be examined gives 0,
// which is neither a folder nor equal to the permission bits the tests expect.
mode_t ModeOf(std::string const& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

} // namespace

TEST(AutoGetPathSize, EqualsDuWithHardAndSymbolicLinks)
{
    TempDir tmp;
    std::string tree = tmp / "tree";
    std::filesystem::create_directories(tree + "/sub/deeper");
    testsupport::write_file(tree + "/a.bin", std::string(10000, 'a'));
    testsupport::write_file(tree + "/sub/b.bin", std::string(200000, 'b'));
    testsupport::write_file(tree + "/sub/deeper/empty", "");
    testsupport::write_file(tmp / "outside.bin", std::string(300000, 'o'));
    // Two names for one inode: du counts the 200000 bytes once, so a walk that adds up every name
    // comes out too large.
    ASSERT_EQ(0, link((tree + "/sub/b.bin").c_str(), (tree + "/hard.bin").c_str()));
    // Only the link itself may count. Following it would add the 300000 bytes that lie outside the
    // tree.
    ASSERT_EQ(0, symlink((tmp / "outside.bin").c_str(), (tree + "/link.bin").c_str()));
    // This link points to the folder above the tree, so a walk that followed it would enter the
    // tree again and also reach outside.bin.
    ASSERT_EQ(0, symlink(tmp.path().c_str(), (tree + "/sub/uplink").c_str()));

    unsigned long long size = 0;
    ASSERT_EQ(0, AutoGetPathSize(tree.c_str(), &size));
    EXPECT_EQ(DuBytes(tree), size);
    unsigned long long withSlash = 0;
    ASSERT_EQ(0, AutoGetPathSize((tree + "/").c_str(), &withSlash));
    EXPECT_EQ(size, withSlash);
    EXPECT_EQ(0, AutoGetPathSize((tree + "/a.bin").c_str(), &size));
    EXPECT_EQ(DuBytes(tree + "/a.bin"), size);
    EXPECT_EQ(-1, AutoGetPathSize((tmp / "none").c_str(), &size));
    EXPECT_EQ(-1, AutoGetPathSize("", &size));
}

TEST(AutoFreeSpaceByPath, TrailingSlashDoesNotMatter)
{
    TempDir tmp;
    unsigned long long a = 0, b = 0;
    ASSERT_EQ(0, AutoFreeSpaceByPath(tmp.path().c_str(), &a));
    ASSERT_EQ(0, AutoFreeSpaceByPath((tmp.path() + "/").c_str(), &b));
    EXPECT_GT(a, 0u);
    // The figure is a whole number of kibibytes.
    EXPECT_EQ(0u, a % 1024);
    // Other programs write meanwhile: the two figures agree within a margin.
    unsigned long long diff = a > b ? a - b : b - a;
    // 256ull << 20 is 268435456 bytes, or 256 MiB, the drift allowed between the two calls.
    EXPECT_LT(diff, 256ull << 20);
    unsigned long long untouched = 42;
    EXPECT_EQ(-1, AutoFreeSpaceByPath((tmp / "missing").c_str(), &untouched));
    // A failed call must leave the caller's variable as it was; 42 is there only to reveal a
    // write.
    EXPECT_EQ(42u, untouched);
    EXPECT_EQ(-1, AutoFreeSpaceByPath("", &untouched));
}

TEST(AutoRmDirectory, RemovesTheTreeAndLeavesLinkTargetsAlone)
{
    TempDir tmp;
    std::string tree = tmp / "tree";
    std::filesystem::create_directories(tree + "/sub/locked");
    testsupport::write_file(tree + "/sub/locked/f", "x");
    testsupport::write_file(tree + "/file", "y");
    std::string outsideDir = tmp / "keep";
    std::filesystem::create_directories(outsideDir);
    testsupport::write_file(outsideDir + "/precious", "data");
    // An unusual mode on the link's target: if the removal changed permissions through dirlink,
    // the 0750 checked at the end would be gone.
    ASSERT_EQ(0, chmod(outsideDir.c_str(), 0750));
    testsupport::write_file(tmp / "target.txt", "target");
    ASSERT_EQ(0, chmod((tmp / "target.txt").c_str(), 0444));
    ASSERT_EQ(0, symlink(outsideDir.c_str(), (tree + "/dirlink").c_str()));
    ASSERT_EQ(0, symlink((tmp / "target.txt").c_str(), (tree + "/sub/filelink").c_str()));
    // Without write permission on the folder, an ordinary user cannot unlink the f inside it. The
    // removal must therefore open up the mode of real folders, yet not that of anything reached
    // through a link.
    ASSERT_EQ(0, chmod((tree + "/sub/locked").c_str(), 0500));

    ASSERT_EQ(0, AutoRmDirectory(tree.c_str()));
    EXPECT_EQ(-1, access(tree.c_str(), F_OK));
    EXPECT_EQ("data", testsupport::read_file(outsideDir + "/precious"));
    EXPECT_EQ("target", testsupport::read_file(tmp / "target.txt"));
    EXPECT_EQ(0444u, ModeOf(tmp / "target.txt") & 0777);
    EXPECT_EQ(0750u, ModeOf(outsideDir) & 0777);
}

TEST(AutoRmDirectory, RefusesASymbolicLinkAndNonFolders)
{
    TempDir tmp;
    std::filesystem::create_directories(tmp / "real");
    testsupport::write_file(tmp / "real/f", "x");
    ASSERT_EQ(0, symlink((tmp / "real").c_str(), (tmp / "link").c_str()));
    EXPECT_EQ(-1, AutoRmDirectory((tmp / "link").c_str()));
    // With a trailing slash the system resolves the link, so even lstat would report a real folder
    // here. The refusal has to hold for this spelling too.
    EXPECT_EQ(-1, AutoRmDirectory((tmp / "link/").c_str()));
    EXPECT_EQ("x", testsupport::read_file(tmp / "real/f"));
    EXPECT_EQ(-1, AutoRmDirectory((tmp / "real/f").c_str()));
    EXPECT_EQ(-1, AutoRmDirectory(""));
}

TEST(AutoCreateFileDir, MakesOnlyTheFoldersBeforeTheLastSeparator)
{
    TempDir tmp;
    // The folder before the last separator exists already, so there is nothing to make and the
    // call succeeds. The file itself is not created.
    EXPECT_EQ(0, AutoCreateFileDir((tmp / "file.txt").c_str()));
    EXPECT_EQ(-1, access((tmp / "file.txt").c_str(), F_OK));

    ASSERT_EQ(0, AutoCreateFileDir((tmp / "a/b/c/file.txt").c_str()));
    EXPECT_TRUE(S_ISDIR(ModeOf(tmp / "a/b/c")));
    // Folders made on the way are private to the user as well, not only the last one.
    EXPECT_EQ(0700u, ModeOf(tmp / "a/b") & 0777);
    EXPECT_EQ(-1, access((tmp / "a/b/c/file.txt").c_str(), F_OK));

    // Here the last separator follows y, so y counts as a folder and is made, unlike file.txt
    // above.
    ASSERT_EQ(0, AutoCreateFileDir((tmp / "x/y/").c_str()));
    EXPECT_TRUE(S_ISDIR(ModeOf(tmp / "x/y")));

    testsupport::write_file(tmp / "plain", "");
    // plain is a regular file, so no folder can be made below it. The next call needs no new
    // folder at all, but must still fail because what stands before the last separator is not a
    // folder.
    EXPECT_EQ(-1, AutoCreateFileDir((tmp / "plain/sub/f").c_str()));
    EXPECT_EQ(-1, AutoCreateFileDir((tmp / "plain/f").c_str()));
    EXPECT_EQ(-1, AutoCreateFileDir("no_such_relative_dir_qq/f/g"));
}

TEST(AutoReadWriteFile, CountsLimitsAndModes)
{
    TempDir tmp;
    char buffer[8];
    int count = -1;
    testsupport::write_file(tmp / "empty", "");
    // An empty file is a failure, not a success with a count of 0.
    EXPECT_EQ(-1, AutoReadFile((tmp / "empty").c_str(), buffer, sizeof buffer, &count));
    testsupport::write_file(tmp / "long", "0123456789abcdef");
    // A file longer than the buffer is cut and still succeeds: of the 16 bytes the first 8 arrive
    // and count says 8. They fill the whole buffer with no terminator, hence memcmp below.
    EXPECT_EQ(0, AutoReadFile((tmp / "long").c_str(), buffer, sizeof buffer, &count));
    EXPECT_EQ(8, count);
    EXPECT_EQ(0, std::memcmp(buffer, "01234567", 8));
    EXPECT_EQ(-1, AutoReadFile((tmp / "none").c_str(), buffer, sizeof buffer, &count));
    EXPECT_EQ(-1, AutoReadFile((tmp / "long").c_str(), buffer, 0, &count));

    // With the mask cleared, the 0600 checked below can only come from the function. The mask
    // belongs to the whole process, so it is put back right after the call.
    mode_t old = umask(0);
    EXPECT_EQ(0, AutoWriteFile((tmp / "out").c_str(), "hello", 5));
    umask(old);
    EXPECT_EQ("hello", testsupport::read_file(tmp / "out"));
    EXPECT_EQ(0600u, ModeOf(tmp / "out") & 0777);
    EXPECT_EQ(-1, AutoWriteFile((tmp / "no/dir/out").c_str(), "x", 1));
    // A length of zero is refused, as is a zero buffer size when reading.
    EXPECT_EQ(-1, AutoWriteFile((tmp / "out").c_str(), "x", 0));
}

TEST(AutoCopyFile, CopiesIntoFoldersAndRefusesTheSameFile)
{
    TempDir tmp;
    testsupport::write_file(tmp / "src.txt", "content");
    std::filesystem::create_directories(tmp / "dest");
    // A destination that is a folder receives the file under its source name, here dest/src.txt.
    EXPECT_EQ(0, AutoCopyFile((tmp / "src.txt").c_str(), (tmp / "dest/").c_str()));
    EXPECT_EQ("content", testsupport::read_file(tmp / "dest/src.txt"));
    EXPECT_EQ(0, AutoCopyFile((tmp / "src.txt").c_str(), (tmp / "copy.txt").c_str()));
    EXPECT_EQ("content", testsupport::read_file(tmp / "copy.txt"));
    // Opening the destination for writing would truncate the source before it is read, so the same
    // file must be refused first. The next line checks that its content survived.
    EXPECT_EQ(-1, AutoCopyFile((tmp / "src.txt").c_str(), (tmp / "src.txt").c_str()));
    EXPECT_EQ("content", testsupport::read_file(tmp / "src.txt"));
    EXPECT_EQ(-1, AutoCopyFile((tmp / "missing").c_str(), (tmp / "x").c_str()));
}

TEST(AutoFileTypes, SizeModeAndUpperCase)
{
    TempDir tmp;
    testsupport::write_file(tmp / "f", "12345");
    unsigned long long size = 0;
    EXPECT_EQ(0, AutoGetFileSize((tmp / "f").c_str(), &size));
    EXPECT_EQ(5u, size);
    EXPECT_EQ(-1, AutoGetFileSize((tmp / "none").c_str(), &size));
    // 0x4000 and 0x8000 are the values of S_IFDIR and S_IFREG in a stat mode.
    EXPECT_TRUE(AutoJudgePathType(tmp.path().c_str()) & 0x4000);
    EXPECT_TRUE(AutoJudgePathType((tmp / "f").c_str()) & 0x8000);
    EXPECT_EQ(-1, AutoJudgePathType((tmp / "none").c_str()));
    EXPECT_TRUE(AutoIsDirectory(tmp.path().c_str()));
    // Named strings keep the characters alive for the loop; c_str() of temporaries written in the
    // braces would dangle once the list is built.
    std::string const file = tmp / "f", none = tmp / "none";
    for (char const* no : {file.c_str(), none.c_str(), "", static_cast<char const*>(nullptr)})
        EXPECT_FALSE(AutoIsDirectory(no));
    // A writable array, since the conversion works in place. Only a to z may change: the last two
    // bytes are one UTF-8 letter and must stay as they are.
    char text[] = "abc-XyZ_09\xC3\xA4";
    EXPECT_EQ(0, AutoStrUpr(text));
    EXPECT_STREQ("ABC-XYZ_09\xC3\xA4", text);
    EXPECT_EQ(-1, AutoStrUpr(nullptr));
}

TEST(AutoReadIniValue, SectionsKeysAndValues)
{
    TempDir tmp;
    // Mixed line ends, blanks after a value and an empty value are deliberate. keyx stands before
    // key, so a lookup that compares only the beginning of a name would return "wrong".
    testsupport::write_file(tmp / "a.ini", "[First]\r\n"
                                           "Name = Value with blanks  \t\r\n"
                                           "Empty=\r\n"
                                           "keyx=wrong\n"
                                           "key=right\n"
                                           "\n"
                                           "Bad value\n"
                                           "[Second]\n"
                                           "Later=2\n");
    AutoIniFile* ini = AutoOpenIniFile((tmp / "a.ini").c_str());
    ASSERT_NE(nullptr, ini);
    struct Case {
        char const* section;
        char const* key;
        int rc;
        // nullptr means that only the return code is checked. The table's spellings also show that
        // section and key names match without regard to case.
        char const* value;
    } const cases[] = {
        {"[First]", "name", 0, "Value with blanks"},
        {"[first]", "Empty", 0, ""},
        {"[First]", "key", 0, "right"},
        {"[First]", "Later", -1, nullptr}, // only in a later section
        {"[First]", "Bad", -1, nullptr},   // no "="
        {"[Second]", "later", 0, "2"},
        {"[Third]", "x", -1, nullptr},
    };
    for (Case const& c : cases) {
        char value[64] = "untouched";
        EXPECT_EQ(c.rc, AutoReadIniValue(ini, c.section, c.key, value, sizeof value)) << c.section << c.key;
        if (c.value != nullptr) {
            EXPECT_STREQ(c.value, value) << c.key;
        }
    }
    char small[4];
    // "Value with blanks" needs 18 bytes with its terminator. A buffer of 4 makes the call fail
    // instead of returning a cut value.
    EXPECT_EQ(-1, AutoReadIniValue(ini, "[First]", "Name", small, sizeof small));
    EXPECT_EQ(0, AutoCloseIniFile(ini));
    EXPECT_EQ(-1, AutoCloseIniFile(nullptr));
    EXPECT_EQ(nullptr, AutoOpenIniFile((tmp / "none.ini").c_str()));
}

TEST(AutoGetMacExeNameByDir, ReadsTheExecutableFromInfoPlist)
{
    TempDir tmp;
    std::string bundle = tmp / "Web.app";
    std::filesystem::create_directories(bundle + "/Contents");
    char out[AUTO_PATH_MAX];
    EXPECT_EQ(0, AutoGetMacExeNameByDir(bundle.c_str(), out));
    EXPECT_EQ(bundle + "/Contents/MacOS/Web.app", out); // no Info.plist: the fallback

    // The blank and the tab around Browser are not part of the name and must be trimmed.
    testsupport::write_file(bundle + "/Contents/Info.plist",
                            "<plist>\n<dict>\n\t<key>CFBundleExecutable</key>\n"
                            "\t<string> Browser\t</string>\n</dict>\n</plist>\n");
    EXPECT_EQ(0, AutoGetMacExeNameByDir(bundle.c_str(), out));
    EXPECT_EQ(bundle + "/Contents/MacOS/Browser", out);

    // A name containing separators would lead out of Contents/MacOS, so it is ignored and the
    // fallback is used, still with return code 0.
    testsupport::write_file(bundle + "/Contents/Info.plist",
                            "<key>CFBundleExecutable</key>\n<string>../../../bin/sh</string>\n");
    EXPECT_EQ(0, AutoGetMacExeNameByDir(bundle.c_str(), out));
    EXPECT_EQ(bundle + "/Contents/MacOS/Web.app", out);

    // A string that belongs to another key must not be taken for the executable.
    testsupport::write_file(bundle + "/Contents/Info.plist", "<key>CFBundleName</key>\n<string>X</string>\n");
    EXPECT_EQ(0, AutoGetMacExeNameByDir(bundle.c_str(), out));
    EXPECT_EQ(bundle + "/Contents/MacOS/Web.app", out);

    // The third argument is the size of the output buffer; 8 bytes cannot hold the path, which is
    // an error and not a truncation.
    char tiny[8];
    EXPECT_EQ(-1, AutoGetMacExeNameByDir(bundle.c_str(), tiny, sizeof tiny));
    EXPECT_EQ(-1, AutoGetMacExeNameByDir("", out));
}

TEST(AutoExec, ExecPathAndForkWithoutShell)
{
    TempDir tmp;
    char folder[AUTO_PATH_MAX];
    EXPECT_EQ(0, AutoGetExecPath("/usr/bin/prog", folder));
    EXPECT_STREQ("/usr/bin", folder);
    char cwd[AUTO_PATH_MAX];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    // A relative program path is completed with the current folder, so the result is absolute.
    EXPECT_EQ(0, AutoGetExecPath("bin/prog", folder));
    EXPECT_EQ(std::string(cwd) + "/bin", folder);
    EXPECT_EQ(-1, AutoGetExecPath(nullptr, folder));

    // The quoted name reaches touch as one argument; ";" and ">" are plain arguments.
    std::string line = "touch \"" + (tmp / "with space") + "\" '" + (tmp / "second") + "'";
    pid_t pid = 0;
    // The call returns while the child may still be running and leaves it to the caller to reap,
    // so each check of a file comes after waitpid.
    ASSERT_EQ(0, AutoFork(line.c_str(), &pid));
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(0, access((tmp / "with space").c_str(), F_OK));
    EXPECT_EQ(0, access((tmp / "second").c_str(), F_OK));

    // The one splitter's grammar: escaped words come back whole.
    line = "touch " + KVXEscapeWord(tmp / "a\"b c'd");
    ASSERT_EQ(0, AutoFork(line.c_str(), &pid));
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_EQ(0, access((tmp / "a\"b c'd").c_str(), F_OK));

    line = "echo safe > " + (tmp / "redirected");
    ASSERT_EQ(0, AutoFork(line.c_str(), &pid));
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_EQ(-1, access((tmp / "redirected").c_str(), F_OK));
    EXPECT_EQ(-1, AutoFork("", &pid));
}

TEST(AutoToolsConversions, Utf16AndChineseToUtf8)
{
    // One character for each UTF-8 length: 1, 2, 3 and 4 bytes. The last two units are a surrogate
    // pair: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The input length is given in bytes, so
    // sizeof units passes 10, not 5.
    unsigned short units[] = {0x0044, 0x00FC, 0x65E5, 0xD83D, 0xDE00};
    char out[32];
    ASSERT_EQ(0, AutoToolsUnicodeToUTF8(units, sizeof units, out, sizeof out));
    EXPECT_STREQ("D\xC3\xBC\xE6\x97\xA5\xF0\x9F\x98\x80", out);
    // The result needs 10 bytes and a terminator, so 4 are too few and the call fails.
    EXPECT_EQ(-1, AutoToolsUnicodeToUTF8(units, sizeof units, out, 4));

    ASSERT_EQ(0, AutoToolsMacLocalToUTF8("\xD6\xD0\xCE\xC4.mpg", out, sizeof out)); // GB2312 bytes
    EXPECT_STREQ("\xE4\xB8\xAD\xE6\x96\x87.mpg", out);
    ASSERT_EQ(0, AutoToolsMacLocalToUTF8("/home/u/\xC3\xA4.mpg", out, sizeof out)); // UTF-8 stays
    EXPECT_STREQ("/home/u/\xC3\xA4.mpg", out);
    EXPECT_EQ(-1, AutoToolsMacLocalToUTF8("longer than four", out, 4));
    EXPECT_EQ(-1, AutoToolsMacLocalToUTF8(nullptr, out, sizeof out));
}

TEST(AutoPathToBlockDev, MountPointGivesItsDevice)
{
    char device[AUTO_PATH_MAX];
    // The trailing slash must not keep the path from matching the mount point.
    ASSERT_EQ(0, AutoPathToBlockDev("/proc/", device));
    EXPECT_STREQ("proc", device);
    TempDir tmp;
    ASSERT_EQ(0, AutoPathToBlockDev(tmp.path().c_str(), device));
    // A folder that is not itself a mount point comes back unchanged.
    EXPECT_EQ(tmp.path(), device);
}

TEST(AutoToolsInit, RefusesAnEmptyOrOverlongFolder)
{
    EXPECT_EQ(-1, AutoToolsInit(""));
    EXPECT_EQ(-1, AutoToolsInit(nullptr));
    // AUTO_PATH_MAX characters leave no room for the terminator in a buffer of that size.
    EXPECT_EQ(-1, AutoToolsInit(std::string(AUTO_PATH_MAX, 'a').c_str()));
    EXPECT_EQ(0, AutoToolsInit("/var/tmp"));
}
