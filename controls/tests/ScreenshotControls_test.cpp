// Saves a frame with each control, for a person to look at (scripts/screenshots.sh).
#include "AButton.h"
#include "StaticLink.h"
#include "VeskGauge.h"
#include "VeskListCtrl.h"
#include "VeskSlider.h"

#include "widget_fixtures.h"
#include "wxtest.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <cmath>

namespace
{

// A rounded button picture: a vertical gradient between two colours, transparent corners.
wxImage ButtonPicture(int w, int h, wxColour const& top, wxColour const& bottom)
{
    wxImage image(w, h);
    // Creates the alpha channel; setting alpha for single pixels below needs it.
    image.SetAlpha();
    double const radius = h / 2.0;
    for (int y = 0; y < h; ++y) {
        // Runs from 0 in the top row to 1 in the bottom row, so h must be at least 2 or this
        // divides by zero.
        double const t = double(y) / (h - 1);
        unsigned char const r = top.Red() + (bottom.Red() - top.Red()) * t;
        unsigned char const g = top.Green() + (bottom.Green() - top.Green()) * t;
        unsigned char const b = top.Blue() + (bottom.Blue() - top.Blue()) * t;
        for (int x = 0; x < w; ++x) {
            // The centre of the end cap nearest to x, or x itself between the caps. For 100 x 30
            // the radius is 15: pixel (0, 0) measures from (15, 15), is about 20.5 away and so
            // becomes transparent.
            double const cx = x < radius ? radius : (x > w - radius ? w - radius : x);
            double const d = std::hypot(x + 0.5 - cx, y + 0.5 - radius);
            image.SetRGB(x, y, r, g, b);
            image.SetAlpha(x, y, d <= radius - 0.5 ? 255 : 0);
        }
    }
    return image;
}

// The slider's pictures in the look of the Default skin.
void WriteSlider(std::string const& folder)
{
    using widgettest::SavePng;
    using widgettest::SolidImage;
    wxImage thumb = ButtonPicture(12, 16, wxColour(250, 250, 250), wxColour(150, 160, 175));
    SavePng(folder, "sliderblock.png", thumb);
    // Together with the two 6 pixel marks this makes the slider's natural width 412; thumb, mark
    // and spacer heights add up to 16 + 8 + 2 = 26.
    SavePng(folder, "sliderfore.png", SolidImage(400, 6, wxColour(96, 104, 118)));
    SavePng(folder, "cut-begin.png", SolidImage(6, 8, wxColour(46, 160, 67)));
    SavePng(folder, "cut-end.png", SolidImage(6, 8, wxColour(200, 60, 50)));
    // The slider uses just the height of this picture, as a top margin of 2 pixels; its colour is
    // never drawn.
    SavePng(folder, "snap.png", SolidImage(1, 2, *wxWHITE));
    // One pixel wide, so the whole tiles the slider draws fill a range of any length without a
    // remainder.
    SavePng(folder, "sliderfore-y.png", SolidImage(1, 6, wxColour(255, 190, 40)));
    SavePng(folder, "cut-begin-x.png", SolidImage(6, 8, wxColour(60, 120, 220)));
}

// A menu template's preview: a backdrop in one hue, a title band and three button bars.
wxBitmap TemplatePicture(int index)
{
    // Must match the size of the image list these pictures are added to.
    constexpr int w = 93, h = 70;
    wxBitmap bitmap(w, h);
    wxMemoryDC dc(bitmap);
    // Steps of 45 degrees spread eight templates around the colour circle, from 0 to 315. The
    // doubled percent signs print as single ones.
    wxColour const base = wxColour(wxString::Format("hsl(%d, 55%%, 45%%)", index * 45));
    // Used when wxColour can't parse the hsl text. For indices 0 to 7 the parts stay within a
    // byte: index 7 gives 215, 90 and 60.
    wxColour const hue = base.IsOk() ? base : wxColour(40 + index * 25, 90, 200 - index * 20);
    dc.GradientFillLinear(wxRect(0, 0, w, h), hue.ChangeLightness(150), hue.ChangeLightness(70), wxSOUTH);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(hue.ChangeLightness(40)));
    dc.DrawRectangle(0, 6, w, 12);
    dc.SetBrush(wxBrush(wxColour(250, 250, 250)));
    // The bars alternate between x = 14 and x = 50, at heights 26, 39 and 52.
    for (int i = 0; i < 3; ++i)
        dc.DrawRoundedRectangle(14 + (i % 2) * 36, 26 + i * 13, 30, 8, 3);
    dc.SetBrush(wxBrush(hue.ChangeLightness(160)));
    dc.DrawCircle(74, 44, 9);
    // Releases the bitmap from the DC, so that the caller can use it elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

class BackdropPanel : public wxPanel
{
  public:
    explicit BackdropPanel(wxWindow* parent) : wxPanel(parent)
    {
        // wxAutoBufferedPaintDC requires this style. The background is then not erased beforehand,
        // so the handler has to cover the whole client area.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            dc.GradientFillLinear(GetClientRect(), wxColour(236, 240, 246), wxColour(206, 214, 228), wxSOUTH);
        });
    }
};

} // namespace

TEST(ScreenshotControls, EveryControl)
{
    testsupport::TempDir skin;
    WriteSlider(skin.path());
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Controls", wxPoint(30, 30), wxSize(560, 540));
    auto* panel = new BackdropPanel(frame);

    char const* const names[4] = {"Normal", "Hover", "Pressed", "Disabled"};
    wxImage const pictures[4] = {ButtonPicture(100, 30, wxColour(90, 150, 230), wxColour(40, 90, 180)),
                                 ButtonPicture(100, 30, wxColour(120, 180, 250), wxColour(60, 120, 210)),
                                 ButtonPicture(100, 30, wxColour(30, 70, 150), wxColour(60, 110, 200)),
                                 ButtonPicture(100, 30, wxColour(200, 204, 210), wxColour(170, 174, 182))};
    AButton* buttons[4];
    for (int i = 0; i < 4; ++i) {
        buttons[i] = new AButton(panel, wxID_ANY, wxPoint(20 + i * 130, 20), wxSize(100, 30));
        buttons[i]->SetImages(&pictures[0], &pictures[1], &pictures[2], &pictures[3]);
        buttons[i]->SetLabel(names[i]);
        buttons[i]->SetFontPos(22, 7);
    }
    // The four buttons share the same pictures; each look is reached through the button's own
    // state, here by a synthetic enter event and below by PushDown and Enable.
    wxtest::SendMouse(buttons[1], wxEVT_ENTER_WINDOW, wxPoint(5, 5));
    buttons[2]->PushDown();
    buttons[3]->Enable(false);

    // An empty, a partly filled and a full gauge, for a range of 100.
    int const values[3] = {0, 42, 100};
    for (int i = 0; i < 3; ++i) {
        auto* gauge = new VeskGauge(panel, wxID_ANY, 100, wxPoint(20, 80 + i * 30), wxSize(500, 18));
        gauge->SetValue(values[i]);
    }

    auto* slider =
        new VeskSlider(panel, 10079, wxPoint(20, 190), wxSize(-1, -1), wxString::FromUTF8(skin.path()));
    // The thumb is set before each call because AddSelStartPos marks the range at the current
    // m_nPos. The first range then gets (120 - 40) / 1 = 80 fill tiles.
    slider->m_nPos = 40;
    slider->AddSelStartPos(40);
    slider->m_nPos = 120;
    slider->AddSelEndPos(120, "00:00:04-00:00:12", 4, 12);
    slider->m_nPos = 220;
    slider->AddSelStartPos(220);
    slider->m_nPos = 330;
    slider->AddSelEndPos(330, "00:00:22-00:00:33", 22, 33);
    // Moves the thumb away from the range ends, to lie inside the second range. The pending mark
    // stays at 220, where that range was begun.
    slider->m_nPos = 270;

    new CStaticLink(panel, wxID_ANY, "Visit our web site", "www.example.org", false, wxPoint(20, 240));

    wxImageList templates(93, 70, false);
    for (int i = 0; i < 8; ++i)
        templates.Add(TemplatePicture(i));
    auto* list = new QUORVANE::wxVeskListCtrl(panel, 10065, wxPoint(20, 275), wxSize(520, 225), wxLC_ICON);
    list->SetImageList(&templates, wxIMAGE_LIST_NORMAL);
    for (int i = 0; i < 8; ++i)
        list->InsertItem(i, wxString::Format("Template %d", i + 1), i);
    list->SetItemState(2, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);

    wxtest::ShowAndWait(frame);
    // Done after the frame is shown, as a hidden window can't take the focus.
    list->SetFocus();
    wxtest::Pump();
    // Checks merely that the answer is not empty; how the controls look is left to the person who
    // opens the picture.
    EXPECT_NE("", wxtest::SaveScreenshot(frame, "controls"));
    // Destroyed and pumped while templates still exists, since the list was given a pointer to
    // that local image list.
    frame->Destroy();
    wxtest::Pump();
}
