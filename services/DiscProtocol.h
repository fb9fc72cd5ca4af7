// The exchange with the disc engine "dvdinformation": the parameter block it is started with, the
// shared file into which it writes message data, its one-byte messages over two named pipes, and
// the records of its result files. Integers are in the machine's byte order; texts are zero-ended
// 8-bit (UTF-8) text in fixed slots, the rest of a slot zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace discproto
{

// ---- The parameter block, the file "interface.par" ----
inline constexpr std::size_t kBlockBytes = 65536;
inline constexpr std::size_t kSlotBytes = 512; // every text slot, its NUL included

inline constexpr std::size_t kOffCommand = 4;      // u32 command code (below)
inline constexpr std::size_t kOffMarker = 8;       // u32 the number in both pipe names
inline constexpr std::size_t kOffSharedPath = 12;  // text: the shared file
inline constexpr std::size_t kOffResultPath = 524; // text: the result file, "" when none
inline constexpr std::size_t kOffBundleDir = 1548; // text: the application bundle folder
inline constexpr std::size_t kOffSlot1 = 8196;     // argument slots of the commands
inline constexpr std::size_t kOffSlot2 = 8708;
inline constexpr std::size_t kOffSlot3 = 9220;
inline constexpr std::size_t kOffSlot4 = 9732;
inline constexpr std::size_t kOffSourcePath = 8200; // command 9: the source, after its u32 flag at 8196
inline constexpr std::size_t kOffBurnWord1 = 9220;  // command 1: u32 0x40000000 (not used by the engine)
inline constexpr std::size_t kOffBurnWord2 = 9224;  // command 1: u32 0

inline constexpr std::uint32_t kMarker = 0x5044524D; // any fixed number; the same in every block
inline constexpr std::uint32_t kBurnWord1 = 0x40000000;

enum Command : std::uint32_t {
    kCmdBurnImage = 1,   // slot 1 image path, slot 2 drive id
    kCmdBurnFolder = 2,  // slot 1 DVD folder, slot 2 drive id, slot 3 the folder again, slot 4 volume name
    kCmdMakeImage = 3,   // slot 1 DVD folder, slot 2 image path, slot 3 the folder again, slot 4 volume name
    kCmdDrive = 8,       // slot 1 drive id, u32 operation at 8708
    kCmdCheckSource = 9, // u32 flag 0 at 8196, source path at 8200; writes "sourchinfo.out"
    kCmdListDrives = 11, // writes the drive records into the result file
};
inline constexpr std::uint32_t kDriveEject = 2; // command 8's only operation

// ---- The shared file "share.shm" ----
inline constexpr std::size_t kSharedBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kOffInfoType = 4;       // u32, with an information message
inline constexpr std::size_t kOffPid = 4100;         // u32, with message 17
inline constexpr std::size_t kOffObjectTotal = 4100; // u64, with a progress message: bytes of the object
inline constexpr std::size_t kOffObjectDone = 4108;  // u64, with a progress message: bytes done of it

// ---- Messages: one byte each on the message pipe; every byte but 16 is answered by kAck ----
enum Message : unsigned char {
    kMsgInfo = 0,     // an information type at kOffInfoType
    kMsgProgress = 4, // byte counters at kOffObjectTotal / kOffObjectDone
    kMsgStop = 16,    // no more messages (the transport writes it itself when the engine has ended)
    kMsgPid = 17,     // the engine's process id at kOffPid
};
inline constexpr unsigned char kAck = 16;

// Information types the burn progress estimate switches on.
enum InfoType : std::uint32_t {
    kInfoSourceFile = 1601,  // the byte counters of one source object follow
    kInfoBurnBegins = 1616,  // the drive is ready; writing begins
    kInfoCloseBegins = 1627, // the data is written; the disc (or image) is being closed
};

// The pipes, in the folder that holds the parameter file.
inline std::string MessagePipeName(std::string_view folder, std::uint32_t marker)
{
    return std::string(folder) + "/dvdassist_" + std::to_string(marker) + ".fifo";
}
inline std::string AckPipeName(std::string_view folder, std::uint32_t marker)
{
    return std::string(folder) + "/dvdassit_c_" + std::to_string(marker) + ".fifo";
}

// ---- Media codes of the drive record ----
enum Media : std::uint32_t {
    kMediaNone = 0,
    kMediaUnusable = 1, // also 0xFFFFFFFF
    kMediaDvdR = 0x100,
    kMediaDvdRW = 0x200,
    kMediaDvdRDL = 0x400,
    kMediaDvdRWDL = 0x800,
    kMediaDvdPlusR = 0x10000,
    kMediaDvdPlusRW = 0x20000,
    kMediaDvdPlusRDL = 0x40000,
    kMediaDvdPlusRWDL = 0x80000,
};

// Capability flags of the drive record.
inline constexpr std::uint32_t kFlagSelfConfirm = 1u << 15; // the drive asks no final question
inline constexpr std::uint32_t kFlagWriteDvdR = 1u << 16;
inline constexpr std::uint32_t kFlagWriteDvdRW = 1u << 17;
inline constexpr std::uint32_t kFlagWriteDvdPlusR = 1u << 18;
inline constexpr std::uint32_t kFlagWriteDvdPlusRW = 1u << 19;
inline constexpr std::uint32_t kFlagWriteDvdPlusRDL = 1u << 20;
inline constexpr std::uint32_t kFlagWriter = 1u << 21;
inline constexpr std::uint32_t kFlagWriteDvdRDL = 1u << 23;
inline constexpr std::uint32_t kFlagWriteDvdRWDL = 1u << 24;
inline constexpr std::uint32_t kFlagWriteAny = kFlagWriteDvdR | kFlagWriteDvdRW | kFlagWriteDvdPlusR |
                                               kFlagWriteDvdPlusRW | kFlagWriteDvdPlusRDL | kFlagWriteDvdRDL |
                                               kFlagWriteDvdRWDL;

inline constexpr std::uint32_t kDriveValidAbove = 0x01010100;     // a record describes a drive above this
inline constexpr std::uint32_t kDriveValid = 0x02000000;          // what the engine writes
inline constexpr std::uint64_t kSingleLayerBytes = 4700372992ULL; // an empty DVD+R: 2295104 sectors
inline constexpr std::uint64_t kDualLayerBytes = 8500000000ULL;   // an empty dual-layer disc

} // namespace discproto

// One drive, as the engine writes it: "allinformation.out" holds kDriveRecordCount of them.
struct CDROMINFOMINI {
    std::uint32_t validity;    // above discproto::kDriveValidAbove when the record is a drive
    char id[4];                // drive id, at most 3 characters; "" ends the list
    std::uint32_t freeHigh;    // free bytes on the disc, high 32 bits
    std::uint32_t freeLow;     //   and low 32 bits
    std::uint32_t reserved16;  // not read
    std::uint32_t media;       // discproto::Media
    char reserved24[512];      // not read
    std::uint32_t flags;       // discproto::kFlag*
    std::uint32_t reserved540; // not read
    char name[516];            // display name, UTF-8
};
static_assert(sizeof(CDROMINFOMINI) == 1060);
static_assert(offsetof(CDROMINFOMINI, media) == 20 && offsetof(CDROMINFOMINI, flags) == 536 &&
              offsetof(CDROMINFOMINI, name) == 544);

namespace discproto
{

inline constexpr int kDriveRecordCount = 32;
inline constexpr std::size_t kDriveRecordBytes = sizeof(CDROMINFOMINI);

inline std::uint64_t FreeBytes(CDROMINFOMINI const& r)
{
    return (std::uint64_t{r.freeHigh} << 32) | r.freeLow;
}
inline void SetFreeBytes(CDROMINFOMINI& r, std::uint64_t bytes)
{
    r.freeHigh = static_cast<std::uint32_t>(bytes >> 32);
    r.freeLow = static_cast<std::uint32_t>(bytes);
}

// Field access at byte offsets of a block or of the shared file.
inline std::uint32_t Get32(void const* base, std::size_t offset)
{
    std::uint32_t v;
    std::memcpy(&v, static_cast<unsigned char const*>(base) + offset, sizeof v);
    return v;
}
inline std::uint64_t Get64(void const* base, std::size_t offset)
{
    std::uint64_t v;
    std::memcpy(&v, static_cast<unsigned char const*>(base) + offset, sizeof v);
    return v;
}
inline void Put32(void* base, std::size_t offset, std::uint32_t v)
{
    std::memcpy(static_cast<unsigned char*>(base) + offset, &v, sizeof v);
}
inline void Put64(void* base, std::size_t offset, std::uint64_t v)
{
    std::memcpy(static_cast<unsigned char*>(base) + offset, &v, sizeof v);
}
// The zero-ended text of a slot (at most kSlotBytes - 1 bytes).
inline std::string GetText(void const* base, std::size_t offset)
{
    char const* p = static_cast<char const*>(base) + offset;
    return std::string(p, strnlen(p, kSlotBytes - 1));
}
// Writes the text and zeros the rest of the slot; false (slot left zero) when it does not fit.
inline bool PutText(void* base, std::size_t offset, std::string_view text)
{
    char* p = static_cast<char*>(base) + offset;
    std::memset(p, 0, kSlotBytes);
    if (text.size() >= kSlotBytes) return false;
    std::memcpy(p, text.data(), text.size());
    return true;
}

} // namespace discproto

// The 4 MiB shared file, as mapped; read its fields with discproto::Get32 / Get64.
struct ROZUDERSHRMEM {
    unsigned char bytes[discproto::kSharedBytes];
};

namespace discproto
{

// "sourchinfo.out", written by command 9 for an accepted source: text lines "key=value", numbers
// in decimal: "kind=folder" (a DVD-Video folder) or "kind=image" (an ISO image file), then
// "bytes=N" (what a burn of it writes, before the image of a folder is made: its disk usage).
inline constexpr char kSourceKindFolder[] = "folder";
inline constexpr char kSourceKindImage[] = "image";

// The result file of a command that failed (when its block names one). A job that found no room
// where it writes: the system's reason ("No space left on device") after "reason=", a line feed,
// then the folder it could not write into after "folder=", up to the end of the file (a folder's
// name may hold a line feed). A job that met a file-size limit: the same with "limit=" ("File too
// large") in place of "reason=". Any other failure: "error=" and why, up to the end of the file
// (its tool's own error lines, a line feed between them, else the engine's sentence). A DVD folder
// whose files hold less than its IFO files list (an interrupted copy): "short=" and the path of
// the first such file, up to the end of the file. A DVD folder with an entry that cannot go on
// its disc as a regular file: "unusable=" and its path (one that is no regular file nor a link to
// one), or "unreadable=" and the system's reason, a line feed, "file=" and the path of one it
// cannot read, up to the end of the file.
inline constexpr char kNoRoomReasonKey[] = "reason=";
inline constexpr char kFileLimitReasonKey[] = "limit=";
inline constexpr char kNoRoomFolderKey[] = "\nfolder=";
inline constexpr char kFailureKey[] = "error=";
inline constexpr char kShortFileKey[] = "short=";
inline constexpr char kNotRegularFileKey[] = "unusable=";
inline constexpr char kUnreadableReasonKey[] = "unreadable=";
inline constexpr char kUnreadableFileKey[] = "\nfile=";

} // namespace discproto
