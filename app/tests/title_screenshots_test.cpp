// Pictures of the main window with titles, the about dialog, the "Log" dialog and the message
// boxes (scripts/screenshots.sh).
#include "AboutDlg.h"
#include "Language.h"
#include "LogDialog.h"
#include "MainDialog.h"
#include "MessageBox.h"
#include "Skin.h"
#include "app_fixture.h"
#include "main_dialog_view.h"
#include "treelist/TreeListCtrl.h"
#include "wxtest.h"

#include <gtest/gtest.h>

namespace
{

struct Clip {
    char const* name;
    char const* source; // a lavfi source
};
Clip const kClips[] = {
    {"Beach day", "testsrc2=size=640x480:rate=25"}, {"Birthday party", "smptebars=size=720x576:rate=25"},
    {"Concert", "mandelbrot=size=640x360:rate=25"}, {"Garden", "rgbtestsrc=size=320x240:rate=25"},
    {"Snow trip", "testsrc=size=1280x720:rate=25"},
};

} // namespace

TEST(ScreenshotTitles, MainWindowWithFiveTitles)
{
    AppBundle bundle;
    bundle.LinkTool("extractpic");
    testsupport::TempDir media;
    wxArrayString paths;
    // Each source becomes a four-second MPEG-4 file named after its clip, so the titles in the
    // picture read "Beach day", "Concert" and so on.
    for (Clip const& clip : kClips) {
        std::string path = media / (std::string(clip.name) + ".mp4");
        ASSERT_EQ(0, testsupport::run_program({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                               clip.source, "-t", "4", "-c:v", "mpeg4", path}));
        paths.Add(path);
    }
    CMainDialog* window = bundle.Start();
    wxtest::ShowAndWait(window);
    window->StartAddingTitles(paths);
    // StartAddingTitles() returns while the titles are still being added, so the rows are read
    // only after IsAddingTitles() turns false.
    ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsAddingTitles(); }, 60000));
    // An ASSERT, not an EXPECT, because row 1 is indexed next and must exist.
    ASSERT_EQ(5u, window->GetTitleRows().size());
    View(window).TitleList()->SelectItem(window->GetTitleRows()[1]);
    wxtest::Pump();
    EXPECT_FALSE(wxtest::SaveScreenshot(window, "main_window_titles").empty());
    window->Destroy();
    // wxWidgets puts off the deletion of a top-level window after Destroy(), so events run once
    // more while the bundle still exists.
    wxtest::Pump();
}

TEST(ScreenshotTitles, AboutAndLogDialogs)
{
    AppBundle bundle;
    CMainDialog* window = bundle.Start();
    wxtest::ShowAndWait(window);
    {
        // The dialog lives on the stack with the main window as its parent. The block ends its
        // life before window->Destroy(), since a wxWidgets parent deletes the children it still
        // has.
        CAboutDlg about(window, g_skinInfo->m_strSkinPath + "/aboutdlg.png", View(window).DialogFont());
        wxtest::ShowAndWait(&about);
        EXPECT_FALSE(wxtest::SaveScreenshot(&about, "about_dialog").empty());
    }
    {
        wxArrayString lines;
        lines.Add("/home/user/Videos/notes.txt: it is text, not a video");
        lines.Add("/home/user/Videos/empty.avi: the file is empty");
        CLogDialog log(window, wxID_ANY, "Log", wxPoint(20, 20), wxSize(50, 50), wxDEFAULT_DIALOG_STYLE,
                       lines);
        wxtest::ShowAndWait(&log);
        EXPECT_FALSE(wxtest::SaveScreenshot(&log, "log_dialog").empty());
    }
    window->Destroy();
    wxtest::Pump();
}

// A question with the product title and a notice captioned "Message", in each language.
class ScreenshotMessageBoxes : public ::testing::TestWithParam<char const*>
{
};

// Runs once for each language of the suite below. The language name ends the picture's name, as in
// "message_notice_Japanese", so that the runs don't overwrite each other's files.
TEST_P(ScreenshotMessageBoxes, QuestionAndNotice)
{
    AppBundle bundle(GetParam());
    CMainDialog* window = bundle.Start();
    wxtest::ShowAndWait(window);
    struct Box {
        char const* name;
        // The number of the text in g_language, looked up only after the bundle has started in the
        // language under test.
        unsigned long text;
        wxString caption;
        long style;
    } const boxes[] = {
        {"message_question", 30147, vesk_MessageBoxCaption(""), wxYES_NO},
        {"message_notice", 30129, "Message", wxOK},
    };
    for (Box const& b : boxes) {
        // Built anew in each pass, so a box is gone before the next one opens and before its
        // parent is destroyed.
        CMessageBox box(window, vesk_MessageBoxText(g_language->GetString(b.text)), b.caption, b.style);
        wxtest::ShowAndWait(&box);
        EXPECT_FALSE(wxtest::SaveScreenshot(&box, std::string(b.name) + "_" + GetParam()).empty());
    }
    window->Destroy();
    wxtest::Pump();
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreenshotMessageBoxes, ::testing::Values("English", "Japanese"));
