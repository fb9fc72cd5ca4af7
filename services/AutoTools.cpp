/*
 * Wraps POSIX calls for files, folders, disk space and text encoding behind functions that mostly
 * return 0 for success and -1 for failure, with the reason usually written to standard error.
 * Callers pass C strings and out parameters, which are checked before the system is touched.
 * Folder removal recurses through open descriptors, and its warnings about single entries go to
 * standard output instead. The size walk hands its running total to nftw's callback through a
 * thread-local pointer set just for that walk. Text conversion ends in one iconv helper, which is
 * skipped when the input already passes as UTF-8.
 */
#include "AutoTools.h"

#include "AutoToolsDetail.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace autotools
{

void Note(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}

bool Empty(char const* text)
{
    return text == nullptr || text[0] == '\0';
}

// size counts the terminating NUL, so "abc" needs a size of at least 4. When the text does not
// fit, out is left untouched rather than given a cut copy.
bool CopyOut(std::string const& text, char* out, std::size_t size)
{
    if (out == nullptr || text.size() + 1 > size) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// Drops a single slash at most and keeps "/" whole, since an empty string would no longer name the
// root. The path must not be null.
std::string WithoutTrailingSlash(char const* path)
{
    std::string p(path);
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

bool StatPath(char const* path, struct stat* st)
{
    if (stat(path, st) == 0) return true;
    Note("\nstat failed in AutoGetFileSize( ).\n");
    return false;
}

// write may accept fewer bytes than asked, so the loop moves on by what was taken until nothing is
// left. An interruption by a signal before any byte was written is simply retried. After a failure
// part of the data may already be in the file.
int WriteAll(int fd, char const* data, std::size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace autotools

using namespace autotools;

namespace
{

constexpr mode_t kFolderMode = 0700; // folders the program creates
// A tree deeper than this is still walked, but nftw then has to close and reopen folders, which is
// slower.
constexpr int kWalkFds = 64;         // open descriptors nftw may use

// The removal warnings go to standard output: "\nwarning : WHAT : PATH failed.\n".
void Warn(char const* what, std::string const& path)
{
    std::printf("\nwarning : %s : %s failed.\n", what, path.c_str());
    std::fflush(stdout);
}

// Tells three cases apart: a folder (true), something else that exists (false, *isOther true), and
// a path that cannot be examined, such as a missing one (false, *isOther false). AutoCreateFileDir
// gives up on the second and goes on with the third. Because stat follows links, a link to a
// folder counts as a folder.
bool IsFolder(std::string const& path, bool* isOther)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        *isOther = false;
        return false;
    }
    *isOther = !S_ISDIR(st.st_mode);
    return S_ISDIR(st.st_mode);
}

} // namespace

// Makes one successful read of at most length bytes from the start of the file; *count says how
// many arrived and no NUL is added. An empty file counts as a failure, because a read of 0 bytes
// takes the error path. *count is written on success alone.
int AutoReadFile(char const* path, void* buffer, int length, int* count)
{
    if (Empty(path) || buffer == nullptr || count == nullptr || length <= 0) {
        Note("\ninvalid parameters for AutoReadFile( ).\n");
        return -1;
    }
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; links in
    // the folders before it are still followed.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        Note("\nopen file for reading failed, filename: %s in AutoReadFile( )\n", path);
        return -1;
    }
    ssize_t n;
    do {
        n = read(fd, buffer, static_cast<std::size_t>(length));
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n <= 0) {
        Note("\nread file failed, filename: %s in AutoReadFile( )\n", path);
        return -1;
    }
    *count = static_cast<int>(n);
    return 0;
}

int AutoWriteFile(char const* path, void const* buffer, int length)
{
    if (Empty(path) || buffer == nullptr || length <= 0) {
        Note("\ninvalid parameters for AutoWriteFile( ).\n");
        return -1;
    }
    // O_TRUNC empties an existing file at once, so a later write failure loses the old content.
    // The mode matters just when the file is created.
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0) {
        Note("\nopen file for writing failed, filename: %s in AutoTestWriteFile( ).\n", path);
        return -1;
    }
    int rc = WriteAll(fd, static_cast<char const*>(buffer), static_cast<std::size_t>(length));
    // Some file systems report a delayed write error at close, so its result counts as much as
    // that of the writes.
    if (close(fd) != 0) rc = -1;
    if (rc != 0) {
        Note("\nwrite file failed, filename: %s in AutoWriteFile( ).\n", path);
        return -1;
    }
    return 0;
}

// Gives the length in st_size, and for a symbolic link that of its target. AutoGetPathSize counts
// allocated blocks instead, so the two can differ for the same file.
int AutoGetFileSize(char const* path, unsigned long long* size)
{
    if (Empty(path) || size == nullptr) {
        Note("\ninvalid parameters for AutoGetFileSize( ).\n");
        return -1;
    }
    struct stat st;
    if (!StatPath(path, &st)) return -1;
    *size = static_cast<unsigned long long>(st.st_size);
    return 0;
}

// Creates the folders leading to path, not path itself: the part after the last slash is taken as
// a file name. For "/a/b/f" that means "/a/b", and "/a/b/" gives the same folder. Folders made
// before a failure are left in place.
int AutoCreateFileDir(char const* path)
{
    if (Empty(path)) {
        Note("\nmkdir failed in AutoCreateFileDir( ).\n");
        return -1;
    }
    std::string p(path);
    std::string::size_type last = p.rfind('/');
    if (last == std::string::npos) return 0; // a bare name lies in the current folder
    std::string folder = p.substr(0, last);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty()) return 0; // the root

    bool other = false;
    if (IsFolder(folder, &other)) return 0;
    if (other) return -1;

    // Walk back to the deepest prefix that exists.
    std::string::size_type existing = folder.size();
    // With folder "/a/b/c" and just "/a" present, the slash at 4 gives "/a/b", which is missing,
    // then the slash at 2 gives "/a", which exists, so existing ends as 2. Meeting something that
    // is not a folder stops the search, since nothing can be created beneath it.
    for (;;) {
        std::string::size_type slash = folder.rfind('/', existing - 1);
        if (slash == std::string::npos) return -1; // a relative path must begin with an existing folder
        if (slash == 0) {
            existing = 0; // the root
            break;
        }
        if (IsFolder(folder.substr(0, slash), &other)) {
            existing = slash;
            break;
        }
        if (other) return -1;
        existing = slash;
    }
    // Create each missing folder from there on.
    std::string::size_type next = existing;
    // Continuing that example, next goes from 2 to 4 and creates "/a/b", then to npos, where
    // substr takes the whole string and creates "/a/b/c"; npos also ends the loop.
    while (next != std::string::npos) {
        next = folder.find('/', next + 1);
        std::string part = folder.substr(0, next);
        if (part.empty() || part.back() == '/') continue; // doubled separators
        // EEXIST is accepted if the path is now a folder, as another process may have created it
        // since the search above.
        if (mkdir(part.c_str(), kFolderMode) != 0 && !(errno == EEXIST && IsFolder(part, &other))) {
            Note("\nmkdir failed in AutoCreateFileDir( ).\n");
            return -1;
        }
    }
    return 0;
}

namespace
{

// Removes the entries of the open folder fd, then the folder name inside parent (or the path
// itself when parent is AT_FDCWD). Never follows a symbolic link.
int RemoveEntries(int fd, std::string const& shown)
{
    // A successful fdopendir takes over fd, and closedir releases it at the end; on failure fd is
    // still ours and must be closed here. Either way the caller must not use fd again. The folder
    // itself stays, emptied, for the caller to remove.
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        Note("\nopen directory : %s failed.\n", shown.c_str());
        return -1;
    }
    int rc = 0;
    for (;;) {
        // readdir returns null both at the end and on an error, and errno tells them apart only if
        // it was cleared beforehand.
        errno = 0;
        struct dirent* entry = readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) {
                Note("\nread directory : %s failed, error string : %s.\n", shown.c_str(), strerror(errno));
                rc = -1;
            }
            break;
        }
        char const* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        std::string child = shown + "/" + name;
        struct stat st;
        // An entry that cannot be examined or removed gives a warning but leaves rc at 0, so its
        // siblings are still tried. The failure shows up later, when removing the folder that
        // still holds the entry fails.
        if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            Warn("unlink", child);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if ((st.st_mode & 0700) != 0700) fchmodat(dirfd(dir), name, (st.st_mode & 07777) | 0700, 0);
            // Opening by name relative to the open parent keeps the descent in this tree even if a
            // folder above is renamed meanwhile. O_NOFOLLOW and O_DIRECTORY make the open fail if
            // the entry has become a link or a file since fstatat.
            int childFd = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            bool ok = childFd >= 0 && RemoveEntries(childFd, child) == 0 &&
                      unlinkat(dirfd(dir), name, AT_REMOVEDIR) == 0;
            if (!ok) Warn("directory work for", child);
        } else if (unlinkat(dirfd(dir), name, 0) != 0) {
            Warn("unlink", child);
        }
    }
    closedir(dir);
    return rc;
}

} // namespace

bool AutoIsDirectory(char const* path)
{
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes the folder with all its contents. A symbolic link to a folder is refused, because lstat
// looks at the link itself. Failure can leave the tree partly removed.
int AutoRmDirectory(char const* folder)
{
    if (Empty(folder)) {
        Note("\ninvalid parameters for AutoRmDirectory( ).\n");
        return -1;
    }
    std::string path(folder);
    // Trailing slashes must go before lstat: with "link/" the system would resolve the link and
    // report its target.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Note("\nopen directory : %s failed.\n", path.c_str());
        return -1;
    }
    // Listing the folder and deleting from it need the owner's read, write and search bits, so
    // missing ones are added and the rest kept: 0555 becomes 0755.
    if ((st.st_mode & 0700) != 0700 && chmod(path.c_str(), (st.st_mode & 07777) | 0700) != 0) {
        Note("\nchmod directory : %s failed.\n", path.c_str());
        return -1;
    }
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        Note("\nopen directory : %s failed.\n", path.c_str());
        return -1;
    }
    if (RemoveEntries(fd, path) != 0) return -1;
    if (rmdir(path.c_str()) != 0) {
        Note("\n rmdir : %s failed.\n", path.c_str());
        return -1;
    }
    return 0;
}

int AutoFreeSpaceByPath(char const* path, unsigned long long* bytes)
{
    if (Empty(path) || bytes == nullptr) {
        Note("\ninvalid paramters for AutoFreeSpaceByPath.\n");
        return -1;
    }
    std::string p = WithoutTrailingSlash(path);
    struct statvfs vfs;
    if (statvfs(p.c_str(), &vfs) != 0) {
        Note("\ncall statvfs failed for %s.\n", p.c_str());
        return -1;
    }
    // f_bavail counts blocks open to unprivileged users, in units of f_frsize; the cast makes the
    // product 64 bits wide. The result is rounded down to whole KiB, so 5000 bytes give 4096.
    unsigned long long available = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
    *bytes = available / 1024 * 1024;
    return 0;
}

namespace
{

// State of one tree walk; nftw's callback has no context argument.
struct PathSizeWalk {
    unsigned long long bytes = 0;
    std::set<std::pair<dev_t, ino_t>> seen; // files with several links
    bool failed = false;
};
// Points at the walk on AutoGetPathSize's stack and is valid just while nftw runs. Being per
// thread, it lets walks on several threads keep separate totals.
thread_local PathSizeWalk* t_walk = nullptr;

// Returns 0 even after a failure, because any other value would make nftw stop. With FTW_NS the
// stat data is undefined, so that case must be handled before st is read.
int CountEntry(char const*, struct stat const* st, int flag, struct FTW*)
{
    if (flag == FTW_NS) {
        t_walk->failed = true;
        return 0;
    }
    // A file with several hard links is counted at its first sighting, known by device and inode.
    // Folders are exempt, since their link count may exceed 1 merely because of subfolders.
    if (!S_ISDIR(st->st_mode) && st->st_nlink > 1 && !t_walk->seen.insert({st->st_dev, st->st_ino}).second)
        return 0;
    // st_blocks is in units of 512 bytes whatever the file system's block size, so a sparse file
    // adds just the space it occupies.
    t_walk->bytes += static_cast<unsigned long long>(st->st_blocks) * 512;
    return 0;
}

} // namespace

// Gives the disk space used by the tree, rounded up to whole KiB: 1536 bytes become 2048. FTW_PHYS
// keeps the walk from following symbolic links, so a link adds its own blocks and not its
// target's.
int AutoGetPathSize(char const* path, unsigned long long* bytes)
{
    if (Empty(path) || bytes == nullptr) {
        Note("\ninvalid paramters for AutoGetPathSize.\n");
        return -1;
    }
    std::string p = WithoutTrailingSlash(path);
    PathSizeWalk walk;
    t_walk = &walk;
    int rc = nftw(p.c_str(), CountEntry, kWalkFds, FTW_PHYS);
    t_walk = nullptr;
    if (rc != 0 || walk.failed) {
        Note("\nwalk of %s failed in AutoGetPathSize.\n", p.c_str());
        return -1;
    }
    *bytes = (walk.bytes + 1023) / 1024 * 1024;
    return 0;
}

namespace
{

bool IsValidUtf8(unsigned char const* s)
{
    while (*s != 0) {
        unsigned char c = *s;
        // The lead byte's high bits give the number of bytes to follow: 0x41 none, 0xC3 one, 0xE4
        // two, 0xF0 three. A continuation byte such as 0x80 in lead position gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || (c == 0xC0 || c == 0xC1) || c > 0xF4) return false;
        ++s;
        // The terminating NUL fails this test too, so a sequence cut off by the end of the string
        // is rejected before the loop can run past it.
        for (int i = 0; i < extra; ++i, ++s)
            if ((*s & 0xC0) != 0x80) return false;
    }
    return true;
}

// Converts inLength bytes from the encoding `from` into zero-ended UTF-8.
int Iconv(char const* from, char const* in, std::size_t inLength, char* buffer, int bufferSize)
{
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        Note("\ncall iconv_open failed.\n");
        return -1;
    }
    char* inPtr = const_cast<char*>(in);
    char* outPtr = buffer;
    std::size_t outLeft = static_cast<std::size_t>(bufferSize) - 1; // room for the NUL
    std::size_t rc = iconv(cd, &inPtr, &inLength, &outPtr, &outLeft);
    // Saved at once, because the calls that follow may change errno before the message is chosen.
    int err = errno;
    // A call without input writes out whatever the converter still holds. It is made only after a
    // full conversion, and its result then decides success.
    if (rc != static_cast<std::size_t>(-1)) rc = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) {
        Note(err == E2BIG ? "\nbuffer too small for the converted text.\n" : "\ncall iconv failed.\n");
        return -1;
    }
    *outPtr = '\0';
    return 0;
}

} // namespace

// Text that passes as UTF-8, plain ASCII included, is copied unchanged; the rest is read as
// GB18030. The bytes D6 D0 fail the check, as D0 is no continuation byte, and become E4 B8 AD,
// which needs a bufferSize of 4 with the NUL. After a failed conversion the buffer may hold text
// without a NUL.
int AutoToolsMacLocalToUTF8(char const* text, char* buffer, int bufferSize)
{
    if (text == nullptr || buffer == nullptr || bufferSize <= 0) {
        Note("\ninvalid parameters.\n");
        return -1;
    }
    if (IsValidUtf8(reinterpret_cast<unsigned char const*>(text))) {
        if (!CopyOut(text, buffer, static_cast<std::size_t>(bufferSize))) {
            Note("\nbuffer too small for the converted text.\n");
            return -1;
        }
        return 0;
    }
    return Iconv("GB18030", text, std::strlen(text), buffer, bufferSize);
}

// lengthBytes counts bytes, not characters, and an odd last byte is dropped: 7 is treated as 6.
// The input needs no terminating NUL. The byte order is named outright to match how the machine
// stores unsigned short, so it does not hang on a byte order mark.
int AutoToolsUnicodeToUTF8(unsigned short const* chars, int lengthBytes, char* buffer, int bufferSize)
{
    if (chars == nullptr || lengthBytes < 0 || buffer == nullptr || bufferSize <= 0) {
        Note("\ninvalid parameters.\n");
        return -1;
    }
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    char const* hostUtf16 = "UTF-16LE";
#else
    char const* hostUtf16 = "UTF-16BE";
#endif
    return Iconv(hostUtf16, reinterpret_cast<char const*>(chars),
                 static_cast<std::size_t>(lengthBytes / 2) * 2, buffer, bufferSize);
}
