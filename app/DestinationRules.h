// The destination's rules that need no window: which drive records are writers, the image name,
// the output folder's name from the disc name, and the capacity bar's columns.
#pragma once

#include "DiscProtocol.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <array>
#include <string>

// The display names (UTF-8 decoded) of the records listed as writers, in order, up to the first
// record with an empty id: valid, the writer flag and at least one writable disc kind.
wxArrayString dst_WriterNames(std::array<CDROMINFOMINI, discproto::kDriveRecordCount> const& drives);

// The image path for a chosen name: ".iso" appended unless it already ends in ".iso" (any case);
// "" when the chosen path names nothing before the extension (it ends in "/" or in "/.iso").
wxString dst_ImagePath(wxString const& chosen);

// The output folder's name for a disc name: "/" replaced by "_"; "" for "." and "..", which would
// name the folder itself or its parent.
wxString dst_FolderName(wxString const& discName);

// A name that no entry of `folder` has yet: base, then base_1, base_1_2, ... (each suffix added to
// the name built so far).
wxString dst_FreeName(wxString const& folder, wxString const& base);

// A refusal's box text: the text, then on a line of its own the reason (a system's sentence that
// names a path, so it is decoded as file names are).
wxString dst_Refusal(wxString const& text, std::string const& reason);

// The capacity bar of width barWidth whose pixel column barWidth - markerWidth (L) stands for
// capacityMB: the number of columns drawn for total (0 when L <= 0); a column x > L is "over".
struct CapacityColumns {
    int count;    // columns 0 .. count - 1 are drawn
    int capacity; // L: columns above it use the "over" picture
};
CapacityColumns dst_CapacityColumns(int barWidth, int markerWidth, int capacityMB, double total);
