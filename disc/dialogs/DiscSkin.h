// The disc utilities' fixed-size windows. GUI thread only.
#pragma once

#include <wx/gdicmn.h>

class wxWindow;

// Gives the fixed-size window the client size now and again whenever it is shown: without a
// window manager GTK maps a window that cannot be resized at its natural size, 1 x 1 here.
void DiscFixClientSize(wxWindow* window, wxSize size);
