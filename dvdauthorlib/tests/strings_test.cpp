/*
 * Pins down the string helpers that the rest of the library leans on: a heap string, a fixed-size
 * formatting buffer and a set of C functions that take null. The cases concentrate on edges: null
 * and empty input, text that exactly fills or overruns a buffer, and sources that lie inside the
 * block being changed. Tests share no state; blocks returned by the C helpers are released here
 * with free.
 */
#include "myStrings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace
{

// Copies a list of zero-ended strings, closing zero included, so that it compares as bytes. The
// list must end in an empty string or the walk runs on: for "a\0bc\0\0" used goes 0, 2, 5 and six
// bytes are returned.
std::string zeroEnded(char const* list)
{
    if (!list) return "<null>";
    size_t used = 0;
    while (list[used])
        used += strlen(list + used) + 1;
    return std::string(list, used + 1);
}

} // namespace

TEST(Mstring, ConstructionAndSize)
{
    mstring sized(5);
    ASSERT_NE(sized.m_sString, nullptr);
    EXPECT_EQ(sized.m_nSize, 5);
    EXPECT_EQ(std::string(sized.m_sString, 5), std::string(5, '\0'));

    mstring none(0);
    EXPECT_EQ(none.m_sString, nullptr);
    EXPECT_EQ(none.m_nSize, 0);

    mstring text("abc");
    EXPECT_STREQ(text.m_sString, "abc");
    // For text the size counts the terminating zero, so three letters give 4.
    EXPECT_EQ(text.m_nSize, 4);

    mstring copy(text);
    EXPECT_STREQ(copy.m_sString, "abc");
    EXPECT_NE(copy.m_sString, text.m_sString);

    mstring fromNull(static_cast<char const*>(nullptr));
    EXPECT_EQ(fromNull.m_sString, nullptr);
    EXPECT_EQ(fromNull.m_nSize, 0);
}

TEST(Mstring, AssignmentFromItsOwnBlockIsSafe)
{
    mstring s("hello world");
    s = s.m_sString;
    EXPECT_STREQ(s.m_sString, "hello world");
    // The source lies inside the block being replaced, so its text has to be taken before that
    // block is released or overwritten.
    s = s.m_sString + 6;
    EXPECT_STREQ(s.m_sString, "world");
    EXPECT_EQ(s.m_nSize, 6);
    mstring& alias = s;
    s = alias;
    EXPECT_STREQ(s.m_sString, "world");
    s = static_cast<char const*>(nullptr);
    EXPECT_EQ(s.m_sString, nullptr);
    EXPECT_EQ(s.m_nSize, 0);
}

TEST(Mstring, Append)
{
    mstring s;
    EXPECT_EQ(s.Append(""), nullptr);
    EXPECT_EQ(s.Append(nullptr), nullptr);
    EXPECT_EQ(s.m_nSize, 0);
    EXPECT_STREQ(s.Append("ab"), "ab");
    EXPECT_STREQ(s.Append("cd"), "abcd");
    EXPECT_EQ(s.m_nSize, 5);
    // The argument points at "cd" in the string's own block, which growing may move.
    EXPECT_STREQ(s.Append(s.m_sString + 2), "abcdcd");
    EXPECT_STREQ(s.Append(""), "abcdcd");
}

TEST(ConstString, FormattingStaysInsideTheBuffer)
{
    // Eight bytes hold seven characters and the zero, so "abcdef-42" loses its number.
    CConstString<8> shortOne("%s-%d", "abcdef", 42);
    EXPECT_STREQ(shortOne, "abcdef-");
    CConstString<255> path("%s/menu_0_%02d.vob", "/tmp/x", 3);
    EXPECT_STREQ(path, "/tmp/x/menu_0_03.vob");
    EXPECT_TRUE(path.Format("%d", 7));
    EXPECT_STREQ(path, "7");
    // Unlike assignment, a format that does not fit still replaces the old text, with as much as
    // fits.
    EXPECT_FALSE(path.Format("%s", std::string(300, 'x').c_str()));
    EXPECT_EQ(strlen(path), 254u);
}

TEST(ConstString, AssignmentKeepsContentWhenTooLong)
{
    struct Case {
        // 29 characters and the zero fill the 30 bytes; one more is refused whole and "old" stays.
        size_t length;
        bool copied;
    } cases[] = {{29, true}, {30, false}, {0, true}};
    for (auto const& c : cases) {
        CConstString<30> s("old");
        std::string text(c.length, 'x');
        s = text.c_str();
        EXPECT_STREQ(s, c.copied ? text.c_str() : "old") << c.length;
    }
    CConstString<30> s("old");
    s = nullptr;
    EXPECT_STREQ(s, "old");
}

TEST(ConstString, BoundedAppendReportsACut)
{
    CConstString<1024> line("%s", std::string(1020, 'a').c_str());
    // 1020 characters leave room for three more before the zero, so "bcd" goes in and the cut is
    // reported.
    EXPECT_FALSE(line.append("bcdef"));
    EXPECT_EQ(strlen(line), 1023u);
    EXPECT_EQ(std::string(line).substr(1020), "bcd");

    CConstString<1024> fits("ctt");
    EXPECT_TRUE(fits.append(" -i x"));
    EXPECT_TRUE(fits.append(nullptr));
    EXPECT_STREQ(fits, "ctt -i x");
}

TEST(StringHelpers, NullAwareComparisons)
{
    // Null sorts after text, yet two nulls give 1 and count as unequal, so null never matches
    // anything.
    char const* same = "x";
    struct Case {
        char const* a;
        char const* b;
        int cmp;
        int equal;
    } cases[] = {
        {nullptr, nullptr, 1, 0}, {nullptr, "a", 1, 0}, {"a", nullptr, -1, 0},
        {same, same, 0, 1},       {"a", "a", 0, 1},     {"a", "b", -1, 0},
    };
    for (auto const& c : cases) {
        int cmp = safestrcmp(c.a, c.b);
        EXPECT_EQ(cmp < 0 ? -1 : cmp > 0 ? 1 : 0, c.cmp);
        EXPECT_EQ(strcmp_ex(c.a, c.b), cmp);
        EXPECT_EQ(strequal(c.a, c.b), c.equal);
    }
    EXPECT_EQ(safe_strlen(nullptr), 0u);
    EXPECT_EQ(safe_strlen("abc"), 3u);
}

TEST(StringHelpers, AppendString)
{
    EXPECT_EQ(append_string(nullptr, ""), nullptr);
    EXPECT_EQ(append_string(nullptr, nullptr), nullptr);
    char* s = append_string(nullptr, "ab");
    EXPECT_STREQ(s, "ab");
    EXPECT_EQ(append_string(s, nullptr), s);
    // The returned pointer replaces the old one, since the block may have moved.
    s = append_string(s, "cd");
    EXPECT_STREQ(s, "abcd");
    free(s);
}

TEST(StringHelpers, ZeroEndedList)
{
    EXPECT_EQ(appendstring_ze(nullptr, ""), nullptr);
    EXPECT_EQ(appendstring_ze(nullptr, nullptr), nullptr);
    char* list = appendstring_ze(nullptr, "a");
    EXPECT_EQ(zeroEnded(list), std::string("a\0\0", 3));
    list = appendstring_ze(list, "bc");
    EXPECT_EQ(zeroEnded(list), std::string("a\0bc\0\0", 6));
    // An empty entry would read as the end of the list, so adding one changes nothing.
    list = appendstring_ze(list, "");
    EXPECT_EQ(zeroEnded(list), std::string("a\0bc\0\0", 6));
    free(list);
}

// The search for the last dot stops at a backslash but not at a slash, hence "c/d". A trailing dot
// gives an empty extension, not null.
TEST(StringHelpers, FileExtension)
{
    struct Case {
        char const* path;
        char const* ext;
    } cases[] = {
        {"movie.mpg", "mpg"}, {"a/b.c/d", "c/d"}, {"a.b\\c", nullptr},
        {"noext", nullptr},   {"x.tar.gz", "gz"}, {"end.", ""},
    };
    for (auto const& c : cases) {
        char const* ext = get_file_ext(c.path);
        if (c.ext)
            EXPECT_STREQ(ext, c.ext) << c.path;
        else
            EXPECT_EQ(ext, nullptr) << c.path;
    }
    EXPECT_EQ(get_file_ext(static_cast<char const*>(nullptr)), nullptr);
}

TEST(StringHelpers, Lines)
{
    char const* text = "\r\n\nabc\ndef";
    // Leading line ends are skipped, then "abc"; the result points at the line end after it,
    // offset 6.
    EXPECT_EQ(GetNext_Str(text), text + 6);
    EXPECT_EQ(*GetNext_Str("abc"), '\0');

    char buffer[] = "a\r\nb\rc";
    process_str(buffer);
    // Each CR and LF becomes a zero in place, so CR LF leaves two; the length is compared too, as
    // the text holds zeros.
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("a\0\0b\0c\0", 7));
}

TEST(StringHelpers, EncodingConversions)
{
    EXPECT_EQ(str_to_utf8(nullptr), nullptr);
    EXPECT_EQ(str_to_utf8(""), nullptr);
    EXPECT_EQ(utf8_to_str(""), nullptr);

    char* same = str_to_utf8("Grüße/日本");
    EXPECT_STREQ(same, "Grüße/日本"); // UTF-8 system encoding under a C locale
    free(same);

    // In a Latin-1 system encoding a character it cannot hold ends the text.
    if (setlocale(LC_CTYPE, "de_DE.ISO-8859-1")) {
        char* latin = utf8_to_str("Gr\xc3\xbc\xc3\x9f 日本");
        EXPECT_STREQ(latin, "Gr\xfc\xdf ");
        free(latin);
        // With the very first character unconvertible nothing is left, and the result is null
        // rather than an empty string.
        EXPECT_EQ(utf8_to_str("日本"), nullptr);
        // The locale belongs to the whole process, so later tests would inherit Latin-1 without
        // this.
        setlocale(LC_CTYPE, "C");
    }
}
