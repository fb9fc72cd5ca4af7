// The authoring description and the subpicture description, byte for byte as written.
#include "dvdAuthorXml.h"
#include "project_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using project_test::TempDir;

namespace
{

// Goes through a real file and reads it back in binary mode, so the comparisons see the bytes
// AuthorXmlWrite put on disk. The tree stays with the caller, who frees it.
std::string written(xmlnode_t* root)
{
    TempDir dir;
    std::string path = dir / "author.xml";
    EXPECT_EQ(AuthorXmlWrite(root, path.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One video file of a title and its chapter list. An empty list leaves the chapters attribute out
// of the vob element.
struct Piece {
    char const* vob;
    char const* chapters;
};

// The description of titles given as lists of pieces, built the way a run builds it.
std::string describe(std::vector<std::vector<Piece>> const& titles, VideoFormat format, int wideScreen,
                     int skipMenu, int jumppad)
{
    xmlnode_t* root = AuthorXmlNewRoot(jumppad);
    xmlnode_t* titlesPart = AuthorXmlNewTitles(format);
    for (size_t t = 0; t < titles.size(); ++t) {
        xmlnode_t* pgc = AuthorXmlNewTitlePgc(skipMenu);
        for (Piece const& piece : titles[t])
            AuthorXmlAddTitleVob(pgc, piece.vob, piece.chapters);
        // The index counts from 0 and the flag marks the last title. Of two titles, title 0 ends
        // with "jump title 2;" and title 1 with "call vmgm menu 1;".
        AuthorXmlAddTitlePost(pgc, static_cast<int>(t), t + 1 == titles.size());
        // The insert copies the node, so the original is freed at once while the titles part goes
        // on being used.
        xmlnode_insert_tag_node(titlesPart, pgc);
        xmlnode_free(pgc);
    }
    AuthorXmlPutTitlesAspect(titlesPart, wideScreen);
    xmlnode_t* menus = AuthorXmlNewMenus(format);
    AuthorXmlAddNoMenuPgc(menus, jumppad);
    AuthorXmlAssemble(root, titlesPart, menus, skipMenu);
    // The assembled root no longer depends on the two parts, which is why they can be freed before
    // it is written.
    xmlnode_free(titlesPart);
    xmlnode_free(menus);
    std::string text = written(root);
    xmlnode_free(root);
    return text;
}

} // namespace

// Compares the whole document, so a change in element order, attribute order or quoting shows up
// here. The other tests built on describe look only for fragments.
TEST(AuthorXml, OnePalTitleWithoutMenu)
{
    EXPECT_EQ(
        describe({{{"/w/title0_01_00.vob", ""}}}, VIDEO_FORMAT_PAL, 0, 0, 1),
        "<dvdauthor jumppad='1'><titleset><titles>"
        "<video format='pal' widescreen='nopanscan' aspect='4:3'/>"
        "<pgc><vob file='title0_01_00.vob'/><post>call vmgm menu 1;</post></pgc>"
        "</titles></titleset>"
        "<vmgm><menus><video format='pal'/><pgc><post>jump titleset 1 title 1;</post></pgc></menus></vmgm>"
        "</dvdauthor>");
}

// Two titles show both kinds of post command, a jump to the next title and a call of the menu
// after the last. The NTSC menus carry a resolution attribute, which the PAL menus in the test
// above do not have.
TEST(AuthorXml, NtscWidescreenChaptersAndPosts)
{
    std::string xml = describe({{{"/w/title0_01_00.vob", "15:00,30:00"}}, {{"/w/title0_02_00.vob", ""}}},
                               VIDEO_FORMAT_NTSC, 1, 0, 1);
    EXPECT_NE(xml.find("<video format='ntsc' widescreen='nopanscan' aspect='16:9'/>"), std::string::npos);
    EXPECT_NE(xml.find("<pgc><vob file='title0_01_00.vob' chapters='15:00,30:00'/>"
                       "<post>jump title 2;</post></pgc>"
                       "<pgc><vob file='title0_02_00.vob'/><post>call vmgm menu 1;</post></pgc>"),
              std::string::npos);
    EXPECT_NE(xml.find("<menus><video format='ntsc' resolution='720x480'/>"), std::string::npos);
}

// Three pieces of one title must end up as three vob elements in a single pgc. Skipping the menu
// adds the pre command to the title and an fpc that jumps to title 1.
TEST(AuthorXml, SkipMenuAndClipRanges)
{
    std::string xml = describe({{{"/w/title0_01_01.vob", "10:00"},
                                 {"/w/title0_01_02.vob", "10:00"},
                                 {"/w/title0_01_03.vob", "10:00"}}},
                               VIDEO_FORMAT_PAL, 0, 1, 1);
    EXPECT_NE(xml.find("<pgc><pre>g2 = 1;</pre>"
                       "<vob file='title0_01_01.vob' chapters='10:00'/>"
                       "<vob file='title0_01_02.vob' chapters='10:00'/>"
                       "<vob file='title0_01_03.vob' chapters='10:00'/>"
                       "<post>call vmgm menu 1;</post></pgc>"),
              std::string::npos);
    EXPECT_NE(xml.find("</titleset><vmgm><fpc>jump title 1;</fpc><menus>"), std::string::npos);

    xmlnode_t* page = AuthorXmlNewMenuPgc(1);
    AuthorXmlAddMenuButton(page, 1, AuthorXmlVideoButtonCommand(3).c_str());
    // An empty command still gives a button, but one without content.
    AuthorXmlAddMenuButton(page, 2, "");
    // Page 0 of 2 leads to menu 2, because pages count from 0 and menus from 1.
    AuthorXmlAddMenuButton(page, 3, AuthorXmlNavigationCommand("nextmenu", 0, 2).c_str());
    AuthorXmlAddMenuVob(page, "/w/menu_0_01.vob");
    EXPECT_STREQ(xmlnode2str(page), "<pgc><pre></pre>"
                                    "<button name='1'>jump  title 3;</button><button name='2'/>"
                                    "<button name='3'>jump menu 2;</button>"
                                    "<vob file='menu_0_01.vob'/><post>jump cell 1;</post></pgc>");
    // A page copied into the menus keeps its empty pre.
    xmlnode_t* menus = AuthorXmlNewMenus(VIDEO_FORMAT_PAL);
    // This too inserts a copy, so the menus and the page are freed separately below.
    xmlnode_insert_tag_node(menus, page);
    EXPECT_STREQ(xmlnode2str(xmlnode_get_tag(menus, "pgc/pre")), "<pre></pre>");
    xmlnode_free(menus);
    xmlnode_free(page);
}

// The tools read the description in the work folder: a file is named without its folder, so a
// folder with a line feed, bytes that are not UTF-8 or markup cannot spoil the XML.
TEST(AuthorXml, FilesAreNamedWithoutTheirFolderAndMarkupIsEscaped)
{
    // The folder mixes a quote, a line feed, a byte that is not UTF-8 and markup; only the part
    // after the last slash may reach the XML.
    std::string xml = describe({{{"/home/o'neil/line\nfeed \xff<1> & more/title0_01_00.vob", ""}}},
                               VIDEO_FORMAT_PAL, 0, 0, 1);
    EXPECT_NE(xml.find("<vob file='title0_01_00.vob'/>"), std::string::npos) << xml;
    // Here the special characters are in the file name itself, so they must be kept, each written
    // as its entity.
    xml = describe({{{"/w/o'neil \"best\" <1> & more.vob", ""}}}, VIDEO_FORMAT_PAL, 0, 0, 1);
    EXPECT_NE(xml.find("<vob file='o&apos;neil &quot;best&quot; &lt;1&gt; &amp; more.vob'/>"),
              std::string::npos);
    // Parsing the text again must give back the original name, which shows that the escaping loses
    // nothing.
    xmlnode_t* parsed = xmlnode_str(xml.data(), static_cast<int>(xml.size()));
    ASSERT_NE(parsed, nullptr);
    EXPECT_STREQ(xmlnode_get_attrib(xmlnode_get_tag(parsed, "titleset/titles/pgc/vob"), "file"),
                 "o'neil \"best\" <1> & more.vob");
    xmlnode_free(parsed);
}

// Each row builds a project of equal titles and states the jumppad value expected for it. The
// chapter rows probe the table's limit: one title with 61 chapters needs 1 + 61 = 62 jumps and
// fits, while 21 titles of 2 chapters need 21 + 42 = 63 and do not. The first rows also probe the
// total length: 30 titles of 360 seconds make 10800 seconds and expect 1, and a single second more
// expects 0.
TEST(AuthorXml, JumppadAtThirtyAndThirtyOneTitles)
{
    // The authoring tool's jump table holds a jump to every title and to each of its chapters:
    // 62 in all, beside its own commands.
    struct {
        int titles;
        int seconds; // each
        int extraSeconds;
        int chapterMinutes;
        int jumppad;
    } const cases[] = {
        // clang-format off
        {30, 360, 0, 0, 1}, {31, 360, 0, 0, 0}, {30, 360, 1, 0, 0}, {1, 360, 0, 0, 1},
        // An hour at one-minute chapters: 61 chapters; a minute more, or the hour in two titles, is
        // too much.
        {1, 3600, 0, 1, 1}, {1, 3660, 0, 1, 0}, {2, 1800, 0, 1, 0}, {1, 6060, 0, 1, 0},
        // Six minutes at five-minute chapters: 2 chapters each.
        {20, 360, 0, 5, 1}, {21, 360, 0, 5, 0},
        // clang-format on
    };
    for (auto const& c : cases) {
        dvdSimpleProject project;
        for (int i = 0; i < c.titles; ++i) {
            TitleFile* title = new TitleFile;
            // The duration is in millionths of a second. The ull suffix matters, since 3660
            // seconds would already overflow a 32-bit int. Only the first title gets the extra
            // second.
            title->avInfo.duration = (i == 0 ? c.seconds + c.extraSeconds : c.seconds) * 1000000ull;
            dvdSimpleProject::SetChapterDurationInTitle(title, c.chapterMinutes);
            project.AddTitle(title);
            // Gives up the loop's own hold on the title; the project goes on using it until
            // DeleteAllVideo.
            title->Release();
        }
        EXPECT_EQ(project.ComputeJumppad(), c.jumppad)
            << c.titles << " x " << c.seconds << " +" << c.extraSeconds << " every " << c.chapterMinutes;
        project.DeleteAllVideo();
    }

    std::vector<std::vector<Piece>> many(31, std::vector<Piece>{{"/w/t.vob", ""}});
    std::string xml = describe(many, VIDEO_FORMAT_PAL, 0, 0, 0);
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(xml.rfind("<dvdauthor jumppad='0'>", 0), 0u);
    // The match spans the end of title 30 and the start of title 31, the last one, which returns
    // to the menu.
    EXPECT_NE(xml.find("<post>jump title 31;</post></pgc><pgc><vob file='t.vob'/><post>call vmgm menu 1;"),
              std::string::npos);
    // Without the jumppad the menu's command names the title alone; with it, the first test
    // expects "jump titleset 1 title 1;".
    EXPECT_NE(xml.find("<menus><video format='pal'/><pgc><post>jump title 1;</post></pgc></menus>"),
              std::string::npos);
}

// The page argument counts from 0 while the menus in the commands count from 1, so "nextmenu" on
// page 0 of 3 gives menu 2. Commands already spelled out pass through unchanged, and an empty or
// null action gives an empty command.
TEST(AuthorXml, NavigationCommands)
{
    struct {
        char const* action;
        int page, pages;
        char const* command;
    } const cases[] = {
        {"PLAY", 1, 3, "jump  title 1;"},
        {"nextmenu", 0, 3, "jump menu 2;"},
        {"nextmenu", 2, 3, "jump menu 3;"}, // the last page goes nowhere past itself
        {"nextmenu", 0, 1, "jump menu 1;"},
        {"premenu", 1, 3, "jump menu 1;"},
        {"premenu", 2, 3, "jump menu 2;"},
        {"premenu", 0, 3, "jump menu 1;"}, // nor the first before itself
        {"jump vmgm menu 1 title 12 chapter 345;", 0, 1, "jump vmgm menu 1 title 12 chapter 345;"},
        {"firstmenu", 2, 3, "jump menu 1;"},
        {"lastmenu", 0, 3, "jump menu 3;"},
        {"jump title 2 chapter 3;", 0, 1, "jump title 2 chapter 3;"},
        {"", 0, 1, ""},
        {nullptr, 0, 1, ""},
    };
    // The action is replaced by a word in the message when it is null, since a null string must
    // not be streamed.
    for (auto const& c : cases)
        EXPECT_EQ(AuthorXmlNavigationCommand(c.action, c.page, c.pages), c.command)
            << (c.action ? c.action : "null");
    EXPECT_EQ(AuthorXmlVideoButtonCommand(12), "jump  title 12;");
}

TEST(AuthorXml, SubpictureDescription)
{
    xmlnode_t* root = AuthorXmlNewSubpictures();
    // The spu node belongs to the root: what is added to it appears in the written root, and
    // freeing the root is enough.
    xmlnode_t* spu = AuthorXmlSpu(root);
    ASSERT_NE(spu, nullptr);
    // Takes a corner and a size, while the XML holds two corners: 100 + 200 gives x1 300 and 50 +
    // 150 gives y1 200.
    AuthorXmlAddSpuButton(spu, 1, 100, 50, 200, 150);
    AuthorXmlAddSpuButton(spu, 2, 0, 0, 16, 8);
    // The three picture names come from the video's file name without its folder, with _back.png,
    // _high.png and _sel.png appended after the .vob.
    AuthorXmlPutSpuAttributes(spu, "/w/menu_0_01.vob");
    EXPECT_EQ(written(root), "<subpictures><stream>"
                             "<spu start='00:00:00.00' image='menu_0_01.vob_back.png' "
                             "highlight='menu_0_01.vob_high.png' select='menu_0_01.vob_sel.png' "
                             "transparent='080808' force='yes'>"
                             "<button name='1' x0='100' y0='50' x1='300' y1='200'/>"
                             "<button name='2' x0='0' y0='0' x1='16' y1='8'/>"
                             "</spu></stream></subpictures>");
    xmlnode_free(root);
}
