// The burn menu's folder and image items: each opens its dialog modally over the main window
// with the writers of the last drive scan (pseudo-drives of the real engine), and the window
// forgets the dialog when its loop ends.
#include "BurnIsoDialog.h"
#include "BurnToolDialog.h"
#include "Language.h"
#include "MainDialog.h"
#include "ROZUderWorker.h"
#include "app_fixture.h"
#include "main_dialog_view.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

class BurnMenu : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        bundle.LinkTool("dvdinformation");
        setenv("PALODREM_PSEUDO_DRIVES", (dir / "a.img" + ":" + dir / "b.img").c_str(), 1);
        window = bundle.Start();
        wxtest::ShowAndWait(window);
        View(window).Worker()->WaitHelpers(); // the start-up drive scan
        wxtest::Pump();
        ASSERT_EQ(4u, View(window).DstBox()->GetCount());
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
        CForceClosable*& (CMainDialog::TestView::*member)() const;
    } const cases[] = {
        {ID_MENU_BURNFOLDER, txt::kBurnFolderTitle, &CMainDialog::TestView::BurnFolderDlg},
        {ID_MENU_BURNISO, txt::kBurnImageTitle, &CMainDialog::TestView::BurnIsoDlg},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.item);
        bool seen = false;
        wxTheApp->CallAfter([&] {
            auto* dialog = dynamic_cast<CBurnDialogBase*>((View(window).*c.member)());
            ASSERT_NE(nullptr, dialog);
            seen = dialog->IsModal();
            EXPECT_EQ(g_language->GetString(c.title), dialog->GetTitle());
            EXPECT_EQ(window, dialog->GetParent());
            EXPECT_EQ(2u, dialog->DriveBox()->GetCount()); // the two pseudo-drives
            EXPECT_EQ(View(window).DstBox()->GetString(0), dialog->DriveBox()->GetValue());
            // The blank pseudo-drive's room.
            EXPECT_EQ(CBurnDialogBase::SizeText(g_language->GetString(txt::kBurnFree), discproto::kSingleLayerBytes),
                      dialog->FreeLabel()->GetLabel());
            dialog->Close(); // no burn: closes without a question
        });
        wxCommandEvent item(wxEVT_MENU, c.item);
        window->GetEventHandler()->ProcessEvent(item);
        EXPECT_TRUE(seen);
        EXPECT_EQ(nullptr, (View(window).*c.member)());
    }
}
