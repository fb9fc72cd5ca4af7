// The pictures of the copy-progress and erase windows: the button face both use (editvideo.png,
// transparent around its rounded face, since the windows have no background picture) and the
// copy picture (copynow.gif: two discs and an arrow, one frame).
#include "skin_draw.h"

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

using namespace skin;

constexpr char kSection[] = "CopyDialog";
constexpr int kCopyPictureSize = 64;   // pixels, square
constexpr int kPaletteLevels = 6;      // per channel: a 216-colour cube
constexpr int kTransparentIndex = 255; // the palette entry of transparent pixels
constexpr int kLiteralsPerClear = 254; // codes between two clears: the code width stays 9 bits

// The button face of the Default skin's tool buttons, without the background around it.
bool SaveButtonFace(std::string const& folder)
{
    int const w = Key("Button_Finish_Width", kSection);
    int const h = Key("Button_Finish_Height", kSection);
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
    cairo_t* cr = cairo_create(s.get());
    RoundedRect(cr, 2, 2.5, w - 4, h - 4, 7);
    SetColour(cr, {0.05, 0.15, 0.3}, 0.10);
    cairo_fill(cr);
    RoundedRect(cr, 2, 1.5, w - 4, h - 4, 7);
    VerticalGradient(cr, 1.5, h - 2.5, {1, 1, 1}, kBodyBottom);
    cairo_fill_preserve(cr);
    SetColour(cr, kCardEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return Save(s.get(), folder, "editvideo.png");
}

// The copy picture drawn on a transparent surface.
Surface CopyPicture()
{
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCopyPictureSize, kCopyPictureSize),
              cairo_surface_destroy);
    cairo_t* cr = cairo_create(s.get());
    double const r = kCopyPictureSize * 0.3;
    DiscLogo(cr, r + 2, r + 2, r, false);
    DiscLogo(cr, kCopyPictureSize - r - 2, kCopyPictureSize - r - 2, r, false);
    SetColour(cr, kAccentDark);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    double const a = kCopyPictureSize * 0.62, b = kCopyPictureSize * 0.88;
    cairo_move_to(cr, a, kCopyPictureSize * 0.12);
    cairo_curve_to(cr, b, kCopyPictureSize * 0.14, b, kCopyPictureSize * 0.3, b, kCopyPictureSize * 0.38);
    cairo_stroke(cr);
    cairo_move_to(cr, b - 6, kCopyPictureSize * 0.3);
    cairo_line_to(cr, b, kCopyPictureSize * 0.4);
    cairo_line_to(cr, b + 6, kCopyPictureSize * 0.3);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return s;
}

void Put16(std::vector<std::uint8_t>& out, int value)
{
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}

// A one-frame GIF of the picture: colours from a 6x6x6 cube, pixels under half opacity
// transparent, the others over the body colour; the pixels as 9-bit literal codes (a clear code
// before each run of 254), which every decoder reads.
bool SaveGif(cairo_surface_t* picture, std::string const& folder, std::string const& name)
{
    cairo_surface_flush(picture);
    int const w = cairo_image_surface_get_width(picture);
    int const h = cairo_image_surface_get_height(picture);
    int const stride = cairo_image_surface_get_stride(picture);
    unsigned char const* data = cairo_image_surface_get_data(picture);
    int const step = 255 / (kPaletteLevels - 1);

    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, w);
    Put16(out, h);
    out.insert(out.end(), {0xF7, 0, 0}); // global table of 256 colours
    for (int i = 0; i < 256; ++i) {
        int const c = i < kPaletteLevels * kPaletteLevels * kPaletteLevels ? i : 0;
        out.insert(out.end(),
                   {std::uint8_t(c / 36 * step), std::uint8_t(c / 6 % 6 * step), std::uint8_t(c % 6 * step)});
    }
    out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, kTransparentIndex, 0}); // transparency
    out.push_back(0x2C);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, w);
    Put16(out, h);
    out.push_back(0);
    out.push_back(8); // minimum code size

    std::vector<std::uint8_t> codes;
    std::uint32_t bits = 0;
    int count = 0;
    auto emit = [&](int code) {
        bits |= static_cast<std::uint32_t>(code) << count;
        count += 9;
        while (count >= 8) {
            codes.push_back(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    Rgb const under = kBodyTop;
    int run = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (run % kLiteralsPerClear == 0) emit(256);
            ++run;
            std::uint32_t const p = *reinterpret_cast<std::uint32_t const*>(data + y * stride + x * 4);
            int const alpha = p >> 24;
            if (alpha < 128) {
                emit(kTransparentIndex);
                continue;
            }
            // Premultiplied: the colour over the body colour.
            auto channel = [&](int shift, double back) {
                double const v = ((p >> shift) & 0xFF) + back * 255 * (255 - alpha) / 255.0;
                return (static_cast<int>(v) + step / 2) / step;
            };
            emit(channel(16, under.r) * 36 + channel(8, under.g) * 6 + channel(0, under.b));
        }
    emit(257);
    if (count > 0) codes.push_back(bits & 0xFF);
    for (std::size_t i = 0; i < codes.size(); i += 255) {
        std::size_t const n = std::min<std::size_t>(255, codes.size() - i);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), codes.begin() + i, codes.begin() + i + n);
    }
    out.push_back(0);
    out.push_back(0x3B);

    std::string const path = folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file && std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (file && std::fclose(file) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "skin_gen: cannot write %s\n", path.c_str());
    return ok;
}

bool SaveCopyPictures(std::string const& folder)
{
    Surface picture = CopyPicture();
    return SaveButtonFace(folder) && SaveGif(picture.get(), folder, "copynow.gif");
}

const RegisterPictures kCopyPictures("copydlg", SaveCopyPictures);

} // namespace
