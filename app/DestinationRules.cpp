/*
 * Holds independent, stateless rules about output targets: they filter drive records, build image
 * and folder names, word a refusal and scale the capacity bar. Only the search for a free name
 * touches the disk, and it creates nothing. An empty string from the image or folder rule means
 * the name cannot be used.
 */
#include "DestinationRules.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace
{

constexpr char kImageExtension[] = ".iso";
constexpr double kPercent = 100.0, kPerPercent = 0.01;

bool Exists(wxString const& path)
{
    struct stat st;
    // lstat does not follow links, so a dangling link still counts as a taken name.
    return lstat(path.fn_str(), &st) == 0;
}

} // namespace

wxArrayString dst_WriterNames(std::array<CDROMINFOMINI, discproto::kDriveRecordCount> const& drives)
{
    wxArrayString names;
    for (CDROMINFOMINI const& drive : drives) {
        // strnlen bounds the read, as a full field may have no terminating zero.
        std::string id(drive.id, strnlen(drive.id, sizeof drive.id));
        if (id.empty()) break;
        if (drive.validity <= discproto::kDriveValidAbove) continue;
        if (!(drive.flags & discproto::kFlagWriter) || !(drive.flags & discproto::kFlagWriteAny)) continue;
        names.Add(wxString::FromUTF8(drive.name, strnlen(drive.name, sizeof drive.name)));
    }
    return names;
}

wxString dst_ImagePath(wxString const& chosen)
{
    wxString const name = chosen.AfterLast('/').Lower();
    if (name.empty() || name == kImageExtension) return wxString();
    // The comparison uses the lowered copy but the original is returned: "Film.ISO" stays as it
    // is, "Film" becomes "Film.iso".
    if (name.EndsWith(kImageExtension)) return chosen;
    return chosen + kImageExtension;
}

wxString dst_FolderName(wxString const& discName)
{
    if (discName == "." || discName == "..") return wxString();
    wxString name = discName;
    name.Replace("/", "_");
    return name;
}

wxString dst_FreeName(wxString const& folder, wxString const& base)
{
    wxString name = base;
    // With "film" and "film_1" taken, the first pass gives "film_1" and the second "film_1_2".
    for (int next = 1; Exists(folder + "/" + name); ++next)
        name += wxString::Format("_%d", next);
    return name;
}

wxString dst_Refusal(wxString const& text, std::string const& reason)
{
    if (reason.empty()) return text;
    wxString decoded(reason.c_str(), *wxConvFileName);
    // A failed conversion yields an empty string; this fallback keeps the reason visible.
    if (decoded.empty()) decoded = wxString::FromUTF8Unchecked(reason.c_str());
    return text + "\n" + decoded;
}

CapacityColumns dst_CapacityColumns(int barWidth, int markerWidth, int capacityMB, double total)
{
    int capacity = barWidth - markerWidth;
    if (capacity <= 0 || capacityMB <= 0) return {0, capacity};
    // For a bar of 410, a marker of 10 and 4000 MB, capacity is 400 and whole is 4100; a total of
    // 2055 then gives 205 columns.
    int whole = barWidth * capacityMB / capacity; // what the whole width stands for
    if (whole <= 0) return {0, capacity};
    double columns = std::floor(total * kPercent / whole * barWidth * kPerPercent);
    // Clamped while still a double, so a huge total cannot overflow the int.
    int count = columns <= 0 ? 0 : static_cast<int>(std::min<double>(columns, barWidth));
    return {count, capacity};
}
