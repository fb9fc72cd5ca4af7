/*
 * Lets a folder through to the burn only after its VIDEO_TS subfolder has been found and the files
 * in it opened on trial. SourceRefusal makes that test and returns the text to show, empty for a
 * good folder; ChooseSource and CheckSource both go through it, so one rule holds at the choice
 * and at the burn. An accepted folder also sets the label field, which VolumeLabel reads back
 * later with the user's edits.
 */
#include "BurnToolDialog.h"

#include "AutoTools.h"
#include "Choosers.h"
#include "DiscTexts.h"
#include "MessageBox.h"

#include <wx/dirdlg.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr char kChooserPrompt[] = "Select a directory";
constexpr char kVideoTs[] = "VIDEO_TS";

// 0 when the folder can be listed and each of its files opened for reading, else the error of the
// first that cannot.
int ReadError(std::string const& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) return errno;
    int error = 0;
    for (;;) {
        // readdir returns null both at the end and on an error. Clearing errno first, since calls
        // in the previous round may have set it, makes a non-zero value mean a real error.
        errno = 0;
        dirent const* entry = readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // O_NONBLOCK keeps a named pipe without a writer from blocking the GUI thread, and
        // O_NOCTTY keeps a terminal device from becoming the controlling one.
        int const fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            continue;
        }
        // Saved before fstatat, which can overwrite errno.
        int const openError = errno;
        // Only what a burn reads counts: a file, or a link to one.
        struct stat st;
        // ENOENT means the entry vanished after the listing or is a dangling link, so it is passed
        // over. A subfolder that fails with EACCES is passed over too, while a regular file with
        // EACCES ends the loop and that error is returned. If fstatat itself fails, the open error
        // counts.
        if (openError == ENOENT || (fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && !S_ISREG(st.st_mode)))
            continue;
        error = openError;
        break;
    }
    closedir(dir);
    return error;
}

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

wxString CBurnToolDialog::SourceRefusal(wxString const& path)
{
    // Tested first so that a folder without the subfolder gets its own message instead of the "not
    // found" error opendir would give.
    if (!HasVideoTs(path)) return DiscText(txt::kNoVideoTs);
    wxString const videoTs = path + "/" + kVideoTs;
    int const error = ReadError(std::string(videoTs.fn_str()));
    if (error == 0) return {};
    // The text must take two strings in this order: the subfolder's path, then the system's
    // reason.
    return wxString::Format(DiscText(txt::kFolderUnreadable), videoTs,
                            wxString::FromUTF8(std::strerror(error)));
}

void CBurnToolDialog::ChooseSource()
{
    // A refused folder brings the chooser back after the message; only an accepted folder or a
    // cancel leaves the loop.
    for (;;) {
        wxString const path = vesk_ChooseFolder(this, "burn folder", kChooserPrompt, wxDD_DEFAULT_STYLE);
        if (path.empty()) return;
        wxString const refusal = SourceRefusal(path);
        if (refusal.empty()) {
            // The folder's own name becomes the label: "/home/me/Movie" gives "Movie". This
            // replaces whatever the user had typed for an earlier folder.
            LabelField()->SetValue(path.AfterLast('/'));
            AcceptSource(path, FolderBytes(path));
            return;
        }
        vesk_ShowMessageBox(this, refusal, wxString(), wxOK);
    }
}

bool CBurnToolDialog::CheckSource(wxString const& path, unsigned long long* bytes)
{
    // Tested again because the folder's contents can change between the choice and the burn.
    // *bytes is set only when the folder passes.
    if (wxString const refusal = SourceRefusal(path); !refusal.empty()) {
        vesk_ShowMessageBox(this, refusal, wxString(), wxOK);
        return false;
    }
    *bytes = FolderBytes(path);
    return true;
}

std::string CBurnToolDialog::VolumeLabel(wxString const&)
{
    // The path is ignored: the field's text is the label, even when it no longer matches the
    // folder's name.
    return std::string(LabelField()->GetValue().utf8_str());
}
