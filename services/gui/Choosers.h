// The toolkit's file and folder choosers behind one seam, so that tests can script the answers.
// GUI thread only.
#pragma once

#include <wx/string.h>

#include <functional>

class wxWindow;

enum ChooserKind { CHOOSE_FOLDER, CHOOSE_FILE };

// What a chooser is asked; style: the toolkit's chooser style (wxDD_*, wxFD_*).
struct ChooserRequest {
    ChooserKind kind;
    wxString message;
    wxString start;    // start folder ("" none)
    wxString wildcard; // file choosers: the filter
    long style;
};

// Shows the folder chooser; the chosen path, or "" when the user cancelled.
wxString vesk_ChooseFolder(wxWindow* parent, wxString const& message, wxString const& start, long style);
// Shows the file chooser; the chosen path, or "" when the user cancelled.
wxString vesk_ChooseFile(wxWindow* parent, wxString const& message, wxString const& start,
                         wxString const& wildcard, long style);

// Tests: answers every chooser in place of the toolkit's (null restores the toolkit's).
using ChooserHook = std::function<wxString(ChooserRequest const& request)>;
void vesk_SetChooserHook(ChooserHook hook);
