/*
 * Checks the helpers built on the xmlnode tree: reading numbers and colours with defaults, walking
 * siblings, building trees, and writing and loading files. The plain tests build or parse a small
 * tree, call a helper and compare the value or the serialized text. The file tests work in a
 * folder of their own and also check which files remain there afterwards. Trees are released by
 * freeing their root, which ends the life of every node pointer taken from them. The last test
 * changes the process locale and has to put it back.
 */
#include "xmlHelpers.h"
#include "folder_test.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// The length is passed along, so the text need not end in a zero byte. The caller frees the
// returned tree.
xmlnode_t* parse(const std::string& text)
{
    return xmlnode_str(text.data(), static_cast<int>(text.size()));
}

struct IntCase {
    const char* value; // null: attribute and tag missing
    int attrib;        // xmlnode_get_attrib_int with default 99
    long tag;          // xmlnode_get_tag_int with default 99
};

TEST(XmlHelpers, IntegerAttributesAndTags)
{
    // A missing or empty value gives the default, but text that is present and not a number gives
    // 0. Parsing stops at the first character that does not fit, so 4x is 4. A value too large for
    // an int stops at 2147483647 as an attribute, while the tag getter returns a long and keeps it
    // whole.
    const IntCase cases[] = {
        {"12", 12, 12},    {"-3", -3, -3}, {" +7", 7, 7}, {"", 99, 99},
        {nullptr, 99, 99}, {"abc", 0, 0},  {"4x", 4, 4},  {"99999999999", 2147483647, 99999999999L},
    };
    for (const IntCase& c : cases) {
        xmlnode_t* t = xmlnode_new_tag("t");
        if (c.value) {
            xmlnode_put_attrib(t, "n", c.value);
            xmlnode_insert_textchild(t, "v", c.value);
        }
        const char* label = c.value ? c.value : "(missing)";
        EXPECT_EQ(xmlnode_get_attrib_int(t, "n", 99), c.attrib) << label;
        EXPECT_EQ(xmlnode_get_tag_int(t, "v", 99), c.tag) << label;
        xmlnode_free(t);
    }
    xmlnode_t* t = xmlnode_new_tag("t");
    // The smallest int is written as a subtraction because 2147483648 does not fit an int before
    // the minus is applied.
    xmlnode_put_attrib_int(t, "a", -2147483647 - 1);
    xmlnode_put_attrib_int(t, "b", 42);
    EXPECT_STREQ(xmlnode2str(t), "<t a='-2147483648' b='42'/>");
    // A null node counts as a missing attribute.
    EXPECT_EQ(xmlnode_get_attrib_int(nullptr, "a", 5), 5);
    xmlnode_free(t);
}

struct ColourCase {
    const char* value;
    unsigned int expected;
};

TEST(XmlHelpers, ColourAttributes)
{
    constexpr unsigned int def = 0x123456;
    // The first number is the low byte: 255,128,0 becomes 0x0080FF. Each number keeps only its low
    // 8 bits, so 256 turns into 0 and -1 into 0xFF. Fewer than three numbers give the default, a
    // fourth is ignored, and a space may follow a comma but not precede it.
    const ColourCase cases[] = {
        {"255,128,0", 0x000080FF}, {"255,128", def}, {"", def},    {"1, 2, 3", 0x030201},     {"1 ,2,3", def},
        {"256,0,-1", 0xFF0000},    {"a,b,c", def},   {"0,0,0", 0}, {"10,20,30,40", 0x1E140A}, {"1,2,", def},
    };
    for (const ColourCase& c : cases) {
        xmlnode_t* t = xmlnode_new_tag("t");
        xmlnode_put_attrib(t, "clr", c.value);
        EXPECT_EQ(xmlnode_get_attrib_clr(t, "clr", def), c.expected) << c.value;
        EXPECT_EQ(xmlnode_get_attrib_clr(t, "missing", def), def);
        xmlnode_free(t);
    }
}

TEST(XmlHelpers, SiblingWalksSkipText)
{
    // Blanks and words between the tags become text nodes, which the walks must step over. No text
    // follows the last tag, so the last child is an element.
    xmlnode_t* root = parse("<r> <a id='1'/> text <b/> <a id='2'/> <a id='3'/></r>");
    ASSERT_NE(root, nullptr);
    xmlnode_t* first = xmlnode_get_firstchild_ex(root);
    EXPECT_STREQ(xmlnode_get_name(first), "a");
    xmlnode_t* b = xmlnode_get_nextsibling_ex(first);
    EXPECT_STREQ(xmlnode_get_name(b), "b");
    xmlnode_t* second = xmlnode_get_nextsibling_byname(first, "a"); // never the node itself
    EXPECT_STREQ(xmlnode_get_attrib(second, "id"), "2");
    EXPECT_STREQ(xmlnode_get_attrib(xmlnode_get_nextsibling_byname(second, "a"), "id"), "3");
    // Past the last match the walk ends with null, and a null name matches nothing.
    EXPECT_EQ(xmlnode_get_nextsibling_byname(xmlnode_get_nextsibling_byname(second, "a"), "a"), nullptr);
    EXPECT_EQ(xmlnode_get_nextsibling_byname(first, nullptr), nullptr);
    xmlnode_t* lastA = xmlnode_get_lastchild(root);
    EXPECT_EQ(xmlnode_get_nextsibling_ex(lastA), nullptr);
    EXPECT_EQ(xmlnode_get_firstchild_ex(b), nullptr);
    xmlnode_free(root);
}

TEST(XmlHelpers, BuildersGolden)
{
    xmlnode_t* root = xmlnode_new_tag("dvdauthor");
    // Null or empty data adds no text node and returns the node itself.
    EXPECT_EQ(xmlnode_set_data(root, ""), root);
    EXPECT_EQ(xmlnode_set_data(root, nullptr), root);
    xmlnode_t* vmgm = xmlnode_insert_tag_with_attrib(root, "vmgm", "name", "a'b");
    xmlnode_t* text = xmlnode_insert_textchild(vmgm, "pre", "jump title 1;");
    // With text to add, the call returns the new text node and not the tag around it.
    EXPECT_EQ(xmlnode_get_type(text), NTYPE_CDATA);
    xmlnode_t* empty = xmlnode_insert_textchild(vmgm, "post", "");
    EXPECT_STREQ(xmlnode_get_name(empty), "post"); // nothing added: the new tag itself
    xmlnode_insert_tag_with_data(root, "note", "a<b");
    xmlnode_insert_tag_with_data(root, "none", nullptr);
    xmlnode_t* src = parse("<x><c1/><c2 k='v'/></x>");
    // Passing the first child also brings its following siblings, so both c1 and c2 arrive under
    // the new tag.
    xmlnode_t* copy = xmlnode_insert_tag_with_node(root, "copy", xmlnode_get_firstchild(src));
    EXPECT_EQ(xmlnode_get_parent(copy), root);
    EXPECT_STREQ(xmlnode2str(root), "<dvdauthor><vmgm name='a&apos;b'><pre>jump title 1;</pre><post/></vmgm>"
                                    "<note>a&lt;b</note><none/><copy><c1/><c2 k='v'/></copy></dvdauthor>");
    // The source stays a tree of its own and is freed apart from the root.
    xmlnode_free(src);
    xmlnode_free(root);
}

using XmlHelperFiles = testsupport::FolderTest;

TEST_F(XmlHelperFiles, WriteThenLoadGivesTheSameTree)
{
    xmlnode_t* root = xmlnode_new_tag("subpictures");
    xmlnode_t* spu = xmlnode_insert_tag(xmlnode_insert_tag(root, "stream"), "spu");
    xmlnode_put_attrib(spu, "start", "00:00:00.0");
    xmlnode_put_attrib(spu, "highlight", "caf\xc3\xa9.png");
    const std::string golden =
        "<subpictures><stream><spu start='00:00:00.0' highlight='caf\xc3\xa9.png'/></stream></subpictures>";
    // Both settings must give the same bytes here. The second pass writes over the first file, so
    // replacing an existing file is covered too.
    for (bool keepUtf8 : {true, false}) {
        std::string file = path("menu_spu.xml");
        ASSERT_EQ(xmlnode_write_file(root, file.c_str(), keepUtf8), 0);
        EXPECT_EQ(testsupport::read_file(file), golden); // no declaration; this system's encoding is UTF-8
        xmlnode_t* back = xmlnode_load_file(file.c_str());
        EXPECT_EQ(xmlnode_cmp(root, back), 0);
        xmlnode_free(back);
    }
    // Only the finished file may remain, with no temporary one beside it.
    EXPECT_EQ(entries(), std::vector<std::string>{"menu_spu.xml"});
    xmlnode_free(root);
}

TEST_F(XmlHelperFiles, LoadFailures)
{
    testsupport::write_file(path("empty.xml"), "");
    testsupport::write_file(path("broken.xml"), "<a><b></a>");
    // The explicit length of 5 keeps the leading zero byte; without it the string would end there
    // and the file would be empty.
    testsupport::write_file(path("nul.xml"), std::string("\0<a/>", 5));
    for (const char* name : {"empty.xml", "broken.xml", "nul.xml", "missing.xml"})
        EXPECT_EQ(xmlnode_load_file(path(name).c_str()), nullptr) << name;
    EXPECT_EQ(xmlnode_load_file(nullptr), nullptr);
    // A folder can be named like a file but has no text to load.
    EXPECT_EQ(xmlnode_load_file(folder().c_str()), nullptr);
}

TEST_F(XmlHelperFiles, WriteFailuresReportAndLeaveNoFile)
{
    std::string file = path("author.xml");
    EXPECT_EQ(xmlnode_write_file(nullptr, file.c_str(), true), -1);
    xmlnode_t* a = xmlnode_new_tag("a");
    // The inserted text node is passed, and only a tag can be written as a document. Results are
    // -1 for an unusable node, -2 for a file that cannot be opened and -3 for a failed write.
    EXPECT_EQ(xmlnode_write_file(xmlnode_insert_cdata(a, "t", 1), file.c_str(), true), -1);
    EXPECT_EQ(xmlnode_write_file(a, nullptr, true), -2);
    EXPECT_EQ(xmlnode_write_file(a, path("missing/author.xml").c_str(), true), -2);
    EXPECT_TRUE(entries().empty());
    // This device opens normally but refuses every write for lack of space.
    EXPECT_EQ(xmlnode_write_file(a, "/dev/full", false), -3);
    xmlnode_free(a);

    // A full disk: the child may write at most 4 KiB of a 64 KiB text.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The limit and the signal setting last for the whole process, so they are applied in a child
    // that ends right after.
    if (child == 0) {
        // Going over the size limit would normally kill the process; with the signal ignored, the
        // write returns an error instead.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        xmlnode_t* big = xmlnode_new_tag("big");
        std::string line(1000, 'x');
        for (int i = 0; i < 64; ++i)
            xmlnode_insert_tag_with_data(big, "l", line.c_str());
        // Leaving with _exit skips the test framework's own shutdown in the child. The exit status
        // carries the result to the parent.
        _exit(xmlnode_write_file(big, file.c_str(), false) == -3 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was not reported";
    // The part that did fit must have been removed again.
    EXPECT_TRUE(entries().empty());
}

// Compiles the Latin-1 German locale into folder (localedef, from the locales package) and makes
// it the character type locale; false when that cannot be done.
bool use_latin1_locale(const std::string& folder)
{
    if (!testsupport::compile_locale(folder, "de_DE", "ISO-8859-1")) return false;
    // The C library looks for locales in LOCPATH when setlocale runs, so the variable has to be
    // set first.
    setenv("LOCPATH", folder.c_str(), 1);
    return setlocale(LC_CTYPE, "de_DE.ISO-8859-1") != nullptr;
}

TEST_F(XmlHelperFiles, WritesTheSystemEncodingUnlessItCannotHoldTheText)
{
    std::string locales = path("locales");
    ASSERT_EQ(mkdir(locales.c_str(), 0700), 0);
    if (!use_latin1_locale(locales)) {
        setlocale(LC_CTYPE, "C");
        GTEST_SKIP() << "no Latin-1 locale could be made";
    }
    xmlnode_t* latin = xmlnode_new_tag("a");
    xmlnode_put_attrib(latin, "t", "caf\xc3\xa9");
    xmlnode_t* wide = xmlnode_new_tag("a");
    xmlnode_put_attrib(wide, "t", "caf\xc3\xa9 \xe6\x97\xa5"); // the last character has no Latin-1 form
    // Results are collected first and checked after the locale is restored, so no check runs under
    // the Latin-1 locale.
    int latinResult = xmlnode_write_file(latin, path("latin.xml").c_str(), false);
    int wideResult = xmlnode_write_file(wide, path("wide.xml").c_str(), false);
    // Loading has to happen before the locale changes back, as the file is in that locale's
    // encoding.
    xmlnode_t* back = xmlnode_load_file(path("latin.xml").c_str());
    setlocale(LC_CTYPE, "C");
    unsetenv("LOCPATH");

    EXPECT_EQ(latinResult, 0);
    // The two UTF-8 bytes C3 A9 become the single Latin-1 byte E9.
    EXPECT_EQ(testsupport::read_file(path("latin.xml")), "<a t='caf\xe9'/>");
    EXPECT_EQ(xmlnode_cmp(latin, back), 0); // read back through the same encoding
    EXPECT_EQ(wideResult, 0);
    EXPECT_EQ(testsupport::read_file(path("wide.xml")),
              "<a t='caf\xc3\xa9 \xe6\x97\xa5'/>"); // whole, as UTF-8
    xmlnode_free(latin);
    xmlnode_free(wide);
    xmlnode_free(back);
}

} // namespace
