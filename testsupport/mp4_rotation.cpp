#include "mp4_rotation.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace testsupport
{

namespace
{

constexpr int32_t kOne = 0x10000;     // 1.0 in the matrix's 16.16 fixed point
constexpr int32_t kW = 0x40000000;    // 1.0 in the 2.30 fixed point of its last column
constexpr size_t kMatrixAfterV0 = 48; // bytes from the box start to the matrix, version 0
constexpr size_t kMatrixAfterV1 = 60; // the same with 64-bit times, version 1

} // namespace

bool set_mp4_quarter_turn(std::string const& path, bool clockwise)
{
    std::vector<char> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string_view const text(bytes.data(), bytes.size());
    size_t const type = text.find("tkhd");
    if (type == std::string_view::npos || type < 4) return false;
    size_t const box = type - 4;
    size_t const matrix = box + (bytes[type + 4] == 1 ? kMatrixAfterV1 : kMatrixAfterV0);
    if (matrix + 36 > bytes.size()) return false;
    int32_t const b = clockwise ? kOne : -kOne;
    std::array<int32_t, 9> const values = {0, b, 0, -b, 0, 0, 0, 0, kW};
    for (size_t i = 0; i < values.size(); ++i) {
        uint32_t const v = static_cast<uint32_t>(values[i]);
        for (int k = 0; k < 4; ++k)
            bytes[matrix + i * 4 + k] = static_cast<char>(v >> (24 - 8 * k));
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
    return true;
}

} // namespace testsupport
