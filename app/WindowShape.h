// The shape of a skinned window: its background picture minus the key-coloured pixels.
#pragma once

#include <wx/image.h>
#include <wx/region.h>

// The key colour of skin backgrounds: pixels of exactly this colour lie outside the window.
constexpr unsigned char SHAPE_KEY_RED = 0xFF;
constexpr unsigned char SHAPE_KEY_GREEN = 0x00;
constexpr unsigned char SHAPE_KEY_BLUE = 0xFF;

// The region callback of VeskRegionErase: removes columns [first, end) of row from the wxRegion
// that context points to. Returns 0 (go on).
int StaticRegionCBack(void* context, int first, int end, int row);

// The rectangle (0, 0, width, height) minus every key-coloured pixel of the picture's part of that
// size, moved down by top; then the band (0, 0, bandWidth, top) added when top > 0. An invalid or
// too small picture leaves the rectangle whole.
wxRegion shape_FromBackground(wxImage const& background, int width, int height, int top = 0,
                              int bandWidth = 0);
