#include "AutoTools.h"

#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <iconv.h>
#include <mntent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{

constexpr mode_t kFolderMode = 0700; // folders the program creates
constexpr mode_t kFileMode = 0600;   // files the program creates
constexpr int kCopyChunk = 64 * 1024;
constexpr int kWalkFds = 64; // open descriptors nftw may use

char g_scratchDir[AUTO_PATH_MAX] = "";

void Note(char const* format, ...) __attribute__((format(printf, 1, 2)));
void Note(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}

void Warn(char const* format, ...) __attribute__((format(printf, 1, 2)));
void Warn(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stdout, format, args);
    va_end(args);
    fflush(stdout);
}

bool Empty(char const* text)
{
    return text == nullptr || text[0] == '\0';
}

// Copies text into a buffer of size bytes; false (buffer untouched) when it does not fit.
bool CopyOut(std::string const& text, char* out, std::size_t size)
{
    if (out == nullptr || text.size() + 1 > size) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// The path without one trailing "/" (the root stays "/").
std::string WithoutTrailingSlash(char const* path)
{
    std::string p(path);
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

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

} // namespace

int AutoToolsInit(char const* folder)
{
    if (Empty(folder) || std::strlen(folder) >= AUTO_PATH_MAX) {
        std::strcpy(g_scratchDir, "/tmp");
        return -1;
    }
    std::strcpy(g_scratchDir, folder);
    return 0;
}

char const* AutoToolsGetScratchDir()
{
    return g_scratchDir;
}

int AutoReadFile(char const* path, void* buffer, int length, int* count)
{
    if (Empty(path) || buffer == nullptr || count == nullptr || length <= 0) {
        Note("\ninvalid parameters for AutoReadFile( ).\n");
        return -1;
    }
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
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0) {
        Note("\nopen file for writing failed, filename: %s in AutoTestWriteFile( ).\n", path);
        return -1;
    }
    int rc = WriteAll(fd, static_cast<char const*>(buffer), static_cast<std::size_t>(length));
    if (close(fd) != 0) rc = -1;
    if (rc != 0) {
        Note("\nwrite file failed, filename: %s in AutoWriteFile( ).\n", path);
        return -1;
    }
    return 0;
}

int AutoCopyFile(char const* source, char const* destination)
{
    if (Empty(source) || Empty(destination)) {
        Note("\ninvalid parameters for AutoCopyFile.\n");
        return -1;
    }
    std::string from = WithoutTrailingSlash(source);
    std::string to = WithoutTrailingSlash(destination);
    struct stat fromStat;
    if (stat(from.c_str(), &fromStat) != 0 || !S_ISREG(fromStat.st_mode)) {
        Note("\ncopy failed, %s is not a file.\n", from.c_str());
        return -1;
    }
    struct stat toStat;
    if (stat(to.c_str(), &toStat) == 0 && S_ISDIR(toStat.st_mode)) {
        std::string::size_type slash = from.rfind('/');
        to += "/" + (slash == std::string::npos ? from : from.substr(slash + 1));
    }
    if (stat(to.c_str(), &toStat) == 0 && toStat.st_dev == fromStat.st_dev &&
        toStat.st_ino == fromStat.st_ino) {
        Note("\ncopy failed, %s and %s are the same file.\n", from.c_str(), to.c_str());
        return -1;
    }
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        Note("\ncopy failed, can not open %s.\n", from.c_str());
        return -1;
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
    if (out < 0) {
        close(in);
        Note("\ncopy failed, can not create %s.\n", to.c_str());
        return -1;
    }
    std::vector<char> chunk(kCopyChunk);
    int rc = 0;
    for (;;) {
        ssize_t n = read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (n > 0 && WriteAll(out, chunk.data(), static_cast<std::size_t>(n)) != 0)) {
            rc = -1;
            break;
        }
        if (n == 0) break;
    }
    close(in);
    if (close(out) != 0) rc = -1;
    if (rc != 0) Note("\ncopy failed from %s to %s.\n", from.c_str(), to.c_str());
    return rc;
}

int AutoGetFileSize(char const* path, unsigned long long* size)
{
    if (Empty(path) || size == nullptr) {
        Note("\ninvalid parameters for AutoGetFileSize( ).\n");
        return -1;
    }
    struct stat st;
    if (stat(path, &st) != 0) {
        Note("\nstat failed in AutoGetFileSize( ).\n");
        return -1;
    }
    *size = static_cast<unsigned long long>(st.st_size);
    return 0;
}

int AutoJudgePathType(char const* path)
{
    if (Empty(path)) {
        Note("\ninvalid parameters for AutoGetJudgePathType( ).\n");
        return -1;
    }
    struct stat st;
    if (stat(path, &st) != 0) {
        Note("\nstat failed in AutoGetFileSize( ).\n");
        return -1;
    }
    return static_cast<int>(st.st_mode);
}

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
    while (next != std::string::npos) {
        next = folder.find('/', next + 1);
        std::string part = folder.substr(0, next);
        if (part.empty() || part.back() == '/') continue; // doubled separators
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
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        Note("\nopen directory : %s failed.\n", shown.c_str());
        return -1;
    }
    int rc = 0;
    for (;;) {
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
        if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            Warn("\nwarning : unlink : %s failed.\n", child.c_str());
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if ((st.st_mode & 0700) != 0700) fchmodat(dirfd(dir), name, (st.st_mode & 07777) | 0700, 0);
            int childFd = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            bool ok = childFd >= 0 && RemoveEntries(childFd, child) == 0 &&
                      unlinkat(dirfd(dir), name, AT_REMOVEDIR) == 0;
            if (!ok) Warn("\nwarning : directory work for : %s failed.\n", child.c_str());
        } else if (unlinkat(dirfd(dir), name, 0) != 0) {
            Warn("\nwarning : unlink : %s failed.\n", child.c_str());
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

int AutoRmDirectory(char const* folder)
{
    if (Empty(folder)) {
        Note("\ninvalid parameters for AutoRmDirectory( ).\n");
        return -1;
    }
    std::string path(folder);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Note("\nopen directory : %s failed.\n", path.c_str());
        return -1;
    }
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

int AutoStrUpr(char* text)
{
    if (text == nullptr) {
        Note("\ninvalid parameter for AutoStrUpr.\n");
        return -1;
    }
    for (; *text != '\0'; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
    return 0;
}

int AutoPathToBlockDev(char const* path, char* device, std::size_t deviceSize)
{
    if (Empty(path) || device == nullptr || deviceSize == 0) {
        Note("\ninvalid paramters for AutoPathToBlockDev.\n");
        return -1;
    }
    std::string wanted = WithoutTrailingSlash(path);
    FILE* mounts = setmntent("/proc/self/mounts", "r");
    if (mounts == nullptr) {
        Note("\ncan not read the mount list in AutoPathToBlockDev.\n");
        return -1;
    }
    std::string result = path;
    struct mntent entry;
    char scratch[4096];
    while (getmntent_r(mounts, &entry, scratch, sizeof scratch) != nullptr) {
        if (wanted == entry.mnt_dir) {
            result = entry.mnt_fsname;
            break;
        }
    }
    endmntent(mounts);
    if (!CopyOut(result, device, deviceSize)) {
        Note("\ninvalid paramters for AutoPathToBlockDev.\n");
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
thread_local PathSizeWalk* t_walk = nullptr;

int CountEntry(char const*, struct stat const* st, int flag, struct FTW*)
{
    if (flag == FTW_NS) {
        t_walk->failed = true;
        return 0;
    }
    if (!S_ISDIR(st->st_mode) && st->st_nlink > 1 && !t_walk->seen.insert({st->st_dev, st->st_ino}).second)
        return 0;
    t_walk->bytes += static_cast<unsigned long long>(st->st_blocks) * 512;
    return 0;
}

} // namespace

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

AutoIniFile* AutoOpenIniFile(char const* path)
{
    if (Empty(path) || std::strlen(path) >= AUTO_PATH_MAX) {
        Note("\ninvalid parameter.\n");
        return nullptr;
    }
    auto* handle = static_cast<AutoIniFile*>(std::calloc(1, sizeof(AutoIniFile)));
    char* text = static_cast<char*>(std::calloc(AUTO_INI_BUFFER, 1));
    if (handle == nullptr || text == nullptr) {
        std::free(handle);
        std::free(text);
        Note("\nmemory alloc failed.\n");
        return nullptr;
    }
    int count = 0;
    // One byte stays zero so that the last line is always ended.
    if (AutoReadFile(path, text, AUTO_INI_BUFFER - 1, &count) != 0) {
        std::free(handle);
        std::free(text);
        Note("\nopen & read ini file failed. filename: %s.\n", path);
        return nullptr;
    }
    std::strcpy(handle->path, path);
    handle->text = text;
    for (int i = 0; i < count; ++i) {
        if (text[i] == '\n') {
            text[i] = '\0';
            ++handle->lineCount;
        }
    }
    return handle;
}

int AutoCloseIniFile(AutoIniFile* handle)
{
    if (handle == nullptr) {
        Note("\ninvalid paramter.\n");
        return -1;
    }
    std::free(handle->text);
    std::free(handle);
    return 0;
}

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

int AutoReadIniValue(AutoIniFile* handle, char const* section, char const* key, char* value,
                     std::size_t valueSize)
{
    if (handle == nullptr || Empty(section) || Empty(key) || value == nullptr || valueSize == 0) {
        Note("\ninvalid parameter.\n");
        return -1;
    }
    // The lines follow each other, each ended by a zero; the last one ends before the buffer does.
    std::vector<char const*> lines;
    char const* p = handle->text;
    char const* end = handle->text + AUTO_INI_BUFFER - 1;
    for (int i = 0; i <= handle->lineCount && p < end; ++i) {
        lines.push_back(p);
        p += std::strlen(p) + 1;
    }
    std::size_t sectionLength = std::strlen(section);
    std::size_t keyLength = std::strlen(key);
    std::size_t i = 0;
    while (i < lines.size() && strncasecmp(lines[i], section, sectionLength) != 0)
        ++i;
    if (i == lines.size()) {
        Note("\ncan not find main key: %s in %s ini file.\n", section, handle->path);
        return -1;
    }
    for (++i; i < lines.size() && lines[i][0] != '['; ++i) {
        char const* line = lines[i];
        if (line[0] == '\0' || strncasecmp(line, key, keyLength) != 0) continue;
        char const* q = line + keyLength;
        if (*q != '\r' && *q != '\0' && !IsBlank(*q) && *q != '=') continue;
        while (IsBlank(*q))
            ++q;
        if (*q != '=') {
            Note("\nbad format string in sub key: %s in main key: %s in %s ini file.\n", key, section,
                 handle->path);
            return -1;
        }
        ++q;
        while (IsBlank(*q))
            ++q;
        std::string text(q);
        while (text.size() > 1 && (IsBlank(text.back()) || text.back() == '\r'))
            text.pop_back();
        if (text == "\r") text.clear();
        if (!CopyOut(text, value, valueSize)) {
            Note("\nvalue of sub key: %s in main key: %s in %s ini file is too long.\n", key, section,
                 handle->path);
            return -1;
        }
        return 0;
    }
    Note("\ncan not find sub key: %s in main key: %s in %s ini file.\n", key, section, handle->path);
    return -1;
}

int AutoGetMacExeNameByDir(char const* bundle, char* out, std::size_t outSize)
{
    if (Empty(bundle) || out == nullptr) {
        Note("\ninvalid parameter.\n");
        return -1;
    }
    std::string folder(bundle);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string::size_type slash = folder.rfind('/');
    std::string last = slash == std::string::npos ? "/" + folder : folder.substr(slash);
    if (!CopyOut(folder + "/Contents/MacOS" + last, out, outSize)) {
        Note("\ninvalid parameter.\n");
        return -1;
    }

    std::string plistPath = folder + "/Contents/Info.plist";
    std::vector<char> plist(AUTO_PLIST_MAX + 1, '\0');
    int count = 0;
    if (AutoReadFile(plistPath.c_str(), plist.data(), AUTO_PLIST_MAX, &count) != 0) {
        Note("\nwarning: can not get Info.plist file.\n");
        return 0;
    }
    std::string text(plist.data(), static_cast<std::size_t>(count));
    std::string::size_type keyAt = text.find("CFBundleExecutable");
    if (keyAt == std::string::npos) return 0;
    std::string::size_type lineEnd = text.find('\n', keyAt);
    if (lineEnd == std::string::npos) {
        Note("\nbad format of Info.plist\n");
        return 0;
    }
    std::string::size_type nextEnd = text.find('\n', lineEnd + 1);
    std::string line =
        text.substr(lineEnd + 1, nextEnd == std::string::npos ? std::string::npos : nextEnd - lineEnd - 1);
    std::string::size_type open = line.find('>');
    std::string::size_type close = open == std::string::npos ? open : line.find('<', open + 1);
    if (open == std::string::npos || close == std::string::npos) {
        Note("\nbad format of Info.plist\n");
        return 0;
    }
    std::string name = line.substr(open + 1, close - open - 1);
    while (!name.empty() && IsBlank(name.front()))
        name.erase(name.begin());
    while (!name.empty() && IsBlank(name.back()))
        name.pop_back();
    if (name.empty()) {
        Note("\ncan not get program name.\n");
        return 0;
    }
    // The name is a file inside Contents/MacOS: no other folder may be reached through it.
    if (name.find('/') != std::string::npos || name == "." || name == "..") {
        Note("\nbad format of Info.plist\n");
        return 0;
    }
    std::string found = folder + "/Contents/MacOS/" + name;
    if (found.size() + 1 <= outSize) CopyOut(found, out, outSize);
    return 0;
}

int AutoUName(struct utsname* record)
{
    if (record == nullptr) {
        Note("\ninvalid parameter.\n");
        return -1;
    }
    if (uname(record) != 0) {
        Note("\ncall uname failed.\n");
        return -1;
    }
    return 0;
}

int AutoGetExecPath(char const* program, char* folder, std::size_t folderSize)
{
    if (program == nullptr || folder == nullptr) {
        Note("\ninvalid parameter.\n");
        return -1;
    }
    std::string full;
    if (program[0] == '/') {
        full = program;
    } else {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            Note("\ncall getcwd failed.\n");
            return -1;
        }
        full = std::string(cwd) + "/" + program;
    }
    std::string::size_type cut = full.find_last_of("/\\");
    full.erase(cut == 0 ? 1 : cut);
    if (!CopyOut(full, folder, folderSize)) {
        Note("\ninvalid parameter.\n");
        return -1;
    }
    return 0;
}

int AutoFork(char const* commandLine, pid_t* pid)
{
    if (Empty(commandLine) || pid == nullptr) {
        Note("\ninvalid parameter.\n");
        return -1;
    }
    std::vector<std::string> args;
    if (!KVXSplitCommandLine(commandLine, &args) || args.empty()) {
        Note("\ninvalid parameter.\n");
        return -1;
    }
    pid_t const child = SpawnChild(args);
    if (child < 0) {
        Note("\ncall posix_spawn failed.\n");
        return -1;
    }
    *pid = child;
    return 0;
}

namespace
{

bool IsValidUtf8(unsigned char const* s)
{
    while (*s != 0) {
        unsigned char c = *s;
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || (c == 0xC0 || c == 0xC1) || c > 0xF4) return false;
        ++s;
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
    int err = errno;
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
