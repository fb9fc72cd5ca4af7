/*
 * Builds small menu templates from code, loads them through CMenuTpl and checks the resulting
 * model and pixels. The pictures come from painting functions, so an expected colour can be worked
 * out from its coordinates. The fixture writes a template folder, a zip of it and a PAL-only
 * template into a temp folder before a test body runs. Tests load by path, or first load by path
 * and then pass an edited XML tree to the same object, which finds the tree's pictures in the
 * template loaded before. Helpers turn CxImage's bottom-up rows into top-down ones, so the
 * coordinates in the tests match those in Menu.xml.
 */
#include "MenuTpl.h"

#include "MemFileSystem.h"
#include "folder_test.h"
#include "libxode.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace
{

// Kit colour values (red in the low byte).
constexpr unsigned long kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;
// Orange 0x0080FF reads as red 255, green 128, blue 0; cyan 0xFFFF00 is blue and green without
// red.
constexpr unsigned long kOrange = 0x0080FF, kWindowGrey = 0x202020, kCyan = 0xFFFF00, kYellow = 0x00FFFF;
constexpr unsigned long kGrey = 0x808080, kMagenta = 0xFF00FF;

// Alpha runs from 0, fully transparent, to 255, opaque; colour uses the same byte order as the
// constants above.
struct Rgba {
    unsigned long colour;
    int alpha;
};

// A picture drawn by a function of top-down (x, y), with an alpha channel.
CxImage MakePicture(int w, int h, std::function<Rgba(int, int)> const& paint)
{
    // The cast comes first so that the product is computed in size_t rather than int.
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba p = paint(x, y);
            uint8_t* out = &rows[(static_cast<size_t>(y) * w + x) * 4];
            // The bytes go in as blue, green, red, alpha, the order CxImage expects, so kOrange is
            // stored as 0, 128, 255.
            out[0] = (p.colour >> 16) & 0xFF;
            out[1] = (p.colour >> 8) & 0xFF;
            out[2] = p.colour & 0xFF;
            out[3] = static_cast<uint8_t>(p.alpha);
        }
    CxImage image;
    // The rows above are top-down while CxImage keeps its bottom row first, so the last argument
    // has them flipped. The stride is w * 4 because the rows have no padding.
    image.CreateFromArray(rows.data(), w, h, 32, w * 4, true);
    return image;
}

// Kit colour of top-down pixel (x, y).
unsigned long Pixel(CxImage& image, long x, long y)
{
    // CxImage counts y from the bottom: in a picture 576 high, top-down row 0 is its row 575. The
    // unsigned height is cast so that the subtraction is done in signed numbers.
    const RGBQUAD c = image.GetPixelColor(x, static_cast<long>(image.GetHeight()) - 1 - y);
    // Alpha is left out, so pixels that differ in transparency alone compare equal.
    return c.rgbRed | c.rgbGreen << 8 | static_cast<unsigned long>(c.rgbBlue) << 16;
}

// The button picture: an orange frame around a grey video window (20, 10)-(80, 60), a fully
// transparent white 10 x 10 top-left corner and a half-transparent blue column x 90 to 99.
Rgba ButtonPaint(int x, int y)
{
    // The hidden colour is white, which occurs nowhere else in the button, so it would stand out
    // if the alpha were ignored.
    if (x < 10 && y < 10) return {kWhite, 0};
    if (x >= 90) return {kBlue, 128};
    // The bounds are half open: columns 20 to 79 and rows 10 to 59, the same rectangle as v_left
    // to v_bottom in kMenuXml.
    if (x >= 20 && x < 80 && y >= 10 && y < 60) return {kWindowGrey, 255};
    return {kOrange, 255};
}

// The attributes are chosen to exercise reading rules: v1 has both width and right, v2 has an
// empty right, "missing" names a picture that is not written, and v3 has video set but no
// showvideo. The NTSC part is deliberately smaller than the PAL part, so leftovers from a PAL load
// show up. Two tests parse this text again and edit PAL/TITLE_A or PAL/BACKGROUND, so those paths
// must stay.
char const kMenuXml[] = R"(<MENU name="Test Menu" preview="preview.png">
  <TITLE volume="TESTVOL"/>
  <PAL bgclr="1,2,3">
    <BACKGROUND file="bg.png"/>
    <TITLE_A align="center" x="360" y="300" fontsize="40" clr="255,0,0" effect="shadow" weight="5"/>
    <ITEMS>
      <ITEM type="btn::img" name="logo" file="key.png" clrkey="255,0,255" left="600" top="20"/>
      <ITEM type="txt::label" name="label" file="btn.png"/>
      <ITEM type="btn::img" name="nofile"/>
      <ITEM name="notype" file="btn.png"/>
    </ITEMS>
    <VIDEOBTS>
      <BUTTON name="v1" file="btn.png" left="40" top="60" width="100" height="80" right="500" showvideo="1" video="1" v_left="20" v_top="10" v_right="80" v_bottom="60"/>
      <BUTTON name="v2" file="btn.png" left="200" top="60" right="" bottom="140" showvideo="1" v_left="20" v_top="10" v_right="80" v_bottom="60"/>
      <BUTTON name="missing" file="nothere.png" left="300" top="60"/>
      <BUTTON name="v3" file="btn.png" left="380" top="60" video="1"/>
    </VIDEOBTS>
    <NAVBTS>
      <BUTTON name="prev" file="btn.png" left="40" top="440" autohide="first" action="premenu"/>
      <BUTTON name="play" file="btn.png" left="300" top="440" action="PLAY"/>
      <BUTTON name="next" file="btn.png" left="560" top="440" autohide="last" action="nextmenu"/>
    </NAVBTS>
  </PAL>
  <NTSC>
    <BACKGROUND file="bg.png"/>
    <VIDEOBTS><BUTTON name="n1" file="btn.png" left="10" top="20" showvideo="1"/></VIDEOBTS>
  </NTSC>
</MENU>)";

// There is no NTSC element here, which makes an NTSC load fall back to an empty page. The title
// has an effect but no colours, size or alignment.
char const kPalOnlyXml[] = R"(<MENU name="PAL only">
  <PAL>
    <BACKGROUND file="bg.png"/>
    <TITLE_A x="360" y="100" effect="shadow"/>
    <VIDEOBTS><BUTTON file="btn.png" left="10" top="20"/></VIDEOBTS>
  </PAL>
</MENU>)";

void WriteText(fs::path const& path, std::string const& text)
{
    fs::create_directories(path.parent_path());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test reads it. Binary mode keeps the line ends as written.
    std::ofstream(path, std::ios::binary) << text;
}

// A failed ASSERT_TRUE leaves just this helper; the caller carries on with its next step although
// the test is already marked as failed.
void WritePng(fs::path const& path, CxImage image)
{
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(image.Save(path.c_str(), CXIMAGE_FORMAT_PNG)) << path;
}

// Hands the tree back to libxode, which allocated it. Nodes found with xmlnode_get_tag belong to
// the tree and must not be used after it is freed.
struct TreeFreed {
    void operator()(xmlnode_t* node) const { xmlnode_free(node); }
};
using Tree = std::unique_ptr<xmlnode_t, TreeFreed>;

Tree Parse(char const* xml)
{
    // The length passed does not count the closing zero.
    return Tree(xmlnode_str(xml, static_cast<int>(strlen(xml))));
}

// A template folder "tpl" (background 360 x 288 in four colours, the button picture, a keyed
// logo, a crop picture, a preview) with kMenuXml, the same zipped as "tpl.menu", and a template
// "palonly" with kPalOnlyXml, in a private temp folder.
class MenuTemplate : public testsupport::FolderTest
{
  protected:
    void SetUp() override
    {
        root = m_dir.path();
        folder = root / "tpl";
        archive = root / "tpl.menu";
        WriteText(folder / "Menu.xml", kMenuXml);
        WritePng(folder / "bg.png", MakePicture(360, 288, [](int x, int y) -> Rgba {
                     // The picture is half the size of the 720 x 576 PAL canvas, so its colour
                     // borders at 180 and 144 land at 360 and 288 after stretching.
                     if (y < 144) return {x < 180 ? kRed : kGreen, 255};
                     return {x < 180 ? kBlue : kWhite, 255};
                 }));
        WritePng(folder / "btn.png", MakePicture(100, 80, ButtonPaint));
        WritePng(folder / "key.png", MakePicture(40, 40, [](int x, int y) -> Rgba {
                     // The border is five pixels wide and the alpha is 255 throughout, so nothing
                     // but the key colour can make it disappear. The green inside covers 5 to 34
                     // both ways.
                     const bool border = x < 5 || y < 5 || x >= 35 || y >= 35;
                     return {border ? kMagenta : kGreen, 255};
                 }));
        // The region (100, 50)-(500, 350) in cyan and yellow halves, grey around it.
        WritePng(folder / "big.png", MakePicture(800, 600, [](int x, int y) -> Rgba {
                     // Grey outside the region reveals a crop that takes in too much. The colours
                     // change at 300, the middle between 100 and 500.
                     if (x < 100 || x >= 500 || y < 50 || y >= 350) return {kGrey, 255};
                     return {x < 300 ? kCyan : kYellow, 255};
                 }));
        WritePng(folder / "preview.png", MakePicture(40, 30, [](int, int) -> Rgba { return {kGreen, 255}; }));
        // The zip takes the folder as it is now, so a file meant for both forms of the template
        // has to be written above this line.
        ASSERT_TRUE(testsupport::zip_folder(folder, archive));
        palOnly = root / "palonly";
        WriteText(palOnly / "Menu.xml", kPalOnlyXml);
        // This template has its own folder, and its XML names pictures relative to that, so it
        // needs its own copies.
        fs::copy_file(folder / "bg.png", palOnly / "bg.png");
        fs::copy_file(folder / "btn.png", palOnly / "btn.png");
    }
    fs::path root, folder, archive, palOnly;
    // Passed to loads whose use-style flag is false; tests of the style itself fill in their own.
    SELFDEF_MENU_STYLE style;
};

// Everything loading reads, as text, to compare two loads.
std::string Describe(CMenuTpl& tpl)
{
    std::ostringstream s;
    // The stream goes back to decimal after the background colour, otherwise the numbers that
    // follow would be printed in hex too.
    s << tpl.m_templateName.c_str() << " " << tpl.GetWidth() << "x" << tpl.GetHeight() << " bg " << std::hex
      << tpl.m_bgColour << std::dec << " title " << tpl.m_titleAlign << "," << tpl.m_titleX << ","
      << tpl.m_titleY << "," << tpl.m_titleFontSize << "," << tpl.m_titleColour << ","
      << tpl.m_titleEffect.c_str() << "," << tpl.m_titleWeight << "," << tpl.m_titleShadowColour << "\n";
    auto item = [&s](CMenuTplItem* i) {
        s << i->m_name.c_str() << " " << i->m_left << "," << i->m_top << "," << i->m_right << ","
          << i->m_bottom;
        // m_items holds base class pointers, so the picture fields are added just for entries that
        // really are image buttons.
        if (auto* b = dynamic_cast<CMenuTplItemImgBt*>(i))
            s << " pic " << b->GetWidth() << "x" << b->GetHeight() << " show " << b->m_showVideo << " win "
              << b->m_vLeft << "," << b->m_vTop << "," << b->m_vRight << "," << b->m_vBottom << " video "
              << b->m_video << " [" << b->m_autohide.c_str() << "] [" << b->m_action.c_str() << "] key "
              << b->m_hasKeyColour << ":" << b->m_keyColour;
        s << "\n";
    };
    // The lists are written in their stored order, so two loads with the same entries in another
    // order compare as different.
    for (CMenuTplItem* i : tpl.m_items)
        item(i);
    for (CMenuTplItemImgBt* b : tpl.m_videoButtons)
        item(b);
    for (CMenuTplItemImgBt* b : tpl.m_navButtons)
        item(b);
    return s.str();
}

// Bounding box of the pixels that differ between the canvas and the background picture, within
// the rows top to bottom - 1; all -1 when none differ.
tagRECT Changed(CxImage& canvas, CxImage& background, int top, int bottom)
{
    // Right and bottom are exclusive: a single changed pixel at (5, 7) gives left 5, top 7, right
    // 6, bottom 8. The value -1 marks an edge not yet set.
    tagRECT box = {-1, -1, -1, -1};
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < static_cast<int>(canvas.GetWidth()); ++x) {
            if (Pixel(canvas, x, y) == Pixel(background, x, y)) continue;
            // A later row can reach further left or right, so these two edges are compared at each
            // changed pixel. Rows are visited downwards, so top is set once and bottom simply
            // takes the latest row.
            if (box.left < 0 || x < box.left) box.left = x;
            if (box.right < x + 1) box.right = x + 1;
            if (box.top < 0) box.top = y;
            box.bottom = y + 1;
        }
    return box;
}

// Whether some pixel inside the box is close to the colour.
bool Shows(CxImage& image, tagRECT box, int red, int green, int blue)
{
    // The all -1 box that Changed returns for no difference holds no rows, so the answer is then
    // false.
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            const unsigned long c = Pixel(image, x, y);
            // Smoothed text has few pure pixels, hence the tolerance: a wanted 255 accepts 216 and
            // up, a wanted 0 accepts up to 39. The casts to int allow negative differences.
            if (std::abs(int(c & 0xFF) - red) < 40 && std::abs(int((c >> 8) & 0xFF) - green) < 40 &&
                std::abs(int((c >> 16) & 0xFF) - blue) < 40)
                return true;
        }
    return false;
}

} // namespace

TEST_F(MenuTemplate, ZipAndFolderLoadTheSameModel)
{
    CMenuTpl fromFolder, fromZip;
    // The two loads pass different names, yet the descriptions must match: the name attribute in
    // Menu.xml takes precedence over the argument.
    ASSERT_EQ(fromFolder.LoadMenu(folder.c_str(), "any name", VIDEO_FORMAT_PAL, false, &style, false), 1);
    ASSERT_EQ(fromZip.LoadMenu(archive.c_str(), "", VIDEO_FORMAT_PAL, false, &style, false), 1);
    EXPECT_EQ(Describe(fromFolder), Describe(fromZip));

    CMenuTpl& tpl = fromZip;
    EXPECT_STREQ(tpl.m_templateName.c_str(), "Test Menu");
    // From "1,2,3": 1 in the low byte, 2 in the middle one and 3 in the high one give 0x030201.
    EXPECT_EQ(tpl.m_bgColour, 0x030201u);
    EXPECT_EQ(tpl.m_titleColour, kRed) << "255,0,0 packs with the first number in the low byte";
    EXPECT_EQ(tpl.m_titleWeight, 5);
    // The XML has no shadow_clr, so this is the default.
    EXPECT_EQ(tpl.m_titleShadowColour, 0xFF0000u);

    ASSERT_EQ(tpl.GetVideoButtonCount(), 3) << "the button whose picture is missing is not created";
    CMenuTplItemImgBt* v1 = tpl.GetVideoButton(0);
    // Left 40 plus width 100 gives 140, although the XML says right="500"; the next line is top 60
    // plus height 80.
    EXPECT_EQ(v1->m_right, 140) << "width wins over right";
    EXPECT_EQ(v1->m_bottom, 140);
    EXPECT_EQ(v1->GetWidth(), 100);
    EXPECT_EQ(v1->GetHeight(), 80);
    CMenuTplItemImgBt* v2 = tpl.GetVideoButton(1);
    EXPECT_EQ(v2->m_right, 0) << "an empty right counts as absent";
    EXPECT_EQ(v2->m_bottom, 140);
    // v3 is the fourth button in the XML but sits at index 2, because the skipped one leaves no
    // gap.
    EXPECT_STREQ(tpl.GetVideoButton(2)->m_name.c_str(), "v3");
    EXPECT_EQ(tpl.GetVideoButton(-1), nullptr);
    EXPECT_EQ(tpl.GetVideoButton(3), nullptr);
    // GetVideoBt counts just the buttons with video="1", here v1 and v3, so its index 1 is button
    // 2 of the full list.
    EXPECT_EQ(tpl.GetVideoBt(0), v1);
    EXPECT_EQ(tpl.GetVideoBt(1), tpl.GetVideoButton(2));
    EXPECT_EQ(tpl.GetVideoBt(2), nullptr);

    ASSERT_EQ(tpl.GetNavButtonCount(), 3);
    EXPECT_STREQ(tpl.GetNavButton(0)->m_autohide.c_str(), "first");
    EXPECT_STREQ(tpl.GetNavButton(0)->m_action.c_str(), "premenu");
    EXPECT_STREQ(tpl.GetNavButton(1)->m_action.c_str(), "PLAY");
    EXPECT_STREQ(tpl.GetNavButton(2)->m_autohide.c_str(), "last");
    EXPECT_EQ(tpl.GetNavButton(3), nullptr);

    // NTSC from the same archive: the other description and a 720 x 480 canvas.
    ASSERT_EQ(tpl.LoadMenu(archive.c_str(), "", VIDEO_FORMAT_NTSC, false, &style, false), 1);
    EXPECT_EQ(tpl.GetHeight(), 480);
    EXPECT_EQ(tpl.GetCanvas()->GetHeight(), 480u);
    // The same 288-row file is now fitted to 480 rows, so the picture follows the canvas of the
    // chosen standard.
    EXPECT_EQ(tpl.m_background.picture->GetHeight(), 480u);
    ASSERT_EQ(tpl.GetVideoButtonCount(), 1);
    EXPECT_STREQ(tpl.GetVideoButton(0)->m_name.c_str(), "n1");
    // The NTSC part has no NAVBTS; three buttons here would mean the earlier PAL load had not been
    // cleared.
    EXPECT_EQ(tpl.GetNavButtonCount(), 0);
}

TEST_F(MenuTemplate, OnlyCreatableItemsOfKnownTypesAreKept)
{
    CMenuTpl tpl;
    ASSERT_EQ(tpl.LoadMenu(folder.c_str(), "", VIDEO_FORMAT_PAL, false, &style, false), 1);
    ASSERT_EQ(tpl.m_items.size(), 1u) << "unknown type, no type and no file are skipped";
    CMenuTplItem* logo = tpl.GetItem("logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(tpl.GetItem("label"), nullptr);
    EXPECT_EQ(tpl.GetItem("nofile"), nullptr);
    EXPECT_EQ(tpl.GetItem(nullptr), nullptr);
    // Items are handed out as the base class, and the key colour fields belong to the image button
    // class.
    auto* keyed = dynamic_cast<CMenuTplItemImgBt*>(logo);
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(keyed->m_hasKeyColour, 1);
    EXPECT_EQ(keyed->m_keyColour, kMagenta);

    // The type must match as a whole: this one begins with the known "btn::img" and its picture
    // exists, so the type alone causes the refusal.
    Tree item = Parse(R"(<ITEM type="btn::imgx" file="btn.png"/>)");
    EXPECT_EQ(Menu_CreateItem(&tpl, item.get()), nullptr);
}

TEST(MenuColour, ParsesThreeNumbersCutToEightBits)
{
    // Numbers are cut to their low eight bits: 300 is 256 + 44 and gives 0x2C, and -1 gives 0xFF.
    // Text without three numbers returns 0 and leaves the colour alone.
    struct Case {
        char const* text;
        int parsed;
        unsigned long colour;
    } const cases[] = {
        {"255,0,0", 1, 0x0000FF}, {"300,0,0", 1, 0x00002C}, {"1,2,3", 1, 0x030201},  {"255,0", 0, 0x123456},
        {"", 0, 0x123456},        {"a,b,c", 0, 0x123456},   {"-1,0,0", 1, 0x0000FF},
    };
    for (Case const& c : cases) {
        // A start value that no valid case produces shows whether a failed parse wrote to the
        // colour.
        unsigned long colour = 0x123456;
        EXPECT_EQ(sscanf_clr(c.text, &colour), c.parsed) << c.text;
        EXPECT_EQ(colour, c.colour) << c.text;
    }
    unsigned long colour = 7;
    EXPECT_EQ(sscanf_clr(nullptr, &colour), 0);
    Tree node = Parse(R"(<X good="0,255,0" bad="0,255"/>)");
    EXPECT_EQ(xmlnode_get_attrib_clrssss(node.get(), "good", 1), kGreen);
    // A malformed colour gives the caller's default, just like the absent attribute in the next
    // check.
    EXPECT_EQ(xmlnode_get_attrib_clrssss(node.get(), "bad", 1), 1u);
    EXPECT_EQ(xmlnode_get_attrib_clrssss(node.get(), "none", 2), 2u);
}

TEST_F(MenuTemplate, MissingStandardGivesABlackPageWithoutTitleOrButtons)
{
    CMenuTpl tpl;
    // The text is set on the object before the loads, so it must outlive both the template change
    // and the empty page.
    tpl.SetTitleText("Holiday");
    // First a template with a title and buttons, then one without an NTSC description.
    ASSERT_EQ(tpl.LoadMenu(folder.c_str(), "", VIDEO_FORMAT_PAL, false, &style, false), 1);
    // The last argument asks for a redraw, which lets the canvas be read below without a further
    // call.
    ASSERT_EQ(tpl.LoadMenu(palOnly.c_str(), "", VIDEO_FORMAT_NTSC, false, &style, true), 1);
    EXPECT_EQ(tpl.GetWidth(), 720);
    EXPECT_EQ(tpl.GetHeight(), 480);
    EXPECT_EQ(tpl.GetVideoButtonCount(), 0);
    EXPECT_EQ(tpl.GetNavButtonCount(), 0);
    EXPECT_TRUE(tpl.m_items.empty());
    EXPECT_STREQ(tpl.GetTitleText(), "Holiday") << "the project's title survives loads";
    ASSERT_NE(tpl.m_background.picture, nullptr);
    CxImage& canvas = *tpl.GetCanvas();
    // Checking each seventh row and column is quicker than a full scan and still too fine for a
    // 100 x 80 button to slip through.
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 720; x += 7)
            ASSERT_EQ(Pixel(canvas, x, y), 0u) << x << "," << y << ": no title, no buttons, black";

    // The same template loads its PAL description.
    ASSERT_EQ(tpl.LoadMenu(palOnly.c_str(), "", VIDEO_FORMAT_PAL, false, &style, false), 1);
    // The empty NTSC page must leave nothing behind that hinders a later load on the same object.
    EXPECT_EQ(tpl.GetVideoButtonCount(), 1);
    EXPECT_STREQ(tpl.m_titleEffect.c_str(), "shadow");
}

TEST_F(MenuTemplate, UnreadableTemplatesFailToLoad)
{
    // The tags are left open, so the file exists but does not parse; the "empty" folder below has
    // no Menu.xml at all.
    WriteText(root / "broken" / "Menu.xml", "<MENU><PAL>");
    fs::create_directories(root / "empty");
    CMenuTpl tpl;
    for (fs::path const& path : {root / "none", root / "empty", root / "broken"})
        EXPECT_EQ(tpl.LoadMenu(path.c_str(), "", VIDEO_FORMAT_PAL, false, &style, false), 0) << path;
    // The cast selects the overload that takes a tree, since a bare nullptr would fit a path as
    // well.
    EXPECT_EQ(tpl.LoadMenu(static_cast<xmlnode_t*>(nullptr), "", VIDEO_FORMAT_PAL, false, &style, false), 0);
}

TEST_F(MenuTemplate, RedrawPutsBackgroundButtonsAndWindowsWhereMenuXmlSays)
{
    CMenuTpl tpl;
    ASSERT_EQ(tpl.LoadMenu(archive.c_str(), "", VIDEO_FORMAT_PAL, false, &style, true), 1);
    CxImage& canvas = *tpl.GetCanvas();
    // The 360 x 288 background stretched by pixel repetition: each quadrant 360 x 288.
    EXPECT_EQ(Pixel(canvas, 0, 0), kRed);
    // Columns 359 and 360 lie on either side of the border. Smooth scaling would mix red and green
    // here, repeated pixels keep both exact.
    EXPECT_EQ(Pixel(canvas, 359, 40), kRed);
    EXPECT_EQ(Pixel(canvas, 360, 40), kGreen);
    EXPECT_EQ(Pixel(canvas, 10, 575), kBlue);
    EXPECT_EQ(Pixel(canvas, 719, 575), kWhite);
    EXPECT_EQ(Pixel(canvas, 719, 287), kGreen);
    EXPECT_EQ(Pixel(canvas, 719, 288), kWhite);

    // Video button v1 at (40, 60): frame, window (20, 10)-(80, 60) inside it, transparent corner.
    CMenuTplItemImgBt* v1 = tpl.GetVideoButton(0);
    // The v_ values count from the button's own corner: 40 + 20 and 60 + 10 put the window's top
    // left at (60, 70), and its exclusive bottom right is (120, 120).
    const int wl = v1->m_left + v1->m_vLeft, wt = v1->m_top + v1->m_vTop;
    const int wr = v1->m_left + v1->m_vRight, wb = v1->m_top + v1->m_vBottom;
    EXPECT_EQ(Pixel(canvas, wl, wt), kWindowGrey);
    // The last pixel inside is (119, 119). The three checks after it step just outside the left,
    // right and bottom edges and must meet the orange frame.
    EXPECT_EQ(Pixel(canvas, wr - 1, wb - 1), kWindowGrey);
    EXPECT_EQ(Pixel(canvas, wl - 1, wt), kOrange);
    EXPECT_EQ(Pixel(canvas, wr, wb - 1), kOrange);
    EXPECT_EQ(Pixel(canvas, wl, wb), kOrange);
    EXPECT_EQ(Pixel(canvas, 40, 60), kRed) << "the fully transparent corner shows the background";
    // Canvas (49, 69) is button pixel (9, 9), the last one of the transparent corner; (50, 60) is
    // button pixel (10, 0), already opaque.
    EXPECT_EQ(Pixel(canvas, 49, 69), kRed);
    EXPECT_EQ(Pixel(canvas, 50, 60), kOrange);
    // The half-transparent column blends blue with red.
    const unsigned long blend = Pixel(canvas, 135, 100);
    // Canvas x 135 is button column 95, with alpha 128. Over red that leaves 255 * 127 / 255 = 127
    // of red and adds 128 of blue; the margin of 2 allows for rounding.
    EXPECT_NEAR(int(blend & 0xFF), 127, 2);
    EXPECT_NEAR(int(blend >> 16), 128, 2);
    // The navigation buttons and the keyed logo: magenta is not drawn.
    EXPECT_EQ(Pixel(canvas, 300 + 10, 440 + 70), kOrange);
    EXPECT_EQ(Pixel(canvas, 600 + 20, 20 + 20), kGreen);
    // This spot lies in the green upper right quadrant, so green here is the background showing
    // through the border.
    EXPECT_EQ(Pixel(canvas, 600 + 1, 20 + 1), kGreen) << "the logo's magenta border is its key colour";

    // Draw scales the canvas into a rectangle of another picture.
    CxImage half(360, 288, 24);
    // Right and bottom are exclusive, so this covers the whole picture at half the canvas size.
    tagRECT rect = {0, 0, 360, 288};
    tpl.Draw(&half, &rect, dvdMenuDrawNormal);
    EXPECT_EQ(Pixel(half, 0, 0), kRed);
    EXPECT_EQ(Pixel(half, 359, 287), kWhite);
}

TEST_F(MenuTemplate, TitleStandsAtItsAnchorInItsColours)
{
    CMenuTpl tpl;
    // Loading by path comes first because a bare tree does not say where bg.png is.
    ASSERT_EQ(tpl.LoadMenu(folder.c_str(), "", VIDEO_FORMAT_PAL, false, &style, false), 1);
    tpl.SetTitleText("Holiday");
    // A second parse of the same XML gives a tree whose attributes can be changed between loads
    // while the files on disk stay as they are.
    Tree tree = Parse(kMenuXml);
    xmlnode_t* title = xmlnode_get_tag(tree.get(), "PAL/TITLE_A");
    ASSERT_NE(title, nullptr);

    struct Case {
        char const* align;
        char const* x;
        char const* shadow; // null: the default
        bool styleFont;
        // Expected: the box edge that stands at the anchor (-1 left, 0 centre, 1 right), where.
        int edge;
        int at;
        int red, green, blue; // a colour the text shows
    } const cases[] = {
        {"center", "360", nullptr, false, 0, 360, 0, 0, 255}, // "255,0,0" shows blue
        {"left", "100", nullptr, false, -1, 100, 0, 0, 255},
        {"right", "600", nullptr, false, 1, 600, 0, 0, 255},
        {"right", "50", nullptr, false, -1, 0, 0, 0, 255},     // clamped at the left edge
        {"middle", "360", "0,255,0", true, 0, 360, 255, 0, 0}, // style colour 0xFF0000 shows red
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.align) + " " + c.x);
        xmlnode_put_attrib(title, "align", c.align);
        xmlnode_put_attrib(title, "x", c.x);
        // Once set, the attribute stays on the shared tree, so the case with its own shadow must
        // come after those that expect the default.
        if (c.shadow) xmlnode_put_attrib(title, "shadow_clr", c.shadow);
        SELFDEF_MENU_STYLE own;
        // The loads in this loop turn the use-style flag on, so fontOn alone decides whether the
        // colour and size below replace those of the XML.
        own.fontOn = c.styleFont;
        own.fontColour = 0xFF0000;
        own.fontSize = 60;
        ASSERT_EQ(tpl.LoadMenu(tree.get(), "", VIDEO_FORMAT_PAL, true, &own, false), 1);
        // A copy is drawn on, so the untouched background remains for the comparison.
        CxImage page(*tpl.m_background.picture);
        tpl.drawTitle(&page);
        // The rows reach well above and below the anchor at y 300, so a title that stands too high
        // is found and fails the next checks instead of being overlooked.
        const tagRECT box = Changed(page, *tpl.m_background.picture, 150, 440);
        ASSERT_GE(box.left, 0) << "no title drawn";
        EXPECT_GE(box.top, 300);
        // Fonts leave some empty space above the letters, so the first coloured row may lie up to
        // 20 pixels below the anchor.
        EXPECT_LE(box.top, 300 + 20);
        const int height = box.bottom - box.top;
        if (c.styleFont) {
            // The limit of 55 separates the two font sizes in use, 40 from the XML and 60 from the
            // style.
            EXPECT_GT(height, 55) << "the style's font size replaces the file's";
        } else {
            EXPECT_LT(height, 55);
        }
        // The clamped case has align "right" but is measured at its left edge: text ending at 50
        // would start outside the picture, so it is moved to begin at 0.
        const int anchor = c.edge < 0 ? box.left : c.edge > 0 ? box.right : (box.left + box.right) / 2;
        // Letter spacing and the shadow shift the visible edge a little from the anchor, hence the
        // margin of 8.
        EXPECT_NEAR(anchor, c.at, 8);
        // Title colours show red from the high byte, the reverse of Pixel's order, so the XML's
        // "255,0,0", stored as 0x0000FF, must be looked for as blue.
        EXPECT_TRUE(Shows(page, box, c.red, c.green, c.blue));
        if (!c.shadow) {
            EXPECT_TRUE(Shows(page, box, 255, 0, 0)) << "the default shadow 0xFF0000 shows red";
        }
        // An even mix of blue text and red shadow has about 128 in both channels and is not
        // counted; this looks for nearly pure magenta.
        EXPECT_FALSE(Shows(page, box, 255, 0, 255)) << "no magenta edges";
    }

    // Without text, or with another effect, nothing is drawn.
    CxImage page(*tpl.m_background.picture);
    tpl.SetTitleText("");
    tpl.drawTitle(&page);
    // The text is restored before the next drawTitle, so the effect is the one reason left for
    // drawing nothing.
    xmlnode_put_attrib(title, "effect", "glow");
    tpl.SetTitleText("Holiday");
    ASSERT_EQ(tpl.LoadMenu(tree.get(), "", VIDEO_FORMAT_PAL, false, &style, false), 1);
    tpl.drawTitle(&page);
    // Both attempts drew on the same page, so this one comparison over the full height covers the
    // empty text and the other effect.
    EXPECT_EQ(Changed(page, *tpl.m_background.picture, 0, 576).left, -1);
}

TEST_F(MenuTemplate, LayersKeepTheKeyColourOutsideTheButtonShape)
{
    CMenuTpl tpl;
    ASSERT_EQ(tpl.LoadMenu(folder.c_str(), "", VIDEO_FORMAT_PAL, false, &style, false), 1);
    CMenuTplItemImgBt* v1 = tpl.GetVideoButton(0);
    for (DRAW_TYPE type : {DRAW_TYPE_HIGHLIGHT, DRAW_TYPE_SELECT}) {
        SCOPED_TRACE(type);
        CxImage layer(720, 576, 24);
        // Whatever Draw leaves alone keeps this colour, which is how the checks tell an untouched
        // pixel from a drawn one.
        layer.FillSolid(kMenuLayerKeyColour);
        v1->Draw(&layer, type);
        tpl.GetVideoButton(1)->Draw(&layer, type); // a second button must not disturb the first
        for (int y = 0; y < 576; ++y)
            for (int x = 0; x < 720; ++x) {
                const int bx = x - v1->m_left, by = y - v1->m_top;
                const bool inV1 = bx >= 0 && bx < 100 && by >= 0 && by < 80;
                // The rectangle is written out because v2's m_right is 0, its right attribute
                // being empty.
                const bool inV2 = x >= 200 && x < 300 && y >= 60 && y < 140;
                if (inV2) continue;
                const unsigned long p = Pixel(layer, x, y);
                // Alpha 0 must leave the key colour and alpha 255 must give the exact button
                // colour. For the half-transparent column the result just has to differ from the
                // key colour, or those pixels would count as outside the shape.
                if (!inV1 || ButtonPaint(bx, by).alpha == 0)
                    ASSERT_EQ(p, kMenuLayerKeyColour) << x << "," << y;
                else if (ButtonPaint(bx, by).alpha == 255)
                    ASSERT_EQ(p, ButtonPaint(bx, by).colour) << x << "," << y;
                else
                    ASSERT_NE(p, kMenuLayerKeyColour) << x << "," << y;
            }
        // The keyed logo's key-coloured border stays key colour on the layer.
        CxImage logoLayer(720, 576, 24);
        logoLayer.FillSolid(kMenuLayerKeyColour);
        tpl.GetItem("logo")->Draw(&logoLayer, type);
        // Canvas (600, 20) is the logo's first border pixel; (620, 40) in the next check is its
        // pixel (20, 20), in the green middle.
        EXPECT_EQ(Pixel(logoLayer, 600, 20), kMenuLayerKeyColour);
        EXPECT_EQ(Pixel(logoLayer, 620, 40), kGreen);
    }
    // Other draw types draw nothing.
    CxImage layer(720, 576, 24);
    layer.FillSolid(kMenuLayerKeyColour);
    v1->Draw(&layer, static_cast<DRAW_TYPE>(1));
    v1->Draw(&layer, static_cast<DRAW_TYPE>(4));
    // Canvas (80, 100) is v1's pixel (40, 40), inside the opaque grey window, so drawing would
    // have changed it.
    EXPECT_EQ(Pixel(layer, 80, 100), kMenuLayerKeyColour);
}

TEST_F(MenuTemplate, BackgroundCropAndTheUsersOwnPicture)
{
    CMenuTpl tpl;
    // After this load the file names in the edited tree are looked up in the zip, which also holds
    // big.png although Menu.xml does not mention it.
    ASSERT_EQ(tpl.LoadMenu(archive.c_str(), "", VIDEO_FORMAT_PAL, false, &style, false), 1);
    Tree tree = Parse(kMenuXml);
    xmlnode_t* bg = xmlnode_get_tag(tree.get(), "PAL/BACKGROUND");
    xmlnode_put_attrib(bg, "file", "big.png");
    xmlnode_put_attrib(bg, "left", "100");
    xmlnode_put_attrib(bg, "top", "50");
    xmlnode_put_attrib(bg, "right", "500");
    xmlnode_put_attrib(bg, "bottom", "350");
    ASSERT_EQ(tpl.LoadMenu(tree.get(), "", VIDEO_FORMAT_PAL, false, &style, false), 1);
    // The 400 columns are stretched to 720, a factor of 1.8, so the colour change 200 columns into
    // the region lands at 360.
    CxImage& picture = *tpl.m_background.picture;
    // The region (100, 50)-(500, 350) fills the canvas: cyan left half, yellow right half.
    for (int y = 0; y < 576; y += 5)
        for (int x = 0; x < 720; x += 5)
            ASSERT_EQ(Pixel(picture, x, y), x < 360 ? kCyan : kYellow) << x << "," << y;

    // A missing picture gives black.
    xmlnode_put_attrib(bg, "file", "nothere.png");
    // A picture that cannot be found does not make the load fail: the result is still 1 and the
    // page is black.
    ASSERT_EQ(tpl.LoadMenu(tree.get(), "", VIDEO_FORMAT_PAL, false, &style, false), 1);
    EXPECT_EQ(Pixel(*tpl.m_background.picture, 360, 288), 0u);

    // The user's own picture lies outside the template, also for a zip template; used only
    // with the use-style flag.
    WritePng(root / "own" / "mine.png", MakePicture(72, 57, [](int, int) -> Rgba { return {kYellow, 255}; }));
    SELFDEF_MENU_STYLE own;
    own.backgroundOn = 1;
    // snprintf cuts a path that is too long for the buffer and still ends it with a zero.
    snprintf(own.backgroundPath, sizeof own.backgroundPath, "%s", (root / "own" / "mine.png").c_str());
    ASSERT_EQ(tpl.LoadMenu(archive.c_str(), "", VIDEO_FORMAT_PAL, true, &own, false), 1);
    EXPECT_EQ(Pixel(*tpl.m_background.picture, 0, 0), kYellow);
    // The small picture has to fill the whole canvas, and 576 is not a multiple of its 57 rows, so
    // the far corner is checked as well.
    EXPECT_EQ(Pixel(*tpl.m_background.picture, 719, 575), kYellow);
    // The same style without the flag brings back the template's own background, whose top left
    // quadrant is red.
    ASSERT_EQ(tpl.LoadMenu(archive.c_str(), "", VIDEO_FORMAT_PAL, false, &own, false), 1);
    EXPECT_EQ(Pixel(*tpl.m_background.picture, 0, 0), kRed);
}

TEST_F(MenuTemplate, PreviewPictureNameAndVolume)
{
    const wxString work = wxString::FromUTF8(root.c_str());
    char name[64] = "untouched";
    char volume[64] = "untouched";
    for (fs::path const& path : {folder, archive}) {
        // The caller owns the returned image, so it goes straight into a unique_ptr.
        std::unique_ptr<wxImage> image(
            CMenuTpl::GetPreviewImage(work, path.c_str(), name, sizeof name, volume, sizeof volume));
        ASSERT_NE(image, nullptr) << path;
        EXPECT_EQ(image->GetWidth(), 40);
        EXPECT_EQ(image->GetHeight(), 30);
        EXPECT_EQ(image->GetRed(5, 5), 0);
        EXPECT_EQ(image->GetGreen(5, 5), 255);
        EXPECT_STREQ(name, "Test Menu");
        EXPECT_STREQ(volume, "TESTVOL");
    }
    // Short buffers take what fits; null buffers are fine.
    char shortName[5] = "xxxx";
    std::unique_ptr<wxImage> image(
        CMenuTpl::GetPreviewImage(work, archive.c_str(), shortName, 5, nullptr, 0));
    ASSERT_NE(image, nullptr);
    // Five bytes hold four letters and the closing zero, so "Test Menu" is cut to "Test".
    EXPECT_STREQ(shortName, "Test");
    // Nothing for an empty or missing work folder, or a template without Menu.xml; buffers untouched.
    strcpy(name, "untouched");
    fs::create_directories(root / "empty");
    // An existing work folder is required even though the picture comes from the template and
    // nothing is stored there.
    EXPECT_EQ(CMenuTpl::GetPreviewImage(wxString(), archive.c_str(), name, sizeof name, nullptr, 0), nullptr);
    EXPECT_EQ(CMenuTpl::GetPreviewImage(work + "/none", archive.c_str(), name, sizeof name, nullptr, 0),
              nullptr);
    EXPECT_EQ(CMenuTpl::GetPreviewImage(work, (root / "empty").c_str(), name, sizeof name, nullptr, 0),
              nullptr);
    EXPECT_STREQ(name, "untouched");
    // A template naming no preview gives no picture.
    EXPECT_EQ(CMenuTpl::GetPreviewImage(work, palOnly.c_str(), nullptr, 0, nullptr, 0), nullptr);
    // Nothing is written into the work folder.
    EXPECT_FALSE(fs::exists(root / "preview.png"));

    // With the toolkit's handlers the toolkit decodes; the picture is the same.
    wxInitAllImageHandlers();
    // The file system is given back through Release, not delete, so the pointer needs its own
    // deleter.
    std::unique_ptr<IMemFileSystem, void (*)(IMemFileSystem*)> files(OpenFileSystem(archive.c_str()),
                                                                     [](IMemFileSystem* f) { f->Release(); });
    // The image handlers registered above stay for the rest of the process, which is why the
    // checks that do without them come earlier in this test.
    std::unique_ptr<wxImage> decoded(CMenuTpl::LoadwxImage(work, files.get(), "preview.png"));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->GetWidth(), 40);
    EXPECT_EQ(decoded->GetGreen(5, 5), 255);
    EXPECT_EQ(CMenuTpl::LoadwxImage(work, files.get(), "nothere.png"), nullptr);
    // Menu.xml does exist in the archive, so this covers a file that is found but is not a
    // picture, unlike the missing name before it.
    EXPECT_EQ(CMenuTpl::LoadwxImage(work, files.get(), "Menu.xml"), nullptr);
}
