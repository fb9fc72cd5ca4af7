// Helpers for tests of real windows under a virtual display (xvfb-run -a): the toolkit is
// started once per test program by its own main, and tests drive windows as a user would.
#pragma once

#include <wx/event.h>
#include <wx/image.h>
#include <wx/window.h>

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace wxtest
{

// A virtual display of the test program's own (Xvfb), made by its main before the toolkit starts:
// no other test's windows, clicks or pixels reach it, and its server never resets between the
// programs that use it (a shared server resets when its last client leaves, and drops the
// connections being made meanwhile). Copies of the program that its tests start, and what they
// start, use it through DISPLAY. It ends with the program.
class OwnDisplay
{
  public:
    OwnDisplay() = default;
    ~OwnDisplay();
    OwnDisplay(OwnDisplay const&) = delete;
    OwnDisplay& operator=(OwnDisplay const&) = delete;
    // Starts the server and points DISPLAY at it, unless this program was started on such a
    // display by another test program; false, with why, when it did not start.
    bool Start(std::string& why);
};

// The server of this program's own display: a child of it that tests of the children a run
// leaves behind pass over. -1 when it uses a display it was given.
pid_t DisplayServer();

// Processes pending events and idle handlers until nothing is left to do.
void Pump();

// Runs the event loop until `done` holds or `timeoutMs` passes; true when `done` held.
bool WaitFor(std::function<bool()> const& done, int timeoutMs = 30000);

// Shows the window, waits until it is mapped, sized and painted; false when it did not come in
// time.
bool ShowAndWait(wxWindow* window);

// The window's pixels as they are on screen now (after a repaint); an invalid image when the
// window is not shown.
wxImage Capture(wxWindow* window);

// Captures the window until `shows` holds for its pixels, or `timeoutMs` passes; true when it held.
// What a paint shows after an event is on screen only once the display has done it.
bool WaitForScreen(wxWindow* window, std::function<bool(wxImage const&)> const& shows, int timeoutMs = 30000);

// Saves the window's pixels as NAME.png in the screenshot folder ($PALODREM_SCREENSHOT_DIR, else
// build/screenshots); returns the file's path, "" on failure.
std::string SaveScreenshot(wxWindow* window, std::string const& name);

// The title the window manager is given for the top-level window (its X window's _NET_WM_NAME,
// UTF-8); "" when it has none or is not realized.
std::string TitleOnScreen(wxWindow* window);

// A top-level window on the display, of any program.
struct ScreenWindow {
    unsigned long id;  // its X window
    std::string title; // _NET_WM_NAME, UTF-8
    bool dialog;       // its type is _NET_WM_WINDOW_TYPE_DIALOG
};

// The shown (viewable) top-level windows of the process pid, known by their _NET_WM_PID.
std::vector<ScreenWindow> ShownWindowsOf(long pid);

// Synthetic events, handled at once by the window (no pointer needed).
// `modifiers` is a mask of wxMOD_SHIFT, wxMOD_CONTROL, wxMOD_ALT.
void SendMouse(wxWindow* window, wxEventType type, wxPoint const& pos, int modifiers = 0);
void SendKey(wxWindow* window, int keyCode, int modifiers = 0, wxEventType type = wxEVT_KEY_DOWN);

// Real pointer and keyboard input through XTest (wxUIActionSimulator), waited for until the
// toolkit has delivered it. `pos` is in the window's client coordinates.
void MoveTo(wxWindow* window, wxPoint const& pos);
void ClickAt(wxWindow* window, wxPoint const& pos, int button = wxMOUSE_BTN_LEFT);
void TypeKey(int keyCode, int modifiers = 0);
// A click at the middle of the window (a button).
void Press(wxWindow* window);

// Runs `act` from the window's event queue once the window is on screen: from inside the modal
// loop of a dialog that is about to be shown, never from inside the loop of a dialog of its own
// (a question) shown first.
void WhenShown(wxWindow* window, std::function<void()> act);

} // namespace wxtest
