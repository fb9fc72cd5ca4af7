// JPEG stills made in memory with libjpeg, for exact sizes, colour spaces and solid colours, and
// helpers to write and read files of the test folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace still_test
{

enum class Kind { rgb, gray, cmyk };

// A JPEG of width x height filled with one colour: {r, g, b} for rgb (stored as YCbCr 4:2:0),
// {level} for gray, {c, m, y, k} for cmyk.
std::vector<uint8_t> solid_jpeg(int width, int height, Kind kind, std::vector<uint8_t> colour);

// Writes the bytes to a new file in the test folder; its path.
std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes);

std::vector<uint8_t> read_file(const std::string& path);

} // namespace still_test
