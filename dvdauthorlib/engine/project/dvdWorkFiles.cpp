#include "dvdWorkFiles.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace workfiles
{

namespace
{

// Two decimal digits of a 1-based position, as the names carry them.
std::string TwoDigits(int oneBased)
{
    char text[16];
    snprintf(text, sizeof text, "%02d", oneBased);
    return text;
}

bool StartsWith(char const* name, char const* prefix)
{
    return strncmp(name, prefix, strlen(prefix)) == 0;
}

constexpr char kVobEnding[] = ".vob";
// After kMenuPrefix: the cut silence, the menu music, and the raw pictures of a page builder after
// the first ("pictures_N.yuv", N from 2).
constexpr char kMenuSilenceName[] = "silence.ac3";
constexpr char kMenuMusicName[] = "music.ac3";
constexpr char kMenuPicturesName[] = "pictures_";
constexpr char kMenuPicturesEnding[] = ".yuv";
constexpr int kMostDigits = 9; // more than any count of titles, ranges or pages

// Reads the number at *text as the names carry it: with TwoDigits (twoDigits: at least two digits,
// a leading zero only in two) or as plain decimal digits. Moves *text past it; -1 when there is
// none in that form.
int ReadNumber(char const*& text, bool twoDigits)
{
    size_t const digits = strspn(text, "0123456789");
    size_t const least = twoDigits ? 2 : 1;
    if (digits < least || digits > kMostDigits || (digits > least && text[0] == '0')) return -1;
    int value = 0;
    std::from_chars(text, text + digits, value);
    text += digits;
    return value;
}

// Whether the rest of a name is a VOB name's ending followed by one of the endings.
template <size_t N> bool IsVobEnding(char const* rest, char const* const (&endings)[N])
{
    if (!StartsWith(rest, kVobEnding)) return false;
    rest += strlen(kVobEnding);
    return std::any_of(std::begin(endings), std::end(endings),
                       [rest](char const* ending) { return strcmp(rest, ending) == 0; });
}

// The title number (from 1) of a name of a title piece's file; -1 for any other name.
int TitleFileNumber(char const* name)
{
    if (!StartsWith(name, kTitlePrefix)) return -1;
    char const* rest = name + strlen(kTitlePrefix);
    int const title = ReadNumber(rest, true);
    if (title < 1 || *rest++ != '_' || ReadNumber(rest, true) < 0) return -1;
    return IsVobEnding(rest, kTitlePieceEndings) ? title : -1;
}

bool IsMenuFile(char const* name)
{
    if (!StartsWith(name, kMenuPrefix)) return false;
    char const* rest = name + strlen(kMenuPrefix);
    if (strcmp(rest, kMenuSilenceName) == 0 || strcmp(rest, kMenuMusicName) == 0) return true;
    if (StartsWith(rest, kMenuPicturesName)) {
        rest += strlen(kMenuPicturesName);
        return ReadNumber(rest, false) >= 2 && strcmp(rest, kMenuPicturesEnding) == 0;
    }
    return ReadNumber(rest, true) >= 1 && IsVobEnding(rest, kMenuPageEndings);
}

} // namespace

std::string TitleVob(std::string const& folder, int titleNumber, int range)
{
    return folder + "/" + kTitlePrefix + TwoDigits(titleNumber + 1) + "_" + TwoDigits(range + 1) + kVobEnding;
}

std::string MenuVob(std::string const& folder, int page)
{
    return folder + "/" + kMenuPrefix + TwoDigits(page + 1) + kVobEnding;
}

std::string MenuSilence(std::string const& folder)
{
    return folder + "/" + kMenuPrefix + kMenuSilenceName;
}

std::string MenuMusic(std::string const& folder)
{
    return folder + "/" + kMenuPrefix + kMenuMusicName;
}

std::string MenuPictures(std::string const& folder, int builder)
{
    if (builder <= 0) return folder + "/" + kMenuPictures;
    return folder + "/" + kMenuPrefix + kMenuPicturesName + std::to_string(builder + 1) + kMenuPicturesEnding;
}

std::string AuthorXml(std::string const& folder)
{
    return folder + "/" + kAuthorXml;
}

bool IsWorkFile(char const* name)
{
    return TitleFileNumber(name) >= 1 || IsMenuFile(name) || strcmp(name, kMenuPictures) == 0 ||
           strcmp(name, kAuthorXml) == 0 || IsToolFolder(name);
}

bool IsToolFolder(char const* name)
{
    return StartsWith(name, kToolFolderPrefix);
}

bool IsTitleFile(char const* name, int titleNumber)
{
    return titleNumber >= 0 && TitleFileNumber(name) == titleNumber + 1;
}

} // namespace workfiles
