/*
 * Reads the loaded skin's entries and turns them into rectangles, paths and fonts for the disc
 * windows. All numbers pass through DiscSkinInt, so without a skin the rectangles and fonts fall
 * back to their defaults by themselves.
 */
#include "DiscSkin.h"

#include "AButton.h"
#include "Skin.h"

#include <wx/window.h>

namespace
{

constexpr int kFontSizeDivisor = 7; // skin font sizes are points x 7
constexpr int kBoldAbove = 600;
constexpr int kLightBelow = 350;

} // namespace

int DiscSkinInt(char const* section, wxString const& key, int def)
{
    return g_skinInfo ? g_skinInfo->GetInt(key, def, section) : def;
}

wxRect DiscSkinRect(char const* section, wxString const& stem, wxRect const& def)
{
    return wxRect(DiscSkinInt(section, stem + "_Left", def.x), DiscSkinInt(section, stem + "_Top", def.y),
                  DiscSkinInt(section, stem + "_Width", def.width),
                  DiscSkinInt(section, stem + "_Height", def.height));
}

wxString DiscSkinFile(wxString const& name)
{
    return (g_skinInfo ? g_skinInfo->m_strSkinPath : wxString()) + name;
}

wxFont DiscSkinFont(char const* section, wxString const& prefix, int defaultSize, bool underline)
{
    int const weight = DiscSkinInt(section, prefix + "FontWeight", 0);
    // The integer division drops the remainder: a stored 85 gives 85 / 7 = 12 points.
    wxFontInfo info(DiscSkinInt(section, prefix + "FontSize", defaultSize) / kFontSizeDivisor);
    info.Italic(DiscSkinInt(section, prefix + "FontItatic", 0) != 0);
    info.Underlined(underline && DiscSkinInt(section, prefix + "FontUnderline", 0) != 0);
    // Both limits are exclusive, so 350 and 600 still give the normal weight. A missing key reads
    // as 0, which is below 350 and gives the light one.
    info.Weight(weight > kBoldAbove    ? wxFONTWEIGHT_BOLD
                : weight < kLightBelow ? wxFONTWEIGHT_LIGHT
                                       : wxFONTWEIGHT_NORMAL);
    return wxFont(info);
}

wxColour DiscPanelColour()
{
    return wxColour(236, 240, 245);
}

void DiscButtonImages(AButton* button, wxString const& normal, wxString const& hover, wxString const& pressed,
                      wxString const& disabled)
{
    button->SetImages(normal, hover, pressed, disabled);
    button->Show();
}

void DiscFixClientSize(wxWindow* window, wxSize size)
{
    window->SetClientSize(size);
    // Only showing sets the size again, hiding does not. Skip passes the event on to the window's
    // other handlers.
    window->Bind(wxEVT_SHOW, [window, size](wxShowEvent& event) {
        if (event.IsShown()) window->SetClientSize(size);
        event.Skip();
    });
}
