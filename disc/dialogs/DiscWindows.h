// The disc-job worker's user on screen: its questions as yes/no message boxes over the window the
// worker is bound to, and the wait-for-disc dialog there. GUI thread only.
#pragma once

#include "DiscWorkerUser.h"

class CDiscWindows : public IDiscWorkerUser
{
  public:
    virtual ~CDiscWindows() = default;

    // Only the answer yes counts as yes.
    bool AskYesNo(CROZUderWorker& worker, wxString const& text) override;
    bool WaitForDisc(CROZUderWorker& worker, bool flag) override;
};

// The program's one CDiscWindows, for the main window's worker.
CDiscWindows& DiscWindows();
