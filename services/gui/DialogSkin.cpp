/*
 * Reads layout numbers, fonts and pictures for one section of the current skin. The skin is looked
 * up at the time of the call and nothing is cached here, so a replaced skin shows at the next
 * read.
 */
#include "DialogSkin.h"

#include "Skin.h"
#include "SkinFont.h"

#include <wx/filename.h>

int DialogSkin::Int(wxString const& key, int def) const
{
    return g_skinInfo ? g_skinInfo->GetInt(key, def, m_section) : def;
}

wxRect DialogSkin::Rect(wxString const& stem, wxRect const& def) const
{
    return wxRect(Int(stem + "_Left", def.x), Int(stem + "_Top", def.y), Int(stem + "_Width", def.width),
                  Int(stem + "_Height", def.height));
}

wxFont DialogSkin::Font(wxString const& prefix, int defaultSize) const
{
    return skin_Font(m_section, prefix, defaultSize);
}

wxString DialogSkin::Picture(wxString const& name)
{
    return (g_skinInfo ? g_skinInfo->m_strSkinPath : wxString()) + name;
}

wxImage DialogSkin::LoadPicture(wxString const& name)
{
    wxImage picture;
    wxString const path = Picture(name);
    // The test keeps a missing picture from reaching LoadFile, which would log an error; picture
    // then stays invalid.
    if (wxFileName::FileExists(path)) picture.LoadFile(path, wxBITMAP_TYPE_ANY);
    return picture;
}

wxColour DialogSkin::BodyColour()
{
    return wxColour(SKIN_BODY_COLOUR[0], SKIN_BODY_COLOUR[1], SKIN_BODY_COLOUR[2]);
}
