// Draws the pictures of the Default skin at build time from the positions of its skin.ini, so
// that only the drawing code and the layout live in the repository.
//
//   skin_gen SKIN.INI FOLDER   draws every picture the windows load from the skin into FOLDER
//
// Buttons are drawn over the part of the background they cover, so they need no transparency.
// Exit 0 on success, 1 on failure (with a line on standard error).
#include "cairo_draw.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace
{

using namespace cairo_draw;


// The palette: a calm blue-grey window, white cards, one blue accent.
constexpr Rgb kHeaderTop{0.17, 0.29, 0.47};
constexpr Rgb kHeaderBottom{0.12, 0.22, 0.38};
constexpr Rgb kBodyTop{0.925, 0.941, 0.961};
constexpr Rgb kBodyBottom{0.878, 0.902, 0.933};
constexpr Rgb kCard{1.0, 1.0, 1.0};
constexpr Rgb kCardEdge{0.78, 0.82, 0.87};
constexpr Rgb kAccent{0.16, 0.47, 0.85};
constexpr Rgb kAccentDark{0.10, 0.35, 0.68};
constexpr Rgb kInk{0.22, 0.27, 0.34};
constexpr Rgb kInkDisabled{0.67, 0.70, 0.74};
constexpr Rgb kScreen{0.06, 0.08, 0.11};

constexpr int kHeaderHeight = 56;    // pixels of the dark title band at the top of bg.png
constexpr double kCornerRadius = 14; // pixels of the window's rounded lower corners
constexpr int kCardRadius = 8;       // pixels
constexpr int kCutMarkerWidth = 40;  // the title list's image size, pixels
constexpr int kCutMarkerHeight = 30;
constexpr int kAboutWidth = 430;
constexpr int kAboutHeight = 250;
constexpr int kCapacityWidth = 236; // the capacity bar, pixels
constexpr int kCapacityHeight = 20;
constexpr int kMarkerWidth = 46; // the 4.7 / 8.5 GB marker at the bar's right end

std::string g_ini;
// Keys of the skin file by "section/key", read once.
std::map<std::string, std::string> g_keys;

void ReadIni(std::string const& path)
{
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        auto eq = line.find('=');
        if (eq != std::string::npos) g_keys[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
    }
}

int Key(char const* key, char const* section = "Main")
{
    auto found = g_keys.find(std::string(section) + "/" + key);
    if (found == g_keys.end()) {
        std::fprintf(stderr, "skin_gen: %s has no key %s\n", g_ini.c_str(), key);
        std::exit(1);
    }
    return std::atoi(found->second.c_str());
}

struct Rect {
    int x, y, w, h;
};

Rect ControlRect(std::string const& stem)
{
    return {Key((stem + "_Left").c_str()), Key((stem + "_Top").c_str()), Key((stem + "_Width").c_str()),
            Key((stem + "_Height").c_str())};
}

Rect WindowButtonRect(std::string const& stem)
{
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
    for (int i = 3; i >= 1; --i) {
        RoundedRect(cr, x - i + 1, y - i + 2, w + 2 * i - 2, h + 2 * i - 2, kCardRadius + i);
        SetColour(cr, {0.1, 0.2, 0.35}, 0.035);
        cairo_fill(cr);
    }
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
    cairo_pattern_t* p = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.97, 0.98, 1.0);
    cairo_pattern_add_color_stop_rgb(p, 0.5, 0.70, 0.78, 0.90);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.93, 0.95, 0.99);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_arc(cr, cx, cy, r * 0.55, 0, 2 * M_PI);
    SetColour(cr, kAccent, 0.55);
    cairo_set_line_width(cr, r * 0.12);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, r * 0.2, 0, 2 * M_PI);
    SetColour(cr, onDark ? kHeaderBottom : kBodyTop);
    cairo_fill(cr);
}

// bg.png: the header band, the body, the cards behind the list, the preview and the disc row;
// FF00FF outside the rounded lower corners, cut without anti-aliasing.
Surface Background(int width, int height)
{
    Surface s = NewSurface(width, height);
    cairo_t* cr = cairo_create(s.get());
    VerticalGradient(cr, 0, height, kBodyTop, kBodyBottom);
    cairo_paint(cr);
    VerticalGradient(cr, 0, kHeaderHeight, kHeaderTop, kHeaderBottom);
    cairo_rectangle(cr, 0, 0, width, kHeaderHeight);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, kHeaderHeight, width, 1);
    SetColour(cr, {0.07, 0.14, 0.26});
    cairo_fill(cr);
    DiscLogo(cr, 38, 28, 17, true);

    Rect list = ControlRect("ListCtrl");
    Rect tools = ControlRect("Button_AddFile");
    Card(cr, list.x - 8, list.y - 8, list.w + 16, tools.y + tools.h - list.y + 16);
    // Thin separators between the groups of the tool row.
    for (char const* stem : {"Button_Edit", "Button_Up"}) {
        Rect b = ControlRect(stem);
        cairo_rectangle(cr, b.x - 9, b.y + 6, 1, b.h - 12);
        SetColour(cr, kCardEdge);
        cairo_fill(cr);
    }

    Rect view = DrawingRect("PlayViewWindow");
    Rect menuEdit = ControlRect("Button_MenuEdit");
    Card(cr, view.x - 8, view.y - 8, view.w + 16, menuEdit.y + menuEdit.h - view.y + 16);
    RoundedRect(cr, view.x - 1, view.y - 1, view.w + 2, view.h + 2, 3);
    SetColour(cr, kScreen);
    cairo_fill(cr);
    DiscLogo(cr, view.x + view.w / 2.0, view.y + view.h / 2.0, 26, true);
    Rect menuLabel = ControlRect("Static_Menu");
    cairo_rectangle(cr, view.x, menuLabel.y - 8, view.w, 1);
    SetColour(cr, kCardEdge);
    cairo_fill(cr);
    Rect menuView = DrawingRect("MenuViewWindow");
    cairo_rectangle(cr, menuView.x - 1, menuView.y - 1, menuView.w + 2, menuView.h + 2);
    SetColour(cr, kCardEdge);
    cairo_fill(cr);

    Rect dst = ControlRect("Static_Dst");
    Rect burn = ControlRect("Button_Burn");
    Card(cr, 16, dst.y - 20, width - 32, burn.y + burn.h - dst.y + 28);
    cairo_destroy(cr);

    // The cut: pixels outside the rounded lower corners become the key colour, the others never are.
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            double cy = height - kCornerRadius;
            double cx = x < kCornerRadius ? kCornerRadius : width - kCornerRadius;
            bool inCorner = y >= cy && (x < kCornerRadius || x >= width - kCornerRadius);
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (inCorner && dx * dx + dy * dy > kCornerRadius * kCornerRadius)
                row[x] = 0xFF00FF;
            else if ((row[x] & 0xFFFFFF) == 0xFF00FF)
                row[x] = 0xFE00FF;
        }
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

// A copy of the part of the background under r.
Surface Crop(cairo_surface_t* bg, Rect r)
{
    Surface s = NewSurface(r.w, r.h);
    cairo_t* cr = cairo_create(s.get());
    cairo_set_source_surface(cr, bg, -r.x, -r.y);
    cairo_paint(cr);
    cairo_destroy(cr);
    return s;
}

enum State { Normal = 1, Hover = 2, Disabled = 3, Pressed = 4 };

// Draws the glyph of a button into the box (x, y, size) in the colour already set.
using Glyph = std::function<void(cairo_t*, double x, double y, double size)>;

enum class Face { Tool, Accent, Header };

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
        if (state == Disabled) top = bottom = {0.72, 0.77, 0.84};
        RoundedRect(cr, inset, inset + 1, w, h, radius);
        SetColour(cr, {0.05, 0.15, 0.3}, state == Disabled ? 0.05 : 0.18);
        cairo_fill(cr);
        RoundedRect(cr, inset, inset, w, h, radius);
        VerticalGradient(cr, inset, inset + h, top, bottom);
        cairo_fill(cr);
        ink = {1, 1, 1};
    } else if (face == Face::Header) {
        if (state == Hover || state == Pressed) {
            cairo_arc(cr, r.w / 2.0, r.h / 2.0, r.h / 2.0 - inset, 0, 2 * M_PI);
            SetColour(cr, {1, 1, 1}, state == Pressed ? 0.32 : 0.18);
            cairo_fill(cr);
        }
        ink = state == Disabled ? Rgb{0.45, 0.53, 0.65} : Rgb{0.93, 0.95, 0.98};
    } else {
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
    double size = std::min(r.w, r.h) * (face == Face::Accent ? 0.5 : 0.56);
    double shift = state == Pressed ? 1 : 0;
    SetColour(cr, ink);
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
    cairo_move_to(cr, cx - arm, cy);
    cairo_line_to(cr, cx + arm, cy);
    cairo_move_to(cr, cx, cy - arm);
    cairo_line_to(cr, cx, cy + arm);
    cairo_stroke(cr);
}

void Film(cairo_t* cr, double x, double y, double s)
{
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
    cairo_arc(cr, cx, cy, r * 0.62, -M_PI * 0.9, -M_PI * 0.45);
    cairo_stroke(cr);
}

void Nothing(cairo_t*, double, double, double) {}

bool SaveButton(cairo_surface_t* bg, std::string const& folder, std::string const& stem, Rect r, Face face,
                Glyph const& glyph, bool onlyDisabled = false)
{
    for (State state : {Normal, Hover, Disabled, Pressed}) {
        if (onlyDisabled && state != Disabled) continue;
        Surface s = ButtonPicture(bg, r, state, face, glyph);
        if (!Save(s.get(), folder, stem + std::to_string(static_cast<int>(state)) + ".png")) return false;
    }
    return true;
}

// The capacity bar: its frame (capacity.png), the two tiles of one column and the size markers.
bool SaveCapacity(cairo_surface_t* bg, std::string const& folder)
{
    Rect bar{Key("VeskGauge_Gauge_Left"), Key("VeskGauge_Gauge_Top"), kCapacityWidth, kCapacityHeight};
    Surface frame = Crop(bg, bar);
    cairo_t* cr = cairo_create(frame.get());
    RoundedRect(cr, 0.5, 0.5, bar.w - 1, bar.h - 1, bar.h / 2.0 - 1);
    SetColour(cr, {0.90, 0.92, 0.95});
    cairo_fill_preserve(cr);
    SetColour(cr, kCardEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_destroy(cr);
    if (!Save(frame.get(), folder, "capacity.png")) return false;

    auto tile = [&](Rgb top, Rgb bottom, char const* name) {
        Surface s = NewSurface(1, kCapacityHeight);
        cairo_t* c = cairo_create(s.get());
        cairo_set_source_surface(c, frame.get(), -bar.w / 2.0, 0);
        cairo_paint(c);
        cairo_rectangle(c, 0, 3, 1, kCapacityHeight - 6);
        VerticalGradient(c, 3, kCapacityHeight - 3, top, bottom);
        cairo_fill(c);
        cairo_destroy(c);
        return Save(s.get(), folder, name);
    };
    if (!tile({0.36, 0.70, 0.98}, kAccent, "capacity_nor.png")) return false;
    if (!tile({0.98, 0.52, 0.42}, {0.84, 0.24, 0.20}, "capacity_over.png")) return false;

    for (auto [name, text] : {std::pair{"4700.png", "4.7"}, std::pair{"8500.png", "8.5"}}) {
        Rect r{bar.x + bar.w - kMarkerWidth, bar.y, kMarkerWidth, kCapacityHeight};
        Surface s = Crop(frame.get(), {bar.w - kMarkerWidth, 0, kMarkerWidth, kCapacityHeight});
        cairo_t* c = cairo_create(s.get());
        cairo_rectangle(c, 0, 3, 1, kCapacityHeight - 6);
        SetColour(c, {0.55, 0.60, 0.68});
        cairo_fill(c);
        cairo_select_font_face(c, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(c, 10);
        std::string label = std::string(text) + "G";
        cairo_text_extents_t ext;
        cairo_text_extents(c, label.c_str(), &ext);
        cairo_move_to(c, (r.w - ext.width) / 2 - ext.x_bearing + 1, (r.h - ext.height) / 2 - ext.y_bearing);
        SetColour(c, kInk);
        cairo_show_text(c, label.c_str());
        cairo_destroy(c);
        if (!Save(s.get(), folder, name)) return false;
    }
    return true;
}

// The cut marker of the title list: scissors on a light tile.
bool SaveCutMarker(std::string const& folder)
{
    Surface s = NewSurface(kCutMarkerWidth, kCutMarkerHeight);
    cairo_t* cr = cairo_create(s.get());
    SetColour(cr, kCard);
    cairo_paint(cr);
    SetColour(cr, kAccent);
    cairo_set_line_width(cr, 1.8);
    double cx = kCutMarkerWidth / 2.0, cy = kCutMarkerHeight / 2.0;
    cairo_arc(cr, cx - 6, cy + 7, 3.5, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_arc(cr, cx + 6, cy + 7, 3.5, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - 4, cy + 4);
    cairo_line_to(cr, cx + 5, cy - 10);
    cairo_move_to(cr, cx + 4, cy + 4);
    cairo_line_to(cr, cx - 5, cy - 10);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return Save(s.get(), folder, "cuted.png");
}

// The about dialog's background: a light card with the logo at the left.
bool SaveAbout(std::string const& folder)
{
    Surface s = NewSurface(kAboutWidth, kAboutHeight);
    cairo_t* cr = cairo_create(s.get());
    VerticalGradient(cr, 0, kAboutHeight, {0.98, 0.985, 0.995}, kBodyTop);
    cairo_paint(cr);
    VerticalGradient(cr, 0, 6, kHeaderTop, kHeaderBottom);
    cairo_rectangle(cr, 0, 0, kAboutWidth, 6);
    cairo_fill(cr);
    DiscLogo(cr, 78, 112, 46, false);
    cairo_destroy(cr);
    return Save(s.get(), folder, "aboutdlg.png");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: skin_gen SKIN.INI FOLDER\n");
        return 1;
    }
    g_ini = argv[1];
    ReadIni(g_ini);
    std::string folder = argv[2];

    Surface bg = Background(Key("MainDialog_Width_Region"), Key("MainDialog_Height_Region"));
    if (!Save(bg.get(), folder, "bg.png")) return 1;
    cairo_surface_t* b = bg.get();

    using namespace std::placeholders;
    struct Button {
        char const* picture;
        Rect rect;
        Face face;
        Glyph glyph;
    };
    Button const buttons[] = {
        {"addvideo", ControlRect("Button_AddFile"), Face::Tool, Film},
        {"addfolder", ControlRect("Button_AddFolder"), Face::Tool, Folder},
        {"edit", ControlRect("Button_Edit"), Face::Tool, Pencil},
        {"del", ControlRect("Button_Delete"), Face::Tool, Minus},
        {"clear", ControlRect("Button_Clear"), Face::Tool, Trash},
        {"up", ControlRect("Button_Up"), Face::Tool, std::bind(Arrow, _1, _2, _3, _4, true)},
        {"down", ControlRect("Button_Down"), Face::Tool, std::bind(Arrow, _1, _2, _3, _4, false)},
        {"normalview", ControlRect("Button_Model"), Face::Tool, std::bind(Rows, _1, _2, _3, _4, false)},
        {"fileview", ControlRect("Button_Model"), Face::Tool, std::bind(Rows, _1, _2, _3, _4, true)},
        {"previous", ControlRect("Button_Previous"), Face::Tool, std::bind(Skip, _1, _2, _3, _4, false)},
        {"play", ControlRect("Button_StartView"), Face::Tool, Play},
        {"pause", ControlRect("Button_StartView"), Face::Tool, Pause},
        {"stop", ControlRect("Button_StopView"), Face::Tool, Stop},
        {"next", ControlRect("Button_Next"), Face::Tool, std::bind(Skip, _1, _2, _3, _4, true)},
        {"editmenu", ControlRect("Button_MenuEdit"), Face::Tool, Nothing},
        {"burn", ControlRect("Button_Burn"), Face::Accent, BurnDisc},
        {"close", WindowButtonRect("closebutton"), Face::Header, Cross},
        {"minimize", WindowButtonRect("minbutton"), Face::Header, Dash},
    };
    for (Button const& button : buttons)
        if (!SaveButton(b, folder, button.picture, button.rect, button.face, button.glyph)) return 1;
    // The max button shows the minimise button's disabled picture in every state; drawn here at
    // its own place so that it matches the background there.
    if (!SaveButton(b, folder, "minimize", WindowButtonRect("maxbutton"), Face::Header, Nothing, true))
        return 1;

    if (!SaveCapacity(b, folder) || !SaveCutMarker(folder) || !SaveAbout(folder)) return 1;
    return 0;
}
