/*
 * Makes one-colour pictures in memory, saves them as PNG files, and logs the events that reach a
 * panel in arrival order.
 */
#include "widget_fixtures.h"

#include "CusterEvent.h"

namespace widgettest
{

wxImage SolidImage(int w, int h, wxColour const& colour, bool transparentCorner)
{
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), colour.Red(), colour.Green(), colour.Blue());
    if (transparentCorner) {
        // Called without arguments this adds the alpha channel, which the per-pixel calls need;
        // the loop then makes (0, 0) transparent and the rest opaque.
        image.SetAlpha();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.SetAlpha(x, y, x == 0 && y == 0 ? 0 : 255);
    }
    return image;
}

std::string SavePng(std::string const& folder, std::string const& name, wxImage const& image)
{
    std::string const path = folder + "/" + name;
    // The PNG image handler has to be registered before this call.
    image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
    return path;
}

RecordingFrame::RecordingFrame(wxSize const& size)
    : wxFrame(nullptr, wxID_ANY, "controls", wxPoint(40, 40), size)
{
    panel = new wxPanel(this);
    panel->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { clicks.push_back(e.GetId()); });
    panel->Bind(wxEVT_COMMAND_CUSTEREVENT,
                [this](wxCusterEvent& e) { custer.emplace_back(e.GetId(), e.GetInt()); });
}

} // namespace widgettest
