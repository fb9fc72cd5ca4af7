// main of a window test program: starts a virtual display of its own and the toolkit on it, then
// runs the tests on the GUI thread. Listing the tests (at build time) starts neither.
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <X11/Xlib.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

class TestApp : public wxApp
{
  public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        return true;
    }
};

// A failed toolkit assertion fails the running test instead of opening a dialog that waits
// for a click forever.
void FailOnAssert(wxString const& file, int line, wxString const& func, wxString const& cond,
                  wxString const& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line) << "toolkit assertion " << cond.utf8_str().data() << " in "
                                                 << func.utf8_str().data() << ": " << msg.utf8_str().data();
}

// Says on standard error why the toolkit did not start: the display, and what opening it gives.
void SayWhyNoToolkit()
{
    char const* display = std::getenv("DISPLAY");
    char const* key = std::getenv("XAUTHORITY");
    errno = 0;
    Display* opened = XOpenDisplay(nullptr);
    int const error = errno;
    std::fprintf(stderr, "the toolkit did not start on display \"%s\" (XAUTHORITY \"%s\"): %s\n",
                 display ? display : "", key ? key : "",
                 opened  ? "the display opens now"
                 : error ? std::strerror(error)
                         : "the display does not open");
    if (opened) XCloseDisplay(opened);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    wxtest::OwnDisplay display;
    if (std::string why; !display.Start(why)) {
        std::fprintf(stderr, "no display for the window tests: %s\n", why.c_str());
        return 2;
    }
    // No session bus: keep GTK from looking for accessibility services.
    setenv("NO_AT_BRIDGE", "1", 0);
    setenv("GDK_BACKEND", "x11", 0);
    wxSetAssertHandler(FailOnAssert);
    wxApp::SetInstance(new TestApp);
    // Until the loop runs, the toolkit's own messages go to standard error at once, not to a box.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        SayWhyNoToolkit();
        return 2;
    }
    delete wxLog::SetActiveTarget(nullptr); // the toolkit's own target from here on
    std::setlocale(LC_NUMERIC, "C");
    int rc = 0;
    {
        // The tests dispatch the display's events through this loop (wxtest::Pump, WaitFor).
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);
        rc = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
