/*
 * Keeps a project's settings and title list between runs, and owns the converted pieces and
 * helpers that a run collects. The folder setters turn a path into the absolute form that the
 * run's checks and locks later use. A title is known by its position in m_titles: DropTitle notes
 * that position during a run, and RemoveDroppedTitles afterwards takes the noted titles out.
 * ResetTitlesConvert clears those notes, so positions from one run are not applied to the list of
 * another.
 */
#include "dvdSimpleProject.h"

#include "AutoTools.h"

#include "ToolWrappers.h"
#include "PrivateTemp.h"
#include "dvdEngineLog.h"
#include "dvd_limits.h"
#include "ximage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The folder with one trailing "/" removed; the root "/" stays as it is.
std::string withoutTrailingSlash(char const* folder)
{
    std::string text = folder ? folder : "";
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// A relative folder as seen from the current folder: the tools run elsewhere, and the run's
// checks and locks must name the folder the caller meant. Empty when the current folder is
// unknown. Links stay as they are, for the run's checks to see them.
std::string absoluteFolder(char const* folder)
{
    std::string text = folder ? folder : "";
    if (text.empty() || text[0] == '/') return text;
    // getcwd allocates the buffer itself here, hence free as the deleter. A result without a
    // leading "/" is no usable path and counts as unknown.
    std::unique_ptr<char, decltype(&free)> const current(getcwd(nullptr, 0), &free);
    if (!current || current.get()[0] != '/') return {};
    std::string absolute = current.get();
    if (absolute.back() != '/') absolute += '/';
    // With "/home/u" as current folder, "./out" and "out" both give "/home/u/out"; "." gives
    // "/home/u/", whose slash the setters strip.
    return text == "." ? absolute : absolute + (text.starts_with("./") ? text.substr(2) : text);
}

} // namespace

dvdSimpleProject::dvdSimpleProject() = default;

dvdSimpleProject::~dvdSimpleProject()
{
    DeleteAllVideo();
    m_convertedFiles.clear();
    clearHelper();
    delete m_previewBg;
}

// On refusal the folder set before stays in force.
bool dvdSimpleProject::SetDvdFolder(char const* folder)
{
    std::string const chosen = absoluteFolder(folder);
    if (!AutoIsDirectory(chosen.c_str())) {
        dvdErrMsg("run in : SetDvdFolder -- Directory is not exist.\n");
        return false;
    }
    m_dvdFolder = withoutTrailingSlash(chosen.c_str()).c_str();
    return true;
}

bool dvdSimpleProject::SetTempFolder(char const* folder)
{
    // No setting at all would put work files in the file-system root: the per-user default.
    std::string const chosen = folder && *folder ? absoluteFolder(folder) : GetDefaultWorkDir();
    if (chosen.empty() || !AutoIsDirectory(chosen.c_str())) {
        dvdErrMsg("run in : SetTempFolder -- Directory is not exist.\n");
        return false;
    }
    m_tempFolder = withoutTrailingSlash(chosen.c_str()).c_str();
    return true;
}

// Unlike the other two folders, this one is neither checked for existence nor made absolute; null
// clears it.
void dvdSimpleProject::SetCmdFolder(char const* folder)
{
    m_cmdFolder = withoutTrailingSlash(folder).c_str();
}

void dvdSimpleProject::SetVideoQuality(_VIDEO_QUALITY quality)
{
    m_videoBitRate = VideoQualityBitRate(quality);
    m_videoQuality = quality;
}

// The path is stored even when the music is off, whereas SetMenuBackPictureCustom drops its path
// when off.
void dvdSimpleProject::SetMenuMusic(bool on, char const* path)
{
    m_menuMusicOn = on ? 1 : 0;
    m_menuMusicPath = path ? path : "";
}

void dvdSimpleProject::SetMenuFontCustom(bool on, unsigned long colour, int size)
{
    m_customFontOn = on ? 1 : 0;
    m_customFontColour = on ? colour : 0;
    m_customFontSize = on ? size : 0;
}

void dvdSimpleProject::SetMenuBackPictureCustom(bool on, char const* path)
{
    m_customBgOn = on ? 1 : 0;
    m_customBgPath = (on && path) ? path : "";
}

void dvdSimpleProject::SetMenuTplPath(char const* path)
{
    m_menuTplPath = path ? path : "";
}

void dvdSimpleProject::SetMenuTitle(char const* text)
{
    m_menuTitle = text ? text : "";
    // The template gets the member's text, so a null title reaches it as an empty string.
    m_menuTpl.SetTitleText(m_menuTitle.c_str());
}

// The list takes a reference of its own and the caller keeps his; DeleteAllVideo or
// RemoveDroppedTitles gives it back. The result is the position DropTitle expects, or -1 for null.
int dvdSimpleProject::AddTitle(TitleFile* title)
{
    if (!title) return -1;
    title->AddRef();
    m_titles.push_back(title);
    return static_cast<int>(m_titles.size()) - 1;
}

void dvdSimpleProject::DeleteAllVideo()
{
    for (TitleFile* title : m_titles)
        title->Release();
    m_titles.clear();
}

int dvdSimpleProject::GetTotalTitlesDurationInSecond() const
{
    int total = 0;
    for (TitleFile const* title : m_titles)
        total += title->GetDurationToBeConverted();
    return total;
}

// Answers 1 when a jumppad fits, else 0. Exactly 30 titles or 10800 seconds still pass the first
// test.
int dvdSimpleProject::ComputeJumppad() const
{
    constexpr size_t kJumppadMaxTitles = 30;
    constexpr int kJumppadMaxSeconds = 10800;
    if (m_titles.size() > kJumppadMaxTitles || GetTotalTitlesDurationInSecond() > kJumppadMaxSeconds)
        return 0;
    // The authoring tool's jumppad is a program chain of the title set's menu: four commands of
    // its own and two for every title and for every chapter of it.
    constexpr int kJumppadOwnCommands = 4;
    constexpr int kCommandsPerJump = 2;
    int commands = kJumppadOwnCommands;
    for (TitleFile const* title : m_titles)
        commands += kCommandsPerJump * (1 + TitleChapters(*title));
    // Ten titles of five chapters each need 4 + 10 x 2 x (1 + 5) = 124 commands.
    return commands > dvd::kMaxPgcCommands ? 0 : 1;
}

// Changes the text in place, and only ASCII letters, so the bytes of UTF-8 names survive whatever
// the locale.
char* dvdSimpleProject::strupr(char* text)
{
    if (!text) return text;
    for (char* p = text; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    return text;
}

// "/a/clip.mpg" gives "MPG". Without a dot the title's fileType is left as it was.
void dvdSimpleProject::GetTitleType(TitleFile* title)
{
    if (!title) return;
    char const* path = title->filePath.c_str();
    char const* name = strrchr(path, '/');
    name = name ? name + 1 : path;
    // Only a dot of the file name counts: "/a.b/clip" has no type.
    char const* dot = strrchr(name, '.');
    if (!dot) return;
    std::string type = dot + 1;
    strupr(type.data());
    title->fileType = type.c_str();
}

void dvdSimpleProject::GetFileTitle(TitleFile* title)
{
    if (!title) return;
    char const* path = title->filePath.c_str();
    char const* name = strrchr(path, '/');
    name = name ? name + 1 : path;
    char const* dot = strrchr(path, '.');
    // A dot before the name belongs to a folder: "/a.b/clip" keeps "clip", while "/a/clip.x.mpg"
    // loses just the last extension and gives "clip.x".
    std::string display = (dot && dot >= name) ? std::string(name, dot) : std::string(name);
    title->fileTitle = display.c_str();
}

// The time is the file's last modification in UTC. A file that cannot be examined, or whose time
// is zero, leaves createTime untouched.
void dvdSimpleProject::GetTitleCreateTime(TitleFile* title)
{
    if (!title) return;
    struct stat st;
    if (stat(title->filePath.c_str(), &st) != 0 || st.st_mtime == 0) return;
    struct tm utc;
    if (!gmtime_r(&st.st_mtime, &utc)) return;
    char text[64];
    snprintf(text, sizeof text, "%d-%d-%d %d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
             utc.tm_hour, utc.tm_min, utc.tm_sec);
    title->createTime = text;
}

// Forgets the pieces of an earlier run without deleting their files, and marks each title as
// converted until DropTitle sets it back to 0.
void dvdSimpleProject::ResetTitlesConvert()
{
    m_convertedFiles.clear();
    m_droppedTitles.clear();
    m_missingSources.clear();
    for (TitleFile* title : m_titles)
        title->converted = 1;
}

// Takes ownership of the piece. The returned index holds only until DropTitle erases pieces from
// the list.
int dvdSimpleProject::AddConvertedFile(std::unique_ptr<TitleVideoAudioFile> piece)
{
    if (!piece) return -1;
    m_convertedFiles.push_back(std::move(piece));
    return static_cast<int>(m_convertedFiles.size()) - 1;
}

void dvdSimpleProject::RemoveDroppedTitles()
{
    std::vector<int> positions = m_droppedTitles;
    std::sort(positions.begin(), positions.end());
    // A repeated position would remove a second title, the one that moved into the gap.
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // Going from the highest position down keeps the lower ones valid: for 1 and 3, removing 1
    // first would turn the old 3 into 2.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        if (*it < 0 || static_cast<size_t>(*it) >= m_titles.size()) continue;
        m_titles[static_cast<size_t>(*it)]->Release();
        m_titles.erase(m_titles.begin() + *it);
    }
    m_droppedTitles.clear();
}

// The project owns the helper from here on and deletes it in clearHelper, so it must come from new
// and be added only once.
void dvdSimpleProject::AddHelper(dvdAuthorHelpBaseClass* helper)
{
    if (helper) m_helpers.push_back(helper);
}

void dvdSimpleProject::clearHelper()
{
    for (dvdAuthorHelpBaseClass* helper : m_helpers)
        delete helper;
    m_helpers.clear();
}
