// Draws the pictures of the shipped menu templates and the "no menu" picture at build time, so
// that only the drawing code and the Menu.xml sources live in the repository.
//
//   menutpl_gen template STYLE FOLDER   draws every picture FOLDER/Menu.xml names (backgrounds at
//                                       the canvas size, buttons at their width and height) and
//                                       the preview picture, into FOLDER
//   menutpl_gen nonemenu FILE.jpg       draws the "no menu" picture
//
// Exit 0 on success, 1 on failure (with a line on standard error).
#include "MenuTpl.h"
#include "dvd_limits.h"
#include "libxode.h"
#include "xmlHelpers.h"
#include "ximage.h"

#include "cairo_draw.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace
{

using namespace cairo_draw;

// Size of the preview picture and the "no menu" picture, in pixels (4:3).
constexpr int kPreviewWidth = 240;
constexpr int kPreviewHeight = 180;
// Title shown on the preview pictures.
constexpr char kPreviewTitle[] = "My DVD";
// The description names no size, since a size here would count in points. Both places that load it
// set an absolute pixel size on the font straight afterwards.
constexpr char kFont[] = "DejaVu Sans Bold";

// Picks the code path for shapes: the background painter, the outline of the thumbnail frame and
// the corner radius of the navigation buttons. Colours come from Style instead, so a recolouring
// needs no new value here, while a new shape needs a case in both switches below.
enum class Look { Ocean, Sunset, Forest, Cinema };

// One row per template. The name is compared exactly with the STYLE argument, and the look and
// colours then drive every picture drawn for that template.
struct Style {
    char const* name;
    Look look;
    // frameDark has a second use as the colour of the frame's one pixel outline.
    Rgb frameLight, frameDark; // thumbnail frame gradient
    Rgb window;                // the video window's own colour (covered by the video)
    Rgb navLight, navDark;     // navigation button gradient
    // navEdge strokes the button outline; navSymbol colours the chevrons, the triangle and the
    // word PLAY alike.
    Rgb navEdge, navSymbol;
};

// The rows are filled by position, not by field name. Most fields share the type Rgb, so moving
// one in Style without moving it here still compiles and silently swaps colours.
Style const kStyles[] = {
    {"01_ocean",
     Look::Ocean,
     {0.90, 0.95, 1.00},
     {0.50, 0.62, 0.75},
     {0.03, 0.06, 0.12},
     {0.30, 0.70, 0.90},
     {0.05, 0.30, 0.55},
     {0.85, 0.95, 1.00},
     {1.00, 1.00, 1.00}},
    {"02_sunset",
     Look::Sunset,
     {1.00, 0.88, 0.55},
     {0.80, 0.45, 0.15},
     {0.12, 0.05, 0.08},
     {1.00, 0.70, 0.30},
     {0.75, 0.25, 0.20},
     {1.00, 0.90, 0.60},
     {0.30, 0.05, 0.25}},
    {"03_forest",
     Look::Forest,
     {0.98, 0.97, 0.93},
     {0.85, 0.83, 0.76},
     {0.05, 0.08, 0.05},
     {0.55, 0.75, 0.30},
     {0.15, 0.40, 0.15},
     {0.90, 0.95, 0.75},
     {0.98, 0.97, 0.90}},
    {"04_cinema",
     Look::Cinema,
     {0.10, 0.10, 0.10},
     {0.04, 0.04, 0.04},
     {0.15, 0.15, 0.15},
     {0.95, 0.78, 0.35},
     {0.60, 0.40, 0.10},
     {1.00, 0.92, 0.60},
     {0.35, 0.02, 0.02}},
};

// Deterministic pseudo-random numbers in [0, 1), so every build draws the same pictures.
struct Random {
    // Holds the seed at first, then the last value. A painter creates its own Random with a fixed
    // seed, so one background can't disturb another.
    unsigned state;
    // A linear congruential step whose unsigned overflow wraps by definition, then bits 8 to 23
    // scaled down. Seed 7 gives 27733 / 65536, about 0.423, first. The largest result is 65535 /
    // 65536, so 1 is never reached. Adding, removing or reordering a call shifts everything drawn
    // after it.
    double next()
    {
        state = state * 1103515245u + 12345u;
        return ((state >> 8) & 0xFFFF) / 65536.0;
    }
};

using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// A new cairo image surface starts fully transparent. The button painters rely on this: whatever
// they leave unpainted, such as rounded corners, stays see-through in the PNG.
Surface NewSurface(int width, int height)
{
    return Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
}

// The context holds its own reference to the surface. Used as a temporary in a call, it is
// destroyed at the end of that statement, once the drawing is done.
Context NewContext(cairo_surface_t* surface)
{
    return Context(cairo_create(surface), cairo_destroy);
}

// Both colour stops use the same colour and only alpha falls to 0, so the edge fades out without a
// dark rim. The current path must be empty on entry, because cairo_arc would otherwise join its
// circle to it.
void Glow(cairo_t* cr, double x, double y, double radius, Rgb c, double alpha)
{
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, radius);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Centres the visible ink of the text on the given point rather than its line box, so the room a
// font reserves for accents and descenders doesn't push the words off centre.
void DrawText(cairo_t* cr, char const* text, double pixelHeight, double centreX, double centreY, Rgb c)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string(kFont);
    // Absolute sizes are in Pango units, PANGO_SCALE to a pixel, and don't depend on the screen
    // resolution. This sets the font size, so capitals come out lower than pixelHeight.
    pango_font_description_set_absolute_size(font, pixelHeight * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text, -1);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    SetColour(cr, c);
    // The layout is placed by its top left corner, while the ink starts at an offset inside it.
    // With ink.x 2, ink.width 100 and centreX 120 the layout starts at 68, so the ink covers 70 to
    // 170, with its middle at 120.
    cairo_move_to(cr, centreX - ink.x - ink.width / 2.0, centreY - ink.y - ink.height / 2.0);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

// --- Backgrounds ---

void OceanBackground(cairo_t* cr, int w, int h)
{
    VerticalGradient(cr, 0, h, {{0, {0.01, 0.07, 0.20}}, {0.6, {0.02, 0.25, 0.42}}, {1, {0.05, 0.45, 0.55}}});
    cairo_paint(cr);
    Random rnd{7};
    for (int i = 0; i < 28; ++i) {
        // Bubbles stay in the top 80 percent, above most of the water, with radii from 12 to 62
        // pixels. Each takes four random numbers in a fixed order: x, y, radius, then alpha.
        const double x = rnd.next() * w, y = rnd.next() * h * 0.8, r = 12 + rnd.next() * 50;
        Glow(cr, x, y, r, {0.6, 0.9, 1.0}, 0.08 + rnd.next() * 0.12);
    }
    // Four translucent bands start at 80, 85.5, 91 and 96.5 percent of the height. Each one is
    // filled down to the bottom edge, so they pile up and the water grows denser towards the
    // bottom.
    for (int band = 0; band < 4; ++band) {
        const double base = h * (0.80 + band * 0.055), amp = 8 + band * 3, phase = band * 1.7;
        cairo_move_to(cr, 0, h);
        for (int x = 0; x <= w; x += 4)
            cairo_line_to(cr, x, base + amp * std::sin(x / 70.0 + phase));
        cairo_line_to(cr, w, h);
        cairo_close_path(cr);
        SetColour(cr, {0.3, 0.75, 0.85}, 0.10 + band * 0.05);
        cairo_fill(cr);
    }
}

void SunsetBackground(cairo_t* cr, int w, int h)
{
    VerticalGradient(cr, 0, h,
                     {{0, {0.22, 0.07, 0.33}},
                      {0.45, {0.75, 0.25, 0.30}},
                      {0.75, {0.98, 0.55, 0.25}},
                      {1, {1.0, 0.80, 0.45}}});
    cairo_paint(cr);
    // A setting sun, half behind the hills, clear of the navigation column.
    const double sunX = w * 0.80, sunY = h * 0.86;
    // The halo comes first so that the opaque disc, less than a quarter of its radius, stays crisp
    // on top of it.
    Glow(cr, sunX, sunY, w * 0.30, {1.0, 0.85, 0.5}, 0.55);
    SetColour(cr, {1.0, 0.93, 0.70});
    cairo_arc(cr, sunX, sunY, w * 0.07, 0, 2 * M_PI);
    cairo_fill(cr);
    // Two rows of hills in front of the sun.
    Rgb const hills[] = {{0.45, 0.12, 0.28}, {0.22, 0.05, 0.18}};
    for (int row = 0; row < 2; ++row) {
        // The first row swings around 82 percent of the height, a little above the sun's centre at
        // 86 percent, and so hides its lower part. The darker second row, around 90 percent, is
        // painted over the first to look nearer.
        const double base = h * (0.82 + row * 0.08);
        cairo_move_to(cr, 0, h);
        for (int x = 0; x <= w; x += 4)
            cairo_line_to(cr, x,
                          base - 18 * std::sin(x / (110.0 - row * 30) + row) - 10 * std::sin(x / 37.0));
        cairo_line_to(cr, w, h);
        cairo_close_path(cr);
        SetColour(cr, hills[row]);
        cairo_fill(cr);
    }
}

void ForestBackground(cairo_t* cr, int w, int h)
{
    VerticalGradient(cr, 0, h,
                     {{0, {0.55, 0.75, 0.55}}, {0.45, {0.18, 0.42, 0.22}}, {1, {0.03, 0.15, 0.06}}});
    cairo_paint(cr);
    // Light falling through the canopy.
    for (int i = 0; i < 5; ++i) {
        // The left edges of the beams sit at 5, 22, 39, 56 and 73 percent of the width. Each beam
        // leans right and widens from 40 pixels at the top to 90 at the bottom. The low alpha lets
        // crossing beams brighten each other.
        const double x = w * (0.05 + i * 0.17);
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x + 40, 0);
        cairo_line_to(cr, x + 200, h);
        cairo_line_to(cr, x + 110, h);
        cairo_close_path(cr);
        SetColour(cr, {1.0, 1.0, 0.8}, 0.07);
        cairo_fill(cr);
    }
    Random rnd{11};
    Rgb const layers[] = {{0.10, 0.30, 0.14}, {0.05, 0.20, 0.09}, {0.02, 0.11, 0.05}};
    for (int layer = 0; layer < 3; ++layer) {
        // Trees start left of the canvas or just inside it and run past the right edge, so no gap
        // shows at the sides. The spacing is 34 to 64 pixels. The width decides how many random
        // numbers a layer uses, so changing it also changes the layers that follow.
        for (double x = -20 + rnd.next() * 30; x < w + 20; x += 34 + rnd.next() * 30) {
            // Later layers stand lower (80, 88, then 96 percent of the height) and are slightly
            // taller. With their darker colours they read as nearer, which works only because they
            // are painted last.
            const double base = h * (0.80 + layer * 0.08),
                         height = h * (0.18 + rnd.next() * 0.16 + layer * 0.03);
            const double half = height * 0.28;
            // Three stacked triangles, each 0.45 of the tree's height and starting 0.25 below the
            // one above, so neighbours overlap by 0.2. The half widths grow from 0.6 to 0.9 to 1.2
            // times half.
            for (int tier = 0; tier < 3; ++tier) {
                const double top = base - height + tier * height * 0.25;
                cairo_move_to(cr, x, top);
                cairo_line_to(cr, x + half * (0.6 + tier * 0.3), top + height * 0.45);
                cairo_line_to(cr, x - half * (0.6 + tier * 0.3), top + height * 0.45);
                cairo_close_path(cr);
            }
            // The trunk runs past the bottom of the canvas, where cairo clips it. It winds the
            // same way as the triangles, so under the default fill rule the overlaps are filled
            // rather than cut out, and one fill paints the whole tree.
            cairo_rectangle(cr, x - 3, base - height * 0.15, 6, height * 0.2 + h);
            SetColour(cr, layers[layer]);
            cairo_fill(cr);
        }
    }
    // A solid strip in the front layer's colour closes the gaps between the nearest trunks.
    SetColour(cr, layers[2]);
    cairo_rectangle(cr, 0, h * 0.94, w, h);
    cairo_fill(cr);
}

void CinemaBackground(cairo_t* cr, int w, int h)
{
    SetColour(cr, {0.05, 0.03, 0.03});
    cairo_paint(cr);
    Glow(cr, w * 0.5, h * 0.45, w * 0.55, {0.40, 0.22, 0.18}, 0.6);
    // Curtains on both sides, folds as a repeating gradient.
    const double curtain = w * 0.055;
    // The gradient spans a third of the curtain and is mirrored on repeat, so it runs dark to
    // light, light to dark, dark to light. Without the reflect mode the other two thirds would be
    // flat in the light colour.
    for (int side = 0; side < 2; ++side) {
        const double x0 = side == 0 ? 0 : w - curtain;
        cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x0 + curtain / 3, 0);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.35, 0.02, 0.04);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.70, 0.08, 0.10);
        cairo_set_source(cr, p);
        cairo_rectangle(cr, x0, 0, curtain, h);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
    // A scalloped valance along the top.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 26);
    // The gradient is as long as the valance is deep. A scallop starts and ends at 16 with control
    // points at 30, so its lowest point is (16 + 3 * 30 + 3 * 30 + 16) / 8 = 26.5 pixels.
    cairo_pattern_add_color_stop_rgb(p, 0, 0.60, 0.05, 0.08);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.35, 0.02, 0.04);
    cairo_set_source(cr, p);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 0, 16);
    // Scallops are 40 pixels wide. When the width is no multiple of 40, the last one runs past the
    // right edge and is clipped.
    for (double x = 0; x < w; x += 40)
        cairo_curve_to(cr, x + 10, 30, x + 30, 30, x + 40, 16);
    cairo_line_to(cr, w, 0);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    SetColour(cr, {0.95, 0.75, 0.30}, 0.8);
    cairo_rectangle(cr, 0, 0, w, 3);
    cairo_fill(cr);
}

// There is no default case: a look without its own case would leave the background fully
// transparent.
void DrawBackground(Style const& style, cairo_t* cr, int w, int h)
{
    switch (style.look) {
    case Look::Ocean:
        OceanBackground(cr, w, h);
        break;
    case Look::Sunset:
        SunsetBackground(cr, w, h);
        break;
    case Look::Forest:
        ForestBackground(cr, w, h);
        break;
    case Look::Cinema:
        CinemaBackground(cr, w, h);
        break;
    }
}

// --- Buttons ---

void DrawThumbFrame(Style const& style, cairo_t* cr, int w, int h, tagRECT win)
{
    // Paints from the outside in: frame, outline, holes for the cinema look, then bevel and window
    // on top. The window rectangle is measured from the button's own top left corner, not from the
    // page.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgb(p, 0, style.frameLight.r, style.frameLight.g, style.frameLight.b);
    cairo_pattern_add_color_stop_rgb(p, 1, style.frameDark.r, style.frameDark.g, style.frameDark.b);
    switch (style.look) {
    case Look::Ocean:
        // The half pixel inset puts the middle of the one pixel outline on pixel centres, so the
        // line stays sharp and isn't cut off at the edge of the picture.
        RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, 10);
        break;
    case Look::Sunset:
        RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, 16);
        break;
    case Look::Forest:
        RoundedRect(cr, 0, 0, w, h, 3);
        break;
    case Look::Cinema:
        cairo_rectangle(cr, 0, 0, w, h);
        break;
    }
    cairo_set_source(cr, p);
    // Keeps the path so that the stroke below can follow the same outline; a plain cairo_fill
    // would clear it.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    SetColour(cr, style.frameDark, 0.9);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    if (style.look == Look::Cinema) {
        // Sprocket holes in the bands above and below the picture.
        cairo_save(cr);
        // Erases to transparent instead of painting, so the menu background shows through the
        // holes. The save and restore around it bring back normal painting for the window, which
        // would otherwise be erased too.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        const double holeW = 10, holeH = 7;
        // Holes repeat every 19 pixels, 10 of hole and 9 of gap, and stop 4 pixels or more before
        // the right edge. At a width of 160 the last one starts at 139, which makes eight in each
        // band.
        for (double x = 6; x + holeW <= w - 4; x += 19) {
            // Centres the hole in its band: with win.top 21 and a hole 7 high it starts at 7,
            // leaving 7 pixels above and below. The line after does the same for the band under
            // the window.
            RoundedRect(cr, x, (win.top - holeH) / 2, holeW, holeH, 2);
            RoundedRect(cr, x, win.bottom + (h - win.bottom - holeH) / 2, holeW, holeH, 2);
        }
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // The window, with a thin bevel around it.
    SetColour(cr, {0, 0, 0}, 0.5);
    // Reaches two pixels beyond the window on each side. The window then covers the middle, so
    // only a half dark rim remains.
    cairo_rectangle(cr, win.left - 2, win.top - 2, win.right - win.left + 4, win.bottom - win.top + 4);
    cairo_fill(cr);
    SetColour(cr, style.window);
    cairo_rectangle(cr, win.left, win.top, win.right - win.left, win.bottom - win.top);
    cairo_fill(cr);
}

enum class Nav { Previous, Next, Play };

void DrawNavButton(Style const& style, cairo_t* cr, int w, int h, Nav kind)
{
    // Half the shorter side makes the ends round, while the cinema look keeps tight corners.
    const double radius = style.look == Look::Cinema ? 6 : std::min(w, h) / 2.0 - 1;
    // The outline is 2 pixels wide and centred on this path, so it covers 0.5 to 2.5 pixels from
    // the edge and isn't clipped by the picture.
    RoundedRect(cr, 1.5, 1.5, w - 3, h - 3, radius);
    VerticalGradient(cr, 0, h, {{0, style.navLight}, {1, style.navDark}});
    cairo_fill_preserve(cr);
    SetColour(cr, style.navEdge);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);

    // size is half the symbol's height, so a symbol takes up 44 percent of the button's height
    // before line width is added.
    const double cy = h / 2.0, size = h * 0.22;
    SetColour(cr, style.navSymbol);
    if (kind == Nav::Play) {
        // The triangle and the word, centred together.
        const double textHeight = h * 0.34, gap = size * 0.6, triangle = size * 1.5;
        // This layout only measures the word and is never shown; DrawText builds its own. Text,
        // font and size must match in both, or the group is no longer centred.
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* font = pango_font_description_from_string(kFont);
        pango_font_description_set_absolute_size(font, textHeight * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_text(layout, "PLAY", -1);
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        pango_font_description_free(font);
        g_object_unref(layout);
        // With w 140, h 50 and ink 50 wide, the triangle is 16.5 and the gap 6.6, 73.1 in all, so
        // x is 33.45. The word then ends at 106.55, leaving the same 33.45 on the right.
        const double x = (w - (triangle + gap + ink.width)) / 2;
        cairo_move_to(cr, x, cy - size);
        cairo_line_to(cr, x + triangle, cy);
        cairo_line_to(cr, x, cy + size);
        cairo_close_path(cr);
        cairo_fill(cr);
        DrawText(cr, "PLAY", textHeight, x + triangle + gap + ink.width / 2.0, cy, style.navSymbol);
        return;
    }
    // Two chevrons pointing the way.
    const double dir = kind == Nav::Next ? 1 : -1, cx = w / 2.0;
    for (int i = 0; i < 2; ++i) {
        // dir mirrors the drawing. For Next the tips lie at 0.45 and 1.35 times size right of the
        // middle, with each chevron's open ends one size behind its tip. Both form one path and
        // share the stroke after the loop.
        const double tip = cx + dir * (size * 0.9 + i * size * 0.9) - dir * size * 0.45;
        cairo_move_to(cr, tip - dir * size, cy - size);
        cairo_line_to(cr, tip, cy);
        cairo_line_to(cr, tip - dir * size, cy + size);
    }
    // The lower limit of 3 pixels keeps the chevrons readable on small buttons.
    cairo_set_line_width(cr, std::max(3.0, h * 0.09));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// A little scene standing in for a title's first picture on the preview.
void DrawSampleScene(cairo_t* cr, int w, int h, int index)
{
    Rgb const skies[] = {{0.45, 0.70, 0.95}, {0.95, 0.65, 0.40}, {0.55, 0.80, 0.85},
                         {0.75, 0.65, 0.90}, {0.60, 0.85, 0.60}, {0.95, 0.85, 0.55}};
    Rgb const grounds[] = {{0.25, 0.55, 0.20}, {0.55, 0.35, 0.20}, {0.85, 0.78, 0.55},
                           {0.20, 0.35, 0.55}, {0.35, 0.30, 0.25}, {0.30, 0.50, 0.65}};
    // Scenes repeat after six. The index must not be negative; the preview passes the button
    // number, counted from 0.
    const Rgb sky = skies[index % 6], ground = grounds[index % 6];
    // Blends the sky with 20 percent white towards the horizon, so 0.5 becomes 0.6 and no channel
    // can exceed 1. Below the last stop the colour simply continues until the ground covers it.
    VerticalGradient(cr, 0, h, {{0, sky}, {0.6, {sky.r * 0.8 + 0.2, sky.g * 0.8 + 0.2, sky.b * 0.8 + 0.2}}});
    cairo_paint(cr);
    SetColour(cr, {1.0, 0.95, 0.7});
    // The sun steps through four places, 20 to 56 percent of the width. As the colours repeat
    // after six, neighbouring thumbnails differ in more than one way.
    cairo_arc(cr, w * (0.2 + 0.12 * (index % 4)), h * 0.28, h * 0.11, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_move_to(cr, 0, h);
    cairo_line_to(cr, 0, h * 0.65);
    cairo_curve_to(cr, w * 0.3, h * (0.50 + 0.05 * (index % 3)), w * 0.6, h * 0.78, w, h * 0.60);
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    SetColour(cr, ground);
    cairo_fill(cr);
}

// --- Kit pictures ---

std::unique_ptr<CxImage> ToKit(cairo_surface_t* surface)
{
    // Cairo may hold back drawing, so it must be flushed before the pixels are read directly.
    cairo_surface_flush(surface);
    auto image = std::make_unique<CxImage>();
    // Cairo stores the top row first and CxImage the bottom row first, hence the flip asked for by
    // the last argument. A failure gives a null pointer, which both callers check.
    if (!image->CreateFromArray(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                                cairo_image_surface_get_height(surface), 32,
                                cairo_image_surface_get_stride(surface), true))
        return nullptr;
    return image;
}

// The way back from CxImage to cairo. The image must have 24 bits per pixel, since the loop reads
// three bytes for each; any alpha is dropped.
Surface FromKit(CxImage& image)
{
    const int w = static_cast<int>(image.GetWidth()), h = static_cast<int>(image.GetHeight());
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h), cairo_surface_destroy);
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < h; ++y) {
        // Turns the rows over again: the top row, y = 0, is read from CxImage row h - 1.
        const uint8_t* in = image.GetBits(static_cast<unsigned long>(h - 1 - y));
        // Steps by the stride cairo reports, which need not equal four bytes times the width.
        unsigned char* out = data + y * stride;
        for (int x = 0; x < w; ++x) {
            out[4 * x] = in[3 * x];
            out[4 * x + 1] = in[3 * x + 1];
            out[4 * x + 2] = in[3 * x + 2];
            out[4 * x + 3] = 255;
        }
    }
    // Tells cairo that its pixels were changed from outside; without it cairo may go on using
    // older cached content.
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// Goes through CxImage because cairo itself writes no JPEG. Transparency is lost on the way, so
// this suits fully painted pictures.
bool SaveJpeg(cairo_surface_t* surface, std::string const& path)
{
    std::unique_ptr<CxImage> image = ToKit(surface);
    return image && image->Save(path.c_str(), CXIMAGE_FORMAT_JPG);
}

bool SavePng(cairo_surface_t* surface, std::string const& path)
{
    return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Returns false in every case, so a caller can report and give up in one return statement.
bool Fail(std::string const& what)
{
    fprintf(stderr, "menutpl_gen: %s\n", what.c_str());
    return false;
}

// Writes a picture named by the template: backgrounds as JPEG, buttons as PNG with alpha.
bool WritePicture(std::string const& path, Surface const& surface)
{
    // The file type picks the writer. Everything not recognised as JPEG is written as PNG data,
    // whatever its name ends in.
    const bool jpeg = CxImage::FindFileType(path.c_str()) == CXIMAGE_FORMAT_JPG;
    if (!(jpeg ? SaveJpeg(surface.get(), path) : SavePng(surface.get(), path)))
        return Fail("cannot write " + path);
    return true;
}

bool DrawTemplatePictures(Style const& style, std::string const& folder, xmlnode_t* root)
{
    // Shared by both standards, so a file named twice is drawn once, at the size of its first
    // mention. PAL comes first: a background that both name would get the PAL height, so each
    // standard needs its own file name there.
    std::set<std::string> drawn;
    for (char const* standard : {"PAL", "NTSC"}) {
        xmlnode_t* description = xmlnode_get_tag(root, standard);
        if (!description) return Fail(std::string("no ") + standard + " description");
        const int width = dvd::kFrameWidth;
        const int height = strcmp(standard, "NTSC") == 0 ? dvd::kFrameHeightNtsc : dvd::kFrameHeightPal;
        if (char const* file = xmlnode_get_attrib(xmlnode_get_tag(description, "BACKGROUND"), "file")) {
            if (drawn.insert(file).second) {
                Surface surface = NewSurface(width, height);
                DrawBackground(style, NewContext(surface.get()).get(), width, height);
                if (!WritePicture(folder + "/" + file, surface)) return false;
            }
        }
        for (char const* list : {"VIDEOBTS", "NAVBTS"}) {
            for (xmlnode_t* b = xmlnode_get_firstchild_ex(xmlnode_get_tag(description, list)); b;
                 b = xmlnode_get_nextsibling_ex(b)) {
                char const* file = xmlnode_get_attrib(b, "file");
                // A button without a picture is skipped, as is one whose file is already done.
                // Several buttons may thus share one picture, and the first one decides its size
                // and look.
                if (!file || !drawn.insert(file).second) continue;
                const int w = xmlnode_get_attrib_int(b, "width", 0),
                          h = xmlnode_get_attrib_int(b, "height", 0);
                // A missing width or height reads as 0 and ends the run here, before a surface of
                // no size is made.
                if (w <= 0 || h <= 0) return Fail(std::string("button without a size: ") + file);
                Surface surface = NewSurface(w, h);
                Context cr = NewContext(surface.get());
                char const* action = xmlnode_get_attrib(b, "action");
                // showvideo is tested before the action, so a thumbnail gets a frame even if it
                // also names an action. Buttons that match none of the tests below, including
                // those without an action, get the PLAY drawing.
                if (xmlnode_get_attrib_int(b, "showvideo", 0)) {
                    DrawThumbFrame(
                        style, cr.get(), w, h,
                        {xmlnode_get_attrib_int(b, "v_left", 0), xmlnode_get_attrib_int(b, "v_top", 0),
                         xmlnode_get_attrib_int(b, "v_right", 0), xmlnode_get_attrib_int(b, "v_bottom", 0)});
                } else if (action && strcmp(action, "premenu") == 0) {
                    DrawNavButton(style, cr.get(), w, h, Nav::Previous);
                } else if (action && strcmp(action, "nextmenu") == 0) {
                    DrawNavButton(style, cr.get(), w, h, Nav::Next);
                } else {
                    DrawNavButton(style, cr.get(), w, h, Nav::Play);
                }
                if (!WritePicture(folder + "/" + file, surface)) return false;
            }
        }
    }
    return true;
}

// The first page as the page builder draws it, sample scenes in the video windows, scaled down.
bool DrawPreview(std::string const& folder, char const* previewName)
{
    // Loads the template from the folder just as a reader would, so the pictures must already have
    // been written there by DrawTemplatePictures.
    CMenuTpl tpl;
    SELFDEF_MENU_STYLE style;
    if (!tpl.LoadMenu(folder.c_str(), "", VIDEO_FORMAT_PAL, false, &style, false))
        return Fail("cannot load " + folder);
    if (!tpl.m_background.picture) return Fail("no background in " + folder);
    tpl.SetTitleText(kPreviewTitle);
    // Works on a copy, leaving the template's own background as loaded.
    CxImage page(*tpl.m_background.picture);
    for (int i = 0; CMenuTplItemImgBt* button = tpl.GetVideoButton(i); ++i) {
        button->Draw(&page, DRAW_TYPE_NORMAL);
        // The window edges are relative to the button, so the scene is placed at the button's
        // position plus the window's offset.
        const int w = button->m_vRight - button->m_vLeft, h = button->m_vBottom - button->m_vTop;
        if (w <= 0 || h <= 0) continue;
        Surface scene = NewSurface(w, h);
        DrawSampleScene(NewContext(scene.get()).get(), w, h, i);
        std::unique_ptr<CxImage> picture = ToKit(scene.get());
        if (picture)
            page.MixNormal(*picture, CxImage::OpScreen, button->m_left + button->m_vLeft,
                           button->m_top + button->m_vTop, false);
    }
    // Buttons marked to hide on the first page are left out, since the preview shows that page.
    for (int i = 0; CMenuTplItemImgBt* button = tpl.GetNavButton(i); ++i)
        if (strcmp(button->m_autohide.c_str(), "first") != 0) button->Draw(&page, DRAW_TYPE_NORMAL);
    tpl.drawItems(&page);
    tpl.drawTitle(&page);

    Surface full = FromKit(page);
    Surface small = NewSurface(kPreviewWidth, kPreviewHeight);
    Context cr = NewContext(small.get());
    // The factors are separate on purpose: a 720 by 576 page shrinks by 0.333 across and 0.3125
    // down, which turns its non-square pixels into a true 4:3 picture.
    cairo_scale(cr.get(), double(kPreviewWidth) / page.GetWidth(), double(kPreviewHeight) / page.GetHeight());
    cairo_set_source_surface(cr.get(), full.get(), 0, 0);
    // The filter belongs to the source pattern, so it has to be set after the source and before
    // painting.
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_BEST);
    cairo_paint(cr.get());
    return WritePicture(folder + "/" + previewName, small);
}

// Runs in a fixed order and stops at the first failure: find the style, read Menu.xml, draw the
// pictures, then build the preview from them. A late failure leaves the pictures already written
// in the folder.
bool MakeTemplate(char const* styleName, std::string const& folder)
{
    Style const* style = nullptr;
    for (Style const& s : kStyles)
        if (strcmp(s.name, styleName) == 0) style = &s;
    if (!style) return Fail(std::string("unknown style ") + styleName);
    std::unique_ptr<xmlnode_t, decltype(&xmlnode_free)> root(xmlnode_file((folder + "/Menu.xml").c_str()),
                                                             xmlnode_free);
    if (!root) return Fail("cannot read " + folder + "/Menu.xml");
    if (!DrawTemplatePictures(*style, folder, root.get())) return false;
    // The text belongs to the XML tree, so root has to stay alive until DrawPreview returns.
    char const* preview = xmlnode_get_attrib(root.get(), "preview");
    if (!preview || !*preview) return Fail("no preview named in " + folder);
    return DrawPreview(folder, preview);
}

bool MakeNoMenu(std::string const& path)
{
    const int w = kPreviewWidth, h = kPreviewHeight;
    Surface surface = NewSurface(w, h);
    Context cr = NewContext(surface.get());
    VerticalGradient(cr.get(), 0, h, {{0, {0.32, 0.34, 0.38}}, {1, {0.12, 0.13, 0.15}}});
    cairo_paint(cr.get());
    // A screen with a menu grid, crossed out.
    const double sx = w * 0.28, sy = h * 0.14, sw = w * 0.44, sh = h * 0.44;
    RoundedRect(cr.get(), sx, sy, sw, sh, 6);
    SetColour(cr.get(), {0.85, 0.88, 0.92});
    cairo_set_line_width(cr.get(), 3);
    cairo_stroke(cr.get());
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            // Splits the screen, less a 10 pixel border, into three by two cells and trims 2
            // pixels from every side of each. With a screen 105.6 wide a cell is 85.6 / 3 - 4,
            // about 24.5 pixels.
            cairo_rectangle(cr.get(), sx + 10 + col * (sw - 20) / 3 + 2, sy + 10 + row * (sh - 20) / 2 + 2,
                            (sw - 20) / 3 - 4, (sh - 20) / 2 - 4);
            SetColour(cr.get(), {0.55, 0.60, 0.68});
            cairo_fill(cr.get());
        }
    // The radius is larger than half the screen's height, so the ring reaches beyond it above and
    // below.
    const double cx = w / 2.0, cy = sy + sh / 2, r = sh * 0.62;
    SetColour(cr.get(), {0.90, 0.20, 0.18});
    cairo_set_line_width(cr.get(), 8);
    cairo_arc(cr.get(), cx, cy, r, 0, 2 * M_PI);
    cairo_stroke(cr.get());
    // 0.707 is about the cosine of 45 degrees, which puts both ends of the bar on the ring.
    cairo_move_to(cr.get(), cx - r * 0.707, cy - r * 0.707);
    cairo_line_to(cr.get(), cx + r * 0.707, cy + r * 0.707);
    cairo_stroke(cr.get());
    DrawText(cr.get(), "No Menu", h * 0.15, cx, h * 0.84, {1, 1, 1});
    return WritePicture(path, surface);
}

} // namespace

int main(int argc, char** argv)
{
    // The argument count must match exactly. Anything else falls through to the usage line and
    // counts as a failure, so a build step with a wrong call stops.
    if (argc == 4 && strcmp(argv[1], "template") == 0) return MakeTemplate(argv[2], argv[3]) ? 0 : 1;
    if (argc == 3 && strcmp(argv[1], "nonemenu") == 0) return MakeNoMenu(argv[2]) ? 0 : 1;
    fprintf(stderr, "usage: menutpl_gen template STYLE FOLDER | menutpl_gen nonemenu FILE.jpg\n");
    return 1;
}
