#include "MessageBox.h"

#include "AppInfo.h"

#include <wx/msgdlg.h>

wxString vesk_MessageBoxText(wxString const& message)
{
    wxString text = message;
    text.Replace("\\n", "\n");
    return text;
}

wxString vesk_MessageBoxCaption(wxString const& /*caption*/)
{
    return APP_PRODUCT_TITLE;
}

int vesk_ShowMessageBox(wxWindow* parent, wxString const& message, wxString const& caption, long style,
                        wxPoint const& /*position*/)
{
    wxMessageDialog dialog(parent, vesk_MessageBoxText(message), vesk_MessageBoxCaption(caption), style,
                           wxDefaultPosition);
    return dialog.ShowModal();
}
