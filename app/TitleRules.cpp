#include "TitleRules.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <dirent.h>
#include <sys/stat.h>

namespace
{

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
constexpr std::int64_t kSecondsPerHour = 3600, kSecondsPerMinute = 60;
constexpr double kBytesPerGiB = 1024.0 * 1024.0 * 1024.0;
constexpr double kUnitsPerGiB = 1000;

// The kinds of file the file dialog offers, each a description and its extensions in lower case:
// the one list of what titles are opened from. "Supported Files" is every extension of them.
struct FileKind {
    char const* description;
    std::vector<char const*> extensions;
};
std::vector<FileKind> const kFileKinds = {
    {"3GPP Files(*.3gp)", {"3gp"}},
    {"3GPP2 Files(*.3g2)", {"3g2"}},
    {"AVI Files(*.avi)", {"avi"}},
    {"MPEG-4 Files(*.mp4)", {"mp4"}},
    {"Raw MPEG4 Video Files(*.m4v)", {"m4v"}},
    {"QuickTime Files(*.mov)", {"mov"}},
    {"Motion JPEG Files(*.mjpg;*.mjpeg)", {"mjpg", "mjpeg"}},
    {"NUT Files(*.nut)", {"nut"}},
    {"Windows Media Files(*.wmv;*.asf)", {"wmv", "asf"}},
    {"DV Video Files(*.dv;*.dif)", {"dv", "dif"}},
    {"Raw h264 Files(*.h261;*.h264)", {"h261", "h264"}},
    {"MPEG Files(*.mpg;*.mpeg;*.dat;*.vob)", {"mpg", "mpeg", "dat", "vob"}},
    {"MPEG-2 Video Files(*.m2v)", {"m2v"}},
    // What camcorders and recorders write: AVCHD and HDV transport streams, and the camcorders'
    // own program and transport streams.
    {"MPEG Transport Stream Files(*.ts;*.m2ts;*.mts;*.m2t)", {"ts", "m2ts", "mts", "m2t"}},
    {"Camcorder Files(*.mod;*.tod)", {"mod", "tod"}},
    {"Matroska Files(*.mkv;*.webm)", {"mkv", "webm"}},
    {"Flash Video Files(*.flv)", {"flv"}},
    {"Ogg Video Files(*.ogv)", {"ogv"}},
    {"MXF Files(*.mxf)", {"mxf"}},
};
constexpr char kSupportedDescription[] = "Supported Files";
// Every name: "*.*" would leave out the names without a dot, which the folder add takes.
constexpr char kAllDescription[] = "All Files(*.*)", kAllPattern[] = "*";

// The patterns of the extensions joined with ";".
wxString PatternsOf(std::vector<char const*> const& extensions)
{
    wxString joined;
    for (char const* extension : extensions)
        joined += wxString(joined.empty() ? "*." : ";*.") + extension;
    return joined;
}

} // namespace

wxString titles_DurationText(std::int64_t durationUs)
{
    std::int64_t s = durationUs / kMicrosecondsPerSecond;
    return wxString::Format("%02d:%02d:%02d", static_cast<int>(s / kSecondsPerHour),
                            static_cast<int>((s / kSecondsPerMinute) % kSecondsPerMinute),
                            static_cast<int>(s % kSecondsPerMinute));
}

wxString titles_PictureSizeText(int width, int height)
{
    return wxString::Format("%d*%d", width, height);
}

wxString titles_FileWildcard()
{
    std::vector<char const*> supported;
    for (FileKind const& kind : kFileKinds)
        supported.insert(supported.end(), kind.extensions.begin(), kind.extensions.end());
    wxString joined = wxString(kSupportedDescription) + "|" + PatternsOf(supported);
    for (FileKind const& kind : kFileKinds)
        joined += wxString("|") + kind.description + "|" + PatternsOf(kind.extensions);
    return joined + "|" + kAllDescription + "|" + kAllPattern;
}

wxArrayString titles_FolderFiles(wxString const& folder)
{
    wxArrayString paths;
    std::string base(folder.fn_str());
    DIR* dir = opendir(base.c_str());
    if (!dir) return paths;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::string path = base + "/" + entry->d_name;
        struct stat st;
        // Links to regular files count, as they do in the file dialog.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        paths.Add(wxString(path.c_str(), *wxConvFileName));
    }
    closedir(dir);
    return paths;
}

bool titles_CanMoveUp(std::vector<bool> const& selected)
{
    for (std::size_t i = 1; i < selected.size(); ++i)
        if (selected[i] && !selected[i - 1]) return true;
    return false;
}

bool titles_CanMoveDown(std::vector<bool> const& selected)
{
    for (std::size_t i = 0; i + 1 < selected.size(); ++i)
        if (selected[i] && !selected[i + 1]) return true;
    return false;
}

double titles_SizeUnits(std::uint64_t bytes)
{
    // Never a floor for small titles: it would hide what a kept range takes off a title, and
    // count every short title as more than it is.
    return static_cast<double>(bytes) / kBytesPerGiB * kUnitsPerGiB;
}

VIDEO_ZOOM_MODE titles_ZoomMode(wxString const& label)
{
    if (label == "Letterbox") return VIDEO_ZOOM_LETTERBOX;
    if (label == "Pan and Scan") return VIDEO_ZOOM_PANSCAN;
    return VIDEO_ZOOM_FULLSCREEN;
}

TitleFraming titles_Framing(wxString const& zoomLabel, wxString const& videoFormat, wxString const& aspect)
{
    return {videoFormat == "NTSC" ? VIDEO_FORMAT_NTSC : VIDEO_FORMAT_PAL, aspect != "4:3" ? 1 : 0,
            titles_ZoomMode(zoomLabel)};
}
