// Saves the demo title list: seven columns, 20 rows with thumbnails, one row selected with its
// zoom-mode box.
#include "treelist/TreeListCtrl.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/imaglist.h>

#include <cmath>

using namespace QUORVANE;

namespace
{

constexpr int kThumbW = 40, kThumbH = 30; // the title list's image size

// A small landscape picture, different for every row: sky, sun and ground in the row's hues.
wxBitmap MakeThumbnail(int index)
{
    wxImage image(kThumbW, kThumbH);
    // Steps around the colour wheel and wraps at 1: index 8 gives 1.096, so hue 0.096. The ground
    // below lies 0.3 further round, which keeps it distinct from the sky.
    double const hue = std::fmod(index * 0.137, 1.0);
    wxImage::RGBValue const sky = wxImage::HSVtoRGB(wxImage::HSVValue(hue, 0.45, 0.95));
    wxImage::RGBValue const ground =
        wxImage::HSVtoRGB(wxImage::HSVValue(std::fmod(hue + 0.3, 1.0), 0.6, 0.55));
    // The horizon falls between rows 17 and 21. The sun's centre stays within x 8 to 31 at y 8, so
    // with radius 4 it clears both the ground and the frame edge.
    int const horizon = 17 + index % 5;
    int const sunX = 8 + (index * 7) % 24, sunY = 8;
    for (int y = 0; y < kThumbH; ++y)
        for (int x = 0; x < kThumbW; ++x) {
            // Darkens downwards, from 1.0 in the top row to 0.71 in the last (1 - 0.3 * 29 / 30).
            double const shade = 1.0 - 0.3 * y / kThumbH;
            unsigned char r, g, b;
            // Integer division makes the slope a staircase: a remainder of 0 is flat, while 2
            // drops the horizon by 3 pixels at x = 39 (78 / 20).
            if (y >= horizon + (x * (index % 3)) / 20) {
                r = ground.red * shade, g = ground.green * shade, b = ground.blue * shade;
            } else if ((x - sunX) * (x - sunX) + (y - sunY) * (y - sunY) <= 16) {
                r = 255, g = 236, b = 140;
            } else {
                r = sky.red * shade, g = sky.green * shade, b = sky.blue * shade;
            }
            // Comes last so that the grey edge overrides whatever was chosen for the pixel.
            if (x == 0 || y == 0 || x == kThumbW - 1 || y == kThumbH - 1) r = g = b = 70; // frame edge
            image.SetRGB(x, y, r, g, b);
        }
    return wxBitmap(image);
}

// The cut marker shown for titles that keep clip ranges: a red bar with two white notches.
wxBitmap MakeCutMarker()
{
    wxBitmap bitmap(kThumbW, kThumbH, 24);
    {
        // The inner block ends the DC and so releases the bitmap before the mask is made from it;
        // a bitmap should not be used elsewhere while selected into a DC.
        wxMemoryDC dc(bitmap);
        // Magenta appears nowhere in the drawing, so masking it later makes just the background
        // transparent.
        dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
        dc.Clear();
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(214, 64, 52)));
        dc.DrawRoundedRectangle(12, 9, 16, 12, 3);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(17, 11, 2, 8);
        dc.DrawRectangle(21, 11, 2, 8);
    }
    // The bitmap takes ownership of the mask.
    bitmap.SetMask(new wxMask(bitmap, wxColour(255, 0, 255)));
    return bitmap;
}

} // namespace

TEST(ScreenshotTreeList, TitleListWithZoomBox)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Titles", wxPoint(30, 30), wxSize(980, 560));
    frame->SetBackgroundColour(*wxWHITE);
    auto* list = new wxTreeListCtrl(frame, 10000, wxPoint(0, 0), frame->GetClientSize(),
                                    wxTR_MULTIPLE | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT, false, false,
                                    true, wxDefaultValidator, "treelistctrl");
    wxString const headers[] = {"", "", "Title", "Size", "Zoom mode", "Duration", "Path"};
    int const widths[] = {40, 70, 200, 100, 150, 96, 300};
    for (int i = 0; i < 7; ++i)
        list->AddColumn(headers[i], 100, wxALIGN_LEFT);
    wxTreeItemId const root = list->AddRoot("");
    for (int i = 0; i < 6; ++i) {
        list->SetColumnAlignment(i, wxALIGN_CENTER);
        list->SetColumnWidth(i, widths[i]);
    }
    list->SetColumnWidth(6, widths[6]);

    auto* images = new wxImageList(kThumbW, kThumbH, true);
    images->Add(MakeCutMarker());
    // The control now owns the list. The local pointer stays usable for adding thumbnails below,
    // as long as the control lives.
    list->AssignImageList(images);
    list->EnableMacStyle(true);

    wxString const names[] = {
        "Summer at the lake", "Birthday party",     "Mountain hike",    "School concert",
        "First steps",        "Garden timelapse",   "Harbour at night", "Ski trip day 1",
        "Ski trip day 2",     "Wedding ceremony",   "Wedding dinner",   "City walk",
        "Autumn forest",      "Beach volleyball",   "Kite festival",    "Train journey",
        "Snowman building",   "New Year fireworks", "Grandma's visit",  "Bike tour"};
    wxString const sizes[] = {"1920*1080", "1280*720", "720*576", "640*480"};
    wxString const zooms[] = {kZoomLetterbox, kZoomPanScan, kZoomFullScreen};
    std::vector<wxTreeItemId> rows;
    for (int i = 0; i < 20; ++i) {
        wxTreeItemId const row = list->AppendItem(root, "");
        images->Add(MakeThumbnail(i));
        // Uses the index of the thumbnail just added. The cut marker holds index 0, so row 0 gets
        // image 1 and row 19 gets image 20.
        list->SetItemImage(row, 1, images->GetImageCount() - 1);
        // Marks rows 1, 5, 9, 13 and 17 with the cut marker.
        if (i % 4 == 1) list->SetItemImage(row, 0, 0); // keeps clip ranges
        list->SetItemText(row, 2, names[i]);
        list->SetItemText(row, 3, sizes[i % 4]);
        // Mixes the modes without a plain cycle: rows 0 to 3 get 5 * i % 7 = 0, 5, 3, 1, and so
        // modes 0, 2, 0, 1.
        list->SetItemLabelText(row, zooms[(i * 5) % 7 % 3]);
        // The last row has 95 + 19 * 437 = 8398 seconds, shown as 02:19:58.
        int const seconds = 95 + i * 437;
        list->SetItemText(
            row, 5, wxString::Format("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60));
        // Turns the title into a file name: "Grandma's visit" becomes "grandmas-visit", and every
        // third row from the first gets .mov.
        wxString file = names[i].Lower();
        file.Replace(" ", "-");
        file.Replace("'", "");
        list->SetItemText(row, 6, "/home/anna/Videos/" + file + (i % 3 ? ".mp4" : ".mov"));
        rows.push_back(row);
    }

    wxtest::ShowAndWait(frame);
    list->SetFocus();
    list->SelectItem(rows[3]);
    list->OnSelect();
    wxComboBox* box = list->GetMainWindow()->GetZoomBox();
    // Stops here if the box is hidden, since the capture below would have nothing to read.
    ASSERT_TRUE(box->IsShown());
    // The native box draws itself a little later than the list: wait for its light entry field.
    EXPECT_TRUE(wxtest::WaitFor([&] {
        // Samples one pixel 6 in from the left at mid-height. IsOk() is tested first, so a failed
        // capture only means another try.
        wxImage const shot = wxtest::Capture(box);
        return shot.IsOk() && shot.GetRed(6, shot.GetHeight() / 2) > 200 &&
               shot.GetBlue(6, shot.GetHeight() / 2) > 200;
    }));
    // Saved before Destroy(), while the frame and its zoom box are still on screen.
    std::string const path = wxtest::SaveScreenshot(frame, "treelist-titles");
    EXPECT_FALSE(path.empty());
    frame->Destroy();
    wxtest::Pump();
}
