// The "Log" dialog: the files an add could not open, one per line with its reason, under a
// heading. Return or Escape closes it.
#pragma once

#include <wx/arrstr.h>
#include <wx/dialog.h>

class wxStaticText;
class wxTextCtrl;

class CLogDialog : public wxDialog
{
  public:
    CLogDialog() = default;
    // Keeps the lines, then Create with the other arguments.
    CLogDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos, wxSize const& size,
               long style, wxArrayString lines);

    // Makes the dialog and its controls; false (no controls) when the dialog cannot be made.
    bool Create(wxWindow* parent, int id, wxString const& title, wxPoint const& pos, wxSize const& size,
                long style);
    void Init() {}
    // Sizes and centres the dialog, then the text (" " and each line with a line break) and the
    // heading.
    void Init_Contorl();

    wxTextCtrl* m_pText = nullptr;
    wxStaticText* m_pHeading = nullptr;
    wxArrayString m_arrLines;

  private:
    wxDECLARE_CLASS(CLogDialog);
};
