// One reading of the current skin file (its language variant when there is one), for code that
// looks up many keys at once: the same answers as CSkinInfo::GetInt, without a file read per key.
#pragma once

#include <wx/string.h>

#include <memory>

class wxFileConfig;

class SkinKeys
{
  public:
    // Reads g_skinInfo's current skin file; with no skin every lookup gives its default.
    SkinKeys();
    ~SkinKeys();

    // The key of section ("Main" when empty) as a decimal number; def when missing or no number.
    int GetInt(wxString const& key, int def, wxString const& section = "Main") const;

  private:
    std::unique_ptr<wxFileConfig> m_file;
};
