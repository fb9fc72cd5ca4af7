// The run's arithmetic and texts as units, and the two question dialogs on the virtual display,
// answered through their real buttons.
#include "GaugeStep.h"
#include "ProgressDialog.h"
#include "RetryIgnoreCancelDialog.h"
#include "TextIds.h"
#include "TmpFolderWarnDialog.h"
#include "modal_script.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/button.h>

namespace
{

// The 10085 arithmetic: the overall gauge takes 30 % of each rise, truncated, never above 100;
// next-disc mode follows the percent.
TEST(GaugeStep, Table)
{
    struct Case {
        int p, current, total;
        bool nextDisc;
        int wantCurrent, wantTotal;
    } const cases[] = {
        {40, 40, 75, false, 40, 75},                                // equal percent: nothing changes
        {41, 40, 75, false, 41, 75},                                // rises of 1 to 3 leave the overall gauge
        {43, 40, 75, false, 43, 75},   {44, 40, 75, false, 44, 76}, // 4 adds 1
        {50, 40, 75, false, 50, 78},                                // 10 adds 3
        {99, 0, 90, false, 99, 100},                                // capped at 100
        {20, 40, 75, false, 20, 75},                                // a falling percent leaves it
        {20, 40, 75, true, 20, 20},                                 // next-disc mode: the percent itself
        {100, 97, 99, false, 100, 99},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "p=" << c.p << " c=" << c.current << " T=" << c.total);
        GaugeValues const after = GaugeStep(c.p, {c.current, c.total}, c.nextDisc);
        EXPECT_EQ(after.current, c.wantCurrent);
        EXPECT_EQ(after.total, c.wantTotal);
    }
}

TEST(ProgressClock, HoursAreNotCutToTwoDigits)
{
    EXPECT_EQ(ProgressClockText(1), "00:00:01");
    EXPECT_EQ(ProgressClockText(3725), "01:02:05");
    EXPECT_EQ(ProgressClockText(360000), "100:00:00");
}

// Ends the shown dialog through a real click on the button with the id.
wxtest::ModalScript::Step ClickButton(int id)
{
    return wxtest::ShowAndAct([id](wxDialog* dialog) {
        wxWindow* button = dialog->FindWindow(id);
        ASSERT_NE(button, nullptr);
        wxtest::Press(button);
    });
}

TEST(RetryIgnoreCancelDialog, ButtonsAndCloseGiveTheirCodes)
{
    struct Case {
        int button; // 0: the close box
        int want;
    } const cases[] = {{ID_RIC_RETRY, RIC_RETRY},
                       {ID_RIC_IGNORE, RIC_IGNORE},
                       {ID_RIC_CANCEL, RIC_CANCEL},
                       {0, wxID_CANCEL}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.button);
        CRetryIgnoreCancelDialog dialog(nullptr, wxID_ANY, "", wxPoint(20, 20), wxSize(50, 50),
                                        wxDEFAULT_DIALOG_STYLE, "Source missing:\\n/a/b.avi");
        wxtest::ModalScript script;
        if (c.button)
            script.Add(ClickButton(c.button));
        else
            script.Add(wxtest::ShowAndAct([](wxDialog* d) { d->Close(); }));
        EXPECT_EQ(dialog.ShowModal(), c.want);
        EXPECT_EQ(dialog.GetClientSize(), wxSize(400, 150)); // whatever size was passed
    }
}

TEST(QuestionTexts, BackslashNBecomesALineBreak)
{
    struct Case {
        char const* message;
        char const* shown;
    } const cases[] = {
        {"one line", "one line"}, {"two\\nlines", "two\nlines"}, {"trailing\\n", "trailing\n"}};
    for (Case const& c : cases) {
        CRetryIgnoreCancelDialog dialog(nullptr, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                        wxDEFAULT_DIALOG_STYLE, c.message);
        EXPECT_EQ(dialog.DisplayText(), c.shown);
    }
    // The free-space texts name the short folder and take the size, a 0 included; line breaks
    // made; a "%" in the folder stays as it is.
    for (unsigned long id : {txt::kFreeSpaceNeeded, txt::kEngineFreeSpace}) {
        wxString const text = CTmpFolderWarnDialog::MessageText(id, "/media/100%d full", 0);
        EXPECT_NE(text.Find("/media/100%d full"), wxNOT_FOUND) << text;
        EXPECT_NE(text.Find("0 MB"), wxNOT_FOUND) << text;
        EXPECT_NE(text.Find('\n'), wxNOT_FOUND);
    }
}

TEST(TmpFolderWarnDialog, CheckAgainAndGiveUp)
{
    for (auto [button, want] :
         {std::pair{ID_TMPWARN_YES, TMPWARN_CHECK_AGAIN}, {ID_TMPWARN_NO, TMPWARN_GIVE_UP}}) {
        CTmpFolderWarnDialog dialog(nullptr, wxID_ANY, "", wxPoint(5, 5), wxSize(10, 10),
                                    wxDEFAULT_DIALOG_STYLE, txt::kFreeSpaceNeeded, "/work", 1234);
        EXPECT_NE(dialog.Message().Find("1234"), wxNOT_FOUND);
        wxtest::ModalScript script;
        script.Add(ClickButton(button));
        EXPECT_EQ(dialog.ShowModal(), want);
        EXPECT_EQ(dialog.GetClientSize(), wxSize(400, 200));
    }
}

// The two question dialogs as a user sees them.
TEST(ScreenshotQuestionDialogs, RetryIgnoreCancelAndFreeSpace)
{
    CRetryIgnoreCancelDialog question(nullptr, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                      wxDEFAULT_DIALOG_STYLE,
                                      "The source file is missing:\\n/home/user/Videos/holiday.avi");
    wxtest::ShowAndWait(&question);
    EXPECT_FALSE(wxtest::SaveScreenshot(&question, "retry_ignore_cancel").empty());
    question.Hide();
    CTmpFolderWarnDialog space(nullptr, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                               wxDEFAULT_DIALOG_STYLE, txt::kFreeSpaceNeeded,
                               "/home/user/.cache/palodrem/temp/", 2400);
    wxtest::ShowAndWait(&space);
    EXPECT_FALSE(wxtest::SaveScreenshot(&space, "free_space").empty());
    space.Hide();
}

} // namespace
