/*
 * Sets a window's client size at once and again at each show, then skips the event so that other
 * handlers still run.
 */
#include "DiscSkin.h"

#include <wx/window.h>

void DiscFixClientSize(wxWindow* window, wxSize size)
{
    window->SetClientSize(size);
    window->Bind(wxEVT_SHOW, [window, size](wxShowEvent& event) {
        if (event.IsShown()) window->SetClientSize(size);
        event.Skip();
    });
}
