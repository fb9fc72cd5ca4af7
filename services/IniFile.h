// One-key access to an INI file through the toolkit's INI class: every call opens the file,
// reads or writes one key and closes it. Key and section names compare without regard to case.
#pragma once

#include <wx/string.h>

#include <string>

// Reads key in section (a group path relative to the top level; empty is the top level).
// Returns true and sets value when the key exists; false (value untouched) otherwise.
bool ini_ReadKey(wxString const& file, wxString const& section, wxString const& key, wxString& value);

// Writes key in section (the section is made when missing) and saves the file through
// ini_ReplaceFile. Returns true only when the value was set and the file was saved.
bool ini_WriteKey(wxString const& file, wxString const& section, wxString const& key, wxString const& value);

// Replaces the file by one holding bytes: written to a new file (mode 0600) in the same folder,
// then renamed over the path, so a reader sees the old or the new file whole and a link at the
// path is replaced, never written through. True when the new file is in place.
bool ini_ReplaceFile(std::string const& path, std::string const& bytes);
