/*
 * Reads integers from the skin's configuration file, opened once at construction. Without a loaded
 * skin no file is opened, and each lookup gives the caller's default.
 */
#include "SkinKeys.h"

#include "Skin.h"

#include <wx/fileconf.h>
#include <wx/log.h>

#include <charconv>

SkinKeys::SkinKeys()
{
    if (!g_skinInfo || g_skinInfo->m_strSkinPath.empty()) return;
    wxLogNull quiet;
    m_file = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, g_skinInfo->GetSkinFile(),
                                            wxEmptyString, wxCONFIG_USE_LOCAL_FILE, wxConvUTF8);
    // A `$NAME` in a value stays literal text.
    m_file->SetExpandEnvVars(false);
}

SkinKeys::~SkinKeys() = default;

int SkinKeys::GetInt(wxString const& key, int def, wxString const& section) const
{
    if (!m_file) return def;
    wxString text;
    if (!m_file->Read("/" + (section.empty() ? wxString("Main") : section) + "/" + key, &text)) return def;
    std::string value = text.utf8_string();
    // from_chars skips no blanks itself. It stops at the first non-digit, so " 12px" gives 12;
    // "px" or a number too large for int gives the default.
    std::string::size_type first = value.find_first_not_of(" \t");
    if (first == std::string::npos) return def;
    int number = def;
    auto [end, ec] = std::from_chars(value.data() + first, value.data() + value.size(), number);
    return ec == std::errc() ? number : def;
}
