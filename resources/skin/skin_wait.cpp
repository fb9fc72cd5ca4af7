// The wait-for-disc dialog's pictures: its background (waitdlg.png) and the faces of its Retry
// and Cancel buttons (waitretry1-4.png, waitcancel1-4.png), drawn over the background they cover.
#include "skin_draw.h"

#include <string>

namespace
{

using namespace skin;

constexpr char kSection[] = "PopUp";
constexpr int kBandHeight = 6;  // pixels of the accent band at the top
constexpr int kCardMargin = 16; // pixels of card around the rows
constexpr int kRowHeight = 24;  // pixels between two rows

int PopUp(char const* key)
{
    return Key(key, kSection);
}

Rect ButtonRect(char const* stem)
{
    std::string const s = stem;
    return {PopUp((s + "X").c_str()), PopUp((s + "Y").c_str()), PopUp((s + "W").c_str()),
            PopUp((s + "H").c_str())};
}

// The light body, the accent band, the logo beside the status text and a card behind the four
// label and value rows, with thin lines between the rows.
Surface Background(int width, int height)
{
    Surface s = NewSurface(width, height);
    cairo_t* cr = cairo_create(s.get());
    VerticalGradient(cr, 0, height, {0.98, 0.985, 0.995}, kBodyBottom);
    cairo_paint(cr);
    VerticalGradient(cr, 0, kBandHeight, kHeaderTop, kHeaderBottom);
    cairo_rectangle(cr, 0, 0, width, kBandHeight);
    cairo_fill(cr);

    int const statusX = PopUp("WaitDlgTextDiscInputX");
    int const statusY = PopUp("WaitDlgTextDiscInputY");
    double const logoRadius = (statusX - kCardMargin) / 2.0 - 4;
    DiscLogo(cr, kCardMargin + logoRadius, statusY + logoRadius - 2, logoRadius, false);

    int const top = PopUp("WaitDlgTextDiscKindNeedNY");
    int const bottom = PopUp("WaitDlgTextSizeLeftNY") + kRowHeight;
    int const left = PopUp("WaitDlgTextDiscKindNeedNX");
    Card(cr, left - kCardMargin, top - kCardMargin / 2.0 - 4, width - 2 * (left - kCardMargin),
         bottom - top + kCardMargin / 2.0);
    SetColour(cr, kCardEdge);
    for (char const* key : {"WaitDlgTextDiscKindCurNY", "WaitDlgTextSizeNeedNY", "WaitDlgTextSizeLeftNY"}) {
        cairo_rectangle(cr, left, PopUp(key) - 5, width - 2 * left, 1);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return s;
}

bool SaveWaitPictures(std::string const& folder)
{
    Surface bg = Background(PopUp("WaitDlgSizeW"), PopUp("WaitDlgSizeH"));
    if (!Save(bg.get(), folder, "waitdlg.png")) return false;
    return SaveButton(bg.get(), folder, "waitretry", ButtonRect("WaitDlgRetryBtn"), Face::Tool, Nothing) &&
           SaveButton(bg.get(), folder, "waitcancel", ButtonRect("WaitDlgCancelBtn"), Face::Tool, Nothing);
}

const RegisterPictures kWaitPictures("waitdlg", SaveWaitPictures);

} // namespace
