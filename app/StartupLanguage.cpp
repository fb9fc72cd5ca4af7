#include "StartupLanguage.h"

char const STARTUP_UNSET_LANGUAGE[] = "Undifined";

namespace
{

bool StartsWithNoCase(wxString const& text, wxString const& prefix)
{
    return text.length() >= prefix.length() && text.Left(prefix.length()).CmpNoCase(prefix) == 0;
}

} // namespace

bool startup_IsLanguageUnset(wxString const& stored)
{
    return StartsWithNoCase(stored, STARTUP_UNSET_LANGUAGE);
}

wxString startup_DefaultLanguage(wxString const& name)
{
    // "Chinese (Simplified" also covers the toolkit's "Chinese (Simplified, China)" and
    // "Chinese (Simplified)"; the traditional variants stay English.
    if (StartsWithNoCase(name, "Chinese (Simplified") || StartsWithNoCase(name, "Chinese(Simplified"))
        return "Chinese(Simplified)";
    if (StartsWithNoCase(name, "Japanese")) return "Japanese";
    // The toolkit names German "German": only a name beginning "Deutsch" picks the German texts.
    if (StartsWithNoCase(name, "Deutsch")) return "Deutsch";
    return "English";
}
