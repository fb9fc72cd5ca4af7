// The BMP layout byte by byte, and writing files including the failure paths.
#include "av2picture/bmpfile.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

using testsupport::TempDir;

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A picture whose every byte differs: red = 10 x + 1, green = 10 y + 2, blue = 100 + x + y.
std::vector<uint8_t> gradient(int width, int height)
{
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgb.insert(rgb.end(), {uint8_t(10 * x + 1), uint8_t(10 * y + 2), uint8_t(100 + x + y)});
    return rgb;
}

} // namespace

TEST(BmpLayout, TwoByTwoByteForByte)
{
    std::vector<uint8_t> rgb = gradient(2, 2);
    Buffer file(bmp_encode_rgb24(rgb.data(), 2, 2, 6));
    ASSERT_TRUE(file);
    ASSERT_EQ(bmp_file_size(2, 2), 70u);
    const std::vector<uint8_t> expected = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,   // file header
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, // size, width, height, planes, bits
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // the rest of the info header
        // bottom row (y = 1) first, blue green red, two fill bytes
        101, 12, 1, 102, 12, 11, 0, 0,
        // top row (y = 0)
        100, 2, 1, 101, 2, 11, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(file.get(), file.get() + 70), expected);
}

TEST(BmpLayout, RowAndFileSizes)
{
    struct Case {
        int width, height;
        size_t row, file;
    };
    for (Case c : {Case{1, 1, 4, 58}, Case{2, 2, 8, 70}, Case{3, 5, 12, 114}, Case{4, 1, 12, 66},
                   Case{201, 100, 604, 54 + 60400}, Case{720, 576, 2160, 54 + 2160 * 576}}) {
        EXPECT_EQ(bmp_row_size(c.width), c.row) << c.width;
        EXPECT_EQ(bmp_file_size(c.width, c.height), c.file) << c.width;
    }
    EXPECT_EQ(bmp_file_size(0, 10), 0u);
    EXPECT_EQ(bmp_file_size(10, -1), 0u);
    EXPECT_EQ(bmp_file_size(40000, 40000), 0u); // beyond the 32-bit size field
}

// Width 201: 603 bytes of pixels and one fill byte per row; a stride larger than the row is honoured.
TEST(BmpLayout, OddWidthWithStride)
{
    constexpr int W = 201, H = 3, STRIDE = W * 3 + 5;
    std::vector<uint8_t> packed = gradient(W, H);
    std::vector<uint8_t> strided(size_t(STRIDE) * H, 0xEE);
    for (int y = 0; y < H; ++y)
        std::copy_n(packed.begin() + y * W * 3, W * 3, strided.begin() + y * STRIDE);
    Buffer file(bmp_encode_rgb24(strided.data(), W, H, STRIDE));
    ASSERT_TRUE(file);
    for (int stored = 0; stored < H; ++stored) {
        const uint8_t* row = file.get() + 54 + 604 * stored;
        const uint8_t* src = packed.data() + (H - 1 - stored) * W * 3;
        for (int x = 0; x < W; ++x) {
            ASSERT_EQ(row[3 * x], src[3 * x + 2]);
            ASSERT_EQ(row[3 * x + 1], src[3 * x + 1]);
            ASSERT_EQ(row[3 * x + 2], src[3 * x]);
        }
        EXPECT_EQ(row[603], 0);
    }
    EXPECT_EQ(bmp_encode_rgb24(packed.data(), W, H, W * 3 - 1), nullptr);
    EXPECT_EQ(bmp_encode_rgb24(nullptr, W, H, W * 3), nullptr);
}

TEST(BmpWrite, WritesAndReplaces)
{
    TempDir dir;
    std::string path = dir.file("snap.bmp");
    std::ofstream(path) << std::string(5000, 'x'); // a longer old file is replaced, not overlaid
    std::vector<uint8_t> rgb = gradient(5, 3);
    ASSERT_EQ(bmp_write_file(path.c_str(), rgb.data(), 5, 3, 15), 1);
    Buffer expected(bmp_encode_rgb24(rgb.data(), 5, 3, 15));
    EXPECT_EQ(read_file(path), std::vector<uint8_t>(expected.get(), expected.get() + bmp_file_size(5, 3)));

    std::string fresh = dir.file("fresh.bmp");
    ASSERT_EQ(bmp_write_file(fresh.c_str(), rgb.data(), 5, 3, 15), 1);
    struct stat st {
    };
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(BmpWrite, RefusedArguments)
{
    TempDir dir;
    std::vector<uint8_t> rgb = gradient(2, 2);
    std::string path = dir.file("a.bmp");
    EXPECT_EQ(bmp_write_file(nullptr, rgb.data(), 2, 2, 6), -1);
    EXPECT_EQ(bmp_write_file(path.c_str(), nullptr, 2, 2, 6), -1);
    EXPECT_EQ(bmp_write_file(path.c_str(), rgb.data(), 0, 2, 6), -1);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(bmp_write_file(dir.file("no/such/folder.bmp").c_str(), rgb.data(), 2, 2, 6), -3);
}

// The write runs in a child; as root the child first becomes an unprivileged user, for whom the
// folder's mode holds as it does for everyone else.
TEST(BmpWrite, UnwritableFolder)
{
    TempDir dir;
    std::vector<uint8_t> rgb = gradient(2, 2);
    ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
    int const code = testsupport::as_unprivileged(
        [&] { return bmp_write_file(dir.file("a.bmp").c_str(), rgb.data(), 2, 2, 6) == -3 ? 0 : 1; });
    EXPECT_EQ(code, 0) << "1: the file was made or another error came; 126: not the unprivileged user";
    EXPECT_TRUE(testsupport::list_folder(dir.path()).empty());
}

// A full device takes the open but not the data; the device itself is never removed.
TEST(BmpWrite, FullDevice)
{
    std::vector<uint8_t> rgb = gradient(64, 64);
    EXPECT_EQ(bmp_write_file("/dev/full", rgb.data(), 64, 64, 64 * 3), -4);
    struct stat st {
    };
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A file-size limit makes the write fail part way: the partial file is removed.
TEST(BmpWrite, FailedWriteLeavesNoFile)
{
    TempDir dir;
    std::string path = dir.file("cut.bmp");
    std::vector<uint8_t> rgb = gradient(100, 100);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(bmp_write_file(path.c_str(), rgb.data(), 100, 100, 300) == -4 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}
