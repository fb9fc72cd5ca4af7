/*
 * Holds one process-wide set of prompt functions and fills its gaps with the native dialogs. Both
 * the first use and a replacement pass through WithDefaults, so a caller can invoke a member
 * without testing it.
 */
#include "DialogPrompts.h"

#include "Choosers.h"
#include "MessageBox.h"

#include <wx/colordlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>

namespace
{

constexpr int kCustomColours = 16; // the colour dialog's custom slots: greys 16 x i
constexpr int kCustomGreyStep = 16;

// The dialogs' choosers are told apart by their message and filter: each opens where the user
// last chose in it.
wxString NativeFile(wxWindow* parent, wxString const& message, wxString const& wildcard)
{
    return vesk_ChooseFile(parent, "dialogs file " + message + "|" + wildcard, message, wildcard,
                           wxFD_OPEN | wxFD_FILE_MUST_EXIST);
}

wxString NativeFolder(wxWindow* parent, wxString const& message)
{
    return vesk_ChooseFolder(parent, "dialogs folder " + message, message, wxDD_DEFAULT_STYLE);
}

std::optional<wxColour> NativeColour(wxWindow* parent)
{
    wxColourData data;
    data.SetChooseFull(true);
    // Slot 0 is black, slot 1 is (16, 16, 16) and slot 15 is (240, 240, 240).
    for (int i = 0; i < kCustomColours; ++i)
        data.SetCustomColour(i, wxColour(kCustomGreyStep * i, kCustomGreyStep * i, kCustomGreyStep * i));
    wxColourDialog dialog(parent, &data);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetColourData().GetColour();
}

void NativeMessage(wxWindow* parent, wxString const& text, wxString const& caption)
{
    CMessageBox(parent, text, caption, wxOK).ShowModal();
}

DialogPrompts WithDefaults(DialogPrompts prompts)
{
    // An empty std::function tests false, which marks the members to fill.
    if (!prompts.chooseFile) prompts.chooseFile = NativeFile;
    if (!prompts.chooseFolder) prompts.chooseFolder = NativeFolder;
    if (!prompts.chooseColour) prompts.chooseColour = NativeColour;
    if (!prompts.showMessage) prompts.showMessage = NativeMessage;
    return prompts;
}

DialogPrompts& Current()
{
    // Built on the first call, so it does not depend on the order of static initialisation.
    static DialogPrompts prompts = WithDefaults({});
    return prompts;
}

} // namespace

DialogPrompts const& dialog_Prompts()
{
    return Current();
}

void SetDialogPrompts(DialogPrompts prompts)
{
    // The whole set is replaced: passing just chooseFile puts the other three back to their
    // defaults.
    Current() = WithDefaults(std::move(prompts));
}
