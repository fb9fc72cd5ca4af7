/*
 * Shows a frame with a single-colour panel that records left presses, reads that colour back from
 * captures, then sends one click through the screen pointer and one mouse event directly, checking
 * where each arrived.
 */
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/frame.h>
#include <wx/panel.h>

namespace
{

// A panel painted in one colour, clicked through the real pointer.
class ColourPanel : public wxPanel
{
  public:
    explicit ColourPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxPoint(0, 0), wxSize(120, 80))
    {
        // wxAutoBufferedPaintDC requires this style; it also leaves the whole background to the
        // paint handler below.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            dc.SetBackground(wxBrush(wxColour(200, 30, 40)));
            dc.Clear();
        });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { clicks.push_back(e.GetPosition()); });
    }
    std::vector<wxPoint> clicks;
};

} // namespace

TEST(WindowHarness, CapturesPaintedPixelsAndDeliversRealClicks)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "harness", wxPoint(50, 50), wxSize(200, 150));
    auto* panel = new ColourPanel(frame);
    wxtest::ShowAndWait(frame);

    wxImage shot = wxtest::Capture(panel);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(panel->GetClientSize().x, shot.GetWidth());
    EXPECT_TRUE(wxtest::WaitForScreen(panel, [](wxImage const& shown) {
        return shown.GetRed(60, 40) == 200 && shown.GetGreen(60, 40) == 30;
    }));

    wxtest::ClickAt(panel, wxPoint(30, 20));
    // The click arrives through the event queue, so its record is awaited; stopping here on
    // failure keeps front() off an empty vector.
    ASSERT_TRUE(wxtest::WaitFor([&] { return !panel->clicks.empty(); }));
    EXPECT_EQ(wxPoint(30, 20), panel->clicks.front());

    wxtest::SendMouse(panel, wxEVT_LEFT_DOWN, wxPoint(5, 6));
    EXPECT_EQ(wxPoint(5, 6), panel->clicks.back());
    frame->Destroy();
    wxtest::Pump();
}
