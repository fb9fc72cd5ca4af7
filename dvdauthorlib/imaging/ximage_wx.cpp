// Conversions between toolkit images (top-down rows of red, green, blue, not padded) and kit
// images. Plain pixel copies: safe on any thread.
#include "ximage.h"

#include <cstdlib>
#include <cstring>

#include <wx/image.h>

CxImage* wxImage2CxImage(wxImage* image)
{
    if (!image || !image->IsOk()) return nullptr;
    const unsigned long width = static_cast<unsigned long>(image->GetWidth());
    const unsigned long height = static_cast<unsigned long>(image->GetHeight());
    const unsigned long rowBytes = width * 3;
    const uint8_t* data = image->GetData();
    // Array row y is the toolkit's row h - 1 - y, so stored row 0 is the bottom row.
    std::vector<uint8_t> rows(rowBytes * height);
    for (unsigned long y = 0; y < height; ++y)
        memcpy(rows.data() + y * rowBytes, data + (height - 1 - y) * rowBytes, rowBytes);
    auto* result = new CxImage();
    if (!result->CreateFromArray(rows.data(), width, height, 24, rowBytes, false)) {
        delete result;
        return nullptr;
    }
    return result;
}

wxImage* CxImage2wxImage(CxImage* image)
{
    if (!image || !image->IsValid()) return new wxImage();
    const unsigned long width = image->GetWidth(), height = image->GetHeight();
    auto* data = static_cast<unsigned char*>(malloc(width * height * 3));
    if (!data) return new wxImage();
    for (unsigned long y = 0; y < height; ++y) {
        unsigned char* out = data + y * width * 3;
        if (image->GetBpp() == 24) {
            const uint8_t* in = image->GetBits(height - 1 - y);
            for (unsigned long x = 0; x < width; ++x) {
                out[3 * x] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x];
            }
        } else {
            for (unsigned long x = 0; x < width; ++x) {
                const RGBQUAD c =
                    image->GetPixelColor(static_cast<long>(x), static_cast<long>(height - 1 - y));
                out[3 * x] = c.rgbRed;
                out[3 * x + 1] = c.rgbGreen;
                out[3 * x + 2] = c.rgbBlue;
            }
        }
    }
    // The toolkit image takes over the malloc'ed buffer.
    return new wxImage(static_cast<int>(width), static_cast<int>(height), data, false);
}
