/*
 * Lays out the erase dialog from the skin: Create makes the window, then Init_Contorl adds the
 * gauge, captions, fields, button and drive list at the skin's positions. Control sizes and places
 * come from the skin alone, and texts come from the current language. The button's label position
 * is read from another dialog's section.
 */
#include "EraseDialog.h"

#include "AButton.h"
#include "DiscSkin.h"
#include "DiscTexts.h"
#include "VeskGauge.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

constexpr char kSection[] = "EraseDialog";
constexpr char kLabelSection[] = "CopyDialog"; // the erase button's label sits where the finish button's does
constexpr int kDefaultFontSize = 85;           // points x 7
constexpr int kGaugeRange = 100;
// The fallback of the controls placed by rectangle: one whose keys the skin lacks starts at 0, 0
// and is 420 x 306.
wxRect const kDefaultRect(0, 0, 420, 306);

int Skin(char const* key, int def)
{
    return DiscSkinInt(kSection, key, def);
}

} // namespace

// Registers the class for run-time type checks without a factory, so wxWidgets cannot create it by
// name.
wxIMPLEMENT_ABSTRACT_CLASS(CEraseDialog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CEraseDialog, wxDialog)
    EVT_PAINT(CEraseDialog::OnPaint)
    EVT_BUTTON(ID_ERASEDLG_ERASE, CEraseDialog::OnBurn)
wxEND_EVENT_TABLE()
    // clang-format on

    CEraseDialog::CEraseDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                               wxSize const& size, long style)
{
    Create(parent, id, title, pos, size, style);
}

bool CEraseDialog::Create(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                          wxSize const& size, long style)
{
    // The controls need an existing parent window, so they are made only after the base class has
    // succeeded.
    if (!wxDialog::Create(parent, id, title, pos, size, style, wxDialogNameStr)) return false;
    Init_Contorl();
    return true;
}

void CEraseDialog::Init_Contorl()
{
    SetBackgroundColour(DiscPanelColour());
    // The skin's width and height replace the size that was passed to Create.
    DiscFixClientSize(this, wxSize(Skin("EraseDialog_Width", 0), Skin("EraseDialog_Height", 0)));
    // The last argument is false, so the skin's underline key has no effect on this dialog.
    wxFont const font = DiscSkinFont(kSection, "EraseDialog_", kDefaultFontSize, false);

    wxRect r = DiscSkinRect(kSection, "Gauage_Erase", kDefaultRect);
    m_gauge = new VeskGauge(this, wxID_ANY, kGaugeRange, r.GetPosition(), r.GetSize(), wxGA_HORIZONTAL);
    m_gauge->SetValue(0);

    r = DiscSkinRect(kSection, "StaticText_EraseDurnText", kDefaultRect);
    m_elapsed = new wxStaticText(this, wxID_ANY, DiscText(30104), r.GetPosition(), r.GetSize());
    r = DiscSkinRect(kSection, "StaticText_EraseVolumn", kDefaultRect);
    m_labelCaption = new wxStaticText(this, wxID_ANY, DiscText(30099), r.GetPosition(), r.GetSize());
    r = DiscSkinRect(kSection, "TextCtrl_EraseVolumn", kDefaultRect);
    m_label = new wxTextCtrl(this, wxID_ANY, " ", r.GetPosition(), r.GetSize());
    m_quick = new wxCheckBox(this, wxID_ANY, DiscText(30107),
                             wxPoint(Skin("Check_Quick_Left", 0), Skin("Check_Quick_Top", 0)));
    m_quick->SetValue(false);
    // The position keys start with StaticText_EraseCdrom but the size keys with StaticText_Cdrom.
    // DiscSkinRect takes one stem for all four, so the values are read singly here.
    m_driveCaption = new wxStaticText(this, wxID_ANY, DiscText(30100),
                                      wxPoint(Skin("StaticText_EraseCdrom_Left", kDefaultRect.x),
                                              Skin("StaticText_EraseCdrom_Top", kDefaultRect.y)),
                                      wxSize(Skin("StaticText_Cdrom_Width", kDefaultRect.width),
                                             Skin("StaticText_Cdrom_Height", kDefaultRect.height)));

    r = DiscSkinRect(kSection, "Button_Erase", kDefaultRect);
    // The id must stay the one in the event table, since that is how a click reaches OnBurn.
    m_erase = new AButton(this, ID_ERASEDLG_ERASE, r.GetPosition(), r.GetSize(), true, nullptr);
    wxString const picture = DiscSkinFile("/editvideo.png");
    // One picture serves all four states, so the button looks the same when hovered, pressed or
    // disabled.
    LoadButtons(m_erase, picture, picture, picture, picture);
    m_erase->SetLabel(DiscText(30006));
    // The label's x is the finish button's; its y too unless the skin gives that a top.
    int const labelLeft = DiscSkinInt(kLabelSection, "ButtonText_Finish_Left", 0);
    // With a left of 40 and no top key, the label position is 40, 40.
    m_erase->SetFontPos(labelLeft, DiscSkinInt(kLabelSection, "ButtonText_Finish_Top", labelLeft));

    r = DiscSkinRect(kSection, "ComboBox_EraseCdrom", kDefaultRect);
    // The list starts with a single blank entry, and the read-only style lets the user pick but
    // not type.
    wxString const empty[] = {wxString()};
    m_drives = new wxComboBox(this, wxID_ANY, wxString(), r.GetPosition(), r.GetSize(), 1, empty,
                              wxCB_DROPDOWN | wxCB_READONLY);

    // Runs last because the controls must exist. The text field, the check box and the drive list
    // are left out and keep the font they were created with.
    for (wxWindow* window :
         std::initializer_list<wxWindow*>{m_elapsed, m_labelCaption, m_driveCaption, m_erase})
        window->SetFont(font);
}

void CEraseDialog::LoadButtons(AButton* button, wxString normal, wxString hover, wxString pressed,
                               wxString disabled)
{
    DiscButtonImages(button, normal, hover, pressed, disabled);
}

void CEraseDialog::OnBurn(wxCommandEvent& /*event*/) {}

void CEraseDialog::OnPaint(wxPaintEvent& /*event*/)
{
    // A paint handler must create this object even when it draws nothing; otherwise some platforms
    // keep the area marked as unpainted and send the event again and again.
    wxPaintDC dc(this);
}
