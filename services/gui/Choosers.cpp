#include "Choosers.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>

namespace
{

ChooserHook g_hook;

} // namespace

void vesk_SetChooserHook(ChooserHook hook)
{
    g_hook = std::move(hook);
}

wxString vesk_ChooseFolder(wxWindow* parent, wxString const& message, wxString const& start, long style)
{
    if (g_hook) return g_hook({CHOOSE_FOLDER, message, start, wxString(), style});
    wxDirDialog chooser(parent, message, start, style);
    return chooser.ShowModal() == wxID_OK ? chooser.GetPath() : wxString();
}

wxString vesk_ChooseFile(wxWindow* parent, wxString const& message, wxString const& start,
                         wxString const& wildcard, long style)
{
    if (g_hook) return g_hook({CHOOSE_FILE, message, start, wildcard, style});
    wxFileDialog chooser(parent, message, start, wxString(), wildcard, style);
    return chooser.ShowModal() == wxID_OK ? chooser.GetPath() : wxString();
}
