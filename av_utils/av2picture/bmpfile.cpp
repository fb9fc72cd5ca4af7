/*
 * Turns packed RGB24 pixels into a complete 24-bit BMP, in memory or as a file on disk. The size
 * functions come first: their 0 marks a size that cannot be encoded, and the encoder refuses it
 * before allocating. The encoder then fills both header structs, serialises them and appends the
 * converted rows; the file writer saves that buffer through a descriptor and frees it on every
 * path. No state is kept between calls.
 */
#include "av2picture/bmpfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int BMP_BYTES_PER_PIXEL = 3;

// Stores the low byte first whatever the host's byte order, and moves the caller's pointer on, so
// successive calls lay fields end to end.
void put_u16(uint8_t*& p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p += 2;
}

void put_u32(uint8_t*& p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    p += 4;
}

// A write may take only part of the data, so this goes on from where it stopped; a signal's
// interruption is retried.
bool write_all(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

size_t bmp_row_size(int width)
{
    if (width < 1) return 0;
    // Rounds up to a multiple of 4, as BMP rows require: width 5 gives 15 bytes, stored as 16.
    return (static_cast<size_t>(width) * BMP_BYTES_PER_PIXEL + 3) / 4 * 4;
}

size_t bmp_file_size(int width, int height)
{
    if (width < 1 || height < 1) return 0;
    size_t size = BMP_HEADERS_SIZE + bmp_row_size(width) * static_cast<size_t>(height);
    // The header holds the file size in 32 bits, so a larger one is refused.
    return size > UINT32_MAX ? 0 : size;
}

void create_bmp_file_header(bmp_file_header_t* bfh, uint32_t image_size)
{
    bfh->signature[0] = 'B';
    bfh->signature[1] = 'M';
    bfh->file_size = static_cast<uint32_t>(BMP_HEADERS_SIZE) + image_size;
    bfh->reserved1 = 0;
    bfh->reserved2 = 0;
    bfh->pixel_offset = static_cast<uint32_t>(BMP_HEADERS_SIZE);
}

void create_bmp_info_header(bmp_info_header_t* bmi, int bits_pixel, int width, int height,
                            [[maybe_unused]] uint32_t image_size)
{
    std::memset(bmi, 0, sizeof *bmi);
    bmi->header_size = static_cast<uint32_t>(BMP_INFO_HEADER_SIZE);
    bmi->width = width;
    bmi->height = height;
    bmi->planes = 1;
    bmi->bits_per_pixel = static_cast<uint16_t>(bits_pixel);
}

// Written field by field, so struct padding never reaches the output; out must have room for 54
// bytes.
void bmp_store_headers(const bmp_file_header_t* bfh, const bmp_info_header_t* bmi, uint8_t* out)
{
    uint8_t* p = out;
    *p++ = bfh->signature[0];
    *p++ = bfh->signature[1];
    put_u32(p, bfh->file_size);
    put_u16(p, bfh->reserved1);
    put_u16(p, bfh->reserved2);
    put_u32(p, bfh->pixel_offset);
    put_u32(p, bmi->header_size);
    put_u32(p, static_cast<uint32_t>(bmi->width));
    put_u32(p, static_cast<uint32_t>(bmi->height));
    put_u16(p, bmi->planes);
    put_u16(p, bmi->bits_per_pixel);
    put_u32(p, bmi->compression);
    put_u32(p, bmi->image_size);
    put_u32(p, static_cast<uint32_t>(bmi->x_pixels_per_metre));
    put_u32(p, static_cast<uint32_t>(bmi->y_pixels_per_metre));
    put_u32(p, bmi->colours_used);
    put_u32(p, bmi->important_colours);
}

uint8_t* bmp_encode_rgb24(const uint8_t* rgb, int width, int height, int stride)
{
    size_t file_size = bmp_file_size(width, height);
    if (!rgb || file_size == 0 || stride < width * BMP_BYTES_PER_PIXEL) return nullptr;
    // Zeroed memory leaves the row padding bytes as 0.
    auto* out = static_cast<uint8_t*>(std::calloc(file_size, 1));
    if (!out) return nullptr;

    size_t row_size = bmp_row_size(width);
    bmp_file_header_t bfh;
    bmp_info_header_t bmi;
    create_bmp_file_header(&bfh, static_cast<uint32_t>(row_size * static_cast<size_t>(height)));
    create_bmp_info_header(&bmi, 24, width, height, 0);
    bmp_store_headers(&bfh, &bmi, out);

    uint8_t* row_out = out + BMP_HEADERS_SIZE;
    // A positive height in the header means the bottom row is stored first.
    for (int y = height - 1; y >= 0; --y, row_out += row_size) {
        const uint8_t* src = rgb + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < width; ++x, src += 3) {
            // BMP stores blue, green, red.
            row_out[3 * x] = src[2];
            row_out[3 * x + 1] = src[1];
            row_out[3 * x + 2] = src[0];
        }
    }
    return out;
}

// Returns 1 when written, -1 for a null path or failed encoding, -3 when opening fails, -4 when
// writing or closing fails.
int bmp_write_file(const char* path, const uint8_t* rgb, int width, int height, int stride)
{
    if (!path) return -1;
    uint8_t* file = bmp_encode_rgb24(rgb, width, height, stride);
    if (!file) return -1;
    size_t file_size = bmp_file_size(width, height);

    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::free(file);
        return -3;
    }
    struct stat st {
    };
    // Determined while the descriptor is open, so a failed write removes a partial regular file
    // but not a device node.
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bool ok = write_all(fd, file, file_size);
    // close reports delayed write errors (for example on network file systems).
    ok = (close(fd) == 0) && ok;
    std::free(file);
    if (ok) return 1;
    if (regular) unlink(path);
    return -4;
}
