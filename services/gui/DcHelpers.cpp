/*
 * Fills a rectangle through the caller's drawing context with one packed colour.
 */
#include "DcHelpers.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

void FillSolidRect(wxDC* dc, wxRect* rect, unsigned long colour)
{
    if (!dc || !rect) return;
    // Red is the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
    const wxColour c(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    dc->SetBrush(wxBrush(c, wxBRUSHSTYLE_SOLID));
    dc->SetPen(wxPen(c, 1, wxPENSTYLE_SOLID));
    dc->DrawRectangle(*rect);
}
