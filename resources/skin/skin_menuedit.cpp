// The pictures of the menu editor and the preferences: their backgrounds, the page buttons and
// the change-folder button the two windows share.
#include "skin_draw.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

using namespace skin;

constexpr int kTopBandHeight = 72; // the preferences' band behind the page buttons, pixels

Rect SectionRect(char const* stem, char const* section)
{
    std::string const s(stem);
    return {Key((s + "_Left").c_str(), section), Key((s + "_Top").c_str(), section),
            Key((s + "_Width").c_str(), section), Key((s + "_Height").c_str(), section)};
}

// background_edit.png: the preview on a dark screen card, the template list and the choices on
// white cards.
Surface MenuEditBackground()
{
    char const* const m = "MENUEDIT";
    int const width = Key("MenuEditDialog_Width", m), height = Key("MenuEditDialog_Height", m);
    Surface s = NewSurface(width, height);
    cairo_t* cr = cairo_create(s.get());
    VerticalGradient(cr, 0, height, kBodyTop, kBodyBottom);
    cairo_paint(cr);
    Rect view = SectionRect("MenuView", m);
    Card(cr, view.x - 8, view.y - 8, view.w + 16, view.h + 16);
    cairo_rectangle(cr, view.x, view.y, view.w, view.h);
    SetColour(cr, kScreen);
    cairo_fill(cr);
    Rect caption = SectionRect("Static_ChooseMenu", m);
    Rect list = SectionRect("List_Mennu", m);
    Card(cr, list.x - 8, caption.y - 8, list.w + 16, list.y + list.h - caption.y + 16);
    Rect topic = SectionRect("Static_Topic", m);
    Rect music = SectionRect("Text_Music", m);
    Rect button = SectionRect("Button_Music", m);
    double top = SectionRect("Text_Topic", m).y - 10;
    Card(cr, topic.x - 8, top, button.x + button.w - topic.x + 16, music.y + music.h + 10 - top);
    cairo_destroy(cr);
    return s;
}

// setting-topbg.png: a light band behind the page buttons, white below.
Surface PreferencesBackground()
{
    char const* const p = "Preferences";
    int const width = std::max(Key("Preferences_Dlg_Width", p), Key("Preferences_Dlg_Width_1", p));
    int const height = std::max(Key("Preferences_Dlg_Height", p), Key("Preferences_Dlg_Height_1", p));
    Surface s = NewSurface(width, height);
    cairo_t* cr = cairo_create(s.get());
    SetColour(cr, kCard);
    cairo_paint(cr);
    VerticalGradient(cr, 0, kTopBandHeight, kBodyTop, kBodyBottom);
    cairo_rectangle(cr, 0, 0, width, kTopBandHeight);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, kTopBandHeight, width, 1);
    SetColour(cr, kCardEdge);
    cairo_fill(cr);
    cairo_destroy(cr);
    return s;
}

// A gear of eight teeth.
void Gear(cairo_t* cr, double x, double y, double s)
{
    double const cx = x + s / 2, cy = y + s / 2;
    for (int i = 0; i < 8; ++i) {
        double a = i * M_PI / 4;
        cairo_move_to(cr, cx + std::cos(a) * s * 0.30, cy + std::sin(a) * s * 0.30);
        cairo_line_to(cr, cx + std::cos(a) * s * 0.48, cy + std::sin(a) * s * 0.48);
    }
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, s * 0.30, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, s * 0.11, 0, 2 * M_PI);
    cairo_fill(cr);
}

// A page button: NAME.png lies flat on the band, NAME_sel.png is a white tab with an accent line;
// the glyph sits at the left, the window draws the label beside it.
bool SavePageButton(cairo_surface_t* bg, std::string const& folder, char const* stem, std::string const& name,
                    Glyph const& glyph)
{
    Rect r = SectionRect(stem, "Preferences");
    for (bool selected : {false, true}) {
        Surface s = Crop(bg, r);
        cairo_t* cr = cairo_create(s.get());
        if (selected) {
            RoundedRect(cr, 0.5, 0.5, r.w - 1, r.h - 1, kCardRadius);
            SetColour(cr, kCard);
            cairo_fill_preserve(cr);
            SetColour(cr, kCardEdge);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            cairo_rectangle(cr, 10, r.h - 4, r.w - 20, 3);
            SetColour(cr, kAccent);
            cairo_fill(cr);
        }
        double const size = 22;
        SetColour(cr, selected ? kAccent : kInk);
        cairo_set_line_width(cr, 2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        glyph(cr, 12, (r.h - size) / 2, size);
        cairo_destroy(cr);
        if (!Save(s.get(), folder, name + (selected ? "_sel.png" : ".png"))) return false;
    }
    return true;
}

bool SaveMenuEditPictures(std::string const& folder)
{
    Surface edit = MenuEditBackground();
    if (!Save(edit.get(), folder, "background_edit.png")) return false;
    // The change-folder button, drawn over the white card it sits on in both windows.
    if (!SaveButton(edit.get(), folder, "chgdir", SectionRect("Button_Music", "MENUEDIT"), Face::Tool,
                    Folder))
        return false;

    Surface prefs = PreferencesBackground();
    if (!Save(prefs.get(), folder, "setting-topbg.png")) return false;
    using namespace std::placeholders;
    return SavePageButton(prefs.get(), folder, "Button_Ceneral", "s_general", Gear) &&
           SavePageButton(prefs.get(), folder, "Button_Video", "s_video", Film) &&
           SavePageButton(prefs.get(), folder, "Button_Menu", "s_menu",
                          std::bind(Rows, _1, _2, _3, _4, true));
}

const RegisterPictures kMenuEditPictures("menuedit", SaveMenuEditPictures);

} // namespace
