// The burn-folder dialog: burns an existing DVD-Video folder (one that holds "VIDEO_TS") to the
// disc in the worker's destination drive under a label the user may edit.
#pragma once

#include "BurnDialog.h"

enum {
    ID_BURNFOLDER_CHOOSE = 10103,
    ID_BURNFOLDER_START = 10104,
};

class CBurnToolDialog : public CBurnDialogBase
{
  public:
    // The opener passes the main window, -1, text txt::kBurnFolderTitle, the default position and size, a
    // caption with a close box, and its worker (not owned).
    CBurnToolDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos, wxSize const& size,
                    long style, CROZUderWorker* worker);

    static Layout const kLayout;

    // True when path holds a subfolder named exactly "VIDEO_TS".
    static bool HasVideoTs(wxString const& path);
    // Why the folder cannot be burnt, as the user is told it: txt::kNoVideoTs without that
    // subfolder, txt::kFolderUnreadable with the system's reason when it cannot be listed or a
    // file in it cannot be read by this account; empty when it can be burnt.
    static wxString SourceRefusal(wxString const& path);

  protected:
    void ChooseSource() override;
    bool CheckSource(wxString const& path, unsigned long long* bytes) override;
    std::string VolumeLabel(wxString const& path) override;
    bool SourceIsImage() const override { return false; }

  private:
    wxDECLARE_ABSTRACT_CLASS(CBurnToolDialog);
};
