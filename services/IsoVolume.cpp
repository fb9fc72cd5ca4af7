/*
 * Finds the volume name of a disc image by reading two descriptors at fixed places. The ISO 9660
 * name goes into the caller's buffer first; a UDF name then takes its place if its descriptor can
 * be read, carries the expected character set text and decodes. Trouble with the first descriptor
 * fails the call, while trouble with the second only prints a warning and leaves the first name.
 */
#include "IsoVolume.h"

#include "AutoTools.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr off_t kIsoPvdOffset = 32768; // sector 16 of 2048 bytes
constexpr off_t kUdfPvdOffset = 65536; // sector 32
// ReadAt accepts no less than this, so an image needs 32768 + 65536 = 98304 bytes for its ISO 9660
// name and 131072 for the UDF step.
constexpr std::size_t kReadLength = 65536;
constexpr std::size_t kIsoVolumeIdAt = 40; // in the ISO 9660 primary volume descriptor
constexpr std::size_t kIsoVolumeIdLength = 32;
constexpr std::size_t kUdfVolumeIdAt = 24; // dstring of 32 bytes in the UDF primary volume descriptor
constexpr std::size_t kUdfVolumeIdLength = 32;
constexpr std::size_t kUdfCharsetTextAt = 201;
constexpr char kOstaUnicode[] = "OSTA Compressed Unicode";
constexpr std::size_t kUtf8Buffer = 512;

// Fills the whole of data or fails; its size sets how much is read. seekFail and readFail are
// printf formats that must each take one string, the path.
bool ReadAt(int fd, off_t offset, std::vector<unsigned char>& data, char const* seekFail,
            char const* readFail, char const* path)
{
    if (lseek(fd, offset, SEEK_SET) != offset) {
        fprintf(stderr, seekFail, path);
        return false;
    }
    std::size_t got = 0;
    while (got < data.size()) {
        ssize_t n = read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got != data.size()) {
        fprintf(stderr, readFail, path);
        return false;
    }
    return true;
}

// Handles code points up to 0x7FF, in at most two bytes; the caller passes single bytes. For
// example 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, unsigned int codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Decodes the UDF volume identifier dstring; false when it cannot be converted.
bool DecodeUdfName(unsigned char const* dstring, std::string& out)
{
    // The field's last byte holds the used length, compression byte included: 5 means one
    // compression byte and four bytes of text.
    unsigned int used = dstring[kUdfVolumeIdLength - 1];
    // The length byte counts the compression byte; it can never exceed its field.
    if (used > kUdfVolumeIdLength - 1) used = kUdfVolumeIdLength - 1;
    if (used == 0) return false;
    unsigned char compression = dstring[0];
    unsigned char const* chars = dstring + 1;
    unsigned int charBytes = used - 1;
    out.clear();
    if (compression == 8) {
        for (unsigned int i = 0; i < charBytes; ++i)
            AppendUtf8(out, chars[i]);
        return true;
    }
    if (compression == 16) {
        unsigned short units[kUdfVolumeIdLength / 2];
        unsigned int count = charBytes / 2;
        // The units are stored high byte first: 04 10 gives 0x0410. At most 30 text bytes are
        // left, so 15 units fit the array of 16.
        for (unsigned int i = 0; i < count; ++i)
            units[i] = static_cast<unsigned short>(chars[2 * i] << 8 | chars[2 * i + 1]);
        char utf8[kUtf8Buffer];
        // The length is passed in bytes, hence count times 2.
        if (AutoToolsUnicodeToUTF8(units, static_cast<int>(count * 2), utf8, sizeof utf8) != 0) return false;
        out = utf8;
        return true;
    }
    return false;
}

// Copies text into name, cut at a UTF-8 character boundary to fit size - 1 bytes.
void CopyName(std::string const& text, char* name, std::size_t size)
{
    std::size_t length = text.size();
    if (length > size - 1) {
        length = size - 1;
        // text[length] is the first byte cut off; while it is a continuation byte the cut would
        // split a character. With 61 C3 A9 and size 3, length goes from 2 to 1 and only "a" is
        // kept.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(name, text.data(), length);
    name[length] = '\0';
}

} // namespace

// Returns 0 with the name in the buffer, or -1. The buffer is untouched until path is known to be
// a regular file, and is an empty string after a later failure.
int RozUderToolsGetISOVolumnName(char const* path, char* name, std::size_t nameSize)
{
    if (path == nullptr || path[0] == '\0' || name == nullptr || nameSize == 0) {
        fprintf(stderr, "\ninvalid parameters.\n");
        return -1;
    }
    struct stat st;
    if (stat(path, &st) != 0) {
        fprintf(stderr, "\nstat iso file failed. filename: %s.\n", path);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        fprintf(stderr, "\niso file must be a file. name: %s is not a file.\n", path);
        return -1;
    }
    name[0] = '\0';
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fprintf(stderr, "\nopen iso file failed. filename: %s.\n", path);
        return -1;
    }
    std::vector<unsigned char> block(kReadLength);
    if (!ReadAt(fd, kIsoPvdOffset, block, "\nlseek iso file failed. filename: %s.\n",
                "\nread iso file failed. filename: %s.\n", path)) {
        close(fd);
        return -1;
    }
    std::string iso(reinterpret_cast<char const*>(block.data() + kIsoVolumeIdAt), kIsoVolumeIdLength);
    iso.resize(std::strlen(iso.c_str())); // an embedded zero ends the name
    // The padding blanks are removed, but one character always stays, so a name of blanks only
    // becomes a single blank.
    while (iso.size() > 1 && iso.back() == ' ')
        iso.pop_back();
    CopyName(iso, name, nameSize);
    printf("\niso9660 volume name is %s, for filename: %s.\n", name, path);
    fflush(stdout);

    if (ReadAt(fd, kUdfPvdOffset, block,
               "\nwarning: lseek iso file for udf filesystem failed. filename: %s.\n",
               "\nwarning: read iso file for udf filesystem failed. filename: %s.\n", path)) {
        // Compares without the literal's final zero, so whatever follows the text in the field
        // does not matter.
        if (std::memcmp(block.data() + kUdfCharsetTextAt, kOstaUnicode, sizeof kOstaUnicode - 1) != 0) {
            fprintf(stderr, "\nwarning: udf filesystem character set is not unicode. filename: %s.\n", path);
        } else {
            std::string udf;
            if (DecodeUdfName(block.data() + kUdfVolumeIdAt, udf))
                CopyName(udf, name, nameSize);
            else
                fprintf(
                    stderr,
                    "\nwarning: can not convert volume string from unicode to utf8 encoding. filename: %s.\n",
                    path);
        }
    }
    close(fd);
    return 0;
}
