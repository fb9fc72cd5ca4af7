/*
 * Parses a skin file once and answers key lookups from memory. Both constructors end in the one
 * taking a path. Read is the one lookup into the parsed file, and GetInt and GetString turn its
 * failure into the caller's default.
 */
#include "SkinKeys.h"

#include "Skin.h"

#include <wx/fileconf.h>
#include <wx/log.h>

#include <charconv>
#include <string>

namespace
{

wxString CurrentSkinFile()
{
    return g_skinInfo && !g_skinInfo->m_strSkinPath.empty() ? g_skinInfo->GetSkinFile() : wxString();
}

} // namespace

SkinKeys::SkinKeys() : SkinKeys(CurrentSkinFile()) {}

SkinKeys::SkinKeys(wxString const& file) : m_path(file)
{
    if (file.empty()) return; // an empty name would be the toolkit's own settings file
    wxLogNull quiet;          // a missing or broken file reads as empty, without a log window
    m_file = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, file, wxEmptyString,
                                            wxCONFIG_USE_LOCAL_FILE, wxConvUTF8);
    // A "$NAME" in a value stays as written instead of becoming the environment's text.
    m_file->SetExpandEnvVars(false);
}

SkinKeys::~SkinKeys() = default;

bool SkinKeys::Read(wxString const& key, wxString const& section, wxString& value) const
{
    if (!m_file) return false;
    wxString group = section.empty() ? wxString("Main") : section;
    // The leading slash makes the path absolute, independent of the config object's current group.
    if (!group.StartsWith("/")) group = "/" + group;
    return m_file->Read(group + "/" + key, &value);
}

int SkinKeys::GetInt(wxString const& key, int def, wxString const& section) const
{
    wxString text;
    if (!Read(key, section, text)) return def;
    std::string value = text.utf8_string();
    std::string::size_type first = value.find_first_not_of(" \t");
    if (first == std::string::npos) return def;
    // from_chars stops at the first character that is no digit: "12px" gives 12, while "abc", "+5"
    // and a number too large for int give def.
    int number = def;
    auto [end, ec] = std::from_chars(value.data() + first, value.data() + value.size(), number);
    return ec == std::errc() ? number : def;
}

wxString SkinKeys::GetString(wxString const& key, wxString const& def, wxString const& section) const
{
    wxString value;
    return Read(key, section, value) ? value : def;
}
