#include "ModalCloseRoute.h"

#include "ToolkitSymbol.h"

#include <wx/toplevel.h>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/XInput2.h>

#include <cmath>

namespace
{

// The GDK calls needed (ToolkitSymbol).
using GdkFilter = int (*)(void* xevent, void* event, void* data);
using AddFilter = void (*)(void* gdkWindow, GdkFilter filter, void* data); // null window: every window
using WidgetWindow = void* (*)(void* gtkWidget);
using WindowXid = unsigned long (*)(void* gdkWindow);
constexpr int kFilterContinue = 0; // GDK_FILTER_CONTINUE: the toolkit handles the event
constexpr int kFilterRemove = 2;   // GDK_FILTER_REMOVE: the event is dropped

int Filter(void* xevent, void*, void* data)
{
    return static_cast<CModalCloseRoute*>(data)->Route(xevent) ? kFilterRemove : kFilterContinue;
}

// The toolkit turns the window manager's close into its own delete event before any filter sees
// it, and then drops that during a modal dialog: the close is taken where Xlib reads it off the
// wire instead. Xlib calls this with the display locked: no Xlib call in here.
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
WireToEvent g_clientMessageWire = nullptr; // Xlib's own conversion
CModalCloseRoute* g_wmCloseRoute = nullptr;

Bool ClientMessageWire(Display* display, XEvent* event, xEvent* wire)
{
    Bool const keep = g_clientMessageWire ? g_clientMessageWire(display, event, wire) : True;
    if (keep && g_wmCloseRoute && g_wmCloseRoute->Route(event)) return False; // dropped: routed
    return keep;
}

// The toolkit's X display; null when it has none.
Display* ToolkitDisplay()
{
    auto const defaultDisplay = ToolkitSymbol<void* (*)()>("gdk_display_get_default");
    auto const xdisplay = ToolkitSymbol<Display* (*)(void*)>("gdk_x11_display_get_xdisplay");
    auto const typeName = ToolkitSymbol<char const* (*)(void*)>("g_type_name_from_instance");
    if (!defaultDisplay || !xdisplay || !typeName) return nullptr;
    void* display = defaultDisplay();
    char const* type = display ? typeName(display) : nullptr;
    return type && wxString(type) == "GdkX11Display" ? xdisplay(display) : nullptr;
}

} // namespace

unsigned long modal_XWindowOf(wxTopLevelWindow* frame)
{
    auto const widgetWindow = ToolkitSymbol<WidgetWindow>("gtk_widget_get_window");
    auto const xid = ToolkitSymbol<WindowXid>("gdk_x11_window_get_xid");
    auto const gdkDisplay = ToolkitSymbol<void* (*)(void*)>("gdk_window_get_display");
    auto const typeName = ToolkitSymbol<char const* (*)(void*)>("g_type_name_from_instance");
    if (!frame || !frame->GetHandle() || !widgetWindow || !xid || !gdkDisplay || !typeName) return 0;
    void* window = widgetWindow(frame->GetHandle());
    if (!window) return 0;
    // Only an X11 display has X windows (GDK_BACKEND=x11 is the program's choice).
    char const* display = typeName(gdkDisplay(window));
    if (!display || wxString(display) != "GdkX11Display") return 0;
    return xid(window);
}

CModalCloseRoute::CModalCloseRoute(wxTopLevelWindow* frame, wxWindow* closeButton, std::function<bool()> wanted,
                                   std::function<void()> close)
    : m_frame(frame), m_closeButton(closeButton), m_wanted(std::move(wanted)), m_close(std::move(close))
{
    if (Display* display = ToolkitDisplay()) {
        m_protocolsAtom = XInternAtom(display, "WM_PROTOCOLS", False);
        m_deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
        static bool const hooked = [display] {
            g_clientMessageWire = XESetWireToEvent(display, ClientMessage, ClientMessageWire);
            return true;
        }();
        (void)hooked;
        g_wmCloseRoute = this;
    }
    if (auto const add = ToolkitSymbol<AddFilter>("gdk_window_add_filter")) {
        add(nullptr, Filter, this);
        m_installed = true;
    }
}

CModalCloseRoute::~CModalCloseRoute()
{
    if (g_wmCloseRoute == this) g_wmCloseRoute = nullptr;
    if (!m_installed) return;
    if (auto const remove = ToolkitSymbol<AddFilter>("gdk_window_remove_filter")) remove(nullptr, Filter, this);
}

unsigned long CModalCloseRoute::FrameWindow() const
{
    return modal_XWindowOf(m_frame);
}

bool CModalCloseRoute::InFrame(unsigned long window, void* display) const
{
    Window const frame = FrameWindow();
    if (!frame) return false;
    // The frame's own X window or one inside it (a toolkit may give controls native windows).
    for (Window w = window; w;) {
        if (w == frame) return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(static_cast<Display*>(display), w, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (parent == root) return false;
        w = parent;
    }
    return false;
}

bool CModalCloseRoute::Click(bool press, unsigned button, unsigned long window, int rootX, int rootY,
                             void* display)
{
    if (button != Button1 || !m_closeButton || !m_closeButton->IsShownOnScreen()) return false;
    if (!m_closeButton->GetScreenRect().Contains(rootX, rootY)) return false;
    if (!m_wanted() || !InFrame(window, display)) return false;
    // A click is a press and a release on the button.
    if (press) {
        m_pressed = true;
    } else if (m_pressed) {
        m_pressed = false;
        Request();
    }
    return true;
}

void CModalCloseRoute::Request()
{
    m_frame->CallAfter([close = m_close] { close(); });
}

bool CModalCloseRoute::Route(void const* xevent)
{
    XEvent const& event = *static_cast<XEvent const*>(xevent);
    switch (event.type) {
    case ClientMessage: {
        XClientMessageEvent const& message = event.xclient;
        if (message.format != 32 || !m_protocolsAtom || message.message_type != m_protocolsAtom ||
            static_cast<Atom>(message.data.l[0]) != m_deleteAtom)
            return false;
        if (message.window != FrameWindow() || !m_wanted()) return false;
        Request();
        return true;
    }
    case ButtonPress:
    case ButtonRelease: {
        XButtonEvent const& button = event.xbutton;
        return Click(event.type == ButtonPress, button.button, button.window, button.x_root, button.y_root,
                     button.display);
    }
    case GenericEvent: {
        // The toolkit takes the pointer through XInput 2; it has fetched the event's data.
        XGenericEventCookie const& cookie = event.xcookie;
        if (m_inputOpcode < 0) {
            int firstEvent = 0, firstError = 0;
            if (!XQueryExtension(cookie.display, "XInputExtension", &m_inputOpcode, &firstEvent, &firstError))
                m_inputOpcode = 0;
        }
        if (cookie.extension != m_inputOpcode || !cookie.data) return false;
        if (cookie.evtype != XI_ButtonPress && cookie.evtype != XI_ButtonRelease) return false;
        auto const& device = *static_cast<XIDeviceEvent const*>(cookie.data);
        return Click(cookie.evtype == XI_ButtonPress, static_cast<unsigned>(device.detail), device.event,
                     static_cast<int>(std::lround(device.root_x)), static_cast<int>(std::lround(device.root_y)),
                     cookie.display);
    }
    default:
        return false;
    }
}
