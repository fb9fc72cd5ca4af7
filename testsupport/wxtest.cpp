#include "wxtest.h"

#include "testsupport.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "ChildProcess.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace wxtest
{

namespace
{

// Set to the display a test program made for itself, for the copies of it that its tests start.
constexpr char kOwnDisplayVariable[] = "PALODREM_TEST_DISPLAY";
constexpr auto kDisplayStartLimit = std::chrono::seconds(60); // for the server's display number
constexpr auto kDisplayEndLimit = std::chrono::seconds(10);

pid_t g_displayServer = -1;

// The display number the server writes to `answer`, up to its line's end; "" when it ended first
// or the limit passed.
std::string ReadDisplayNumber(int answer)
{
    std::string number;
    auto const deadline = std::chrono::steady_clock::now() + kDisplayStartLimit;
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{answer, POLLIN, 0};
        if (poll(&ready, 1, 100) != 1) continue;
        char buffer[16];
        ssize_t const got = read(answer, buffer, sizeof buffer);
        if (got <= 0) return "";
        number.append(buffer, static_cast<size_t>(got));
    }
    std::size_t const end = number.find('\n');
    return end == std::string::npos ? "" : number.substr(0, end);
}

} // namespace

bool OwnDisplay::Start(std::string& why)
{
    char const* inherited = std::getenv(kOwnDisplayVariable);
    char const* display = std::getenv("DISPLAY");
    if (inherited && display && std::strcmp(inherited, display) == 0) return true;
    int answer[2];
    if (pipe2(answer, O_CLOEXEC) != 0) {
        why = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    fcntl(answer[1], F_SETFD, 0); // handed to the server, which writes its display number there
    char const* home = std::getenv("HOME");
    std::string const log = std::string(home ? home : ".") + "/xvfb.log";
    int const logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    SpawnOptions options;
    options.inheritDescriptors = true;
    options.deathSignal = SIGTERM; // on which it removes its lock and socket
    g_displayServer = SpawnChild({"Xvfb", "-displayfd", std::to_string(answer[1]), "-screen", "0",
                                  "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                                 ChildStreams{-1, logFd, logFd}, options);
    int const error = errno;
    close(answer[1]);
    if (logFd >= 0) close(logFd);
    if (g_displayServer <= 0) {
        close(answer[0]);
        why = std::string("Xvfb did not start: ") + std::strerror(error);
        return false;
    }
    std::string const number = ReadDisplayNumber(answer[0]);
    close(answer[0]);
    if (number.empty()) {
        why = "Xvfb gave no display number; it said: " + testsupport::read_file(log);
        return false;
    }
    std::string const name = ":" + number;
    setenv("DISPLAY", name.c_str(), 1);
    setenv(kOwnDisplayVariable, name.c_str(), 1);
    unsetenv("XAUTHORITY"); // the server takes the machine's own clients without a key
    return true;
}

OwnDisplay::~OwnDisplay()
{
    if (g_displayServer <= 0) return;
    kill(g_displayServer, SIGTERM);
    WaitChildWithin(g_displayServer, kDisplayEndLimit);
    g_displayServer = -1;
}

pid_t DisplayServer()
{
    return g_displayServer;
}

namespace
{

// One round: the queued events, the display's events, then the idle handlers. True when there
// was anything to do.
bool PumpRound()
{
    bool busy = false;
    if (wxTheApp->HasPendingEvents()) {
        wxTheApp->ProcessPendingEvents();
        busy = true;
    }
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop) {
        while (loop->Pending()) {
            loop->Dispatch();
            busy = true;
        }
    }
    if (wxTheApp->ProcessIdle()) busy = true;
    return busy;
}

} // namespace

void Pump()
{
    for (int round = 0; round < 100 && PumpRound(); ++round) {
    }
}

bool WaitFor(std::function<bool()> const& done, int timeoutMs)
{
    auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Checked after every round: work that re-arms itself at idle time (a playing preview's
    // ticks) keeps a whole Pump busy for seconds, and the states it passes through would be missed.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (PumpRound()) continue;
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        // Blocks briefly for the next event from the display or a worker.
        if (loop && !loop->Pending()) loop->DispatchTimeout(10);
    }
    return true;
}

bool ShowAndWait(wxWindow* window)
{
    window->Show();
    window->Raise();
    // A window is mapped before it gets its size.
    bool const shown =
        WaitFor([window] { return window->IsShownOnScreen() && window->GetClientSize().x > 1; });
    window->Refresh();
    window->Update();
    Pump();
    Pump();
    return shown;
}

wxImage Capture(wxWindow* window)
{
    if (!window || !window->IsShownOnScreen()) return wxImage();
    window->Refresh();
    window->Update();
    Pump();
    Pump();
    // The X server holds the composed pixels (Xvfb has no compositor): read them back from the
    // root window at the window's screen rectangle.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return wxImage();
    wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    wxSize size = window->GetClientSize();
    if (wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(window)) {
        origin = top->GetScreenPosition();
        size = top->GetSize();
    }
    XSync(display, False);
    XImage* ximage = XGetImage(display, DefaultRootWindow(display), origin.x, origin.y, size.x, size.y,
                               AllPlanes, ZPixmap);
    wxImage image;
    if (ximage) {
        image.Create(size.x, size.y, false);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                unsigned long pixel = XGetPixel(ximage, x, y);
                image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
            }
        XDestroyImage(ximage);
    }
    XCloseDisplay(display);
    return image;
}

bool WaitForScreen(wxWindow* window, std::function<bool(wxImage const&)> const& shows, int timeoutMs)
{
    return WaitFor(
        [&] {
            wxImage const shot = Capture(window);
            return shot.IsOk() && shows(shot);
        },
        timeoutMs);
}

std::string SaveScreenshot(wxWindow* window, std::string const& name)
{
    wxImage image = Capture(window);
    if (!image.IsOk()) return "";
    std::string const path = testsupport::screenshot_path(name);
    return image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG) ? path : "";
}

namespace
{

std::string Utf8Property(Display* display, Window window, char const* name)
{
    std::string text;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (format == 8) text.assign(reinterpret_cast<char const*>(data), count);
        XFree(data);
    }
    return text;
}

// The 32-bit items of a property (Xlib hands them over as longs).
std::vector<unsigned long> LongsProperty(Display* display, Window window, char const* name)
{
    std::vector<unsigned long> items;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32) {
            auto const* longs = reinterpret_cast<unsigned long const*>(data);
            items.assign(longs, longs + count);
        }
        XFree(data);
    }
    return items;
}

// Windows of other programs may go at any moment: their errors are no failure here.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

std::string TitleOnScreen(wxWindow* window)
{
    // The toolkit's headers are not at hand: its two calls are looked up in the running program.
    using WidgetWindow = void* (*)(void*);
    using WindowXid = unsigned long (*)(void*);
    auto const widgetWindow = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    auto const xid = reinterpret_cast<WindowXid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    if (!window || !widgetWindow || !xid) return "";
    void* gdkWindow = widgetWindow(window->GetHandle());
    if (!gdkWindow) return "";
    Display* display = XOpenDisplay(nullptr);
    if (!display) return "";
    std::string const title = Utf8Property(display, xid(gdkWindow), "_NET_WM_NAME");
    XCloseDisplay(display);
    return title;
}

std::vector<ScreenWindow> ShownWindowsOf(long pid)
{
    std::vector<ScreenWindow> shown;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return shown;
    auto const previous = XSetErrorHandler(IgnoreXError);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        Atom const dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            std::vector<unsigned long> const owner = LongsProperty(display, children[i], "_NET_WM_PID");
            if (owner.size() != 1 || owner[0] != static_cast<unsigned long>(pid)) continue;
            std::vector<unsigned long> const types =
                LongsProperty(display, children[i], "_NET_WM_WINDOW_TYPE");
            shown.push_back({children[i], Utf8Property(display, children[i], "_NET_WM_NAME"),
                             std::find(types.begin(), types.end(), dialog) != types.end()});
        }
        XFree(children);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return shown;
}

namespace
{

void SetModifiers(wxKeyboardState& state, int modifiers)
{
    state.SetShiftDown(modifiers & wxMOD_SHIFT);
    state.SetControlDown(modifiers & wxMOD_CONTROL);
    state.SetAltDown(modifiers & wxMOD_ALT);
}

} // namespace

void SendMouse(wxWindow* window, wxEventType type, wxPoint const& pos, int modifiers)
{
    wxMouseEvent event(type);
    event.SetEventObject(window);
    event.SetId(window->GetId());
    event.SetPosition(pos);
    SetModifiers(event, modifiers);
    event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
    window->GetEventHandler()->ProcessEvent(event);
}

void SendKey(wxWindow* window, int keyCode, int modifiers, wxEventType type)
{
    wxKeyEvent event(type);
    event.SetEventObject(window);
    event.SetId(window->GetId());
    event.m_keyCode = keyCode;
    event.m_uniChar = keyCode < WXK_START ? keyCode : 0;
    SetModifiers(event, modifiers);
    window->GetEventHandler()->ProcessEvent(event);
}

void MoveTo(wxWindow* window, wxPoint const& pos)
{
    wxUIActionSimulator sim;
    wxPoint const screen = window->ClientToScreen(pos);
    sim.MouseMove(screen);
    WaitFor([&] { return wxGetMousePosition() == screen; });
    Pump();
}

void ClickAt(wxWindow* window, wxPoint const& pos, int button)
{
    MoveTo(window, pos);
    wxUIActionSimulator sim;
    sim.MouseClick(button);
    // XTest input arrives through the display connection; let the toolkit dispatch it.
    Pump();
    Pump();
}

void TypeKey(int keyCode, int modifiers)
{
    wxUIActionSimulator sim;
    sim.Char(keyCode, modifiers);
    Pump();
    Pump();
}

void Press(wxWindow* window)
{
    ClickAt(window, wxPoint(window->GetSize().x / 2, window->GetSize().y / 2));
}

namespace
{

// A dialog of window's (a question it asks) in its modal loop: the loop that runs now is that one.
bool ADialogOfItsIsModal(wxWindow* window)
{
    for (wxWindow* top : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(top);
        if (!dialog || dialog == window || !dialog->IsModal()) continue;
        for (wxWindow* parent = dialog->GetParent(); parent; parent = parent->GetParent())
            if (parent == window) return true;
    }
    return false;
}

} // namespace

void WhenShown(wxWindow* window, std::function<void()> act)
{
    window->CallAfter([window, act = std::move(act)]() mutable {
        // Not from inside the loop of a question the window asks first: what act waits for there
        // (the run's end) waits for that question's answer, and a loop act ends would be its.
        if (ADialogOfItsIsModal(window)) {
            wxMilliSleep(1);
            WhenShown(window, std::move(act));
            return;
        }
        WaitFor([window] { return window->IsShownOnScreen(); });
        act();
    });
}

} // namespace wxtest
