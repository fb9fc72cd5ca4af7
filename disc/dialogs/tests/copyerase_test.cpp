// The copy-progress and erase layouts on the virtual display with the built Default skin: every
// control at its skin rectangle, the painted captions and picture, and an erase button that does
// nothing.
#include "AButton.h"
#include "CopyDialog.h"
#include "DiscTexts.h"
#include "EraseDialog.h"
#include "Skin.h"
#include "VeskGauge.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

namespace
{

// The macro has to expand to a string literal, because the path is joined to it by literal
// concatenation at compile time.
constexpr char kSkinFolder[] = PALODREM_TEST_BUNDLE_DIR "/Contents/Resources/skin/Default";

// Each test gets a freshly loaded skin in the global g_skinInfo. The expected rectangles are read
// back from that same object instead of being written out as numbers, so a skin edit moves
// expectation and dialog together.
class DiscLayouts : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_skinInfo = new CSkinInfo();
        // A failure here skips the test body, but TearDown() still runs and frees the skin.
        ASSERT_TRUE(g_skinInfo->Load(kSkinFolder));
    }
    void TearDown() override
    {
        // wxWidgets defers the deletion of a top-level window after Destroy(). The events are
        // pumped first so that no dialog outlives the skin it was laid out from.
        wxtest::Pump();
        delete g_skinInfo;
        g_skinInfo = nullptr;
    }

    // Reads a skin number and fails the test when the key is absent. The failure is not fatal,
    // since ASSERT macros need a void function, so the caller goes on with -1.
    static int Key(char const* section, std::string const& key)
    {
        // The default -1 marks a missing key, which means that a key really set to -1 would be
        // reported as missing too.
        int const value = g_skinInfo->GetInt(key, -1, section);
        EXPECT_NE(-1, value) << section << "/" << key;
        return value;
    }
    // Builds four keys from one stem: "Gauage1" reads Gauage1_Left, Gauage1_Top, Gauage1_Width and
    // Gauage1_Height. All four must exist even where a test goes on to use just the position.
    static wxRect SkinRect(char const* section, std::string const& stem)
    {
        return wxRect(Key(section, stem + "_Left"), Key(section, stem + "_Top"),
                      Key(section, stem + "_Width"), Key(section, stem + "_Height"));
    }
};

// Pixels of the rectangle that differ from the window's background colour.
int Marked(wxImage const& image, wxRect r, wxColour background)
{
    // The comparisons are joined into one bool, so a pixel adds 1 however many of its channels
    // differ. The rectangle must lie inside the image, as wxImage does not accept coordinates
    // beyond its edges.
    int n = 0;
    for (int y = r.y; y < r.GetBottom(); ++y)
        for (int x = r.x; x < r.GetRight(); ++x)
            n += image.GetRed(x, y) != background.Red() || image.GetGreen(x, y) != background.Green() ||
                 image.GetBlue(x, y) != background.Blue();
    return n;
}

} // namespace

TEST_F(DiscLayouts, CopyDialogControlsCaptionsAndPicture)
{
    auto* dialog = new CCopyDialog(nullptr, wxID_ANY, "Copy");
    constexpr char s[] = "CopyDialog";
    // The skin gives the size of the client area, so the frame and title bar stay out of the
    // comparison.
    EXPECT_EQ(wxSize(Key(s, "CopyDialog_Width"), Key(s, "CopyDialog_Height")), dialog->GetClientSize());
    for (int i = 0; i < 2; ++i) {
        // The skin counts from 1 and the dialog from 0: index 0 is checked against "Gauage1". The
        // odd spelling is part of the key.
        std::string const stem = "Gauage" + std::to_string(i + 1);
        EXPECT_EQ(SkinRect(s, stem), dialog->Gauge(i)->GetRect()) << stem;
        EXPECT_EQ(100, dialog->Gauge(i)->GetRange());
        EXPECT_EQ(0, dialog->Gauge(i)->GetValue());
    }
    // The buttons take the size of the face picture, which the skin draws at the finish size.
    EXPECT_EQ(SkinRect(s, "Button_Finish"), dialog->FinishButton()->GetRect());
    EXPECT_EQ(SkinRect(s, "Button_NextDisk").GetPosition(), dialog->NextDiscButton()->GetPosition());
    EXPECT_EQ(ID_COPYDLG_NEXTDISC, dialog->NextDiscButton()->GetId());
    EXPECT_EQ(DiscText(30095), dialog->NextDiscButton()->GetLabel());
    EXPECT_EQ(DiscText(30096), dialog->FinishButton()->GetLabel());
    EXPECT_EQ(SkinRect(s, "CreateText").GetPosition(), dialog->CreatingText()->GetPosition());
    EXPECT_EQ(DiscText(30097), dialog->CreatingText()->GetLabel());
    EXPECT_EQ(wxPoint(Key(s, "CopyImage_Left"), Key(s, "CopyImage_Top")),
              dialog->AnimationRect().GetPosition());
    EXPECT_FALSE(dialog->AnimationRect().IsEmpty()); // copynow.gif loaded

    ASSERT_TRUE(wxtest::ShowAndWait(dialog));
    // The picture and the three painted captions show where the skin puts them.
    wxColour const back = dialog->GetBackgroundColour();
    // Caption and picture rectangles are relative to the client area. Adding its origin turns them
    // into coordinates of the captured window; an origin of (0, 0) leaves them unchanged.
    wxPoint const origin = dialog->GetClientAreaOrigin();
    auto onScreen = [&](wxRect r) { return wxRect(r.GetPosition() + origin, r.GetSize()); };
    // Lives outside the lambda so that the failure message can name what the last shot lacked.
    std::string missing;
    EXPECT_TRUE(
        wxtest::WaitForScreen(dialog,
                              [&](wxImage const& shot) {
                                  // Starts afresh for each shot, otherwise a part painted late
                                  // would stay listed as missing.
                                  missing.clear();
                                  if (Marked(shot, onScreen(dialog->AnimationRect()), back) <= 100)
                                      missing += " picture";
                                  for (char const* stem : {"ELAPSEDTIME", "Gauage1Text", "Gauage2Text"}) {
                                      // The skin is asked just for the caption's position. The 40
                                      // by 12 box is a sample area at that point, and more than 10
                                      // marked pixels in it count as painted text.
                                      wxRect const caption(Key(s, std::string(stem) + "_Left"),
                                                           Key(s, std::string(stem) + "_Top"), 40, 12);
                                      if (Marked(shot, onScreen(caption), back) <= 10)
                                          missing += std::string(" ") + stem;
                                  }
                                  return missing.empty();
                              }))
        << "not painted:" << missing;
    dialog->Destroy();
}

TEST_F(DiscLayouts, EraseDialogControlsAndAButtonThatDoesNothing)
{
    auto* dialog = new CEraseDialog(nullptr, wxID_ANY, "Erase");
    constexpr char s[] = "EraseDialog";
    EXPECT_EQ(wxSize(Key(s, "EraseDialog_Width"), Key(s, "EraseDialog_Height")), dialog->GetClientSize());
    EXPECT_EQ(SkinRect(s, "Gauage_Erase"), dialog->Gauge()->GetRect());
    EXPECT_EQ(100, dialog->Gauge()->GetRange());
    EXPECT_EQ(SkinRect(s, "StaticText_EraseDurnText"), dialog->ElapsedText()->GetRect());
    EXPECT_EQ(SkinRect(s, "StaticText_EraseVolumn"), dialog->LabelCaption()->GetRect());
    EXPECT_EQ(SkinRect(s, "TextCtrl_EraseVolumn"), dialog->LabelField()->GetRect());
    EXPECT_EQ(wxPoint(Key(s, "Check_Quick_Left"), Key(s, "Check_Quick_Top")),
              dialog->QuickErase()->GetPosition());
    // Position and size come from different stems here, EraseCdrom and Cdrom, so SkinRect() cannot
    // build this rectangle.
    EXPECT_EQ(wxRect(Key(s, "StaticText_EraseCdrom_Left"), Key(s, "StaticText_EraseCdrom_Top"),
                     Key(s, "StaticText_Cdrom_Width"), Key(s, "StaticText_Cdrom_Height")),
              dialog->DriveCaption()->GetRect());
    EXPECT_EQ(SkinRect(s, "ComboBox_EraseCdrom").GetPosition(), dialog->DriveBox()->GetPosition());
    EXPECT_EQ(SkinRect(s, "Button_Erase"), dialog->EraseButton()->GetRect());
    EXPECT_EQ(DiscText(30006), dialog->EraseButton()->GetLabel());
    // The field starts with a single space, not with an empty string.
    EXPECT_EQ(" ", dialog->LabelField()->GetValue());
    EXPECT_FALSE(dialog->QuickErase()->GetValue());
    // The list holds one entry although the box shows an empty value.
    EXPECT_EQ(1u, dialog->DriveBox()->GetCount());
    EXPECT_EQ("", dialog->DriveBox()->GetValue());

    ASSERT_TRUE(wxtest::ShowAndWait(dialog));
    // Relative to the button, not to the dialog, so the point must stay within the button's skin
    // size.
    wxPoint const inside(10, 10);
    wxtest::SendMouse(dialog->EraseButton(), wxEVT_LEFT_DOWN, inside);
    wxtest::SendMouse(dialog->EraseButton(), wxEVT_LEFT_UP, inside);
    // Lets whatever the click may have queued run before the checks; without it, a late reaction
    // could go unnoticed.
    wxtest::Pump();
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(0, dialog->Gauge()->GetValue());
    dialog->Destroy();
}

// Adds nothing to its base but another suite name, which lets a test filter select or leave out
// the screenshots.
class ScreenshotDiscLayouts : public DiscLayouts
{
};

TEST_F(ScreenshotDiscLayouts, CopyAndEraseDialogs)
{
    auto* copy = new CCopyDialog(nullptr, wxID_ANY, "Copy");
    // Two different values make the gauges distinguishable in the picture.
    copy->Gauge(0)->SetValue(64);
    copy->Gauge(1)->SetValue(37);
    ASSERT_TRUE(wxtest::ShowAndWait(copy));
    // An empty result counts as failure. The picture itself is not compared with anything.
    EXPECT_NE("", wxtest::SaveScreenshot(copy, "copy_dialog"));
    copy->Destroy();
    auto* erase = new CEraseDialog(nullptr, wxID_ANY, "Erase");
    ASSERT_TRUE(wxtest::ShowAndWait(erase));
    EXPECT_NE("", wxtest::SaveScreenshot(erase, "erase_dialog"));
    erase->Destroy();
}
