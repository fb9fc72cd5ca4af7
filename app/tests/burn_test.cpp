// The burn command as a user drives it: files added and a destination chosen through the scripted
// choosers, the burn button pressed with real clicks, every dialog of the run answered by a
// script; the real tools and the real disc engine make the disc, which lsdvd (libdvdread) and
// libdvdnav read back.
#include "AButton.h"
#include "AppPref.h"
#include "BurnProgress.h"
#include "BurnToolDialog.h"
#include "DiscTexts.h"
#include "Language.h"
#include "ListDataTile.h"
#include "MainDialog.h"
#include "MenuTpl.h"
#include "ModalCloseRoute.h"
#include "ProgressDialog.h"
#include "Prompter.h"
#include "ROZUderConfig.h"
#include "ROZUderWorker.h"
#include "TitleFile.h"
#include "TmpFolderWarnDialog.h"
#include "UserDirs.h"
#include "app_fixture.h"
#include "dvd_reader.h"
#include "main_dialog_view.h"
#include "media.h"
#include "modal_script.h"
#include "treelist/TreeListCtrl.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <X11/Xlib.h>

#include <array>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
constexpr int kRunLimitMs = 240000;

class ScriptedPrompter : public CPrompter
{
  public:
    wxArrayString files;
    wxString folder;
    std::vector<wxString> messages;

    wxArrayString ChooseFiles(wxWindow*, wxString const&, wxString const&) override { return files; }
    wxString ChooseFolder(wxWindow*, wxString const&) override { return folder; }
    bool AskYesNo(wxWindow*, wxString const&) override { return true; }
    void ShowMessage(wxWindow*, wxString const& text, wxString const&) override { messages.push_back(text); }
};

using wxtest::Press;

// The window manager's close of a top-level window, as a window manager sends it.
void CloseByWindowManager(wxTopLevelWindow* frame)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = modal_XWindowOf(frame);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    EXPECT_NE(event.xclient.window, 0u);
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

// A step of the script: the dialog shows, and `act` runs inside its modal loop once it is up.
template <class D> wxtest::ModalScript::Step Inside(std::function<void(D&)> act)
{
    return wxtest::ShowAndAct([act](wxDialog* dialog) {
        D* typed = dynamic_cast<D*>(dialog);
        ASSERT_NE(typed, nullptr);
        act(*typed);
    });
}

// The permission bits and the set-id and sticky bits; 0 when there is nothing there.
mode_t ModeOf(std::string const& path);

class Burn : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (char const* tool : {"ctt", "dvdmaker", "dvdmux", "dvdencoder", "dvdcompress", "dvdburner",
                                 "extractpic", "dvdinformation"})
            bundle.LinkTool(tool);
        ASSERT_TRUE(testsupport::make_clip(dir / "long.mp4", testsupport::Clip().lasting(3).with_sound()));
        ASSERT_TRUE(testsupport::make_clip(dir / "short.mp4", testsupport::Clip().lasting(2).with_sound()));
        window = bundle.Start();
        window->SetPrompter(&prompter);
        g_pref->PutString("videoquality", "Low", "DVDConfig");
        wxtest::ShowAndWait(window);
    }
    void TearDown() override
    {
        if (window) window->Destroy();
        wxtest::Pump();
    }

    // The add-file button, pressed; waits for the rows.
    void AddFiles(std::vector<std::string> const& names)
    {
        prompter.files.clear();
        for (auto const& name : names)
            prompter.files.Add(wxString::FromUTF8(dir / name));
        Press(View(window).AddFileButton());
        ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsAddingTitles(); }, 60000));
        ASSERT_EQ(window->GetTitleRows().size(), names.size());
    }
    // The destination box's folder entry with the chooser answering `parent`; the disc name
    // names the folder made in it.
    void ChooseFolder(std::string const& parent, wxString const& discName)
    {
        View(window).DiscNameText()->SetValue(discName);
        prompter.folder = wxString::FromUTF8(parent);
        int const index = View(window).DstBox()->FindString(g_language->GetString(txt::kFolderEntry), true);
        ASSERT_NE(index, wxNOT_FOUND);
        View(window).DstBox()->SetSelection(index);
        wxCommandEvent event(wxEVT_COMBOBOX, ID_COMBO_DST);
        event.SetInt(index);
        window->GetEventHandler()->ProcessEvent(event);
        ASSERT_EQ(View(window).DstMode(), kChooseFolder);
    }

    // The burn button pressed; the run is waited for and must succeed.
    void RunToTheEnd()
    {
        script.Add(Inside<CProgressDialog>([](CProgressDialog& dialog) {
            EXPECT_TRUE(wxtest::WaitFor([&] { return !dialog.Working(); }, kRunLimitMs));
            EXPECT_TRUE(dialog.ShowsSuccess());
            Press(dialog.ExitButton());
        }));
        Press(View(window).BurnButton());
    }
    // The folder the choice makes for the disc's name in the test's folder has `mode`, and so
    // have VIDEO_TS and AUDIO_TS once a run has made the disc in it (lsdvd reads it back).
    void ExpectTheDiscInAMadeFolder(char const* name, mode_t mode)
    {
        SCOPED_TRACE(name);
        ChooseFolder(dir.path(), name);
        std::string const made = dir / name;
        EXPECT_EQ(ModeOf(made), mode);
        RunToTheEnd();
        EXPECT_EQ(script.StepsLeft(), 0u);
        EXPECT_EQ(script.Seen().back(), "[CProgressDialog]");
        std::vector<dvd_test::DiscTitle> titles;
        std::string error;
        EXPECT_TRUE(dvd_test::ListTitles(made, titles, error)) << error;
        EXPECT_EQ(titles.size(), 1u);
        for (std::string const& folder : {made, made + "/VIDEO_TS", made + "/AUDIO_TS"})
            EXPECT_EQ(ModeOf(folder), mode) << folder;
    }
    // The authoring tool made a copy of each run's description: author-1.xml, author-2.xml ...
    void CaptureDescriptions()
    {
        fs::path const tool = fs::path(bundle.exePath()).parent_path() / "dvdburner";
        fs::remove(tool);
        std::string const out = dir.path();
        std::string text = "#!/bin/sh\n";
        text += "n=$(ls '" + out + "' | grep -c '^author-')\n";
        text += "cp \"$4\" '" + out + "/author-'$((n + 1)).xml\n";
        text += "exec '" PALODREM_TEST_BUNDLE_DIR "/Contents/MacOS/dvdburner' \"$@\"\n";
        testsupport::write_file(tool, text);
        chmod(tool.c_str(), 0700);
    }

    testsupport::TempDir dir;
    // Blanks and quote marks in the bundle's path: the engine escapes the tools folder itself.
    AppBundle bundle{"English", "palodrem burn \"q\" 'x'"};
    CMainDialog* window = nullptr;
    ScriptedPrompter prompter;
    wxtest::ModalScript script;
};

} // namespace

// Two files added, a folder chosen, a menu template on, burn pressed: the folder's disc lists the
// titles in the list's order, its menu buttons start them, and each row's zoom choice reached
// the title.
TEST_F(Burn, FolderRunFromTheBurnButton)
{
    AddFiles({"long.mp4", "short.mp4"});
    View(window).TitleList()->SetItemLabelText(window->GetTitleRows()[1], "Full Screen");
    ChooseFolder(dir.path(), "Trip");
    View(window).MenuOn() = true; // the menu editor's choice
    View(window).TemplatePath() = wxString::FromUTF8(bundle.resources() + "/MenuTpl/menus/03_forest.menu");
    script.Add(Inside<CProgressDialog>([](CProgressDialog& dialog) {
        EXPECT_TRUE(wxtest::WaitFor([&] { return !dialog.Working(); }, kRunLimitMs));
        EXPECT_TRUE(dialog.ShowsSuccess());
        Press(dialog.ExitButton());
    }));
    Press(View(window).BurnButton());
    ASSERT_EQ(script.Seen(), std::vector<std::string>{"[CProgressDialog]"});
    EXPECT_FALSE(View(window).Burning());
    EXPECT_EQ(View(window).ProgressDlg(), nullptr);
    EXPECT_EQ(View(window).Worker()->BoundWindow(), window);

    std::string const out = dir / "Trip";
    std::vector<dvd_test::DiscTitle> titles;
    std::string error;
    ASSERT_TRUE(dvd_test::ListTitles(out, titles, error)) << error;
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_NEAR(titles[0].seconds, 3.0, 0.3);
    EXPECT_NEAR(titles[1].seconds, 2.0, 0.3);
    dvd_test::NavReader nav;
    ASSERT_TRUE(nav.Open(out));
    ASSERT_GE(nav.WaitForMenu(), 2) << nav.Error();
    EXPECT_EQ(nav.ActivateAndWaitTitle(1), 1) << nav.Error();
    ASSERT_EQ(View(window).Project().m_titles.size(), 2u);
    EXPECT_EQ(View(window).Project().m_titles[0]->zoomMode, VIDEO_ZOOM_LETTERBOX);
    EXPECT_EQ(View(window).Project().m_titles[1]->zoomMode, VIDEO_ZOOM_FULLSCREEN);
    EXPECT_EQ(std::string(View(window).Project().m_volumeName.c_str()), "Trip");
}

// Closing the main window while the run's progress dialog is up asks that dialog's stop question:
// the window's own close button, answered no, keeps the run; the window manager's close, answered
// yes, stops it and the window goes once the dialog's loop has returned.
TEST_F(Burn, ClosingTheWindowDuringARunAsksTheProgressDialog)
{
    AddFiles({"long.mp4"});
    ChooseFolder(dir.path(), "Stop");
    wxWeakRef<CMainDialog> alive(window);
    bool workingAfterNo = false, aliveAfterNo = false;
    script.Add(Inside<CProgressDialog>([&](CProgressDialog& dialog) {
        wxRect const button = View(window).CloseButton()->GetScreenRect();
        ASSERT_FALSE(dialog.GetScreenRect().Intersects(button));
        wxtest::ClickAt(View(window).CloseButton(), wxPoint(button.width / 2, button.height / 2));
        ASSERT_TRUE(wxtest::WaitFor([&] { return script.StepsLeft() == 1; }));
        workingAfterNo = dialog.Working();
        aliveAfterNo = alive;
        CloseByWindowManager(window);
        EXPECT_TRUE(wxtest::WaitFor([&] { return script.StepsLeft() == 0; }));
    }));
    script.Answer(wxID_NO);
    script.Answer(wxID_YES);
    Press(View(window).BurnButton());
    EXPECT_TRUE(wxtest::WaitFor([&] { return !alive; }));
    if (!alive) window = nullptr;
    std::string const question = DiscText(30147).utf8_string();
    EXPECT_EQ(script.Seen(), (std::vector<std::string>{"[CProgressDialog]", question, question}));
    EXPECT_TRUE(workingAfterNo);
    EXPECT_TRUE(aliveAfterNo);
}

// A quit signal while the progress dialog's stop question is up: the question goes unanswered,
// the run stops and the window closes.
TEST_F(Burn, AQuitSignalEndsAnOpenQuestionAndTheRun)
{
    ASSERT_TRUE(testsupport::make_clip(dir / "slow.mp4", testsupport::Clip().lasting(60).sized("160x120")));
    AddFiles({"slow.mp4"});
    ChooseFolder(dir.path(), "Quit");
    wxWeakRef<CMainDialog> alive(window);
    bool workingAtQuit = false, leftOpen = false;
    wxTimer guard; // ends a box the quit left open, so that a fault fails instead of hanging
    CProgressDialog* progress = nullptr;
    script.Add(Inside<CProgressDialog>([&](CProgressDialog& dialog) {
        progress = &dialog;
        dialog.Close(); // its stop question comes up
    }));
    script.Add(wxtest::ShowAndAct([&](wxDialog* box) {
        workingAtQuit = progress->Working();
        wxWeakRef<wxDialog> question(box), dialog(progress);
        guard.Bind(wxEVT_TIMER, [&, question, dialog](wxTimerEvent&) {
            if (!question && !dialog) return;
            leftOpen = true;
            if (question && question->IsModal())
                question->EndModal(wxID_CANCEL);
            else if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
                loop->Exit(wxID_CANCEL); // the progress dialog's loop, whose end was lost
            guard.StartOnce(1000);
        });
        guard.StartOnce(20000);
        window->QuitNow();
    }));
    Press(View(window).BurnButton());
    EXPECT_TRUE(wxtest::WaitFor([&] { return !alive; }, 60000));
    if (!alive) window = nullptr;
    EXPECT_FALSE(leftOpen);
    EXPECT_TRUE(workingAtQuit);
    EXPECT_EQ(script.Seen(), (std::vector<std::string>{"[CProgressDialog]", DiscText(30147).utf8_string()}));
    EXPECT_FALSE(fs::exists(fs::path(dir / "Quit") / "VIDEO_TS" / "VIDEO_TS.IFO"));
}

namespace
{

mode_t ModeOf(std::string const& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// The folder the choice makes for the disc's name is the user's, made with the user's umask (its
// group's write bit only for the user's private group), and so is the disc in it; the run's own
// folders stay private. A run that is stopped or fails removes that folder when it left it empty,
// and the next run makes it again; a folder that was there before stays.
TEST_F(Burn, TheDiscsFolderIsTheUsersAndGoesWithARunThatLeftItEmpty)
{
    struct Umask {
        mode_t const before = umask(002);
        ~Umask() { umask(before); }
    } const mask;
    mode_t const folderMode = IsPrivateGroup(getegid()) ? 0775 : 0755;
    AddFiles({"short.mp4"});
    ChooseFolder(dir.path(), "Mine");
    std::string const made = dir / "Mine";
    EXPECT_EQ(ModeOf(made), folderMode);

    script.Add(Inside<CProgressDialog>([](CProgressDialog& dialog) { Press(dialog.ExitButton()); }));
    script.Answer(wxID_YES); // stop the run
    Press(View(window).BurnButton());
    EXPECT_EQ(script.Seen().size(), 2u);
    EXPECT_FALSE(fs::exists(made));

    // The run's own folders, private while it runs (the dialog removes them after it).
    std::vector<mode_t> own;
    script.Add(Inside<CProgressDialog>([&](CProgressDialog& dialog) {
        for (std::string const& folder :
             {CROZUderConfig::g_config.GetAvcDirectory(), CROZUderConfig::g_config.GetDvdDirectory()})
            own.push_back(ModeOf(folder));
        EXPECT_TRUE(wxtest::WaitFor([&] { return !dialog.Working(); }, kRunLimitMs));
        EXPECT_TRUE(dialog.ShowsSuccess());
        Press(dialog.ExitButton());
    }));
    Press(View(window).BurnButton());
    EXPECT_EQ(own, (std::vector<mode_t>{0700, 0700}));
    EXPECT_EQ(ModeOf(made), folderMode);
    EXPECT_EQ(ModeOf(made + "/VIDEO_TS"), folderMode);
    EXPECT_EQ(ModeOf(made + "/AUDIO_TS"), folderMode);
    EXPECT_EQ(ModeOf(made + "/VIDEO_TS/VIDEO_TS.IFO"), 0664u);
    EXPECT_EQ(ModeOf(made + "/VIDEO_TS/VTS_01_1.VOB"), 0664u);

    // A converter that fails: the folder made for the run goes, the one that was there stays.
    fs::path const tool = fs::path(bundle.exePath()).parent_path() / "ctt";
    fs::remove(tool);
    testsupport::write_script(tool, "exit 3\n");
    ASSERT_TRUE(fs::create_directory(dir / "There"));
    ASSERT_EQ(chmod((dir / "There").c_str(), 0755), 0); // no other account's to write
    for (char const* name : {"Failed", "There"}) {
        SCOPED_TRACE(name);
        ChooseFolder(dir.path(), name);
        script.Add(Inside<CProgressDialog>([](CProgressDialog& dialog) {
            EXPECT_TRUE(wxtest::WaitFor([&] { return dialog.ShowsFailure(); }, kRunLimitMs));
            Press(dialog.ExitButton());
        }));
        Press(View(window).BurnButton());
        EXPECT_EQ(fs::exists(dir / name), std::string(name) == "There");
    }
}

// The umask and the primary group the user runs with, for the scope.
class UserSetting
{
  public:
    UserSetting(mode_t mask, gid_t group) : m_mask(umask(mask)), m_group(getegid())
    {
        m_changed = group != m_group && setegid(group) == 0;
    }
    ~UserSetting()
    {
        if (m_changed) {
            EXPECT_EQ(setegid(m_group), 0);
        }
        umask(m_mask);
    }
    UserSetting(UserSetting const&) = delete;
    UserSetting& operator=(UserSetting const&) = delete;
    bool Changed() const { return m_changed; }

  private:
    mode_t m_mask;
    gid_t m_group;
    bool m_changed = false;
};

// Whatever the umask, the folder the choice makes for the disc's name is taken by its run and
// the disc is made in it: the umask decides who may read it, and no other account may write it,
// its group only when that is the user's private group. So are VIDEO_TS and AUDIO_TS. A folder of
// a shared group that the group may write, as a user may choose, stays refused, and the box says
// why.
TEST_F(Burn, TheFolderTheChoiceMadeIsTakenWhateverTheUmask)
{
    bool const groupAlone = IsPrivateGroup(getegid());
    AddFiles({"short.mp4"});
    struct Case {
        char const* name;
        mode_t mask;
    } const cases[] = {{"u022", 022}, {"u077", 077}, {"u002", 002}, {"u000", 000}};
    for (Case const& c : cases) {
        UserSetting const user(c.mask, getegid());
        ExpectTheDiscInAMadeFolder(c.name, 0777 & ~c.mask & ~S_IWOTH & (groupAlone ? 0777 : ~S_IWGRP));
    }

    std::optional<gid_t> const shared = testsupport::givable_shared_group();
    if (!shared) GTEST_SKIP() << "the account has no group shared with others to give a folder";
    std::string const chosen = dir / "u002";
    ASSERT_EQ(chown(chosen.c_str(), geteuid(), *shared), 0);
    ASSERT_EQ(chmod(chosen.c_str(), 0775), 0);
    ChooseFolder(dir.path(), "u002"); // it exists: taken as it is
    script.Answer(wxID_OK);
    Press(View(window).BurnButton());
    EXPECT_EQ(script.Seen().back(),
              g_language->GetString(30129).utf8_string() + "\n" + chosen + " can be written by other users");
}

// Under a primary group shared with other accounts, the folder the choice makes is not the
// group's to write, whatever the umask lets it.
TEST_F(Burn, UnderASharedPrimaryGroupTheMadeFolderIsNotTheGroupsToWrite)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root can take a primary group shared with other accounts";
    struct group const* users = getgrnam("users");
    ASSERT_NE(users, nullptr);
    AddFiles({"short.mp4"});
    for (mode_t mask : {mode_t(002), mode_t(000)}) {
        UserSetting const user(mask, users->gr_gid);
        ASSERT_TRUE(user.Changed());
        ExpectTheDiscInAMadeFolder(mask == 0 ? "u000shared" : "u002shared", 0755);
    }
}

// Under a file-size limit, its signal left at the default action as `ulimit -f` leaves it: the
// title whose conversion goes past the limit is asked about saying that the work folder cannot hold
// a file that large, with the system's reason, and once the menu's pictures go past it the run fails
// with them. The program
// itself, writing those pictures, is not ended by the limit's signal.
TEST_F(Burn, AFileSizeLimitFailsTheRunWithItsReason)
{
    ASSERT_TRUE(testsupport::make_clip(dir / "big.mp4", testsupport::Clip().lasting(6).sized("720x576")));
    ASSERT_TRUE(testsupport::make_clip(dir / "small.mp4", testsupport::Clip().lasting(1).sized("160x120")));
    g_pref->PutString("videoquality", "High", "DVDConfig"); // about 5 MB of the big one, 0.4 of the small
    AddFiles({"big.mp4", "small.mp4"});
    View(window).MenuOn() = true;
    View(window).TemplatePath() = wxString::FromUTF8(bundle.resources() + "/MenuTpl/menus/03_forest.menu");
    ChooseFolder(dir.path(), "Limited");
    constexpr rlim_t kLimit = 3 << 20;
    struct rlimit before;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &before));
    struct rlimit limited = before;
    limited.rlim_cur = kLimit;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
    bool failed = false;
    script.Add(Inside<CProgressDialog>([&](CProgressDialog& dialog) {
        failed = wxtest::WaitFor([&] { return dialog.ShowsFailure(); }, kRunLimitMs);
        Press(dialog.ExitButton());
    }));
    script.Answer(wxID_YES); // go on without the title
    script.Answer(wxID_OK);  // the run's failure
    Press(View(window).BurnButton());
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_TRUE(failed);
    std::vector<std::string> const& seen = script.Seen();
    ASSERT_EQ(3u, seen.size()) << ::testing::PrintToString(seen);
    EXPECT_NE(std::string::npos, seen[1].find("could not be converted")) << seen[1];
    EXPECT_NE(std::string::npos, seen[1].find(dir / "big.mp4")) << seen[1];
    for (std::string const& box : {seen[1], seen[2]}) {
        EXPECT_NE(std::string::npos, box.find("The work folder ")) << box;
        EXPECT_NE(std::string::npos, box.find(" cannot hold a file that large: File too large.")) << box;
        EXPECT_EQ(std::string::npos, box.find("No room is left")) << box;
    }
}

// Nearly full volumes: the free-space dialog names the volume that is short, the DVD folder's as
// the engine says it or the work folder's, and comes up until "Retry" finds room; then the run
// starts (and is cancelled). The second burn gives up at the question.
TEST_F(Burn, FreeSpaceQuestionNamesTheShortVolumeUntilThereIsRoom)
{
    AddFiles({"short.mp4"});
    ChooseFolder(dir.path(), "Room");
    std::vector<std::string> measured;
    unsigned long long dvdFree = 0, workFree = ~0ull;
    window->SetFreeSpaceMeasure([&](std::string const& folder, unsigned long long& bytes) {
        measured.push_back(folder);
        bytes = folder == dir.path() ? dvdFree : workFree;
        return true;
    });
    int const neededMB = static_cast<int>(2 * View(window).TotalMB());
    wxString const dvdFolder = View(window).DstBox()->GetValue();
    wxString const workFolder = wxString::FromUTF8(CROZUderConfig::g_config.GetAvcDirectory());
    std::vector<wxString> messages;
    auto answer = [&](int button, std::function<void()> before = {}) {
        return Inside<CTmpFolderWarnDialog>([&, button, before](CTmpFolderWarnDialog& dialog) {
            messages.push_back(dialog.Message());
            if (before) before();
            Press(dialog.FindWindow(button));
        });
    };
    script.Add(answer(ID_TMPWARN_YES));                           // still full
    script.Add(answer(ID_TMPWARN_YES, [&] { dvdFree = ~0ull; })); // the user made room
    script.Add(Inside<CProgressDialog>([&](CProgressDialog& dialog) {
        script.Answer(wxID_YES); // stop creating the DVD
        Press(dialog.ExitButton());
    }));
    Press(View(window).BurnButton());
    std::string const dvdRoot = CROZUderConfig::g_config.GetDvdDirectory();
    std::string const dvd = dvdRoot.substr(0, dvdRoot.size() - 1);
    EXPECT_EQ(measured, (std::vector<std::string>{dir.path(), dir.path(), dir.path(), dvd}));
    EXPECT_EQ(script.Seen(), (std::vector<std::string>{"[CTmpFolderWarnDialog]", "[CTmpFolderWarnDialog]",
                                                       "[CProgressDialog]", DiscText(30147).utf8_string()}));
    ASSERT_EQ(messages.size(), 2u);
    wxString const dvdShort = "The volume of " + dvdFolder + " has too little free space.\n" +
                              wxString::Format("%d MB are needed. Check again?", neededMB);
    EXPECT_EQ(messages[0], dvdShort);
    EXPECT_EQ(messages[0], CTmpFolderWarnDialog::MessageText(txt::kEngineFreeSpace, dvdFolder, neededMB));

    // The work folder full: giving up ends the command before any run, and before the settings
    // reach the project.
    workFree = 0;
    View(window).DiscNameText()->SetValue("Later");
    script.Add(answer(ID_TMPWARN_NO));
    Press(View(window).BurnButton());
    EXPECT_EQ(script.Seen().size(), 5u);
    EXPECT_EQ(script.StepsLeft(), 0u);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2], "There is not enough free space for the work files in\n" + workFolder +
                               wxString::Format("\nAbout %d MB are needed.", neededMB));
    EXPECT_EQ(std::string(View(window).Project().m_volumeName.c_str()), "Room");
}

// The checks before a run, each ending the command with its message, in the command's order: the
// list and the folders first, then the room for the run, then each row's file, then whether the
// titles can fit.
TEST_F(Burn, ChecksBeforeARun)
{
    std::vector<std::string> measured;
    window->SetFreeSpaceMeasure([&](std::string const& folder, unsigned long long& bytes) {
        measured.push_back(folder);
        bytes = ~0ull;
        return true;
    });
    // The destination's parent, then the "dvd" folder of the temporary setting.
    auto roomLookedAt = [this] {
        std::string const dvd = CROZUderConfig::g_config.GetDvdDirectory();
        return std::vector<std::string>{dir.path(), dvd.substr(0, dvd.size() - 1)};
    };
    script.Answer(wxID_OK);
    Press(View(window).BurnButton());
    EXPECT_EQ(script.Seen(), std::vector<std::string>{g_language->GetString(30110).utf8_string()});

    // A DVD folder the run may not use (others can write it): refused before anything converts.
    AddFiles({"short.mp4"});
    ChooseFolder(dir.path(), "Gone");
    ASSERT_EQ(chmod((dir / "Gone").c_str(), 0777), 0);
    script.Answer(wxID_OK);
    Press(View(window).BurnButton());
    ASSERT_EQ(script.Seen().size(), 2u);
    EXPECT_EQ(script.Seen()[1], g_language->GetString(30129).utf8_string() + "\n" + dir / "Gone" +
                                    " can be written by other users");
    EXPECT_TRUE(fs::is_empty(dir / "Gone"));
    ASSERT_EQ(chmod((dir / "Gone").c_str(), 0700), 0);
    EXPECT_EQ(measured, std::vector<std::string>{});

    // A file removed after it was added: its name is shown once the room was looked at, nothing
    // runs.
    fs::remove(dir / "short.mp4");
    script.Answer(wxID_OK);
    Press(View(window).BurnButton());
    ASSERT_EQ(script.Seen().size(), 3u);
    EXPECT_EQ(script.Seen()[2], "short.mp4 is missing.");
    EXPECT_EQ(measured, roomLookedAt());

    auto clearRows = [this] {
        wxCommandEvent event(wxEVT_MENU, ID_MENU_CLEAR);
        window->GetEventHandler()->ProcessEvent(event);
    };
    // A file that lies in the work folder the temporary setting names now: a run would empty it.
    clearRows();
    std::string const media = dir / "media";
    ASSERT_TRUE(fs::create_directories(media + "/temp"));
    fs::copy_file(dir / "long.mp4", media + "/temp/title0_holiday.mp4");
    prompter.files = wxArrayString(1, wxString::FromUTF8(media + "/temp/title0_holiday.mp4"));
    Press(View(window).AddFileButton());
    ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsAddingTitles(); }, 60000));
    ASSERT_EQ(window->GetTitleRows().size(), 1u);
    CROZUderConfig::g_config.SetTempDirectory(media.c_str());
    script.Answer(wxID_OK);
    Press(View(window).BurnButton());
    ASSERT_EQ(script.Seen().size(), 4u);
    EXPECT_EQ(script.Seen()[3], media +
                                    "/temp/title0_holiday.mp4 lies in the temporary folder, which every run "
                                    "empties. Move it to another folder first.");
    EXPECT_TRUE(fs::exists(media + "/temp/title0_holiday.mp4"));

    // Titles that cannot fit: refused after the room for the run was looked at, before anything
    // converts. Their sound alone overflows the disc, and the figure holds the room kept free, as
    // the words say: 300000 s of sound at 16000 bytes a second and 200 MB. Or, at 250000 s, half
    // the estimate of their video, shrunk as far as it goes, still overflows it.
    clearRows();
    CROZUderConfig::g_config.SetTempDirectory(dir.path().c_str());
    AddFiles({"long.mp4"});
    struct Refusal {
        unsigned long long seconds;
        char const* text;
    } const refusals[] = {
        {300000,
         "The titles cannot be made to fit on the disc: their sound, the menus and the room kept free "
         "take 5000 MB of its 4700 MB."},
        {250000, "The titles cannot be made to fit on the disc: shrunk as far as they can be, they take at "
                 "least 5290 MB of its 4700 MB."},
    };
    for (Refusal const& refusal : refusals) {
        window->GetRowData(window->GetTitleRows()[0])->m_pTitle->avInfo.duration =
            refusal.seconds * 1000000ULL;
        measured.clear();
        script.Answer(wxID_OK);
        Press(View(window).BurnButton());
        EXPECT_EQ(script.Seen().back(), refusal.text);
        EXPECT_EQ(measured, roomLookedAt());
    }
    EXPECT_EQ(script.Seen().size(), 6u);
    EXPECT_FALSE(fs::exists(dir / "Gone/VIDEO_TS"));
}

// The settings a run copies: quality texts compare exactly, a missing aspect is widescreen,
// chapters follow their switch, only an empty disc name becomes "My DVD".
TEST_F(Burn, SettingsCopiedIntoTheProject)
{
    struct Case {
        char const* quality;
        char const* aspect; // null: key removed
        char const* addChapter;
        char const* name;
        int bitRate, wide, chapters;
        char const* volume;
    } const cases[] = {
        {"Medium", "4:3", "1", "", kVideoBitRateMedium, 0, 7, "My DVD"},
        {"low", nullptr, "0", "  ", kVideoBitRateHigh, 1, 0, "  "},
        {"Low", "16:9", "1", "Trip", kVideoBitRateLow, 1, 7, "Trip"},
    };
    g_pref->PutString("chapterminutes", "7", "DVDConfig");
    g_pref->PutString("videoformat", "NTSC", "DVDConfig");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.quality);
        g_pref->PutString("videoquality", c.quality, "DVDConfig");
        g_pref->PutString("aspectration", c.aspect ? c.aspect : "", "DVDConfig");
        g_pref->PutString("addchapter", c.addChapter, "DVDConfig");
        View(window).DiscNameText()->SetValue(c.name);
        View(window).SetParameters();
        EXPECT_EQ(View(window).Project().m_videoBitRate, c.bitRate);
        EXPECT_EQ(View(window).Project().m_wideScreen, c.wide);
        EXPECT_EQ(View(window).Project().m_chapterMinutes, c.chapters);
        EXPECT_EQ(std::string(View(window).Project().m_volumeName.c_str()), c.volume);
        EXPECT_EQ(View(window).Project().m_videoFormat, VIDEO_FORMAT_NTSC);
        // Plain paths: the engine escapes them where it writes them into a command line.
        EXPECT_EQ(std::string(View(window).Project().m_cmdFolder.c_str()),
                  fs::path(bundle.exePath()).parent_path().string());
        EXPECT_EQ(std::string(View(window).Project().m_silenceFile.c_str()),
                  bundle.resources() + "/MenuTpl/silence.ac3");
    }
}

// Two runs in one window: the second follows its own settings, not what the first left in the
// title records or what a burn-folder dialog left in the worker. Chapters on, then off; menu with
// still thumbnails, then no menu; a folder, then (after the dialog's disc check chose a drive)
// another folder.
TEST_F(Burn, SecondRunFollowsItsOwnSettings)
{
    CaptureDescriptions();
    AddFiles({"short.mp4"});
    TitleFile* const title = window->GetRowData(window->GetTitleRows()[0])->m_pTitle;
    g_pref->PutString("addchapter", "1", "DVDConfig");
    g_pref->PutString("chapterminutes", "1", "DVDConfig");
    g_pref->PutString("videominiature", "0", "DVDConfig");
    View(window).MenuOn() = true;
    View(window).TemplatePath() = wxString::FromUTF8(bundle.resources() + "/MenuTpl/menus/03_forest.menu");
    ChooseFolder(dir.path(), "One");
    RunToTheEnd();
    std::string const first = testsupport::read_file(dir / "author-1.xml");
    EXPECT_NE(first.find("chapters='01:00,02:00,"), std::string::npos) << first;
    EXPECT_NE(first.find("<button name='1'>"), std::string::npos) << first;
    EXPECT_TRUE(fs::exists(dir / "One/VIDEO_TS/VIDEO_TS.IFO"));
    EXPECT_EQ(title->titlePicSeconds, 5); // still thumbnails were that run's choice only

    g_pref->PutString("addchapter", "0", "DVDConfig");
    g_pref->PutString("videominiature", "1", "DVDConfig");
    View(window).MenuOn() = false;
    ChooseFolder(dir.path(), "Two");
    // The burn-folder dialog's disc check chooses its drive in the worker.
    bool checked = false;
    script.Add(Inside<CBurnToolDialog>([&](CBurnToolDialog& dialog) {
        View(window).Worker()->RefreshDVDDstAsyn(true, true);
        checked = true;
        dialog.Close();
    }));
    wxCommandEvent item(wxEVT_MENU, ID_MENU_BURNFOLDER);
    window->GetEventHandler()->ProcessEvent(item);
    ASSERT_TRUE(checked);
    EXPECT_EQ(View(window).Worker()->DestinationKind(), kDestinationFolder);
    RunToTheEnd();
    std::string const second = testsupport::read_file(dir / "author-2.xml");
    EXPECT_EQ(second.find("chapters="), std::string::npos) << second;
    EXPECT_NE(second.find("<post>jump titleset 1 title 1;</post>"), std::string::npos) << second;
    EXPECT_EQ(std::string(View(window).Project().m_dvdFolder.c_str()), dir / "Two");
    std::vector<dvd_test::DiscTitle> titles;
    std::string error;
    ASSERT_TRUE(dvd_test::ListTitles(dir / "Two", titles, error)) << error;
    EXPECT_EQ(titles.size(), 1u);
    EXPECT_EQ(script.StepsLeft(), 0u);
}

namespace
{

// The colour at the middle of the first video button's thumbnail window in every picture of the
// disc's menu, as ffmpeg decodes VIDEO_TS.VOB: one RGB triple a picture.
std::vector<std::array<uint8_t, 3>> ThumbnailColours(std::string const& disc, CMenuTplItemImgBt const& button)
{
    int const x = (button.m_left + (button.m_vLeft + button.m_vRight) / 2) / 2 * 2;
    int const y = (button.m_top + (button.m_vTop + button.m_vBottom) / 2) / 2 * 2;
    testsupport::RunResult const decoded = testsupport::run_capture(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", disc + "/VIDEO_TS/VIDEO_TS.VOB", "-map", "0:v:0", "-vf",
         "crop=2:2:" + std::to_string(x) + ":" + std::to_string(y) + ",scale=1:1", "-f", "rawvideo",
         "-pix_fmt", "rgb24", "-"});
    std::vector<std::array<uint8_t, 3>> colours;
    for (size_t i = 0; decoded.ok() && i + 3 <= decoded.out.size(); i += 3)
        colours.push_back({static_cast<uint8_t>(decoded.out[i]), static_cast<uint8_t>(decoded.out[i + 1]),
                           static_cast<uint8_t>(decoded.out[i + 2])});
    return colours;
}

bool Reddish(std::array<uint8_t, 3> const& rgb)
{
    return rgb[0] > 150 && rgb[2] < 100;
}

} // namespace

// Three runs in one window, each with its own thumbnail setting: the shipped settings (moving
// thumbnails off) give a still menu of one second whose thumbnail is the title's picture (red;
// the clip turns blue from its second 1); moving thumbnails of 12 s give a 12 s menu whose
// thumbnail plays on into the blue; off again, a still as the first.
TEST_F(Burn, MenuLengthFollowsEachRunsThumbnailSetting)
{
    ASSERT_TRUE(testsupport::make_clip(
        dir / "turning.mp4", testsupport::Clip().of("color=c=red").lasting(3).with_sound().plus(
                                 {"-vf", "drawbox=x=0:y=0:w=iw:h=ih:color=blue:t=fill:enable='gte(t,1)'"})));
    AddFiles({"turning.mp4"});
    View(window).MenuOn() = true;
    View(window).TemplatePath() = wxString::FromUTF8(bundle.resources() + "/MenuTpl/menus/03_forest.menu");
    g_pref->PutString("durationseconds", "12", "DVDConfig");
    struct Run {
        char const* miniature; // null: as shipped
        double seconds;        // of the menu
        bool movesOn;          // its thumbnail leaves the title's picture
    } const runs[] = {{nullptr, 1.0, false}, {"1", 12.0, true}, {"0", 1.0, false}};
    int n = 0;
    for (Run const& run : runs) {
        std::string const name = "Menu" + std::to_string(++n);
        SCOPED_TRACE(name);
        if (run.miniature) g_pref->PutString("videominiature", run.miniature, "DVDConfig");
        ChooseFolder(dir.path(), wxString::FromUTF8(name));
        RunToTheEnd();
        EXPECT_EQ(View(window).Project().m_menuVideoSeconds, run.movesOn ? 12 : 0);
        CMenuTplItemImgBt* button = View(window).Project().m_menuTpl.GetVideoButton(0);
        ASSERT_NE(button, nullptr);
        std::vector<std::array<uint8_t, 3>> const colours = ThumbnailColours(dir / name, *button);
        ASSERT_FALSE(colours.empty());
        dvdSimpleProject const& project = View(window).Project();
        double const fps = double(project.m_frameRateNum) / project.m_frameRateDen;
        EXPECT_NEAR(colours.size() / fps, run.seconds, 0.1);
        EXPECT_TRUE(Reddish(colours.front()));
        EXPECT_EQ(Reddish(colours.back()), !run.movesOn);
        if (!run.movesOn) {
            EXPECT_EQ(std::count_if(colours.begin(), colours.end(), Reddish), long(colours.size()));
        }
    }
}

// While an add is bringing rows in, the commands that change rows or start a run wait: they are
// disabled, and pressed anyway they do nothing; once the add is done they work again.
TEST_F(Burn, RowCommandsWaitForAnAddInProgress)
{
    AddFiles({"short.mp4"});
    std::mutex lock;
    std::condition_variable released;
    bool open = false;
    window->SetTitleOpener([&](std::string const& path, std::atomic<bool> const&, std::string&) {
        std::unique_lock<std::mutex> hold(lock);
        released.wait(hold, [&] { return open; });
        return dvdSimpleProject::OpenTitleWithExtractor(
            (bundle.root() + "/Palodrem.app/Contents/MacOS/extractpic").c_str(), path.c_str());
    });
    prompter.files = wxArrayString(1, wxString::FromUTF8(dir / "long.mp4"));
    Press(View(window).AddFileButton());
    EXPECT_TRUE(window->IsAddingTitles());
    View(window).TitleList()->SelectAll();
    double const total = View(window).TotalMB();
    for (int id :
         {ID_BUTTON_BURN, ID_BUTTON_DELETE, ID_BUTTON_CLEAR, ID_BUTTON_UP, ID_BUTTON_DOWN, ID_BUTTON_EDIT}) {
        SCOPED_TRACE(id);
        wxUpdateUIEvent update(id);
        window->GetEventHandler()->ProcessEvent(update);
        EXPECT_FALSE(update.GetEnabled());
        wxCommandEvent press(wxEVT_BUTTON, id);
        window->GetEventHandler()->ProcessEvent(press);
    }
    EXPECT_EQ(script.Seen(), std::vector<std::string>{}); // no run, no message, no editor
    EXPECT_EQ(window->GetTitleRows().size(), 1u);
    EXPECT_EQ(View(window).TotalMB(), total);
    {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
    }
    released.notify_all();
    ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsAddingTitles(); }, 60000));
    EXPECT_EQ(window->GetTitleRows().size(), 2u);
    wxUpdateUIEvent update(ID_BUTTON_CLEAR);
    window->GetEventHandler()->ProcessEvent(update);
    EXPECT_TRUE(update.GetEnabled());
}
