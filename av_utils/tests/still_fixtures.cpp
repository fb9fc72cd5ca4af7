#include "still_fixtures.h"

#include "media_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <jpeglib.h>
}

extern char** environ;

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
    std::free(out);
    return bytes;
}

std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::string path = media_test::temp_dir() + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string run_output(const std::vector<std::string>& argv)
{
    std::string out_path = media_test::temp_dir() + "/output-XXXXXX";
    int fd = mkstemp(out_path.data());
    if (fd < 0) return {};
    close(fd);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int status = -1;
    bool ok = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (ok)
        while (waitpid(pid, &status, 0) < 0)
            if (errno != EINTR) break;
    std::vector<uint8_t> bytes = read_file(out_path);
    std::remove(out_path.c_str());
    if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return {bytes.begin(), bytes.end()};
}

} // namespace still_test
