// The free-space dialog of the burn command: a volume the run writes on has less room than the run
// needs, and the dialog names it; the user makes room and checks again, or gives up. A fixed
// 400 x 200 modal dialog. GUI thread only.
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
    // text: txt::kFreeSpaceNeeded (the work folder is short) or txt::kEngineFreeSpace (the volume
    // of the run's DVD folder or image is), both taking the folder, then requiredMB: the room the
    // run needs, in the main window's megabyte unit (2^30 / 1000 bytes). Position and size are not
    // used: the dialog is always 400 x 200 and centred.
    CTmpFolderWarnDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                         wxSize const& size, long style, unsigned long text, wxString const& folder,
                         int requiredMB);

    // The text with the folder and the required size put in, its line breaks made.
    static wxString MessageText(unsigned long text, wxString const& folder, int requiredMB);
    wxString Message() const;

    void OnYes(wxCommandEvent& event);
    void OnNo(wxCommandEvent& event);

  private:
    void CreateControls();

    wxStaticText* m_label = nullptr;
    wxButton* m_yes = nullptr;
    wxButton* m_no = nullptr;
    unsigned long m_text;
    wxString m_folder;
    int m_requiredMB;

    wxDECLARE_EVENT_TABLE();
};
