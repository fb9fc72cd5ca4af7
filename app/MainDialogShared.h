// Texts, title list columns and disc sizes that several parts of the main window use.
#pragma once

#include "Language.h"

#include <wx/string.h>

namespace main_dialog
{

// The current language's text of id ("" without a language table).
inline wxString Text(unsigned long id)
{
    return g_language ? g_language->GetString(id) : wxString();
}

// The title list's columns.
constexpr int kCutMarkerColumn = 0, kThumbnailColumn = 1, kNameColumn = 2, kPictureSizeColumn = 3,
              kDurationColumn = 5, kPathColumn = 6;

constexpr char kMessageCaption[] = "Message";
constexpr char kDefaultDiscName[] = "My DVD";
constexpr int kD5CapacityMB = 4700, kD9CapacityMB = 8500;

} // namespace main_dialog
