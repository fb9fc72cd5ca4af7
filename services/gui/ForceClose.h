// A window that may refuse the main window's closing: the progress dialog of a run and the two
// burn dialogs, asked in turn before the main window goes.
#pragma once

class CForceClosable
{
  public:
    virtual ~CForceClosable() = default;
    // Asked when the main window is about to close: 0 keeps everything open (the user declined to
    // stop the job), anything else lets the close go on (the job is stopped).
    virtual int ForceClose() = 0;
};
