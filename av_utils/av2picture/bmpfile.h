// Uncompressed 24-bit BMP files: the headers, in-memory files and files on disk.
//
// Layout: a 14-byte file header, a 40-byte information header, then the pixel rows, bottom row
// first, each row width pixels of blue, green, red bytes padded with zero bytes to a multiple of 4.
// All multi-byte fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t BMP_FILE_HEADER_SIZE = 14; // bytes
constexpr size_t BMP_INFO_HEADER_SIZE = 40; // bytes
constexpr size_t BMP_HEADERS_SIZE = BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE;

typedef struct bmp_file_header_s {
    uint8_t signature[2];  // "BM"
    uint32_t file_size;    // whole file in bytes: headers plus pixel rows
    uint16_t reserved1;    // 0
    uint16_t reserved2;    // 0
    uint32_t pixel_offset; // byte offset of the first pixel row from the start of the file
} bmp_file_header_t;

typedef struct bmp_info_header_s {
    uint32_t header_size;       // 40
    int32_t width;              // pixels
    int32_t height;             // pixels, positive: rows are stored bottom-up
    uint16_t planes;            // 1
    uint16_t bits_per_pixel;    // 24
    uint32_t compression;       // 0, none
    uint32_t image_size;        // bytes of pixel data; 0, allowed for uncompressed pictures
    int32_t x_pixels_per_metre; // 0, unknown
    int32_t y_pixels_per_metre; // 0, unknown
    uint32_t colours_used;      // 0
    uint32_t important_colours; // 0
} bmp_info_header_t;

// Bytes of one stored pixel row of a 24-bit picture: width x 3 rounded up to a multiple of 4.
size_t bmp_row_size(int width);

// Bytes of the whole 24-bit BMP file of a width x height picture; 0 when either size is below 1
// or the file would not fit the format's 32-bit size field.
size_t bmp_file_size(int width, int height);

// Fills a file header for image_size bytes of pixel rows: "BM", 54 + image_size, 0, 0, 54.
void create_bmp_file_header(bmp_file_header_t* bfh, uint32_t image_size);

// Fills an information header: size 40, the width and height, 1 plane, bits_pixel, no compression;
// every other field is 0 (image_size is not stored: 0 is what readers expect for this layout).
void create_bmp_info_header(bmp_info_header_t* bmi, int bits_pixel, int width, int height,
                            uint32_t image_size);

// Writes both headers to out (BMP_HEADERS_SIZE bytes) in file byte order.
void bmp_store_headers(const bmp_file_header_t* bfh, const bmp_info_header_t* bmi, uint8_t* out);

// A complete BMP file of a packed RGB24 picture (rows top to bottom, stride bytes apart) as a new
// buffer of bmp_file_size(width, height) bytes that the caller frees with free(); null for a null
// picture, a size below 1, a stride below width x 3 or a failed allocation.
uint8_t* bmp_encode_rgb24(const uint8_t* rgb, int width, int height, int stride);

// Writes the BMP file of a packed RGB24 picture (rows top to bottom, stride bytes apart) to path,
// replacing an existing file; a new file gets mode 0600.
// Result: 1 written; -1 null path or unusable picture; -3 the file cannot be created;
// -4 a write or the close failed: the partial file is removed (a path that is not a regular file,
// such as a device, is never removed).
int bmp_write_file(const char* path, const uint8_t* rgb, int width, int height, int stride);
