// The settings reader: what each kind of path gives, and how INI text parses and is rewritten.
#include "IniFile.h"

#include "folder_test.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using testsupport::kUnprivilegedUser;

std::string Value(IniText const& text, std::string const& section, std::string const& key)
{
    std::string value = "<none>";
    text.Find(section, key, value);
    return value;
}

class IniReadFile : public testsupport::FolderTest
{
  protected:
    IniRead Read(std::string const& name, std::string& bytes, std::string& reason)
    {
        return ini_ReadFile(path(name), bytes, reason);
    }
};

} // namespace

// Each row parses a whole text and looks up one key. The rows with broken bytes show that a bad
// line loses only itself: in the NUL case below, k is gone but m is still found.
TEST(IniTextParse, LinesKeysAndValues)
{
    struct Case {
        char const* text;
        char const* section;
        char const* key;
        char const* value; // "<none>": not found
    } const cases[] = {
        {"[DVDConfig]\nlanguage=Deutsch\n", "DVDConfig", "language", "Deutsch"},
        {"[dvdconfig]\nLanguage=Deutsch\n", "DVDCONFIG", "LANGUAGE", "Deutsch"}, // names without case
        {"[DVDConfig]\nlanguage=Deutsch\n", "/DVDConfig", "language", "Deutsch"},
        {"top=1\n[S]\nk=2\n", "", "top", "1"},
        {"top=1\n[S]\nk=2\n", "S", "top", "<none>"},
        {"[S]\nk=1\n[T]\nk=2\n[S]\nk=3\n", "S", "k", "3"}, // the later line of a key
        {"[S]\r\nk=1\r\nm=2\r\n", "S", "m", "2"},
        {"[S]\rk=1\rm=2", "S", "k", "1"},
        {"[S]\n  k  =   v w  \n", "S", "k", "v w  "},
        {"[S]\nk=\"  quoted \\\"x\\\" \"\n", "S", "k", "  quoted \"x\" "},
        {"[S]\nk=a\\\\b\\tc\\nd\n", "S", "k", "a\\b\tc\nd"},
        {"[S]\nk=\n", "S", "k", ""},
        {"[S]\nk=a=b\n", "S", "k", "a=b"},
        {"[S]\n; k=1\n# k=2\n", "S", "k", "<none>"},
        {"[S] ; note\nk=1\n", "S", "k", "1"},
        {"[a\\]b]\nk=1\n", "a]b", "k", "1"},
        {"[S]\nk=caf\xC3\xA9\n", "S", "k", "caf\xC3\xA9"},
        {"[S]\n=====\nk=1\n", "S", "k", "1"},           // an empty key is passed over
        {"[S]\nk=\xC3\x28\nm=1\n", "S", "k", "<none>"}, // not UTF-8
        {"[S]\nk=1\xFF\n", "S", "k", "<none>"},
        {"[S]\nk=\xED\xA0\x80\n", "S", "k", "<none>"}, // a surrogate
        {"[S]\nk=\xC0\xAF\n", "S", "k", "<none>"},     // overlong
        {"[S\nk=1\n", "S", "k", "<none>"},             // the header does not close
        {"[S]\njust text\nk=1\n", "S", "k", "1"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.value, Value(IniText(c.text), c.section, c.key)) << c.text;

    // The length is given because the literal holds a NUL, where a plain conversion would stop.
    // The 14 bytes are 4 for the header line, 6 for the line with the NUL and 4 for the last one.
    std::string const nul = std::string("[S]\nk=a\0b\nm=1\n", 14);
    EXPECT_EQ("<none>", Value(IniText(nul), "S", "k"));
    EXPECT_EQ("1", Value(IniText(nul), "S", "m"));
    // One mebibyte on a single line, to show that a long value is not cut.
    std::string const longValue(1 << 20, 'x');
    EXPECT_EQ(longValue, Value(IniText("[S]\nk=" + longValue + "\n"), "S", "k"));
}

TEST(IniTextParse, LinesThatDoNotParseAreCounted)
{
    IniText const text("[S]\nk=1\n=====\n\xFF\xFE\nno equals\n[open\n\n; fine\n");
    EXPECT_EQ(4u, text.BadLines());
    EXPECT_EQ(3u, text.FirstBadLine());
    EXPECT_EQ(0u, IniText("[S]\nk=1\n").BadLines());
    EXPECT_EQ(0u, IniText("[S]\nk=1\n").FirstBadLine());
}

// A write changes its own line only; every other byte of the text stays, lines that do not parse
// too.
TEST(IniTextWrite, OnlyTheKeysLineChanges)
{
    // A rewritten line keeps the key's spelling from the text but loses the blanks around the
    // equals sign. A new key goes below the section's last key, or right below the header if there
    // is none, so that trailing notes stay behind it. A new section is added at the end, after a
    // line end if the text lacks one, and a key of no section goes to the top. CRLF line ends come
    // out as LF.
    struct Case {
        char const* before;
        char const* section;
        char const* key;
        char const* value;
        char const* after;
    } const cases[] = {
        {"; c\n[DVDConfig]\nLanguage = English\n=====\n\xFF junk\n", "dvdconfig", "language", "Deutsch",
         "; c\n[DVDConfig]\nLanguage=Deutsch\n=====\n\xFF junk\n"},
        {"[A]\na=1\n; note\n\n[B]\nb=1\n", "A", "x", "2", "[A]\na=1\nx=2\n; note\n\n[B]\nb=1\n"},
        {"[A]\n; only a note\n", "A", "x", "2", "[A]\nx=2\n; only a note\n"},
        {"[A]\na=1", "B", "x", "2", "[A]\na=1\n[B]\nx=2\n"},
        {"", "DVDConfig", "temp", "/w", "[DVDConfig]\ntemp=/w\n"},
        {"[A]\na=1\n", "", "top", "1", "top=1\n[A]\na=1\n"},
        {"[A]\r\na=1\r\n", "A", "a", "2", "[A]\na=2\n"},
        {"[A]\na=1\n", "A", "a", " 1", "[A]\na=\" 1\"\n"},
        {"[A]\na=1\n", "A", "a", "x\"y\\z", "[A]\na=x\"y\\\\z\n"},
    };
    for (Case const& c : cases) {
        IniText text(c.before);
        text.Set(c.section, c.key, c.value);
        EXPECT_EQ(c.after, text.Bytes()) << c.before;
        // Looks in the object that was just changed, so Set has to update what Find sees as well
        // as the bytes.
        EXPECT_EQ(c.value, Value(text, c.section, c.key)) << c.before;
    }
}

// What a write stores reads back the same, and no value can make a line or a section of its own.
TEST(IniTextWrite, ValuesReadBackAndStayOnTheirLine)
{
    // The value with line breaks is the telling one: stored raw, it would open a section Other
    // with a key k, which the check on Other below would find.
    for (std::string const value : {"", " lead", "trail ", "\"quoted\"", "a\nb\r\n[Other]\nk=v", "tab\tand\\",
                                    "caf\xC3\xA9 \xE8\xA8\xAD\xE5\xAE\x9A", "; not a comment", "[x]"}) {
        IniText text("[S]\nk=old\n");
        text.Set("S", "k", value);
        // The first Set replaces a line and this one adds a line, so both ways of writing get the
        // same values. The key has a blank inside.
        text.Set("S", "new key", value);
        // Parses the written bytes afresh, so the checks see what a later read of the file would
        // give and not the state left in memory.
        IniText const again(text.Bytes());
        EXPECT_EQ(value, Value(again, "S", "k")) << value;
        EXPECT_EQ(value, Value(again, "S", "new key")) << value;
        EXPECT_EQ("<none>", Value(again, "Other", "k")) << value;
        EXPECT_EQ(0u, again.BadLines()) << value;
    }
}

TEST_F(IniReadFile, OnlyARegularFileBelowTheCapIsRead)
{
    put("config.ini", "[S]\nk=1\n");
    ASSERT_EQ(0, symlink(path("config.ini").c_str(), path("link.ini").c_str()));
    ASSERT_EQ(0, mkdir(path("folder.ini").c_str(), 0700));
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test instead
    // of failing it.
    ASSERT_EQ(0, mkfifo(path("fifo.ini").c_str(), 0600));
    // The link leads to a device that delivers bytes without end, so a reader that waited for the
    // end of the file would not return.
    ASSERT_EQ(0, symlink("/dev/zero", path("zero.ini").c_str()));
    ASSERT_EQ(0, symlink(path("nothing").c_str(), path("dangling.ini").c_str()));
    // The link points at itself, so resolving the path fails with too many symbolic links.
    ASSERT_EQ(0, symlink(path("loop.ini").c_str(), path("loop.ini").c_str()));
    put("at-cap.ini", "");
    // Truncate stretches the empty file to exactly the cap without writing data. The next file is
    // one byte longer, so the two sit on either side of the limit.
    ASSERT_EQ(0, truncate(path("at-cap.ini").c_str(), INI_MAX_BYTES));
    put("big.ini", "");
    ASSERT_EQ(0, truncate(path("big.ini").c_str(), INI_MAX_BYTES + 1));
    put("plain-file", "x");

    // An empty reason matches any text, since find gives 0 for it; those rows check the result
    // alone. A path that runs through a plain file counts as missing, while a link to nothing is
    // refused.
    struct Case {
        char const* name;
        IniRead result;
        char const* reason; // a part of it
    } const cases[] = {
        {"config.ini", IniRead::Done, ""},
        {"link.ini", IniRead::Done, ""},
        {"at-cap.ini", IniRead::Done, ""},
        {"missing.ini", IniRead::Missing, ""},
        {"plain-file/config.ini", IniRead::Missing, ""},
        {"folder.ini", IniRead::Refused, "folder"},
        {"fifo.ini", IniRead::Refused, "FIFO"},
        {"zero.ini", IniRead::Refused, "device"},
        {"big.ini", IniRead::Refused, "larger than"},
        {"dangling.ini", IniRead::Refused, "link to nothing"},
        {"loop.ini", IniRead::Refused, "symbolic links"},
    };
    for (Case const& c : cases) {
        // Filled beforehand to show that a read which is not Done leaves the caller's bytes alone.
        std::string bytes = "before", reason;
        IniRead const result = Read(c.name, bytes, reason);
        EXPECT_EQ(c.result, result) << c.name;
        EXPECT_NE(std::string::npos, reason.find(c.reason)) << c.name << ": " << reason;
        if (result != IniRead::Done) {
            EXPECT_EQ("before", bytes) << c.name;
        }
    }
    std::string bytes, reason;
    ASSERT_EQ(IniRead::Done, Read("link.ini", bytes, reason));
    EXPECT_EQ("[S]\nk=1\n", bytes);
    // The string still holds the 8 bytes of the read before, so the exact size also shows that a
    // read replaces the content and does not append to it.
    ASSERT_EQ(IniRead::Done, Read("at-cap.ini", bytes, reason));
    EXPECT_EQ(INI_MAX_BYTES, bytes.size());
}

// The read happens in a child; as root the child first becomes an unprivileged user, for whom the
// file's mode holds.
TEST_F(IniReadFile, UnreadableFileIsRefused)
{
    put("config.ini", "[S]\nk=1\n");
    // Lets the other user pass through the folder, so that the file's own mode of 0 is what stops
    // the read.
    ASSERT_EQ(0, chmod(folder().c_str(), 0755));
    ASSERT_EQ(0, chmod(path("config.ini").c_str(), 0));
    // The strings filled in the child are lost with it, so the three conditions are folded into
    // one number: 0 when all hold, else 1.
    int const code = testsupport::as_unprivileged([&] {
        std::string bytes, reason;
        IniRead const result = Read("config.ini", bytes, reason);
        return result == IniRead::Refused && reason == "Permission denied" && bytes.empty() ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "1: not refused as unreadable; 126: not the unprivileged user";
}

// As root, whose privilege passes over every folder's mode: the new file lands only where the
// folder's own bits let root write, and replaces another account's file only in root's folder.
TEST_F(IniReadFile, ReplacingNeverTakesAnotherAccountsPlace)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root passes over the folders' modes";
    // In the shared folders (mode 01777) the outcome hangs on whether the user's file is already
    // there: an existing one stays, while a free name is taken. In the user's own folder nothing
    // is created, not even at a free name.
    struct Case {
        char const* name;
        uid_t folderOwner;
        mode_t folderMode;
        bool fileThere; // nobody's file at the path
        bool replaced;
    } const cases[] = {
        {"the user's folder", kUnprivilegedUser, 0700, true, false},
        {"the user's folder, no file yet", kUnprivilegedUser, 0755, false, false},
        {"a shared folder with the user's file", kUnprivilegedUser, 01777, true, false},
        {"a shared folder, no file yet", kUnprivilegedUser, 01777, false, true},
        {"root's folder with the user's file", 0, 0700, true, true},
    };
    for (Case const& c : cases) {
        std::string const sub = path(c.name), file = sub + "/config.ini";
        ASSERT_EQ(0, mkdir(sub.c_str(), 0700));
        if (c.fileThere) {
            testsupport::write_file(file, "[S]\nk=old\n");
            ASSERT_EQ(0, lchown(file.c_str(), kUnprivilegedUser, kUnprivilegedUser));
        }
        ASSERT_EQ(0, lchown(sub.c_str(), c.folderOwner, c.folderOwner));
        // The mode given to mkdir is cut by the umask; chmod sets it exactly, which the 01777 rows
        // need.
        ASSERT_EQ(0, chmod(sub.c_str(), c.folderMode));
        EXPECT_EQ(c.replaced, ini_ReplaceFile(file, "[S]\nk=new\n")) << c.name;
        struct stat st;
        // Uses lstat so that a link at the path would be seen itself and not followed. Only the
        // second row ends with no file, as nothing was there and nothing was made.
        bool const there = lstat(file.c_str(), &st) == 0;
        EXPECT_EQ(c.replaced || c.fileThere, there) << c.name;
        if (!there) continue;
        EXPECT_EQ(c.replaced ? "[S]\nk=new\n" : "[S]\nk=old\n", testsupport::read_file(file)) << c.name;
        // A replaced file belongs to root and a kept one still to the user, so the owner tells
        // them apart as well as the content does.
        EXPECT_EQ(c.replaced ? 0u : kUnprivilegedUser, st.st_uid) << c.name;
        // No other name may be left in the folder, such as a temporary file from the replacing.
        EXPECT_EQ(std::vector<std::string>{"config.ini"}, testsupport::list_folder(sub)) << c.name;
    }
}
