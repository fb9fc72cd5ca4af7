/*
 * Feeds the shared burn dialog with an image file as its source. ChooseSource passes the picked
 * file and its size to AcceptSource; CheckSource and VolumeLabel work from the path they are given
 * and look at the file afresh, so neither relies on what was measured at the choice.
 */
#include "BurnIsoDialog.h"

#include "AutoTools.h"
#include "Choosers.h"
#include "IsoVolume.h"
#include "MessageBox.h"
#include "TextIds.h"

#include <wx/filedlg.h>

#include <sys/stat.h>

namespace
{

constexpr char kChooserPrompt[] = "Choose a file";

// The image's size in bytes; 0 when it cannot be measured.
unsigned long long ImageBytes(wxString const& path)
{
    unsigned long long bytes = 0;
    // A failed call may have left a value in bytes, so it is cleared again; callers cannot tell
    // this 0 from an empty file.
    if (AutoGetFileSize(path.fn_str(), &bytes) != 0) bytes = 0;
    return bytes;
}

} // namespace

wxIMPLEMENT_ABSTRACT_CLASS(CBurnIsoDialog, wxDialog);

// The values are matched to Layout by position alone. Most are plain strings, so two swapped names
// would still compile and put a control in the wrong place.
CBurnDialogBase::Layout const CBurnIsoDialog::kLayout = {
    "BurnIsoDialog",
    ID_BURNISO_CHOOSE,
    ID_BURNISO_START,
    txt::kBurnImageSource,
    txt::kBurnImageSize,
    "Gauage_IsoProcess",
    "Button_IsoDVDSrc",
    "StaticText_IsoDVDSrc",
    "StaticText_IsoDVDSize",
    "StaticText_IsoDiskSize",
    "StaticText_IsoDurnText",
    "TextCtrl_IsoDVDSrc",
    nullptr,
    nullptr,
    "StaticText_IsoCdrom",
    "Button_IsoStartBurn",
    "ComboBox_IsoCdrom",
};

CBurnIsoDialog::CBurnIsoDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                               wxSize const& size, long style, CROZUderWorker* worker)
    : CBurnDialogBase(kLayout, worker)
{
    Create(parent, id, title, pos, size, style);
}

void CBurnIsoDialog::ChooseSource()
{
    wxString const path = vesk_ChooseFile(this, "burn image", kChooserPrompt, kIsoFilter, wxFD_OPEN);
    if (path.empty()) return;
    // An image that cannot be measured is still accepted here, with size 0; CheckSource is the
    // step that refuses a file.
    AcceptSource(path, ImageBytes(path));
}

bool CBurnIsoDialog::CheckSource(wxString const& path, unsigned long long* bytes)
{
    struct stat st;
    // stat follows links, so a link to an image passes, while a folder or a device is refused. On
    // refusal *bytes is left unset.
    if (stat(path.fn_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        vesk_ShowMessageBox(this, kIsoUnreadableText, wxString(), wxOK);
        return false;
    }
    *bytes = static_cast<unsigned long long>(st.st_size);
    return true;
}

std::string CBurnIsoDialog::VolumeLabel(wxString const& path)
{
    char name[ISO_VOLUME_NAME_MIN_BUFFER] = {};
    // On failure the buffer is cut to an empty string, so a partly written name is not used as the
    // label.
    if (RozUderToolsGetISOVolumnName(path.fn_str(), name, sizeof name) != 0) name[0] = '\0';
    return name;
}
