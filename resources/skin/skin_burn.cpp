// The pictures of the burn-folder and burn-image dialogs (the folder chooser's button, also used
// by other dialogs) and the template chooser's background.
#include "skin_draw.h"

#include <cairo.h>

#include <string>

namespace
{

using namespace skin;

// A closed folder, its tab at the upper left.
void ClosedFolder(cairo_t* cr, double x, double y, double s)
{
    cairo_move_to(cr, x + s * 0.04, y + s * 0.84);
    cairo_line_to(cr, x + s * 0.04, y + s * 0.16);
    cairo_line_to(cr, x + s * 0.38, y + s * 0.16);
    cairo_line_to(cr, x + s * 0.48, y + s * 0.3);
    cairo_line_to(cr, x + s * 0.96, y + s * 0.3);
    cairo_line_to(cr, x + s * 0.96, y + s * 0.84);
    cairo_close_path(cr);
    cairo_stroke(cr);
    cairo_move_to(cr, x + s * 0.04, y + s * 0.42);
    cairo_line_to(cr, x + s * 0.96, y + s * 0.42);
    cairo_stroke(cr);
}

// The burn dialogs have no background picture: their body colour lies under the button.
Surface Body(int width, int height)
{
    Surface s = NewSurface(width, height);
    cairo_t* cr = cairo_create(s.get());
    SetColour(cr, kBodyTop);
    cairo_paint(cr);
    cairo_destroy(cr);
    return s;
}

// background.png of the template chooser: the body with a header band and a card for the list.
bool SaveTemplateBackground(std::string const& folder)
{
    int const w = Key("TemplateDialog_Width", "TemplateMenu"),
              h = Key("TemplateDialog_Height", "TemplateMenu");
    constexpr int kBand = 8; // pixels of the dark band at the top
    Surface s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s.get());
    VerticalGradient(cr, 0, h, kBodyTop, kBodyBottom);
    cairo_paint(cr);
    VerticalGradient(cr, 0, kBand, kHeaderTop, kHeaderBottom);
    cairo_rectangle(cr, 0, 0, w, kBand);
    cairo_fill(cr);
    Card(cr, 12, kBand + 12, w - 24, h - kBand - 24);
    cairo_destroy(cr);
    return Save(s.get(), folder, "background.png");
}

bool SaveBurnPictures(std::string const& folder)
{
    Rect button{0, 0, Key("Button_DVDSrc_Width", "BurnFolderDialog"),
                Key("Button_DVDSrc_Height", "BurnFolderDialog")};
    Surface body = Body(button.w, button.h);
    if (!SaveButton(body.get(), folder, "chgdir", button, Face::Tool, ClosedFolder)) return false;
    return SaveTemplateBackground(folder);
}

const RegisterPictures kBurnPictures("burn", SaveBurnPictures);

} // namespace
