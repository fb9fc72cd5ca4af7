// The choosers and message boxes the authoring dialogs open, behind one seam so that tests can
// script the answers. The defaults are the toolkit's native dialogs. GUI thread only.
#pragma once

#include <wx/colour.h>
#include <wx/string.h>

#include <functional>
#include <optional>

class wxWindow;

struct DialogPrompts {
    // A file to open: (parent, message, wildcard); empty when cancelled.
    std::function<wxString(wxWindow*, wxString const&, wxString const&)> chooseFile;
    // A folder: (parent, message); empty when cancelled.
    std::function<wxString(wxWindow*, wxString const&)> chooseFolder;
    // A colour: (parent); nothing when cancelled.
    std::function<std::optional<wxColour>(wxWindow*)> chooseColour;
    // A message with one OK button: (parent, text, caption).
    std::function<void(wxWindow*, wxString const&, wxString const&)> showMessage;
};

// The prompts in use: every member is set (a member left empty in SetDialogPrompts takes its
// default).
DialogPrompts const& dialog_Prompts();
// Replaces the prompts; an empty member restores that default.
void SetDialogPrompts(DialogPrompts prompts);
