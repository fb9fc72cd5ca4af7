/*
 * Drives the real main window over a private application bundle and checks its layout, start-up
 * order, language switching, close questions and dragging. Tests start the window from an
 * AppBundle, act on it with clicks, sent events or direct writes through View(), and then read its
 * controls, the stored configuration or the screen. Work the window queues for later runs only
 * when events are pumped, so checks on it follow Pump or WaitFor. A weak reference tells whether
 * the window still exists, since closing it destroys it. What the bundle holds, such as skin and
 * language files, has to be changed before the window starts.
 */
#include "AButton.h"
#include "AppPref.h"
#include "CusterEvent.h"
#include "Language.h"
#include "MainDialog.h"
#include "ROZUderWorker.h"
#include "Skin.h"
#include "VeskListCtrl.h"
#include "main_dialog_view.h"
#include "treelist/TreeListCtrl.h"
#include "app_fixture.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <vector>

namespace
{

// A dialog of a job that answers the close question with `answer` and notes that it was asked.
class FakeJob : public CForceClosable
{
  public:
    // Several jobs share one log, so the order of its entries is the order of the questions. The
    // log is held by reference and has to outlive the jobs.
    FakeJob(std::vector<std::string>& log, std::string name, int answer)
        : m_log(log), m_name(name), m_answer(answer)
    {
    }
    // An answer of 0 keeps the window open and 1 lets the closing go on. The name is logged before
    // the answer is given, so a veto leaves its entry too.
    int ForceClose() override
    {
        m_log.push_back(m_name);
        return m_answer;
    }

  private:
    std::vector<std::string>& m_log;
    std::string m_name;
    int m_answer;
};

// The language item of the submenu with the name.
int LanguageItemId(CMainDialog* window, wxString const& name)
{
    // Labels are compared without mnemonics and accelerators, so the plain language name matches.
    for (wxMenuItem* item : View(window).LanguageMenu()->GetMenuItems())
        if (item->GetItemLabelText() == name) return item->GetId();
    return wxID_NONE;
}

// Joins the names of the checked items, each followed by a semicolon. Comparing the whole string
// therefore also catches a stale mark: with two items checked the result is "English;Japanese;",
// not "Japanese;", and with none it is empty.
wxString CheckedLanguages(CMainDialog* window)
{
    wxString checked;
    for (wxMenuItem* item : View(window).LanguageMenu()->GetMenuItems())
        if (item->IsChecked()) checked += item->GetItemLabelText() + ";";
    return checked;
}

// Sends the menu event straight to the window's handler, which has run by the time this returns,
// so callers can check without pumping. No real item is clicked, so a moved check mark comes from
// the window's own handling and not from the toolkit.
void ChooseLanguage(CMainDialog* window, wxString const& name)
{
    wxCommandEvent event(wxEVT_MENU, LanguageItemId(window, name));
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

} // namespace

// Gives each test a fresh English bundle and a shown window. A test calls Track() first; without
// it `alive` stays empty and TearDown leaves the window undestroyed.
class MainWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        window = bundle.Start();
        wxtest::ShowAndWait(window);
    }
    void TearDown() override
    {
        // The weak reference is empty once a test has closed the window, so it is not destroyed
        // twice. Destroy only queues a top-level window for deletion; the pump carries that out
        // while the bundle still exists.
        if (alive) alive->Destroy();
        wxtest::Pump();
    }

    AppBundle bundle{"English"};
    CMainDialog* window = nullptr;
    wxWeakRef<wxWindow> alive;

    void Track() { alive = window; }
};

TEST_F(MainWindow, ControlsSitAtTheirSkinPositions)
{
    Track();
    EXPECT_EQ(wxSize(820, 560), window->GetClientSize());
    struct Case {
        wxWindow* control;
        char const* stem;
        bool sized; // skinned buttons take their picture's size
    } const cases[] = {
        {View(window).TitleList(), "ListCtrl", true},
        {View(window).BurnButton(), "Button_Burn", false},
        {View(window).DstBox(), "ComboBox_Dst", true},
        {View(window).DiscNameText(), "Text_DVDName", true},
        {View(window).StartViewButton(), "Button_StartView", false},
        {View(window).MenuLabel(), "Static_MenuText", true},
    };
    for (Case const& c : cases) {
        // A key the skin lacks reads as -1, which then shows up as a mismatch in position or size.
        wxRect expected(g_skinInfo->GetInt(wxString(c.stem) + "_Left", -1, "Main"),
                        g_skinInfo->GetInt(wxString(c.stem) + "_Top", -1, "Main"),
                        g_skinInfo->GetInt(wxString(c.stem) + "_Width", -1, "Main"),
                        g_skinInfo->GetInt(wxString(c.stem) + "_Height", -1, "Main"));
        EXPECT_EQ(expected.GetPosition(), c.control->GetPosition()) << c.stem;
        if (c.sized) {
            EXPECT_EQ(expected.GetSize(), c.control->GetSize()) << c.stem;
        }
    }
    // The close button's keys do not follow the stem pattern of the table, so it is checked apart.
    EXPECT_EQ(wxPoint(g_skinInfo->GetInt("closebutton_left", -1, "Main"),
                      g_skinInfo->GetInt("closebutton_top", -1, "Main")),
              View(window).CloseButton()->GetPosition());
    // Start state.
    EXPECT_FALSE(View(window).StartViewButton()->IsButtonEnabled());
    EXPECT_FALSE(View(window).StopViewButton()->IsButtonEnabled());
    EXPECT_TRUE(View(window).BurnButton()->IsButtonEnabled());
    EXPECT_EQ("D5 4.7G", View(window).SizeBox()->GetValue());
    EXPECT_EQ("My DVD", View(window).DiscNameText()->GetValue());
    EXPECT_EQ("No Menu", View(window).MenuLabel()->GetLabel());
    EXPECT_EQ("00:00:00", View(window).TimeLabel()->GetLabel());
    EXPECT_FALSE(View(window).TemplateList()->IsShown());
    EXPECT_EQ(View(window).TemplateTitles().size(),
              static_cast<size_t>(View(window).TemplateList()->GetItemCount()));
    EXPECT_GE(View(window).TemplateTitles().size(), 2u); // "No Menu" and the shipped templates
    EXPECT_EQ("English;", CheckedLanguages(window));
    EXPECT_EQ(5u, View(window).MenuBar()->GetMenuCount());
    // Preferences in Settings above the language submenu; About stays last in Help.
    wxMenu* settings = View(window).MenuBar()->GetMenu(3);
    // Fatal on a wrong count, because the lines below use the items at positions 0 and 1 without a
    // null check.
    ASSERT_EQ(2u, settings->GetMenuItemCount());
    EXPECT_EQ(wxID_PREFERENCES, settings->FindItemByPosition(0)->GetId());
    EXPECT_EQ(ID_MENU_LANGUAGE, settings->FindItemByPosition(1)->GetId());
    EXPECT_TRUE(settings->FindItemByPosition(1)->IsSubMenu());
    wxMenu* help = View(window).MenuBar()->GetMenu(4);
    // FindChildItem looks at the menu's direct items only, which is enough to show that
    // Preferences is not in Help.
    EXPECT_EQ(nullptr, help->FindChildItem(wxID_PREFERENCES));
    EXPECT_EQ(wxID_ABOUT, help->FindItemByPosition(help->GetMenuItemCount() - 1)->GetId());
}

TEST(MainWindowStart, TemplateStripAndDriveScanComeAfterTheWindow)
{
    AppBundle bundle{"English"};
    // Nothing may pump events between this start and the first checks, or the start-up steps they
    // expect to be outstanding could run.
    CMainDialog* window = bundle.Start(false);
    wxWeakRef<wxWindow> alive = window;
    // Made and shown, not yet painted: no template preview read, no drive scan started.
    EXPECT_FALSE(View(window).StartupFinished());
    EXPECT_EQ(0, View(window).TemplateList()->GetItemCount());
    EXPECT_EQ(3u, View(window).DstChoices().size()); // the empty entry, folder, image
    ASSERT_TRUE(wxtest::WaitFor([&] { return View(window).StartupFinished(); }));
    EXPECT_GE(View(window).TemplateList()->GetItemCount(), 2); // "No Menu" and the shipped templates
    // The scan ran and found no writer.
    View(window).Worker()->WaitHelpers();
    // The helpers are waited for first and events pumped second, so what the scan queued for the
    // window is handled before the choices are read. The list shrinks from three to two as the
    // empty entry goes.
    wxtest::Pump();
    EXPECT_EQ(2u, View(window).DstChoices().size());
    if (alive) alive->Destroy();
    wxtest::Pump();
}

// A skin without the strip's keys puts it at the defaults (300, 365), 365 by 365.
TEST(MainWindowSkin, StripWithoutKeysTakesTheDefaults)
{
    AppBundle bundle{"English"};
    std::string const ini = bundle.resources() + "/skin/Default/skin.ini";
    std::string text = testsupport::read_file(ini);
    std::string kept;
    // Copies the file line by line, each with its newline, and leaves out the lines that start
    // with "ListMenu_". A last line without a newline ends at the text's size: for "a\nb" the
    // pieces are "a\n" and "b".
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string const line = text.substr(at, end - at);
        if (line.rfind("ListMenu_", 0) != 0) kept += line;
        at = end;
    }
    // Makes sure some keys were really removed; otherwise the test could pass on the skin's own
    // values.
    ASSERT_NE(kept.size(), text.size());
    testsupport::write_file(ini, kept);
    CMainDialog* window = bundle.Start();
    wxtest::ShowAndWait(window);
    EXPECT_EQ(View(window).TemplateList()->GetPosition(), wxPoint(300, 365));
    EXPECT_EQ(View(window).TemplateList()->GetSize(), wxSize(365, 365));
    window->Destroy();
    wxtest::Pump();
}

TEST_F(MainWindow, KeyColouredPixelsAreNotTheWindows)
{
    Track();
    // Height of what lies above the client area. Screenshots cover the whole window, so a client
    // row y is row band + y in the picture.
    int band = window->ClientToScreen(wxPoint(0, 0)).y - window->GetScreenPosition().y;
    EXPECT_GT(band, 0); // the menu bar's band
    wxImage bg(g_skinInfo->m_strSkinPath + "/bg.png");
    ASSERT_TRUE(bg.IsOk());
    // The background's lower left corner pixel is the key colour; what shows there is the screen behind.
    int bottom = bg.GetHeight() - 1;
    ASSERT_EQ(0xFF, bg.GetRed(0, bottom));
    ASSERT_EQ(0x00, bg.GetGreen(0, bottom));
    // Inside the shape the background itself is drawn.
    wxPoint inside(640, 8);
    // The screen may lag behind the window, so the condition is tried on repeated shots. It needs
    // both halves: the corner no longer shows the key colour, and the inside pixel matches the
    // background, which rules out a window not drawn yet.
    EXPECT_TRUE(wxtest::WaitForScreen(window, [&](wxImage const& shot) {
        bool const keyShown = shot.GetRed(0, band + bottom) == 0xFF && shot.GetGreen(0, band + bottom) == 0 &&
                              shot.GetBlue(0, band + bottom) == 0xFF;
        return !keyShown && bg.GetRed(inside.x, inside.y) == shot.GetRed(inside.x, band + inside.y) &&
               bg.GetBlue(inside.x, inside.y) == shot.GetBlue(inside.x, band + inside.y);
    }));
    // A real click on a key-coloured pixel does not reach the window.
    int downs = 0;
    // Counts presses that reach the window; Skip lets its own handling of them go on.
    window->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& e) {
        ++downs;
        e.Skip();
    });
    wxtest::ClickAt(window, wxPoint(0, bottom));
    // This second click lands inside the shape and proves that clicks arrive at all. The expected
    // total of 1 is 0 from the corner plus 1 from here.
    wxtest::ClickAt(window, wxPoint(8, bottom - 20));
    EXPECT_EQ(1, downs);
}

TEST_F(MainWindow, LanguageSwitchRelabelsEverythingAndStoresIt)
{
    Track();
    // The start-up drive scan is over: it found no writer, so only the folder and image entries
    // are left.
    View(window).Worker()->WaitHelpers();
    wxtest::Pump();
    ASSERT_EQ(2u, View(window).DstChoices().size());
    // A drive entry in front, selected: it stays selected through the relabelling.
    View(window).DstChoices().Insert("DVD+/-RW Writer", 0);
    // The array and the box are filled alike, since the window rebuilds the box's entries on a
    // language switch.
    View(window).DstBox()->Set(View(window).DstChoices());
    View(window).DstBox()->SetSelection(0);
    // Read before the switch, to show later that the label really changed and does not merely
    // match the string table.
    wxString englishMenu = View(window).MenuBar()->GetMenuLabelText(0);

    ChooseLanguage(window, "Japanese");
    EXPECT_EQ("Japanese", IniValue(bundle.config(), "DVDConfig", "language"));
    EXPECT_EQ("Japanese", g_language->GetLanguage());
    EXPECT_EQ("Japanese;", CheckedLanguages(window));
    EXPECT_EQ(g_language->GetString(txt::kDestinationLabel), View(window).DstLabel()->GetLabel());
    EXPECT_EQ(g_language->GetString(txt::kEditMenuButton), View(window).MenuEditButton()->GetLabel());
    EXPECT_NE(englishMenu, View(window).MenuBar()->GetMenuLabelText(0));
    EXPECT_EQ(g_language->GetString(30049), View(window).MenuBar()->GetMenuLabelText(0));
    EXPECT_EQ(g_language->GetString(30029),
              View(window).MenuBar()->FindItem(ID_MENU_BURN)->GetItemLabelText());
    EXPECT_EQ(g_language->GetString(30030),
              View(window).MenuBar()->FindItem(ID_MENU_LANGUAGE)->GetItemLabelText());
    // Columns 2 to 6 take strings 30050 to 30054 in order; column 4, for example, takes 30050 + 4
    // - 2 = 30052.
    for (int column = 2; column <= 6; ++column)
        EXPECT_EQ(g_language->GetString(30050 + column - 2), View(window).TitleList()->GetColumnText(column));
    EXPECT_EQ("", View(window).TitleList()->GetColumnText(0));
    ASSERT_EQ(3u, View(window).DstBox()->GetCount()); // the drive, folder, image
    EXPECT_EQ("DVD+/-RW Writer", View(window).DstBox()->GetString(0));
    EXPECT_EQ(g_language->GetString(txt::kFolderEntry), View(window).DstBox()->GetString(1));
    EXPECT_EQ(g_language->GetString(txt::kImageEntry), View(window).DstBox()->GetString(2));
    EXPECT_EQ(0, View(window).DstBox()->GetSelection());

    // The image entry selected: it shows in the new language afterwards.
    View(window).DstBox()->SetSelection(2);
    ChooseLanguage(window, "English");
    EXPECT_EQ("English", IniValue(bundle.config(), "DVDConfig", "language"));
    EXPECT_EQ("English;", CheckedLanguages(window));
    EXPECT_EQ(g_language->GetString(txt::kImageEntry), View(window).DstBox()->GetValue());
}

TEST_F(MainWindow, PreferencesLanguageEventRelabels)
{
    Track();
    // Language and stored setting are changed first, because the event carries neither and the
    // window relabels from the current language. The event is posted, so the result has to be
    // waited for.
    g_language->SetLanguage("Deutsch");
    g_pref->PutString("language", "Deutsch", "DVDConfig");
    vesk_PostCusterEvent(window, CUSTER_LANGUAGE_CHANGED);
    ASSERT_TRUE(wxtest::WaitFor([&] { return CheckedLanguages(window) == "Deutsch;"; }));
    EXPECT_EQ(g_language->GetString(txt::kDiscNameLabel), View(window).DiscNameLabel()->GetLabel());
}

TEST(MainWindowLanguages, EveryLanguageFileGetsAWorkingItem)
{
    // Twelve language files: the eleventh and twelfth are reachable too.
    AppBundle bundle("English");
    // Eight copies join the four language files of the bundle, which makes twelve. The contents
    // are the same as English, so only the file name sets the items apart.
    for (int i = 1; i <= 8; ++i)
        testsupport::write_file(bundle.resources() + "/lang/Extra" + std::to_string(i) + ".lang",
                                testsupport::read_file(bundle.resources() + "/lang/English.lang"));
    CMainDialog* window = bundle.Start();
    ASSERT_EQ(12u, View(window).LanguageMenu()->GetMenuItemCount());
    ChooseLanguage(window, "Extra8");
    EXPECT_EQ("Extra8", IniValue(bundle.config(), "DVDConfig", "language"));
    EXPECT_EQ("Extra8;", CheckedLanguages(window));
    window->Destroy();
    wxtest::Pump();
}

// Each round changes one answer and checks both who was asked and whether the window survived. A
// veto ends the questions, so jobs after it must not appear in the log.
TEST_F(MainWindow, CloseChecksAskTheJobsInOrderAndHonourAVeto)
{
    Track();
    std::vector<std::string> asked;
    FakeJob progressNo(asked, "progress", 0), isoNo(asked, "iso", 0), iso(asked, "iso", 1),
        folderNo(asked, "folder", 0), folder(asked, "folder", 1);

    View(window).Burning() = true;
    View(window).ProgressDlg() = &progressNo;
    View(window).BurnIsoDlg() = &iso;
    View(window).BurnFolderDlg() = &folder;
    window->Close(false);
    wxtest::Pump();
    EXPECT_EQ((std::vector<std::string>{"progress"}), asked);
    ASSERT_TRUE(alive);

    asked.clear();
    View(window).Burning() = false; // the progress dialog is asked only during a run
    View(window).BurnIsoDlg() = &isoNo;
    window->Close(false);
    wxtest::Pump();
    EXPECT_EQ((std::vector<std::string>{"iso"}), asked);
    ASSERT_TRUE(alive);

    asked.clear();
    View(window).BurnIsoDlg() = &iso;
    View(window).BurnFolderDlg() = &folderNo;
    window->Close(false);
    wxtest::Pump();
    EXPECT_EQ((std::vector<std::string>{"iso", "folder"}), asked);
    ASSERT_TRUE(alive);

    asked.clear();
    View(window).BurnFolderDlg() = &folder;
    window->Close(false);
    // With no veto left the window is destroyed, though not within Close itself, so its end is
    // waited for. From here on `window` must not be used.
    EXPECT_TRUE(wxtest::WaitFor([&] { return !alive; }));
    EXPECT_EQ((std::vector<std::string>{"iso", "folder"}), asked);
}

TEST_F(MainWindow, CloseButtonClosesTheWindow)
{
    Track();
    wxtest::ClickAt(View(window).CloseButton(), wxPoint(12, 12));
    EXPECT_TRUE(wxtest::WaitFor([&] { return !alive; }));
}

// The dialog is a child of the window and lives on the stack inside a running modal loop.
// Destroying the window at once would delete that stack object under the loop, so the close has to
// end the dialog, let RunModal return and only then destroy the window.
TEST_F(MainWindow, CloseDuringAModalDialogEndsItFirst)
{
    Track();
    bool returned = false;
    bool aliveAfterModal = false;
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { window->Close(false); });
    // Queued so that the modal loop starts from within event handling, while the test itself waits
    // below. The timer then fires inside that loop.
    window->CallAfter([&] {
        wxDialog dialog(window, wxID_ANY, "job");
        closer.StartOnce(50);
        int result = window->RunModal(dialog);
        returned = result == wxID_CANCEL;
        aliveAfterModal = alive && window->IsClosePending();
    });
    ASSERT_TRUE(wxtest::WaitFor([&] { return !alive; }));
    EXPECT_TRUE(returned);
    EXPECT_TRUE(aliveAfterModal); // destroyed only after the modal loop had returned
}

TEST_F(MainWindow, DragFollowsThePointerInScreenCoordinates)
{
    Track();
    wxPoint start = window->GetPosition();
    // Mouse positions are relative to the window, which moves under the pointer. The first motion
    // shifts it by (430, 35) - (400, 20) = (30, 15); the next adds (410, 20) - (400, 20) = (10,
    // 0), which gives (40, 15) in all.
    wxtest::SendMouse(window, wxEVT_LEFT_DOWN, wxPoint(400, 20));
    wxtest::SendMouse(window, wxEVT_MOTION, wxPoint(430, 35));
    EXPECT_EQ(start + wxPoint(30, 15), window->GetPosition());
    // The grab point stays: the mouse is again at (400, 20) of the moved window.
    wxtest::SendMouse(window, wxEVT_MOTION, wxPoint(410, 20));
    EXPECT_EQ(start + wxPoint(40, 15), window->GetPosition());
    // Leaving the window ends the drag, so the motion after it moves nothing, although no button
    // release was sent.
    wxtest::SendMouse(window, wxEVT_LEAVE_WINDOW, wxPoint(-1, -1));
    wxtest::SendMouse(window, wxEVT_MOTION, wxPoint(450, 40));
    EXPECT_EQ(start + wxPoint(40, 15), window->GetPosition());
}

class ScreenshotMainWindow : public ::testing::TestWithParam<char const*>
{
};

// The parameter is both the bundle's language and the end of the picture's name, so the languages
// do not overwrite each other's pictures. An empty result from SaveScreenshot fails the test.
TEST_P(ScreenshotMainWindow, Saves)
{
    AppBundle bundle(GetParam());
    CMainDialog* window = bundle.Start();
    wxtest::ShowAndWait(window);
    EXPECT_FALSE(wxtest::SaveScreenshot(window, std::string("main_window_") + GetParam()).empty());
    window->Destroy();
    wxtest::Pump();
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreenshotMainWindow, ::testing::Values("English", "Japanese"));
