// The common modal message box of the windows.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxWindow;

// The text the box shows: every two-character sequence backslash, "n" becomes a line break,
// from left to right.
wxString vesk_MessageBoxText(wxString const& message);

// The box's caption, whatever the caller passes: the product title.
wxString vesk_MessageBoxCaption(wxString const& caption);

// Shows a modal message dialog over parent (may be null) with the text, the product title as its
// caption, the style (wxOK, wxYES_NO, ...) and the default position; caption and position are not
// used. Returns the button pressed: wxID_OK, wxID_YES or wxID_NO. GUI thread only.
int vesk_ShowMessageBox(wxWindow* parent, wxString const& message, wxString const& caption = wxString(),
                        long style = 4 /* wxOK */, wxPoint const& position = wxDefaultPosition);
