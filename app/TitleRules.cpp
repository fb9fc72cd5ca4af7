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

struct WildcardPair {
    char const* description;
    char const* pattern;
};
// "*m4v" has no dot: it matches every name ending in "m4v".
WildcardPair const kWildcard[] = {
    {"Supported Files",
     "*.avi;*.mp4;*m4v;*.mpg;*.dat;*.mpeg;*.mjpg;*.mjpeg;*.vob;*.mpa;*.mov;*.yuv;*.3gp;*.3g2;"
     "*.wmv;*.asf;*.dv;*.dif;*.nut;*.h261;*.h264"},
    {"3GPP Files(*.3gp)", "*.3gp"},
    {"3GPP2 Files(*.3g2)", "*.3g2"},
    {"AVI Files(*.avi)", "*.avi"},
    {"MPEG-4 Files(*.mp4)", "*.mp4"},
    {"Raw MPEG4 Video Files(*.m4v)", "*.m4v"},
    {"Raw Video Files(*.yuv)", "*.yuv"},
    {"NUT Files(*.nut)", "*.nut"},
    {"Windows Media Files(*.wmv;*.asf)", "*.wmv;*.asf"},
    {"DV Video Files(*.dv;*.dif)", "*.dv;*.dif"},
    {"Raw h264 Files(*.h261;*.h264)", "*.h261;*.h264"},
    {"MPEG Files(*.mpg;*.mpeg;*.mpa;*.dat;*.vob)", "*.mpg;*.mpeg;*.mpa;*.dat;*.vob"},
    {"All Files(*.*)", "*.*"},
};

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
    wxString joined;
    for (WildcardPair const& pair : kWildcard) {
        if (!joined.empty()) joined += "|";
        joined += wxString(pair.description) + "|" + pair.pattern;
    }
    return joined;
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
