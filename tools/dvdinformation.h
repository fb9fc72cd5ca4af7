// The disc engine's drives and burns, as its command part sees them; every libburn call is in
// dvdinformation_burn.cpp (libburn's header does not mix with others in C++), the checks of a DVD
// folder's files (against its IFO files, and that each goes on the disc whole as a regular file it
// can read) in dvdinformation_folder.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dvdinfo
{

struct Drive {
    std::string address;         // libburn address: a device, or "stdio:FILE" for a pseudo-drive
    std::string name;            // display name
    std::uint32_t media = 0;     // discproto::Media of the disc in it
    std::uint64_t freeBytes = 0; // free bytes of that disc
    std::uint32_t flags = 0;     // discproto::kFlag* of the drive
};

// What a burn reports, on the engine's thread.
class BurnObserver
{
  public:
    virtual ~BurnObserver() = default;
    virtual void Begins() = 0;                                          // the drive is ready
    virtual void Progress(std::uint64_t total, std::uint64_t done) = 0; // bytes of the track
    virtual void Closing() = 0;                                         // data written; closing
};

// Starts and ends the library; BurnStart false when it cannot start.
bool BurnStart();
void BurnEnd();

// The real drives (no pseudo-drives), in the order the system lists them, each with the disc in it.
std::vector<Drive> ListRealDrives();

// Writes size bytes read from fd (which stays open) as one data track to the drive at address.
// True when the drive reports the data written well; else false with a reason.
bool BurnTrack(std::string const& address, int fd, std::uint64_t size, BurnObserver& observer,
               std::string& error);

// The first file of the DVD-Video folder that holds less than its IFO files list, as its path (a
// VOB or an IFO an interrupted copy cut short, or one missing); "" when none does, and for a
// folder whose VIDEO_TS.IFO is none (genisoimage refuses that itself).
std::string ShortFileOfDvdFolder(std::string const& folder);

// An entry of a DVD folder that cannot go on its disc, or not whole: its path, why, and the
// system's reason where it (or a folder of the tree) cannot be read.
struct UnusableFile {
    enum class Why {
        kSpecial,    // neither a regular file nor a link to one: a pipe, a device, a link to a
                     // folder, a link that loops or leads nowhere
        kUnreadable, // error says why
        kTooDeep,    // a folder deeper than kMaxImagedFolderDepth: genisoimage leaves off what it holds
        kMisSized,   // a file that reads more or less than its size (bytes): one of /proc or /sys
    };
    std::string path;
    Why why = Why::kSpecial;
    int error = 0;
    std::uint64_t bytes = 0;
};

// The deepest folder, counted from the DVD folder (its own folders are 1), whose files genisoimage
// puts on the disc: it keeps ISO 9660's limit of 8 levels and leaves off what lies deeper.
inline constexpr int kMaxImagedFolderDepth = 6;

// The first entry of the folder's tree, in name order, that cannot go on its disc whole as a
// regular file; an empty path when every one can. Links to regular files can: the image takes
// what they name.
UnusableFile UnusableFileOfDvdFolder(std::string const& folder);

// Ejects the disc of the drive at address; a pseudo-drive has nothing to eject. True or false.
bool EjectDrive(std::string const& address);

} // namespace dvdinfo
