/*
 * Builds two XML trees for the authoring tools: the disc description and the subpictures of a
 * menu. Titles and menus start as separate trees, and the new pgc nodes come back loose for the
 * caller to place. AuthorXmlAssemble then puts titles and menus under the root, after which
 * AuthorXmlWrite can save it. File names are cut to their last part, so the descriptions only work
 * from the folder that holds the files.
 */
#include "dvdAuthorXml.h"

#include "xmlHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// Key colour of the menu layers, the transparent colour of the subpictures.
constexpr int kKeyRed = 8;
constexpr int kKeyGreen = 8;
constexpr int kKeyBlue = 8;

// The tools read the descriptions in the work folder, where every file they name lives: the name
// alone, so that no folder name (a line feed, bytes that are not UTF-8) can spoil the XML.
std::string nameOnly(char const* path)
{
    std::string const text = path ? path : "";
    // "/work/a.vob" gives "a.vob"; a text without a slash comes back whole, and null gives an
    // empty name.
    size_t const slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// The format must hold exactly one int conversion, since value is the sole argument.
std::string formatted(char const* format, int value)
{
    char text[64];
    snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

xmlnode_t* AuthorXmlNewRoot(int jumppad)
{
    xmlnode_t* root = xmlnode_new_tag("dvdauthor");
    xmlnode_put_attrib(root, "jumppad", jumppad ? "1" : "0");
    return root;
}

xmlnode_t* AuthorXmlNewTitles(VideoFormat format)
{
    xmlnode_t* titles = xmlnode_new_tag("titles");
    xmlnode_t* video = xmlnode_insert_tag(titles, "video");
    xmlnode_put_attrib(video, "format", format == VIDEO_FORMAT_NTSC ? "ntsc" : "pal");
    xmlnode_put_attrib(video, "widescreen", "nopanscan");
    return titles;
}

void AuthorXmlPutTitlesAspect(xmlnode_t* titles, int wideScreen)
{
    // Looks up the video tag that AuthorXmlNewTitles made, so titles must come from there. Only
    // the value 1 gives 16:9.
    xmlnode_put_attrib(xmlnode_get_tag(titles, "video"), "aspect", wideScreen == 1 ? "16:9" : "4:3");
}

xmlnode_t* AuthorXmlNewTitlePgc(int skipMenu)
{
    xmlnode_t* pgc = xmlnode_new_tag("pgc");
    if (skipMenu) xmlnode_insert_tag_with_data(pgc, "pre", "g2 = 1;");
    return pgc;
}

void AuthorXmlAddTitleVob(xmlnode_t* pgc, char const* vobPath, char const* chapters)
{
    xmlnode_t* vob = xmlnode_insert_tag_with_attrib(pgc, "vob", "file", nameOnly(vobPath).c_str());
    if (chapters && *chapters) xmlnode_put_attrib(vob, "chapters", chapters);
}

void AuthorXmlAddTitlePost(xmlnode_t* pgc, int position, bool last)
{
    // position counts from 0 and titles from 1, so the title after position 0 is number 2 and the
    // command is "jump title 2;". The last title returns to the first menu instead.
    std::string command = last ? "call vmgm menu 1;" : formatted("jump title %d;", position + 2);
    xmlnode_insert_tag_with_data(pgc, "post", command.c_str());
}

xmlnode_t* AuthorXmlNewMenus(VideoFormat format)
{
    xmlnode_t* menus = xmlnode_new_tag("menus");
    xmlnode_t* video = xmlnode_insert_tag(menus, "video");
    if (format == VIDEO_FORMAT_NTSC) {
        xmlnode_put_attrib(video, "format", "ntsc");
        xmlnode_put_attrib(video, "resolution", "720x480");
    } else {
        xmlnode_put_attrib(video, "format", "pal");
    }
    return menus;
}

void AuthorXmlAddNoMenuPgc(xmlnode_t* menus, int jumppad)
{
    // This pgc has a post command and no vob: there is nothing to show, and control goes on to the
    // first title.
    xmlnode_t* pgc = xmlnode_insert_tag(menus, "pgc");
    xmlnode_insert_tag_with_data(pgc, "post", jumppad ? "jump titleset 1 title 1;" : "jump title 1;");
}

xmlnode_t* AuthorXmlNewMenuPgc(int skipMenu)
{
    // The character data is inserted directly below because xmlnode_set_data adds nothing for an
    // empty text.
    xmlnode_t* pgc = xmlnode_new_tag("pgc");
    // An empty text keeps the opening and the closing tag.
    if (skipMenu) xmlnode_insert_cdata(xmlnode_insert_tag(pgc, "pre"), "", 0);
    return pgc;
}

void AuthorXmlAddMenuButton(xmlnode_t* pgc, int number, char const* command)
{
    xmlnode_t* button = xmlnode_insert_tag(pgc, "button");
    // AuthorXmlAddSpuButton writes its number as the name too, so a button needs the same number
    // in both descriptions.
    xmlnode_put_attrib_int(button, "name", number);
    xmlnode_set_data(button, command);
}

void AuthorXmlAddMenuVob(xmlnode_t* pgc, char const* vobPath)
{
    xmlnode_insert_tag_with_attrib(pgc, "vob", "file", nameOnly(vobPath).c_str());
    // Starts the first cell again when the menu video has played out, so the menu stays on screen.
    xmlnode_insert_tag_with_data(pgc, "post", "jump cell 1;");
}

std::string AuthorXmlVideoButtonCommand(int titleNumber)
{
    char text[64];
    snprintf(text, sizeof text, "jump %s title %d;", "", titleNumber);
    return text;
}

std::string AuthorXmlNavigationCommand(char const* action, int pageIndex, int pageCount)
{
    if (!action || !*action) return {};
    if (strcmp(action, "PLAY") == 0) return AuthorXmlVideoButtonCommand(1);
    // The neighbours are held to the pages that exist: a jump to menu 0 or past the last page
    // would make the authoring tool fail.
    const int lastPage = pageCount > 0 ? pageCount : 1;
    // pageIndex counts from 0 and menus from 1, so the next page is menu pageIndex + 2. With 3
    // pages, index 1 gives menu 3, and index 2 gives 4, which is held to 3.
    if (strcmp(action, "nextmenu") == 0)
        return formatted("jump menu %d;", std::clamp(pageIndex + 2, 1, lastPage));
    // The menu number of the previous page equals pageIndex: index 2 gives menu 2, and index 0 is
    // held to 1.
    if (strcmp(action, "premenu") == 0) return formatted("jump menu %d;", std::clamp(pageIndex, 1, lastPage));
    if (strcmp(action, "firstmenu") == 0) return formatted("jump menu %d;", 1);
    if (strcmp(action, "lastmenu") == 0) return formatted("jump menu %d;", pageCount);
    // Other texts are taken as ready commands and returned unchanged.
    return action;
}

void AuthorXmlAssemble(xmlnode_t* root, xmlnode_t* titles, xmlnode_t* menus, int skipMenu)
{
    xmlnode_t* titleset = xmlnode_insert_tag(root, "titleset");
    xmlnode_insert_tag_node(titleset, titles);
    xmlnode_t* vmgm = xmlnode_insert_tag(root, "vmgm");
    // The fpc commands run when the disc starts, so playback begins with title 1 and not with a
    // menu.
    if (skipMenu) xmlnode_insert_tag_with_data(vmgm, "fpc", "jump title 1;");
    xmlnode_insert_tag_node(vmgm, menus);
}

int AuthorXmlWrite(xmlnode_t* root, char const* path)
{
    return xmlnode_write_file(root, path, true);
}

xmlnode_t* AuthorXmlNewSubpictures()
{
    xmlnode_t* root = xmlnode_new_tag("subpictures");
    xmlnode_insert_tag(xmlnode_insert_tag(root, "stream"), "spu");
    return root;
}

xmlnode_t* AuthorXmlSpu(xmlnode_t* subpictures)
{
    // The path follows the nesting made by AuthorXmlNewSubpictures, so the two must change
    // together.
    return xmlnode_get_tag(subpictures, "stream/spu");
}

void AuthorXmlAddSpuButton(xmlnode_t* spu, int number, int left, int top, int width, int height)
{
    xmlnode_t* button = xmlnode_insert_tag(spu, "button");
    xmlnode_put_attrib_int(button, "name", number);
    xmlnode_put_attrib_int(button, "x0", left);
    xmlnode_put_attrib_int(button, "y0", top);
    // The second corner is the first one plus the size: left 100 and width 50 give x0 100 and x1
    // 150.
    xmlnode_put_attrib_int(button, "x1", left + width);
    xmlnode_put_attrib_int(button, "y1", top + height);
}

void AuthorXmlPutSpuAttributes(xmlnode_t* spu, char const* menuVobPath)
{
    std::string const vob = nameOnly(menuVobPath);
    char transparent[8];
    // Each colour part takes two hex digits, so the result is "080808"; with its end zero it fits
    // the 8 bytes.
    snprintf(transparent, sizeof transparent, "%02X%02X%02X", kKeyRed, kKeyGreen, kKeyBlue);
    xmlnode_put_attrib(spu, "start", "00:00:00.00");
    // The suffix follows the whole name, extension included: "menu.vob" gives "menu.vob_back.png".
    // The three images must be saved under exactly these names.
    xmlnode_put_attrib(spu, "image", (vob + "_back.png").c_str());
    xmlnode_put_attrib(spu, "highlight", (vob + "_high.png").c_str());
    xmlnode_put_attrib(spu, "select", (vob + "_sel.png").c_str());
    xmlnode_put_attrib(spu, "transparent", transparent);
    xmlnode_put_attrib(spu, "force", "yes");
}
