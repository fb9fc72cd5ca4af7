// Draws the pictures of the Default skin at build time from the positions of its skin.ini, so
// that only the drawing code and the layout live in the repository.
//
//   skin_gen SKIN.INI FOLDER   draws every picture the windows load from the skin into FOLDER
//
// Each window's pictures come from a maker of its own (skin_draw.h); this file holds the main
// window's. Buttons are drawn over the part of the background they cover, so they need no
// transparency. Exit 0 on success, 1 on failure (with a line on standard error).
#include "skin_draw.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace
{

using namespace skin;

constexpr int kCutMarkerWidth = 40; // the title list's image size, pixels
constexpr int kCutMarkerHeight = 30;
constexpr int kAboutWidth = 430;
constexpr int kAboutHeight = 250;
constexpr int kCapacityWidth = 236; // the capacity bar, pixels
constexpr int kCapacityHeight = 20;
constexpr int kMarkerWidth = 46; // the 4.7 / 8.5 GB marker at the bar's right end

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
        // Transparent but for the tick and the label: columns beyond the disc's size show through.
        Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kMarkerWidth, kCapacityHeight),
                  cairo_surface_destroy);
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

// The main window: its background, buttons, capacity bar, cut marker and about picture.
bool SaveMainPictures(std::string const& folder)
{
    Surface bg = Background(Key("MainDialog_Width_Region"), Key("MainDialog_Height_Region"));
    if (!Save(bg.get(), folder, "bg.png")) return false;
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
        if (!SaveButton(b, folder, button.picture, button.rect, button.face, button.glyph)) return false;
    // The max button shows the minimise button's disabled picture in every state; drawn here at
    // its own place so that it matches the background there.
    if (!SaveButton(b, folder, "minimize", WindowButtonRect("maxbutton"), Face::Header, Nothing, true))
        return false;

    if (!SaveCapacity(b, folder) || !SaveCutMarker(folder) || !SaveAbout(folder)) return false;
    return true;
}

const RegisterPictures kMainPictures("main", SaveMainPictures);

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: skin_gen SKIN.INI FOLDER\n");
        return 1;
    }
    ReadIni(argv[1]);
    return RunPictureMakers(argv[2]) ? 0 : 1;
}
