// The layout of an erase dialog: a drive box, a volume-label field, a quick-erase check box, the
// erase button, a gauge and the elapsed-time text. Nothing behind the controls: the erase button
// does nothing and nothing opens the dialog. GUI thread only.
#pragma once

#include <wx/dialog.h>

class AButton;
class VeskGauge;
class wxCheckBox;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;

enum { ID_ERASEDLG_ERASE = 10107 };

class CEraseDialog : public wxDialog
{
  public:
    CEraseDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos = wxDefaultPosition,
                 wxSize const& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);
    ~CEraseDialog() override = default;

    // Creates the window and its controls; false when the window is not created.
    bool Create(wxWindow* parent, int id, wxString const& title, wxPoint const& pos = wxDefaultPosition,
                wxSize const& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);
    // Gives the button its normal, hover, pressed and disabled pictures and shows it.

    void OnBurn(wxCommandEvent& event); // does nothing
    void OnPaint(wxPaintEvent& event);  // draws nothing

    AButton* EraseButton() const { return m_erase; }
    wxTextCtrl* LabelField() const { return m_label; }
    wxCheckBox* QuickErase() const { return m_quick; }
    wxComboBox* DriveBox() const { return m_drives; }
    VeskGauge* Gauge() const { return m_gauge; }
    wxStaticText* ElapsedText() const { return m_elapsed; }
    wxStaticText* LabelCaption() const { return m_labelCaption; }
    wxStaticText* DriveCaption() const { return m_driveCaption; }

  private:
    void Init_Contorl();

    AButton* m_erase = nullptr;
    wxTextCtrl* m_label = nullptr;
    wxCheckBox* m_quick = nullptr;
    wxComboBox* m_drives = nullptr;
    VeskGauge* m_gauge = nullptr;
    wxStaticText* m_elapsed = nullptr;
    wxStaticText* m_labelCaption = nullptr;
    wxStaticText* m_driveCaption = nullptr;

    wxDECLARE_ABSTRACT_CLASS(CEraseDialog);
    wxDECLARE_EVENT_TABLE();
};
