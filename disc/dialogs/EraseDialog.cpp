/*
 * Lays out the erase dialog from the skin. The constructor goes through Create, which makes the
 * window first and only then runs Init_Contorl, since the controls need an existing parent.
 * Positions come from the "EraseDialog" section, except for the erase button's label, which
 * borrows its place from "CopyDialog"; a change to that section therefore moves the label here
 * too.
 */
#include "EraseDialog.h"

#include "AButton.h"
#include "DialogSkin.h"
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
DialogSkin const kSkin(kSection);

int Skin(char const* key, int def)
{
    return kSkin.Int(key, def);
}

} // namespace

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
    // The result is dropped, as a constructor cannot return it; if the window is not made, no
    // controls are created.
    Create(parent, id, title, pos, size, style);
}

bool CEraseDialog::Create(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                          wxSize const& size, long style)
{
    if (!wxDialog::Create(parent, id, title, pos, size, style, wxDialogNameStr)) return false;
    Init_Contorl();
    return true;
}

void CEraseDialog::Init_Contorl()
{
    SetBackgroundColour(DialogSkin::BodyColour());
    // A skin without these keys gives a client size of 0 x 0, so both must be present for the
    // dialog to be usable.
    DiscFixClientSize(this, wxSize(Skin("EraseDialog_Width", 0), Skin("EraseDialog_Height", 0)));
    wxFont const font = kSkin.Font("EraseDialog_", kDefaultFontSize);

    // r is reused for one control after another, so each Rect call must stay directly ahead of the
    // control it places.
    wxRect r = kSkin.Rect("Gauage_Erase");
    // The dialog is the parent of this and the other controls and destroys them with itself; the
    // member pointers do not own them.
    m_gauge = new VeskGauge(this, wxID_ANY, kGaugeRange, r.GetPosition(), r.GetSize(), wxGA_HORIZONTAL);
    m_gauge->SetValue(0);

    r = kSkin.Rect("StaticText_EraseDurnText");
    m_elapsed = new wxStaticText(this, wxID_ANY, DiscText(txt::kBurnElapsed), r.GetPosition(), r.GetSize());
    r = kSkin.Rect("StaticText_EraseVolumn");
    m_labelCaption =
        new wxStaticText(this, wxID_ANY, DiscText(txt::kBurnLabelCaption), r.GetPosition(), r.GetSize());
    r = kSkin.Rect("TextCtrl_EraseVolumn");
    // The field starts with a single space, so its value is not an empty string even before the
    // user types.
    m_label = new wxTextCtrl(this, wxID_ANY, " ", r.GetPosition(), r.GetSize());
    // Only the position comes from the skin. The size is left to wxWidgets, which fits the box to
    // its caption, so a longer translation is not cut off.
    m_quick = new wxCheckBox(this, wxID_ANY, DiscText(txt::kEraseQuick),
                             wxPoint(Skin("Check_Quick_Left", 0), Skin("Check_Quick_Top", 0)));
    m_quick->SetValue(false);
    // The position is read under StaticText_EraseCdrom and the size under StaticText_Cdrom, so a
    // single Rect call with one name would not give the same result. Each of the four values falls
    // back to kDialogDefaultRect by itself.
    m_driveCaption = new wxStaticText(this, wxID_ANY, DiscText(txt::kBurnDriveCaption),
                                      wxPoint(Skin("StaticText_EraseCdrom_Left", kDialogDefaultRect.x),
                                              Skin("StaticText_EraseCdrom_Top", kDialogDefaultRect.y)),
                                      wxSize(Skin("StaticText_Cdrom_Width", kDialogDefaultRect.width),
                                             Skin("StaticText_Cdrom_Height", kDialogDefaultRect.height)));

    r = kSkin.Rect("Button_Erase");
    m_erase = new AButton(this, ID_ERASEDLG_ERASE, r.GetPosition(), r.GetSize(), true, nullptr);
    wxString const picture = DialogSkin::Picture("/editvideo.png");
    DialogSkin::ShowButton(m_erase, picture, picture, picture, picture);
    m_erase->SetLabel(DiscText(txt::kStartButton));
    // The label's x is the finish button's; its y too unless the skin gives that a top.
    DialogSkin const labels(kLabelSection);
    int const labelLeft = labels.Int("ButtonText_Finish_Left", 0);
    // With a left of 30 and no top in that section the label sits at (30, 30).
    m_erase->SetFontPos(labelLeft, labels.Int("ButtonText_Finish_Top", labelLeft));

    r = kSkin.Rect("ComboBox_EraseCdrom");
    // The list starts with one blank entry. wxCB_READONLY lets the user pick from the list but not
    // type a drive name.
    wxString const empty[] = {wxString()};
    m_drives = new wxComboBox(this, wxID_ANY, wxString(), r.GetPosition(), r.GetSize(), 1, empty,
                              wxCB_DROPDOWN | wxCB_READONLY);

    // Only these four get the skin's font; the label field, the quick box and the drive list keep
    // the one they were created with.
    for (wxWindow* window :
         std::initializer_list<wxWindow*>{m_elapsed, m_labelCaption, m_driveCaption, m_erase})
        window->SetFont(font);
}

void CEraseDialog::OnBurn(wxCommandEvent& /*event*/) {}

void CEraseDialog::OnPaint(wxPaintEvent& /*event*/)
{
    // Nothing is drawn, but a paint handler must still create a wxPaintDC: it marks the area as
    // painted, and without it some platforms keep sending paint events.
    wxPaintDC dc(this);
}
