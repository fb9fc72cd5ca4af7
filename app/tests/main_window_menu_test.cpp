// The main window's menu editor, preferences, help and feedback commands over a private bundle.
#include <wx/stattext.h>

#include "AboutDlg.h"
#include "AppPref.h"
#include "Language.h"
#include "MainDialog.h"
#include "MenuEditDialog.h"
#include "PreferencesDialog.h"
#include "StaticLink.h"
#include "VeskListCtrl.h"
#include "app_fixture.h"
#include "main_dialog_view.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <filesystem>
#include <functional>

namespace
{

template <class Dialog> Dialog* OpenDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<Dialog*>(window)) return dialog;
    return nullptr;
}

void Send(wxWindow* target, wxEventType type, int id)
{
    wxCommandEvent event(type, id);
    event.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(event);
}

class MenuCommands : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        window = bundle.Start();
        alive = window;
        wxtest::ShowAndWait(window);
        SetBrowserLauncher([this](wxString const& url) {
            launched.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        SetBrowserLauncher(nullptr);
        if (alive) alive->Destroy();
        wxtest::Pump();
    }

    // Runs the menu editor command; `drive` acts in the open editor, which is then ended by `button`.
    void RunMenuEditor(std::function<void(CMenuEditDialog*)> drive, int button)
    {
        window->CallAfter([=] {
            CMenuEditDialog* dialog = OpenDialog<CMenuEditDialog>();
            ASSERT_NE(dialog, nullptr);
            drive(dialog);
            Send(dialog, wxEVT_BUTTON, button);
        });
        Send(window, wxEVT_BUTTON, ID_BUTTON_MENUEDIT);
    }
    static void Choose(CMenuEditDialog* dialog, long entry)
    {
        dialog->GetTemplateList()->SetItemState(entry, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    std::string Menus() const { return bundle.resources() + "/MenuTpl/menus"; }

    AppBundle bundle{"English"};
    CMainDialog* window = nullptr;
    wxWeakRef<wxWindow> alive;
    std::vector<wxString> launched;
};

TEST_F(MenuCommands, MenuEditorOkTakesTheChoicesBackAndCancelChangesNothing)
{
    EXPECT_EQ(View(window).FontColour(), 0xFFFFFFu);
    View(window).MusicPath() = "/old/song.mp3";
    RunMenuEditor(
        [](CMenuEditDialog* dialog) {
            Choose(dialog, 2);
            static_cast<wxTextCtrl*>(dialog->FindWindow(ID_MENUEDIT_TEXT_TITLE))->SetValue("Trip");
        },
        ID_MENUEDIT_OK);
    EXPECT_TRUE(View(window).MenuOn());
    EXPECT_EQ(View(window).TemplatePath(), Menus() + "/02_sunset.menu");
    EXPECT_EQ(View(window).MenuLabel()->GetLabel(), "Sunset");
    EXPECT_EQ(View(window).MenuTitle(), "Trip");
    EXPECT_FALSE(View(window).MusicOn());
    EXPECT_EQ(View(window).MusicPath(), "/old/song.mp3"); // music off keeps the old path
    EXPECT_FALSE(View(window).FontColourOn());
    EXPECT_EQ(View(window).MenuPreview().GetSize(), View(window).MenuViewSize());

    // Cancel: every choice and the preview stay.
    wxBitmap const preview = View(window).MenuPreview();
    RunMenuEditor([](CMenuEditDialog* dialog) { Choose(dialog, 0); }, ID_MENUEDIT_CANCEL);
    EXPECT_TRUE(View(window).MenuOn());
    EXPECT_EQ(View(window).TemplatePath(), Menus() + "/02_sunset.menu");
    EXPECT_EQ(View(window).MenuTitle(), "Trip");
    EXPECT_TRUE(View(window).MenuPreview().IsSameAs(preview));

    // The editor starts on the window's choices; OK on the no-menu entry.
    wxString shownTitle;
    RunMenuEditor(
        [&](CMenuEditDialog* dialog) {
            shownTitle = static_cast<wxTextCtrl*>(dialog->FindWindow(ID_MENUEDIT_TEXT_TITLE))->GetValue();
            Choose(dialog, 0);
        },
        ID_MENUEDIT_OK);
    EXPECT_EQ(shownTitle, "Trip");
    EXPECT_FALSE(View(window).MenuOn());
    EXPECT_TRUE(View(window).TemplatePath().EndsWith("/menus/000_nonemenu.jpg"));
    EXPECT_EQ(View(window).MenuLabel()->GetLabel(), "No Menu");
}

// The dialog is released however it ends; its language switch relabels the main window while
// the dialog is still open.
TEST_F(MenuCommands, PreferencesLanguageSwitchRelabelsTheOpenMainWindow)
{
    wxString relabelled;
    window->CallAfter([&] {
        auto* dialog = OpenDialog<CPreferencesDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->m_pLanguage->SetSelection(dialog->m_pLanguage->FindString("Deutsch", true));
        Send(dialog->m_pLanguage, wxEVT_CHOICE, ID_PREF_LANGUAGE);
        // Queued behind the dialog's announcement to the main window.
        window->CallAfter([&, dialog] {
            relabelled = View(window).DiscNameLabel()->GetLabel();
            dialog->Close();
        });
    });
    Send(window, wxEVT_MENU, wxID_PREFERENCES);
    EXPECT_EQ(OpenDialog<CPreferencesDialog>(), nullptr);
    EXPECT_EQ(relabelled, g_language->GetString(txt::kDiscNameLabel));
    EXPECT_EQ(g_language->GetLanguage(), "Deutsch");
}

// Help opens the bundle's page and feedback its link, each as the one argument of the desktop's
// handler; a missing page and links other than web and mail open nothing.
TEST_F(MenuCommands, HelpAndFeedbackOpenOneCheckedArgument)
{
    std::string const page = bundle.resources() + "/Palodrem_Help.html";
    std::filesystem::copy_file(
        std::string(PALODREM_TEST_BUNDLE_DIR) + "/Contents/Resources/Palodrem_Help.html", page);
    _AppInfo* info = g_pref->GetAppInfo();
    info->m_strHtmlHelp = "Palodrem_Help.html";
    Send(window, wxEVT_MENU, ID_MENU_HELP);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], "file://" + page);
    for (char const* name : {"", "missing.html"}) {
        info->m_strHtmlHelp = name;
        Send(window, wxEVT_MENU, ID_MENU_HELP);
    }
    EXPECT_EQ(launched.size(), 1u);

    launched.clear();
    struct Case {
        char const* link;
        bool opened;
    } const cases[] = {
        {"https://palodrem.example.org/feedback", true},
        {"HTTP://palodrem.example.org/", true},
        {"mailto:feedback@palodrem.example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://example.org/a b", false},
        {"--help", false},
        {"https://", false},
        {"", false},
    };
    for (Case const& c : cases) {
        launched.clear();
        info->m_strFeedBack = c.link;
        Send(window, wxEVT_MENU, ID_MENU_FEEDBACK);
        EXPECT_EQ(launched.size(), c.opened ? 1u : 0u) << c.link;
        if (c.opened && !launched.empty()) {
            EXPECT_EQ(launched[0], c.link);
        }
    }
}

} // namespace

namespace
{

// Without a test launcher the page goes to the desktop's handler, here a recording xdg-open on
// PATH: started once, with exactly one argument.
TEST_F(MenuCommands, HelpStartsTheDesktopHandlerWithOneArgument)
{
    SetBrowserLauncher(nullptr);
    std::string const bin = bundle.root() + "/bin", record = bundle.root() + "/xdg-open.args";
    std::filesystem::create_directories(bin);
    testsupport::write_script(bin + "/xdg-open",
                              "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"" + record +
                                  ".part\"\nmv \"" + record + ".part\" \"" + record + "\"\n");
    std::string const path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    std::string const page = bundle.resources() + "/Palodrem_Help.html";
    std::filesystem::copy_file(
        std::string(PALODREM_TEST_BUNDLE_DIR) + "/Contents/Resources/Palodrem_Help.html", page);
    g_pref->GetAppInfo()->m_strHtmlHelp = "Palodrem_Help.html";
    Send(window, wxEVT_MENU, ID_MENU_HELP);
    bool const started = wxtest::WaitFor([&] { return std::filesystem::exists(record); });
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(started);
    EXPECT_EQ(testsupport::read_file(record), "1\n" + page + "\n"); // the toolkit hands over the path
}

} // namespace

namespace
{

// The hidden strip's selection: a template switches the menu on with its path and name and drops
// the user's own extras of another template; the first entry is no menu.
TEST_F(MenuCommands, TemplateStripSelectionChoosesTheTemplate)
{
    View(window).MusicOn() = View(window).BackgroundOn() = View(window).FontColourOn() = true;
    auto select = [&](long index) {
        wxListEvent event(wxEVT_LIST_ITEM_SELECTED, ID_TEMPLATE_LIST);
        event.m_itemIndex = index;
        window->GetEventHandler()->ProcessEvent(event);
    };
    select(1);
    EXPECT_TRUE(View(window).MenuOn());
    EXPECT_EQ(View(window).TemplateIndex(), 1);
    EXPECT_EQ(View(window).TemplatePath(), Menus() + "/" + View(window).TemplateNames()[1] + ".menu");
    EXPECT_EQ(View(window).MenuLabel()->GetLabel(), View(window).TemplateTitles()[1]);
    EXPECT_FALSE(View(window).MusicOn() || View(window).BackgroundOn() || View(window).FontColourOn());
    EXPECT_FALSE(View(window).TemplateList()->IsShown());

    View(window).MusicOn() = true;
    select(1); // the same template keeps the extras
    EXPECT_TRUE(View(window).MusicOn());
    select(0);
    EXPECT_FALSE(View(window).MenuOn());
    EXPECT_TRUE(View(window).TemplatePath().EndsWith("/menus/000_nonemenu.jpg"));
    EXPECT_EQ(View(window).MenuLabel()->GetLabel(), "No Menu");
}

} // namespace

namespace
{

TEST_F(MenuCommands, AboutShowsTheAboutDialogModallyAndReleasesIt)
{
    bool shown = false;
    window->CallAfter([&] {
        wxDialog* dialog = OpenDialog<CAboutDlg>();
        ASSERT_NE(dialog, nullptr);
        shown = dialog->IsModal();
        dialog->Close();
    });
    Send(window, wxEVT_MENU, wxID_ABOUT);
    EXPECT_TRUE(shown);
    EXPECT_EQ(OpenDialog<CAboutDlg>(), nullptr);
}

} // namespace

namespace
{

// Without the no-menu picture the editor has no strip picture to hand back: the window keeps its
// menu preview rather than scaling an empty picture.
TEST_F(MenuCommands, MenuEditorWithoutAStripPictureKeepsThePreview)
{
    std::filesystem::remove(Menus() + "/000_nonemenu.jpg");
    View(window).MenuPreview() = wxBitmap(8, 8);
    wxBitmap const preview = View(window).MenuPreview();
    bool stripMissing = false;
    RunMenuEditor([&](CMenuEditDialog* dialog) { stripMissing = !dialog->GetStripBitmap().IsOk(); },
                  ID_MENUEDIT_OK);
    EXPECT_TRUE(stripMissing);
    EXPECT_FALSE(View(window).MenuOn());
    EXPECT_EQ(View(window).MenuLabel()->GetLabel(), "No Menu");
    EXPECT_TRUE(View(window).MenuPreview().IsSameAs(preview));
}

} // namespace
