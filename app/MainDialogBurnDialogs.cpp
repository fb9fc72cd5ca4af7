// The burn menu's two utilities: burning an existing DVD-Video folder or ISO image to the disc in
// the worker's destination drive.
#include "MainDialog.h"

#include "BurnIsoDialog.h"
#include "BurnToolDialog.h"
#include "DestinationRules.h"
#include "DiscTexts.h"
#include "ROZUderWorker.h"

#include <memory>

namespace
{

constexpr long kBurnDialogStyle = wxCAPTION | wxCLOSE_BOX; // no system menu

} // namespace

template <class Dialog> void CMainDialog::RunBurnDialog(unsigned long title, CForceClosable*& member)
{
    if (!m_pWorker) return;
    auto dialog = std::make_unique<Dialog>(this, -1, DiscText(title), wxDefaultPosition, wxDefaultSize,
                                           kBurnDialogStyle, m_pWorker);
    member = dialog.get();
    dialog->SetCdromValues(dst_WriterNames(m_pWorker->CopyDrives()));
    RunModal(*dialog);
    member = nullptr;
    // The dialog's disc check chose its drive in the worker; the window's destination is the
    // worker's again.
    HandDstToWorker();
}

void CMainDialog::OnBurnIso(wxCommandEvent&)
{
    RunBurnDialog<CBurnIsoDialog>(txt::kBurnImageTitle, m_pBurnIsoDlg);
}

void CMainDialog::OnBurnFolder(wxCommandEvent&)
{
    RunBurnDialog<CBurnToolDialog>(txt::kBurnFolderTitle, m_pBurnFolderDlg);
}
