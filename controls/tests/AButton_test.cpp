/*
 * Sends synthetic mouse events to an AButton on a shown frame and checks what the button reports
 * afterwards: its state, its down flag, whether it is held or has the capture, and the clicks that
 * reached the frame. Tests build the button on the fixture's panel, replay steps through Run and
 * read the results once the events are pumped. Picture checks go through PixelOf, which draws the
 * button into a bitmap rather than reading the screen.
 */
#include "AButton.h"

#include "widget_fixtures.h"
#include "wxtest.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>

#include <vector>

using widgettest::RecordingFrame;
using widgettest::SolidImage;

namespace
{

constexpr int kButtonId = 4711;
// In the order SetImages takes them: normal, hover, pressed, disabled. Each is a different solid
// colour, so a single pixel tells which picture was drawn.
wxColour const kColours[4] = {wxColour(200, 0, 0), wxColour(0, 200, 0), wxColour(0, 0, 200),
                              wxColour(90, 90, 90)};

// One mouse event, with its position relative to the button; (80, 5) is therefore right of a 40
// pixel wide button.
struct Step {
    wxEventType type;
    wxPoint pos;
    int modifiers = 0;
};

class AButtonTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        frame = new RecordingFrame();
        wxtest::ShowAndWait(frame);
    }
    void TearDown() override
    {
        // A top-level window is deleted later, from the event loop, so the pump lets it go before
        // the next test makes its own frame. The buttons go with it as children of its panel.
        frame->Destroy();
        wxtest::Pump();
    }
    // A 40 x 20 button with four 40 x 20 pictures of kColours.
    AButton* MakeButton(bool processDown)
    {
        AButton* button = new AButton(frame->panel, kButtonId, wxPoint(10, 10), wxSize(40, 20), processDown);
        wxImage const images[4] = {SolidImage(40, 20, kColours[0]), SolidImage(40, 20, kColours[1]),
                                   SolidImage(40, 20, kColours[2]), SolidImage(40, 20, kColours[3])};
        button->SetImages(&images[0], &images[1], &images[2], &images[3]);
        return button;
    }
    void Run(AButton* button, std::vector<Step> const& steps)
    {
        for (Step const& step : steps)
            wxtest::SendMouse(button, step.type, step.pos, step.modifiers);
        // Pumped after the last step, so that clicks the steps posted have arrived before the
        // caller counts them.
        wxtest::Pump();
    }
    RecordingFrame* frame = nullptr;
};

wxColour PixelOf(AButton* button, wxPoint const& at)
{
    wxBitmap bitmap(button->GetSize());
    wxMemoryDC dc(bitmap);
    // White is none of the picture colours, so a white pixel in the result means that nothing was
    // drawn there.
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    button->Render(dc);
    // The bitmap has to leave the DC before it is converted to an image.
    dc.SelectObject(wxNullBitmap);
    wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y));
}

} // namespace

TEST_F(AButtonTest, StateTableOfPressesAndReleases)
{
    wxPoint const in(5, 5), out(80, 5);
    // latched means PushDown is called before the steps. The states are 0 normal, 1 hover and 2
    // pressed. state and down are checked apart because they can differ: a latched button dragged
    // out and released outside ends with state 2 but down false.
    struct Case {
        char const* name;
        bool processDown;
        bool latched;
        std::vector<Step> steps;
        int state;
        bool down;
        size_t clicks;
    };
    // The processDown flag decides how a click ends. Press and release inside give state 1 and not
    // down when it is true, but state 2 and down when it is false; both count one click.
    std::vector<Case> const cases = {
        {"click leaves hover", true, false, {{wxEVT_LEFT_DOWN, in}, {wxEVT_LEFT_UP, in}}, 1, false, 1},
        {"click on latched stays latched",
         true,
         true,
         {{wxEVT_LEFT_DOWN, in}, {wxEVT_LEFT_UP, in}},
         2,
         true,
         1},
        {"no come-back-up: pressed", false, false, {{wxEVT_LEFT_DOWN, in}, {wxEVT_LEFT_UP, in}}, 2, true, 1},
        {"no come-back-up, second click",
         false,
         true,
         {{wxEVT_LEFT_DOWN, in}, {wxEVT_LEFT_UP, in}},
         2,
         true,
         1},
        {"drag out and release outside",
         true,
         false,
         {{wxEVT_LEFT_DOWN, in}, {wxEVT_MOTION, out}, {wxEVT_LEFT_UP, out}},
         0,
         false,
         0},
        {"latched shows pressed outside, release clears down",
         true,
         true,
         {{wxEVT_LEFT_DOWN, in}, {wxEVT_MOTION, out}, {wxEVT_LEFT_UP, out}},
         2,
         false,
         0},
        {"release inside without press is a click", true, false, {{wxEVT_LEFT_UP, in}}, 1, false, 1},
        {"right button clicks", true, false, {{wxEVT_RIGHT_DOWN, in}, {wxEVT_RIGHT_UP, in}}, 1, false, 1},
        {"middle button clicks", true, false, {{wxEVT_MIDDLE_DOWN, in}, {wxEVT_MIDDLE_UP, in}}, 1, false, 1},
        {"hover", true, false, {{wxEVT_ENTER_WINDOW, in}}, 1, false, 0},
        {"hover then leave", true, false, {{wxEVT_ENTER_WINDOW, in}, {wxEVT_LEAVE_WINDOW, out}}, 0, false, 0},
        {"latched keeps pressed on enter and leave",
         true,
         true,
         {{wxEVT_ENTER_WINDOW, in}, {wxEVT_LEAVE_WINDOW, out}},
         2,
         true,
         0},
        {"no come-back-up hover ignores latch", false, true, {{wxEVT_ENTER_WINDOW, in}}, 1, true, 0},
        // The hit area is the construction size (40 x 20), not the 60 x 30 picture set later.
        // A release outside leaves the state as the last motion set it.
        {"outside the hit area",
         true,
         false,
         {{wxEVT_LEFT_DOWN, in}, {wxEVT_LEFT_UP, wxPoint(45, 5)}},
         2,
         false,
         0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame is shared by the cases, so clicks of the previous one must not be counted
        // again.
        frame->clicks.clear();
        AButton* button = MakeButton(c.processDown);
        // Made a std::string so that the text is compared, not two pointers.
        if (c.name == std::string("outside the hit area")) {
            // The release at x = 45 lies inside the 60 pixel window but outside the 40 pixel hit
            // area, which is what tells the two apart.
            wxImage const big = SolidImage(60, 30, kColours[0]);
            button->SetImages(&big, &big, &big, &big);
            EXPECT_EQ(wxSize(60, 30), button->GetSize());
        }
        if (c.latched) button->PushDown();
        Run(button, c.steps);
        EXPECT_EQ(c.state, button->GetState());
        EXPECT_EQ(c.down, button->IsDown());
        // Whatever a case pressed it has also released, so neither the hold nor the capture may
        // remain, even after a release outside.
        EXPECT_FALSE(button->IsHeld());
        EXPECT_FALSE(button->HasCapture());
        // An assertion that stops the test, because front() below must not be called on an empty
        // vector.
        ASSERT_EQ(c.clicks, frame->clicks.size());
        if (c.clicks) {
            EXPECT_EQ(kButtonId, frame->clicks.front());
        }
        button->Destroy();
    }
}

TEST_F(AButtonTest, DisabledButtonShowsDisabledPostsNothingButStillHovers)
{
    // Static, so that the lambda can reach it without a capture. It outlives the test, so it is
    // emptied first in case the test runs again in the same process.
    static std::vector<int> calls;
    calls.clear();
    AButton* button = new AButton(frame->panel, kButtonId, wxPoint(10, 10), wxSize(40, 20), true,
                                  [](wxWindow*, int entered) { calls.push_back(entered); });
    wxImage const images[4] = {SolidImage(40, 20, kColours[0]), SolidImage(40, 20, kColours[1]),
                               SolidImage(40, 20, kColours[2]), SolidImage(40, 20, kColours[3])};
    button->SetImages(&images[0], &images[1], &images[2], &images[3]);
    // One colour for the four alternates, and one that kColours lacks: yellow means an alternate
    // picture whatever the state.
    wxImage const alt = SolidImage(40, 20, *wxYELLOW);
    button->SetAlternateImages(&alt, &alt, &alt, &alt);

    EXPECT_TRUE(button->Enable(false));
    // A window disabled through wxWidgets gets no mouse input, and the hover callback checked
    // below would then stay silent.
    EXPECT_TRUE(button->IsEnabled()); // the window itself stays enabled
    EXPECT_EQ(AButton::STATE_DISABLED, button->GetState());
    EXPECT_EQ(kColours[3], PixelOf(button, wxPoint(5, 5)));

    // A whole click with Shift held, then a leave without it. The callback must hear 1 for the
    // enter and 0 for the leave, while the frame hears no click.
    Run(button, {{wxEVT_ENTER_WINDOW, {5, 5}, wxMOD_SHIFT},
                 {wxEVT_LEFT_DOWN, {5, 5}, wxMOD_SHIFT},
                 {wxEVT_LEFT_UP, {5, 5}, wxMOD_SHIFT},
                 {wxEVT_LEAVE_WINDOW, {60, 5}}});
    EXPECT_TRUE(frame->clicks.empty());
    EXPECT_EQ((std::vector<int>{1, 0}), calls);
    EXPECT_EQ(AButton::STATE_DISABLED, button->GetState());
    EXPECT_FALSE(button->IsAlternateShown()); // Shift came and went

    // A motion with Shift is enough to bring up the alternates, and they take the place of the
    // disabled picture too.
    Run(button, {{wxEVT_MOTION, {5, 5}, wxMOD_SHIFT}});
    EXPECT_TRUE(button->IsAlternateShown());
    EXPECT_EQ(*wxYELLOW, PixelOf(button, wxPoint(5, 5)));

    // Enabling a latched disabled button shows it pressed; PopUp on a disabled one shows disabled.
    button->PushDown();
    button->Enable(false);
    button->Enable(true);
    EXPECT_EQ(AButton::STATE_PRESSED, button->GetState());
    button->Enable(false);
    // Clears the latch without changing the shown state, so state and down flag are checked
    // separately.
    button->PopUp();
    EXPECT_EQ(AButton::STATE_DISABLED, button->GetState());
    EXPECT_FALSE(button->IsDown());
}

TEST_F(AButtonTest, ClickRecordsShiftAndCaptureIsTakenOnceAndLossEndsThePress)
{
    AButton* button = MakeButton(true);
    Run(button, {{wxEVT_LEFT_DOWN, {5, 5}}});
    EXPECT_TRUE(button->IsHeld());
    EXPECT_TRUE(button->HasCapture());
    // A second button pressed while one is held must not capture again.
    Run(button, {{wxEVT_RIGHT_DOWN, {5, 5}}});
    EXPECT_TRUE(button->HasCapture());

    // Sends the loss straight to the button's handler, as there is no other window here to take
    // the capture away.
    wxMouseCaptureLostEvent lost(button->GetId());
    lost.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(button->IsHeld());
    EXPECT_EQ(AButton::STATE_NORMAL, button->GetState());
    if (button->HasCapture()) button->ReleaseMouse(); // the synthetic loss left the toolkit's capture

    // Shift is held on the release but not on the press, so the recorded flag must come from the
    // release. The earlier presses never got a release, which leaves this as the single click.
    Run(button, {{wxEVT_LEFT_DOWN, {5, 5}}, {wxEVT_LEFT_UP, {5, 5}, wxMOD_SHIFT}});
    EXPECT_TRUE(button->WasShiftDown());
    EXPECT_EQ(1u, frame->clicks.size());
    EXPECT_FALSE(button->HasCapture());
}

TEST_F(AButtonTest, PngPicturesSizeTheButtonAndMissingOnesDrawNothing)
{
    testsupport::TempDir dir;
    std::string const normal = widgettest::SavePng(dir.path(), "play1.png", SolidImage(30, 24, kColours[0]));
    std::string const hover = widgettest::SavePng(dir.path(), "play2.png", SolidImage(30, 24, kColours[1]));
    AButton* button = new AButton(frame->panel, kButtonId, wxPoint(10, 10), wxSize(10, 10));
    // The last two files are never written; their paths stand for missing pictures. The button
    // still takes its size from those that exist, 30 x 24 instead of the 10 x 10 it was built
    // with.
    button->SetImages(normal, hover, dir.file("play4.png"), dir.file("play3.png"));
    EXPECT_EQ(wxSize(30, 24), button->GetSize());
    EXPECT_EQ(kColours[0], PixelOf(button, wxPoint(3, 3)));
    button->PushDown(); // the pressed picture is missing: nothing is drawn
    EXPECT_EQ(*wxWHITE, PixelOf(button, wxPoint(3, 3)));
}
