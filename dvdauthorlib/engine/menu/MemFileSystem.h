// Read-only, reference-counted view of a menu template: a zip archive or a folder.
#pragma once

#include "myStrings.h"

#include <atomic>

struct zzip_dir;

class IMemFileSystem
{
  public:
    // (Re)opens the file system on a path; 0 success, negative on failure.
    virtual int Open(char const* path, bool flag) = 0;
    // A whole file as a new malloc'd buffer with one zero byte after the data (free with free);
    // its size through `size`. Null and size 0 when the file is missing, empty, unreadable, not
    // a regular file, larger than kMaxFileBytes, or the name is refused (empty, absolute, or
    // with a ".." component): nothing outside the template is ever read.
    virtual char* ReadFile(char const* name, unsigned int* size) = 0;
    // Returns the new count.
    virtual int AddRef() = 0;
    // Returns the new count; at zero the object deletes itself.
    virtual int Release() = 0;
    virtual ~IMemFileSystem() = default;

    static constexpr unsigned int kMaxFileBytes = 256u * 1024 * 1024; // no template file is larger
};

// The reference count (0 after construction; thread-safe).
template <class Interface> class ComBase : public Interface
{
  public:
    int AddRef() override { return ++m_refs; }
    int Release() override
    {
        int const left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

  private:
    std::atomic<int> m_refs{0};
};

// A template in a zip archive; names match entries without regard to case. A name that is not
// in the archive is not looked for anywhere else.
class CZipFileSystem : public ComBase<IMemFileSystem>
{
  public:
    // One reference; null when the file does not open or is not a zip archive.
    static CZipFileSystem* CreateInstance(char const* path);
    ~CZipFileSystem() override;

    // Releases what is open, then opens `path`: 0 success, -1 the file does not open, -2 it is
    // not a zip archive (everything released). The flag is not used.
    int Open(char const* path, bool flag) override;
    char* ReadFile(char const* name, unsigned int* size) override;
    // Closes the archive (which closes its descriptor) and empties the path.
    void clear();

  private:
    mstring m_path;            // the archive
    int m_fd = -1;             // the archive's descriptor, owned by zziplib's handle; -1 when none
    zzip_dir* m_dir = nullptr; // zziplib's handle; null when none
};

// A template in a folder.
class CDirFileSystem : public ComBase<IMemFileSystem>
{
  public:
    // One reference; the root is `path` with "/" appended unless it ends in one.
    static CDirFileSystem* CreateInstance(char const* path);

    // Not supported: a programming error (asserts; -1 when assertions are off).
    int Open(char const* path, bool flag) override;
    // Reads root + name. Symbolic links that lead outside the root are refused (Linux 5.6 and
    // later; older kernels check the name only).
    char* ReadFile(char const* name, unsigned int* size) override;

  private:
    mstring m_root; // ends in "/"
};

// A zip file system when `path` opens as a zip archive, else a folder file system (never null,
// even for a path that does not exist). One reference, owned by the caller (call Release).
IMemFileSystem* OpenFileSystem(char const* path);
