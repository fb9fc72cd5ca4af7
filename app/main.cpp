// The program Palodrem: GTK's X11 back end (the shaped window needs it), then the toolkit.
#include "App.h"
#include "DiscTransport.h"
#include "QuitSignals.h"
#include "SingleInstance.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv)
{
    // Keep a user's own choice; under Wayland, XWayland gives the shape.
    setenv("GDK_BACKEND", "x11", 0);
    // Nothing draws with OpenGL: without this GDK loads the whole GL stack at start to choose
    // its visuals.
    setenv("GDK_GL", "disable", 0);
    // One application per user: a later start brings the running one to the front.
    std::string const& runtime = RozUderToolsRuntimeDir();
    // A quit from the moment the lock is held is the program's own.
    app_CatchQuitSignals();
    switch (instance_Claim(runtime, instance_UserFolders())) {
    case InstanceClaim::kFirst:
        break;
    case InstanceClaim::kAlone:
        std::fputs(kInstanceAloneNotice, stderr); // and in the log, once it is known
        break;
    case InstanceClaim::kRunsHere:
        app_DropQuitSignals(); // nothing of its own to leave behind
        if (!instance_AskToRaise(runtime, std::chrono::seconds(5)))
            std::fputs("Palodrem runs already; its window did not answer.\n", stderr);
        return 0;
    case InstanceClaim::kRunsElsewhere:
        app_DropQuitSignals();
        std::fputs("Palodrem runs already for this user, in another session: its window cannot be brought "
                   "to the front from here.\n",
                   stderr);
        return 0;
    }
    int const code = wxEntry(argc, argv);
    // Ended by a signal: its conventional exit status.
    if (int const sig = app_QuitSignal()) return 128 + sig;
    return code;
}
