#include "BurnToolDialog.h"

#include "AutoTools.h"
#include "Choosers.h"
#include "DiscTexts.h"
#include "MessageBox.h"

#include <wx/dirdlg.h>
#include <wx/textctrl.h>

namespace
{

constexpr char kChooserPrompt[] = "Select a directory";
constexpr char kVideoTs[] = "VIDEO_TS";

// The size of the folder and everything in it; 0 when it cannot be measured.
unsigned long long FolderBytes(wxString const& path)
{
    unsigned long long bytes = 0;
    if (AutoGetPathSize(path.fn_str(), &bytes) != 0) bytes = 0;
    return bytes;
}

} // namespace

wxIMPLEMENT_ABSTRACT_CLASS(CBurnToolDialog, wxDialog);

CBurnDialogBase::Layout const CBurnToolDialog::kLayout = {
    "BurnFolderDialog",   ID_BURNFOLDER_CHOOSE,  ID_BURNFOLDER_START,   txt::kBurnFolderSource,
    txt::kBurnFolderSize, "Gauage_Process",      "Button_DVDSrc",       "StaticText_DVDSrc",
    "StaticText_DVDSize", "StaticText_DiskSize", "StaticText_DurnText", "TextCtrl_DVDSrc",
    "StaticText_Volumn",  "TextCtrl_Volumn",     "StaticText_Cdrom",    "Button_StartBurn",
    "ComboBox_Cdrom",
};

CBurnToolDialog::CBurnToolDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                                 wxSize const& size, long style, CROZUderWorker* worker)
    : CBurnDialogBase(kLayout, worker)
{
    Create(parent, id, title, pos, size, style);
}

bool CBurnToolDialog::HasVideoTs(wxString const& path)
{
    return AutoIsDirectory((path + "/" + kVideoTs).fn_str());
}

void CBurnToolDialog::ChooseSource()
{
    for (;;) {
        wxString const path = vesk_ChooseFolder(this, "burn folder", kChooserPrompt, wxDD_DEFAULT_STYLE);
        if (path.empty()) return;
        if (HasVideoTs(path)) {
            LabelField()->SetValue(path.AfterLast('/'));
            AcceptSource(path, FolderBytes(path));
            return;
        }
        vesk_ShowMessageBox(this, DiscText(txt::kNoVideoTs), wxString(), wxOK);
    }
}

bool CBurnToolDialog::CheckSource(wxString const& path, unsigned long long* bytes)
{
    if (!HasVideoTs(path)) {
        vesk_ShowMessageBox(this, DiscText(txt::kNoVideoTs), wxString(), wxOK);
        return false;
    }
    *bytes = FolderBytes(path);
    return true;
}

std::string CBurnToolDialog::VolumeLabel(wxString const&)
{
    return std::string(LabelField()->GetValue().utf8_str());
}
