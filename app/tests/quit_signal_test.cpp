// The program told to end: a quit signal ends it within a second whatever is on screen (its own
// question, the toolkit's boxes, a chooser) with no input event, with the signal's exit status;
// a stop that keeps its loop running gets its time. In the middle of a conversion SIGTERM stops
// the run as Cancel does and ends the program; SIGKILL ends it outright. Either way no tool runs
// on. In the middle of an image job or a burn to a pseudo-drive, the file keeps what it held and
// no partial file is left. A copy of this test program plays each scene in the program's own main
// loop; the test signals that copy.
#include "AButton.h"
#include "App.h"
#include "BurnDialog.h"
#include "ChildProcess.h"
#include "Choosers.h"
#include "Heartbeat.h"
#include "Language.h"
#include "MainDialog.h"
#include "MusicLengthJob.h"
#include "MessageBox.h"
#include "PrivateTemp.h"
#include "Prompter.h"
#include "QuitSignals.h"
#include "ROZUderConfig.h"
#include "ROZUderWorker.h"
#include "app_fixture.h"
#include "main_dialog_view.h"
#include "media.h"
#include "modal_script.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kDriverVariable[] = "PALODREM_QUIT_DRIVER"; // the scene the copy plays
constexpr char kConvertScene[] = "convert";
constexpr char kImageScene[] = "image job";
constexpr char kDriveScene[] = "pseudo-drive burn";
constexpr char kCountScene[] = "raw stream count";
constexpr char kTrialScene[] = "trial coding";
constexpr char kMusicScene[] = "music measure";
constexpr char kSlowStopScene[] = "slow stop";
constexpr char kWaitedStopScene[] = "waited stop";
constexpr char kTargetVariable[] = "PALODREM_QUIT_TARGET"; // the file the disc job writes, or is added
constexpr char kHeldVariable[] = "PALODREM_QUIT_HELD";     // made once genisoimage is held
// Longer than the quiet time after which a quit signal ends the program whatever happens.
constexpr auto kSlowStop = 6s;

class Answers : public CPrompter
{
  public:
    wxArrayString files;
    wxString folder, image;
    wxArrayString ChooseFiles(wxWindow*, wxString const&, wxString const&) override { return files; }
    wxString ChooseFolder(wxWindow*, wxString const&) override { return folder; }
    wxString ChooseSaveName(wxWindow*, wxString const&, wxString const&, wxString const&) override
    {
        return image;
    }
    bool AskYesNo(wxWindow*, wxString const&) override { return true; }
    void ShowMessage(wxWindow*, wxString const&, wxString const&) override {}
};

// The children of this process (of all its threads) but the server of its display.
std::vector<pid_t> Children()
{
    std::vector<pid_t> list;
    for (auto const& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        for (pid_t child; in >> child;)
            if (child != wxtest::DisplayServer()) list.push_back(child);
    }
    return list;
}

bool RunsCtt()
{
    for (pid_t child : Children()) {
        std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "ctt") return true;
    }
    return false;
}

// The regular files under folder but the marks of the folders the program made.
std::vector<std::string> FilesUnder(std::string const& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file() && it->path().filename() != ".palodrem-made") files.push_back(it->path());
    return files;
}

// The partial files of the disc engine in folder.
std::vector<std::string> PartialsIn(std::string const& folder)
{
    std::vector<std::string> names;
    for (std::string const& name : testsupport::list_folder(folder))
        if (name.rfind(".dvdinformation-", 0) == 0) names.push_back(name);
    return names;
}

// Every tool and the engine of the copy are ended, and reaped here: none is left (waited for as
// long as no busy machine takes to end them).
std::vector<pid_t> ToolsLeft()
{
    auto const limit = std::chrono::steady_clock::now() + 30s;
    std::vector<pid_t> left;
    for (;;) {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        left = Children();
        if (left.empty() || std::chrono::steady_clock::now() > limit) break;
        std::this_thread::sleep_for(10ms);
    }
    for (pid_t child : left)
        ::kill(child, SIGKILL);
    return left;
}

void Say(std::string const& line)
{
    std::string const text = line + "\n";
    (void)!::write(STDOUT_FILENO, text.data(), text.size());
}

// The main window of a bundle with every tool, with the quit signal's handling.
CMainDialog* StartWithTools(AppBundle& bundle, Answers& answers)
{
    for (char const* tool : {"ctt", "dvdmaker", "dvdmux", "dvdencoder", "dvdcompress", "dvdburner",
                             "extractpic", "dvdinformation"})
        bundle.LinkTool(tool);
    CMainDialog* window = bundle.Start();
    window->SetPrompter(&answers);
    app_WatchQuitSignals([](int) { app_QuitOnSignal(); });
    EXPECT_TRUE(wxtest::ShowAndWait(window));
    return window;
}

void AddTitle(CMainDialog* window, Answers& answers, std::string const& file)
{
    answers.files = wxArrayString(1, wxString::FromUTF8(file));
    wxtest::Press(View(window).AddFileButton());
    ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsAddingTitles(); }, 60000));
}

// Chooses the destination entry (the chooser it opens answers from answers).
void ChooseDestination(CMainDialog* window, int index)
{
    ASSERT_NE(index, wxNOT_FOUND);
    View(window).DstBox()->SetSelection(index);
    wxCommandEvent choose(wxEVT_COMBOBOX, ID_COMBO_DST);
    choose.SetInt(index);
    window->GetEventHandler()->ProcessEvent(choose);
}

// What the copy does once its window is gone: says so, and ends as the program does then.
[[noreturn]] void Ended()
{
    Say("ended");
    std::fflush(nullptr);
    ::_exit(0);
}

// A run through the main window, told on standard output once ctt converts.
void ConvertUntilTheSignal()
{
    testsupport::TempDir dir;
    AppBundle bundle("English");
    ASSERT_TRUE(testsupport::make_clip(dir / "long.mp4", testsupport::Clip().lasting(120).sized("160x120")));
    Answers answers;
    CMainDialog* window = StartWithTools(bundle, answers);
    AddTitle(window, answers, dir / "long.mp4");
    View(window).DiscNameText()->SetValue("Quit");
    answers.folder = wxString::FromUTF8(dir.path());
    ChooseDestination(window, View(window).DstBox()->FindString(g_language->GetString(txt::kFolderEntry), true));

    wxtest::ModalScript script;
    script.Add(wxtest::ShowAndAct([&](wxDialog*) {
        ASSERT_TRUE(wxtest::WaitFor(RunsCtt, 120000));
        Say("work " + CROZUderConfig::g_config.GetTempDirectory());
        Say("converting");
    }));
    wxWeakRef<CMainDialog> alive(window);
    wxtest::Press(View(window).BurnButton());
    ASSERT_TRUE(wxtest::WaitFor([&] { return !alive; }, 120000)) << "the window stayed";
    Ended();
}

// Waits until the disc job's genisoimage is held, its partial file made, and says so.
void SayOnceHeld()
{
    std::string const held = std::getenv(kHeldVariable);
    ASSERT_TRUE(wxtest::WaitFor([&] { return fs::exists(held); }, 240000)) << "the job never wrote";
    Say("writing");
}

void ClickIn(wxWindow* control)
{
    wxCommandEvent click(wxEVT_BUTTON, control->GetId());
    click.SetEventObject(control);
    control->GetParent()->ProcessWindowEvent(click);
}

// A disc job into the file the test named: a run of one short title into that image, or the
// burn menu's burn of a DVD folder to that pseudo-drive; told once the job writes.
void DiscJobUntilTheSignal(bool image)
{
    testsupport::TempDir dir;
    AppBundle bundle("English");
    Answers answers;
    CMainDialog* window = StartWithTools(bundle, answers);
    wxWeakRef<CMainDialog> alive(window);
    wxtest::ModalScript script;
    if (image) {
        ASSERT_TRUE(testsupport::make_clip(dir / "short.mp4", testsupport::Clip().lasting(1).sized("160x120")));
        AddTitle(window, answers, dir / "short.mp4");
        View(window).DiscNameText()->SetValue("My DVD");
        answers.image = wxString::FromUTF8(std::getenv(kTargetVariable));
        // It is replaced: yes.
        ChooseDestination(window, View(window).DstBox()->FindString(g_language->GetString(txt::kImageEntry), true));
        script.Add(wxtest::ShowAndAct([](wxDialog*) { SayOnceHeld(); }));
        wxtest::Press(View(window).BurnButton());
    } else {
        View(window).Worker()->WaitHelpers(); // the start's drive scan found the pseudo-drive
        wxtest::Pump();
        ChooseDestination(window, 0); // the writer, as the burn uses the window's
        std::string const folder = dir / "dvd";
        ASSERT_TRUE(testsupport::make_dvd_folder(folder, {2}));
        vesk_SetChooserHook([folder](ChooserRequest const&) { return wxString::FromUTF8(folder); });
        script.Add(wxtest::ShowAndAct([](wxDialog* dialog) {
            auto* burn = dynamic_cast<CBurnDialogBase*>(dialog);
            ASSERT_NE(nullptr, burn);
            ClickIn(burn->ChooseButton());
            ClickIn(burn->StartButton());
            SayOnceHeld();
        }));
        script.Answer(wxID_YES); // burn the disc in the drive
        wxCommandEvent item(wxEVT_MENU, ID_MENU_BURNFOLDER);
        window->GetEventHandler()->ProcessEvent(item);
    }
    ASSERT_TRUE(wxtest::WaitFor([&] { return !alive; }, 120000)) << "the window stayed";
    Ended();
}

std::atomic<bool> g_trialHeld{false};

// Holds the trial coding at its first ask whether to stop until it is told to, at most a minute.
void HoldTheTrialUntilStopped(std::atomic<bool> const* stop)
{
    if (!stop) return;
    g_trialHeld = true;
    auto const limit = std::chrono::steady_clock::now() + 1min;
    while (!stop->load() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(1ms);
}

// The test's file being added, told once its long raw stream's count runs (the file open twice:
// the picture's handle and the count's) or once its trial coding is held; the program's signal
// handling ends the loop.
void AddUntilTheSignal(bool trial)
{
    std::string const file = std::getenv(kTargetVariable);
    AppBundle bundle;
    bundle.LinkTool("extractpic");
    bundle.LinkTool("dvdinformation");
    app_WatchQuitSignals([](int) { app_QuitOnSignal(); });
    if (trial) dvdSimpleProject::SetTrialCheckHook(HoldTheTrialUntilStopped);
    CMainDialog* window = bundle.Start();
    ASSERT_TRUE(wxtest::ShowAndWait(window));
    window->StartAddingTitles(wxArrayString(1, wxString::FromUTF8(file)));
    if (trial) {
        ASSERT_TRUE(wxtest::WaitFor([] { return g_trialHeld.load(); }, 60000)) << "no trial was seen";
        Say("measuring");
    } else {
        ASSERT_TRUE(wxtest::WaitFor([&] { return testsupport::open_descriptors_on(file) == 2; }, 60000))
            << "the count was over before it was seen";
        Say("counting");
    }
    wxTheApp->OnRun();
    // As wxEntry ends: the windows still waiting for deletion go, their destructors run.
    wxTheApp->CleanUp();
    std::fflush(nullptr);
    ::_exit(128 + app_QuitSignal());
}

std::atomic<bool> g_musicHeld{false};

// Holds the music's measure at its first ask whether to stop, as a read of a stalled file system
// would, for a minute whatever it is told.
void HoldTheMusicMeasure()
{
    if (g_musicHeld.exchange(true)) return;
    std::this_thread::sleep_for(1min);
}

// The test's file measured as the menu's music, told once the measure is held; the program's
// signal handling ends the loop.
void MeasureMusicUntilTheSignal()
{
    AppBundle bundle;
    bundle.LinkTool("dvdinformation");
    app_WatchQuitSignals([](int) { app_QuitOnSignal(); });
    CMusicLengthJob::SetStopCheckHook(HoldTheMusicMeasure);
    CMainDialog* window = bundle.Start();
    ASSERT_TRUE(wxtest::ShowAndWait(window));
    View(window).MusicOn() = true;
    View(window).MusicPath() = wxString::FromUTF8(std::getenv(kTargetVariable));
    window->MenuMusicMilliseconds();
    ASSERT_TRUE(wxtest::WaitFor([] { return g_musicHeld.load(); }, 60000)) << "no measure was seen";
    GetPrivateTempDir(); // made, as a measure of the menu's page makes it
    Say("measuring music");
    wxTheApp->OnRun();
    app_EndUnfinishedWork(0); // as the program's end: the measure is held past its wait
    wxTheApp->CleanUp();
    std::fflush(nullptr);
    ::_exit(128 + app_QuitSignal());
}

// Opens the scene's dialog over the window; returns once it has been answered.
void OpenScene(std::string const& scene, CMainDialog* window)
{
    if (scene == "question") {
        vesk_ShowMessageBox(window, "Go on?", "", wxYES_NO);
    } else if (scene == "logged error") {
        wxLogError("Failed to load image from file \"%s\".", "menu.jpg");
        wxLog::FlushActive();
    } else if (scene == "assertion") {
        wxTheApp->OnAssertFailure(wxT(__FILE__), __LINE__, wxT("OpenScene"), wxT("painted"),
                                  wxT("not painted"));
    } else if (scene == "chooser") {
        CPrompter().ChooseFiles(window, "Titles", "*.mp4"); // as the Add command asks
    } else if (scene == "error over a chooser") {
        // A chooser of no window of the program's, and a box over it.
        window->CallAfter([] { OpenScene("logged error", nullptr); });
        CPrompter().ChooseFolder(nullptr, "Folder");
    } else if (scene == "question over a chooser") {
        // Two loops of the toolkit's own, neither the window's.
        window->CallAfter([] { vesk_ShowMessageBox(nullptr, "Go on?", "", wxYES_NO); });
        CPrompter().ChooseFolder(nullptr, "Folder");
    } else if (scene == "stuck") {
        // A call that never returns: nothing on the GUI thread can end the program.
        for (;;)
            ::pause();
    } else if (scene == "context menu") {
        wxtest::SendMouse(window, wxEVT_RIGHT_DOWN, wxPoint(5, 5)); // over the title list
    } else if (scene == "menu bar menu") {
        wxMenuBar* bar = window->GetMenuBar();
        wxtest::ClickAt(bar, wxPoint(10, bar->GetSize().y / 2));
    }
}

// Runs the event loop until it has had nothing to do but idle processing for a while.
void WaitUntilQuiet()
{
    constexpr auto kQuiet = 300ms;
    struct LastEvent : wxEventFilter {
        std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
        int FilterEvent(wxEvent& event) override
        {
            if (event.GetEventType() != wxEVT_IDLE && event.GetEventType() != wxEVT_UPDATE_UI)
                at = std::chrono::steady_clock::now();
            return Event_Skip;
        }
    } last;
    wxEvtHandler::AddFilter(&last);
    wxtest::WaitFor([&] { return std::chrono::steady_clock::now() - last.at > kQuiet; }, 30000);
    wxEvtHandler::RemoveFilter(&last);
}

// The scene over the main window in the program's own main loop, which nothing else pumps; the
// program's signal handling ends it, and with it the loop.
void PlayUntilTheSignal(std::string const& scene)
{
    AppBundle bundle;
    bundle.LinkTool("dvdinformation"); // the drive scan of the start, as the program runs it
    if (scene == kSlowStopScene) {
        // A stop whose clean-up takes its time while the loop runs, then the program's own end.
        app_WatchQuitSignals([](int) {
            static wxTimer cleanUp;
            cleanUp.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
                Say("cleaned");
                app_QuitOnSignal();
            });
            cleanUp.StartOnce(static_cast<int>(std::chrono::milliseconds(kSlowStop).count()));
        });
    } else if (scene == kWaitedStopScene) {
        // The GUI thread waits for a clean-up on another thread, which beats as it goes (as work
        // files removed and children reaped do), then the program's own end.
        app_WatchQuitSignals([](int) {
            std::thread cleanUp([] {
                for (auto const end = std::chrono::steady_clock::now() + kSlowStop;
                     std::chrono::steady_clock::now() < end;) {
                    heartbeat_Beat();
                    std::this_thread::sleep_for(100ms); // a file's removal
                }
            });
            cleanUp.join();
            Say("cleaned");
            app_QuitOnSignal();
        });
    } else {
        app_WatchQuitSignals([](int) { app_QuitOnSignal(); });
    }
    CMainDialog* window = bundle.Start();
    ASSERT_TRUE(wxtest::ShowAndWait(window));
    // The start's drive scan over and its last paints done: nothing is left that would wake the
    // loop, as on an idle display.
    View(window).Worker()->WaitHelpers();
    WaitUntilQuiet();
    window->CallAfter([scene, window] {
        Say("looping");
        OpenScene(scene, window);
    });
    wxTheApp->OnRun(); // as wxEntry runs it: the last window's end ends the loop
    std::fflush(nullptr);
    ::_exit(128 + app_QuitSignal()); // as the program's main returns
}

} // namespace

// What the copy runs.
TEST(QuitSignalDriver, PlaysTheSceneUntilTheSignal)
{
    char const* scene = std::getenv(kDriverVariable);
    if (!scene) GTEST_SKIP() << "run by QuitSignal tests";
    if (std::string(scene) == kConvertScene)
        ConvertUntilTheSignal();
    else if (std::string(scene) == kImageScene || std::string(scene) == kDriveScene)
        DiscJobUntilTheSignal(std::string(scene) == kImageScene);
    else if (std::string(scene) == kCountScene || std::string(scene) == kTrialScene)
        AddUntilTheSignal(std::string(scene) == kTrialScene);
    else if (std::string(scene) == kMusicScene)
        MeasureMusicUntilTheSignal();
    else
        PlayUntilTheSignal(scene);
}

namespace
{

// The copy playing the scene, its standard output read through `out`; environment: "NAME=value"
// entries it has besides.
pid_t StartCopy(std::string const& scene, int& out, std::vector<std::string> environment = {})
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return -1;
    environment.push_back(std::string(kDriverVariable) + "=" + scene);
    // A copy ended by a signal leaves its home and bundle behind: they go with this folder.
    static testsupport::TempDir const copies("palodrem-copies");
    environment.push_back("TMPDIR=" + copies.path());
    SpawnOptions options;
    options.environment = environment;
    pid_t const copy = SpawnChild({fs::read_symlink("/proc/self/exe"),
                                   "--gtest_filter=QuitSignalDriver.PlaysTheSceneUntilTheSignal"},
                                  ChildStreams{-1, pipe[1], -1}, options);
    ::close(pipe[1]);
    out = pipe[0];
    return copy;
}

// Reads `out` into `text` until it holds `line`; false when the copy closed it or `limit` passed.
bool ReadUntil(int out, std::string& text, std::string const& line, std::chrono::seconds limit)
{
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while (text.find(line + "\n") == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd ready{out, POLLIN, 0};
        if (::poll(&ready, 1, 1000) != 1) continue;
        char buffer[512];
        ssize_t const got = ::read(out, buffer, sizeof buffer);
        if (got <= 0) return false;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

// What the copy writes to `out` until it closes it; closes `out`.
std::string ReadToTheEnd(int out)
{
    std::string rest;
    char buffer[512];
    for (ssize_t got; (got = ::read(out, buffer, sizeof buffer)) > 0;)
        rest.append(buffer, static_cast<std::size_t>(got));
    ::close(out);
    return rest;
}

struct Scene {
    char const* name;
    int signal;
    std::size_t windows;           // the copy's windows on screen once the scene is up
    std::chrono::milliseconds limit = kQuitWithin; // for the end after the signal
    char const* said = nullptr;    // a line the copy says after the signal, before its end
};

std::string SignalName(int sig)
{
    switch (sig) {
    case SIGTERM:
        return "Term";
    case SIGINT:
        return "Int";
    case SIGHUP:
        return "Hup";
    default:
        return std::to_string(sig);
    }
}

void PrintTo(Scene const& scene, std::ostream* out)
{
    *out << scene.name << ", " << SignalName(scene.signal);
}

class QuitSignalOver : public ::testing::TestWithParam<Scene>
{
};

} // namespace

TEST_P(QuitSignalOver, EndsTheProgramInTimeWithTheSignalsStatus)
{
    Scene const& scene = GetParam();
    int out = -1;
    pid_t const copy = StartCopy(scene.name, out);
    ASSERT_GT(copy, 0);
    std::string text;
    bool up = ReadUntil(out, text, "looping", std::chrono::seconds(120));
    auto const deadline = std::chrono::steady_clock::now() + 60s;
    while (up && wxtest::ShownWindowsOf(copy).size() < scene.windows) {
        if (std::chrono::steady_clock::now() > deadline) up = false;
        std::this_thread::sleep_for(20ms);
    }
    if (!up) {
        ::close(out);
        ::kill(copy, SIGKILL);
        WaitChildWithin(copy, 10s);
        FAIL() << "the scene did not come up: " << text;
    }

    // No input event comes: the signal alone has to end the program.
    testsupport::SignalledEnd const end =
        testsupport::signal_and_time_end(copy, scene.signal, kQuitWaitLimit);
    std::optional<int> const status = end.status; // else killed and reaped
    std::string const said = ReadToTheEnd(out);
    if (!status) FAIL() << "the program did not end";
    EXPECT_LT(end.own(), scene.limit) << end.figures();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + scene.signal) << *status;
    if (scene.said) {
        EXPECT_NE(std::string::npos, said.find(std::string(scene.said) + "\n")) << "cut short: " << said;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, QuitSignalOver,
    ::testing::Values(Scene{"idle", SIGTERM, 1}, Scene{"idle", SIGHUP, 1}, Scene{"question", SIGINT, 2},
                      Scene{"logged error", SIGTERM, 2}, Scene{"assertion", SIGTERM, 2},
                      Scene{"chooser", SIGHUP, 2}, Scene{"error over a chooser", SIGTERM, 3},
                      Scene{"question over a chooser", SIGTERM, 3}, Scene{"context menu", SIGTERM, 2},
                      Scene{"menu bar menu", SIGINT, 2},
                      // The end at the latest, a few seconds after the signal.
                      Scene{"stuck", SIGHUP, 1, 7s},
                      // A stop that keeps the loop running, or a clean-up the loop waits for
                      // that beats, ends as it goes, past those seconds.
                      Scene{kSlowStopScene, SIGTERM, 1, kSlowStop + 4s, "cleaned"},
                      Scene{kWaitedStopScene, SIGTERM, 1, kSlowStop + 4s, "cleaned"}),
    [](auto const& info) {
        std::string name = std::string(info.param.name) + "_" + SignalName(info.param.signal);
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

class QuitSignal : public ::testing::TestWithParam<int>
{
};

TEST_P(QuitSignal, DuringAConversionLeavesNoToolRunning)
{
    int const sig = GetParam();
    // Orphaned tools come to this process, so that their end can be seen.
    ASSERT_EQ(0, ::prctl(PR_SET_CHILD_SUBREAPER, 1));
    int out = -1;
    pid_t const driver = StartCopy(kConvertScene, out);
    ASSERT_GT(driver, 0);

    std::string text, work;
    ASSERT_TRUE(ReadUntil(out, text, "converting", std::chrono::seconds(300))) << text;
    std::size_t const at = text.find("work ");
    ASSERT_NE(at, std::string::npos);
    work = text.substr(at + 5, text.find('\n', at) - at - 5);

    testsupport::SignalledEnd const end = testsupport::signal_and_time_end(driver, sig, kQuitWaitLimit);
    std::optional<int> const status = end.status;
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_LT(end.own(), kQuitWithin) << end.figures();
    if (sig == SIGKILL) {
        EXPECT_TRUE(WIFSIGNALED(*status));
        ::close(out);
    } else {
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        EXPECT_NE(ReadToTheEnd(out).find("ended"), std::string::npos) << "the window did not close";
    }

    std::vector<pid_t> const left = ToolsLeft();
    EXPECT_TRUE(left.empty()) << left.size() << " tools outlived the program";
    if (sig == SIGTERM) {
        EXPECT_EQ(std::vector<std::string>{}, FilesUnder(work)) << "the run's files stayed";
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGTERM, SIGKILL),
                         [](auto const& info) { return info.param == SIGTERM ? "Term" : "Kill"; });

namespace
{

// SIGTERM while the file is added, once what the scene waits for has been said; the program's end
// after the signal.
void EndsWithinASecondOfTheSignal(char const* scene, std::string const& file, char const* said,
                                  std::vector<std::string> environment = {})
{
    int out = -1;
    environment.push_back(std::string(kTargetVariable) + "=" + file);
    pid_t const copy = StartCopy(scene, out, environment);
    ASSERT_GT(copy, 0);
    std::string text;
    if (!ReadUntil(out, text, said, std::chrono::seconds(120))) {
        ::close(out);
        ::kill(copy, SIGKILL);
        WaitChildWithin(copy, 10s);
        FAIL() << "not seen: " << said << ": " << text;
    }
    testsupport::SignalledEnd const end = testsupport::signal_and_time_end(copy, SIGTERM, kQuitWaitLimit);
    std::optional<int> const status = end.status;
    ::close(out);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_LT(end.own(), kQuitWithin) << end.figures();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGTERM) << *status;
}

} // namespace

// SIGTERM while a raw stream is being added and its pictures counted: the count stops and the
// program ends within a second (a tenth of one on a loaded machine), where waiting for the rest of
// the count took seconds.
TEST(QuitSignalDuringAnAdd, EndsTheCountOfARawStreamAndTheProgramWithinASecond)
{
    testsupport::TempDir dir;
    std::string const raw = dir / "long.h264";
    ASSERT_TRUE(testsupport::make_long_raw_stream(raw, 40));
    EndsWithinASecondOfTheSignal(kCountScene, raw, "counting");
}

// SIGTERM while a clip's trial coding runs for its estimate (held until it is told to stop): the
// trial stops and the program ends within a second.
TEST(QuitSignalDuringAnAdd, EndsTheTrialCodingAndTheProgramWithinASecond)
{
    testsupport::TempDir dir;
    std::string const clip = dir / "clip.mp4";
    ASSERT_TRUE(testsupport::make_clip(clip, testsupport::Clip().lasting(2)));
    EndsWithinASecondOfTheSignal(kTrialScene, clip, "measuring");
}

// SIGTERM while the menu music's measure is held in a read (as on a stalled file system): the
// window closes without waiting for it, and the program ends within a second with the signal's
// status without running its clean-up under the measure, its private folders removed.
TEST(QuitSignalDuringAMeasure, EndsTheProgramWithinASecondWhileTheMusicMeasureWaits)
{
    testsupport::TempDir dir;
    std::string const song = dir / "song.wav";
    ASSERT_TRUE(testsupport::make_silence(song, 2));
    fs::path const runtime = dir / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    EndsWithinASecondOfTheSignal(kMusicScene, song, "measuring music",
                                 {"XDG_RUNTIME_DIR=" + runtime.string()});
    std::vector<std::string> left;
    std::error_code none;
    for (fs::path const& folder : {runtime, runtime / "palodrem"})
        for (fs::directory_entry const& entry : fs::directory_iterator(folder, none))
            if (entry.path() != runtime / "palodrem" && entry.path().filename() != "exchange.lock")
                left.push_back(entry.path());
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
}

namespace
{

class QuitDuringADiscJob : public ::testing::TestWithParam<char const*>
{
};

} // namespace

// SIGTERM while the disc engine writes the image or the pseudo-drive's file (its genisoimage held
// once it has written a little): the program ends within its second, the file keeps what it held,
// and no partial file is left beside it.
TEST_P(QuitDuringADiscJob, LeavesTheFileAsItWasAndNoPartialFile)
{
    bool const image = std::string(GetParam()) == kImageScene;
    ASSERT_EQ(0, ::prctl(PR_SET_CHILD_SUBREAPER, 1));
    testsupport::TempDir dir;
    std::string const target = dir / (image ? "My DVD.iso" : "disc.img"), held = dir / "held";
    testsupport::write_file(target, "OLD\n");
    std::string const genisoimage = FindProgram("genisoimage");
    ASSERT_NE("", genisoimage);
    fs::create_directory(dir / "bin");
    testsupport::write_file(dir / "bin/genisoimage",
                            "#!/bin/sh\n"
                            "case \" $* \" in *\" -print-size \"*) exec '" + genisoimage + "' \"$@\";; esac\n"
                            "'" + genisoimage + "' \"$@\" | head -c 65536\n"
                            ": > '" + held + "'\n"
                            "exec sleep 600\n");
    fs::permissions(dir / "bin/genisoimage", fs::perms::owner_all);
    std::vector<std::string> environment = {std::string(kTargetVariable) + "=" + target,
                                            std::string(kHeldVariable) + "=" + held,
                                            "PATH=" + dir / "bin" + ":" + std::getenv("PATH")};
    if (!image) environment.push_back("PALODREM_PSEUDO_DRIVES=" + target);
    int out = -1;
    pid_t const copy = StartCopy(GetParam(), out, environment);
    ASSERT_GT(copy, 0);
    std::string text;
    bool const writing = ReadUntil(out, text, "writing", std::chrono::seconds(300));
    if (!writing) {
        ::kill(copy, SIGKILL);
        WaitChildWithin(copy, 10s);
        ToolsLeft();
        ::close(out);
        FAIL() << text;
    }
    EXPECT_EQ(1u, PartialsIn(dir.path()).size());

    testsupport::SignalledEnd const end = testsupport::signal_and_time_end(copy, SIGTERM, kQuitWaitLimit);
    std::optional<int> const status = end.status;
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_LT(end.own(), kQuitWithin) << end.figures();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_NE(std::string::npos, ReadToTheEnd(out).find("ended")) << "the window did not close";
    EXPECT_EQ(std::vector<pid_t>{}, ToolsLeft()) << "tools outlived the program";
    EXPECT_EQ("OLD\n", testsupport::read_file(target));
    EXPECT_EQ(std::vector<std::string>{}, PartialsIn(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitDuringADiscJob, ::testing::Values(kImageScene, kDriveScene),
                         [](auto const& info) {
                             return std::string(info.param) == kImageScene ? "ImageJob" : "PseudoDriveBurn";
                         });

namespace
{

// Caught from the start (before the toolkit and the instance lock), a quit signal waits for the
// GUI loop instead of ending the program as it comes; a start that ends at once lets them end it.
TEST(QuitSignalsCaught, BeforeTheLoopASignalIsKeptForIt)
{
    auto inChild = [](auto&& body) {
        pid_t const pid = ::fork();
        if (pid == 0) ::_exit(body());
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    };
    int const kept = inChild([] {
        app_CatchQuitSignals();
        ::raise(SIGTERM);
        return app_QuitSignal() == SIGTERM ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(kept) && WEXITSTATUS(kept) == 0) << kept;
    int const dropped = inChild([] {
        app_CatchQuitSignals();
        ::raise(SIGTERM);
        app_DropQuitSignals(); // the one that came ends it now
        return 0;
    });
    EXPECT_TRUE(WIFSIGNALED(dropped) && WTERMSIG(dropped) == SIGTERM) << dropped;
}

} // namespace
