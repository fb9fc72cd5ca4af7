// Fixtures of the control tests: pictures made at test time and a parent that records what the
// controls post to it.
#pragma once

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <string>
#include <utility>
#include <vector>

namespace widgettest
{

// A w x h picture in one colour; with transparentCorner its top-left pixel is transparent.
wxImage SolidImage(int w, int h, wxColour const& colour, bool transparentCorner = false);

// Writes the picture as folder/name (PNG); returns the path.
std::string SavePng(std::string const& folder, std::string const& name, wxImage const& image);

// A frame whose panel records the button clicks and custom events posted to it.
class RecordingFrame : public wxFrame
{
  public:
    explicit RecordingFrame(wxSize const& size = wxSize(400, 300));
    wxPanel* panel;
    std::vector<int> clicks;                 // ids of button-click events
    std::vector<std::pair<int, int>> custer; // (id, integer) of wxCusterEvents
};

} // namespace widgettest
