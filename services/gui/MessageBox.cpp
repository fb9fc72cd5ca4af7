/*
 * Builds and runs a modal box from plain wx controls. vesk_ShowMessageBox converts the text, swaps
 * the caption for the product title and constructs CMessageBox on the stack; the constructor lays
 * out text and buttons, widens the box to fit its title and binds the handlers. ShowModal then
 * blocks until one of those handlers calls EndDialog, whose id becomes the result.
 */
#include "MessageBox.h"

#include "AppInfo.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace
{

constexpr int kMarginPx = 18;         // around the text and the buttons
constexpr int kWrapChars = 60;        // a longer line wraps, as in the toolkit's own box
constexpr int kTitleBarRoomPx = 100;  // a title bar's buttons and margin, at each end
constexpr double kTitleFontScale = 1.2; // title bars use a larger bold font than the windows

} // namespace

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

CMessageBox::CMessageBox(wxWindow* parent, wxString const& message, wxString const& caption, long style)
    : wxMessageDialogBase(parent, message, caption, style)
{
    // The base constructor only stores its arguments; the window itself starts here, so controls
    // and pixel scaling must follow.
    wxDialog::Create(m_parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
    int const margin = FromDIP(kMarginPx);
    auto* text = new wxStaticText(this, wxID_ANY, message, wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_CENTRE_HORIZONTAL);
    text->Wrap(GetCharWidth() * kWrapChars);

    auto* buttons = new wxStdDialogButtonSizer;
    wxButton* preferred = nullptr;
    // wxYES_NO is two bits, wxYES and wxNO, so either one selects the pair of buttons.
    if (style & wxYES_NO) {
        auto* yes = new wxButton(this, wxID_YES);
        auto* no = new wxButton(this, wxID_NO);
        buttons->AddButton(yes);
        buttons->AddButton(no);
        preferred = (style & wxNO_DEFAULT) ? no : yes;
    } else {
        preferred = new wxButton(this, wxID_OK);
        buttons->AddButton(preferred);
    }
    buttons->Realize();
    preferred->SetDefault();
    preferred->SetFocus();

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(text, wxSizerFlags().Expand().Border(wxALL, margin));
    top->Add(buttons, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, margin));
    SetSizer(top);
    top->SetSizeHints(this);
    wxSize size = GetSize();
    // SetSizeHints has fitted the box to its contents; a 200-pixel fit with a 350-pixel title
    // grows to 350, and the same size becomes the minimum.
    size.x = std::max(size.x, MinWidthFor(this, caption));
    SetMinSize(size);
    SetSize(size);
    if (GetParent())
        CentreOnParent(wxBOTH);
    else
        Centre(wxBOTH);

    Bind(wxEVT_BUTTON, &CMessageBox::OnButton, this);
    Bind(wxEVT_CHAR_HOOK, &CMessageBox::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMessageBox::OnClose, this);
}

// Measures in the window's own font, made bold and enlarged by 1.2; a caption 150 pixels wide in
// it needs 350 at standard scaling, 100 being kept at each end.
int CMessageBox::MinWidthFor(wxWindow* box, wxString const& caption)
{
    wxFont font = box->GetFont().Bold();
    font.SetFractionalPointSize(font.GetFractionalPointSize() * kTitleFontScale);
    int width = 0, height = 0;
    box->GetTextExtent(caption, &width, &height, nullptr, nullptr, &font);
    return width + box->FromDIP(2 * kTitleBarRoomPx);
}

void CMessageBox::OnButton(wxCommandEvent& event)
{
    int const id = event.GetId();
    if (id == wxID_OK || id == wxID_YES || id == wxID_NO)
        EndDialog(id);
    else
        event.Skip();
}

void CMessageBox::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE)
        EndDialog(wxID_CANCEL);
    else
        event.Skip();
}

// The event is not skipped, so only the modal loop ends here; a box with just an OK button also
// gives wxID_CANCEL.
void CMessageBox::OnClose(wxCloseEvent&)
{
    EndDialog(wxID_CANCEL);
}

int vesk_ShowMessageBox(wxWindow* parent, wxString const& message, wxString const& caption, long style,
                        wxPoint const& /*position*/)
{
    CMessageBox box(parent, vesk_MessageBoxText(message), vesk_MessageBoxCaption(caption), style);
    return box.ShowModal();
}
