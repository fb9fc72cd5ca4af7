// On GTK a modal dialog disables its parent: neither the window manager's close nor a click on
// the frame's own close button reaches a frame while one of its modal dialogs runs. This route
// takes both from the X events, before the toolkit drops them, and hands them to the frame.
// GUI thread only; without X11 (or GTK) it routes nothing.
#pragma once

#include <functional>

class wxTopLevelWindow;
class wxWindow;

class CModalCloseRoute
{
  public:
    // `wanted`: whether a close request is to be routed now (asked for each request, which the
    // toolkit then never sees); `close`: runs from the frame's event queue for each routed one.
    // The frame and its close button (null: none) outlive the route.
    CModalCloseRoute(wxTopLevelWindow* frame, wxWindow* closeButton, std::function<bool()> wanted,
                     std::function<void()> close);
    ~CModalCloseRoute();
    CModalCloseRoute(CModalCloseRoute const&) = delete;
    CModalCloseRoute& operator=(CModalCloseRoute const&) = delete;

    // Handles one X event (an XEvent) as it is read; true when it was a routed close request,
    // which the toolkit then never sees.
    bool Route(void const* xevent);

  private:
    unsigned long FrameWindow() const;
    // A press or release of a pointer button at the root point; true when it was on the close
    // button while routing.
    bool Click(bool press, unsigned button, unsigned long window, int rootX, int rootY, void* display);
    void Request();
    bool InFrame(unsigned long window, void* display) const;

    wxTopLevelWindow* m_frame;
    wxWindow* m_closeButton;
    std::function<bool()> m_wanted;
    std::function<void()> m_close;
    bool m_pressed = false; // the close button was pressed while routing
    bool m_installed = false;
    unsigned long m_protocolsAtom = 0, m_deleteAtom = 0; // WM_PROTOCOLS, WM_DELETE_WINDOW
    int m_inputOpcode = -1; // XInput's major opcode (0: none; -1: not asked yet)
};

// The X window of a shown top-level window; 0 when there is none (tests send it X events).
unsigned long modal_XWindowOf(wxTopLevelWindow* frame);
