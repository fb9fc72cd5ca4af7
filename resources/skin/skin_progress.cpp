// The progress dialog's pictures: four frames of a disc with a turning accent arc and the success
// and failure badges, all on the dialog's background colour (the frames are drawn without a mask).
#include "skin_draw.h"

namespace skin
{
namespace
{

constexpr int kPictureSize = 64; // pixels, every picture of the dialog
constexpr int kFrames = 4;

bool SaveFrames(std::string const& folder)
{
    double const c = kPictureSize / 2.0;
    for (int frame = 0; frame < kFrames; ++frame) {
        Surface s = NewSurface(kPictureSize, kPictureSize);
        cairo_t* cr = cairo_create(s.get());
        SetColour(cr, kBodyTop);
        cairo_paint(cr);
        DiscLogo(cr, c, c, 24, false);
        double const start = -M_PI / 2 + frame * M_PI / 2;
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, 4);
        SetColour(cr, kAccent);
        cairo_arc(cr, c, c, 29, start, start + M_PI * 0.6);
        cairo_stroke(cr);
        SetColour(cr, kAccent, 0.35);
        cairo_arc(cr, c, c, 29, start - M_PI * 0.35, start - M_PI * 0.1);
        cairo_stroke(cr);
        cairo_destroy(cr);
        if (!Save(s.get(), folder, "copynow_" + std::to_string(frame + 1) + ".png")) return false;
    }
    return true;
}

// A round badge of the colour with a white mark, on the dialog's background colour.
bool SaveBadge(std::string const& folder, char const* name, Rgb colour, bool check)
{
    Surface s = NewSurface(kPictureSize, kPictureSize);
    cairo_t* cr = cairo_create(s.get());
    SetColour(cr, kBodyTop);
    cairo_paint(cr);
    double const c = kPictureSize / 2.0;
    cairo_arc(cr, c, c, c - 3, 0, 2 * M_PI);
    SetColour(cr, colour);
    cairo_fill_preserve(cr);
    SetColour(cr, {1, 1, 1}, 0.6);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    SetColour(cr, {1, 1, 1});
    cairo_set_line_width(cr, 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (check) {
        cairo_move_to(cr, 19, 33);
        cairo_line_to(cr, 28, 42);
        cairo_line_to(cr, 45, 23);
        cairo_stroke(cr);
    } else {
        Cross(cr, 14, 14, 36);
    }
    cairo_destroy(cr);
    return Save(s.get(), folder, name);
}

bool SaveProgressPictures(std::string const& folder)
{
    return SaveFrames(folder) && SaveBadge(folder, "ok.png", {0.18, 0.62, 0.36}, true) &&
           SaveBadge(folder, "no.png", {0.82, 0.24, 0.22}, false);
}

const RegisterPictures kProgressPictures("progress", SaveProgressPictures);

} // namespace
} // namespace skin
