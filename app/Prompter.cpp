/*
 * Puts each question in a modal dialog and turns its outcome into a plain value. The choosers
 * receive a callback that runs their dialog, while the message and log dialogs are built here and
 * run directly; both ways end in RunModal, which lets the main window run the loop when it is the
 * parent. The yes/no question passes only its parent on.
 */
#include "Prompter.h"

#include "Choosers.h"
#include "LogDialog.h"
#include "MainDialog.h"
#include "MessageBox.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>

namespace
{

// Modal loops of the main window's dialogs go through it, so that a close meanwhile is safe.
int RunModal(wxWindow* parent, wxDialog& dialog)
{
    // A null parent or another kind of window fails the cast and gets the plain modal loop.
    if (auto* main = dynamic_cast<CMainDialog*>(parent)) return main->RunModal(dialog);
    return dialog.ShowModal();
}

ChooserRunner ModalRunner(wxWindow* parent)
{
    // Holds the bare pointer, so the parent must live until the chooser has run its dialog.
    return [parent](wxDialog& dialog) { return RunModal(parent, dialog); };
}

constexpr char kLogTitle[] = "Log";
wxSize const kLogSize(50, 50); // the dialog sizes itself and centres itself over its parent

} // namespace

wxArrayString CPrompter::ChooseFiles(wxWindow* parent, wxString const& message, wxString const& wildcard)
{
    return vesk_ChooseFiles(parent, "titles", message, wxString(), wildcard, wxFD_OPEN | wxFD_MULTIPLE,
                            ModalRunner(parent));
}

wxString CPrompter::ChooseFolder(wxWindow* parent, wxString const& message)
{
    return vesk_ChooseFolder(parent, "folder " + message, message, wxDD_DEFAULT_STYLE, ModalRunner(parent));
}

wxString CPrompter::ChooseSaveName(wxWindow* parent, wxString const& title, wxString const& name,
                                   wxString const& wildcard)
{
    wxArrayString const paths =
        vesk_ChooseFiles(parent, "save", title, name, wildcard, wxFD_SAVE, ModalRunner(parent));
    // A cancelled dialog gives no paths, and indexing the empty array would be invalid.
    return paths.empty() ? wxString() : paths[0];
}

bool CPrompter::AskYesNo(wxWindow* parent, wxString const& text)
{
    // Any result other than Yes counts as no.
    return vesk_ShowMessageBox(parent, text, wxString(), wxYES_NO) == wxID_YES;
}

void CPrompter::ShowMessage(wxWindow* parent, wxString const& text, wxString const& caption)
{
    CMessageBox box(parent, text, caption, wxOK);
    RunModal(parent, box);
}

void CPrompter::ShowLog(wxWindow* parent, wxArrayString const& lines)
{
    CLogDialog dialog(parent, wxID_ANY, kLogTitle, wxDefaultPosition, kLogSize, wxDEFAULT_DIALOG_STYLE, lines);
    RunModal(parent, dialog);
}
