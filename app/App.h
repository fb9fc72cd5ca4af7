// The application object and start-up: the process-wide services in their fixed order, the
// first-run language, the working folders, then the main window.
#pragma once

#include <wx/app.h>

class CMainDialog;

class MyApp : public wxApp
{
  public:
    // The start-up sequence; true in every case.
    bool OnInit() override;
    // The main loop, then the end of the works left running (app_EndUnfinishedWork).
    int OnRun() override;
};

wxDECLARE_APP(MyApp);

// The services of start-up (steps before the main window), for exePath (null: the running
// program): SIGXFSZ ignored, image handlers, g_pref, the first-run language, g_language, the
// application record, g_skinMgr, the working folders.
void app_StartServices(char const* exePath);

// Makes the main window and g_MainDC and shows the window; returns the window.
CMainDialog* ShowMainDialog();

// Returns 0; nothing asks for updates.
int GetUpdateInfo();

// The program's end on a quit signal: from now on no dialog opens, the jobs stop as Cancel stops
// them, every modal loop ends unanswered and the main window closes, which ends the main loop.
// GUI thread only.
void app_QuitOnSignal();

// After the main loop, its window and jobs gone: waits a moment for the works the jobs left
// running (their stop ends them within milliseconds); one still stuck past it (in a read of a
// stalled file system) would run on under the toolkit's clean-up and the globals' destructors, so
// the program then ends at once (quick_exit: its private folders removed) with the status its
// main gives: `code`, or a quit signal's.
void app_EndUnfinishedWork(int code);
