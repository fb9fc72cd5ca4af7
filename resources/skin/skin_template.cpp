// The template chooser's background. The burn dialogs' folder button ("chgdir") is the one the
// menu editor's maker draws.
#include "skin_draw.h"

#include <cairo.h>

#include <string>

namespace
{

using namespace skin;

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

const RegisterPictures kTemplatePictures("template", SaveTemplateBackground);

} // namespace
