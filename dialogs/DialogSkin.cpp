/*
 * Reads numbers, rectangles, fonts and pictures from the current skin, looking g_skinInfo up on
 * each call so that a skin set later is picked up.
 */
#include "DialogSkin.h"

#include "Skin.h"

#include <wx/filename.h>

namespace
{

constexpr int kFontSizeDefault = 85; // points x 7
constexpr int kFontSizeDivisor = 7;
constexpr int kBoldAbove = 600;
constexpr int kLightBelow = 350;

} // namespace

int DialogSkin::Int(wxString const& key, int def) const
{
    return g_skinInfo ? g_skinInfo->GetInt(key, def, m_section) : def;
}

wxRect DialogSkin::Rect(wxString const& stem, wxRect const& def) const
{
    return wxRect(Int(stem + "_Left", def.x), Int(stem + "_Top", def.y), Int(stem + "_Width", def.width),
                  Int(stem + "_Height", def.height));
}

wxFont DialogSkin::Font(wxString const& prefix) const
{
    int const weight = Int(prefix + "FontWeight", 0);
    // Integer division: the default 85 / 7 gives 12 points.
    wxFontInfo info(Int(prefix + "FontSize", kFontSizeDefault) / kFontSizeDivisor);
    info.Italic(Int(prefix + "FontItatic", 0) != 0);
    // A missing weight reads as 0 and so gives a light font; 350 to 600 inclusive is normal.
    info.Weight(weight > kBoldAbove    ? wxFONTWEIGHT_BOLD
                : weight < kLightBelow ? wxFONTWEIGHT_LIGHT
                                       : wxFONTWEIGHT_NORMAL);
    return wxFont(info);
}

wxString DialogSkin::Picture(wxString const& name)
{
    return (g_skinInfo ? g_skinInfo->m_strSkinPath : wxString()) + name;
}

wxImage DialogSkin::LoadPicture(wxString const& name)
{
    wxImage picture;
    wxString const path = Picture(name);
    // The test comes first because LoadFile logs an error for a missing file.
    if (wxFileName::FileExists(path)) picture.LoadFile(path, wxBITMAP_TYPE_ANY);
    return picture;
}
