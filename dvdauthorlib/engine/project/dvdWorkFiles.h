// The names of the files a run makes in its work folder. The steps make their paths here and the
// clean-up deletes by the same table, so no work file can outlive the run.
#pragma once

#include <string>

namespace workfiles
{

// Every name of a title's pieces starts so: "title0_TT_RR.vob" (RR 00 the whole title) and the
// converter's outputs next to it (".m2v", ".ac3", "_temp.m2v").
inline constexpr char kTitlePrefix[] = "title0_";
// Every name of a menu page's files starts so: "menu_0_PP.vob", its layers and subpicture
// description, the cut silence and the menu music.
inline constexpr char kMenuPrefix[] = "menu_0_";
// The raw pictures of the page being encoded (by the first of the page builders that run side by
// side; the others' are menu files "menu_0_pictures_N.yuv", N from 2).
inline constexpr char kMenuPictures[] = "temp_yuv_file_name.yuv";
// The authoring description.
inline constexpr char kAuthorXml[] = "author.xml";
// The private folders the tool programs write their outputs into before renaming them into
// place (the tools' kPrivateFolderPrefix); a killed tool leaves one behind.
inline constexpr char kToolFolderPrefix[] = ".palodrem-new-";
// The lock a run holds on its work folder; removed when the run lets go of it.
inline constexpr char kLockFile[] = ".palodrem.lock";

// The VOB of a title (0-based number) or of one of its ranges (0-based; -1 the whole title).
std::string TitleVob(std::string const& folder, int titleNumber, int range = -1);
// The start of every name of the title's pieces: "title0_TT_".
std::string TitleNamePrefix(int titleNumber);
// The VOB of a menu page (0-based); its other files are named after it.
std::string MenuVob(std::string const& folder, int page);
std::string MenuSilence(std::string const& folder);
std::string MenuMusic(std::string const& folder);
std::string MenuPictures(std::string const& folder, int builder = 0); // builder from 0
std::string AuthorXml(std::string const& folder);

// Whether a name of the work folder is one of the above (the lock aside).
bool IsWorkFile(char const* name);
// Whether a name is one of the tools' private folders.
bool IsToolFolder(char const* name);
// Whether a name of the work folder is one of the pieces of the title (0-based number).
bool IsTitleFile(char const* name, int titleNumber);

} // namespace workfiles
