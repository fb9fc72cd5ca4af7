/*
 * Decodes skin pictures from PNG files into bitmaps and measures them, so that an invalid bitmap
 * counts as 0 by 0.
 */
#include "SkinImage.h"

#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cstdio>
#include <set>

wxBitmap LoadSkinBitmap(wxString const& path)
{
    wxImage image;
    {
        wxLogNull quiet; // the toolkit's own message would be a dialog
        // A missing file leaves image invalid, just as a failed decode does, so both reach the
        // report below.
        if (wxFileExists(path)) image.LoadFile(path, wxBITMAP_TYPE_PNG);
    }
    if (image.IsOk()) return wxBitmap(image);
    static std::set<wxString> reported;
    if (reported.insert(path).second)
        std::fprintf(stderr, "skin picture missing or unreadable: %s\n", path.utf8_str().data());
    return wxBitmap();
}

int SkinBitmapWidth(wxBitmap const& bitmap)
{
    return bitmap.IsOk() ? bitmap.GetWidth() : 0;
}

int SkinBitmapHeight(wxBitmap const& bitmap)
{
    return bitmap.IsOk() ? bitmap.GetHeight() : 0;
}
