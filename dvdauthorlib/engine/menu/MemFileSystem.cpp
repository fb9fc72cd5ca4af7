#include "MemFileSystem.h"

#include <zzip/zzip.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

// A template names its files relative to itself: refuse anything that could lead out of it.
bool IsSafeName(char const* name)
{
    if (!name || !*name || *name == '/') return false;
    for (char const* part = name; *part;) {
        char const* end = std::strchr(part, '/');
        std::size_t const len = end ? std::size_t(end - part) : std::strlen(part);
        if (len == 2 && part[0] == '.' && part[1] == '.') return false;
        if (!end) break;
        part = end + 1;
    }
    return true;
}

// Reads `expected` bytes (or up to the end, if sooner) with `readSome`, which returns the bytes
// read, 0 at the end, negative on error. Null and size 0 for nothing read or a refused size.
template <class ReadSome>
char* ReadWhole(unsigned long long expected, unsigned int* size, ReadSome&& readSome)
{
    *size = 0;
    if (expected == 0 || expected > IMemFileSystem::kMaxFileBytes) return nullptr;
    std::size_t const want = std::size_t(expected);
    char* buffer = static_cast<char*>(std::malloc(want + 1));
    if (!buffer) return nullptr;
    std::size_t got = 0;
    while (got < want) {
        long const n = readSome(buffer + got, want - got);
        if (n <= 0) break;
        got += std::size_t(n);
    }
    if (got == 0) {
        std::free(buffer);
        return nullptr;
    }
    buffer[got] = 0;
    *size = unsigned(got);
    return buffer;
}

char* ReadDescriptor(int fd, unsigned int* size)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        *size = 0;
        return nullptr;
    }
    return ReadWhole((unsigned long long)st.st_size, size, [fd](char* to, std::size_t room) -> long {
        for (;;) {
            ssize_t const n = ::read(fd, to, room);
            if (n < 0 && errno == EINTR) continue;
            return long(n);
        }
    });
}

// Opens `name` below the folder `rootFd` for reading, without ever resolving outside it.
int OpenBeneath(int rootFd, char const* name)
{
    open_how how;
    std::memset(&how, 0, sizeof how);
    how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK; // no blocking on a FIFO
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long const fd = ::syscall(SYS_openat2, rootFd, name, &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS) return int(fd);
    // Kernels before 5.6: the name itself was checked, symbolic links cannot be.
    return ::openat(rootFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

} // namespace

// Size of an open archive entry (its uncompressed size from the archive's directory).
static long long zzipGetFileSize(ZZIP_FILE* file)
{
    ZZIP_STAT st;
    std::memset(&st, 0, sizeof st);
    if (zzip_file_stat(file, &st) != 0) return -1;
    return (long long)st.st_size;
}

CZipFileSystem* CZipFileSystem::CreateInstance(char const* path)
{
    auto* fs = new CZipFileSystem;
    if (fs->Open(path, false) != 0) {
        delete fs;
        return nullptr;
    }
    fs->AddRef();
    return fs;
}

CZipFileSystem::~CZipFileSystem()
{
    clear();
}

int CZipFileSystem::Open(char const* path, bool /*flag*/)
{
    clear();
    if (!path || !*path) return -1;
    // Whether the file opens at all is told apart from whether it is an archive; this probe's
    // descriptor is ours and never reaches zziplib.
    int const probe = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (probe < 0) return -1;
    struct stat st;
    bool const regular = ::fstat(probe, &st) == 0 && S_ISREG(st.st_mode);
    ::close(probe);
    if (!regular) return -2;

    zzip_error_t error = ZZIP_NO_ERROR;
    // The handle opens and owns its descriptor: zzip_dir_close closes it, nobody else does.
    ZZIP_DIR* dir = zzip_dir_open(path, &error);
    if (!dir) return -2;
    m_dir = dir;
    m_fd = zzip_dirfd(dir);
    m_path = path;
    return 0;
}

char* CZipFileSystem::ReadFile(char const* name, unsigned int* size)
{
    unsigned int ignored = 0;
    if (!size) size = &ignored;
    *size = 0;
    if (!m_dir || !IsSafeName(name)) return nullptr;
    ZZIP_FILE* file = zzip_file_open(m_dir, name, ZZIP_CASELESS);
    if (!file) return nullptr;
    long long const expected = zzipGetFileSize(file);
    char* data = nullptr;
    if (expected > 0)
        data = ReadWhole((unsigned long long)expected, size, [file](char* to, std::size_t room) -> long {
            return long(zzip_file_read(file, to, room));
        });
    zzip_file_close(file);
    return data;
}

void CZipFileSystem::clear()
{
    if (m_dir) zzip_dir_close(m_dir); // closes m_fd too
    m_dir = nullptr;
    m_fd = -1;
    m_path = nullptr;
}

CDirFileSystem* CDirFileSystem::CreateInstance(char const* path)
{
    auto* fs = new CDirFileSystem;
    // No path gives no root (every read fails), never the file-system root.
    if (path && *path) {
        fs->m_root = path;
        if (path[std::strlen(path) - 1] != '/') fs->m_root.Append("/");
    }
    fs->AddRef();
    return fs;
}

int CDirFileSystem::Open(char const* /*path*/, bool /*flag*/)
{
    assert(0);
    return -1;
}

char* CDirFileSystem::ReadFile(char const* name, unsigned int* size)
{
    unsigned int ignored = 0;
    if (!size) size = &ignored;
    *size = 0;
    if (m_root.empty() || !IsSafeName(name)) return nullptr;
    int const root = ::open(m_root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) return nullptr;
    int const fd = OpenBeneath(root, name);
    ::close(root);
    if (fd < 0) return nullptr;
    char* data = ReadDescriptor(fd, size);
    ::close(fd);
    return data;
}

IMemFileSystem* OpenFileSystem(char const* path)
{
    if (CZipFileSystem* zip = CZipFileSystem::CreateInstance(path)) return zip;
    return CDirFileSystem::CreateInstance(path);
}
