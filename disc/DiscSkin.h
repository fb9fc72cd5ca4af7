// Reads of the current skin for the disc utilities' windows: numbers of a section and the
// section's font. GUI thread only.
#pragma once

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

// The key of the section of g_skinInfo; the default without a skin or key.
int DiscSkinInt(char const* section, wxString const& key, int def);
// stem_Left, stem_Top, stem_Width, stem_Height of the section, each with its default.
wxRect DiscSkinRect(char const* section, wxString const& stem, wxRect const& def);
// The current skin's folder followed by name ("/waitdlg.png"); just name without a skin.
wxString DiscSkinFile(wxString const& name);

// The font of the keys prefix + "FontSize" (points x 7, default defaultSize), "FontItatic",
// "FontWeight" (bold above 600, light below 350) and, when underline, "FontUnderline"; the
// toolkit's default family.
wxFont DiscSkinFont(char const* section, wxString const& prefix, int defaultSize, bool underline);

class AButton;
class wxWindow;

// The light body colour of the Default skin: the plain background of the disc windows that have
// no background picture.
wxColour DiscPanelColour();
// Sets the button's normal, hover, pressed and disabled pictures and shows it.
void DiscButtonImages(AButton* button, wxString const& normal, wxString const& hover, wxString const& pressed,
                      wxString const& disabled);
// Gives the fixed-size window the client size now and again whenever it is shown: without a
// window manager GTK maps a window that cannot be resized at its natural size, 1 x 1 here.
void DiscFixClientSize(wxWindow* window, wxSize size);
