// The clip editor's pictures: its background, its buttons and the clip slider's parts.
#include "skin_draw.h"

#include <cmath>
#include <functional>
#include <string>

namespace
{

using namespace skin;

char const kSection[] = "MediaDialog";

int MediaKey(std::string const& key)
{
    return Key(key.c_str(), kSection);
}

// Appends the four capitalised endings, so "MediaDialog_Stop" reads MediaDialog_Stop_Left, _Top,
// _Width and _Height. Keys with other endings are read one by one, as MediaBackground does for the
// view and the picture.
Rect MediaRect(std::string const& stem)
{
    return {MediaKey(stem + "_Left"), MediaKey(stem + "_Top"), MediaKey(stem + "_Width"),
            MediaKey(stem + "_Height")};
}

// The clip slider's parts: the thumb over a thin track, the range marks under it.
constexpr int kThumbWidth = 12, kThumbHeight = 16;
constexpr int kTrackHeight = 6;
constexpr int kMarkWidth = 6, kMarkHeight = 8;
constexpr int kSpacerHeight = 2;

// An upward triangle with its tip at (3, 0) and its base along y = 8. It draws from the origin, so
// each mark needs a surface of its own.
void Marker(cairo_t* cr, Rgb colour)
{
    SetColour(cr, colour);
    cairo_move_to(cr, kMarkWidth / 2.0, 0);
    cairo_line_to(cr, kMarkWidth, kMarkHeight);
    cairo_line_to(cr, 0, kMarkHeight);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// Each context is destroyed before its surface is saved. The saves are chained, so the first
// failure skips the rest, while pictures already written stay in the folder.
bool SaveSliderPictures(std::string const& folder, int width)
{
    // One mark width comes off each end, so a slider 400 wide gets a track of 388 pixels.
    int const trackWidth = width - 2 * kMarkWidth;
    Surface track = NewSurface(trackWidth, kTrackHeight);
    cairo_t* cr = cairo_create(track.get());
    SetColour(cr, kBodyBottom);
    cairo_paint(cr);
    RoundedRect(cr, 0.5, 0.5, trackWidth - 1, kTrackHeight - 1, 2.5);
    SetColour(cr, {0.80, 0.83, 0.87});
    cairo_fill(cr);
    cairo_destroy(cr);

    // One column holds the whole strip, since the gradient changes only from top to bottom.
    Surface fill = NewSurface(1, kTrackHeight);
    cr = cairo_create(fill.get());
    VerticalGradient(cr, 0, kTrackHeight, {0.36, 0.70, 0.98}, kAccent);
    cairo_paint(cr);
    cairo_destroy(cr);

    Surface thumb = NewSurface(kThumbWidth, kThumbHeight);
    cr = cairo_create(thumb.get());
    RoundedRect(cr, 0.5, 0.5, kThumbWidth - 1, kThumbHeight - 1, 3);
    SetColour(cr, kCard);
    // Preserving the path lets the stroke below follow the same outline; a plain cairo_fill would
    // clear it and leave nothing to stroke.
    cairo_fill_preserve(cr);
    SetColour(cr, kAccentDark);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_destroy(cr);

    Surface begin = NewSurface(kMarkWidth, kMarkHeight), end = NewSurface(kMarkWidth, kMarkHeight),
            pending = NewSurface(kMarkWidth, kMarkHeight);
    cr = cairo_create(begin.get());
    Marker(cr, kAccentDark);
    cairo_destroy(cr);
    cr = cairo_create(end.get());
    Marker(cr, kAccentDark);
    cairo_destroy(cr);
    cr = cairo_create(pending.get());
    Marker(cr, {0.90, 0.45, 0.15});
    cairo_destroy(cr);

    Surface spacer = NewSurface(1, kSpacerHeight);
    return Save(track.get(), folder, "sliderfore.png") && Save(fill.get(), folder, "sliderfore-y.png") &&
           Save(thumb.get(), folder, "sliderblock.png") && Save(begin.get(), folder, "cut-begin.png") &&
           Save(end.get(), folder, "cut-end.png") && Save(pending.get(), folder, "cut-begin-x.png") &&
           Save(spacer.get(), folder, "snap.png");
}

Surface MediaBackground(int width, int height)
{
    Surface s = NewSurface(width, height);
    cairo_t* cr = cairo_create(s.get());
    VerticalGradient(cr, 0, height, kBodyTop, kBodyBottom);
    cairo_paint(cr);

    Rect view{MediaKey("MediaPlayViewWindow_left"), MediaKey("MediaPlayViewWindow_top"),
              MediaKey("MediaPlayViewWindow_width"), MediaKey("MediaPlayViewWindow_heigth")};
    Rect tools = MediaRect("MediaDialog_Previous");
    // The card reaches from 10 pixels above the view to 10 below the tool buttons. With view.y 50
    // and buttons at 400, 30 high, it starts at 40 and is 400 + 30 - 50 + 20 = 400 high, ending at
    // 440.
    Card(cr, view.x - 10, view.y - 10, view.w + 20, tools.y + tools.h - view.y + 20);
    RoundedRect(cr, view.x - 1, view.y - 1, view.w + 2, view.h + 2, 3);
    SetColour(cr, kScreen);
    cairo_fill(cr);
    DiscLogo(cr, view.x + view.w / 2.0, view.y + view.h / 2.0, 34, true);
    // Separators between the play, mark and picture groups.
    for (char const* stem : {"MediaDialog_SetBegin", "MediaDialog_SetTitle"}) {
        Rect b = MediaRect(stem);
        cairo_rectangle(cr, b.x - 10, b.y + 6, 1, b.h - 12);
        SetColour(cr, kCardEdge);
        cairo_fill(cr);
    }

    Rect picture{MediaKey("MediaTilePic_Left"), MediaKey("MediaTilePic_top"), MediaKey("MediaTilePic_width"),
                 MediaKey("MediaTilePic_heigth")};
    Rect list = MediaRect("MediaDialog_List");
    Rect del = MediaRect("MediaDialog_Delete");
    Card(cr, list.x - 10, picture.y - 10, list.w + 20, del.y + del.h - picture.y + 20);
    // The edge colour fills a rectangle one pixel larger on every side; the next fill covers its
    // middle and leaves a one-pixel frame.
    cairo_rectangle(cr, picture.x - 1, picture.y - 1, picture.w + 2, picture.h + 2);
    SetColour(cr, kCardEdge);
    cairo_fill(cr);
    cairo_rectangle(cr, picture.x, picture.y, picture.w, picture.h);
    SetColour(cr, kBodyTop);
    cairo_fill(cr);
    cairo_rectangle(cr, list.x, list.y - 8, list.w, 1);
    SetColour(cr, kCardEdge);
    cairo_fill(cr);
    cairo_destroy(cr);
    return s;
}

// The snapshot glyph: a camera.
void Camera(cairo_t* cr, double x, double y, double s)
{
    RoundedRect(cr, x + s * 0.08, y + s * 0.3, s * 0.84, s * 0.56, s * 0.08);
    cairo_rectangle(cr, x + s * 0.32, y + s * 0.18, s * 0.3, s * 0.14);
    cairo_fill(cr);
    // CLEAR erases the lens circle to transparent instead of painting it. The operator is part of
    // the context's state, so it goes back to OVER for whatever is drawn next.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_arc(cr, x + s * 0.5, y + s * 0.58, s * 0.17, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// The begin and end glyphs: a bracket with a triangle pointing into the range.
void Bracket(cairo_t* cr, double x, double y, double s, bool begin)
{
    // For x 0 and s 100, begin puts the bar at 20 to 30 and the triangle from 40 to its tip at 82;
    // end puts the bar at 72 to 82 and the triangle from 62 to its tip at 20.
    double const bx = begin ? x + s * 0.2 : x + s * 0.72;
    cairo_rectangle(cr, bx, y + s * 0.15, s * 0.1, s * 0.7);
    cairo_fill(cr);
    double const tip = begin ? x + s * 0.82 : x + s * 0.2, base = begin ? x + s * 0.4 : x + s * 0.62;
    cairo_move_to(cr, base, y + s * 0.28);
    cairo_line_to(cr, tip, y + s * 0.5);
    cairo_line_to(cr, base, y + s * 0.72);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The reset glyph: a circular arrow.
void Reset(cairo_t* cr, double x, double y, double s)
{
    cairo_set_line_width(cr, s * 0.12);
    cairo_arc(cr, x + s * 0.5, y + s * 0.52, s * 0.3, 0.6, 2 * M_PI - 0.3);
    cairo_stroke(cr);
    // The arrowhead sits on the arc's starting end, found from the same centre, radius and angle
    // 0.6, so these change together. The arc leaves a gap of 0.9 radians at the right.
    double const ax = x + s * 0.5 + s * 0.3 * std::cos(0.6), ay = y + s * 0.52 + s * 0.3 * std::sin(0.6);
    cairo_move_to(cr, ax + s * 0.14, ay - s * 0.04);
    cairo_line_to(cr, ax - s * 0.06, ay + s * 0.16);
    cairo_line_to(cr, ax - s * 0.1, ay - s * 0.1);
    cairo_close_path(cr);
    cairo_fill(cr);
}

bool SaveMediaPictures(std::string const& folder)
{
    Surface bg = MediaBackground(MediaKey("MediaDialog_Width"), MediaKey("MediaDialog_Height"));
    if (!Save(bg.get(), folder, "Edit-Menu-bg.png")) return false;
    cairo_surface_t* b = bg.get();
    using namespace std::placeholders;
    struct Button {
        char const* picture;
        Rect rect;
        Glyph glyph;
    };
    // std::bind fixes the last argument of Skip and Bracket, so that they fit the four arguments a
    // Glyph takes. Play and pause share the rectangle of MediaDialog_Start, so both are made for
    // the same spot.
    Button const buttons[] = {
        {"editprevious", MediaRect("MediaDialog_Previous"), std::bind(Skip, _1, _2, _3, _4, false)},
        {"editplay", MediaRect("MediaDialog_Start"), Play},
        {"editpause", MediaRect("MediaDialog_Start"), Pause},
        {"editstop", MediaRect("MediaDialog_Stop"), Stop},
        {"editnext", MediaRect("MediaDialog_Next"), std::bind(Skip, _1, _2, _3, _4, true)},
        {"begin", MediaRect("MediaDialog_SetBegin"), std::bind(Bracket, _1, _2, _3, _4, true)},
        {"end", MediaRect("MediaDialog_SetEnd"), std::bind(Bracket, _1, _2, _3, _4, false)},
        {"snapshot", MediaRect("MediaDialog_SetTitle"), Camera},
        {"reset", MediaRect("MediaDialog_Reset"), Reset},
        {"delete", MediaRect("MediaDialog_Delete"), Nothing},
    };
    for (Button const& button : buttons)
        if (!SaveButton(b, folder, button.picture, button.rect, Face::Tool, button.glyph)) return false;
    return SaveSliderPictures(folder, MediaKey("MediaDialog_Slider_Width"));
}

// At namespace scope this object is constructed during start-up, so the maker is registered
// without a call from this code.
const RegisterPictures kMediaPictures("media", SaveMediaPictures);

} // namespace
