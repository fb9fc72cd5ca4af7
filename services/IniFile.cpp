#include "IniFile.h"

#include <wx/fileconf.h>
#include <wx/log.h>

namespace
{

// Created files are readable and writable by the user only.
constexpr int kIniUmask = 0077;

// Only the local file: no global file of the system is ever consulted.
constexpr long kIniStyle = wxCONFIG_USE_LOCAL_FILE;

wxString GroupPath(wxString const& section)
{
    return section.StartsWith("/") ? section : "/" + section;
}

} // namespace

bool ini_ReadKey(wxString const& file, wxString const& section, wxString const& key, wxString& value)
{
    wxLogNull quiet; // a missing or broken file reads as empty, without a log window
    wxFileConfig config(wxEmptyString, wxEmptyString, file, wxEmptyString, kIniStyle, wxConvUTF8);
    config.SetExpandEnvVars(false);
    config.SetPath(GroupPath(section));
    wxString text;
    if (!config.Read(key, &text)) return false;
    value = text;
    return true;
}

bool ini_WriteKey(wxString const& file, wxString const& section, wxString const& key, wxString const& value)
{
    wxLogNull quiet;
    wxFileConfig config(wxEmptyString, wxEmptyString, file, wxEmptyString, kIniStyle, wxConvUTF8);
    config.SetExpandEnvVars(false);
    config.SetUmask(kIniUmask);
    config.SetPath(GroupPath(section));
    if (!config.Write(key, value)) return false;
    return config.Flush();
}
