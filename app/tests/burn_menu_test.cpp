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
#include "testsupport.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

#include <filesystem>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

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
            EXPECT_EQ(CBurnDialogBase::SizeText(g_language->GetString(txt::kBurnFree),
                                                discproto::kSingleLayerBytes),
                      dialog->FreeLabel()->GetLabel());
            dialog->Close(); // no burn: closes without a question
        });
        wxCommandEvent item(wxEVT_MENU, c.item);
        window->GetEventHandler()->ProcessEvent(item);
        EXPECT_TRUE(seen);
        EXPECT_EQ(nullptr, (View(window).*c.member)());
    }
}

// A lock the test holds until it releases it (or ends): a fake engine that takes it waits.
class EngineGate
{
  public:
    explicit EngineGate(std::string path)
        : m_path(std::move(path)), m_fd(::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX) == 0;
    }
    ~EngineGate() { Release(); }
    EngineGate(EngineGate const&) = delete;
    EngineGate& operator=(EngineGate const&) = delete;
    bool Held() const { return m_held; }
    // The script's line that waits for the release (flock of util-linux).
    std::string WaitLine() const { return "flock -s '" + m_path + "' true\n"; }
    void Release()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

  private:
    std::string m_path;
    int m_fd;
    bool m_held = false;
};

// A burn dialog opened while the first drive scan still runs (the engine is held until the
// dialog is up): once the writers are listed, its free figure is that of the drive its box shows,
// the drive its burn goes to.
TEST(BurnMenuDuringTheFirstScan, TheFreeFigureIsThatOfTheDriveShown)
{
    testsupport::TempDir dir;
    AppBundle bundle{"English"};
    EngineGate gate(dir / "engine.lock");
    ASSERT_TRUE(gate.Held());
    std::string const engine = std::string(PALODREM_TEST_BUNDLE_DIR) + "/Contents/MacOS/dvdinformation";
    testsupport::write_script(fs::path(bundle.exePath()).parent_path() / "dvdinformation",
                              gate.WaitLine() + "exec '" + engine + "' \"$@\"\n");
    setenv("PALODREM_PSEUDO_DRIVES", (dir / "a.img").c_str(), 1);
    CMainDialog* window = bundle.Start();
    wxtest::ShowAndWait(window);
    wxString free;
    wxTheApp->CallAfter([&] {
        auto* dialog = dynamic_cast<CBurnDialogBase*>(View(window).BurnIsoDlg());
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ(wxString(), dialog->DriveBox()->GetValue()); // not listed yet
        gate.Release();
        EXPECT_TRUE(wxtest::WaitFor([&] { return dialog->DriveBox()->GetValue() != ""; }, 30000));
        free = dialog->FreeLabel()->GetLabel();
        EXPECT_EQ(dialog->DriveBox()->GetValue(), wxString::FromUTF8(View(window).Worker()->DriveName()));
        dialog->Close();
    });
    wxCommandEvent item(wxEVT_MENU, ID_MENU_BURNISO);
    window->GetEventHandler()->ProcessEvent(item);
    gate.Release(); // also when the dialog did not get to it
    EXPECT_EQ(CBurnDialogBase::SizeText(g_language->GetString(txt::kBurnFree), discproto::kSingleLayerBytes),
              free);
    View(window).Worker()->WaitHelpers();
    unsetenv("PALODREM_PSEUDO_DRIVES");
    window->Destroy();
    wxtest::Pump();
}
