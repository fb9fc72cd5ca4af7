// The burn-folder and burn-image dialogs under the virtual display, over the built Default skin,
// with the disc-job worker bound to a stand-in for the main window that hands the burn events on
// as the main window does. Burns go to a pseudo-drive of the real engine (the disc is read back by
// lsdvd) or, where a burn must hang, to the fake engine. Choosers and modal dialogs are scripted.
#include "BurnIsoDialog.h"
#include "BurnToolDialog.h"

#include "AButton.h"
#include "AppPref.h"
#include "AutoTools.h"
#include "BurnThreads.h"
#include "Choosers.h"
#include "CusterEvent.h"
#include "DiscTexts.h"
#include "ProcessHandler.h"
#include "ROZUderWorker.h"
#include "Skin.h"
#include "VeskGauge.h"
#include "WaitDlg.h"

#include "engine_fixture.h"

#include "media.h"
#include "testsupport.h"
#include "modal_script.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <deque>
#include <filesystem>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace discproto;
using testsupport::TempDir;

// Joined from the macro and the literal at compile time. The skin is loaded from here, and the
// picture that gives the expected button size is read from here too.
constexpr char kSkinFolder[] = PALODREM_TEST_BUNDLE_DIR "/Contents/Resources/skin/Default";
// Two minutes, the default limit for a modal run. Tests that should end quickly pass a shorter
// one.
constexpr int kBurnTimeoutMs = 120000;

// The main window's part: the burn thread's events go to the open burn dialog, 101 as 100 and
// -1 as a failure.
class MainStandIn : public wxFrame
{
  public:
    MainStandIn() : wxFrame(nullptr, wxID_ANY, "main")
    {
        // Events with another id, or arriving while no dialog is set, are dropped. A failure goes
        // to OnFailed and never reaches the gauge as a number.
        Bind(wxEVT_COMMAND_CUSTEREVENT, [this](wxCommandEvent& event) {
            if (event.GetId() != CUSTER_BURN_PROGRESS || !dialog) return;
            if (event.GetInt() == kBurnFailed)
                dialog->OnFailed();
            else
                dialog->SetProgressValue(event.GetInt() == kBurnDone ? 100 : event.GetInt());
        });
    }
    // Not owned. Open points it at the newest dialog, so with two dialogs open the burn events go
    // to the later one.
    CForceClosable* dialog = nullptr;
};

// A test first calls Install, which makes the worker, then sets up a drive if it needs one, and
// then calls Open, which hands that worker to the dialog. Answers for choosers and message boxes
// are queued before the click that brings them up, because the click does not return until they
// have been dealt with.
class BurnDialogs : public ::testing::Test
{
  protected:
    TempDir dir{"palodrem-burndlg"};
    MainStandIn* main = nullptr;
    std::unique_ptr<CROZUderWorker> worker;
    std::deque<wxString> chosen; // the choosers' answers ("" cancels)
    std::vector<ChooserRequest> requests;
    ScriptedDiscUser user;                           // yes to the worker's questions, the real wait dialog
    std::vector<wxString> const& asked = user.asked; // the worker's questions
    wxtest::ModalScript modals;                      // the message boxes and the wait-for-disc dialog

    void SetUp() override
    {
        // The dialogs read their layout through this global, so it has to be there before a test
        // opens one.
        g_skinInfo = new CSkinInfo(kSkinFolder);
        main = new MainStandIn;
        // A request is recorded before its answer is looked up, so cancelled choosers are counted
        // as well. With no answer left the chooser is cancelled, which ends a dialog that keeps
        // asking after a refusal.
        vesk_SetChooserHook([this](ChooserRequest const& request) {
            requests.push_back(request);
            if (chosen.empty()) return wxString();
            wxString const path = chosen.front();
            chosen.pop_front();
            return path;
        });
        user.otherwise = true;
        user.wait = RunWaitDialog;
    }
    void TearDown() override
    {
        // The worker was bound to the main window in Install, so it goes first. Destroy on a frame
        // is carried out later by the event loop, hence the Pump after it. The chooser hook holds
        // a pointer to this fixture and must be taken out before the fixture ends.
        worker.reset();
        main->Destroy();
        wxtest::Pump();
        vesk_SetChooserHook(nullptr);
        ClearEngineSettings();
        delete g_skinInfo;
        g_skinInfo = nullptr;
    }

    void Install(char const* engine)
    {
        // The engine is put in place before the worker is made. Open passes on whatever worker
        // exists at that moment, so a test that opens a dialog before Install would give it a null
        // one.
        UseDiscEngine(dir, engine);
        worker = std::make_unique<CROZUderWorker>(user);
        worker->InitParam(main, "gui.out");
    }

    template <class Dialog> std::unique_ptr<Dialog> Open(unsigned long title)
    {
        // The dialog is a child of the main window but is owned by the returned pointer. The
        // test's local variable destroys it at the end of the test body, before TearDown destroys
        // the parent.
        auto dialog = std::make_unique<Dialog>(main, -1, DiscText(title), wxDefaultPosition, wxDefaultSize,
                                               wxCAPTION | wxCLOSE_BOX, worker.get());
        main->dialog = dialog.get();
        return dialog;
    }

    void Click(wxWindow* control)
    {
        // The event is sent straight to the parent and handled before this returns, so a test can
        // check the results on the next line. It does not look at whether the control is enabled.
        wxCommandEvent click(wxEVT_BUTTON, control->GetId());
        click.SetEventObject(control);
        control->GetParent()->ProcessWindowEvent(click);
    }

    // The fake engine's drive list: one writer with a blank disc (or none) that asks no final
    // question.
    void FakeDrive(std::uint32_t media = kMediaDvdPlusR)
    {
        // The braces zero the record, so fields that are not set below are 0 in the drive list.
        CDROMINFOMINI r{};
        r.validity = kDriveValid;
        std::snprintf(r.id, sizeof r.id, "S0");
        SetFreeBytes(r, kSingleLayerBytes);
        r.media = media;
        r.flags = kFlagWriter | kFlagWriteDvdPlusR | kFlagSelfConfirm;
        std::snprintf(r.name, sizeof r.name, "Pseudo Writer");
        Drives(dir, {r});
    }
    void ChooseDrive()
    {
        // Expects a drive list with a drive S0 in it, from FakeDrive or from the pseudo-drive. A
        // failed ASSERT here leaves this helper but not the test that called it.
        ASSERT_EQ(0, worker->LoadCdromsInfo());
        worker->SetDstInfo(kChooseDrive, "S0");
        ASSERT_EQ("S0", worker->Destination());
    }

    // The member hides the free function of the same name, so the leading :: is needed to reach
    // it.
    std::string SmallFolder(std::string const& name) { return ::SmallFolder(dir, name); }

    // A one-second PAL DVD-Video folder.
    std::string DvdFolder(std::string const& name)
    {
        std::string const folder = dir / name;
        // An EXPECT, since the ASSERT macros need a function that returns void.
        EXPECT_TRUE(testsupport::make_dvd_folder(folder, {1}));
        return folder;
    }

    // Runs the dialog modally: `script` runs once the loop has started; the loop is given up
    // (wxID_ABORT) after the time-out.
    int RunModal(wxDialog& dialog, std::function<void()> script, int timeoutMs = kBurnTimeoutMs)
    {
        // The guard keeps a burn that never ends from blocking the whole test run. Its wxID_ABORT
        // differs from the wxID_CANCEL the tests expect, so a time-out shows up as a failed
        // comparison.
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (dialog.IsModal()) dialog.EndModal(wxID_ABORT);
        });
        guard.StartOnce(timeoutMs);
        // Without this the modal script would take the dialog under test for one it has to answer.
        modals.LetThrough(&dialog);
        // Queued before ShowModal, which blocks; the modal loop then picks the script up. From
        // there the script can click, wait for events and close the dialog.
        wxTheApp->CallAfter(std::move(script));
        int const result = dialog.ShowModal();
        guard.Stop();
        return result;
    }

    // The disc title lsdvd reads from the disc image.
    std::string DiscTitle(std::string const& disc)
    {
        // For the line "Disc Title: HOLIDAY" at the start of the output, the prefix is 12
        // characters, the newline is at 19 and the 7 characters between them are returned. Without
        // such a line the result is empty, which fails the comparison in the test.
        std::string const out = testsupport::output_of({"lsdvd", disc});
        std::string::size_type const at = out.find("Disc Title: ");
        if (at == std::string::npos) return "";
        std::string::size_type const start = at + std::string("Disc Title: ").size();
        return out.substr(start, out.find('\n', start) - start);
    }
};

// The stem is the common start of a control's skin keys, such as Button_DVDSrc for
// Button_DVDSrc_Left. The control is given as a function so that one table form serves both
// dialogs.
struct ControlPlace {
    char const* stem;
    std::function<wxWindow*(CBurnDialogBase const&)> control;
};

void ExpectAtSkinPlaces(CBurnDialogBase const& dialog, std::vector<ControlPlace> const& places)
{
    // The section name also begins the keys of the dialog's own size, section_Width and
    // section_Height.
    wxString const section = dialog.GetLayout().section;
    auto key = [&](wxString const& name) { return g_skinInfo->GetInt(name, -1, section); };
    EXPECT_EQ(wxSize(key(section + "_Width"), key(section + "_Height")), dialog.GetClientSize());
    for (ControlPlace const& place : places) {
        SCOPED_TRACE(place.stem);
        wxString const stem = place.stem;
        wxRect const expected(key(stem + "_Left"), key(stem + "_Top"), key(stem + "_Width"),
                              key(stem + "_Height"));
        wxWindow* control = place.control(dialog);
        ASSERT_NE(nullptr, control);
        EXPECT_EQ(expected.GetPosition(), control->GetPosition());
        // Position is checked for all controls in the table, but the skin's width and height do
        // not apply to a picture button.
        if (dynamic_cast<AButton*>(control)) continue; // sized to its picture below
        if (dynamic_cast<wxButton*>(control))
            EXPECT_EQ(wxSize(expected.width, 20), control->GetSize()); // always 20 high
        else
            EXPECT_EQ(expected.GetSize(), control->GetSize());
    }
    // The picture is read directly from the skin folder, so the expected size does not depend on
    // the button's own loading.
    wxImage const picture(wxString(kSkinFolder) + "/chgdir1.png");
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(picture.GetSize(), dialog.ChooseButton()->GetSize());
}

} // namespace

TEST(BurnDialogTexts, SizesAndElapsedTimes)
{
    // A GB here is 2 to the power 30 bytes: 1ULL << 32 is 4.00 and half of 25 GB is 12.50. One
    // byte gives 0.01, so a source with something in it is not shown as 0.00.
    struct Size {
        unsigned long long bytes;
        char const* text;
    } const sizes[] = {
        {0, "Free on disc: 0.00GB"},
        {1, "Free on disc: 0.01GB"},
        {1ULL << 32, "Free on disc: 4.00GB"},
        {(25ULL << 30) / 2, "Free on disc: 12.50GB"},
    };
    for (Size const& s : sizes)
        EXPECT_EQ(s.text, CBurnDialogBase::SizeText("Free on disc: ", s.bytes)) << s.bytes;
    EXPECT_DOUBLE_EQ(0.0, CBurnDialogBase::CalcGByteSize(0));
    EXPECT_DOUBLE_EQ(0.01, CBurnDialogBase::CalcGByteSize(1));
    // Hours are not wrapped at a day or cut to two digits: 360000 seconds are 100 hours. The mixed
    // case 3661 is 3600 + 60 + 1, one of each unit.
    EXPECT_EQ("100:00:00", CBurnDialogBase::ElapsedTime(100 * 3600));
    EXPECT_EQ("00:59:59", CBurnDialogBase::ElapsedTime(59 * 60 + 59));
    EXPECT_EQ("01:01:01", CBurnDialogBase::ElapsedTime(3661));
}

TEST_F(BurnDialogs, BothLayoutsAtTheirSkinPlaces)
{
    Install(FAKE_DISC_ENGINE);
    auto folder = Open<CBurnToolDialog>(txt::kBurnFolderTitle);
    using D = CBurnDialogBase const&;
    ExpectAtSkinPlaces(*folder, {
                                    {"Gauage_Process", [](D d) { return d.Gauge(); }},
                                    {"Button_DVDSrc", [](D d) { return d.ChooseButton(); }},
                                    {"StaticText_DVDSize", [](D d) { return d.SizeLabel(); }},
                                    {"StaticText_DiskSize", [](D d) { return d.FreeLabel(); }},
                                    {"StaticText_DurnText", [](D d) { return d.ElapsedLabel(); }},
                                    {"TextCtrl_DVDSrc", [](D d) { return d.SourceField(); }},
                                    {"TextCtrl_Volumn", [](D d) { return d.LabelField(); }},
                                    {"Button_StartBurn", [](D d) { return d.StartButton(); }},
                                    {"ComboBox_Cdrom", [](D d) { return d.DriveBox(); }},
                                });
    EXPECT_EQ(DiscText(txt::kBurnFolderTitle), folder->GetTitle());
    EXPECT_EQ(DiscText(30102) + "0.00GB", folder->SizeLabel()->GetLabel());
    EXPECT_EQ(DiscText(30103) + "0.00GB", folder->FreeLabel()->GetLabel());
    EXPECT_EQ(DiscText(30104), folder->ElapsedLabel()->GetLabel());
    // The fields start with one space and not empty. Other tests compare with the same space to
    // show that nothing has been chosen yet.
    EXPECT_EQ(" ", folder->SourceField()->GetValue());
    EXPECT_EQ(" ", folder->LabelField()->GetValue());
    // Starting is not possible until a source has been accepted.
    EXPECT_FALSE(folder->StartButton()->IsEnabled());
    EXPECT_EQ(DiscText(30006), folder->StartButton()->GetLabel());
    EXPECT_EQ(1u, folder->DriveBox()->GetCount());
    EXPECT_EQ(0, folder->Gauge()->GetValue());
    EXPECT_EQ(100, folder->Gauge()->GetRange());
    // The class name comes from the wxWidgets class information, so this checks that the dialog
    // declares its own and does not report its base's.
    EXPECT_EQ(wxString("CBurnToolDialog"), folder->GetClassInfo()->GetClassName());

    auto image = Open<CBurnIsoDialog>(txt::kBurnImageTitle);
    ExpectAtSkinPlaces(*image, {
                                   {"Gauage_IsoProcess", [](D d) { return d.Gauge(); }},
                                   {"Button_IsoDVDSrc", [](D d) { return d.ChooseButton(); }},
                                   {"StaticText_IsoDVDSize", [](D d) { return d.SizeLabel(); }},
                                   {"StaticText_IsoDiskSize", [](D d) { return d.FreeLabel(); }},
                                   {"StaticText_IsoDurnText", [](D d) { return d.ElapsedLabel(); }},
                                   {"TextCtrl_IsoDVDSrc", [](D d) { return d.SourceField(); }},
                                   {"Button_IsoStartBurn", [](D d) { return d.StartButton(); }},
                                   {"ComboBox_IsoCdrom", [](D d) { return d.DriveBox(); }},
                               });
    // An image brings its own volume name, so this dialog has no label field and the getter
    // returns null. Code that works on the common base has to allow for that.
    EXPECT_EQ(nullptr, image->LabelField());
    EXPECT_EQ(DiscText(30177) + "0.00GB", image->SizeLabel()->GetLabel());
    EXPECT_EQ(wxString("CBurnIsoDialog"), image->GetClassInfo()->GetClassName());
}

TEST_F(BurnDialogs, FolderChooserRefusesFoldersWithoutVideoTsUntilOneHasIt)
{
    Install(FAKE_DISC_ENGINE);
    // Three ways to lack a proper VIDEO_TS: no such entry, the name in lower case, and a plain
    // file with the right name. The fourth refused path is the VIDEO_TS folder itself, chosen in
    // place of the folder that holds it.
    std::string const plain = dir / "plain";
    std::string const lower = dir / "lower";
    std::string const asFile = dir / "asfile";
    ASSERT_EQ(0, testsupport::run_program({"mkdir", "-p", plain, lower + "/video_ts", asFile}));
    testsupport::write_file(asFile + "/VIDEO_TS", "not a folder");
    std::string const good = SmallFolder("My Movie");
    auto dialog = Open<CBurnToolDialog>(txt::kBurnFolderTitle);

    // Cancelling at once leaves everything as it was.
    Click(dialog->ChooseButton());
    EXPECT_EQ(" ", dialog->SourceField()->GetValue());
    EXPECT_FALSE(dialog->StartButton()->IsEnabled());

    // Each refused folder shows 30145, then the chooser comes back.
    for (std::string const& refused : {plain, lower, asFile, good + "/VIDEO_TS"}) {
        // Each refused path needs one OK for its message box. The chooser then asks again and
        // takes the next path from the queue.
        chosen.push_back(refused);
        modals.Answer(wxID_OK);
    }
    chosen.push_back(good);
    // The cancelled click above has already recorded a request, which would spoil the count below.
    requests.clear();
    Click(dialog->ChooseButton());
    // Four refusals and the accepted folder, all within a single click.
    ASSERT_EQ(5u, requests.size());
    EXPECT_EQ(CHOOSE_FOLDER, requests[0].kind);
    EXPECT_EQ("Select a directory", requests[0].message);
    EXPECT_EQ(std::vector<std::string>(4, DiscText(txt::kNoVideoTs).utf8_string()), modals.Seen());
    EXPECT_EQ(good, dialog->SourceField()->GetValue());
    // The label is taken from the last part of the path, with its space and its case kept.
    EXPECT_EQ("My Movie", dialog->LabelField()->GetValue());
    unsigned long long bytes = 0;
    // The size is measured here a second time, so the worker's figure and the text on the label
    // are both held against an independent number.
    ASSERT_EQ(0, AutoGetPathSize(good.c_str(), &bytes));
    EXPECT_EQ(bytes, worker->m_bytesToBurn);
    EXPECT_EQ(CBurnDialogBase::SizeText(DiscText(30102), bytes), dialog->SizeLabel()->GetLabel());
    EXPECT_TRUE(dialog->StartButton()->IsEnabled());
}

// A folder whose VIDEO_TS another account cannot read (the mode 0700 that a folder made without
// regard to the umask had, or one file of it private) is refused for that account with the
// reason, as a folder without VIDEO_TS is; a readable one is taken.
TEST_F(BurnDialogs, AFolderWhoseVideoTsCannotBeReadIsRefusedWithTheReason)
{
    // The other account has to pass through this folder to reach the three below it.
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
    std::string const open = SmallFolder("open"), closed = SmallFolder("closed"),
                      onePrivate = SmallFolder("one");
    for (std::string const& folder : {open, closed, onePrivate}) {
        // The modes are set outright so that the umask of the test run has no influence on the
        // folders that should be readable.
        ASSERT_EQ(0, chmod(folder.c_str(), 0755));
        ASSERT_EQ(0, chmod((folder + "/VIDEO_TS").c_str(), 0755));
        ASSERT_EQ(0, chmod((folder + "/VIDEO_TS/VIDEO_TS.IFO").c_str(), 0644));
    }
    // Root's own, for another account; where the test is that account, for nobody.
    bool const root = geteuid() == 0;
    ASSERT_EQ(0, chmod((closed + "/VIDEO_TS").c_str(), root ? 0700 : 0));
    ASSERT_EQ(0, chmod((onePrivate + "/VIDEO_TS/VIDEO_TS.IFO").c_str(), root ? 0600 : 0));
    auto unreadable = [](std::string const& folder) {
        return wxString::Format(DiscText(txt::kFolderUnreadable), wxString(folder), "Permission denied");
    };
    // An empty refusal means the folder is taken. For a single private file the text still names
    // the VIDEO_TS folder and not the file. The last case has no VIDEO_TS at all and must keep its
    // own message, so a missing folder and an unreadable one are told apart.
    struct Case {
        std::string folder;
        wxString refusal;
    } const cases[] = {
        {open, ""},
        {closed, unreadable(closed + "/VIDEO_TS")},
        {onePrivate, unreadable(onePrivate + "/VIDEO_TS")},
        {dir.path(), DiscText(txt::kNoVideoTs)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.folder);
        // The comparison comes back as a number and is checked out here, where 1 can be told from
        // the 126 that means the account was not changed.
        int const code = testsupport::as_unprivileged(
            [&] { return CBurnToolDialog::SourceRefusal(c.folder) == c.refusal ? 0 : 1; });
        EXPECT_EQ(code, 0) << "1: another refusal; 126: not the unprivileged user";
    }

    // The chooser's refusal, then a folder it takes: on this thread the modes hold even for root.
    Install(FAKE_DISC_ENGINE);
    auto dialog = Open<CBurnToolDialog>(txt::kBurnFolderTitle);
    // The mode is 0 and not 0700, because the chooser runs on this thread as the folder's owner,
    // whom 0700 would let in.
    ASSERT_EQ(0, chmod((closed + "/VIDEO_TS").c_str(), 0));
    chosen = {closed, open};
    modals.Answer(wxID_OK);
    {
        // The braces limit this to the click, so the checks and the chmod after it run as usual.
        testsupport::FileModesHold modes;
        Click(dialog->ChooseButton());
    }
    // One message for the closed folder and none for the open one, which the same click then took.
    EXPECT_EQ(std::vector<std::string>{unreadable(closed + "/VIDEO_TS").utf8_string()}, modals.Seen());
    EXPECT_EQ(open, dialog->SourceField()->GetValue());
    EXPECT_TRUE(dialog->StartButton()->IsEnabled());
    ASSERT_EQ(0, chmod((closed + "/VIDEO_TS").c_str(), 0700)); // for the folder's removal
}

TEST_F(BurnDialogs, ImageChooserTakesAnyPathAndAChoiceReplacesTheLast)
{
    Install(FAKE_DISC_ENGINE);
    // One folder name has .app in the middle and the other ends in it, and the two files differ in
    // the case of their extension. Neither may keep a path from being taken.
    ASSERT_EQ(0, testsupport::run_program({"mkdir", "-p", dir / "b.apple", dir / "X.app"}));
    std::string const first = dir / "b.apple/one.ISO";
    std::string const second = dir / "X.app/two.iso";
    testsupport::write_file(first, std::string(2048, 'a'));
    testsupport::write_file(second, "");
    auto dialog = Open<CBurnIsoDialog>(txt::kBurnImageTitle);

    Click(dialog->ChooseButton()); // cancelled
    EXPECT_EQ(" ", dialog->SourceField()->GetValue());
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(CHOOSE_FILE, requests[0].kind);
    EXPECT_EQ("Choose a file", requests[0].message);
    EXPECT_EQ(kIsoFilter, requests[0].wildcard);

    chosen = {first};
    Click(dialog->ChooseButton());
    EXPECT_EQ(first, dialog->SourceField()->GetValue());
    // 2048 bytes are far below a hundredth of a GB and are still shown as 0.01GB.
    EXPECT_EQ(DiscText(30177) + "0.01GB", dialog->SizeLabel()->GetLabel());
    EXPECT_EQ(2048u, worker->m_bytesToBurn);
    chosen = {second}; // an empty image: 0.00GB and still startable
    Click(dialog->ChooseButton());
    EXPECT_EQ(second, dialog->SourceField()->GetValue());
    EXPECT_EQ(DiscText(30177) + "0.00GB", dialog->SizeLabel()->GetLabel());
    EXPECT_TRUE(dialog->StartButton()->IsEnabled());
    // The cancelled click, the first image and the second one: an image chooser does not come back
    // by itself.
    EXPECT_EQ(3u, requests.size()); // shown once per click
}

// The drive box shows the worker's drive and the free figure is its disc's; a worker without any
// of the listed drives takes the first.
TEST_F(BurnDialogs, TheDriveBoxShowsTheDriveTheBurnGoesTo)
{
    Install(FAKE_DISC_ENGINE);
    auto record = [](char const* id, std::uint64_t free, char const* name) {
        CDROMINFOMINI r{};
        r.validity = kDriveValid;
        std::snprintf(r.id, sizeof r.id, "%s", id);
        SetFreeBytes(r, free);
        r.media = kMediaDvdPlusR;
        r.flags = kFlagWriter | kFlagWriteDvdPlusR;
        std::snprintf(r.name, sizeof r.name, "%s", name);
        return r;
    };
    // The two discs have different free space, 2.00GB on the first, so the free figure shows which
    // drive the dialog has taken it from.
    Drives(dir, {record("S0", 1ULL << 31, "First"), record("S1", kSingleLayerBytes, "Second")});
    ASSERT_EQ(0, worker->LoadCdromsInfo());
    wxArrayString names;
    names.Add("First");
    names.Add("Second");
    auto dialog = Open<CBurnIsoDialog>(txt::kBurnImageTitle);
    // The worker has loaded the list but has chosen no drive yet, so the dialog picks the first
    // name and tells the worker, as the destination below shows.
    dialog->SetCdromValues(names);
    EXPECT_EQ("First", dialog->DriveBox()->GetValue());
    EXPECT_EQ("S0", worker->Destination());
    EXPECT_EQ(CBurnDialogBase::SizeText(DiscText(txt::kBurnFree), 1ULL << 31),
              dialog->FreeLabel()->GetLabel());
    // Now the worker has a drive of its own. Given the same names again, the box has to follow it
    // and must not fall back to the first entry or change the destination.
    worker->SetDstInfo(kChooseDrive, "S1");
    dialog->SetCdromValues(names);
    EXPECT_EQ("Second", dialog->DriveBox()->GetValue());
    EXPECT_EQ("S1", worker->Destination());
    EXPECT_EQ(CBurnDialogBase::SizeText(DiscText(txt::kBurnFree), kSingleLayerBytes),
              dialog->FreeLabel()->GetLabel());
}

TEST_F(BurnDialogs, ClosingWithoutABurnAsksNothing)
{
    Install(FAKE_DISC_ENGINE);
    auto dialog = Open<CBurnToolDialog>(txt::kBurnFolderTitle);
    // ForceClose returns 1 when the dialog may go, here at once since nothing is being burnt.
    EXPECT_EQ(1, dialog->ForceClose());
    EXPECT_EQ(wxID_CANCEL, RunModal(
                               *dialog, [&] { dialog->Close(); }, 10000));
    chosen = {SmallFolder("dvd")};
    Click(dialog->ChooseButton()); // ready now; Escape closes as the close box does
    EXPECT_EQ(wxID_CANCEL, RunModal(
                               *dialog,
                               [&] {
                                   // A dialog turns Escape into a button event with wxID_CANCEL,
                                   // so sending that event takes the same path as the key.
                                   wxCommandEvent escape(wxEVT_BUTTON, wxID_CANCEL);
                                   dialog->ProcessWindowEvent(escape);
                               },
                               10000));
    // Neither a message box nor a question from the worker came up on either way out.
    EXPECT_TRUE(modals.Seen().empty());
    EXPECT_TRUE(asked.empty());
}

TEST_F(BurnDialogs, EditedPathIsCheckedAgainAtTheStart)
{
    Install(FAKE_DISC_ENGINE);
    FakeDrive();
    ChooseDrive();
    auto dialog = Open<CBurnToolDialog>(txt::kBurnFolderTitle);
    chosen = {SmallFolder("dvd")};
    Click(dialog->ChooseButton());
    std::string const other = dir / "other";
    ASSERT_EQ(0, testsupport::run_program({"mkdir", "-p", other}));
    // Setting the field directly stands for typing: the chooser's check is passed by, so the start
    // has to look at the path itself.
    dialog->SourceField()->SetValue(other);
    modals.Answer(wxID_OK);
    Click(dialog->StartButton());
    EXPECT_EQ(std::vector<std::string>{DiscText(txt::kNoVideoTs).utf8_string()}, modals.Seen());
    // The refusal leaves the dialog as it was, with no burn in the dialog or the worker and the
    // button ready for another try.
    EXPECT_FALSE(dialog->IsBurning());
    EXPECT_FALSE(worker->IsBurning());
    EXPECT_TRUE(dialog->StartButton()->IsEnabled());

    // A larger folder typed in is measured again.
    std::string const bigger = SmallFolder("bigger");
    // One MiB in the VOB makes this folder's size differ from the one chosen before, so a figure
    // kept from the first choice would be noticed.
    testsupport::write_file(bigger + "/VIDEO_TS/VTS_01_1.VOB", std::string(1 << 20, 'v'));
    dialog->SourceField()->SetValue(bigger);
    // The fake engine accepts the source and then hangs in the burn, so the burning state lasts
    // long enough to be looked at.
    Scenario(kCmdCheckSource, "pid,result:kind=folder");
    Scenario(kCmdBurnFolder, "pid,hang");
    Click(dialog->StartButton());
    ASSERT_TRUE(dialog->IsBurning());
    unsigned long long bytes = 0;
    ASSERT_EQ(0, AutoGetPathSize(bigger.c_str(), &bytes));
    EXPECT_EQ(bytes, worker->m_bytesToBurn);
    EXPECT_EQ(bigger, worker->m_source);
    EXPECT_FALSE(worker->m_sourceIsImage);
    // Closing now asks whether to stop. Yes makes ForceClose return 1 and ends the hanging engine,
    // which would not finish by itself.
    modals.Answer(wxID_YES);
    EXPECT_EQ(1, dialog->ForceClose());
    EXPECT_FALSE(worker->IsBurning());
}

TEST_F(BurnDialogs, StopDuringABurnAsksAndYesEndsTheEngine)
{
    Install(FAKE_DISC_ENGINE);
    FakeDrive();
    ChooseDrive();
    Scenario(kCmdCheckSource, "pid,result:kind=folder");
    Scenario(kCmdBurnFolder, "pid,info:1601,prog:100:10,hang");
    auto dialog = Open<CBurnToolDialog>(txt::kBurnFolderTitle);
    chosen = {SmallFolder("dvd")};
    Click(dialog->ChooseButton());
    dialog->LabelField()->SetValue(""); // an empty label is burnt as it is
    int result = RunModal(*dialog, [&] {
        Click(dialog->StartButton());
        // A failed ASSERT leaves only this lambda. The modal loop would then go on until the guard
        // ends it with wxID_ABORT.
        ASSERT_TRUE(dialog->IsBurning());
        EXPECT_EQ("", dialog->BurnLabel());
        // What the burn was started with must not change under it. The casts give the list one
        // common type.
        for (wxWindow* w :
             {static_cast<wxWindow*>(dialog->StartButton()), static_cast<wxWindow*>(dialog->SourceField()),
              static_cast<wxWindow*>(dialog->LabelField()), static_cast<wxWindow*>(dialog->DriveBox())})
            EXPECT_FALSE(w->IsEnabled());
        // The choose button is an AButton and is asked through its own state, not through the
        // window's.
        EXPECT_FALSE(dialog->ChooseButton()->IsButtonEnabled());
        // Progress arrives while the engine hangs.
        ASSERT_TRUE(wxtest::WaitFor([&] { return dialog->Gauge()->GetValue() > 0; }, 30000));
        // The seconds are left out of the comparison because they depend on how long the wait
        // above took.
        EXPECT_TRUE(dialog->ElapsedLabel()->GetLabel().StartsWith(DiscText(30104) + "00:00:"));

        // No: nothing changes. The main window's close is refused the same way.
        modals.Answer(wxID_NO);
        dialog->Close();
        EXPECT_TRUE(dialog->IsModal());
        EXPECT_TRUE(worker->IsBurning());
        modals.Answer(wxID_NO);
        // 0 tells the caller that the dialog stays, so the main window has to give up its own
        // closing.
        EXPECT_EQ(0, dialog->ForceClose());
        EXPECT_TRUE(worker->IsBurning());
        // Yes: the engine is ended and the dialog closes.
        modals.Answer(wxID_YES);
        dialog->Close();
    });
    EXPECT_EQ(wxID_CANCEL, result);
    // One question for the close answered No, one for the refused ForceClose and one for the close
    // answered Yes.
    EXPECT_EQ(std::vector<std::string>(3, DiscText(txt::kAskStopBurn).utf8_string()), modals.Seen());
    EXPECT_FALSE(worker->IsBurning());
    EXPECT_FALSE(CProcessHandler::KillEngine()); // gone and reaped
}

TEST_F(BurnDialogs, FailedBurnReportsAndCloses)
{
    Install(FAKE_DISC_ENGINE);
    FakeDrive();
    ChooseDrive();
    Scenario(kCmdCheckSource, "pid,result:kind=image");
    // The engine starts the burn and exits with code 3 without a result, which has to end as a
    // failure.
    Scenario(kCmdBurnImage, "pid,exit:3");
    std::string const image = dir / "disc.iso";
    testsupport::write_file(image, std::string(4096, 'i'));
    auto dialog = Open<CBurnIsoDialog>(txt::kBurnImageTitle);
    chosen = {image};
    Click(dialog->ChooseButton());
    modals.Answer(wxID_OK);
    // The dialog closes itself after the message, with the same result as a cancel. The message
    // list below is what shows that the burn failed.
    EXPECT_EQ(wxID_CANCEL, RunModal(*dialog, [&] { Click(dialog->StartButton()); }));
    EXPECT_EQ(std::vector<std::string>{kBurnFailedText}, modals.Seen());
    EXPECT_FALSE(dialog->IsBurning());
    EXPECT_TRUE(worker->m_sourceIsImage);
}

TEST_F(BurnDialogs, NoDiscAndTheWaitGivenUpClosesWithoutABurn)
{
    Install(FAKE_DISC_ENGINE);
    FakeDrive(kMediaNone);
    ChooseDrive();
    // The source check is scripted to leave its mark in this file if an engine is started for it.
    // The test ends by finding nothing there.
    std::string const started = dir / "started.par";
    Scenario(kCmdCheckSource, "pid,copyblock:" + started);
    auto dialog = Open<CBurnToolDialog>(txt::kBurnFolderTitle);
    chosen = {SmallFolder("dvd")};
    Click(dialog->ChooseButton());
    // The user gives up in the wait-for-disc dialog as soon as it is shown.
    modals.Add([](wxDialog* dialog) {
        auto* wait = dynamic_cast<CWaitDlg*>(dialog);
        EXPECT_NE(nullptr, wait);
        if (!wait) return int(wxID_CANCEL);
        // The handler runs before the wait dialog is shown, and OnCancel does nothing outside a
        // modal loop. The cancel is therefore queued, and wxID_NONE lets the dialog open and start
        // the loop that runs it.
        wxTheApp->CallAfter([wait] {
            wxCommandEvent cancel;
            wait->OnCancel(cancel);
        });
        return int(wxID_NONE);
    });
    EXPECT_EQ(wxID_CANCEL, RunModal(
                               *dialog, [&] { Click(dialog->StartButton()); }, 30000));
    // The wait dialog is listed by its class name. No other box follows: giving up is not reported
    // as a failed burn.
    EXPECT_EQ(std::vector<std::string>{"[CWaitDlg]"}, modals.Seen());
    EXPECT_FALSE(dialog->IsBurning());
    EXPECT_FALSE(worker->IsBurning());
    EXPECT_TRUE(testsupport::read_file(started).empty()); // no engine run for the burn
}

// Runs the burns with the real engine, which writes to an image file in place of a drive. The
// result can then be read back with a separate tool.
class RealBurn : public BurnDialogs
{
  protected:
    std::string disc = dir / "disc.img";
    void SetUp() override
    {
        BurnDialogs::SetUp();
        // Set before Install and ChooseDrive, so the pseudo-drive is known when the drives are
        // listed. It is expected under the same id S0 as the fake one.
        setenv("PALODREM_PSEUDO_DRIVES", disc.c_str(), 1);
        Install(REAL_DISC_ENGINE);
        ChooseDrive();
    }
    // Starts the burn in the dialog's modal loop and waits for its end.
    void Burn(CBurnDialogBase& dialog)
    {
        modals.Answer(wxID_OK); // the success message
        // A finished burn also closes the dialog with wxID_CANCEL, so success is told by the
        // message and the gauge.
        EXPECT_EQ(wxID_CANCEL, RunModal(dialog, [&] { Click(dialog.StartButton()); }));
        // The list holds all boxes since the test began, so this helper fits one burn per test.
        EXPECT_EQ(std::vector<std::string>{DiscText(txt::kBurnDone).utf8_string()}, modals.Seen());
        EXPECT_EQ(100, dialog.Gauge()->GetValue());
        EXPECT_FALSE(dialog.IsBurning());
    }
};

TEST_F(RealBurn, DvdFolderToThePseudoDrive)
{
    auto dialog = Open<CBurnToolDialog>(txt::kBurnFolderTitle);
    // The folder's name is the only source of the title here, as the test never touches the label
    // field.
    chosen = {DvdFolder("HOLIDAY")};
    Click(dialog->ChooseButton());
    Burn(*dialog);
    EXPECT_EQ("HOLIDAY", dialog->BurnLabel());
    // This reads the written image and not the dialog, so it shows that the label got through the
    // engine to the disc.
    EXPECT_EQ("HOLIDAY", DiscTitle(disc)); // lsdvd reads the disc
}

TEST_F(RealBurn, IsoImageToThePseudoDriveKeepsItsVolumeName)
{
    std::string const folder = DvdFolder("dvd");
    std::string const image = dir / "movie.iso";
    // The volume name differs from both the folder's name and the file's, so MYISO on the disc can
    // only have come from inside the image.
    ASSERT_EQ(0, testsupport::run_program(
                     {"genisoimage", "-quiet", "-dvd-video", "-udf", "-V", "MYISO", "-o", image, folder}));
    auto dialog = Open<CBurnIsoDialog>(txt::kBurnImageTitle);
    chosen = {image};
    Click(dialog->ChooseButton());
    Burn(*dialog);
    EXPECT_EQ("MYISO", dialog->BurnLabel());
    EXPECT_EQ("MYISO", DiscTitle(disc));
}

// A failed burn says why after "burn failed!": genisoimage's own error lines for a folder whose
// VOBs hold more than its IFO files list; for one whose VOB an interrupted copy cut short, or is
// a link that leads nowhere, which file that is; for a file-size limit on the engine that the pseudo-drive's
// disc goes past, that its folder cannot hold a file that large, with the system's reason. No disc file is
// left.
TEST_F(RealBurn, AFailedBurnSaysWhy)
{
    std::string const damaged = DvdFolder("DAMAGED"), vob = damaged + "/VIDEO_TS/VTS_01_1.VOB";
    // 2048 bytes are one DVD sector, so the VOB stays a whole number of sectors but is longer than
    // its IFO says.
    std::filesystem::resize_file(vob, std::filesystem::file_size(vob) + 2048);
    std::string const cut = DvdFolder("CUT"), cutVob = cut + "/VIDEO_TS/VTS_01_1.VOB";
    std::filesystem::resize_file(cutVob, std::filesystem::file_size(cutVob) / 2);
    std::string const linked = DvdFolder("LINKED"), linkedVob = linked + "/VIDEO_TS/VTS_01_1.VOB";
    // The file has to go first, since a link cannot be created over an existing name. Its target
    // does not exist.
    std::filesystem::remove(linkedVob);
    std::filesystem::create_symlink(dir / "moved.VOB", linkedVob);
    std::string const engine = gpcbEXEC_FILENAME;
    // The limited engine must be the last case, because the script that replaces the engine is not
    // taken back. The script limits files to 65536 bytes, far less than the disc image needs, and
    // passes its arguments on unchanged.
    struct Case {
        std::string folder;
        std::string engine; // a script in place of the engine; "" keeps it
        std::string reason;
    } const cases[] = {
        {damaged, "",
         "genisoimage: Either VIDEO_TS.IFO or VIDEO_TS.VOB is not of correct size.\ngenisoimage: Unable to "
         "make a DVD-Video image."},
        {cut, "", wxString::Format(DiscText(txt::kDiscJobShortFile), cutVob).utf8_string()},
        {linked, "", wxString::Format(DiscText(txt::kDiscJobNotRegularFile), linkedVob).utf8_string()},
        {DvdFolder("LIMITED"), "exec prlimit --fsize=65536 '" REAL_DISC_ENGINE "' \"$@\"\n",
         "The folder " + dir.path() + " cannot hold a file that large: File too large."},
    };
    // The message list is never cleared between cases, so the expected one grows along with it:
    // after the second case both hold two entries.
    std::vector<std::string> told;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.folder);
        if (!c.engine.empty()) {
            // The old entry is removed so that the script becomes a new file and is not written
            // through whatever was there.
            ASSERT_EQ(0, unlink(engine.c_str()));
            testsupport::write_script(engine, c.engine);
        }
        auto dialog = Open<CBurnToolDialog>(txt::kBurnFolderTitle);
        chosen = {c.folder};
        Click(dialog->ChooseButton());
        modals.Answer(wxID_OK);
        EXPECT_EQ(wxID_CANCEL, RunModal(*dialog, [&] { Click(dialog->StartButton()); }));
        told.push_back(std::string(kBurnFailedText) + "\n" + c.reason);
        EXPECT_EQ(told, modals.Seen());
        EXPECT_FALSE(dialog->IsBurning());
        // Checked after each case, which also makes sure that the next one does not start with a
        // disc left by this one.
        EXPECT_FALSE(std::filesystem::exists(disc));
    }
}

using ScreenshotBurnDialogs = BurnDialogs;

TEST_F(ScreenshotBurnDialogs, FolderAndImage)
{
    Install(FAKE_DISC_ENGINE);
    FakeDrive();
    ChooseDrive();
    auto folder = Open<CBurnToolDialog>(txt::kBurnFolderTitle);
    chosen = {SmallFolder("My Holiday")};
    Click(folder->ChooseButton());
    // The list is given by hand because no main window is there to pass the drives on.
    folder->SetCdromValues(wxArrayString(1, "Pseudo Writer"));
    // Sets the gauge directly, so the picture shows a burn under way without an engine running.
    folder->SetProgressValue(42);
    wxtest::ShowAndWait(folder.get());
    EXPECT_NE("", wxtest::SaveScreenshot(folder.get(), "burn_folder"));
    // Hidden so that it cannot cover the second dialog in its picture.
    folder->Hide();

    auto image = Open<CBurnIsoDialog>(txt::kBurnImageTitle);
    // No image is chosen here, so this picture shows the dialog as it opens, with a drive but
    // without a source.
    image->SetCdromValues(wxArrayString(1, "Pseudo Writer"));
    wxtest::ShowAndWait(image.get());
    EXPECT_NE("", wxtest::SaveScreenshot(image.get(), "burn_image"));
    image->Hide();
}
