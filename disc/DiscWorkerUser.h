// What the disc-job worker needs of the person at the machine: the answer to its yes/no questions
// and the wait for a usable disc. The disc dialogs answer on screen (CDiscWindows); tests pass a
// scripted user. The worker calls it on the GUI thread only.
#pragma once

#include <wx/string.h>

class CROZUderWorker;

class IDiscWorkerUser
{
  public:
    // A question of the disc check (the language text); true for yes.
    virtual bool AskYesNo(CROZUderWorker& worker, wxString const& text) = 0;
    // Lets the user get a usable disc into the worker's destination drive (the wait-for-disc
    // dialog): true when one is there, false when the user gave up. flag: CreateWaitDialog's.
    virtual bool WaitForDisc(CROZUderWorker& worker, bool flag) = 0;

  protected:
    ~IDiscWorkerUser() = default;
};
