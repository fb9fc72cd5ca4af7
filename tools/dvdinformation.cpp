// The disc engine: dvdinformation PARAMETER_FILE. It reads the parameter block, announces its
// process id over the transport's pipes, does one command (drive list, eject, source check, ISO
// image, burn of an image or a folder), reports through one-byte messages whose data it puts
// into the shared file, and exits 0 on success, 3 on failure.
//
// PALODREM_PSEUDO_DRIVES=FILE[:FILE...] adds pseudo-drives after the real ones: each is shown as
// an empty DVD+R writer of 4.7 GB, and a burn to it writes the disc's bytes into FILE.
//
// Images and pseudo-drive files are written into a hidden partial file beside their name and
// renamed over it at the end, so that a link under the name is replaced, never followed, and a
// job that fails or is killed leaves what the name held. A new one is made with the user's umask,
// as any program saves a user's file; one that replaces a file is made private, then given that
// file's mode.
//
// A command that failed says why in the result file, when the block names one: a job that found
// no room where it writes writes "reason=REASON" (the system's words), a line feed and
// "folder=FOLDER" (discproto::kNoRoomReasonKey), one that met a file-size limit "limit=REASON" in
// place of "reason=", one refusing a DVD folder whose files hold less than its IFO files list (an
// interrupted copy, which genisoimage would take) "short=" and the first such file, one refusing
// a DVD folder with an entry that is no regular file nor a link to one "unusable=" and its path,
// with one it cannot read "unreadable=", the system's reason, "\nfile=" and its path, and any
// other failure "error=" and what its tool said of it (genisoimage's own error lines), else the
// engine's sentence.
//
// A DVD folder's links to regular files go on the disc as the files they name, under the links'
// names (genisoimage -f); the folder's tree is checked first, so that genisoimage meets no link
// to a folder, a pipe or a device, no link loop, no folder deeper than it images, and no file
// that reads otherwise than its size says (those of /proc and /sys). A file that genisoimage still
// leaves out (its "ignored" and "- ignoring" messages, over lines a file name's line feed splits)
// fails the job.
#include "DiscProtocol.h"
#include "InsideFolder.h"
#include "dvdinformation.h"
#include "toolcommon.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using namespace discproto;

constexpr char kTool[] = "dvdinformation";
constexpr char kPseudoDrivesVariable[] = "PALODREM_PSEUDO_DRIVES";
constexpr char kRealIdPrefix = 'D';         // "D0" ... : the real drives, in scan order
constexpr char kPseudoIdPrefix = 'S';       // "S0" ... : the pseudo-drives, in the variable's order
constexpr std::size_t kIsoVolumeIdBytes = 32; // an ISO 9660 volume identifier, a byte a character
// The UDF volume name of the primary volume descriptor: a dstring of 32 bytes, 30 characters of
// 8 bits beside its compression and length bytes (genisoimage writes the same name into the
// logical volume and file set descriptors). libdvdnav reads the name up to a zero byte, which
// only a name of 29 leaves before the length byte.
constexpr std::size_t kUdfVolumeNameChars = 29;
constexpr std::size_t kGenisoVolumeBytes = 32; // genisoimage refuses a longer -V, in its input bytes
constexpr char kDefaultVolume[] = "DVD_VIDEO";
constexpr char32_t kLastLatin1 = 0xFF;          // what a UDF name in 8 bits a character holds
constexpr char32_t kFirstCombiningMark = 0x300; // accents that follow their letter
constexpr char32_t kLastCombiningMark = 0x36F;
constexpr off_t kIsoPvdOffset = 32768 + 1; // "CD001" of the primary volume descriptor
constexpr off_t kIsoVolumeIdOffset = 32768 + 40; // its volume identifier
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr auto kGrowthPoll = std::chrono::milliseconds(50);
constexpr std::uint64_t kSectorBytes = 2048;
constexpr char kStdioPrefix[] = "stdio:";             // libburn's address of a drive that is a file
constexpr char kPartialPrefix[] = ".dvdinformation-"; // then mkostemp's letters: a file being written
constexpr std::size_t kPartialLetters = 6;
constexpr int kPartialAttempts = 8; // fresh names tried when another job's clean-up takes one

// Why the command failed, as its result file tells it: the first reason kept.
std::string g_error;

void KeepError(std::string const& reason)
{
    if (g_error.empty()) g_error = reason;
}

void Fail(std::string const& message)
{
    tools::report(kTool, message);
    KeepError(message);
}

// A Debian tool's standard error, read on a thread of its own while the tool runs: every line is
// passed on to ours, and the tool's own error messages (those it begins with its name) are kept,
// the first that says it left a file out apart.
class ToolErrors
{
  public:
    explicit ToolErrors(std::string tool) : m_prefix(std::move(tool) + ": ") {}
    ToolErrors(ToolErrors const&) = delete;
    ToolErrors& operator=(ToolErrors const&) = delete;
    ~ToolErrors() { Finish(); }

    // The tool's end of the pipe, for its spawn; -1 when no pipe can be made (its lines then go
    // straight to our standard error).
    int Open()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
        m_read = ends[0];
        m_write = ends[1];
        return m_write;
    }

    // Once the tool is spawned: our copy of its end goes, and the reading starts.
    void Start()
    {
        if (m_write < 0) return;
        ::close(m_write);
        m_write = -1;
        m_reader = std::thread([this] {
            tools::forEachLine(m_read, [this](std::string_view line) {
                tools::passLine(line);
                Take(line);
            });
            Close();
        });
    }

    // Waits for the tool's end of the pipe to close; its first error line and, when it said more,
    // its last, a line feed between them. Empty when it said none.
    std::string Finish()
    {
        if (m_write >= 0) ::close(m_write);
        m_write = -1;
        if (m_reader.joinable()) m_reader.join();
        if (m_read >= 0) ::close(m_read);
        m_read = -1;
        return m_last.empty() ? m_first : m_first + "\n" + m_last;
    }

    // Once finished: the tool's first line that says it left a file out; empty when none does.
    std::string const& LeftOut() const { return m_leftOut; }

  private:
    // A message of the tool begins with its name. A file name with a line feed carries it on over
    // lines without the name: those that follow while a quote of it is open belong to it, and any
    // before the next message may say that the file was left out.
    void Take(std::string_view line)
    {
        if (line.starts_with(m_prefix)) {
            Close();
            m_message = m_span = line;
        } else if (!m_span.empty()) {
            m_span.append("\n").append(line);
            if (std::count(m_message.begin(), m_message.end(), '\'') % 2 != 0)
                m_message.append("\n").append(line);
        } else {
            return;
        }
        bool const leftOut = line.find(" ignored") != std::string_view::npos ||
                             line.find("- ignoring") != std::string_view::npos;
        if (leftOut && m_leftOut.empty()) m_leftOut = m_span;
    }

    // The message read is whole: the first kept, or else the last.
    void Close()
    {
        if (m_message.empty()) return;
        (m_first.empty() ? m_first : m_last) = std::move(m_message);
        m_message.clear();
    }

    std::string m_prefix;
    int m_read = -1, m_write = -1;
    std::thread m_reader;
    std::string m_message, m_span; // the message being read; it and every line after it
    std::string m_first, m_last, m_leftOut;
};

// The tool failed: what it said of it is the command's reason, else the sentence.
void ToolFailed(ToolErrors& errors, std::string const& sentence)
{
    std::string const said = errors.Finish();
    if (!said.empty()) KeepError(said);
    Fail(sentence);
}

// genisoimage ended well yet left a file out: true, after the message with its line, as an image
// without it must never pass for the folder's.
bool LeftFileOut(ToolErrors& errors)
{
    errors.Finish();
    if (errors.LeftOut().empty()) return false;
    Fail(errors.LeftOut());
    return true;
}

// The folder and the reason of a write that found no room, for the result file.
struct NoRoom {
    std::string folder;
    int error = 0;
} g_noRoom;

// The file of a DVD folder to burn that holds less than the folder's IFO files list.
std::string g_shortFile;

// The entry of a DVD folder to burn that cannot go on its disc as a regular file.
dvdinfo::UnusableFile g_unusable;

bool IsNoRoomError(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// A no-room error of a write of the file, kept with the file's folder for the result file.
void KeepNoRoom(std::string const& file, int error)
{
    if (!IsNoRoomError(error) || g_noRoom.error != 0) return;
    std::size_t const slash = file.rfind('/');
    g_noRoom.folder = slash == std::string::npos ? std::string(".")
                      : slash == 0               ? "/"
                                                 : file.substr(0, slash);
    g_noRoom.error = error;
}

// Why the writer of the file gave out, where it said nothing of it: a write from its end meets
// the no-room error there, which is kept and said.
void NoteNoRoom(int fd, std::string const& file)
{
    int const error = tools::writeErrorAtEnd(fd);
    if (!IsNoRoomError(error)) return;
    KeepNoRoom(file, error);
    Fail("cannot write " + file + ": " + std::strerror(error));
}

bool SameFile(struct stat const& a, struct stat const& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsPartialName(std::string_view name)
{
    std::string_view const prefix = kPartialPrefix;
    if (name.size() != prefix.size() + kPartialLetters || name.substr(0, prefix.size()) != prefix)
        return false;
    return std::all_of(name.begin() + prefix.size(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Partial files that killed jobs left in folder: the engine's own names, regular files of this
// user that no live job holds locked (a job locks its file before writing into it).
void RemoveStalePartials(std::string const& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    int const at = ::dirfd(dir);
    while (dirent const* entry = ::readdir(dir)) {
        struct stat named, opened;
        if (!IsPartialName(entry->d_name) || ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        int const fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (::fstat(fd, &opened) == 0 && SameFile(named, opened) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, opened))
            ::unlinkat(at, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// The file a job writes in place of target: made fresh beside it, hidden, with the user's umask
// (or private, then with the mode of the file it replaces), locked while it is written, renamed
// over target at the end; removed when it is not put in place.
class PartialFile
{
  public:
    explicit PartialFile(std::string target) : m_target(std::move(target)) {}
    PartialFile(PartialFile const&) = delete;
    PartialFile& operator=(PartialFile const&) = delete;
    ~PartialFile() { Abandon(); }

    // Removes what killed jobs left beside target, then makes the file; false (after a message)
    // when it cannot be made.
    bool Open()
    {
        std::size_t const slash = m_target.rfind('/');
        std::string const folder =
            slash == std::string::npos ? std::string("./") : m_target.substr(0, slash + 1);
        RemoveStalePartials(folder);
        // A file that is replaced keeps who may read it: the new one is made private and given
        // that mode once it is ours, so that nobody whom the old one kept out opens it between.
        struct stat old;
        bool const replaces = ::lstat(m_target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
        for (int attempt = 0; attempt < kPartialAttempts; ++attempt) {
            std::string path = folder + kPartialPrefix + RandomLetters();
            int const fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  replaces ? 0600 : 0666);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0) break;
            // Another job's clean-up may take the file between its making and its lock: then that
            // job holds the lock or the name is gone, and another name is tried.
            struct stat opened, named;
            bool const locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
            if (locked && ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
                SameFile(opened, named)) {
                m_fd = fd;
                m_path = path;
                if (replaces) ::fchmod(fd, old.st_mode & 0777);
                // A quit signal and an exit (libburn's signal handler and a lost transport end
                // the process by exit) skip the clean-up here.
                m_quitSlot = tools::removeOnQuit(path);
                // libburn's handler, set at its start, would wait for the drive first and then
                // exit: a file has nothing to wait for, and a stop must see its partial go at once.
                tools::handleQuitSignals();
                return true;
            }
            ::close(fd);
        }
        Fail("cannot write beside " + m_target);
        return false;
    }

    int Fd() const { return m_fd; }
    std::string const& Target() const { return m_target; }

    // Puts the file in place: true when all of it is on disk under target's name. The lock is
    // held until then, so that no clean-up takes the finished file.
    bool Commit()
    {
        bool ok = ::fsync(m_fd) == 0;
        if (!ok) {
            KeepNoRoom(m_target, errno);
            Fail("cannot write " + m_target + ": " + std::strerror(errno));
        }
        if (ok && ::rename(m_path.c_str(), m_target.c_str()) != 0) {
            Fail("cannot put the file in place: " + m_target);
            ok = false;
        }
        if (!ok) {
            Abandon();
            return false;
        }
        tools::forgetOnQuit(m_quitSlot);
        ::close(m_fd);
        m_fd = -1;
        return true;
    }

  private:
    // kPartialLetters letters and digits, as mkostemp's.
    static std::string RandomLetters()
    {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        unsigned char bytes[kPartialLetters] = {};
        if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
            for (std::size_t i = 0; i < sizeof bytes; ++i)
                bytes[i] = static_cast<unsigned char>(std::rand());
        std::string letters;
        for (unsigned char byte : bytes)
            letters += kLetters[byte % (sizeof kLetters - 1)];
        return letters;
    }

    void Abandon()
    {
        if (m_fd < 0) return;
        ::unlink(m_path.c_str());
        tools::forgetOnQuit(m_quitSlot);
        ::close(m_fd);
        m_fd = -1;
    }

    std::string m_target;
    std::string m_path;
    int m_fd = -1;
    int m_quitSlot = -1;
};

// Whether written, its links followed, is a file that a link of the folder names.
bool NamedByALinkOf(std::string const& folder, std::string const& written)
{
    struct stat target;
    if (::stat(written.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return false;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st;
        if (it->is_symlink(ec) && ::stat(it->path().c_str(), &st) == 0 && SameFile(st, target)) return true;
    }
    return false;
}

// A job never writes into what it reads: true (after a message) when written, its links
// followed, is source, lies inside it, or is a file that a link of it names.
bool WritesIntoSource(std::string const& what, std::string const& written, std::string const& source)
{
    if (!IsInsideFolder(written, source)) {
        if (!NamedByALinkOf(source, written)) return false;
        Fail(what + " " + written + " is named by a link in the source " + source +
             " of the job: refused, nothing written");
        return true;
    }
    bool const same = ResolvedPath(written) == ResolvedPath(source);
    Fail(what + " " + written + (same ? " is the source " : " lies inside the source ") + source +
         " of the job: refused, nothing written");
    return true;
}

// The engine's side of the transport: the two pipes and the shared file.
class Channel
{
  public:
    bool Open(std::string const& paramPath, unsigned char const* block)
    {
        std::string const folder =
            paramPath.substr(0, paramPath.rfind('/') == std::string::npos ? 0 : paramPath.rfind('/'));
        std::uint32_t const marker = Get32(block, kOffMarker);
        m_message = OpenFifo(MessagePipeName(folder.empty() ? "." : folder, marker), O_WRONLY);
        m_ack = OpenFifo(AckPipeName(folder.empty() ? "." : folder, marker), O_RDONLY);
        std::string const shared = GetText(block, kOffSharedPath);
        int const fd = ::open(shared.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        struct stat st;
        if (m_message < 0 || m_ack < 0 || fd < 0 || fstat(fd, &st) != 0 ||
            st.st_size < static_cast<off_t>(kSharedBytes)) {
            if (fd >= 0) ::close(fd);
            Fail("cannot reach the transport (pipes or shared file)");
            return false;
        }
        void* map = ::mmap(nullptr, kSharedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (map == MAP_FAILED) return false;
        m_shared = static_cast<unsigned char*>(map);
        return true;
    }

    void AnnouncePid()
    {
        Put32(m_shared, kOffPid, static_cast<std::uint32_t>(::getpid()));
        Send(kMsgPid);
    }
    void Info(std::uint32_t type)
    {
        Put32(m_shared, kOffInfoType, type);
        Send(kMsgInfo);
    }
    // Sent at most every kProgressInterval, except the first and the last figure of an object.
    void Progress(std::uint64_t total, std::uint64_t done)
    {
        auto const now = std::chrono::steady_clock::now();
        bool const edge = done == 0 || done >= total || total != m_lastTotal;
        if (!edge && now - m_lastProgress < kProgressInterval) return;
        if (done == m_lastDone && total == m_lastTotal) return;
        m_lastProgress = now;
        m_lastTotal = total;
        m_lastDone = done;
        Put64(m_shared, kOffObjectTotal, total);
        Put64(m_shared, kOffObjectDone, done);
        Send(kMsgProgress);
    }

  private:
    static int OpenFifo(std::string const& path, int mode)
    {
        // Non-blocking, so that a missing reader fails at once instead of waiting.
        int const fd = ::open(path.c_str(), mode | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
            if (fd >= 0) ::close(fd);
            return -1;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }

    // One message, then its acknowledgement.
    void Send(unsigned char code)
    {
        while (::write(m_message, &code, 1) != 1) {
            if (errno != EINTR) std::exit(tools::kExitFailure);
        }
        unsigned char ack = 0;
        while (::read(m_ack, &ack, 1) != 1) {
            if (errno != EINTR) std::exit(tools::kExitFailure);
        }
    }

    int m_message = -1;
    int m_ack = -1;
    unsigned char* m_shared = nullptr;
    std::chrono::steady_clock::time_point m_lastProgress{};
    std::uint64_t m_lastTotal = UINT64_MAX;
    std::uint64_t m_lastDone = UINT64_MAX;
};

// The burn's reports as messages: 1616 when writing begins, 1601 for the one track, its bytes,
// then 1627 when closing begins.
class MessageObserver : public dvdinfo::BurnObserver
{
  public:
    explicit MessageObserver(Channel& channel) : m_channel(channel) {}
    void Begins() override
    {
        m_channel.Info(kInfoBurnBegins);
        m_channel.Info(kInfoSourceFile);
    }
    void Progress(std::uint64_t total, std::uint64_t done) override { m_channel.Progress(total, done); }
    void Closing() override { m_channel.Info(kInfoCloseBegins); }

  private:
    Channel& m_channel;
};

std::vector<std::string> PseudoDriveFiles()
{
    std::vector<std::string> files;
    char const* value = std::getenv(kPseudoDrivesVariable);
    std::string_view rest = value ? value : "";
    while (!rest.empty()) {
        std::size_t const colon = rest.find(':');
        std::string_view const file = rest.substr(0, colon);
        if (!file.empty()) files.emplace_back(file);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return files;
}

dvdinfo::Drive PseudoDrive(std::string const& file)
{
    dvdinfo::Drive d;
    d.address = kStdioPrefix + file;
    d.name = "Image file " + file;
    d.media = kMediaDvdPlusR;
    d.freeBytes = kSingleLayerBytes;
    d.flags = kFlagWriter | kFlagWriteDvdPlusR;
    return d;
}

// Cut to at most maxBytes bytes, never inside a UTF-8 character.
std::string CutUtf8(std::string text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

void FillRecord(CDROMINFOMINI& r, std::string const& id, dvdinfo::Drive const& d)
{
    std::memset(&r, 0, sizeof r);
    r.validity = kDriveValid;
    std::snprintf(r.id, sizeof r.id, "%s", id.c_str());
    SetFreeBytes(r, d.freeBytes);
    r.media = d.media;
    r.flags = d.flags;
    std::string const name = CutUtf8(d.name, sizeof r.name - 1);
    std::memcpy(r.name, name.data(), name.size());
}

bool WriteResult(unsigned char const* block, void const* data, std::size_t size)
{
    std::string const path = GetText(block, kOffResultPath);
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        Fail("cannot write the result file " + path);
        return false;
    }
    bool const ok = ::write(fd, data, size) == static_cast<ssize_t>(size);
    return ::close(fd) == 0 && ok;
}

// Every drive: the real ones, then the pseudo-drives. Records of at most kDriveRecordCount.
std::vector<std::pair<std::string, dvdinfo::Drive>> AllDrives(bool withReal)
{
    std::vector<std::pair<std::string, dvdinfo::Drive>> drives;
    if (withReal) {
        std::vector<dvdinfo::Drive> const real = dvdinfo::ListRealDrives();
        for (std::size_t i = 0; i < real.size(); ++i)
            drives.emplace_back(kRealIdPrefix + std::to_string(i), real[i]);
    }
    std::vector<std::string> const files = PseudoDriveFiles();
    for (std::size_t i = 0; i < files.size(); ++i)
        drives.emplace_back(kPseudoIdPrefix + std::to_string(i), PseudoDrive(files[i]));
    if (drives.size() > static_cast<std::size_t>(kDriveRecordCount)) drives.resize(kDriveRecordCount);
    return drives;
}

bool ListDrives(unsigned char const* block)
{
    std::vector<CDROMINFOMINI> records(kDriveRecordCount);
    std::memset(records.data(), 0, records.size() * sizeof(CDROMINFOMINI));
    auto const drives = AllDrives(true);
    for (std::size_t i = 0; i < drives.size(); ++i)
        FillRecord(records[i], drives[i].first, drives[i].second);
    // No drive at all is a normal answer: a list of empty records.
    return WriteResult(block, records.data(), records.size() * sizeof(CDROMINFOMINI));
}

// The drive of an id; pseudo-drives need no scan of the real ones.
std::optional<dvdinfo::Drive> FindDrive(std::string const& id)
{
    if (id.empty()) return std::nullopt;
    for (auto const& [driveId, drive] : AllDrives(id[0] == kRealIdPrefix))
        if (driveId == id) return drive;
    Fail("no drive " + id);
    return std::nullopt;
}

bool IsDvdFolder(std::string const& folder)
{
    struct stat st;
    return stat((folder + "/VIDEO_TS").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Why the entry cannot go on the disc whole, as the message says it.
std::string UnusableReason(dvdinfo::UnusableFile const& unusable)
{
    using Why = dvdinfo::UnusableFile::Why;
    switch (unusable.why) {
    case Why::kSpecial:
        return unusable.path + " is no regular file nor a link to one";
    case Why::kUnreadable:
        return "cannot read " + unusable.path + ": " + std::strerror(unusable.error);
    case Why::kTooDeep:
        return "the folder " + unusable.path + " lies deeper than a disc's folders go (" +
               std::to_string(dvdinfo::kMaxImagedFolderDepth) +
               " below the DVD folder): what it holds would be left off the disc";
    case Why::kMisSized:
        return unusable.path + " reads otherwise than its size of " + std::to_string(unusable.bytes) +
               " bytes says (a file of the system, as in /proc or /sys): it would not go on the disc as it "
               "reads";
    }
    return {};
}

// Whether every entry of the DVD folder's tree goes on a disc whole as a regular file it can read
// and its files hold all that its IFO files list; after the message when not.
bool CompleteDvdFolder(std::string const& folder)
{
    using Why = dvdinfo::UnusableFile::Why;
    if (dvdinfo::UnusableFile const unusable = dvdinfo::UnusableFileOfDvdFolder(folder);
        !unusable.path.empty()) {
        Fail(UnusableReason(unusable));
        // The result file names these two by their keys; the others by the message.
        if (unusable.why == Why::kSpecial || unusable.why == Why::kUnreadable) g_unusable = unusable;
        return false;
    }
    std::string const file = dvdinfo::ShortFileOfDvdFolder(folder);
    if (file.empty()) return true;
    Fail(file + " holds less than the DVD folder's IFO files list");
    g_shortFile = file;
    return false;
}

bool IsIsoImage(std::string const& path)
{
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char id[5] = {};
    bool const ok = ::pread(fd, id, sizeof id, kIsoPvdOffset) == static_cast<ssize_t>(sizeof id) &&
                    std::memcmp(id, "CD001", sizeof id) == 0;
    ::close(fd);
    return ok;
}

// Bytes of the tree's files, what its links to files name counted (they go on the disc); links
// to folders are not followed.
std::uint64_t TreeBytes(std::string const& folder)
{
    std::uint64_t total = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st;
        if (::stat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += st.st_size;
    }
    return total;
}

bool CheckSource(unsigned char const* block)
{
    char const* p = reinterpret_cast<char const*>(block) + kOffSourcePath;
    std::string const source(p, strnlen(p, kOffSlot2 - kOffSourcePath - 1));
    struct stat st;
    std::string text;
    if (stat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && IsDvdFolder(source)) {
        if (!CompleteDvdFolder(source)) return false;
        text =
            std::string("kind=") + kSourceKindFolder + "\nbytes=" + std::to_string(TreeBytes(source)) + "\n";
    } else if (stat(source.c_str(), &st) == 0 && S_ISREG(st.st_mode) && IsIsoImage(source)) {
        text = std::string("kind=") + kSourceKindImage + "\nbytes=" + std::to_string(st.st_size) + "\n";
    } else {
        Fail(source + " is neither a DVD-Video folder nor an ISO image");
        return false;
    }
    return WriteResult(block, text.data(), text.size());
}

// One UTF-8 character at text[at]: its code point and length, or nothing for an invalid byte.
std::optional<std::pair<char32_t, std::size_t>> NextCharacter(std::string const& text, std::size_t at)
{
    unsigned char const lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return std::pair<char32_t, std::size_t>{lead, 1};
    std::size_t const length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                   ? 4
                                                                                : 0;
    if (length == 0 || at + length > text.size()) return std::nullopt;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char const c = static_cast<unsigned char>(text[at + i]);
        if ((c & 0xC0) != 0x80) return std::nullopt;
        code = code << 6 | (c & 0x3F);
    }
    char32_t const smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return std::pair<char32_t, std::size_t>{code, length};
}

bool IsControl(char32_t code)
{
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

// The label as typed, with every control character and invalid byte made "_"; the default name
// when empty. Each file system's name is cut from it to what that name holds.
std::string VolumeLabel(std::string const& typed)
{
    std::string label;
    for (std::size_t at = 0; at < typed.size();) {
        auto const next = NextCharacter(typed, at);
        if (!next || IsControl(next->first)) {
            label += '_';
            at += next ? next->second : 1;
        } else {
            label.append(typed, at, next->second);
            at += next->second;
        }
    }
    return label.empty() ? std::string(kDefaultVolume) : label;
}

// The letter without its accent, for the Latin letters that have one; 0 for the others.
char Unaccented(char32_t code)
{
    // U+00C0 to U+017F, one plain letter each ('_' for the signs among them).
    static constexpr char kLatin[] = "AAAAAAACEEEEIIII"
                                     "DNOOOOO_OUUUUYTs"
                                     "aaaaaaaceeeeiiii"
                                     "dnooooo_ouuuuyty"
                                     "AaAaAaCcCcCcCcDd"
                                     "DdEeEeEeEeEeGgGg"
                                     "GgGgHhHhIiIiIiIi"
                                     "IiIiJjKkkLlLlLlL"
                                     "lLlNnNnNnnNnOoOo"
                                     "OoOoRrRrRrSsSsSs"
                                     "SsTtTtTtUuUuUuUu"
                                     "UuUuWwYyYZzZzZzs";
    if (code < 0xC0 || code > 0x17F) return 0;
    char const plain = kLatin[code - 0xC0];
    return plain == '_' ? 0 : plain;
}

// The ISO 9660 volume identifier of a label: only characters every reader shows (printable
// ASCII), accented letters without their accents, "_" for the rest; blanks fill its 32 bytes.
std::string IsoVolumeId(std::string const& label)
{
    std::string id;
    for (std::size_t at = 0; at < label.size() && id.size() < kIsoVolumeIdBytes;) {
        auto const next = NextCharacter(label, at);
        char32_t const code = next ? next->first : U'_';
        at += next ? next->second : 1;
        if (code >= kFirstCombiningMark && code <= kLastCombiningMark) continue; // an accent typed apart
        if (code >= 0x20 && code < 0x7F)
            id += static_cast<char>(code);
        else if (char const plain = Unaccented(code))
            id += plain;
        else
            id += '_';
    }
    id.resize(kIsoVolumeIdBytes, ' ');
    return id;
}

// Whether every name in the tree is plain ASCII, which reads the same in every character set.
bool PlainNames(std::string const& folder)
{
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string const name = it->path().filename().string();
        if (std::any_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            return false;
    }
    return !ec;
}

// The UDF volume name as genisoimage gets it: the -V text and the character set it reads it (and
// the folder's file names) in.
struct UdfVolume {
    std::string charset;
    std::string name;
};

// The UDF volume name of a label, its first 29 characters. genisoimage writes it 8 bits a
// character (OSTA compression 8) when every character fits, which libdvdread and libdvdnav read
// back as typed; a name it writes 16 bits a character they show garbled or empty, so a label
// beyond Latin-1 gets the plain letters of its ISO 9660 name instead. genisoimage takes at most
// 32 bytes of -V, which in UTF-8 hold fewer than 29 accented letters: the name goes in Latin-1,
// unless a file name of the folder is not plain ASCII (the input character set converts the file
// names too), when it is cut to what 32 bytes of UTF-8 hold.
UdfVolume UdfVolumeOf(std::string const& label, std::string const& folder)
{
    std::vector<std::pair<char32_t, std::size_t>> characters;
    for (std::size_t at = 0; at < label.size();) {
        auto const next = NextCharacter(label, at);
        if (!next || next->first > kLastLatin1) {
            std::string plain = IsoVolumeId(label).substr(0, kUdfVolumeNameChars);
            plain.erase(plain.find_last_not_of(' ') + 1);
            return {"utf-8", plain};
        }
        characters.push_back(*next);
        at += next->second;
    }
    if (characters.size() > kUdfVolumeNameChars) characters.resize(kUdfVolumeNameChars);
    UdfVolume volume{"utf-8", {}};
    if (PlainNames(folder)) {
        volume.charset = "iso8859-1";
        for (auto const& [code, length] : characters)
            volume.name += static_cast<char>(code);
        return volume;
    }
    std::size_t bytes = 0;
    for (auto const& [code, length] : characters) {
        if (bytes + length > kGenisoVolumeBytes) break;
        bytes += length;
    }
    volume.name = label.substr(0, bytes);
    return volume;
}

// genisoimage's options for a DVD-Video image of the folder; the folder is made absolute so
// that no name is taken for an option. genisoimage writes one volume name into both file
// systems (and makes no Joliet tree): it gets the UDF name, and the ISO 9660 identifier is
// written afterwards (RelayWithVolumeId, MakeImage).
std::optional<std::vector<std::string>> ImageArgv(std::string const& folder, std::string const& label)
{
    char resolved[PATH_MAX];
    if (!IsDvdFolder(folder) || !::realpath(folder.c_str(), resolved)) {
        Fail(folder + " is not a DVD-Video folder");
        return std::nullopt;
    }
    if (!CompleteDvdFolder(folder)) return std::nullopt;
    UdfVolume const volume = UdfVolumeOf(label, resolved);
    return std::vector<std::string>{"genisoimage",    "-dvd-video",   "-udf", "-follow-links",
                                    "-input-charset", volume.charset, "-V",   volume.name,
                                    resolved};
}

// Copies genisoimage's stream from in to out with the ISO 9660 volume identifier put in; true
// when the whole stream went through.
bool RelayWithVolumeId(int in, int out, std::string const& id)
{
    std::uint64_t const from = kIsoVolumeIdOffset, to = from + id.size();
    std::vector<char> buffer(1 << 16);
    for (std::uint64_t offset = 0;;) {
        ssize_t const got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        std::uint64_t const end = offset + static_cast<std::uint64_t>(got);
        for (std::uint64_t at = std::max(offset, from); at < std::min(end, to); ++at)
            buffer[at - offset] = id[at - from];
        if (!tools::writeAll(out, buffer.data(), static_cast<std::size_t>(got))) return false;
        offset = end;
    }
}

// The image's size in bytes, from genisoimage's own count of its sectors; 0 on failure, after the
// message (with genisoimage's reason).
std::uint64_t ImageBytes(std::vector<std::string> argv)
{
    argv.insert(argv.begin() + 1, {"-print-size", "-quiet"});
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        Fail("genisoimage cannot measure the image");
        return 0;
    }
    ToolErrors errors("genisoimage");
    pid_t const pid = tools::spawnChild(argv, {-1, out[1], errors.Open()});
    ::close(out[1]);
    errors.Start();
    std::string text;
    tools::forEachLine(out[0], [&](std::string_view line) { text = line; });
    ::close(out[0]);
    std::optional<long long> const sectors = tools::parseDecimalInteger(text);
    if (pid < 0 || tools::waitChild(pid) != 0 || !sectors || *sectors <= 0) {
        ToolFailed(errors, "genisoimage cannot measure the image");
        return 0;
    }
    if (LeftFileOut(errors)) return 0;
    return static_cast<std::uint64_t>(*sectors) * kSectorBytes;
}

bool MakeImage(unsigned char const* block, Channel& channel)
{
    std::string const folder = GetText(block, kOffSlot1);
    std::string const image = GetText(block, kOffSlot2);
    std::string const label = VolumeLabel(GetText(block, kOffSlot4));
    auto argv = ImageArgv(folder, label);
    if (!argv || image.empty() || WritesIntoSource("the image", image, folder)) return false;
    std::uint64_t const total = ImageBytes(*argv);
    if (total == 0) return false;
    PartialFile partial(image);
    if (!partial.Open()) return false;
    int const fd = partial.Fd();
    channel.Info(kInfoSourceFile);
    channel.Progress(total, 0);
    ToolErrors errors("genisoimage");
    pid_t const pid = tools::spawnChild(*argv, {-1, fd, errors.Open()});
    errors.Start();
    int status = 0;
    for (bool running = pid > 0; running;) {
        pid_t const done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) break;
        struct stat st;
        if (::fstat(fd, &st) == 0)
            channel.Progress(total, std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), total));
        std::this_thread::sleep_for(kGrowthPoll);
    }
    if (pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ToolFailed(errors, "genisoimage failed");
        NoteNoRoom(fd, image);
        return false;
    }
    if (LeftFileOut(errors)) return false;
    std::string const id = IsoVolumeId(label);
    if (::pwrite(fd, id.data(), id.size(), kIsoVolumeIdOffset) != static_cast<ssize_t>(id.size())) {
        Fail("cannot write the image " + image);
        NoteNoRoom(fd, image);
        return false;
    }
    channel.Progress(total, total);
    channel.Info(kInfoCloseBegins);
    return partial.Commit();
}

// Where libburn writes a burn of source to drive. A pseudo-drive's file gets it through a partial
// file, which libburn writes through its descriptor; a device or other special file there is
// written in place; a file that lies inside the source is refused. Nothing (after a message)
// when refused or when no partial file can be made.
std::optional<std::string> BurnAddress(dvdinfo::Drive const& drive, std::string const& source,
                                       std::optional<PartialFile>& partial)
{
    if (drive.address.rfind(kStdioPrefix, 0) != 0) return drive.address;
    std::string const file = drive.address.substr(sizeof kStdioPrefix - 1);
    if (WritesIntoSource("the pseudo-drive file", file, source)) return std::nullopt;
    struct stat st;
    if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return drive.address;
    partial.emplace(file);
    if (!partial->Open()) return std::nullopt;
    return kStdioPrefix + std::string("/dev/fd/") + std::to_string(partial->Fd());
}

bool BurnImage(unsigned char const* block, Channel& channel)
{
    std::string const image = GetText(block, kOffSlot1);
    std::optional<dvdinfo::Drive> const drive = FindDrive(GetText(block, kOffSlot2));
    int const fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        Fail("cannot read the image " + image);
        return false;
    }
    std::optional<PartialFile> partial;
    std::optional<std::string> const address = drive ? BurnAddress(*drive, image, partial) : std::nullopt;
    if (!address) {
        ::close(fd);
        return false;
    }
    MessageObserver observer(channel);
    std::string error;
    bool const ok = dvdinfo::BurnTrack(*address, fd, static_cast<std::uint64_t>(st.st_size), observer, error);
    ::close(fd);
    if (!ok) Fail(error);
    if (!ok && partial) NoteNoRoom(partial->Fd(), partial->Target());
    return ok && (!partial || partial->Commit());
}

// The folder's image goes from genisoimage to the drive through two pipes, with the ISO 9660
// volume identifier put in between.
bool BurnFolder(unsigned char const* block, Channel& channel)
{
    std::string const folder = GetText(block, kOffSlot1);
    std::string const label = VolumeLabel(GetText(block, kOffSlot4));
    auto argv = ImageArgv(folder, label);
    std::optional<dvdinfo::Drive> const drive = FindDrive(GetText(block, kOffSlot2));
    std::optional<PartialFile> partial;
    std::optional<std::string> const address =
        argv && drive ? BurnAddress(*drive, folder, partial) : std::nullopt;
    if (!address) return false;
    std::uint64_t const total = ImageBytes(*argv);
    if (total == 0) return false;
    int pipe[2], patched[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return false;
    if (::pipe2(patched, O_CLOEXEC) != 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return false;
    }
    ToolErrors errors("genisoimage");
    pid_t const pid = tools::spawnChild(*argv, {-1, pipe[1], errors.Open()});
    ::close(pipe[1]);
    errors.Start();
    if (pid < 0) {
        ::close(pipe[0]);
        ::close(patched[0]);
        ::close(patched[1]);
        return false;
    }
    ::signal(SIGPIPE, SIG_IGN); // a burn that stops early ends the relay with an error, not a signal
    std::thread relay([&] {
        RelayWithVolumeId(pipe[0], patched[1], IsoVolumeId(label));
        ::close(pipe[0]); // a genisoimage still writing ends on the broken pipe
        ::close(patched[1]);
    });
    MessageObserver observer(channel);
    std::string error;
    bool ok = dvdinfo::BurnTrack(*address, patched[0], total, observer, error);
    ::close(patched[0]);
    relay.join();
    int const status = tools::waitChild(pid);
    // genisoimage's own reason comes first: a burn that it left short fails for it. A drive that
    // failed first ends genisoimage on the broken pipe (a signal): then the drive's reason does.
    bool const driveFirst = status < 0 && !ok && !error.empty();
    if (driveFirst) Fail(error);
    if (status != 0) {
        ToolFailed(errors, "genisoimage failed");
        ok = false;
    } else if (LeftFileOut(errors)) {
        ok = false;
    }
    if (!ok && !error.empty() && !driveFirst) Fail(error);
    if (!ok && partial) NoteNoRoom(partial->Fd(), partial->Target());
    return ok && (!partial || partial->Commit());
}

bool Eject(unsigned char const* block)
{
    if (Get32(block, kOffSlot2) != kDriveEject) {
        Fail("unknown drive operation");
        return false;
    }
    std::optional<dvdinfo::Drive> const drive = FindDrive(GetText(block, kOffSlot1));
    return drive && dvdinfo::EjectDrive(drive->address);
}

// Says why the command failed in its result file, when the block names one.
void WriteFailure(unsigned char const* block)
{
    if (GetText(block, kOffResultPath).empty()) return;
    std::string text;
    if (!g_unusable.path.empty() && g_unusable.why == dvdinfo::UnusableFile::Why::kSpecial)
        text = kNotRegularFileKey + g_unusable.path;
    else if (!g_unusable.path.empty())
        text = kUnreadableReasonKey + std::string(std::strerror(g_unusable.error)) + kUnreadableFileKey +
               g_unusable.path;
    else if (!g_shortFile.empty())
        text = kShortFileKey + g_shortFile;
    else if (g_noRoom.error != 0)
        text = (g_noRoom.error == EFBIG ? kFileLimitReasonKey : kNoRoomReasonKey) +
               std::string(std::strerror(g_noRoom.error)) + kNoRoomFolderKey + g_noRoom.folder;
    else
        text = kFailureKey + g_error;
    WriteResult(block, text.data(), text.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        Fail("usage: dvdinformation PARAMETER_FILE");
        return tools::kExitFailure;
    }
    std::vector<unsigned char> block(kBlockBytes);
    int const fd = ::open(argv[1], O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    bool const read = fd >= 0 && ::read(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    if (fd >= 0) ::close(fd);
    if (!read) {
        Fail(std::string("cannot read the parameter file ") + argv[1]);
        return tools::kExitFailure;
    }
    // A job's partial file goes with it, however it ends but by SIGKILL (the next job in its
    // folder removes that).
    std::atexit(tools::removeQuitPaths);
    tools::handleQuitSignals();
    // A write past a file-size limit fails with its reason, here and in genisoimage, instead of
    // ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    Channel channel;
    if (!channel.Open(argv[1], block.data())) {
        WriteFailure(block.data());
        return tools::kExitFailure;
    }
    channel.AnnouncePid();

    std::uint32_t const command = Get32(block.data(), kOffCommand);
    bool const needsLibrary = command == kCmdListDrives || command == kCmdDrive || command == kCmdBurnImage ||
                              command == kCmdBurnFolder;
    if (needsLibrary && !dvdinfo::BurnStart()) {
        Fail("libburn cannot start");
        WriteFailure(block.data());
        return tools::kExitFailure;
    }
    bool ok = false;
    switch (command) {
    case kCmdListDrives:
        ok = ListDrives(block.data());
        break;
    case kCmdDrive:
        ok = Eject(block.data());
        break;
    case kCmdCheckSource:
        ok = CheckSource(block.data());
        break;
    case kCmdMakeImage:
        ok = MakeImage(block.data(), channel);
        break;
    case kCmdBurnImage:
        ok = BurnImage(block.data(), channel);
        break;
    case kCmdBurnFolder:
        ok = BurnFolder(block.data(), channel);
        break;
    default:
        Fail("unknown command " + std::to_string(command));
        break;
    }
    if (needsLibrary) dvdinfo::BurnEnd();
    if (!ok) WriteFailure(block.data());
    return ok ? tools::kExitSuccess : tools::kExitFailure;
}
