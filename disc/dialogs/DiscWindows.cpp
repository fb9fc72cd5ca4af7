/*
 * Answers the disc worker's questions by showing a window and returning the user's response as a
 * bool.
 */
#include "DiscWindows.h"

#include "MessageBox.h"
#include "ROZUderWorker.h"
#include "WaitDlg.h"

#include <wx/msgdlg.h>
#include <wx/window.h>

namespace
{

constexpr char kQuestionCaption[] = "message";

} // namespace

bool CDiscWindows::AskYesNo(CROZUderWorker& worker, wxString const& text)
{
    // The cast gives null when the bound object is not a window; the box is then asked for without
    // a parent.
    wxWindow* parent = dynamic_cast<wxWindow*>(worker.BoundWindow());
    return vesk_ShowMessageBox(parent, text, kQuestionCaption, wxYES_NO) == wxID_YES;
}

bool CDiscWindows::WaitForDisc(CROZUderWorker& worker, bool flag)
{
    return RunWaitDialog(worker, flag);
}

CDiscWindows& DiscWindows()
{
    // Built at the first call, so it does not depend on the order in which globals are
    // constructed.
    static CDiscWindows windows;
    return windows;
}
