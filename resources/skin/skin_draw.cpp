/*
 * Turns the skin file's numbers into rectangles and draws cards, discs and buttons as PNG files
 * with cairo. ReadIni must run before the first Key, because the rectangle functions all look up
 * the map it fills. A button goes from SaveButton to ButtonPicture, which copies the background
 * with Crop, paints the face for the state and calls the glyph with colour and line style already
 * set; Save then writes the result. Makers from other source files enter a shared map during
 * static initialisation, and RunPictureMakers later calls them in name order.
 */
#include "skin_draw.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

namespace skin
{
namespace
{

// Kept only so that Key can name the file in its message.
std::string g_ini;
// Keys of the skin file by "section/key", read once.
std::map<std::string, std::string> g_keys;

// A function-local static is built on first use, so a registration in another source file can run
// before this file's own globals are initialised.
std::map<std::string, PictureMaker>& Makers()
{
    static std::map<std::string, PictureMaker> makers;
    return makers;
}

} // namespace

// A key that appears twice in a section keeps its last value. Spaces around names and values are
// kept, so they count in a lookup.
void ReadIni(std::string const& path)
{
    g_ini = path;
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        // Files with CRLF line ends would otherwise leave a carriage return on every value and
        // section line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // For "[Main]" the bracket is found at 5, so 4 characters from position 1 give "Main".
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        auto eq = line.find('=');
        // Splits at the first equals sign, so the value may contain more of them; a line without
        // one is skipped.
        if (eq != std::string::npos) g_keys[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
    }
}

// The number comes from atoi, so text that does not start with a number reads as 0.
int Key(char const* key, char const* section)
{
    auto found = g_keys.find(std::string(section) + "/" + key);
    if (found == g_keys.end()) {
        std::fprintf(stderr, "skin_gen: %s has no key %s\n", g_ini.c_str(), key);
        std::exit(1);
    }
    return std::atoi(found->second.c_str());
}

Rect ControlRect(std::string const& stem)
{
    return {Key((stem + "_Left").c_str()), Key((stem + "_Top").c_str()), Key((stem + "_Width").c_str()),
            Key((stem + "_Height").c_str())};
}

Rect WindowButtonRect(std::string const& stem)
{
    // The odd spelling is that of the keys in the skin file; changing it only here makes Key end
    // the program.
    return {Key((stem + "_left").c_str()), Key((stem + "_top").c_str()), Key((stem + "_width").c_str()),
            Key((stem + "_higth").c_str())};
}

Rect DrawingRect(std::string const& stem)
{
    return {Key((stem + "_left").c_str()), Key((stem + "_top").c_str()), Key((stem + "_width").c_str()),
            Key((stem + "_heigth").c_str())};
}

Surface NewSurface(int width, int height)
{
    // RGB24 has no alpha, so these pictures are opaque and start out black until painted. Callers
    // that need transparency create an ARGB32 surface themselves.
    return Surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
}

bool Save(cairo_surface_t* surface, std::string const& folder, std::string const& name)
{
    cairo_surface_flush(surface);
    std::string path = folder + "/" + name;
    if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "skin_gen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// A card: a white rounded panel with a soft shadow and a thin edge.
void Card(cairo_t* cr, double x, double y, double w, double h)
{
    // Three faint layers, widest first, add up to a shadow that is darkest next to the card. The
    // widest reaches 2 pixels past the sides, 1 above and 3 below, so callers need that much room
    // around the card.
    for (int i = 3; i >= 1; --i) {
        RoundedRect(cr, x - i + 1, y - i + 2, w + 2 * i - 2, h + 2 * i - 2, kCardRadius + i);
        SetColour(cr, {0.1, 0.2, 0.35}, 0.035);
        cairo_fill(cr);
    }
    // The half-pixel inset centres the one-pixel edge on whole pixels, which keeps it sharp at
    // integer positions.
    RoundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, kCardRadius);
    SetColour(cr, kCard);
    cairo_fill_preserve(cr);
    SetColour(cr, kCardEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// The disc logo: a silver disc with a blue ring.
void DiscLogo(cairo_t* cr, double cx, double cy, double r, bool onDark)
{
    // The gradient runs from upper left to lower right with its darkest stop in the middle, which
    // gives the metallic sheen.
    cairo_pattern_t* p = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.97, 0.98, 1.0);
    cairo_pattern_add_color_stop_rgb(p, 0.5, 0.70, 0.78, 0.90);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.93, 0.95, 0.99);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // With a line width of 0.12 r, the ring covers 0.49 r to 0.61 r.
    cairo_arc(cr, cx, cy, r * 0.55, 0, 2 * M_PI);
    SetColour(cr, kAccent, 0.55);
    cairo_set_line_width(cr, r * 0.12);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, r * 0.2, 0, 2 * M_PI);
    // The hole is painted, not cut out, so onDark has to match the background for it to look open.
    SetColour(cr, onDark ? kHeaderBottom : kBodyTop);
    cairo_fill(cr);
}

// A copy of the part of the background under r.
Surface Crop(cairo_surface_t* bg, Rect r)
{
    Surface s = NewSurface(r.w, r.h);
    cairo_t* cr = cairo_create(s.get());
    // The negative offset brings the background's pixel (r.x, r.y) to (0, 0) of the copy;
    // whole-number offsets copy pixels without blending.
    cairo_set_source_surface(cr, bg, -r.x, -r.y);
    cairo_paint(cr);
    cairo_destroy(cr);
    return s;
}

// One picture of a button: its face in the state, the glyph centred on it.
Surface ButtonPicture(cairo_surface_t* bg, Rect r, State state, Face face, Glyph const& glyph)
{
    Surface s = Crop(bg, r);
    cairo_t* cr = cairo_create(s.get());
    double inset = face == Face::Header ? 1.5 : 1.5;
    double radius = face == Face::Accent ? 12 : (face == Face::Header ? r.h / 2.0 - inset : 7);
    double w = r.w - 2 * inset, h = r.h - 2 * inset;
    Rgb ink = kInk;
    if (face == Face::Accent) {
        Rgb top = state == Pressed ? kAccentDark : (state == Hover ? Rgb{0.24, 0.56, 0.93} : kAccent);
        Rgb bottom = state == Pressed ? Rgb{0.08, 0.28, 0.56} : kAccentDark;
        // Equal ends turn the gradient into one flat grey.
        if (state == Disabled) top = bottom = {0.72, 0.77, 0.84};
        // The shadow is the face's shape one pixel lower, so only a thin strip shows below; the
        // 1.5 inset leaves room for it.
        RoundedRect(cr, inset, inset + 1, w, h, radius);
        SetColour(cr, {0.05, 0.15, 0.3}, state == Disabled ? 0.05 : 0.18);
        cairo_fill(cr);
        RoundedRect(cr, inset, inset, w, h, radius);
        VerticalGradient(cr, inset, inset + h, top, bottom);
        cairo_fill(cr);
        ink = {1, 1, 1};
    } else if (face == Face::Header) {
        // Normal and disabled header buttons get no face, so the header band shows through behind
        // the glyph.
        if (state == Hover || state == Pressed) {
            cairo_arc(cr, r.w / 2.0, r.h / 2.0, r.h / 2.0 - inset, 0, 2 * M_PI);
            SetColour(cr, {1, 1, 1}, state == Pressed ? 0.32 : 0.18);
            cairo_fill(cr);
        }
        ink = state == Disabled ? Rgb{0.45, 0.53, 0.65} : Rgb{0.93, 0.95, 0.98};
    } else {
        // A disabled tool button is just its pale glyph on the background.
        if (state != Disabled) {
            Rgb top =
                state == Pressed ? Rgb{0.84, 0.88, 0.93} : (state == Hover ? Rgb{0.93, 0.96, 1.0} : kBodyTop);
            Rgb bottom = state == Pressed ? Rgb{0.88, 0.91, 0.95}
                                          : (state == Hover ? Rgb{0.86, 0.91, 0.98} : kBodyBottom);
            RoundedRect(cr, inset + 0.5, inset + 0.5, w - 1, h - 1, radius);
            VerticalGradient(cr, inset, inset + h, top, bottom);
            cairo_fill_preserve(cr);
            SetColour(cr, state == Hover ? kAccent : (state == Pressed ? Rgb{0.55, 0.62, 0.72} : kCardEdge));
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
        ink = state == Disabled ? kInkDisabled : (state == Hover ? kAccentDark : kInk);
    }
    // The shorter side sets the size, so glyphs stay square on wide buttons: a 100 x 40 accent
    // button gets a 20-pixel glyph at (40, 10), or (41, 11) when pressed.
    double size = std::min(r.w, r.h) * (face == Face::Accent ? 0.5 : 0.56);
    double shift = state == Pressed ? 1 : 0;
    SetColour(cr, ink);
    // Strokes grow with the glyph but never get thinner than 1.6 pixels; size 27 gives 3, while
    // anything below 14.4 uses the minimum.
    cairo_set_line_width(cr, std::max(1.6, size / 9));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    glyph(cr, (r.w - size) / 2 + shift, (r.h - size) / 2 + shift, size);
    cairo_destroy(cr);
    return s;
}

// Glyphs, each within a box of size x size at (x, y).
void Plus(cairo_t* cr, double cx, double cy, double arm)
{
    // Takes its centre and half its width, not a box corner like the other glyphs; Film and Folder
    // add it as a badge.
    cairo_move_to(cr, cx - arm, cy);
    cairo_line_to(cr, cx + arm, cy);
    cairo_move_to(cr, cx, cy - arm);
    cairo_line_to(cr, cx, cy + arm);
    cairo_stroke(cr);
}

void Film(cairo_t* cr, double x, double y, double s)
{
    // The frame stops short of the box's right and bottom edges, where the plus ends exactly: 0.84
    // + 0.16 = 1.
    RoundedRect(cr, x, y + s * 0.12, s * 0.78, s * 0.66, s * 0.08);
    cairo_stroke(cr);
    for (int i = 0; i < 3; ++i) {
        cairo_rectangle(cr, x + s * (0.12 + i * 0.22), y + s * 0.2, s * 0.1, s * 0.08);
        cairo_rectangle(cr, x + s * (0.12 + i * 0.22), y + s * 0.62, s * 0.1, s * 0.08);
    }
    cairo_fill(cr);
    Plus(cr, x + s * 0.84, y + s * 0.84, s * 0.16);
}

void Folder(cairo_t* cr, double x, double y, double s)
{
    // The outline is left open at the lower right, so the plus stands in the gap without touching
    // it.
    cairo_move_to(cr, x + s * 0.84, y + s * 0.56);
    cairo_line_to(cr, x + s * 0.84, y + s * 0.32);
    cairo_line_to(cr, x + s * 0.42, y + s * 0.32);
    cairo_line_to(cr, x + s * 0.32, y + s * 0.18);
    cairo_line_to(cr, x + s * 0.02, y + s * 0.18);
    cairo_line_to(cr, x + s * 0.02, y + s * 0.82);
    cairo_line_to(cr, x + s * 0.6, y + s * 0.82);
    cairo_stroke(cr);
    Plus(cr, x + s * 0.84, y + s * 0.82, s * 0.16);
}

void Pencil(cairo_t* cr, double x, double y, double s)
{
    cairo_move_to(cr, x + s * 0.12, y + s * 0.88);
    cairo_line_to(cr, x + s * 0.18, y + s * 0.64);
    cairo_line_to(cr, x + s * 0.7, y + s * 0.12);
    cairo_line_to(cr, x + s * 0.88, y + s * 0.3);
    cairo_line_to(cr, x + s * 0.36, y + s * 0.82);
    cairo_close_path(cr);
    cairo_stroke(cr);
    // Both ends lie on the shaft's long edges, so this band must move with them.
    cairo_move_to(cr, x + s * 0.58, y + s * 0.24);
    cairo_line_to(cr, x + s * 0.76, y + s * 0.42);
    cairo_stroke(cr);
}

void Minus(cairo_t* cr, double x, double y, double s)
{
    cairo_arc(cr, x + s / 2, y + s / 2, s * 0.42, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_move_to(cr, x + s * 0.28, y + s / 2);
    cairo_line_to(cr, x + s * 0.72, y + s / 2);
    cairo_stroke(cr);
}

void Trash(cairo_t* cr, double x, double y, double s)
{
    // Lid, handle, can and ribs are separate sub-paths, drawn by the one stroke at the end.
    cairo_move_to(cr, x + s * 0.12, y + s * 0.22);
    cairo_line_to(cr, x + s * 0.88, y + s * 0.22);
    cairo_move_to(cr, x + s * 0.38, y + s * 0.22);
    cairo_line_to(cr, x + s * 0.4, y + s * 0.08);
    cairo_line_to(cr, x + s * 0.6, y + s * 0.08);
    cairo_line_to(cr, x + s * 0.62, y + s * 0.22);
    cairo_move_to(cr, x + s * 0.22, y + s * 0.3);
    cairo_line_to(cr, x + s * 0.28, y + s * 0.92);
    cairo_line_to(cr, x + s * 0.72, y + s * 0.92);
    cairo_line_to(cr, x + s * 0.78, y + s * 0.3);
    cairo_move_to(cr, x + s * 0.42, y + s * 0.42);
    cairo_line_to(cr, x + s * 0.42, y + s * 0.8);
    cairo_move_to(cr, x + s * 0.58, y + s * 0.42);
    cairo_line_to(cr, x + s * 0.58, y + s * 0.8);
    cairo_stroke(cr);
}

void Arrow(cairo_t* cr, double x, double y, double s, bool up)
{
    // The two directions mirror each other: the wings end 0.35 s behind the tip in both.
    double tip = up ? y + s * 0.1 : y + s * 0.9, tail = up ? y + s * 0.9 : y + s * 0.1;
    double wing = up ? y + s * 0.45 : y + s * 0.55;
    cairo_move_to(cr, x + s / 2, tail);
    cairo_line_to(cr, x + s / 2, tip);
    cairo_move_to(cr, x + s * 0.15, wing);
    cairo_line_to(cr, x + s / 2, tip);
    cairo_line_to(cr, x + s * 0.85, wing);
    cairo_stroke(cr);
}

void Rows(cairo_t* cr, double x, double y, double s, bool thumbnails)
{
    for (int i = 0; i < 3; ++i) {
        // Row centres fall at 0.16, 0.50 and 0.84 of the box.
        double ry = y + s * (0.16 + i * 0.34);
        if (thumbnails) {
            cairo_rectangle(cr, x + s * 0.05, ry - s * 0.1, s * 0.24, s * 0.2);
            cairo_fill(cr);
        } else {
            cairo_arc(cr, x + s * 0.14, ry, s * 0.06, 0, 2 * M_PI);
            cairo_fill(cr);
        }
        cairo_move_to(cr, x + s * 0.4, ry);
        cairo_line_to(cr, x + s * 0.95, ry);
        cairo_stroke(cr);
    }
}

void Play(cairo_t* cr, double x, double y, double s)
{
    cairo_move_to(cr, x + s * 0.24, y + s * 0.12);
    cairo_line_to(cr, x + s * 0.86, y + s * 0.5);
    cairo_line_to(cr, x + s * 0.24, y + s * 0.88);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void Pause(cairo_t* cr, double x, double y, double s)
{
    // Both bars share one path and one fill; RoundedRect begins its own sub-path, so no line
    // connects them.
    RoundedRect(cr, x + s * 0.2, y + s * 0.14, s * 0.2, s * 0.72, s * 0.04);
    RoundedRect(cr, x + s * 0.6, y + s * 0.14, s * 0.2, s * 0.72, s * 0.04);
    cairo_fill(cr);
}

void Stop(cairo_t* cr, double x, double y, double s)
{
    RoundedRect(cr, x + s * 0.18, y + s * 0.18, s * 0.64, s * 0.64, s * 0.08);
    cairo_fill(cr);
}

void Skip(cairo_t* cr, double x, double y, double s, bool forward)
{
    double dir = forward ? 1 : -1, cx = x + s / 2;
    cairo_move_to(cr, cx - dir * s * 0.34, y + s * 0.16);
    cairo_line_to(cr, cx + dir * s * 0.2, y + s * 0.5);
    cairo_line_to(cr, cx - dir * s * 0.34, y + s * 0.84);
    cairo_close_path(cr);
    cairo_fill(cr);
    // A rectangle starts at its left edge, so the mirrored bar needs its own offset: it spans 0.22
    // to 0.34 s on the side the triangle points to.
    cairo_rectangle(cr, forward ? cx + s * 0.22 : cx - s * 0.34, y + s * 0.16, s * 0.12, s * 0.68);
    cairo_fill(cr);
}

void Cross(cairo_t* cr, double x, double y, double s)
{
    cairo_move_to(cr, x + s * 0.2, y + s * 0.2);
    cairo_line_to(cr, x + s * 0.8, y + s * 0.8);
    cairo_move_to(cr, x + s * 0.8, y + s * 0.2);
    cairo_line_to(cr, x + s * 0.2, y + s * 0.8);
    cairo_stroke(cr);
}

void Dash(cairo_t* cr, double x, double y, double s)
{
    cairo_move_to(cr, x + s * 0.2, y + s * 0.62);
    cairo_line_to(cr, x + s * 0.8, y + s * 0.62);
    cairo_stroke(cr);
}

void BurnDisc(cairo_t* cr, double x, double y, double s)
{
    double cx = x + s / 2, cy = y + s / 2, r = s * 0.5;
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, r * 0.22, 0, 2 * M_PI);
    cairo_fill(cr);
    // Cairo's y axis points down, so these negative angles put the glint at the upper left.
    cairo_arc(cr, cx, cy, r * 0.62, -M_PI * 0.9, -M_PI * 0.45);
    cairo_stroke(cr);
}

// ButtonPicture calls its glyph unconditionally, and an empty std::function would throw, so a
// button without a glyph passes this.
void Nothing(cairo_t*, double, double, double) {}

bool SaveButton(cairo_surface_t* bg, std::string const& folder, std::string const& stem, Rect r, Face face,
                Glyph const& glyph, bool onlyDisabled)
{
    // The state's number becomes part of the file name, such as play1.png for Normal, so
    // renumbering State renames the pictures.
    for (State state : {Normal, Hover, Disabled, Pressed}) {
        // Writes just stem3.png, replacing one an earlier call made for the same stem; the order
        // of such calls matters.
        if (onlyDisabled && state != Disabled) continue;
        Surface s = ButtonPicture(bg, r, state, face, glyph);
        if (!Save(s.get(), folder, stem + std::to_string(static_cast<int>(state)) + ".png")) return false;
    }
    return true;
}

RegisterPictures::RegisterPictures(char const* name, PictureMaker make)
{
    // A second maker under the same name replaces the first, so names must be unique.
    Makers()[name] = make;
}

bool RunPictureMakers(std::string const& folder)
{
    // Stops at the first failure; pictures already written stay in the folder.
    for (auto const& [name, make] : Makers())
        if (!make(folder)) return false;
    return true;
}

} // namespace skin
