// main of a window test program: starts the toolkit on the virtual display, then runs the tests
// on the GUI thread. Listing the tests (at build time, without a display) starts no toolkit.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>

#include <clocale>
#include <cstdlib>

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

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // No session bus under xvfb-run: keep GTK from looking for accessibility services.
    setenv("NO_AT_BRIDGE", "1", 0);
    setenv("GDK_BACKEND", "x11", 0);
    wxSetAssertHandler(FailOnAssert);
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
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
