#include "dvdWorkFiles.h"

#include <cstdio>
#include <cstring>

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

} // namespace

std::string TitleVob(std::string const& folder, int titleNumber, int range)
{
    return folder + "/" + TitleNamePrefix(titleNumber) + TwoDigits(range + 1) + ".vob";
}

std::string TitleNamePrefix(int titleNumber)
{
    return kTitlePrefix + TwoDigits(titleNumber + 1) + "_";
}

std::string MenuVob(std::string const& folder, int page)
{
    return folder + "/" + kMenuPrefix + TwoDigits(page + 1) + ".vob";
}

std::string MenuSilence(std::string const& folder)
{
    return folder + "/" + kMenuPrefix + "silence.ac3";
}

std::string MenuMusic(std::string const& folder)
{
    return folder + "/" + kMenuPrefix + "music.ac3";
}

std::string MenuPictures(std::string const& folder, int builder)
{
    if (builder <= 0) return folder + "/" + kMenuPictures;
    return folder + "/" + kMenuPrefix + "pictures_" + std::to_string(builder + 1) + ".yuv";
}

std::string AuthorXml(std::string const& folder)
{
    return folder + "/" + kAuthorXml;
}

bool IsWorkFile(char const* name)
{
    return StartsWith(name, kTitlePrefix) || StartsWith(name, kMenuPrefix) ||
           strcmp(name, kMenuPictures) == 0 || strcmp(name, kAuthorXml) == 0 || IsToolFolder(name);
}

bool IsToolFolder(char const* name)
{
    return StartsWith(name, kToolFolderPrefix);
}

bool IsTitleFile(char const* name, int titleNumber)
{
    return StartsWith(name, TitleNamePrefix(titleNumber).c_str());
}

} // namespace workfiles
