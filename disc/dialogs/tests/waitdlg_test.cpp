// The wait-for-disc dialog on the virtual display, with the built Default skin: its texts and
// buttons at their skin positions, the first fill from the worker, Retry against the real engine
// with a pseudo-drive, and the ways to give up.
#include "WaitDlg.h"

#include "AButton.h"
#include "DiscTexts.h"
#include "ROZUderWorker.h"
#include "Skin.h"
#include "engine_fixture.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace
{

using testsupport::TempDir;

// The skin section that SkinKey() searches, so the keys in this test are written without it.
constexpr char kSection[] = "PopUp";
constexpr char kSkinFolder[] = PALODREM_TEST_BUNDLE_DIR "/Contents/Resources/skin/Default";

// The position keys of the ten texts, in the dialog's order.
constexpr char const* kTextKeys[CWaitDlg::kTextCount][2] = {
    {"WaitDlgTextDiscInputX", "WaitDlgTextDiscInputY"},
    {"WaitDlgTextDiscKindNeedNX", "WaitDlgTextDiscKindNeedNY"},
    {"WaitDlgTextDiscKindNeedVX", "WaitDlgTextDiscKindNeedVY"},
    {"WaitDlgTextDiscKindCurNX", "WaitDlgTextDiscKindCurNY"},
    {"WaitDlgTextDiscKindCurVX", "WaitDlgTextDiscKindCurVY"},
    {"WaitDlgTextSizeNeedNX", "WaitDlgTextSizeNeedNY"},
    {"WaitDlgTextSizeNeedVX", "WaitDlgTextSizeNeedVY"},
    {"WaitDlgTextSizeLeftNX", "WaitDlgTextSizeLeftNY"},
    {"WaitDlgTextSizeLeftVX", "WaitDlgTextSizeLeftVY"},
    {"WaitDlgTextWaitNX", "WaitDlgTextWaitNY"},
};
// Indexes into the dialog's texts, matching the rows of kTextKeys: the title-like rows ending in N
// sit at odd numbers, their values at the even number that follows. Reordering the rows means
// changing these numbers as well.
enum { kStatus = 0, kNeedValue = 2, kCurValue = 4, kSizeValue = 6, kLeftValue = 8 };

// Returns -1 for a missing key without failing the test, so a caller that needs the key has to
// check for -1 itself.
int SkinKey(char const* key)
{
    return g_skinInfo->GetInt(key, -1, kSection);
}

// A click of the skinned button as the pointer makes it.
void Click(AButton* button)
{
    // The middle of the button in its own coordinates, which holds for whatever size the skin
    // gives it.
    wxPoint const inside(button->GetSize().x / 2, button->GetSize().y / 2);
    wxtest::SendMouse(button, wxEVT_LEFT_DOWN, inside);
    wxtest::SendMouse(button, wxEVT_LEFT_UP, inside);
    // The handlers have had their turn when Click() returns, so callers can check the dialog at
    // once.
    wxtest::Pump();
}

// Joins a real worker, a scripted user and a pseudo-drive in a temporary folder. The worker opens
// the wait dialog through user.wait, and RunWaitDialog() below operates that dialog from inside
// its own event loop.
class WaitDialog : public ::testing::Test
{
  protected:
    TempDir dir{"palodrem-waitdlg"};
    wxFrame* frame = nullptr;
    ScriptedDiscUser user; // yes to every question
    std::unique_ptr<CROZUderWorker> worker;

    void SetUp() override
    {
        g_skinInfo = new CSkinInfo();
        ASSERT_TRUE(g_skinInfo->Load(kSkinFolder));
        frame = new wxFrame(nullptr, wxID_ANY, "owner");
        UseDiscEngine(dir, REAL_DISC_ENGINE);
        // The environment belongs to the whole process. It is set before the worker is created and
        // removed again in TearDown(), so later tests do not inherit this drive.
        setenv("PALODREM_PSEUDO_DRIVES", (dir / "disc.img").c_str(), 1);
        user.otherwise = true;
        // The leading :: is needed: inside the fixture the plain name means the method below,
        // which hides the global function.
        user.wait = ::RunWaitDialog;
        worker = std::make_unique<CROZUderWorker>(user);
        worker->InitParam(frame, "gui.out");
    }
    void TearDown() override
    {
        // The worker was given the frame and the user, so it goes first, while both still exist.
        worker.reset();
        unsetenv("PALODREM_PSEUDO_DRIVES");
        frame->Destroy();
        // Carries out the deferred deletion of the frame before the skin is deleted.
        wxtest::Pump();
        delete g_skinInfo;
        g_skinInfo = nullptr;
    }

    // The worker's wait dialog, driven by `user` once it is on screen; what the worker answered.
    bool RunWaitDialog(std::function<void(CWaitDlg&)> const& user)
    {
        // Queued before the dialog opens, because CreateWaitDialog() blocks in the modal loop and
        // the queued call then runs inside that loop. The parameter `user` hides the fixture
        // member of the same name.
        frame->CallAfter([&] {
            CWaitDlg* dialog = nullptr;
            ASSERT_TRUE(wxtest::WaitFor([&] {
                // The worker creates the dialog itself, so it has to be found by its window id.
                // The cast rejects a window of another class.
                dialog = dynamic_cast<CWaitDlg*>(wxWindow::FindWindowById(ID_WAITDLG));
                return dialog && dialog->IsShownOnScreen();
            }));
            user(*dialog);
            // EndModal() just asks the loop to stop, so the dialog still exists here. If the step
            // has closed it already, IsModal() is false and its result is left alone.
            if (dialog->IsModal()) dialog->EndModal(-1); // a failed step still ends the loop
        });
        return worker->CreateWaitDialog(false);
    }
};

} // namespace

TEST_F(WaitDialog, TextsAndButtonsSitAtTheirSkinPositions)
{
    struct Case {
        std::uint64_t bytes;
        char const* sizeText;
    };
    // 1 << 20 bytes are about 0.00098 of 2^30, yet 0.01G is expected, so a small job is not shown
    // as zero. 4692251770 bytes come to just under 4.37 of the same unit.
    for (Case const c : {Case{0, "0.00G"}, Case{1 << 20, "0.01G"}, Case{4692251770ULL, "4.37G"}}) {
        SCOPED_TRACE(c.sizeText);
        // Set before the dialog is built, since its constructor already fills the texts through
        // the callback.
        worker->m_bytesToBurn = c.bytes;
        // Declared ahead of the dialog, so it is destroyed after it and the pointer handed over
        // stays valid.
        WaitDlgContext context{worker.get(), false};
        wxString image = g_skinInfo->m_strSkinPath + "/waitdlg.png";
        wxFont font = *wxNORMAL_FONT;
        CWaitDlg dialog(frame, image, font, WaitDlgCallBack, &context, DiscSizeText(c.bytes));
        for (int i = 0; i < CWaitDlg::kTextCount; ++i) {
            ASSERT_NE(-1, SkinKey(kTextKeys[i][0])) << kTextKeys[i][0];
            EXPECT_EQ(wxPoint(SkinKey(kTextKeys[i][0]), SkinKey(kTextKeys[i][1])),
                      dialog.Text(i)->GetPosition())
                << kTextKeys[i][0];
        }
        // The first fill wrote the accepted kinds; no drive is chosen yet.
        EXPECT_EQ("DVD-R/RW, DVD+R/RW", dialog.Text(kNeedValue)->GetLabel());
        EXPECT_EQ("N/A", dialog.Text(kCurValue)->GetLabel());
        EXPECT_EQ(wxString(c.sizeText), dialog.Text(kSizeValue)->GetLabel());
        EXPECT_EQ("0.00G", dialog.Text(kLeftValue)->GetLabel()); // the free bytes of no disc
        EXPECT_EQ(wxSize(SkinKey("WaitDlgSizeW"), SkinKey("WaitDlgSizeH")), dialog.GetClientSize());
        for (auto [button, stem] : {std::pair{dialog.RetryButton(), "WaitDlgRetryBtn"},
                                    std::pair{dialog.CancelButton(), "WaitDlgCancelBtn"}}) {
            // These keys join the stem and one letter without an underscore, as in
            // WaitDlgRetryBtnX.
            std::string const s = stem;
            EXPECT_EQ(wxRect(SkinKey((s + "X").c_str()), SkinKey((s + "Y").c_str()),
                             SkinKey((s + "W").c_str()), SkinKey((s + "H").c_str())),
                      button->GetRect())
                << stem;
        }
        EXPECT_EQ(DiscText(30114), dialog.RetryButton()->GetLabel());
        EXPECT_EQ(DiscText(30115), dialog.CancelButton()->GetLabel());
    }
}

TEST_F(WaitDialog, RetryClosesOnceTheDiscInThePseudoDriveIsUsable)
{
    // The drives are loaded before one is chosen; the check of Destination() confirms that "S0"
    // was accepted.
    ASSERT_EQ(0, worker->LoadCdromsInfo());
    worker->SetDstInfo(kChooseDrive, "S0");
    ASSERT_EQ("S0", worker->Destination());
    // One byte more than a single layer holds, which makes the first Retry fail on size.
    worker->m_bytesToBurn = discproto::kSingleLayerBytes + 1;
    bool stayedOpen = false;
    bool const usable = RunWaitDialog([&](CWaitDlg& dialog) {
        EXPECT_EQ(DiscMediaName(worker->Media()), dialog.Text(kCurValue)->GetLabel());
        // Without this, the line above would also pass if both sides said "N/A".
        EXPECT_NE("N/A", dialog.Text(kCurValue)->GetLabel());
        // Too big for the disc: the refusal shows and the dialog waits for another disc.
        Click(dialog.RetryButton());
        // Noted between the two clicks, because the final result alone would not show that the
        // first Retry left the dialog open.
        stayedOpen = dialog.IsModal();
        EXPECT_EQ(DiscText(30156), dialog.Text(kStatus)->GetLabel());
        EXPECT_EQ(DiscSizeText(worker->FreeBytes()), dialog.Text(kLeftValue)->GetLabel());
        // The disc stays the same and the job shrinks to one byte, so the second Retry succeeds.
        worker->m_bytesToBurn = 1;
        Click(dialog.RetryButton());
        EXPECT_FALSE(dialog.IsModal());
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(usable);
}

TEST_F(WaitDialog, CancelEscapeAndTheCloseBoxGiveUp)
{
    ASSERT_EQ(0, worker->LoadCdromsInfo());
    worker->SetDstInfo(kChooseDrive, "S0");
    // One byte fits on the disc, so a false answer comes from giving up and not from a refusal.
    worker->m_bytesToBurn = 1;
    struct Case {
        char const* name;
        std::function<void(CWaitDlg&)> user;
    };
    Case const cases[] = {
        {"Cancel", [](CWaitDlg& d) { Click(d.CancelButton()); }},
        {"Escape", [](CWaitDlg& d) { wxtest::SendKey(&d, WXK_ESCAPE, 0, wxEVT_CHAR_HOOK); }},
        {"close box", [](CWaitDlg& d) { d.Close(); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        bool closedByUser = false;
        // A usable disc is in the drive, but without a Retry the dialog does not look.
        EXPECT_FALSE(RunWaitDialog([&](CWaitDlg& dialog) {
            c.user(dialog);
            wxtest::Pump();
            // Read before the fixture's fallback EndModal(-1), which would otherwise hide a key or
            // button that did nothing.
            closedByUser = !dialog.IsModal();
        }));
        EXPECT_TRUE(closedByUser);
    }
}

// A refused disc, as the user sees it.
TEST(ScreenshotDiscDialogs, WaitDialog)
{
    g_skinInfo = new CSkinInfo();
    ASSERT_TRUE(g_skinInfo->Load(kSkinFolder));
    // Takes the place of the worker's callback with fixed texts. It captures nothing, so it
    // converts to a plain function pointer, and the context passed below can be null.
    auto refused = [](void*, WAITDLGCBACK* block) {
        std::snprintf(block->needKinds, sizeof block->needKinds, "DVD-R/RW, DVD+R/RW");
        std::snprintf(block->curKind, sizeof block->curKind, "DVD+R");
        std::snprintf(block->sizeNeed, sizeof block->sizeNeed, "%s",
                      DiscSizeText(4692251770ULL).utf8_str().data());
        // 1073741824 is 2^30, so the picture shows less room left than the 4.37G needed.
        std::snprintf(block->sizeLeft, sizeof block->sizeLeft, "%s",
                      DiscSizeText(1073741824ULL).utf8_str().data());
        std::snprintf(block->status, sizeof block->status, "%s", DiscText(30156).utf8_str().data());
        return 1;
    };
    wxString image = g_skinInfo->m_strSkinPath + "/waitdlg.png";
    // Integer division: without the skin key, 80 / 7 gives an 11 point font.
    wxFont font(wxFontInfo(g_skinInfo->GetInt("FontSize", 80, kSection) / 7));
    auto* dialog = new CWaitDlg(nullptr, image, font, refused, nullptr, DiscSizeText(4692251770ULL));
    ASSERT_TRUE(wxtest::ShowAndWait(dialog));
    EXPECT_NE("", wxtest::SaveScreenshot(dialog, "wait_dialog"));
    dialog->Destroy();
    // The dialog's deferred deletion has to happen while the skin still exists.
    wxtest::Pump();
    delete g_skinInfo;
    g_skinInfo = nullptr;
}
