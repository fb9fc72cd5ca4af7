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

TEST(ScreenshotMenuDialogs, MenuEditor)
{
    DialogBundle bundle;
    auto* dialog = new CMenuEditDialog(nullptr, -1, "Edit Menu", wxPoint(20, 20), wxSize(50, 50),
                                       wxDEFAULT_DIALOG_STYLE, -1);
    dialog->SetMenus(true, bundle.menus() + "/01_ocean.menu", true, "/home/user/Music/holiday.mp3", "Holiday",
                     true, 0xFF3030, false, "");
    wxtest::ShowAndWait(dialog);
    EXPECT_FALSE(wxtest::SaveScreenshot(dialog, "menu_editor").empty());
    dialog->Destroy();
    wxtest::Pump();
}

TEST(ScreenshotMenuDialogs, PreferencesPages)
{
    DialogBundle bundle;
    auto* dialog = new CPreferencesDialog(nullptr, -1, "General");
    wxtest::ShowAndWait(dialog);
    EXPECT_FALSE(wxtest::SaveScreenshot(dialog, "preferences_general").empty());
    for (auto [id, name] : {std::pair{ID_PREF_PAGE_VIDEO, "preferences_video"},
                            std::pair{ID_PREF_PAGE_MENU, "preferences_menu"}}) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        dialog->GetEventHandler()->ProcessEvent(event);
        wxtest::Pump();
        EXPECT_FALSE(wxtest::SaveScreenshot(dialog, name).empty());
    }
    dialog->Destroy();
    wxtest::Pump();
}

} // namespace
