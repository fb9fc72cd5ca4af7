/*
 * Builds test images in memory and moves bytes to and from disk. The encoder runs libjpeg's
 * compression sequence into a buffer the library allocates, and returns a vector that the file
 * helpers can store and reload.
 */
#include "still_fixtures.h"

#include "media_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

extern "C" {
#include <jpeglib.h>
}

namespace still_test
{

std::vector<uint8_t> solid_jpeg(int width, int height, Kind kind, std::vector<uint8_t> colour)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    jpeg_mem_dest(&cinfo, &out, &out_size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = static_cast<int>(colour.size());
    cinfo.in_color_space = kind == Kind::rgb ? JCS_RGB : kind == Kind::gray ? JCS_GRAYSCALE : JCS_CMYK;
    // The stored colour space is chosen from in_color_space, so that must be set first.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row;
    for (int x = 0; x < width; ++x)
        row.insert(row.end(), colour.begin(), colour.end());
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> bytes(out, out + out_size);
    // libjpeg allocated this buffer because out started null; destroying the compressor does not
    // free it.
    std::free(out);
    return bytes;
}

std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::string path = media_test::temp_dir() + "/" + name;
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace still_test
