// The preview player's picture as the windows show it, and the position text under it.
#pragma once

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/string.h>

#include <cstdint>

// Bytes from one row of the player's picture to the next: width x 3 rounded up to 4.
constexpr int PreviewPitch(int width)
{
    return (width * 3 + 3) & ~3;
}

// Writes the width x height picture of BGR rows `pitch` bytes apart as packed RGB rows to out
// (width x height x 3 bytes).
void BgrRowsToRgb(unsigned char const* pixels, int width, int height, int pitch, unsigned char* out);

// The player's current picture (width and height as given to avp_init), copied under the
// player's picture lock; an invalid image when the player has no picture. With shownPos, also
// the picture's time (avp_get_shown_pos) read under the same lock.
wxImage CopyPreviewPicture(int width, int height, double* shownPos = nullptr);

// Replaces bitmap by the player's current picture; false (bitmap and shownPos kept) when there
// is none. With shownPos, also the picture's time as CopyPreviewPicture gives it.
bool UpdatePreviewBitmap(wxBitmap& bitmap, int width, int height, double* shownPos = nullptr);

// "HH:MM:SS" of whole seconds; hours are not wrapped (100 hours give "100:00:00").
wxString FormatPreviewClock(uint64_t seconds);
