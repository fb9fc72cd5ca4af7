// Draws the program's icon for the desktop's icon theme at build time.
//
//   icon_gen FOLDER SIZE...   writes FOLDER/<SIZE>x<SIZE>/apps/palodrem.png for each size
//
// A blue rounded tile with the skin's silver disc and a play mark, drawn anew at each size so that small
// sizes stay sharp. Exit 0 on success, 1 on failure (with a line on standard error).
#include "skin_draw.h"

#include <cairo.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

using namespace cairo_draw;
using skin::kAccent;

constexpr Rgb kMark{1.0, 1.0, 1.0};

void DrawIcon(cairo_t* cr, double s)
{
    double const margin = s / 16.0;
    double const tile = s - 2 * margin;
    RoundedRect(cr, margin, margin, tile, tile, tile * 0.2);
    VerticalGradient(cr, margin, margin + tile, skin::kHeaderTop, skin::kHeaderBottom);
    cairo_fill(cr);

    // The skin's disc on the skin's header colours.
    double const cx = s / 2.0, cy = s / 2.0, r = tile * 0.38;
    skin::DiscLogo(cr, cx, cy, r, true);

    // The play mark over the disc's centre.
    double const m = r * 0.5;
    cairo_move_to(cr, cx - m * 0.55, cy - m * 0.75);
    cairo_line_to(cr, cx + m * 0.85, cy);
    cairo_line_to(cr, cx - m * 0.55, cy + m * 0.75);
    cairo_close_path(cr);
    SetColour(cr, kAccent);
    cairo_fill_preserve(cr);
    SetColour(cr, kMark);
    cairo_set_line_width(cr, s / 64.0 + 0.5);
    cairo_stroke(cr);
}

bool WriteIcon(std::string const& folder, int size)
{
    std::string const name = std::to_string(size) + "x" + std::to_string(size);
    std::filesystem::path const dir = std::filesystem::path(folder) / name / "apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size), cairo_surface_destroy);
    cairo_t* cr = cairo_create(surface.get());
    DrawIcon(cr, size);
    cairo_destroy(cr);
    std::string const path = (dir / "palodrem.png").string();
    if (ec || cairo_surface_write_to_png(surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "icon_gen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: icon_gen FOLDER SIZE...\n");
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        std::string const text = argv[i];
        int size = 0;
        auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), size);
        if (err != std::errc() || end != text.data() + text.size() || size < 8 || size > 1024) {
            std::fprintf(stderr, "icon_gen: not a size: %s\n", argv[i]);
            return 1;
        }
        if (!WriteIcon(argv[1], size)) return 1;
    }
    return 0;
}
