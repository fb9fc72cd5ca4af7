// Fonts of a skin section: FontSize (points x 7), FontItatic, FontUnderline, FontWeight. GUI thread.
#pragma once

#include <wx/font.h>
#include <wx/string.h>

struct SkinFontSpec {
    int pointSize;
    wxFontStyle style;
    wxFontWeight weight;
    bool underlined;
};

// Keys of a section that has none.
constexpr int SKIN_FONT_DEFAULT_SIZE = 80;
constexpr int SKIN_FONT_DEFAULT_WEIGHT = 0;
constexpr int SKIN_FONT_SIZE_DIVISOR = 7;
constexpr int SKIN_FONT_BOLD_ABOVE = 600;
constexpr int SKIN_FONT_LIGHT_BELOW = 350;

// size / 7 points (remainder dropped); bold above 600, light below 350, normal otherwise;
// italic and underlined when their keys are not 0.
SkinFontSpec skin_FontSpec(int size, int italic, int underline, int weight);

// The font of section of g_skinInfo (the toolkit's default family and encoding).
wxFont skin_Font(wxString const& section);
// The font of the keys prefix + "FontSize", "FontItatic", "FontWeight" of section (no underline
// key), with the size defaultSize when it is missing.
wxFont skin_Font(wxString const& section, wxString const& prefix, int defaultSize);

// The keys of a window's own font: prefix + "FontSize", prefix + italicKey, prefix +
// underlineKey and prefix + "FontWeight" (weight default 0, so a missing key gives light).
struct SkinFontKeys {
    wxString prefix; // "BurnFolderDialog_", "Message_", ...
    int defaultSize = SKIN_FONT_DEFAULT_SIZE;
    wxString italicKey = "FontItatic";       // one window spells it "FontItalic"
    wxString underlineKey = "FontUnderline"; // empty: never underlined
};
wxFont skin_Font(wxString const& section, SkinFontKeys const& keys);
