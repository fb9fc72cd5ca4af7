// The free-space dialog of the burn command: the working volume has less room than the run
// needs; the user makes room and checks again, or gives up. A fixed 400 x 200 modal dialog.
// GUI thread only.
#pragma once

#include <wx/dialog.h>

class wxButton;
class wxStaticText;

enum {
    ID_TMPWARN_YES = 20054,
    ID_TMPWARN_NO = 20055,
};

// What ShowModal returns.
enum { TMPWARN_CHECK_AGAIN = 1, TMPWARN_GIVE_UP = -1 };

class CTmpFolderWarnDialog : public wxDialog
{
  public:
    // requiredMB: the room the run needs, in the main window's megabyte unit (2^30 / 1000 bytes).
    // Position and size are not used: the dialog is always 400 x 200 and centred.
    CTmpFolderWarnDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                         wxSize const& size, long style, int requiredMB);

    // Text txt::kFreeSpaceNeeded with its line breaks made and the required size put in its one conversion.
    static wxString MessageText(int requiredMB);
    wxString Message() const;

    void OnYes(wxCommandEvent& event);
    void OnNo(wxCommandEvent& event);

  private:
    void CreateControls();

    wxStaticText* m_label = nullptr;
    wxButton* m_yes = nullptr;
    wxButton* m_no = nullptr;
    int m_requiredMB;

    wxDECLARE_EVENT_TABLE();
};
