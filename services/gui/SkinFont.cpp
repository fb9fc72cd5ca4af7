#include "SkinFont.h"

#include "Skin.h"

SkinFontSpec skin_FontSpec(int size, int italic, int underline, int weight)
{
    SkinFontSpec spec;
    spec.pointSize = size / SKIN_FONT_SIZE_DIVISOR;
    spec.style = italic != 0 ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL;
    spec.weight = weight > SKIN_FONT_BOLD_ABOVE    ? wxFONTWEIGHT_BOLD
                  : weight < SKIN_FONT_LIGHT_BELOW ? wxFONTWEIGHT_LIGHT
                                                   : wxFONTWEIGHT_NORMAL;
    spec.underlined = underline != 0;
    return spec;
}

wxFont skin_Font(wxString const& section)
{
    auto key = [&](char const* name, int def) {
        return g_skinInfo ? g_skinInfo->GetInt(name, def, section) : def;
    };
    SkinFontSpec spec = skin_FontSpec(key("FontSize", SKIN_FONT_DEFAULT_SIZE), key("FontItatic", 0),
                                      key("FontUnderline", 0), key("FontWeight", SKIN_FONT_DEFAULT_WEIGHT));
    return wxFont(spec.pointSize, wxFONTFAMILY_DEFAULT, spec.style, spec.weight, spec.underlined);
}

wxFont skin_Font(wxString const& section, wxString const& prefix, int defaultSize)
{
    auto key = [&](char const* name, int def) {
        return g_skinInfo ? g_skinInfo->GetInt(prefix + name, def, section) : def;
    };
    SkinFontSpec spec = skin_FontSpec(key("FontSize", defaultSize), key("FontItatic", 0), 0,
                                      key("FontWeight", SKIN_FONT_DEFAULT_WEIGHT));
    return wxFont(spec.pointSize, wxFONTFAMILY_DEFAULT, spec.style, spec.weight, spec.underlined);
}
