// Drawing primitives shared by the build-time picture generators (menu templates, skin).
#pragma once

#include <cairo.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

namespace cairo_draw
{

struct Rgb {
    double r, g, b; // 0..1
};

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The colour stays the context's source until another one replaces it, so one call can serve
// several fills and strokes.
inline void SetColour(cairo_t* cr, Rgb c, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Only adds the outline to the current path; the caller fills or strokes it. Keep r at or below
// half the shorter side, or the corner arcs overlap.
inline void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // Without a new sub-path, the first arc would be joined by a line to whatever point the path
    // had reached.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// A vertical linear gradient from y0 to y1 through the stops (offset 0..1, colour).
inline void VerticalGradient(cairo_t* cr, double y0, double y1,
                             std::initializer_list<std::pair<double, Rgb>> stops)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    for (auto const& [offset, c] : stops)
        cairo_pattern_add_color_stop_rgb(p, offset, c.r, c.g, c.b);
    cairo_set_source(cr, p);
    // The context took its own reference in cairo_set_source, so this drops only ours.
    cairo_pattern_destroy(p);
}

inline void VerticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom)
{
    VerticalGradient(cr, y0, y1, {{0.0, top}, {1.0, bottom}});
}

} // namespace cairo_draw
