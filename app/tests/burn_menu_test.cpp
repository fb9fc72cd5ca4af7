// The burn menu's folder and image items: each opens its dialog modally over the main window
// with the writers of the last drive scan (pseudo-drives of the real engine), and the window
// forgets the dialog when its loop ends.
#include "BurnIsoDialog.h"
#include "BurnToolDialog.h"
#include "Language.h"
#include "MainDialog.h"
#include "ROZUderWorker.h"
#include "app_fixture.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/combobox.h>

class BurnMenu : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        bundle.LinkTool("dvdinformation");
        setenv("PALODREM_PSEUDO_DRIVES", (dir / "a.img" + ":" + dir / "b.img").c_str(), 1);
        window = bundle.Start();
        wxtest::ShowAndWait(window);
        window->m_pWorker->WaitHelpers(); // the start-up drive scan
        wxtest::Pump();
        ASSERT_EQ(4u, window->m_pComboDst->GetCount());
    }
    void TearDown() override
    {
        unsetenv("PALODREM_PSEUDO_DRIVES");
        window->Destroy();
        wxtest::Pump();
    }

    testsupport::TempDir dir;
    AppBundle bundle{"English"};
    CMainDialog* window = nullptr;
};

TEST_F(BurnMenu, EachItemOpensItsDialogWithTheWriters)
{
    struct Case {
        int item;
        unsigned long title;
        CForceClosable* CMainDialog::*member;
    } const cases[] = {
        {ID_MENU_BURNFOLDER, txt::kBurnFolderTitle, &CMainDialog::m_pBurnFolderDlg},
        {ID_MENU_BURNISO, txt::kBurnImageTitle, &CMainDialog::m_pBurnIsoDlg},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.item);
        bool seen = false;
        wxTheApp->CallAfter([&] {
            auto* dialog = dynamic_cast<CBurnDialogBase*>(window->*c.member);
            ASSERT_NE(nullptr, dialog);
            seen = dialog->IsModal();
            EXPECT_EQ(g_language->GetString(c.title), dialog->GetTitle());
            EXPECT_EQ(window, dialog->GetParent());
            EXPECT_EQ(2u, dialog->DriveBox()->GetCount()); // the two pseudo-drives
            EXPECT_EQ(window->m_pComboDst->GetString(0), dialog->DriveBox()->GetValue());
            dialog->Close(); // no burn: closes without a question
        });
        wxCommandEvent item(wxEVT_MENU, c.item);
        window->GetEventHandler()->ProcessEvent(item);
        EXPECT_TRUE(seen);
        EXPECT_EQ(nullptr, window->*c.member);
    }
}
