/*
 * Checks the gauge's text placement and wording as plain calculations, then its value limits, and
 * last the painted result. The painting test ties them together: it looks for dark pixels just
 * where TextOffsetX says the text starts.
 */
#include "VeskGauge.h"

#include "widget_fixtures.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>

TEST(VeskGauge, TextFollowsTheBarAndStops35PixelsShortOfTheEnd)
{
    struct Case {
        int value, width, x;
    };
    // The rows fit the smaller of 5 + 5 * value and width - 35. At width 300, value 50 gives 255,
    // and 52 reaches the limit of 265; at width 30 the limit itself is negative, -5.
    Case const cases[] = {
        {0, 540, 5},    {99, 540, 500}, {100, 540, 505}, {50, 300, 255},
        {52, 300, 265}, {0, 40, 5},     {90, 40, 5},     {0, 30, -5},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.x, VeskGauge::TextOffsetX(c.value, c.width)) << c.value << " on " << c.width;
    EXPECT_EQ("100 %", VeskGauge::PercentText(100));
    EXPECT_EQ("0 %", VeskGauge::PercentText(0));
}

TEST(VeskGauge, ValueIsClampedToTheRange)
{
    widgettest::RecordingFrame* frame = new widgettest::RecordingFrame();
    VeskGauge* gauge = new VeskGauge(frame->panel, wxID_ANY, 100, wxPoint(10, 10), wxSize(300, 18));
    gauge->SetValue(-1);
    EXPECT_EQ(0, gauge->GetValue());
    gauge->SetValue(250);
    EXPECT_EQ(100, gauge->GetValue());
    // Lowering the range must pull the current value of 100 down with it.
    gauge->SetRange(50);
    EXPECT_EQ(50, gauge->GetValue());
    frame->Destroy();
    wxtest::Pump();
}

// The percentage is drawn inside the gauge at its offset: dark text pixels start there. Drawn on a
// memory context: the screen is shared with other test programs whose windows may cover ours.
TEST(VeskGauge, PercentageIsPaintedInsideTheGaugeAtItsOffset)
{
    widgettest::RecordingFrame* frame = new widgettest::RecordingFrame(wxSize(600, 120));
    VeskGauge* gauge = new VeskGauge(frame->panel, wxID_ANY, 100, wxPoint(10, 10), wxSize(540, 18));
    gauge->SetValue(42);
    wxBitmap bitmap(540, 18);
    {
        // The block ends the DC's life, which frees the bitmap for the conversion below.
        wxMemoryDC dc(bitmap);
        gauge->Render(dc);
    }
    wxImage shot = bitmap.ConvertToImage();

    int const textX = VeskGauge::TextOffsetX(42, 540);
    wxMemoryDC measure;
    measure.SetFont(gauge->GetFont());
    wxSize const text = measure.GetTextExtent(VeskGauge::PercentText(42));
    // Counts pixels in columns x0 up to but not including x1 whose three colour parts sum to less
    // than 150. The first and last rows of the gauge are left out.
    auto darkIn = [&](int x0, int x1) {
        int dark = 0;
        for (int y = 1; y < std::min(1 + text.y, shot.GetHeight() - 1); ++y)
            for (int x = x0; x < x1; ++x)
                if (shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y) < 150) ++dark;
        return dark;
    };
    EXPECT_GT(darkIn(textX, textX + text.x), 10);
    EXPECT_EQ(0, darkIn(textX - 12, textX)); // nothing of the text left of its start
    EXPECT_EQ(0, darkIn(textX + text.x + 2, textX + text.x + 40));
    frame->Destroy();
    wxtest::Pump();
}
