// One reading of a skin file, for code that looks up many keys at once: the same answers as
// reading each key from the file, without a file read per key.
#pragma once

#include <wx/string.h>

#include <memory>

class wxFileConfig;

class SkinKeys
{
  public:
    // Reads g_skinInfo's current skin file (its language variant when there is one); with no
    // skin every lookup gives its default.
    SkinKeys();
    // Reads file; an empty name, a missing or a broken file has no keys.
    explicit SkinKeys(wxString const& file);
    ~SkinKeys();

    // The file that was read; empty without a skin.
    wxString const& File() const { return m_path; }

    // The key of section ("Main" when empty) as a decimal number; def when missing or no number.
    int GetInt(wxString const& key, int def, wxString const& section = "Main") const;
    // The key of section ("Main" when empty); def when missing.
    wxString GetString(wxString const& key, wxString const& def, wxString const& section = "Main") const;

  private:
    bool Read(wxString const& key, wxString const& section, wxString& value) const;

    wxString m_path;
    std::unique_ptr<wxFileConfig> m_file;
};
