// The title list's rules that need no window: the row texts, the add dialog's wildcard, the files
// of a folder, and the move and enable rules over the rows' selection flags.
#pragma once

#include "TitleFile.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

// The most titles one add puts into the list.
inline constexpr int kMaxTitlesPerAdd = 99;

// "%02d:%02d:%02d" of the whole seconds of durationUs; the hours are not wrapped at 24.
wxString titles_DurationText(std::int64_t durationUs);
// "%d*%d".
wxString titles_PictureSizeText(int width, int height);
// The file dialog's wildcard, its description and pattern pairs joined with "|": first "Supported
// Files" with every kind's extensions, then each kind with its own ("*.avi"), last
// "All Files(*.*)" with "*". The chooser matches them in any case (vesk_AnyCaseWildcard).
wxString titles_FileWildcard();
// The paths (folder + "/" + name) of the visible regular files directly in the folder, in the
// directory's order: names beginning with "." and anything that is not a regular file are left
// out; a name needs no dot. Empty when the folder cannot be read.
wxArrayString titles_FolderFiles(wxString const& folder);

// Over the rows' selection flags in list order:
// a selected row has an unselected row directly above it (the up commands are enabled) ...
bool titles_CanMoveUp(std::vector<bool> const& selected);
// ... or directly below it (the down commands are enabled).
bool titles_CanMoveDown(std::vector<bool> const& selected);

// The main window's size unit, 2^30 / 1000 bytes: bytes / 2^30 x 1000.
double titles_SizeUnits(std::uint64_t bytes);

// The fit mode a row's zoom-mode text names: "Letterbox", "Pan and Scan", else Full Screen.
VIDEO_ZOOM_MODE titles_ZoomMode(wxString const& label);
// How a run frames the title of a row with that zoom-mode text, under the settings' video format
// ("NTSC", else PAL) and aspect ("4:3", else 16:9), as the burn command hands them to the project.
TitleFraming titles_Framing(wxString const& zoomLabel, wxString const& videoFormat, wxString const& aspect);
