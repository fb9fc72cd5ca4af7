// The program Palodrem: GTK's X11 back end (the shaped window needs it), then the toolkit.
#include "App.h"

#include <cstdlib>

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv)
{
    // Keep a user's own choice; under Wayland, XWayland gives the shape.
    setenv("GDK_BACKEND", "x11", 0);
    // Nothing draws with OpenGL: without this GDK loads the whole GL stack at start to choose
    // its visuals.
    setenv("GDK_GL", "disable", 0);
    return wxEntry(argc, argv);
}
