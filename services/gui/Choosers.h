// The toolkit's file and folder choosers behind one seam, so that tests can script the answers.
// Each chooser is named by a key of its caller and opens where the user last chose in it while
// the program runs (that folder, or a chosen file's folder; a folder answered to a file chooser
// itself), else in the user's home folder; never in the program's working folder. GUI thread only.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <functional>

class wxDialog;
class wxWindow;

enum ChooserKind { CHOOSE_FOLDER, CHOOSE_FILE };

// What a chooser is asked; style: the toolkit's chooser style (wxDD_*, wxFD_*).
struct ChooserRequest {
    ChooserKind kind;
    wxString message;
    wxString start;    // the folder it opens in
    wxString wildcard; // file choosers: the filter
    long style;
    wxString key;  // the chooser's name
    wxString name; // file choosers: the proposed file name ("" none)
};

// Runs a chooser's modal loop and returns its code; empty: the dialog's own ShowModal.
using ChooserRunner = std::function<int(wxDialog&)>;

// The folder the chooser `key` opens in: the last folder chosen in it while that still exists,
// else the user's home folder.
wxString vesk_ChooserStart(wxString const& key);

// Shows the folder chooser; the chosen path, or "" when the user cancelled.
wxString vesk_ChooseFolder(wxWindow* parent, wxString const& key, wxString const& message, long style,
                           ChooserRunner const& run = {});
// Shows the file chooser (open or save, after the style); the chosen paths in the chooser's order,
// one unless the style has wxFD_MULTIPLE, none when the user cancelled. An open chooser filters
// with vesk_AnyCaseWildcard of the wildcard.
wxArrayString vesk_ChooseFiles(wxWindow* parent, wxString const& key, wxString const& message,
                               wxString const& name, wxString const& wildcard, long style,
                               ChooserRunner const& run = {});
// vesk_ChooseFiles for one path; "" when the user cancelled.
wxString vesk_ChooseFile(wxWindow* parent, wxString const& key, wxString const& message,
                         wxString const& wildcard, long style, ChooserRunner const& run = {});

// The wildcard ("description|pattern;pattern|...") with each letter of its patterns a class of
// both cases, "*.jpg" giving "*.[jJ][pP][gG]": the toolkit's patterns are case-sensitive, and
// cameras write upper-case names. Descriptions and bracket expressions stay as they are.
wxString vesk_AnyCaseWildcard(wxString const& wildcard);

// Tests: answers every chooser in place of the toolkit's with one path, "" for cancel (null
// restores the toolkit's). The start folder is still remembered from the answers.
using ChooserHook = std::function<wxString(ChooserRequest const& request)>;
void vesk_SetChooserHook(ChooserHook hook);
// Tests: forgets every chooser's last folder.
void vesk_ForgetChooserFolders();
