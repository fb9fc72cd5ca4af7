// The main window's questions to the user: the file, folder and save-name choosers, yes/no
// questions, messages and the "Log" list. Tests replace the default with scripted answers.
// GUI thread only.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

class wxWindow;

class CPrompter
{
  public:
    virtual ~CPrompter() = default;

    // The chosen paths of a multiple-selection open dialog, in its order; empty when cancelled.
    virtual wxArrayString ChooseFiles(wxWindow* parent, wxString const& message, wxString const& wildcard);
    // The chosen folder; "" when cancelled. The dialog offers to make a new folder.
    virtual wxString ChooseFolder(wxWindow* parent, wxString const& message);
    // The chosen path of a save dialog; "" when cancelled.
    virtual wxString ChooseSaveName(wxWindow* parent, wxString const& title, wxString const& name,
                                    wxString const& wildcard);
    // True for yes.
    virtual bool AskYesNo(wxWindow* parent, wxString const& text);
    // A message with an OK button and the caption.
    virtual void ShowMessage(wxWindow* parent, wxString const& text, wxString const& caption);
    // The "Log" dialog with the lines, modal.
    virtual void ShowLog(wxWindow* parent, wxArrayString const& lines);
};
