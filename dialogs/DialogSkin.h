// Skin reads shared by the authoring dialogs: a section's keys, control rectangles from stems,
// fonts from prefixed keys and pictures of the current skin folder. GUI thread only.
#pragma once

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

// Defaults of a control rectangle whose keys are missing.
inline wxRect const kDialogDefaultRect{0, 0, 420, 306};

class DialogSkin
{
  public:
    explicit DialogSkin(wxString section) : m_section(std::move(section)) {}

    // The key of the section in g_skinInfo; def when missing or without a skin.
    int Int(wxString const& key, int def = 0) const;
    // stem + "_Left", "_Top", "_Width", "_Height", each defaulting to def's field.
    wxRect Rect(wxString const& stem, wxRect const& def = kDialogDefaultRect) const;
    wxPoint Position(wxString const& stem) const { return Rect(stem).GetPosition(); }
    // prefix + "FontSize" (points x 7, default 85), "FontItatic", "FontWeight" (default 0):
    // bold above 600, light below 350; the toolkit's default family, never underlined.
    wxFont Font(wxString const& prefix) const;

    // The current skin folder followed by name (which starts with "/").
    static wxString Picture(wxString const& name);
    // That picture, invalid when it is missing or does not load.
    static wxImage LoadPicture(wxString const& name);

  private:
    wxString m_section;
};
