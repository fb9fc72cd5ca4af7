// Screenshots of the menu editor with a chosen template and title, and of the three pages of the
// preferences (scripts/screenshots.sh).
#include "DialogPrompts.h"
#include "MenuEditDialog.h"
#include "PreferencesDialog.h"
#include "dialog_fixture.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>

namespace
{

// The parameter is the language name. It goes to DialogBundle and ends the picture names, as in
// "menu_editor_English", so the two runs never write the same name.
class ScreenshotMenuDialogs : public testing::TestWithParam<char const*>
{
  protected:
    std::string Name(char const* window) const { return std::string(window) + "_" + GetParam(); }
};

TEST_P(ScreenshotMenuDialogs, MenuEditor)
{
    DialogBundle bundle(GetParam());
    auto* dialog = new CMenuEditDialog(nullptr, -1, "Edit Menu", wxPoint(20, 20), wxSize(50, 50),
                                       wxDEFAULT_DIALOG_STYLE, -1);
    dialog->SetMenus(true, bundle.menus() + "/01_ocean.menu", true, "/home/user/Music/holiday.mp3", "Holiday",
                     true, 0xFF3030, false, "");
    wxtest::ShowAndWait(dialog);
    EXPECT_FALSE(wxtest::SaveScreenshot(dialog, Name("menu_editor")).empty());
    // Destroy() only marks a top-level window for deletion, so events are pumped while bundle
    // still exists.
    dialog->Destroy();
    wxtest::Pump();
}

TEST_P(ScreenshotMenuDialogs, PreferencesPages)
{
    DialogBundle bundle(GetParam());
    auto* dialog = new CPreferencesDialog(nullptr, -1, "General");
    wxtest::ShowAndWait(dialog);
    EXPECT_FALSE(wxtest::SaveScreenshot(dialog, Name("preferences_general")).empty());
    for (auto [id, name] : {std::pair{ID_PREF_PAGE_VIDEO, "preferences_video"},
                            std::pair{ID_PREF_PAGE_MENU, "preferences_menu"}}) {
        // The page's button event is built by hand and handled before ProcessEvent returns; the
        // pump then gives the new page time to paint before its picture is taken.
        wxCommandEvent event(wxEVT_BUTTON, id);
        dialog->GetEventHandler()->ProcessEvent(event);
        wxtest::Pump();
        EXPECT_FALSE(wxtest::SaveScreenshot(dialog, Name(name)).empty());
    }
    dialog->Destroy();
    wxtest::Pump();
}

// Four pictures for each language, eight in all.
INSTANTIATE_TEST_SUITE_P(Languages, ScreenshotMenuDialogs, testing::Values("English", "Japanese"));

} // namespace
