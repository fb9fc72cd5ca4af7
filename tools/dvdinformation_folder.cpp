// Whether a DVD-Video folder holds all that its IFO files list. An interrupted copy leaves a VOB
// (or an IFO) shorter than its set's IFO says; genisoimage and libburn take it as it is, and a
// player stops where the file ends. Sizes count, and to tell which file of a split set is short,
// the first navigation pack of each file after the first.
#include "dvdinformation.h"

#include "dvd_limits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <span>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dvdinfo
{

namespace
{

constexpr std::uint64_t kSectorBytes = dvd::kSectorBytes;
// The start of VMGI_MAT and VTSI_MAT: big-endian numbers at these byte offsets.
constexpr char kVmgIdentifier[] = "DVDVIDEO-VMG";
constexpr char kVtsIdentifier[] = "DVDVIDEO-VTS";
constexpr std::size_t kIdentifierBytes = sizeof kVmgIdentifier - 1;
constexpr std::size_t kLastSetSectorAt = 0x0C;  // the set's last sector (its BUP's), from the IFO's first
constexpr std::size_t kLastIfoSectorAt = 0x1C;  // the IFO's own last sector
constexpr std::size_t kTitleSetCountAt = 0x3E;  // VMG only: the disc's title sets (16 bits)
constexpr std::size_t kMatLastByteAt = 0x80;    // the last byte of the header table itself
constexpr std::size_t kFirstPlayAt = 0x84;      // VMG only: the byte of the first-play PGC; 0 without
constexpr std::size_t kTitleVobsAt = 0xC4;      // VTS only: the title VOBs' first sector
constexpr std::size_t kMenuCellTableAt = 0xD8;  // the sector of the menu cells' address table; 0 without
constexpr std::size_t kTitleCellTableAt = 0xE0; // VTS only: that of the title cells' table
constexpr std::size_t kHeaderBytes = 0xE8;      // what holds every field read
// The fixed part of a program chain, which gives the length of the rest.
constexpr std::size_t kPgcFixedBytes = 0xEC;
// A cell address table: a header of 8 bytes with the offset of its last byte at 4, then 12 bytes
// a cell with the cell's last sector, counted from its VOBs' first, at 8.
constexpr std::size_t kCellTableHeaderBytes = 8;
constexpr std::size_t kCellTableLastByteAt = 4;
constexpr std::size_t kCellEntryBytes = 12;
constexpr std::size_t kCellLastSectorAt = 8;

// A table an IFO points to: the header field with its sector (0 without the table), and where
// the table's header gives the offset of its last byte, a 32-bit number.
constexpr std::size_t kLastByteFieldBytes = 4;
struct IfoTable {
    std::size_t sectorAt;
    std::size_t lastByteAt;
};
// The tables of VMGI and VTSI: most open with two 16-bit counts before their last byte, a VOBU
// address map with its last byte. The disc's text data is left out: players do not read it, and
// authoring programs fill it in loosely.
constexpr IfoTable kVmgTables[] = {
    {0xC4, 4}, // titles
    {0xC8, 4}, // menu program chains, by language
    {0xCC, 4}, // parental management
    {0xD0, 4}, // title set attributes
    {0xD8, 4}, // menu cell addresses
    {0xDC, 0}, // menu VOBU address map
};
constexpr IfoTable kVtsTables[] = {
    {0xC8, 4}, // chapters of the titles
    {0xCC, 4}, // title program chains
    {0xD0, 4}, // menu program chains, by language
    {0xD4, 4}, // time maps
    {0xD8, 4}, // menu cell addresses
    {0xDC, 0}, // menu VOBU address map
    {0xE0, 4}, // title cell addresses
    {0xE4, 0}, // title VOBU address map
};
// Larger IFO files are not read: a title set's tables take a few hundred KiB at most.
constexpr std::uint64_t kMaxIfoBytes = 64ull << 20;
// Authoring tools split a set's title VOBs into files of about 1 GiB (dvdauthor's just under): a
// file at least this large may end where its tool split the set, in bytes.
constexpr std::uint64_t kFullVobFileBytes = 960ull << 20;
// A title VOB begins with a navigation pack every VOBU (at most a second of a stream of at most
// 10.08 Mbit/s: 616 sectors); a file of a split set is searched this far for its first one.
constexpr std::size_t kNavSearchSectors = 1024;
// A navigation pack: a pack header of 14 bytes and a system header, then its PCI and DSI packets
// (private stream 2, an id byte first) at fixed places; the DSI gives the pack's own sector,
// counted from the set's first title VOB sector.
constexpr unsigned char kStartCode[] = {0, 0, 1};
constexpr unsigned char kPackCode = 0xBA, kPrivateStream2Code = 0xBF, kPciId = 0x00, kDsiId = 0x01;
constexpr std::size_t kPciPacketAt = 0x26, kDsiPacketAt = 0x400;
constexpr std::size_t kPacketIdAt = 6;      // from the packet's start code
constexpr std::size_t kNavSectorAt = 0x40B; // nv_pck_lbn of the DSI

// The size of a regular file (a link followed); nothing when there is none.
std::optional<std::uint64_t> FileBytes(std::string const& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::uint32_t Be32(std::vector<unsigned char> const& bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

std::uint16_t Be16(std::vector<unsigned char> const& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// The whole IFO file; nothing when it cannot be read.
std::optional<std::vector<unsigned char>> ReadIfo(std::string const& path)
{
    std::optional<std::uint64_t> const size = FileBytes(path);
    if (!size || *size > kMaxIfoBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(*size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return std::nullopt;
    return bytes;
}

bool HasIdentifier(std::vector<unsigned char> const& ifo, char const* identifier)
{
    return ifo.size() >= kIdentifierBytes && std::memcmp(ifo.data(), identifier, kIdentifierBytes) == 0;
}

// Whether the IFO holds its header and every table it points to, to the table's last byte. Not
// whether it holds all the sectors it says it has: genisoimage pads what lies past its tables.
bool IfoComplete(std::vector<unsigned char> const& ifo, std::span<IfoTable const> tables)
{
    if (ifo.size() < kHeaderBytes || Be32(ifo, kMatLastByteAt) >= ifo.size()) return false;
    for (IfoTable const& table : tables) {
        std::uint64_t const start = std::uint64_t(Be32(ifo, table.sectorAt)) * kSectorBytes;
        if (start == 0) continue;
        if (start + table.lastByteAt + kLastByteFieldBytes > ifo.size()) return false;
        if (start + Be32(ifo, static_cast<std::size_t>(start) + table.lastByteAt) >= ifo.size()) return false;
    }
    return true;
}

// Whether the VMG holds the fixed part of its first-play program chain, where it has one.
bool FirstPlayComplete(std::vector<unsigned char> const& vmg)
{
    std::uint64_t const start = Be32(vmg, kFirstPlayAt);
    return start == 0 || start + kPgcFixedBytes <= vmg.size();
}

// The sectors the cells of a table reach, counted from their VOBs' first: one past the last
// sector of the cell that ends last. 0 without a table, or for one that is not all in the IFO.
std::uint64_t CellSectors(std::vector<unsigned char> const& ifo, std::size_t tableSectorAt)
{
    std::uint64_t const table = std::uint64_t(Be32(ifo, tableSectorAt)) * kSectorBytes;
    if (table == 0 || table + kCellTableHeaderBytes > ifo.size()) return 0;
    std::uint64_t const end = table + Be32(ifo, static_cast<std::size_t>(table) + kCellTableLastByteAt) + 1;
    if (end > ifo.size()) return 0;
    std::uint64_t reach = 0;
    for (std::uint64_t cell = table + kCellTableHeaderBytes; cell + kCellEntryBytes <= end;
         cell += kCellEntryBytes)
        reach = std::max<std::uint64_t>(reach, std::uint64_t(Be32(ifo, cell + kCellLastSectorAt)) + 1);
    return reach;
}

// The first sector of the set's BUP, which follows its title VOBs (a set is its IFO, its menu VOB,
// its title VOBs, then the BUP, a copy of the IFO); 0 when the IFO's numbers disagree.
std::uint64_t BupStart(std::vector<unsigned char> const& ifo)
{
    std::uint32_t const setLast = Be32(ifo, kLastSetSectorAt), ifoLast = Be32(ifo, kLastIfoSectorAt);
    return setLast > ifoLast ? setLast - ifoLast : 0;
}

// The bytes a set's title VOBs need: as many as their cells reach. A set without a cell table
// needs every sector between their first and the BUP; with one, a gap before the BUP is none of
// theirs (genisoimage pads it).
std::uint64_t TitleBytes(std::vector<unsigned char> const& ifo)
{
    if (Be32(ifo, kTitleCellTableAt) != 0) return CellSectors(ifo, kTitleCellTableAt) * kSectorBytes;
    std::uint64_t const first = Be32(ifo, kTitleVobsAt), bupStart = BupStart(ifo);
    return (bupStart > first ? bupStart - first : 0) * kSectorBytes;
}

// Whether the menu VOB holds what the menu cells reach. Its place in the set is not counted: where
// the menus have no pictures there is none, and dvdauthor still leaves it sectors in the VMG's.
bool MenuVobComplete(std::string const& path, std::vector<unsigned char> const& ifo)
{
    std::uint64_t const needed = CellSectors(ifo, kMenuCellTableAt) * kSectorBytes;
    return needed == 0 || FileBytes(path).value_or(0) >= needed;
}

bool StartCodeAt(unsigned char const* sector, std::size_t at, unsigned char code)
{
    return std::memcmp(sector + at, kStartCode, sizeof kStartCode) == 0 && sector[at + 3] == code;
}

// The sector a navigation pack gives as its own; nothing for a sector that holds none.
std::optional<std::uint32_t> NavPackSector(unsigned char const* sector)
{
    if (!StartCodeAt(sector, 0, kPackCode) || !StartCodeAt(sector, kPciPacketAt, kPrivateStream2Code) ||
        sector[kPciPacketAt + kPacketIdAt] != kPciId ||
        !StartCodeAt(sector, kDsiPacketAt, kPrivateStream2Code) ||
        sector[kDsiPacketAt + kPacketIdAt] != kDsiId)
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | sector[kNavSectorAt + i];
    return value;
}

// The set's sector that the file's first sector holds, by its first navigation pack; nothing
// when none is found near its start.
std::optional<std::uint64_t> FirstSectorOfFile(std::string const& path)
{
    int const fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<unsigned char> bytes(kNavSearchSectors * kSectorBytes);
    ssize_t const got = ::pread(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    for (std::size_t sector = 0; got > 0 && (sector + 1) * kSectorBytes <= static_cast<std::size_t>(got);
         ++sector)
        if (std::optional<std::uint32_t> const own = NavPackSector(bytes.data() + sector * kSectorBytes))
            return *own >= sector ? std::optional<std::uint64_t>(*own - sector) : std::nullopt;
    return std::nullopt;
}

// The file of a set's title VOBs that holds too little when together they hold less than
// neededBytes. A file followed by another is short when the next one's navigation packs say it
// begins further on than the files before it reach, or, where they say nothing, when it ends
// before a split would; else the last file is short when it ends before a split would, and the
// one after it is missing when it does not.
std::string ShortTitleVob(std::string const& prefix, std::uint64_t neededBytes)
{
    auto name = [&prefix](int number) { return prefix + std::to_string(number) + ".VOB"; };
    std::vector<std::uint64_t> sizes;
    while (static_cast<int>(sizes.size()) < dvd::kMaxTitleVobFiles) {
        std::optional<std::uint64_t> const bytes = FileBytes(name(static_cast<int>(sizes.size()) + 1));
        if (!bytes) break;
        sizes.push_back(*bytes);
    }
    std::uint64_t held = 0;
    for (std::uint64_t bytes : sizes)
        held += bytes;
    if (held >= neededBytes) return {};
    std::uint64_t reached = 0; // bytes of the files before the next
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
        int const number = static_cast<int>(i) + 1;
        reached += sizes[i];
        std::optional<std::uint64_t> const next = FirstSectorOfFile(name(number + 1));
        if (next) {
            if (*next * kSectorBytes > reached) return name(number);
            continue;
        }
        if (sizes[i] < kFullVobFileBytes || sizes[i] % kSectorBytes != 0) return name(number);
    }
    int const last = static_cast<int>(sizes.size());
    if (last > 0 && sizes.back() < kFullVobFileBytes) return name(last);
    return name(std::min(last + 1, dvd::kMaxTitleVobFiles));
}

// "01" to "99".
std::string TwoDigits(int number)
{
    return std::string(1, static_cast<char>('0' + number / 10)) + static_cast<char>('0' + number % 10);
}

// The first file of the title set that holds less than its IFO lists; "" when none does.
std::string ShortFileOfTitleSet(std::string const& videoTs, int set)
{
    std::string const prefix = videoTs + "VTS_" + TwoDigits(set) + "_";
    std::string const ifoPath = prefix + "0.IFO";
    std::optional<std::vector<unsigned char>> const ifo = ReadIfo(ifoPath);
    if (!ifo || ifo->size() < kHeaderBytes) return ifoPath; // listed by the disc's IFO, yet missing or cut
    if (!HasIdentifier(*ifo, kVtsIdentifier)) return {};    // not one: genisoimage judges it
    if (!IfoComplete(*ifo, kVtsTables)) return ifoPath;
    if (!MenuVobComplete(prefix + "0.VOB", *ifo)) return prefix + "0.VOB";
    return ShortTitleVob(prefix, TitleBytes(*ifo));
}

// Whether the open regular file reads as many bytes as its size says: a file of /proc has size
// 0 yet reads its text, one of /sys a page yet reads less, and genisoimage takes the size.
bool ReadsItsSize(int fd, std::uint64_t bytes)
{
    unsigned char byte;
    auto readsAt = [&](std::uint64_t at) { return ::pread(fd, &byte, 1, static_cast<off_t>(at)) == 1; };
    return (bytes == 0 || readsAt(bytes - 1)) && !readsAt(bytes);
}

// The first entry of the open folder at (named path, depth folders below the DVD folder) and its
// subfolders that cannot go on a disc whole as a regular file; at is closed.
UnusableFile UnusableFileIn(int at, std::string const& path, int depth)
{
    using Why = UnusableFile::Why;
    DIR* dir = ::fdopendir(at);
    if (!dir) {
        int const error = errno;
        ::close(at);
        return {path, Why::kUnreadable, error};
    }
    std::vector<std::string> names; // in order, so that the same entry is named every time
    errno = 0;
    while (dirent const* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    if (errno != 0) {
        int const error = errno;
        ::closedir(dir);
        return {path, Why::kUnreadable, error};
    }
    std::sort(names.begin(), names.end());
    UnusableFile found;
    for (std::string const& name : names) {
        std::string const file = path + "/" + name;
        struct stat st;
        if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            found = {file, Why::kUnreadable, errno};
        } else if (S_ISDIR(st.st_mode) && depth + 1 > kMaxImagedFolderDepth) {
            found = {file, Why::kTooDeep};
        } else if (S_ISDIR(st.st_mode)) {
            int const sub = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            found =
                sub < 0 ? UnusableFile{file, Why::kUnreadable, errno} : UnusableFileIn(sub, file, depth + 1);
        } else if (S_ISLNK(st.st_mode) && ::fstatat(at, name.c_str(), &st, 0) != 0) {
            // Else a loop, or nothing at its end.
            found = errno == EACCES ? UnusableFile{file, Why::kUnreadable, errno} : UnusableFile{file};
        } else if (!S_ISREG(st.st_mode)) {
            found = {file}; // a special file, or a link to one or to a folder
        } else {
            // Not blocking: what the link names may have become a pipe since.
            int const fd = ::openat(at, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                found = {file, Why::kUnreadable, errno};
            else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
                found = {file};
            else if (std::uint64_t const bytes = static_cast<std::uint64_t>(st.st_size);
                     !ReadsItsSize(fd, bytes))
                found = {file, Why::kMisSized, 0, bytes};
            if (fd >= 0) ::close(fd);
        }
        if (!found.path.empty()) break;
    }
    ::closedir(dir);
    return found;
}

} // namespace

UnusableFile UnusableFileOfDvdFolder(std::string const& folder)
{
    int const at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) return {folder, UnusableFile::Why::kUnreadable, errno};
    return UnusableFileIn(at, folder, 0);
}

std::string ShortFileOfDvdFolder(std::string const& folder)
{
    std::string const videoTs = folder + "/VIDEO_TS/";
    std::string const vmgPath = videoTs + "VIDEO_TS.IFO";
    std::optional<std::vector<unsigned char>> const vmg = ReadIfo(vmgPath);
    if (!vmg || !HasIdentifier(*vmg, kVmgIdentifier)) return {}; // genisoimage refuses the folder itself
    if (!IfoComplete(*vmg, kVmgTables) || !FirstPlayComplete(*vmg)) return vmgPath;
    if (!MenuVobComplete(videoTs + "VIDEO_TS.VOB", *vmg)) return videoTs + "VIDEO_TS.VOB";
    int const sets = std::min<int>(Be16(*vmg, kTitleSetCountAt), dvd::kMaxTitleSets);
    for (int set = 1; set <= sets; ++set)
        if (std::string const file = ShortFileOfTitleSet(videoTs, set); !file.empty()) return file;
    return {};
}

} // namespace dvdinfo
