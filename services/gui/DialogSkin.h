// Skin reads shared by the skinned windows: a section's keys, control rectangles from stems,
// fonts from prefixed keys, pictures of the current skin folder and the skinned buttons' pictures.
// GUI thread only.
#pragma once

#include <wx/colour.h>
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
    // prefix + "FontSize" (points x 7, default defaultSize), "FontItatic", "FontWeight" (default
    // 0): bold above 600, light below 350; the toolkit's default family, never underlined.
    wxFont Font(wxString const& prefix, int defaultSize = 85) const;

    // The current skin folder followed by name (which starts with "/"); just name without a skin.
    static wxString Picture(wxString const& name);
    // That picture, invalid when it is missing or does not load.
    static wxImage LoadPicture(wxString const& name);
    // The body colour of the windows without a background picture (SKIN_BODY_COLOUR).
    static wxColour BodyColour();

    // Gives the skinned button its four pictures and shows it.
    template <class Button>
    static void ShowButton(Button* button, wxString const& normal, wxString const& hover,
                           wxString const& pressed, wxString const& disabled)
    {
        button->SetImages(normal, hover, pressed, disabled);
        button->Show();
    }
    // The same with the skin's pictures stem + "1.png" (normal), "2.png" (hover), "4.png"
    // (pressed) and "3.png" (disabled); stem starts with "/".
    template <class Button> static void ShowStemButton(Button* button, wxString const& stem)
    {
        ShowButton(button, Picture(stem + "1.png"), Picture(stem + "2.png"), Picture(stem + "4.png"),
                   Picture(stem + "3.png"));
    }

  private:
    wxString m_section;
};
