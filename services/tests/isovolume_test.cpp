/*
 * Reads volume names out of disc images that genisoimage builds on the spot, so the tests need
 * that program installed. The images carry ISO 9660 names alone or UDF names too; some are then
 * damaged by one byte, or read into small buffers, to see where the name is cut or which of the
 * two is used.
 */
#include "IsoVolume.h"

#include "testsupport.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

using testsupport::TempDir;

namespace
{

// An image made by genisoimage from a one-file folder; args are added before the folder.
std::string MakeImage(TempDir const& tmp, std::string const& file, std::vector<std::string> args)
{
    std::filesystem::create_directories(tmp / "content");
    testsupport::write_file(tmp / "content/a.txt", "hello");
    std::vector<std::string> argv = {"genisoimage", "-quiet", "-o", tmp / file};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(tmp / "content");
    EXPECT_EQ(0, testsupport::run_capture(argv).exitCode);
    return tmp / file;
}

// Turns a failure into a marker that differs from an empty name. The buffer starts full of x, so a
// missing terminator would show in the result.
std::string VolumeName(std::string const& image, std::size_t size = 100)
{
    std::string buffer(size, 'x');
    if (RozUderToolsGetISOVolumnName(image.c_str(), buffer.data(), size) != 0) return "<failed>";
    return buffer.c_str();
}

// Opening for both reading and writing keeps the rest of the image; writing alone would empty the
// file.
void PatchByte(std::string const& path, long offset, char value)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    f.put(value);
}

constexpr long kUdfLengthByte = 65536 + 24 + 31;

} // namespace

TEST(IsoVolumeName, NamesFromGenisoimageImages)
{
    TempDir tmp;
    struct Case {
        std::vector<std::string> args;
        char const* name;
    } const cases[] = {
        {{"-V", "MYDISC"}, "MYDISC"}, // ISO 9660 only, blanks cut
        {{"-V", "LONGNAME_WITH_32_CHARACTERS_XXXX"}, "LONGNAME_WITH_32_CHARACTERS_XXXX"},
        {{"-udf", "-V", "MyDisc_Name"}, "MyDisc_Name"}, // UDF, 8-bit characters
        {{"-udf", "-input-charset", "utf-8", "-V",
          "\xC3\x9c"
          "ber\xE6\x97\xA5\xE6\x9C\xAC"},
         "\xC3\x9c"
         "ber\xE6\x97\xA5\xE6\x9C\xAC"}, // UDF, 16-bit characters
    };
    // Numbers the images so that each case builds its own file from the shared content folder.
    int n = 0;
    for (Case const& c : cases)
        EXPECT_EQ(c.name, VolumeName(MakeImage(tmp, "i" + std::to_string(n++) + ".iso", c.args)));
}

TEST(IsoVolumeName, UdfLengthIsClampedAndTheResultFitsTheBuffer)
{
    TempDir tmp;
    std::string image = MakeImage(tmp, "u.iso",
                                  {"-udf", "-input-charset", "utf-8", "-V",
                                   "\xC3\x9c"
                                   "ber\xE6\x97\xA5\xE6\x9C\xAC"});
    // Claims a length of 255, far beyond the 11 bytes this name takes in UTF-8; the name must
    // still come out whole.
    PatchByte(image, kUdfLengthByte, static_cast<char>(0xFF));
    EXPECT_EQ("\xC3\x9c"
              "ber\xE6\x97\xA5\xE6\x9C\xAC",
              VolumeName(image));
    EXPECT_EQ("\xC3\x9c"
              "be",
              VolumeName(image, 5)); // cut before a character that would not fit
    // One byte goes to the terminator. Size 3 leaves 2, just enough for the first character, and
    // size 2 leaves 1, so the name is empty.
    EXPECT_EQ("\xC3\x9c", VolumeName(image, 3));
    EXPECT_EQ("", VolumeName(image, 2));

    std::string latin = MakeImage(tmp, "l.iso", {"-udf", "-V", "ABCDEFGHIJ"});
    PatchByte(latin, kUdfLengthByte, 0);
    EXPECT_EQ("ABCDEFGHIJ", VolumeName(latin)); // a broken UDF name keeps the ISO 9660 one
}

TEST(IsoVolumeName, FailuresLeaveOrClearTheBuffer)
{
    TempDir tmp;
    // This file can be opened and read but holds no volume, and the buffer is cleared. With a
    // folder, a missing file or a null path the buffer keeps its old text.
    testsupport::write_file(tmp / "short.iso", std::string(40000, '\0'));
    char name[100] = "keep";
    EXPECT_EQ(-1, RozUderToolsGetISOVolumnName((tmp / "short.iso").c_str(), name));
    EXPECT_STREQ("", name);
    std::strcpy(name, "keep");
    EXPECT_EQ(-1, RozUderToolsGetISOVolumnName(tmp.path().c_str(), name));
    EXPECT_STREQ("keep", name);
    EXPECT_EQ(-1, RozUderToolsGetISOVolumnName((tmp / "missing.iso").c_str(), name));
    EXPECT_EQ(-1, RozUderToolsGetISOVolumnName(nullptr, name));
    EXPECT_STREQ("keep", name);
}
