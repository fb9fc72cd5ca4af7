// Reading a 24-bit CxImage's pixels in the tests of the imaging kit.
#pragma once

#include "ximage.h"

#include <cstddef>
#include <cstdint>

namespace image_test
{

struct Bgr {
    int b, g, r;
    bool operator==(const Bgr&) const = default;
};

// The pixel at column x of a row as stored (row 0 is the bottom one).
inline Bgr StoredPixel(CxImage& image, unsigned long x, unsigned long storedRow)
{
    const uint8_t* p = image.GetBits(storedRow) + 3 * x;
    return {p[0], p[1], p[2]};
}

// The pixel at column x of a row counted from the top.
inline Bgr TopDownPixel(CxImage& image, unsigned long x, unsigned long row)
{
    return StoredPixel(image, x, image.GetHeight() - 1 - row);
}

inline size_t CountPixels(CxImage& image, Bgr colour)
{
    size_t n = 0;
    for (unsigned long y = 0; y < image.GetHeight(); ++y)
        for (unsigned long x = 0; x < image.GetWidth(); ++x)
            n += StoredPixel(image, x, y) == colour;
    return n;
}

} // namespace image_test
