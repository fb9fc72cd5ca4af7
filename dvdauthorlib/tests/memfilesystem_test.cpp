/*
 * Opens one set of files twice, as a folder and as a zip of it, and checks that both read the same
 * through IMemFileSystem. OpenFileSystem picks the kind from the path, and the fixture builds both
 * sources afresh in a temp folder before each test. Reads go through one helper that turns a null
 * result into a marker string, so content and failure are compared alike. The other tests cover
 * names that lead outside, files that are not regular or too large, and the references and
 * descriptors an archive holds.
 */
#include "MemFileSystem.h"
#include "folder_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// The file systems are reference counted, so the smart pointer gives its reference back through
// Release and must not delete the object.
struct Released {
    void operator()(IMemFileSystem* f) const
    {
        if (f) f->Release();
    }
};
using FsPtr = std::unique_ptr<IMemFileSystem, Released>;

void WriteFile(fs::path const& path, std::string const& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Byte i is the low eight bits of i * 7919 / 8: byte 0 is 0 and byte 1 is 989 mod 256 = 221. The
// zero at the start catches a reader that treats the data as a C string.
std::string Binary(std::size_t n)
{
    std::string s(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = char((i * 7919) >> 3);
    return s;
}

// Files of the fixture template, relative to its folder.
struct Entry {
    char const* name;
    std::string bytes;
};
// Menu.xml must stay first, as the check on letter case compares with kEntries[0].
std::vector<Entry> const kEntries = {
    {"Menu.xml", "<menu><item pic='pics/bg.png'/></menu>"},
    {"ten.txt", "0123456789"},
    {"pics/bg.png", Binary(70000)},
    {"a b/it's \"q\".jpg", "odd name"},
};

// A template folder "tpl" and the same files zipped as "tpl.zip", in a private temp folder.
class Template : public testsupport::FolderTest
{
  protected:
    void SetUp() override
    {
        root = m_dir.path();
        folder = root / "tpl";
        for (Entry const& e : kEntries)
            WriteFile(folder / e.name, e.bytes);
        WriteFile(folder / "empty.txt", "");
        // zip stores the folder's files (with directory entries) and compresses them.
        archive = root / "tpl.zip";
        ASSERT_TRUE(testsupport::zip_folder(folder, archive));
        // Written beside the folder, so that "../x" names a file that really exists and a refusal
        // is not just a missing file.
        WriteFile(root / "x", "outside the template");
    }
    fs::path root, folder, archive;
};

// ReadFile hands over a malloc buffer that the caller frees, with a zero byte after the data that
// the size leaves out.
std::string Read(IMemFileSystem* f, char const* name, unsigned int* size)
{
    char* data = f->ReadFile(name, size);
    if (!data) return "<null>";
    std::string s(data, *size);
    EXPECT_EQ(data[*size], 0) << name << ": the byte after the data";
    std::free(data);
    return s;
}

// The listing's own descriptor is counted too, equally in each call, so only differences between
// two counts mean something.
int OpenDescriptors()
{
    int n = 0;
    for (auto const& e : fs::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

} // namespace

TEST_F(Template, ZipAndFolderReadTheSame)
{
    FsPtr zip(OpenFileSystem(archive.c_str()));
    FsPtr dir(OpenFileSystem(folder.c_str()));
    FsPtr dirSlash(OpenFileSystem((folder.string() + "/").c_str()));
    ASSERT_NE(dynamic_cast<CZipFileSystem*>(zip.get()), nullptr);
    ASSERT_NE(dynamic_cast<CDirFileSystem*>(dir.get()), nullptr);
    for (IMemFileSystem* f : {zip.get(), dir.get(), dirSlash.get()}) {
        for (Entry const& e : kEntries) {
            // A start value no entry has, so a size left unset shows up.
            unsigned int size = 12345;
            EXPECT_EQ(Read(f, e.name, &size), e.bytes) << e.name;
            EXPECT_EQ(size, e.bytes.size()) << e.name;
        }
        unsigned int size = 12345;
        EXPECT_EQ(Read(f, "empty.txt", &size), "<null>");
        EXPECT_EQ(size, 0u);
        size = 12345;
        EXPECT_EQ(Read(f, "missing.png", &size), "<null>");
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(Read(f, "pics", &size), "<null>") << "a folder is no file";
    }
    unsigned int size = 0;
    EXPECT_EQ(Read(zip.get(), "mEnU.XML", &size), kEntries[0].bytes) << "archive names ignore case";
}

TEST_F(Template, NamesLeadingOutsideAreRefused)
{
    // The links are made after SetUp zipped the folder: in the archive these names are simply
    // missing, while in the folder they lead outside.
    fs::create_symlink("/etc/passwd", folder / "passwd");
    fs::create_symlink("../x", folder / "up");
    FsPtr zip(OpenFileSystem(archive.c_str()));
    FsPtr dir(OpenFileSystem(folder.c_str()));
    char const* refused[] = {"../x", "/etc/passwd", "pics/../../x", "..", "", "passwd", "up"};
    for (IMemFileSystem* f : {zip.get(), dir.get()}) {
        for (char const* name : refused) {
            unsigned int size = 12345;
            EXPECT_EQ(Read(f, name, &size), "<null>") << name;
            EXPECT_EQ(size, 0u) << name;
        }
        unsigned int size = 0;
        EXPECT_EQ(f->ReadFile(nullptr, &size), nullptr);
        EXPECT_EQ(Read(f, "pics/..bg", &size), "<null>") << "missing, but an allowed name";
    }
    // A name with ".." inside a component is an ordinary name.
    WriteFile(folder / "a..b", "dots");
    unsigned int size = 0;
    EXPECT_EQ(Read(dir.get(), "a..b", &size), "dots");
    EXPECT_EQ(Read(dir.get(), "./ten.txt", &size), "0123456789");
}

TEST_F(Template, OnlyRegularFilesOfASaneSizeAreRead)
{
    // Opening a pipe without a writer for reading normally blocks, so a reader that doesn't check
    // the file type first would hang here.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    {
        int const fd = open((folder / "huge.bin").c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // One byte past the limit, the smallest size that must be refused.
        ASSERT_EQ(ftruncate(fd, off_t(IMemFileSystem::kMaxFileBytes) + 1), 0); // sparse
        close(fd);
    }
    FsPtr dir(OpenFileSystem(folder.c_str()));
    unsigned int size = 12345;
    EXPECT_EQ(Read(dir.get(), "fifo", &size), "<null>") << "and no hang";
    EXPECT_EQ(Read(dir.get(), "huge.bin", &size), "<null>");
    EXPECT_EQ(size, 0u);
}

TEST_F(Template, OpeningAndClosingArchives)
{
    WriteFile(root / "notzip.zip", "PK but not really an archive");
    int const before = OpenDescriptors();
    // Twenty rounds make even one descriptor lost per round stand out.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(CZipFileSystem::CreateInstance((root / "notzip.zip").c_str()), nullptr);
        EXPECT_EQ(CZipFileSystem::CreateInstance((root / "missing.zip").c_str()), nullptr);
        EXPECT_EQ(CZipFileSystem::CreateInstance(folder.c_str()), nullptr);
        CZipFileSystem* zip = CZipFileSystem::CreateInstance(archive.c_str());
        ASSERT_NE(zip, nullptr);
        EXPECT_EQ(zip->Open((root / "missing.zip").c_str(), false), -1);
        EXPECT_EQ(zip->Open((root / "notzip.zip").c_str(), false), -2);
        unsigned int size = 0;
        EXPECT_EQ(Read(zip, "ten.txt", &size), "<null>") << "a failed Open releases the archive";
        EXPECT_EQ(zip->Open(archive.c_str(), false), 0);
        EXPECT_EQ(Read(zip, "ten.txt", &size), "0123456789");
        // CreateInstance gave the first reference, so the count goes 2, 1, 0, and zip must not be
        // used after the last Release.
        EXPECT_EQ(zip->AddRef(), 2);
        EXPECT_EQ(zip->Release(), 1);
        EXPECT_EQ(zip->Release(), 0);
    }
    EXPECT_EQ(OpenDescriptors(), before) << "no descriptor leaked";

    // A path that is neither still gives a folder file system whose reads fail.
    std::string const missing = (root / "missing").string();
    for (char const* path : {missing.c_str(), "", static_cast<char const*>(nullptr)}) {
        FsPtr f(OpenFileSystem(path));
        ASSERT_NE(dynamic_cast<CDirFileSystem*>(f.get()), nullptr);
        unsigned int size = 1;
        // Joined to an empty base with a slash, this name would become /etc/passwd, which exists,
        // so a careless join would succeed.
        EXPECT_EQ(f->ReadFile("etc/passwd", &size), nullptr);
        EXPECT_EQ(size, 0u);
    }
}
