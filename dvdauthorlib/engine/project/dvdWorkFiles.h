// The names of the files a run makes in its work folder. The steps make their paths here and the
// clean-up deletes by the same table, so no work file can outlive the run.
#pragma once

#include <string>

namespace workfiles
{

// Every name of a title's pieces starts so: "title0_TT_RR.vob" (TT the title from 01, RR its range
// from 01, 00 the whole title) and the files named after that VOB (kTitlePieceEndings).
inline constexpr char kTitlePrefix[] = "title0_";
// What follows a piece's VOB name in the names of its files: the VOB itself, the converter's video
// and sound, and the video before requantising.
inline constexpr char const* kTitlePieceEndings[] = {"", ".m2v", ".ac3", "_temp.m2v"};
// Every name of a menu's files starts so: "menu_0_PP.vob" (PP the page from 01) and the files
// named after it (kMenuPageEndings), the cut silence, the menu music and the raw pictures of the
// page builders after the first.
inline constexpr char kMenuPrefix[] = "menu_0_";
// What follows a page's VOB name in the names of its files: the VOB itself, the VOB before its
// subpictures, its video, its three subpicture layers and their description.
inline constexpr char const* kMenuPageEndings[] = {"",          ".tmp",     ".m2v",    "_back.png",
                                                   "_high.png", "_sel.png", "_spu.xml"};
// The raw pictures of the page being encoded (by the first of the page builders that run side by
// side; the others' are menu files "menu_0_pictures_N.yuv", N from 2).
inline constexpr char kMenuPictures[] = "temp_yuv_file_name.yuv";
// The authoring description.
inline constexpr char kAuthorXml[] = "author.xml";
// The private folders the tool programs write their outputs into before renaming them into
// place (the tools' kPrivateFolderPrefix); a killed tool leaves one behind.
inline constexpr char kToolFolderPrefix[] = ".palodrem-new-";
// The lock file of a run's folder where its file system locks no folders (RunFolderLock);
// removed when the run lets go of it.
inline constexpr char kLockFile[] = ".palodrem.lock";

// The VOB of a title (0-based number) or of one of its ranges (0-based; -1 the whole title).
std::string TitleVob(std::string const& folder, int titleNumber, int range = -1);
// The VOB of a menu page (0-based); its other files are named after it.
std::string MenuVob(std::string const& folder, int page);
std::string MenuSilence(std::string const& folder);
std::string MenuMusic(std::string const& folder);
std::string MenuPictures(std::string const& folder, int builder = 0); // builder from 0
std::string AuthorXml(std::string const& folder);

// Whether a name of the work folder is one the above make, with its numbers and endings (the lock
// aside): a user's "title0_holiday.mp4" is not.
bool IsWorkFile(char const* name);
// Whether a name is one of the tools' private folders.
bool IsToolFolder(char const* name);
// Whether a name of the work folder is a file of one of the pieces of the title (0-based number).
bool IsTitleFile(char const* name, int titleNumber);

} // namespace workfiles
