// The first-run language rule of start-up: which language file a fresh installation uses.
#pragma once

#include <wx/string.h>

// The stored value that means "no language chosen yet" (compared over its length, without case).
extern char const STARTUP_UNSET_LANGUAGE[];

// True when the stored language value begins with "Undifined", in any case.
bool startup_IsLanguageUnset(wxString const& stored);

// The language name for the toolkit's English name of the system language: "Chinese(Simplified)"
// for Simplified Chinese, "Japanese", "Deutsch" for a name beginning with "Deutsch" (the
// toolkit's "German" is not one), "English" for any other. Prefixes compare without case; the
// toolkit's "Chinese (Simplified, China)" is recognised as well as the short name.
wxString startup_DefaultLanguage(wxString const& systemLanguageName);
