/*
 * Checks the node tree library through its public calls: how trees are written, how nodes are
 * joined, found, hidden, copied and wrapped, and which input the parser accepts or refuses. Many
 * tests build a tree by hand or with parse, change it, and compare the text from str with a
 * literal, so a failure shows the whole tree. The nodes of a tree share one pool, so one
 * xmlnode_free releases them together, while a tree in a borrowed pool goes with that pool. Some
 * reads join neighbouring text nodes, so the order of checks matters in the text tests.
 */
#include "libxode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Null becomes "(null)" because building a std::string from a null pointer is undefined; a failed
// write then shows up as a plain mismatch. The result is a copy, so it outlives the tree.
std::string str(xmlnode_t* node)
{
    const char* text = xmlnode2str(node);
    return text ? text : "(null)";
}

// The byte count is passed explicitly, so the parser does not depend on a terminator. The caller
// owns the tree and must free it; null means that no tree could be built.
xmlnode_t* parse(const std::string& text)
{
    return xmlnode_str(text.data(), static_cast<int>(text.size()));
}

TEST(Serialise, ByteExactAgainstGolden)
{
    xmlnode_t* a = xmlnode_new_tag("a");
    xmlnode_put_attrib(a, "x", "1");
    xmlnode_insert_tag(a, "b");
    EXPECT_EQ(str(a), "<a x='1'><b/></a>");

    xmlnode_t* c = xmlnode_insert_tag(a, "c");
    xmlnode_put_attrib(c, "z", "last?");
    xmlnode_put_attrib(c, "a", "it's");
    xmlnode_put_attrib(c, "z", "first"); // replaced in place: order stays
    // A size of -1 asks for the text to be measured up to its terminator.
    xmlnode_insert_cdata(c, "x<y & \"q\" > 'r'", static_cast<unsigned int>(-1));
    xmlnode_t* d = xmlnode_insert_tag(c, "d");
    // An empty text node still counts as a child, so d is written with separate start and end tags
    // instead of the short form.
    xmlnode_insert_cdata(d, "", 0);
    // Two of the four bytes are taken, so "ta" is written.
    xmlnode_insert_cdata(c, "tail", 2);
    EXPECT_EQ(str(a), "<a x='1'><b/><c z='first' a='it&apos;s'>x&lt;y &amp; &quot;q&quot; &gt; &apos;r&apos;"
                      "<d></d>ta</c></a>");
    EXPECT_EQ(std::string(xmlnode2tstr(xmlnode_get_tag(a, "b"))), "<b/>\n");
    // Only the node's own subtree, not its siblings.
    EXPECT_EQ(str(xmlnode_get_tag(a, "c/d")), "<d></d>");
    // An attribute cannot be written on its own; the starting node has to be a tag.
    EXPECT_EQ(xmlnode2str(xmlnode_get_firstattrib(a)), nullptr);
    EXPECT_EQ(xmlnode2str(nullptr), nullptr);
    xmlnode_free(a);
}

// The expected size is 3 + 599997 + 4 + 799996 + 4 = 1400004 characters. A writer that recursed
// once per level would need 200000 stack frames here.
TEST(Serialise, DeepTreesNeedNoStack)
{
    xmlnode_t* root = xmlnode_new_tag("r");
    xmlnode_t* cur = root;
    for (int i = 0; i < 200000; ++i)
        cur = xmlnode_insert_tag(cur, "n");
    std::string text = str(root);
    // "<r>", 199999 x "<n>", "<n/>", 199999 x "</n>", "</r>"
    EXPECT_EQ(text.size(), 3u + 199999u * 3 + 4 + 199999u * 4 + 4);
    EXPECT_EQ(text.substr(text.size() - 12), "</n></n></r>");
    xmlnode_free(root);
}

TEST(Nodes, TextInPiecesReadsAsOneString)
{
    xmlnode_t* t = xmlnode_new_tag("t");
    xmlnode_insert_cdata(t, "ab", static_cast<unsigned int>(-1));
    xmlnode_insert_cdata(t, "cd", static_cast<unsigned int>(-1));
    xmlnode_insert_cdata(t, "e", static_cast<unsigned int>(-1));
    // Three neighbouring text nodes exist until this read joins them into the first. The checks
    // below depend on it: first and last child are then the same node, with no sibling and a size
    // of 5.
    EXPECT_STREQ(xmlnode_get_data(t), "abcde");
    xmlnode_t* text = xmlnode_get_firstchild(t);
    EXPECT_EQ(xmlnode_get_lastchild(t), text);
    EXPECT_EQ(xmlnode_get_nextsibling(text), nullptr);
    EXPECT_EQ(xmlnode_get_datasz(text), 5);
    EXPECT_EQ(xmlnode_get_datasz(t), 0);

    // A run in the middle keeps the following tag linked.
    xmlnode_t* m = xmlnode_new_tag("m");
    xmlnode_t* first = xmlnode_insert_cdata(m, "1", 1);
    xmlnode_insert_cdata(m, "2", 1);
    xmlnode_t* tag = xmlnode_insert_tag(m, "x");
    // Asking for the size joins "1" and "2" into first. It has to come before the sibling checks,
    // because until then first is followed by the node for "2" and not by tag.
    EXPECT_EQ(xmlnode_get_datasz(first), 2);
    EXPECT_EQ(xmlnode_get_nextsibling(first), tag);
    EXPECT_EQ(xmlnode_get_prevsibling(tag), first);
    EXPECT_EQ(str(m), "<m>12<x/></m>");

    // Hands back the joined text and empties the node. The characters stay in the pool, so the
    // returned pointer is good until m is freed.
    EXPECT_STREQ(xmlnode_free_cdata(first), "12");
    EXPECT_EQ(xmlnode_get_data(first), nullptr);
    EXPECT_EQ(xmlnode_get_datasz(first), 0);
    xmlnode_free(t);
    xmlnode_free(m);
}

TEST(Nodes, NullArgumentsGiveNothing)
{
    EXPECT_EQ(xmlnode_new_tag(nullptr), nullptr);
    EXPECT_EQ(xmlnode_insert_tag(nullptr, "a"), nullptr);
    EXPECT_EQ(xmlnode_insert_cdata(nullptr, "a", 1), nullptr);
    EXPECT_EQ(xmlnode_get_type(nullptr), -1);
    EXPECT_EQ(xmlnode_get_attrib(nullptr, "a"), nullptr);
    EXPECT_EQ(xmlnode_get_tag(nullptr, "a"), nullptr);
    EXPECT_EQ(xmlnode_has_children(nullptr), 0);
    xmlnode_t* a = xmlnode_new_tag("a");
    // Neither a null value nor a null name creates an attribute, so a still has none afterwards.
    xmlnode_put_attrib(a, "k", nullptr);
    xmlnode_put_attrib(a, nullptr, "v");
    EXPECT_EQ(xmlnode_has_attribs(a), 0);
    EXPECT_EQ(xmlnode_get_type(a), NTYPE_TAG);
    xmlnode_free(a);
}

struct PathCase {
    const char* path;
    const char* expectId; // the id attribute of the expected match, or null for none
};

// Ids number the tags in document order, so a wrong choice among equal matches shows up. For
// example, "=two" names no tag and fits both id 2 and id 3; the earlier one is expected.
TEST(Nodes, PathLookup)
{
    xmlnode_t* root = parse("<r>"
                            "<item id='1' kind='a'>one</item>"
                            "<item id='2' kind='b'>two</item>"
                            "<other id='3' kind='b'>two</other>"
                            "<box id='4'><item id='5'>deep</item></box>"
                            "<box id='6'><item id='7' kind='c'>deeper</item></box>"
                            "</r>");
    ASSERT_NE(root, nullptr);
    const PathCase cases[] = {
        {"item", "1"},
        {"other", "3"},
        {"missing", nullptr},
        {"item=two", "2"},
        {"=two", "2"},
        {"other=two", "3"},
        {"item=nope", nullptr},
        {"item?kind", "1"},
        {"item?kind=b", "2"},
        {"?kind=b", "2"},
        {"other?kind=b", "3"},
        {"item?kind=z", nullptr},
        {"item?missing", nullptr},
        {"box/item", "5"},
        {"box/item?kind=c", "7"}, // the second box wins when the first has no match
        {"box/item=deeper", "7"},
        {"box/nothing", nullptr},
        {"", nullptr},
    };
    for (const PathCase& c : cases) {
        xmlnode_t* found = xmlnode_get_tag(root, c.path);
        // xmlnode_get_attrib accepts a null node, so an unexpected miss is reported with its path
        // instead of crashing the test.
        if (c.expectId)
            EXPECT_STREQ(xmlnode_get_attrib(found, "id"), c.expectId) << c.path;
        else
            EXPECT_EQ(found, nullptr) << c.path;
    }
    // Both boxes hold an item; the first box is taken, so the text is that of id 5.
    EXPECT_STREQ(xmlnode_get_tag_data(root, "box/item"), "deep");
    // Only children are searched, and only tags match.
    EXPECT_EQ(xmlnode_get_tag(xmlnode_get_tag(root, "box"), "box"), nullptr);
    xmlnode_free(root);
}

TEST(Nodes, PointerAttributes)
{
    xmlnode_t* a = xmlnode_new_tag("a");
    int value = 5;
    xmlnode_put_vattrib(a, "ptr", &value);
    EXPECT_EQ(xmlnode_get_vattrib(a, "ptr"), &value);
    EXPECT_STREQ(xmlnode_get_attrib(a, "ptr"), "");
    EXPECT_EQ(xmlnode_get_vattrib(a, "none"), nullptr);
    // The address itself is not written, just the empty text that stands beside it.
    EXPECT_EQ(str(a), "<a ptr=''/>");
    xmlnode_free(a);
}

// The order covers the ends of both lists: c and q leave from the middle, b is then the head and r
// the tail, and d and p are the last ones left.
TEST(Nodes, HideUnlinksChildrenAndAttributes)
{
    xmlnode_t* a = parse("<a p='1' q='2' r='3'><b/><c/><d/></a>");
    ASSERT_NE(a, nullptr);
    xmlnode_hide(xmlnode_get_tag(a, "c"));
    xmlnode_hide(xmlnode_get_tag(a, "b"));
    xmlnode_hide_attrib(a, "q");
    xmlnode_hide_attrib(a, "r");
    EXPECT_EQ(str(a), "<a p='1'><d/></a>");
    xmlnode_hide(xmlnode_get_tag(a, "d"));
    xmlnode_hide_attrib(a, "p");
    EXPECT_EQ(str(a), "<a/>");
    // Adding to the emptied lists would go wrong if a hide had left a stale first or last pointer
    // behind.
    xmlnode_put_attrib(a, "s", "4");
    xmlnode_insert_tag(a, "e");
    EXPECT_EQ(str(a), "<a s='4'><e/></a>");
    xmlnode_free(a);
}

TEST(Nodes, CopiesCompareEqualAndChangesShow)
{
    xmlnode_t* a = parse("<a k='v'><b x='1'>text</b>tail<c/></a>");
    ASSERT_NE(a, nullptr);
    xmlnode_t* copy = xmlnode_dup(a);
    EXPECT_NE(xmlnode_pool(copy), xmlnode_pool(a));
    EXPECT_EQ(xmlnode_cmp(a, copy), 0);
    EXPECT_EQ(str(copy), str(a));

    pool other = _pool_new_heap(1024);
    xmlnode_t* pooled = xmlnode_dup_pool(other, a);
    EXPECT_EQ(xmlnode_pool(pooled), other);
    EXPECT_EQ(xmlnode_cmp(a, pooled), 0);

    xmlnode_put_attrib(xmlnode_get_tag(copy, "b"), "x", "2");
    EXPECT_EQ(xmlnode_cmp(a, copy), -1);
    // The extra child makes one chain run out before the other.
    xmlnode_insert_tag(pooled, "extra");
    EXPECT_EQ(xmlnode_cmp(a, pooled), -1);
    EXPECT_EQ(xmlnode_cmp(nullptr, nullptr), 0);
    EXPECT_EQ(xmlnode_cmp(a, nullptr), -1);

    // Text split in pieces equals the same text in one piece.
    xmlnode_t* one = parse("<t>abc</t>");
    xmlnode_t* pieces = xmlnode_new_tag("t");
    xmlnode_insert_cdata(pieces, "a", 1);
    xmlnode_insert_cdata(pieces, "bc", 2);
    EXPECT_EQ(xmlnode_cmp(one, pieces), 0);

    xmlnode_free(a);
    xmlnode_free(copy);
    xmlnode_free(one);
    xmlnode_free(pieces);
    // The tree pooled lives in this pool and is released here; an xmlnode_free on it as well would
    // free the same pool twice.
    pool_free(other);
}

TEST(Nodes, InsertNodeCopiesTheChainFromTheNodeOn)
{
    xmlnode_t* src = parse("<s a='1' b='2'><x/>mid<y>in</y></s>");
    ASSERT_NE(src, nullptr);
    xmlnode_t* dst = xmlnode_new_tag("d");
    xmlnode_insert_node(dst, xmlnode_get_firstattrib(src));
    // Starts at the text after x, so x is left out while the text and y are copied.
    xmlnode_insert_node(dst, xmlnode_get_nextsibling(xmlnode_get_firstchild(src)));
    EXPECT_EQ(str(dst), "<d a='1' b='2'>mid<y>in</y></d>");
    EXPECT_EQ(xmlnode_get_parent(xmlnode_get_tag(dst, "y")), dst);

    xmlnode_t* tagged = xmlnode_insert_tag_node(dst, xmlnode_get_tag(src, "y"));
    EXPECT_EQ(xmlnode_get_parent(tagged), dst);
    EXPECT_EQ(str(tagged), "<y>in</y>");

    // Copying a node's own children, or the node itself, into it stops at what was there.
    xmlnode_t* self = parse("<p><q/></p>");
    xmlnode_insert_node(self, xmlnode_get_firstchild(self));
    EXPECT_EQ(str(self), "<p><q/><q/></p>");
    // The target lies inside the tag being copied. The first q receives p as it was before the
    // call, with two empty q tags, and not a p that contains the growing copy.
    xmlnode_insert_tag_node(xmlnode_get_firstchild(self), self);
    EXPECT_EQ(str(self), "<p><q><p><q/><q/></p></q><q/></p>");
    xmlnode_free(src);
    xmlnode_free(dst);
    xmlnode_free(self);
}

// Wrapping moves the node instead of copying it: b leaves a and hangs under w. The wrapper has no
// parent but shares the pool, so the one free of a releases it too.
TEST(Nodes, WrapMakesTheNodeTheOnlyChild)
{
    xmlnode_t* a = parse("<a><b/><c/></a>");
    xmlnode_t* b = xmlnode_get_tag(a, "b");
    xmlnode_t* w = xmlnode_wrap(b, "w");
    EXPECT_EQ(xmlnode_pool(w), xmlnode_pool(a));
    EXPECT_EQ(str(w), "<w><b/></w>");
    EXPECT_EQ(xmlnode_get_parent(b), w);
    EXPECT_EQ(str(a), "<a><c/></a>");
    xmlnode_free(a);
}

TEST(Parse, BuildsTheTreeAndMarksCompleteTags)
{
    // The declaration is not kept, double quotes around values come back as single ones, and the
    // CDATA section is stored as ordinary text, so it is written back escaped.
    const std::string text =
        "<?xml version='1.0' encoding='UTF-8'?>\n"
        "<menu w=\"720\" h='576'>\n  <item name='a&amp;b'>x &lt; y</item><![CDATA[<raw>]]></menu>";
    xmlnode_t* root = parse(text);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(xmlnode_get_name(root), "menu");
    EXPECT_EQ(root->complete, 1);
    EXPECT_STREQ(xmlnode_get_attrib(xmlnode_get_tag(root, "item"), "name"), "a&b");
    EXPECT_STREQ(xmlnode_get_tag_data(root, "item"), "x < y");
    EXPECT_EQ(str(root), "<menu w='720' h='576'>\n  <item name='a&amp;b'>x &lt; y</item>&lt;raw&gt;</menu>");
    xmlnode_free(root);
}

TEST(Parse, ErrorsGiveNull)
{
    const char* broken[] = {
        "",
        "   ",
        "plain text",
        "<a>",
        "<a></b>",
        "<a/><b/>",
        "<a x='1' x='2'/>",
        "<a>&undefined;</a>",
        "<a x='<'/>",
        "<a>\x01</a>",
        "<a>\xff\xfe</a>",
        // Nothing is ever fetched: an external entity is refused.
        "<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><a>&e;</a>",
    };
    for (const char* text : broken)
        EXPECT_EQ(xmlnode_str(text, static_cast<int>(strlen(text))), nullptr) << text;
    EXPECT_EQ(xmlnode_str(nullptr, 3), nullptr);
    EXPECT_EQ(xmlnode_str("<a/>", -1), nullptr);
    // Only len bytes are read.
    xmlnode_t* cut = xmlnode_str("<a/>trailing junk", 4);
    EXPECT_NE(cut, nullptr);
    xmlnode_free(cut);
    // An external DTD is not fetched either; the document still parses.
    xmlnode_t* dtd = parse("<!DOCTYPE a SYSTEM 'http://127.0.0.1:1/none.dtd'><a/>");
    EXPECT_NE(dtd, nullptr);
    xmlnode_free(dtd);
}

// Writes the same text as an attribute value and as content, parses the result and expects the
// original bytes. The text "a &amp; b" must have its ampersand escaped once more, or it would come
// back as "a & b".
TEST(Parse, EscapingRoundTrip)
{
    const char* texts[] = {"<>&'\"", "a &amp; b", "&lt;", "\"'\"'", "plain", "caf\xc3\xa9 \xe6\x97\xa5"};
    for (const char* text : texts) {
        xmlnode_t* a = xmlnode_new_tag("a");
        xmlnode_put_attrib(a, "v", text);
        xmlnode_insert_cdata(a, text, static_cast<unsigned int>(-1));
        std::string written = str(a);
        xmlnode_t* back = parse(written);
        ASSERT_NE(back, nullptr) << written;
        EXPECT_STREQ(xmlnode_get_attrib(back, "v"), text);
        EXPECT_STREQ(xmlnode_get_data(back), text);
        EXPECT_EQ(xmlnode_cmp(a, back), 0);
        EXPECT_EQ(str(back), written);
        xmlnode_free(a);
        xmlnode_free(back);
    }
}

} // namespace
