// The language texts of the disc utilities: the current language's text, else the built-in
// English one (also when no language is loaded).
#pragma once

#include "TextIds.h"

#include <wx/string.h>

wxString DiscText(unsigned long id);       // a plain text (txt::k...)
wxString DiscDialogText(unsigned long id); // a dialog text (txt::kWait...)
