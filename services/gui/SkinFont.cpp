/*
 * Turns the font keys of a skin section into a wxFont. The skin_Font overloads all end in the one
 * taking SkinFontKeys, which reads numbers through g_skinInfo and has skin_FontSpec convert them.
 */
#include "SkinFont.h"

#include "Skin.h"

SkinFontSpec skin_FontSpec(int size, int italic, int underline, int weight)
{
    SkinFontSpec spec;
    // Integer division: the default size 80 gives 11 points.
    spec.pointSize = size / SKIN_FONT_SIZE_DIVISOR;
    spec.style = italic != 0 ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL;
    // Both bounds are exclusive: 601 is bold, 600 and 350 are normal, 349 is light, and so is the
    // default weight 0.
    spec.weight = weight > SKIN_FONT_BOLD_ABOVE    ? wxFONTWEIGHT_BOLD
                  : weight < SKIN_FONT_LIGHT_BELOW ? wxFONTWEIGHT_LIGHT
                                                   : wxFONTWEIGHT_NORMAL;
    spec.underlined = underline != 0;
    return spec;
}

wxFont skin_Font(wxString const& section)
{
    return skin_Font(section, SkinFontKeys{});
}

wxFont skin_Font(wxString const& section, SkinFontKeys const& keys)
{
    // Without a g_skinInfo each key takes its default.
    auto key = [&](wxString const& name, int def) {
        return g_skinInfo ? g_skinInfo->GetInt(keys.prefix + name, def, section) : def;
    };
    SkinFontSpec spec = skin_FontSpec(key("FontSize", keys.defaultSize), key(keys.italicKey, 0),
                                      keys.underlineKey.empty() ? 0 : key(keys.underlineKey, 0),
                                      key("FontWeight", SKIN_FONT_DEFAULT_WEIGHT));
    return wxFont(spec.pointSize, wxFONTFAMILY_DEFAULT, spec.style, spec.weight, spec.underlined);
}

wxFont skin_Font(wxString const& section, wxString const& prefix, int defaultSize)
{
    return skin_Font(section, SkinFontKeys{prefix, defaultSize, "FontItatic", wxString()});
}
