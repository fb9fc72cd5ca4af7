/*
 * Finds or makes the snapshot folder and turns whole seconds into picture names and range labels,
 * which must keep matching each other.
 */
#include "SnapshotFolder.h"

#include "PrivateTemp.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr mode_t SNAPSHOT_FOLDER_MODE = 0700;

wxString Clock(int seconds)
{
    return wxString::Format("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

} // namespace

wxString GetSnapshotFolder()
{
    std::string const& root = GetPrivateTempDir();
    if (root.empty()) return wxString();
    std::string const folder = root + "/pic";
    // EEXIST is no failure: an earlier call may have made the folder.
    if (mkdir(folder.c_str(), SNAPSHOT_FOLDER_MODE) != 0 && errno != EEXIST) return wxString();
    struct stat st;
    // lstat examines the entry itself, so a link to a folder fails S_ISDIR.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return wxString();
    return wxString::FromUTF8(folder.c_str());
}

wxString SnapshotFileName(int seconds)
{
    return wxString::Format("%02d%02d%02d.bmp", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

wxString RangeLabel(int beginSeconds, int endSeconds)
{
    return Clock(beginSeconds) + "-" + Clock(endSeconds);
}

wxString RangeSnapshotName(wxString const& label)
{
    // "01:02:05-01:03:00" gives "010205.bmp", the same name SnapshotFileName makes from 3725.
    // Without a "-" the result is just ".bmp".
    wxString begin = label.BeforeLast('-');
    begin.Replace(":", "");
    return begin + ".bmp";
}
