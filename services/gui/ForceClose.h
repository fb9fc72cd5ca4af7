// A window that may refuse the main window's closing: the progress dialog of a run and the two
// burn dialogs, asked in turn before the main window goes.
#pragma once

#include <wx/arrstr.h>

class CForceClosable
{
  public:
    virtual ~CForceClosable() = default;
    // Asked when the main window is about to close: 0 keeps everything open (the user declined to
    // stop the job), anything else lets the close go on (the job is stopped).
    virtual int ForceClose() = 0;
    // Stops the window's job at once, as its Cancel does after the user said yes.
    virtual void StopJob() {}

    // The burn dialogs' side of the main window's relays (nothing for the others): the writers of
    // a new drive scan, and the burn's progress (percent, 100 when done) or its failure.
    virtual void SetCdromValues(wxArrayString const&) {}
    virtual void SetProgressValue(int) {}
    virtual void OnFailed() {}
};
