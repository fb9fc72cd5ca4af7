// Whole runs in the progress dialog over the real tools and the real disc engine (pseudo-drives),
// from clips made at test time, driven as a user would: real clicks on the dialog's buttons,
// message boxes answered by a script. Discs are read back with lsdvd (libdvdread) and libdvdnav.
#include "AppPref.h"
#include "DVDGenerateThread.h"
#include "DiscTexts.h"
#include "ProgressDialog.h"
#include "ROZUderConfig.h"
#include "ROZUderWorker.h"
#include "RetryIgnoreCancelDialog.h"
#include "Skin.h"
#include "VeskGauge.h"
#include "WaitDlg.h"
#include "disc_run.h"
#include "engine_fixture.h"
#include "dvd_reader.h"
#include "modal_script.h"
#include "media.h"
#include "testsupport.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <set>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace
{

using testsupport::TempDir;
namespace fs = std::filesystem;

std::string const kBundle = PALODREM_TEST_BUNDLE_DIR;
std::string const kMenus = kBundle + "/Contents/Resources/MenuTpl/menus";
constexpr int kRunLimitMs = 240000; // a whole run of two short clips on a busy machine
constexpr int kStopLimitMs = 1000;  // a cancel ends the dialog within a second

// The processes below this one but the server of its display: pid and command name.
std::vector<std::pair<pid_t, std::string>> Descendants()
{
    std::map<pid_t, std::pair<pid_t, std::string>> all; // pid -> parent, name
    for (auto const& entry : fs::directory_iterator("/proc")) {
        std::string const name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        std::size_t const open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (state == 'Z') continue;
        all[std::stoi(name)] = {parent, line.substr(open + 1, close - open - 1)};
    }
    std::vector<std::pair<pid_t, std::string>> found;
    all.erase(wxtest::DisplayServer());
    std::set<pid_t> mine{getpid()};
    for (bool grew = true; grew;) {
        grew = false;
        for (auto const& [pid, info] : all)
            if (mine.count(info.first) && !mine.count(pid)) {
                mine.insert(pid);
                found.emplace_back(pid, info.second);
                grew = true;
            }
    }
    return found;
}

bool Alive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    std::size_t const close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

class GenerationRun : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_ready = false;
        s_dir = new TempDir("palodrem-gen");
        std::string const bundle = *s_dir / "Test.app";
        if (!disc_test::MirrorBundle(kBundle, bundle)) return;
        disc_test::UseBundle(bundle);
        if (!g_skinInfo)
            g_skinInfo = new CSkinInfo(wxString::FromUTF8(kBundle + "/Contents/Resources/skin/Default"));
        for (auto [name, seconds] : {std::pair{"a.mp4", 3}, {"b.mp4", 2}})
            if (!testsupport::make_clip(*s_dir / name, testsupport::Clip().lasting(seconds).with_sound()))
                return;
        s_ready = disc_test::MakeSilence(*s_dir / "silence.ac3", 30);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_ready);
        g_pref->PutString("temp", wxString::FromUTF8(m_dir.path() + "/root"), "DVDConfig");
        g_pref->PutString("deletetemp", "0", "DVDConfig");
        CROZUderConfig::g_config.GetTempDirectory();
        m_user.otherwise = true; // yes to the worker's questions
        m_user.wait = RunWaitDialog;
    }
    void TearDown() override
    {
        m_project.DeleteAllVideo();
        unsetenv("PALODREM_PSEUDO_DRIVES");
    }

    std::string Work() const { return CROZUderConfig::g_config.GetAvcDirectory(); }
    std::string Dvd() const { return CROZUderConfig::g_config.GetDvdDirectory(); }

    // Fills the project with copies of the clips (names from the suite's clips) into dvd.
    void Fill(std::vector<std::string> const& clips, std::string const& dvd, std::string const& menu = "")
    {
        std::vector<std::string> sources;
        for (std::string const& clip : clips) {
            sources.push_back(m_dir / clip);
            fs::copy_file(*s_dir / clip, sources.back(), fs::copy_options::overwrite_existing);
        }
        disc_test::DiscSettings s;
        s.quality = VIDEO_QUALITY_LOW;
        s.work = Work();
        s.dvd = dvd;
        s.silence = *s_dir / "silence.ac3";
        s.menuTemplate = menu;
        s.menuTitle = menu.empty() ? "" : "Holiday";
        std::string error;
        ASSERT_TRUE(disc_test::FillProject(m_project, kBundle, s, sources, error)) << error;
        m_project.m_volumeName = "MYDISC";
    }

    // Runs the project in a progress dialog; `during` runs inside the dialog's modal loop.
    int Run(std::function<void(CProgressDialog&)> const& during)
    {
        m_dialog = std::make_unique<CProgressDialog>(nullptr, ID_PROGRESS_DIALOG, "Quorvane Palodrome",
                                                     wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
                                                     &m_worker);
        CProgressDialog& dialog = *m_dialog;
        m_script.LetThrough(&dialog);
        dialog.SetProject(&m_project);
        wxtest::WhenShown(&dialog, [&] {
            during(dialog);
            // A failed step leaves nobody to end the run: give the loop up rather than hang.
            if (testing::Test::HasFatalFailure() && dialog.IsModal()) dialog.EndModal(wxID_ABORT);
        });
        return dialog.ShowModal();
    }

    // Runs until the dialog shows the failure, closes it; the one message box of the failure.
    std::string FailureShown()
    {
        m_script.Answer(wxID_OK);
        EXPECT_EQ(Run([](CProgressDialog& dialog) {
                      ASSERT_TRUE(wxtest::WaitFor([&] { return dialog.ShowsFailure(); }, kRunLimitMs));
                      EXPECT_EQ(dialog.MessageLabel()->GetLabel(), DiscText(30122));
                      PressExitUntilClosed(dialog);
                  }),
                  wxID_CANCEL);
        EXPECT_EQ(m_script.Seen().size(), 1u);
        return m_script.Seen().empty() ? std::string() : m_script.Seen()[0];
    }

    // Waits for the run to end, then presses the exit button. A run that never shows its end
    // fails the test at once (the exit button would ask whether to stop, and nobody answers).
    static void FinishAndExit(CProgressDialog& dialog)
    {
        ASSERT_TRUE(wxtest::WaitFor([&] { return !dialog.Working(); }, kRunLimitMs))
            << "generation thread " << (dialog.Thread()->IsAlive() ? "running" : "ended") << ", events "
            << (wxTheApp->HasPendingEvents() ? "pending" : "none pending");
        PressExitUntilClosed(dialog);
    }

    // Presses the exit button of a dialog whose run has ended until its loop ends: on a busy
    // display a simulated click can be lost, and nothing else would end the loop.
    static void PressExitUntilClosed(CProgressDialog& dialog)
    {
        for (int attempt = 0; attempt < 5 && dialog.IsModal(); ++attempt) {
            wxtest::Press(dialog.ExitButton());
            wxtest::WaitFor([&] { return !dialog.IsModal(); }, 10000);
        }
    }

    // Cancels the run once a process named `tool` runs; checks the stop's time and that the
    // run's processes are gone.
    void CancelWhile(char const* tool)
    {
        std::vector<pid_t> seen;
        std::chrono::steady_clock::time_point pressed;
        int const code = Run([&](CProgressDialog& dialog) {
            // Held where it is as soon as it is seen, so that the stop comes while it runs.
            ASSERT_TRUE(wxtest::WaitFor(
                [&] {
                    std::vector<std::pair<pid_t, std::string>> const now = Descendants();
                    bool found = false;
                    for (auto const& [pid, name] : now)
                        if (name == tool) found = kill(pid, SIGSTOP) == 0 || found;
                    if (!found) return false;
                    for (auto const& [pid, name] : now)
                        seen.push_back(pid);
                    return true;
                },
                kRunLimitMs))
                << tool << " never ran";
            m_script.Answer(wxID_YES); // "Stop creating the DVD?"
            pressed = std::chrono::steady_clock::now();
            wxtest::Press(dialog.ExitButton());
        });
        auto const took = std::chrono::steady_clock::now() - pressed;
        EXPECT_EQ(code, wxID_CANCEL);
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), kStopLimitMs);
        EXPECT_EQ(m_script.Seen(), std::vector<std::string>{DiscText(30147).utf8_string()});
        EXPECT_FALSE(m_dialog->ShowsFailure());
        EXPECT_TRUE(wxtest::WaitFor(
            [&] {
                for (pid_t pid : seen)
                    if (Alive(pid)) return false;
                return true;
            },
            kStopLimitMs))
            << "a tool of the run is still there";
        m_dialog.reset();
        EXPECT_EQ(testsupport::list_folder(Work()), std::vector<std::string>{}) << "work files left";
        EXPECT_FALSE(fs::exists(Dvd() + "VIDEO_TS/VIDEO_TS.IFO"));
    }

    static TempDir* s_dir;
    static bool s_ready;
    TempDir m_dir{"palodrem-gen-run"};
    ScriptedDiscUser m_user; // declared before the worker, which it outlives
    CROZUderWorker m_worker{m_user};
    dvdSimpleProject m_project;
    wxtest::ModalScript m_script;
    std::unique_ptr<CProgressDialog> m_dialog;
};

TempDir* GenerationRun::s_dir = nullptr;
bool GenerationRun::s_ready = false;

// Folder output: the done state, and lsdvd lists the titles (the menu and the list's order are
// checked by the burn command's test).
TEST_F(GenerationRun, FolderOutputEndsDone)
{
    std::string const out = m_dir / "out";
    fs::create_directories(out);
    m_worker.SetDstInfo(kChooseFolder, out.c_str());
    Fill({"a.mp4", "b.mp4"}, out);
    EXPECT_EQ(Run(FinishAndExit), wxID_CANCEL);
    EXPECT_TRUE(m_dialog->ShowsSuccess());
    EXPECT_EQ(m_dialog->TotalGauge()->GetValue(), 100);
    EXPECT_EQ(m_dialog->MessageLabel()->GetLabel(), DiscText(30121));
    EXPECT_EQ(m_dialog->ExitButton()->GetLabel(), DiscText(30096));
    EXPECT_FALSE(m_dialog->NextDiscButton()->IsEnabled()); // only after a disc burn
    EXPECT_FALSE(m_dialog->TimerRunning());
    EXPECT_EQ(m_script.Seen(), std::vector<std::string>{});
    EXPECT_EQ(m_worker.BoundWindow(), nullptr); // bound back to the (absent) parent

    std::vector<dvd_test::DiscTitle> titles;
    std::string error;
    ASSERT_TRUE(dvd_test::ListTitles(out, titles, error)) << error;
    EXPECT_EQ(titles.size(), 2u);
}

// The clock of a run whose GUI thread was held the whole time (as a slow disc probe or a machine
// that the run's own tools fill holds it): the timer's ticks are late or lost, and still the
// finished dialog shows the run's elapsed time, not the bare prefix.
TEST_F(GenerationRun, TheClockShowsTheElapsedTimeWhateverTheTicks)
{
    std::string const out = m_dir / "out";
    fs::create_directories(out);
    m_worker.SetDstInfo(kChooseFolder, out.c_str());
    Fill({"b.mp4"}, out);
    auto const start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration took{};
    EXPECT_EQ(Run([&](CProgressDialog& dialog) {
                  // Nothing is pumped until the generation thread has ended.
                  while (dialog.Thread()->IsAlive() &&
                         std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kRunLimitMs))
                      std::this_thread::sleep_for(std::chrono::milliseconds(10));
                  took = std::chrono::steady_clock::now() - start;
                  FinishAndExit(dialog);
              }),
              wxID_CANCEL);
    EXPECT_TRUE(m_dialog->ShowsSuccess());
    long long const seconds = std::chrono::duration_cast<std::chrono::seconds>(took).count();
    wxString const shown = m_dialog->TimeLabel()->GetLabel();
    wxString const prefix = DiscText(30123);
    ASSERT_TRUE(shown.StartsWith(prefix)) << shown;
    long long shownSeconds = -1;
    wxString const clock = shown.Mid(prefix.length());
    if (clock.length() == 8 && clock[2] == ':' && clock[5] == ':')
        shownSeconds = std::stoll(clock.Left(2).ToStdString()) * 3600 +
                       std::stoll(clock.Mid(3, 2).ToStdString()) * 60 +
                       std::stoll(clock.Mid(6, 2).ToStdString());
    ASSERT_GE(shownSeconds, 0) << "no time after the prefix: " << shown;
    EXPECT_GE(shownSeconds, seconds - 1) << shown;
    EXPECT_LE(shownSeconds, seconds + 1) << shown;
}

// Image output: an ISO that lsdvd reads.
TEST_F(GenerationRun, ImageOutputIsReadByLsdvd)
{
    std::string const iso = m_dir / "out.iso";
    m_worker.SetDstInfo(kChooseImage, iso.c_str());
    Fill({"b.mp4"}, Dvd());
    EXPECT_EQ(Run(FinishAndExit), wxID_CANCEL);
    EXPECT_TRUE(m_dialog->ShowsSuccess());
    EXPECT_FALSE(m_dialog->Thread()->BurnStarted()); // only a disc burn sets it
    EXPECT_EQ(testsupport::run_program({"lsdvd", iso}), 0);
    std::vector<dvd_test::DiscTitle> titles;
    std::string error;
    ASSERT_TRUE(dvd_test::ListTitles(iso, titles, error)) << error;
    EXPECT_EQ(titles.size(), 1u);
}

// Disc output to a pseudo-drive: the disc request is answered by the drive, the burned file is
// read by lsdvd, and a further disc can be burned.
TEST_F(GenerationRun, DiscOutputToAPseudoDrive)
{
    std::string const disc = m_dir / "disc.img";
    setenv("PALODREM_PSEUDO_DRIVES", disc.c_str(), 1);
    ASSERT_EQ(m_worker.LoadCdromsInfo(), 0);
    m_worker.SetDstInfo(kChooseDrive, "S0");
    ASSERT_EQ(m_worker.Destination(), "S0");
    m_worker.m_confirmed = true;
    Fill({"b.mp4"}, Dvd());
    EXPECT_EQ(Run([&](CProgressDialog& dialog) {
                  ASSERT_TRUE(wxtest::WaitFor([&] { return !dialog.Working(); }, kRunLimitMs));
                  EXPECT_TRUE(dialog.Thread()->BurnStarted());
                  EXPECT_TRUE(dialog.NextDiscButton()->IsEnabled());
                  wxtest::Press(dialog.ExitButton());
              }),
              wxID_CANCEL);
    EXPECT_TRUE(m_dialog->ShowsSuccess());
    std::vector<dvd_test::DiscTitle> titles;
    std::string error;
    ASSERT_TRUE(dvd_test::ListTitles(disc, titles, error)) << error;
    EXPECT_EQ(titles.size(), 1u);
}

TEST_F(GenerationRun, CancelDuringConversion)
{
    Fill({"a.mp4", "b.mp4"}, Dvd());
    m_worker.SetDstInfo(kChooseFolder, Dvd().c_str());
    CancelWhile("ffmpeg");
}

TEST_F(GenerationRun, CancelDuringTheMenus)
{
    Fill({"b.mp4"}, Dvd(), kMenus + "/03_forest.menu");
    m_worker.SetDstInfo(kChooseFolder, Dvd().c_str());
    CancelWhile("dvdencoder");
}

// dvdauthor ends a one-title disc in a blink: the one found first on the PATH holds itself before
// it becomes the real one, so that the stop is sure to come while it runs.
TEST_F(GenerationRun, CancelDuringAuthoring)
{
    std::string const path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    struct Restore {
        std::string path;
        ~Restore() { setenv("PATH", path.c_str(), 1); }
    } const restore{path};
    std::string const held = m_dir / "held";
    ASSERT_TRUE(fs::create_directory(held));
    testsupport::write_script(held + "/dvdauthor",
                              "kill -STOP $$\nPATH='" + path + "' exec dvdauthor \"$@\"\n");
    setenv("PATH", (held + ":" + path).c_str(), 1);
    Fill({"b.mp4"}, Dvd());
    m_worker.SetDstInfo(kChooseFolder, Dvd().c_str());
    CancelWhile("dvdauthor");
}

// A source removed after it was added: the engine asks (30137) and "Ignore", pressed on the
// question dialog, drops the title.
TEST_F(GenerationRun, MissingSourceIgnoredIsDropped)
{
    std::string const out = m_dir / "out";
    fs::create_directories(out);
    m_worker.SetDstInfo(kChooseFolder, out.c_str());
    Fill({"a.mp4", "b.mp4"}, out);
    fs::remove(m_dir / "a.mp4");
    m_script.Add(
        wxtest::ShowAndAct([](wxDialog* question) { wxtest::Press(question->FindWindow(ID_RIC_IGNORE)); }));
    EXPECT_EQ(Run(FinishAndExit), wxID_CANCEL);
    EXPECT_EQ(m_script.Seen(), std::vector<std::string>{"[CRetryIgnoreCancelDialog]"});
    EXPECT_TRUE(m_dialog->ShowsSuccess());
    std::vector<dvd_test::DiscTitle> titles;
    std::string error;
    ASSERT_TRUE(dvd_test::ListTitles(out, titles, error)) << error;
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_NEAR(titles[0].seconds, 2.0, 0.3);
}

// The only source removed after it was added and ignored at the question: the run fails, and its
// failure names the source that could not be found.
TEST_F(GenerationRun, TheOnlySourceIgnoredFailsNamingIt)
{
    m_worker.SetDstInfo(kChooseFolder, Dvd().c_str());
    Fill({"b.mp4"}, Dvd());
    fs::remove(m_dir / "b.mp4");
    m_script.Add(
        wxtest::ShowAndAct([](wxDialog* question) { wxtest::Press(question->FindWindow(ID_RIC_IGNORE)); }));
    m_script.Answer(wxID_OK);
    EXPECT_EQ(Run([](CProgressDialog& dialog) {
                  ASSERT_TRUE(wxtest::WaitFor([&] { return dialog.ShowsFailure(); }, kRunLimitMs));
                  wxtest::Press(dialog.ExitButton());
              }),
              wxID_CANCEL);
    EXPECT_EQ(m_script.Seen(),
              (std::vector<std::string>{"[CRetryIgnoreCancelDialog]",
                                        DiscText(30122).utf8_string() +
                                            "\nThese source files could not be found:\n" + m_dir / "b.mp4"}));
}

// The main window's close while the engine's question is open: the close ends the question as
// cancelled (nobody else does), the run ends, nothing hangs.
TEST_F(GenerationRun, ForceCloseDuringAQuestion)
{
    Fill({"a.mp4"}, Dvd());
    m_worker.SetDstInfo(kChooseFolder, Dvd().c_str());
    fs::remove(m_dir / "a.mp4");
    int forced = -1;
    // The main window's close comes while the question is open.
    m_script.Add(wxtest::ShowAndAct([&](wxDialog*) {
        m_script.Answer(wxID_YES);
        forced = m_dialog->ForceClose();
    }));
    Run([&](CProgressDialog& dialog) {
        ASSERT_TRUE(wxtest::WaitFor([&] { return forced != -1; }, kRunLimitMs));
        // The main window ends the loop; the question may have come before this step, and its
        // loop run around it.
        m_script.EndWhenInnermost(&dialog, wxID_CANCEL);
    });
    EXPECT_EQ(forced, 1);
    EXPECT_FALSE(m_dialog->Thread()->IsAlive());
    EXPECT_EQ(m_script.Seen(), (std::vector<std::string>{"[CRetryIgnoreCancelDialog]",
                                                         DiscText(txt::kAskStopCreating).utf8_string()}));
}

// A close while the engine's next question is on its way: the answer to the first (retry, the
// source is still missing) brings the second, which is posted before the close is handled. No box
// of the run opens after it, also while the stop question is open (its loop handles the posted
// question), and the run ends. The close of the main window and the dialog's own Cancel; after a
// no to the stop question the second question shows, and the run goes on (to its failure).
TEST_F(GenerationRun, CloseWhileTheNextQuestionIsOnItsWay)
{
    struct Case {
        char const* name;
        bool mainWindow; // the main window's close, or the Cancel button
        bool stopShown;  // the stop question shows (and is answered from its loop), or is answered at once
        bool stop;       // the answer to it
    };
    m_worker.SetDstInfo(kChooseFolder, Dvd().c_str());
    std::string const question = "[CRetryIgnoreCancelDialog]";
    std::string const stopQuestion = DiscText(txt::kAskStopCreating).utf8_string();
    for (Case const c : {Case{"main window, stop answered at once", true, false, true},
                         Case{"main window, stop question shown", true, true, true},
                         Case{"Cancel button, stop question shown", false, true, true},
                         Case{"main window, no to the stop question", true, true, false}}) {
        SCOPED_TRACE(c.name);
        Fill({"a.mp4"}, Dvd());
        fs::remove(m_dir / "a.mp4");
        std::size_t const seen = m_script.Seen().size();
        bool closed = false;
        // The close waits, handling nothing, until the second question is asked.
        auto close = [&] {
            auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunLimitMs);
            while (!m_dialog->HandOff().Asking() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_TRUE(m_dialog->HandOff().Asking()) << "no second question";
            int const answer = c.stop ? wxID_YES : wxID_NO;
            if (c.stopShown)
                m_script.Add(wxtest::ShowAndAct(
                    [answer](wxDialog* box) { wxtest::Press(box->FindWindow(answer)); }));
            else
                m_script.Answer(answer);
            if (c.mainWindow) {
                EXPECT_EQ(m_dialog->ForceClose(), c.stop ? 1 : 0);
                if (c.stop) m_script.EndWhenInnermost(m_dialog.get(), wxID_CANCEL);
            } else {
                // The click as handled (a real one would let the question in before it).
                wxCommandEvent click(wxEVT_BUTTON, ID_PROGRESS_EXIT);
                click.SetEventObject(m_dialog->ExitButton());
                m_dialog->ExitButton()->ProcessWindowEvent(click);
            }
            if (!c.stop) {
                m_script.Answer(wxID_CANCEL); // the second question
                m_script.Answer(wxID_OK);     // the failure
            }
            closed = true;
        };
        // Queued before the answer reaches the engine, so ahead of the second question.
        m_script.Add([&](wxDialog*) {
            m_dialog->CallAfter(close);
            return static_cast<int>(RIC_RETRY);
        });
        EXPECT_EQ(Run([&](CProgressDialog& dialog) {
                      ASSERT_TRUE(wxtest::WaitFor([&] { return closed; }, kRunLimitMs));
                      if (c.stop) return;
                      ASSERT_TRUE(wxtest::WaitFor([&] { return dialog.ShowsFailure(); }, kRunLimitMs));
                      wxtest::Press(dialog.ExitButton());
                  }),
                  wxID_CANCEL);
        EXPECT_FALSE(m_dialog->Thread()->IsAlive());
        EXPECT_EQ(m_dialog->ShowsFailure(), !c.stop);
        std::vector<std::string> expected = {question, stopQuestion};
        if (!c.stop)
            expected.insert(expected.end(), {question, DiscText(30122).utf8_string() +
                                                           "\nThese source files could not be found:\n" +
                                                           m_dir / "a.mp4"});
        EXPECT_EQ(std::vector<std::string>(m_script.Seen().begin() + static_cast<long>(seen),
                                           m_script.Seen().end()),
                  expected);
        m_dialog.reset();
        m_project.DeleteAllVideo();
    }
}

// A run that fails by itself (no titles) shows the failure state one second later.
TEST_F(GenerationRun, FailureState)
{
    m_worker.SetDstInfo(kChooseFolder, Dvd().c_str());
    EXPECT_EQ(Run([](CProgressDialog& dialog) {
                  ASSERT_TRUE(wxtest::WaitFor([&] { return dialog.ShowsFailure(); }, 10000));
                  EXPECT_EQ(dialog.MessageLabel()->GetLabel(), DiscText(30122));
                  EXPECT_EQ(dialog.ExitButton()->GetLabel(), DiscText(30067));
                  wxtest::Press(dialog.ExitButton()); // closes without a question
              }),
              wxID_CANCEL);
    EXPECT_EQ(m_script.Seen(), std::vector<std::string>{});
}

// A run that a full work folder ends shows the failure with the folder and the reason (the
// converter says it found no room).
TEST_F(GenerationRun, FailureForWantOfRoomSaysWhere)
{
    m_worker.SetDstInfo(kChooseFolder, Dvd().c_str());
    Fill({"b.mp4"}, Dvd());
    std::string const tools = m_dir / "tools";
    ASSERT_TRUE(fs::create_directory(tools));
    testsupport::write_script(tools + "/ctt",
                              "echo \"ctt: $PWD/x.m2v: No space left on device\" >&2\nexit 3\n");
    m_project.SetCmdFolder(tools.c_str());
    std::string const shown = FailureShown();
    EXPECT_NE(shown.find(DiscText(30122).utf8_string()), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::string("work folder ") + m_project.m_tempFolder.c_str() +
                         ": No space left on device."),
              std::string::npos)
        << shown;
}

// An image job past a file-size limit on the disc engine: the question after the failed job
// offers no other disc but the job again, and names the image's folder and the system's reason.
// Yes runs the image job again (no disc is asked for); after no the failure state keeps the
// reason.
TEST_F(GenerationRun, AnImageJobUnderAFileSizeLimitSaysWhy)
{
    std::string const iso = m_dir / "out.iso";
    m_worker.SetDstInfo(kChooseImage, iso.c_str());
    Fill({"b.mp4"}, Dvd());
    std::string const engine = gpcbEXEC_FILENAME;
    std::string const limited = m_dir / "Limited.app/Contents/MacOS/dvdinformation";
    fs::create_directories(fs::path(limited).parent_path());
    testsupport::write_script(limited, "exec prlimit --fsize=262144 '" + engine + "' \"$@\"\n");
    std::snprintf(gpcbEXEC_FILENAME, APP_PATH_BUFFER, "%s", limited.c_str());
    m_script.Answer(wxID_YES); // again
    m_script.Answer(wxID_NO);
    std::string const reason =
        "The folder " + m_dir.path() + " cannot hold a file that large: File too large.";
    int const code = Run([&](CProgressDialog& dialog) {
        EXPECT_TRUE(wxtest::WaitFor([&] { return dialog.ShowsFailure(); }, kRunLimitMs));
        EXPECT_EQ(dialog.MessageLabel()->GetLabel(), DiscText(txt::kProgressFailed));
        EXPECT_EQ(dialog.StepLabel()->GetLabel().utf8_string(), reason);
        wxtest::Press(dialog.ExitButton());
    });
    std::snprintf(gpcbEXEC_FILENAME, APP_PATH_BUFFER, "%s", engine.c_str());
    EXPECT_EQ(code, wxID_CANCEL);
    std::string const question = DiscText(txt::kAskRetryImage).utf8_string() + "\n" + reason;
    EXPECT_EQ(m_script.Seen(), std::vector<std::string>(2, question));
    EXPECT_EQ(m_worker.DestinationKind(), kDestinationImage);
    EXPECT_FALSE(fs::exists(iso));
}

// Titles that cannot fit the disc end the run before any tool starts, and the failure says why.
TEST_F(GenerationRun, FailureForTitlesThatCannotFitSaysWhy)
{
    m_worker.SetDstInfo(kChooseFolder, Dvd().c_str());
    Fill({"b.mp4"}, Dvd());
    m_project.m_discCapacityMB = 150;
    std::string const shown = FailureShown();
    EXPECT_EQ(shown,
              DiscText(30122).utf8_string() +
                  "\nThe titles cannot be made to fit on the disc: their sound, the menus and the room "
                  "kept free take 200 MB of its 150 MB.");
    EXPECT_TRUE(fs::is_empty(Work()));
}

// deletetemp "1": the made "temp" and "dvd" folders go with the dialog.
TEST_F(GenerationRun, DeleteTempRemovesTheMadeFolders)
{
    g_pref->PutString("deletetemp", "1", "DVDConfig");
    m_worker.SetDstInfo(kChooseFolder, Dvd().c_str());
    Run([](CProgressDialog& dialog) {
        wxtest::WaitFor([&] { return dialog.ShowsFailure(); });
        wxtest::Press(dialog.ExitButton());
    });
    m_dialog.reset();
    EXPECT_FALSE(fs::exists(m_dir / "root/temp"));
    EXPECT_FALSE(fs::exists(m_dir / "root/dvd"));
}

// The dialog during a run and after success, as a user sees it.
class ScreenshotGenerationRun : public GenerationRun
{
};

TEST_F(ScreenshotGenerationRun, ProgressDialog)
{
    std::string const out = m_dir / "out";
    fs::create_directories(out);
    m_worker.SetDstInfo(kChooseFolder, out.c_str());
    Fill({"b.mp4"}, out);
    Run([&](CProgressDialog& dialog) {
        // The converter is held while the picture is taken, so the run is caught mid-way
        // however fast the machine.
        std::vector<pid_t> held;
        wxtest::WaitFor(
            [&] {
                for (auto const& [pid, name] : Descendants())
                    if (name == "ffmpeg" && kill(pid, SIGSTOP) == 0) held.push_back(pid);
                return !held.empty() || !dialog.Working();
            },
            kRunLimitMs);
        wxtest::WaitFor([&] { return dialog.TimeLabel()->GetLabel() != DiscText(30123); });
        wxtest::Pump();
        EXPECT_FALSE(wxtest::SaveScreenshot(&dialog, "progress_running").empty());
        for (pid_t pid : held)
            kill(pid, SIGCONT);
        wxtest::WaitFor([&] { return !dialog.Working(); }, kRunLimitMs);
        wxtest::Pump();
        EXPECT_FALSE(wxtest::SaveScreenshot(&dialog, "progress_done").empty());
        wxtest::Press(dialog.ExitButton());
    });
}

} // namespace
