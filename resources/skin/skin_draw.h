// What the Default skin's picture makers share: the palette, the skin file's keys, the card and
// button faces, the glyphs, and the list of makers that skin_gen runs.
#pragma once

#include "cairo_draw.h"

#include <cairo.h>

#include <functional>
#include <string>

namespace skin
{

using namespace cairo_draw;

// The palette: a calm blue-grey window, white cards, one blue accent.
inline constexpr Rgb kHeaderTop{0.17, 0.29, 0.47};
inline constexpr Rgb kHeaderBottom{0.12, 0.22, 0.38};
inline constexpr Rgb kBodyTop{0.925, 0.941, 0.961};
inline constexpr Rgb kBodyBottom{0.878, 0.902, 0.933};
inline constexpr Rgb kCard{1.0, 1.0, 1.0};
inline constexpr Rgb kCardEdge{0.78, 0.82, 0.87};
inline constexpr Rgb kAccent{0.16, 0.47, 0.85};
inline constexpr Rgb kAccentDark{0.10, 0.35, 0.68};
inline constexpr Rgb kInk{0.22, 0.27, 0.34};
inline constexpr Rgb kInkDisabled{0.67, 0.70, 0.74};
inline constexpr Rgb kScreen{0.06, 0.08, 0.11};

inline constexpr int kHeaderHeight = 56;    // pixels of the dark title band at the top of bg.png
inline constexpr double kCornerRadius = 14; // pixels of the window's rounded lower corners
inline constexpr int kCardRadius = 8;       // pixels

// The skin file being drawn for, and its keys by "section/key".
void ReadIni(std::string const& path);
// The key's number; a missing key ends the generator with a message (exit 1).
int Key(char const* key, char const* section = "Main");

struct Rect {
    int x, y, w, h;
};

// The rectangles of the skin's three key spellings: _Left/_Top/_Width/_Height,
// _left/_top/_width/_higth and _left/_top/_width/_heigth.
Rect ControlRect(std::string const& stem);
Rect WindowButtonRect(std::string const& stem);
Rect DrawingRect(std::string const& stem);

Surface NewSurface(int width, int height);
// Writes folder/name as PNG; false (with a message) on failure.
bool Save(cairo_surface_t* surface, std::string const& folder, std::string const& name);
// A white rounded panel with a soft shadow and a thin edge.
void Card(cairo_t* cr, double x, double y, double w, double h);
// A silver disc with a blue ring centred on (cx, cy).
void DiscLogo(cairo_t* cr, double cx, double cy, double r, bool onDark);
// A copy of the part of bg under r.
Surface Crop(cairo_surface_t* bg, Rect r);

enum State { Normal = 1, Hover = 2, Disabled = 3, Pressed = 4 };

// Draws the glyph of a button into the box (x, y, size) in the colour already set.
using Glyph = std::function<void(cairo_t*, double x, double y, double size)>;

enum class Face { Tool, Accent, Header };

// One picture of a button: its face in the state, the glyph centred on it.
Surface ButtonPicture(cairo_surface_t* bg, Rect r, State state, Face face, Glyph const& glyph);
// stem1.png .. stem4.png (normal, hover, disabled, pressed) over the part of bg under r.
bool SaveButton(cairo_surface_t* bg, std::string const& folder, std::string const& stem, Rect r, Face face,
                Glyph const& glyph, bool onlyDisabled = false);

// Glyphs, each within a box of size x size at (x, y).
void Film(cairo_t* cr, double x, double y, double s);
void Folder(cairo_t* cr, double x, double y, double s);
void Pencil(cairo_t* cr, double x, double y, double s);
void Minus(cairo_t* cr, double x, double y, double s);
void Trash(cairo_t* cr, double x, double y, double s);
void Arrow(cairo_t* cr, double x, double y, double s, bool up);
void Rows(cairo_t* cr, double x, double y, double s, bool thumbnails);
void Play(cairo_t* cr, double x, double y, double s);
void Pause(cairo_t* cr, double x, double y, double s);
void Stop(cairo_t* cr, double x, double y, double s);
void Skip(cairo_t* cr, double x, double y, double s, bool forward);
void Cross(cairo_t* cr, double x, double y, double s);
void Dash(cairo_t* cr, double x, double y, double s);
void BurnDisc(cairo_t* cr, double x, double y, double s);
void Nothing(cairo_t*, double, double, double);

// A maker of one window's pictures into a folder; false (with a message) on failure.
using PictureMaker = bool (*)(std::string const& folder);

// Registers a maker at start-up; skin_gen runs every registered maker in name order:
//   const skin::RegisterPictures kWaitPictures("waitdlg", SaveWaitPictures);
struct RegisterPictures {
    RegisterPictures(char const* name, PictureMaker make);
};

// Runs every registered maker; false when one fails.
bool RunPictureMakers(std::string const& folder);

} // namespace skin
