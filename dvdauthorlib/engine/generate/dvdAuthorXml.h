// The two XML files of a run: the authoring description "author.xml" (the title set and the
// video manager with its menus) and the subpicture description of a menu page. The builders
// put elements, attributes and texts in the order the authoring tools read them; every file is
// written with no declaration, no white space and attribute values in single quotes.
#pragma once

#include "dvdSimpleProject.h"
#include "libxode.h"

#include <string>

// ---- The authoring description ----

// The root "dvdauthor" with its "jumppad" attribute ("1" or "0"), in a pool of its own.
xmlnode_t* AuthorXmlNewRoot(int jumppad);

// "titles" with its "video" child (format, widescreen "nopanscan"), in a pool of its own. The
// aspect follows once the program chains are in (AuthorXmlPutTitlesAspect).
xmlnode_t* AuthorXmlNewTitles(VideoFormat format);
// Puts "aspect" ("16:9" when wideScreen is 1, else "4:3") on the video element of "titles".
void AuthorXmlPutTitlesAspect(xmlnode_t* titles, int wideScreen);

// A title's program chain in a pool of its own: with the pre command "g2 = 1;" when skipMenu.
xmlnode_t* AuthorXmlNewTitlePgc(int skipMenu);
// Files are named without their folder: the tools read a description in the folder that holds it
// and every file it names (the work folder), so no folder name can spoil the XML.
//
// One piece of the title: "vob" with "file" and, for a non-empty list, "chapters".
void AuthorXmlAddTitleVob(xmlnode_t* pgc, char const* vobPath, char const* chapters);
// The command after the title at 0-based position: "jump title %d;" with position + 2, or
// "call vmgm menu 1;" after the last title.
void AuthorXmlAddTitlePost(xmlnode_t* pgc, int position, bool last);

// "menus" with its "video" child (NTSC: format and resolution 720x480; PAL: format only), in a
// pool of its own.
xmlnode_t* AuthorXmlNewMenus(VideoFormat format);
// The program chain of a disc without menu pages: its post is "jump titleset 1 title 1;" with
// jumppad, else "jump title 1;".
void AuthorXmlAddNoMenuPgc(xmlnode_t* menus, int jumppad);
// A menu page's program chain in a pool of its own: with an empty pre ("<pre></pre>") when
// skipMenu.
xmlnode_t* AuthorXmlNewMenuPgc(int skipMenu);
// A button named by its number; the command as its text, none for null or empty.
void AuthorXmlAddMenuButton(xmlnode_t* pgc, int number, char const* command);
// The page's "vob" naming its VOB and the post "jump cell 1;".
void AuthorXmlAddMenuVob(xmlnode_t* pgc, char const* vobPath);

// The command of a title's video button: "jump  title %d;" (two blanks) with the title's
// 1-based position in the title list.
std::string AuthorXmlVideoButtonCommand(int titleNumber);
// The command of a navigation button by its template action: "PLAY" "jump  title 1;",
// "nextmenu" "jump menu %d;" with pageIndex + 2, "premenu" with pageIndex (both held to 1 to
// pageCount, so they never name a page that does not exist), "firstmenu" with 1, "lastmenu" with
// pageCount; any other text as it stands, however long; empty for null or empty.
std::string AuthorXmlNavigationCommand(char const* action, int pageIndex, int pageCount);

// Copies "titles" into a "titleset" under the root, then "vmgm" with the "fpc" "jump title 1;"
// when skipMenu and a copy of "menus". The parts stay the caller's.
void AuthorXmlAssemble(xmlnode_t* root, xmlnode_t* titles, xmlnode_t* menus, int skipMenu);

// Writes the tree to path, UTF-8 kept. 0; -1 when the tree gives no text; -2 when the file
// cannot be created; -3 when it cannot be written whole.
int AuthorXmlWrite(xmlnode_t* root, char const* path);

// ---- The subpicture description of a menu page ----

// "subpictures" / "stream" / "spu" in a pool of its own; returns the root. AuthorXmlSpu finds
// the "spu" element.
xmlnode_t* AuthorXmlNewSubpictures();
xmlnode_t* AuthorXmlSpu(xmlnode_t* subpictures);
// The button's rectangle: x0, y0 its left and top, x1, y1 plus its picture's width and height.
void AuthorXmlAddSpuButton(xmlnode_t* spu, int number, int left, int top, int width, int height);
// The spu attributes: start "00:00:00.00", the three layer pictures named from the page's VOB
// name ("%s_back.png", "%s_high.png", "%s_sel.png"), transparent "080808" and force "yes".
void AuthorXmlPutSpuAttributes(xmlnode_t* spu, char const* menuVobPath);
