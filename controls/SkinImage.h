// Loading the pictures of a skin for the custom controls. GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

// Loads a PNG file as a bitmap (with its mask or alpha). A missing or broken file gives an invalid
// bitmap and is reported on stderr once per path for the whole run; callers draw nothing for it.
wxBitmap LoadSkinBitmap(wxString const& path);

// A bitmap's width or height, 0 for an invalid bitmap.
int SkinBitmapWidth(wxBitmap const& bitmap);
int SkinBitmapHeight(wxBitmap const& bitmap);
