// The template chooser and the after-done countdown under the virtual display, over the built
// Default skin; texts are the built-in English ones (no language loaded).
#include "AfterDoneActionDialog.h"
#include "CusterEvent.h"
#include "DiscTexts.h"
#include "Skin.h"
#include "TemplateDialog.h"

#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <memory>
#include <vector>

namespace
{

// The macro must expand to a string literal, as the two parts are joined at compile time.
constexpr char kSkinFolder[] = PALODREM_TEST_BUNDLE_DIR "/Contents/Resources/skin/Default";

// Puts the Default skin into the global g_skinInfo for each test. Expected sizes and places are
// read through the same global, so the tests follow the skin's own numbers and need no change when
// those do.
class SkinTest : public ::testing::Test
{
  protected:
    void SetUp() override { g_skinInfo = new CSkinInfo(kSkinFolder); }
    void TearDown() override
    {
        // The pointer is cleared after the delete so that nothing between two tests can reach the
        // old skin.
        delete g_skinInfo;
        g_skinInfo = nullptr;
    }
    static int Key(char const* section, wxString const& key) { return g_skinInfo->GetInt(key, -1, section); }
    // The stem gets four endings: "Button_Exit" reads Button_Exit_Left, Button_Exit_Top,
    // Button_Exit_Width and Button_Exit_Height.
    static wxRect SkinRect(char const* section, wxString const& stem)
    {
        return wxRect(Key(section, stem + "_Left"), Key(section, stem + "_Top"),
                      Key(section, stem + "_Width"), Key(section, stem + "_Height"));
    }
};

// Catches the custom events queued to it.
class Catcher : public wxFrame
{
  public:
    Catcher() : wxFrame(nullptr, wxID_ANY, "parent") {}
    // QueueEvent owns the event it is given, so this override has to delete it after noting the
    // id. Nothing enters the real queue, which lets a test look at ids at once, without running
    // the event loop.
    void QueueEvent(wxEvent* event) override
    {
        ids.push_back(event->GetId());
        delete event;
    }
    std::vector<int> ids;
};

using TemplateChooser = SkinTest;
using Countdown = SkinTest;

// Checks the chooser against the skin, then its painting on the screen, and last what a loss of
// focus sends to the parent.
TEST_F(TemplateChooser, ListAtTheCornerBackgroundPaintedFocusLossTellsTheParent)
{
    Catcher parent;
    auto* chooser = new CTemplateDialog(&parent, wxID_ANY, "Templates", wxDefaultPosition, wxDefaultSize,
                                        wxDEFAULT_FRAME_STYLE);
    EXPECT_EQ(
        wxSize(Key("TemplateMenu", "TemplateDialog_Width"), Key("TemplateMenu", "TemplateDialog_Height")),
        chooser->GetSize());
    ASSERT_NE(nullptr, chooser->List());
    EXPECT_EQ(ID_TEMPLATE_DIALOG_LIST, chooser->List()->GetId());
    EXPECT_EQ("listCtrl", chooser->List()->GetName());
    EXPECT_TRUE(chooser->List()->HasFlag(wxLC_ICON));
    EXPECT_EQ(wxPoint(0, 0), chooser->List()->GetPosition());

    wxtest::ShowAndWait(chooser);
    wxImage const background(wxString(kSkinFolder) + "/background.png");
    ASSERT_TRUE(background.IsOk());
    // The list keeps its own size; beside and below it the window shows its background picture.
    wxRect const list = chooser->List()->GetRect();
    wxSize const client = chooser->GetClientSize();
    EXPECT_LT(list.GetRight(), client.x - 10);
    EXPECT_LT(list.GetBottom(), client.y - 10);
    // Both points lie 4 pixels above the client area's bottom edge, while the list ends more than
    // 10 above it, so the list cannot cover them. Comparing equal coordinates also requires the
    // picture to be drawn unscaled from the top left corner.
    EXPECT_TRUE(wxtest::WaitForScreen(chooser, [&](wxImage const& shot) {
        for (wxPoint const at : {wxPoint(client.x - 4, client.y - 4), wxPoint(4, client.y - 4)})
            if (background.GetRed(at.x, at.y) != shot.GetRed(at.x, at.y) ||
                background.GetGreen(at.x, at.y) != shot.GetGreen(at.x, at.y) ||
                background.GetBlue(at.x, at.y) != shot.GetBlue(at.x, at.y))
                return false;
        return true;
    }));

    // The focus event is sent by hand, so the outcome does not hang on how the display hands out
    // focus.
    wxFocusEvent lost(wxEVT_KILL_FOCUS, chooser->GetId());
    lost.SetEventObject(chooser);
    chooser->ProcessWindowEvent(lost);
    // The whole list is compared: a second event, or one caught earlier while the window was being
    // shown, fails the test too.
    EXPECT_EQ(std::vector<int>{CUSTER_TEMPLATE_FOCUS_LOST}, parent.ids);
    chooser->Destroy();

    // Without a parent nothing is posted (and nothing breaks).
    auto* alone = new CTemplateDialog(nullptr, wxID_ANY, "Templates", wxDefaultPosition, wxDefaultSize,
                                      wxDEFAULT_FRAME_STYLE);
    wxFocusEvent lostAlone(wxEVT_KILL_FOCUS, alone->GetId());
    alone->ProcessWindowEvent(lostAlone);
    alone->Destroy();
    // Deletion of the two frames is deferred, so it is pumped through here, before parent and the
    // skin go away.
    wxtest::Pump();
}

TEST_F(Countdown, ControlsAtTheirSkinPlacesAndTheAnnouncementOfEachAction)
{
    // Actions 1 and 2 have a text of their own; 0 and 3 must leave the message label empty.
    struct Case {
        int action;
        wxString announcement;
    } const cases[] = {
        {1, DiscText(txt::kAfterDoneAnnounce1)},
        {2, DiscText(txt::kAfterDoneAnnounce2)},
        {0, ""},
        {3, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.action);
        // A fresh dialog for each action, never shown: its size, texts and running timer must all
        // be in place when the constructor returns.
        CAfterDoneActionDialog dialog(nullptr, wxID_ANY, "After", wxDefaultPosition, wxDefaultSize,
                                      wxDEFAULT_DIALOG_STYLE, c.action);
        // The skin's numbers give the client area here, whereas for the chooser they give the
        // whole window.
        EXPECT_EQ(
            wxSize(Key("ActionDialog", "ActionDialog_Width"), Key("ActionDialog", "ActionDialog_Height")),
            dialog.GetClientSize());
        EXPECT_EQ(SkinRect("ActionDialog", "Message_Text"), dialog.MessageText()->GetRect());
        EXPECT_EQ(SkinRect("ActionDialog", "Message_LeftTime"), dialog.LeftTimeLabel()->GetRect());
        EXPECT_EQ(SkinRect("ActionDialog", "Button_Exit"), dialog.ExitButton()->GetRect());
        EXPECT_EQ(ID_ACTION_EXIT, dialog.ExitButton()->GetId());
        EXPECT_EQ(DiscText(txt::kCancel), dialog.ExitButton()->GetLabel());
        EXPECT_EQ(c.announcement, dialog.MessageText()->GetLabel());
        EXPECT_EQ("30 seconds left", dialog.LeftTimeLabel()->GetLabel());
        EXPECT_TRUE(dialog.Timer()->IsRunning());
        EXPECT_EQ(CAfterDoneActionDialog::kTickMs, dialog.Timer()->GetInterval());
    }
}

// Calls the tick handler directly inside the modal loop, so thirty seconds of countdown pass at
// once, and then ends a second dialog by its button to tell the two results apart.
TEST_F(Countdown, EndsWithZeroAfterThirtyOneTicksAndMinusOneByTheButton)
{
    CAfterDoneActionDialog dialog(nullptr, wxID_ANY, "After", wxDefaultPosition, wxDefaultSize,
                                  wxDEFAULT_DIALOG_STYLE, 1);
    std::vector<wxString> shown;
    int ticks = 0;
    // Must be queued before ShowModal, which blocks; the lambda then runs from the dialog's own
    // modal loop.
    wxTheApp->CallAfter([&] {
        wxTimerEvent tick(*dialog.Timer());
        // The tick that ends the dialog makes IsModal false. The limit of 40 keeps a countdown
        // that never ends from hanging the loop.
        while (dialog.IsModal() && ticks < 40) {
            dialog.SetActionTime(tick);
            ++ticks;
            shown.push_back(dialog.LeftTimeLabel()->GetLabel());
        }
    });
    EXPECT_EQ(0, dialog.ShowModal());
    EXPECT_EQ(31, ticks);
    // Entry i shows 30 - i seconds, so the 31st tick shows 0 and is also the one that closes the
    // dialog. This is an assertion because shown[30] is read below.
    ASSERT_EQ(31u, shown.size());
    EXPECT_EQ("30 seconds left", shown[0]); // the first two seconds show 30
    EXPECT_EQ("29 seconds left", shown[1]);
    EXPECT_EQ("0 seconds left", shown[30]);

    CAfterDoneActionDialog early(nullptr, wxID_ANY, "After", wxDefaultPosition, wxDefaultSize,
                                 wxDEFAULT_DIALOG_STYLE, 2);
    wxTheApp->CallAfter([&] {
        wxCommandEvent click(wxEVT_BUTTON, ID_ACTION_EXIT);
        click.SetEventObject(early.ExitButton());
        // A command event travels up from the button to its parents, so the dialog can handle it
        // as it would a real click.
        early.ExitButton()->ProcessWindowEvent(click);
    });
    EXPECT_EQ(-1, early.ShowModal());
}

// Needs no window, as the text comes from a static function; 0 keeps the same wording as other
// numbers.
TEST(CountdownText, OneNumberInPlaceOfTheConversion)
{
    EXPECT_EQ("7 seconds left", CAfterDoneActionDialog::LeftTimeText(7));
    EXPECT_EQ("0 seconds left", CAfterDoneActionDialog::LeftTimeText(0));
}

using ScreenshotTemplateCountdown = SkinTest;

TEST_F(ScreenshotTemplateCountdown, BothWindows)
{
    auto* chooser = new CTemplateDialog(nullptr, wxID_ANY, "Templates", wxDefaultPosition, wxDefaultSize,
                                        wxDEFAULT_FRAME_STYLE);
    wxtest::ShowAndWait(chooser);
    EXPECT_NE("", wxtest::SaveScreenshot(chooser, "template_chooser"));
    chooser->Destroy();

    auto* dialog = new CAfterDoneActionDialog(nullptr, wxID_ANY, "Quorvane Palodrome", wxDefaultPosition,
                                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE, 1);
    // The constructor has already started the timer. Stopping it keeps the label at its first text
    // while the picture is taken.
    dialog->Timer()->Stop();
    wxtest::ShowAndWait(dialog);
    EXPECT_NE("", wxtest::SaveScreenshot(dialog, "after_done_countdown"));
    dialog->Destroy();
    wxtest::Pump();
}

} // namespace
