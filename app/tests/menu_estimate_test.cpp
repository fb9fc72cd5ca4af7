// The main window counts the menu's cost: the capacity bar's figure holds the menu chosen (its
// pages, its music and the picture a page holds to the music's end, measured off the GUI thread)
// beside the titles, "No Menu" takes it away, and the burn command refuses a menu that cannot be
// made before anything runs, naming its music. Readers: the size of the VIDEO_TS.VOB a run made,
// and the menu encoder's process as a stub in its place notes it.
#include "AButton.h"
#include "AppPref.h"
#include "Language.h"
#include "MainDialog.h"
#include "MusicLengthJob.h"
#include "ROZUderConfig.h"
#include "TextIds.h"
#include "app_fixture.h"
#include "main_dialog_view.h"
#include "media.h"
#include "menu_fixtures.h"
#include "modal_script.h"
#include "ProgressDialog.h"
#include "Prompter.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;
using wxtest::Press;
constexpr double kUnitBytes = 1073741824.0 / 1000.0;  // the window's "MB"
constexpr int kSongSeconds = 7200;                    // a song of two hours
constexpr double kSoundBytesPerSecond = 192000 / 8.0; // the menu's AC-3

class FilePrompter : public CPrompter
{
  public:
    wxArrayString files;
    wxString folder;
    wxArrayString ChooseFiles(wxWindow*, wxString const&, wxString const&) override { return files; }
    wxString ChooseFolder(wxWindow*, wxString const&) override { return folder; }
    bool AskYesNo(wxWindow*, wxString const&) override { return true; }
    void ShowMessage(wxWindow*, wxString const&, wxString const&) override {}
};

// The menu encoder in the bundle becomes a stub that writes its process id into `started` and
// runs the real encoder once `release` exists.
void HoldBundlesEncoder(AppBundle& bundle, std::string const& started, std::string const& release)
{
    fs::path const tool = fs::path(bundle.exePath()).parent_path() / "dvdencoder";
    fs::remove(tool);
    testsupport::write_file(tool, "#!/bin/sh\necho $$ > '" + started + "'\nwhile [ ! -e '" + release +
                                      "' ]; do sleep 0.05; done\nexec '" PALODREM_TEST_BUNDLE_DIR
                                      "/Contents/MacOS/dvdencoder' \"$@\"\n");
    chmod(tool.c_str(), 0700);
}

class MenuEstimate : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (char const* tool : {"ctt", "dvdmaker", "dvdmux", "dvdencoder", "dvdcompress", "dvdburner",
                                 "extractpic", "dvdinformation"})
            bundle.LinkTool(tool);
        ASSERT_TRUE(testsupport::make_clip(dir / "clip.mp4", testsupport::Clip().lasting(2).with_sound()));
        // ffmpeg -f lavfi -i sine=frequency=330:sample_rate=8000:duration=7200 -c:a pcm_u8 song.wav
        ASSERT_TRUE(testsupport::run_ffmpeg(
            {"-f", "lavfi", "-i",
             "sine=frequency=330:sample_rate=8000:duration=" + std::to_string(kSongSeconds), "-c:a", "pcm_u8",
             dir / "song.wav"}));
        // A template of one video button a page.
        fs::create_directory(dir / "template");
        menu_test::WriteTemplate(dir / "template", 1, true);
        window = bundle.Start();
        window->SetPrompter(&prompter);
        g_pref->PutString("videoformat", "PAL", "DVDConfig"); // the template's standard
        wxtest::ShowAndWait(window);
    }
    void TearDown() override
    {
        if (window) window->Destroy();
        wxtest::Pump();
    }
    // `rows` rows of the clip, added with the add button.
    void AddRows(int rows)
    {
        prompter.files.clear();
        for (int i = 0; i < rows; ++i) {
            std::string const copy = dir / ("clip" + std::to_string(i) + ".mp4");
            fs::copy_file(dir / "clip.mp4", copy, fs::copy_options::overwrite_existing);
            prompter.files.Add(wxString::FromUTF8(copy));
        }
        Press(View(window).AddFileButton());
        ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsAddingTitles(); }, 60000));
    }
    void ChooseMenu(bool on, bool music)
    {
        View(window).MenuOn() = on;
        View(window).TemplatePath() = wxString::FromUTF8(dir / "template");
        View(window).MusicOn() = music;
        View(window).MusicPath() = wxString::FromUTF8(dir / "song.wav");
    }

    // The destination box's folder entry, the chooser answering the test's folder, with a
    // volume of room without end: the run goes into its folder `name`.
    void ChooseFolder(wxString const& name)
    {
        window->SetFreeSpaceMeasure([&](std::string const&, unsigned long long& bytes) {
            bytes = ~0ull;
            return true;
        });
        View(window).DiscNameText()->SetValue(name);
        prompter.folder = wxString::FromUTF8(dir.path());
        int const index = View(window).DstBox()->FindString(g_language->GetString(txt::kFolderEntry), true);
        ASSERT_NE(index, wxNOT_FOUND);
        View(window).DstBox()->SetSelection(index);
        wxCommandEvent choose(wxEVT_COMBOBOX, ID_COMBO_DST);
        choose.SetInt(index);
        window->GetEventHandler()->ProcessEvent(choose);
    }
    void HoldEncoder() { HoldBundlesEncoder(bundle, Started(), Release()); }
    std::string Started() const { return dir / "encoder-started"; }
    std::string Release() const { return dir / "encoder-release"; }
    // Whether the bar's text says the menu is being measured, after its figure.
    bool BarSaysMeasuring()
    {
        wxString const text = window->CapacityText(window->DiscUnits());
        wxString const measuring = g_language->GetString(txt::kCapacityMeasuring);
        EXPECT_FALSE(measuring.empty());
        EXPECT_TRUE(text.StartsWith(wxString::Format("%dMB", int(window->DiscUnits())))) << text;
        return text.Contains(measuring);
    }
    // The menu's part of the bar's figure, in bytes.
    double MenuBytes() { return (window->DiscUnits() - View(window).TotalMB()) * kUnitBytes; }

    testsupport::TempDir dir;
    AppBundle bundle;
    CMainDialog* window = nullptr;
    FilePrompter prompter;
};

} // namespace

// The bar's figure: the titles alone with "No Menu"; with the menu of one page a title and the
// two-hour song, every page adds at least the song's sound; without the music the menu adds
// little. Three pages count three times what one does.
TEST_F(MenuEstimate, TheCapacityBarCountsTheMenusPagesAndMusic)
{
    AddRows(1);
    double const titles = View(window).TotalMB();
    ASSERT_GT(titles, 0);
    ChooseMenu(false, true);
    EXPECT_EQ(window->DiscUnits(), titles);
    // The song's length is counted off the GUI thread: the bar counts a silent menu until it came.
    ChooseMenu(true, true);
    EXPECT_LT((window->DiscUnits() - titles) * kUnitBytes, 2e6);
    ASSERT_TRUE(wxtest::WaitFor([&] { return window->MenuMusicMilliseconds() > 0; }, 30000));
    ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsMeasuringMenu(); }, 60000));
    double const onePage = window->DiscUnits() - titles;
    EXPECT_GE(onePage * kUnitBytes, kSongSeconds * kSoundBytesPerSecond);
    ChooseMenu(true, false);
    EXPECT_LT((window->DiscUnits() - titles) * kUnitBytes, 2e6);

    // The first of three pages shows its "next" button: its held picture is measured again.
    AddRows(2);
    ChooseMenu(true, true);
    window->DiscUnits();
    ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsMeasuringMenu(); }, 60000));
    EXPECT_NEAR(window->DiscUnits() - View(window).TotalMB(), 3 * onePage, 0.02 * 3 * onePage);
}

// A page of the forest template with a one-minute song: until the held picture is measured (the
// encoder held back meanwhile, the window's loop going on) the bar counts the most it takes; once
// measured, no less than what the run writes for the menu and close above it.
TEST_F(MenuEstimate, TheBarCountsTheHeldPictureAsMeasuredFromAboveWhatTheRunWrites)
{
    // ffmpeg -f lavfi -i sine=frequency=440:sample_rate=8000:duration=60 -c:a pcm_u8 minute.wav
    constexpr int kMinute = 60;
    ASSERT_TRUE(testsupport::run_ffmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=" + std::to_string(kMinute),
         "-c:a", "pcm_u8", dir / "minute.wav"}));
    AddRows(1);
    HoldEncoder();
    View(window).MenuOn() = true;
    View(window).TemplatePath() = wxString::FromUTF8(bundle.resources() + "/MenuTpl/menus/03_forest.menu");
    View(window).MusicOn() = true;
    View(window).MusicPath() = wxString::FromUTF8(dir / "minute.wav");
    window->DiscUnits();
    ASSERT_TRUE(wxtest::WaitFor([&] { return window->MenuMusicMilliseconds() > 0; }, 30000));
    double const before = MenuBytes();
    ASSERT_TRUE(wxtest::WaitFor([&] { return fs::exists(Started()); }, 30000));
    bool looped = false;
    window->CallAfter([&] { looped = true; });
    EXPECT_TRUE(wxtest::WaitFor([&] { return looped; }));
    EXPECT_EQ(window->MenuHeldPictureBytes(), 0u);
    EXPECT_EQ(MenuBytes(), before);
    EXPECT_GE(before, double(dvdSimpleProject::MenuPageBytes(0, kMinute * 1000, VIDEO_FORMAT_PAL)));
    EXPECT_TRUE(BarSaysMeasuring());

    testsupport::write_file(Release(), "");
    ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsMeasuringMenu(); }, 60000));
    double const estimate = MenuBytes();
    EXPECT_LT(estimate, before);
    EXPECT_FALSE(BarSaysMeasuring());

    ChooseFolder("Minute");
    wxtest::ModalScript script;
    script.Add(wxtest::ShowAndAct([](wxDialog* shown) {
        CProgressDialog* dialog = dynamic_cast<CProgressDialog*>(shown);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(wxtest::WaitFor([&] { return !dialog->Working(); }, 240000));
        EXPECT_TRUE(dialog->ShowsSuccess());
        Press(dialog->ExitButton());
    }));
    Press(View(window).BurnButton());
    ASSERT_EQ(script.Seen(), std::vector<std::string>{"[CProgressDialog]"});
    std::error_code error;
    double const made = double(fs::file_size(dir / "Minute/VIDEO_TS/VIDEO_TS.VOB", error));
    ASSERT_FALSE(error) << error.message();
    std::printf("[ figures  ] a still page, a %d s song: made %.0f bytes, estimated %.0f (%.0f before the "
                "measure)\n",
                kMinute, made, estimate, before);
    // Beside a short song the page's own second and the muxer's packs weigh more than beside a
    // long one.
    constexpr double kAboveShare = 1.25;
    EXPECT_GE(estimate, made);
    EXPECT_LE(estimate, made * kAboveShare);
}

// A silent page is measured too (its whole stream): the bar says so meanwhile, and Create pressed
// then hands the run's own measure back to the bar while the run goes on, which then counts less
// than the most and says no more that it measures.
TEST_F(MenuEstimate, TheRunHandsItsMeasureOfThePageBackToTheBar)
{
    AddRows(1);
    HoldEncoder();
    ChooseMenu(true, false);
    window->DiscUnits();
    ASSERT_TRUE(wxtest::WaitFor([&] { return fs::exists(Started()); }, 30000));
    double const before = MenuBytes();
    EXPECT_TRUE(BarSaysMeasuring());
    EXPECT_GE(before, double(dvdSimpleProject::MenuPageBytes(0, 0, VIDEO_FORMAT_PAL)));
    fs::remove(Started());

    ChooseFolder("Silent");
    wxtest::ModalScript script;
    script.Add(wxtest::ShowAndAct([&](wxDialog* shown) {
        CProgressDialog* dialog = dynamic_cast<CProgressDialog*>(shown);
        ASSERT_NE(dialog, nullptr);
        // The run's own measure, held back like the window's.
        EXPECT_TRUE(wxtest::WaitFor([&] { return fs::exists(Started()); }, 60000));
        EXPECT_TRUE(BarSaysMeasuring());
        EXPECT_EQ(MenuBytes(), before);
        testsupport::write_file(Release(), "");
        EXPECT_TRUE(wxtest::WaitFor([&] { return !window->IsMeasuringMenu(); }, 60000));
        EXPECT_FALSE(BarSaysMeasuring());
        EXPECT_LT(MenuBytes(), before);
        EXPECT_TRUE(wxtest::WaitFor([&] { return !dialog->Working(); }, 240000));
        EXPECT_TRUE(dialog->ShowsSuccess());
        Press(dialog->ExitButton());
    }));
    Press(View(window).BurnButton());
    ASSERT_EQ(script.Seen(), std::vector<std::string>{"[CProgressDialog]"});
    double const estimate = MenuBytes();
    std::error_code error;
    double const made = double(fs::file_size(dir / "Silent/VIDEO_TS/VIDEO_TS.VOB", error));
    ASSERT_FALSE(error) << error.message();
    std::printf("[ figures  ] a silent still page: made %.0f bytes, estimated %.0f (%.0f before the measure)\n",
                made, estimate, before);
    EXPECT_GE(estimate, made);
    EXPECT_FALSE(BarSaysMeasuring());
}

// Closing the window while the held picture is measured ends the encoder it runs, at once.
TEST_F(MenuEstimate, ClosingTheWindowStopsTheHeldPicturesMeasure)
{
    AddRows(1);
    HoldEncoder();
    ChooseMenu(true, true);
    window->DiscUnits();
    ASSERT_TRUE(wxtest::WaitFor([&] { return window->MenuMusicMilliseconds() > 0; }, 30000));
    window->DiscUnits();
    ASSERT_TRUE(
        wxtest::WaitFor([&] { return fs::exists(Started()) && fs::file_size(Started()) > 0; }, 30000));
    pid_t pid = 0;
    std::ifstream(Started()) >> pid;
    ASSERT_GT(pid, 0);
    testsupport::Stopwatch const start;
    window->Destroy();
    window = nullptr;
    wxtest::Pump();
    EXPECT_TRUE(wxtest::WaitFor([&] { return kill(pid, 0) != 0; }, 30000));
    testsupport::Took const took = start.took();
    EXPECT_LT(took.own(), std::chrono::seconds(3)) << took.figures();
}

// Ten pages of the two-hour song, their held picture measured: the burn command refuses the menu,
// naming the music, before any run (no progress dialog comes) and without running the encoder.
TEST_F(MenuEstimate, TheBurnCommandRefusesAMenuPastWhatADvdsMenusHold)
{
    AddRows(10);
    ChooseMenu(true, true);
    window->DiscUnits();
    ASSERT_TRUE(wxtest::WaitFor([&] { return window->MenuMusicMilliseconds() > 0; }, 30000));
    ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsMeasuringMenu(); }, 60000));
    ChooseFolder("Menu");
    HoldEncoder();
    testsupport::write_file(Release(), "");

    wxtest::ModalScript script;
    script.Answer(wxID_OK);
    Press(View(window).BurnButton());
    EXPECT_FALSE(fs::exists(Started()));
    ASSERT_EQ(script.Seen().size(), 1u) << ::testing::PrintToString(script.Seen());
    std::string const box = script.Seen()[0];
    EXPECT_EQ(
        box.rfind("The menu cannot be made with the music " + dir / "song.wav" + ": each of its 10 pages", 0),
        0u)
        << box;
    EXPECT_NE(box.find("more than the 1073 MB a DVD's menus may hold"), std::string::npos) << box;
}

// The same menu while its held picture is still being measured (the encoder held back): the burn
// command leaves the refusal to the run, which makes it before converting anything.
TEST_F(MenuEstimate, WhileTheHeldPictureIsMeasuredTheRunRefusesTheMenu)
{
    AddRows(10);
    HoldEncoder();
    ChooseMenu(true, true);
    window->DiscUnits();
    ASSERT_TRUE(wxtest::WaitFor([&] { return window->MenuMusicMilliseconds() > 0; }, 30000));
    window->DiscUnits();
    ASSERT_TRUE(wxtest::WaitFor([&] { return fs::exists(Started()); }, 30000));
    ChooseFolder("Menu");
    fs::path const converter = fs::path(bundle.exePath()).parent_path() / "ctt";
    fs::remove(converter);
    testsupport::write_script(converter, "touch '" + dir / "converted" + "'\nexit 3\n");

    wxtest::ModalScript script;
    script.Add(wxtest::ShowAndAct([&](wxDialog* shown) {
        CProgressDialog* dialog = dynamic_cast<CProgressDialog*>(shown);
        ASSERT_NE(dialog, nullptr);
        testsupport::write_file(Release(), "");
        EXPECT_TRUE(wxtest::WaitFor([&] { return dialog->ShowsFailure(); }, 120000));
        Press(dialog->ExitButton());
    }));
    script.Answer(wxID_OK); // the run's failure
    Press(View(window).BurnButton());
    ASSERT_EQ(script.Seen().size(), 2u) << ::testing::PrintToString(script.Seen());
    EXPECT_EQ(script.Seen()[0], "[CProgressDialog]");
    EXPECT_NE(script.Seen()[1].find("The menu cannot be made with the music " + dir / "song.wav"),
              std::string::npos)
        << script.Seen()[1];
    EXPECT_FALSE(fs::exists(dir / "converted"));
}

// A FIFO no writer opens and a device, named or through a link, as the music: the window neither
// waits for it nor reads it. The bar counts the menu as silent at once, and the window's loop
// goes on.
TEST_F(MenuEstimate, AMusicThatIsNoFileCountsAsSilenceAndNeverStopsTheWindow)
{
    AddRows(1);
    ChooseMenu(true, false);
    double const silent = window->DiscUnits();
    std::string const fifo = dir / "music.mp3";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, dir / "to-pipe.mp3");
    fs::create_symlink("/dev/urandom", dir / "urandom.mp3");
    for (std::string const& music :
         {fifo, dir / "to-pipe.mp3", dir / "urandom.mp3", std::string("/dev/zero")}) {
        SCOPED_TRACE(music);
        ChooseMenu(true, true);
        View(window).MusicPath() = wxString::FromUTF8(music);
        window->Refresh();
        window->Update(); // the bar's paint asks for the music's length
        EXPECT_EQ(window->DiscUnits(), silent);
        bool looped = false;
        window->CallAfter([&] { looped = true; });
        EXPECT_TRUE(wxtest::WaitFor([&] { return looped; }));
        EXPECT_EQ(window->MenuMusicMilliseconds(), 0u);
    }
}

namespace
{

// Holds every music measure where it first asks whether to stop, as a read that waits would,
// until released (at the latest after kHoldLimit, so that a window that waits for it ends).
class HeldMusicMeasures
{
  public:
    static constexpr auto kHoldLimit = std::chrono::seconds(20);
    HeldMusicMeasures()
    {
        s_held = 0;
        s_released = false;
        CMusicLengthJob::SetStopCheckHook(Hold);
    }
    ~HeldMusicMeasures()
    {
        Release();
        CMusicLengthJob::SetStopCheckHook(nullptr);
    }
    // Until `count` measures are held; false after 30 s.
    static bool WaitHeld(int count)
    {
        std::unique_lock<std::mutex> hold(s_lock);
        return s_wake.wait_for(hold, std::chrono::seconds(30), [count] { return s_held >= count; });
    }
    static void Release()
    {
        std::lock_guard<std::mutex> hold(s_lock);
        s_released = true;
        s_wake.notify_all();
    }

  private:
    static void Hold()
    {
        std::unique_lock<std::mutex> hold(s_lock);
        if (s_released) return;
        ++s_held;
        s_wake.notify_all();
        if (!s_wake.wait_for(hold, kHoldLimit, [] { return s_released; })) s_released = true;
    }
    static inline std::mutex s_lock;
    static inline std::condition_variable s_wake;
    static inline int s_held = 0;
    static inline bool s_released = false;
};

} // namespace

// A music that is a playlist (ffconcat, HLS) naming a FIFO no writer opens, the song outside its
// folder or a network address: its measure ends at once with no length, the bar counts the menu
// as silent meanwhile and after, and the window's loop goes on.
TEST_F(MenuEstimate, AMusicThatIsAPlaylistCountsAsSilence)
{
    AddRows(1);
    ChooseMenu(true, false);
    window->DiscUnits();
    // The silent page's own measure first: until it comes the bar counts the most a page takes.
    ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsMeasuringMenu(); }, 60000));
    double const silent = window->DiscUnits();
    fs::create_directory(dir / "lists");
    std::string const fifo = dir / "lists/pipe.wav";
    for (testsupport::Playlist const& list :
         testsupport::make_playlists(dir / "lists", fifo, dir / "song.wav", ".wav")) {
        SCOPED_TRACE(list.path + " naming " + list.names);
        testsupport::FifoWatch watch({fifo}, std::chrono::seconds(60));
        ChooseMenu(true, true);
        View(window).MusicPath() = wxString::FromUTF8(list.path);
        window->Refresh();
        window->Update(); // the bar's paint asks for the music's length
        EXPECT_EQ(window->DiscUnits(), silent);
        EXPECT_TRUE(wxtest::WaitFor([&] { return !window->IsMeasuringMusic(); }, 30000));
        EXPECT_EQ(window->MenuMusicMilliseconds(), 0u);
        EXPECT_EQ(window->DiscUnits(), silent);
        EXPECT_FALSE(watch.Released()) << "waited for the FIFO";
    }
}

// A music measure whose read waits (held here): the next music change and the window's close
// return at once without it, and the measures end by themselves once their reads go on, the
// song's file then closed.
TEST_F(MenuEstimate, AMusicChangeAndACloseDoNotWaitForTheMeasure)
{
    AddRows(1);
    HeldMusicMeasures held;
    ChooseMenu(true, true);
    window->DiscUnits();
    ASSERT_TRUE(held.WaitHeld(1));
    EXPECT_EQ(testsupport::open_descriptors_on(dir / "song.wav"), 1);
    testsupport::Stopwatch const changed;
    View(window).MusicOn() = false;
    window->DiscUnits(); // the music change stops the measure
    testsupport::Took const change = changed.took();
    EXPECT_LT(change.own(), std::chrono::seconds(5)) << change.figures();
    EXPECT_FALSE(window->IsMeasuringMusic());

    View(window).MusicOn() = true;
    window->DiscUnits();
    ASSERT_TRUE(held.WaitHeld(2));
    testsupport::Stopwatch const closing;
    window->Destroy();
    window = nullptr;
    wxtest::Pump();
    testsupport::Took const close = closing.took();
    EXPECT_LT(close.own(), std::chrono::seconds(5)) << close.figures();

    held.Release();
    EXPECT_TRUE(wxtest::WaitFor([&] { return testsupport::open_descriptors_on(dir / "song.wav") == 0; }));
}

// A title whose file became a FIFO after it was added: the held picture's measure does not wait
// for it, and neither a menu change while a measure runs nor the window's close waits.
TEST_F(MenuEstimate, ATitleThatBecameAFifoNeverStopsTheWindow)
{
    AddRows(1);
    std::string const title = dir / "clip0.mp4";
    fs::remove(title);
    ASSERT_EQ(mkfifo(title.c_str(), 0600), 0);
    fs::create_directory(dir / "other");
    menu_test::WriteTemplate(dir / "other", 1, true);
    testsupport::FifoWatch watch({title}, std::chrono::seconds(60));
    ChooseMenu(true, true);
    window->DiscUnits();
    ASSERT_TRUE(wxtest::WaitFor([&] { return window->MenuMusicMilliseconds() > 0; }, 30000));
    window->DiscUnits();
    EXPECT_TRUE(wxtest::WaitFor([&] { return window->MenuHeldPictureBytes() > 0; }, 60000));

    testsupport::Stopwatch const start;
    View(window).TemplatePath() = wxString::FromUTF8(dir / "other");
    window->DiscUnits(); // measures the other template's page
    View(window).TemplatePath() = wxString::FromUTF8(dir / "template");
    window->DiscUnits(); // measured already: the other's measure is stopped
    View(window).TemplatePath() = wxString::FromUTF8(dir / "other");
    window->DiscUnits();
    window->Destroy();
    window = nullptr;
    wxtest::Pump();
    testsupport::Took const took = start.took();
    EXPECT_LT(took.own(), std::chrono::seconds(5)) << took.figures();
    EXPECT_FALSE(watch.Released()) << "waited for the FIFO";
}

// The main window with a title and the forest menu whose page is being measured (the encoder held
// back): the bar's figure and the word that it measures (scripts/screenshots.sh).
class ScreenshotMeasuringBar : public ::testing::TestWithParam<char const*>
{
};

TEST_P(ScreenshotMeasuringBar, Saves)
{
    testsupport::TempDir dir;
    AppBundle bundle(GetParam());
    for (char const* tool : {"extractpic", "dvdinformation"})
        bundle.LinkTool(tool);
    std::string const started = dir / "encoder-started", release = dir / "encoder-release";
    HoldBundlesEncoder(bundle, started, release);
    ASSERT_TRUE(testsupport::make_clip(dir / "clip.mp4", testsupport::Clip().lasting(2).with_sound()));
    CMainDialog* window = bundle.Start();
    wxtest::ShowAndWait(window);
    window->StartAddingTitles(wxArrayString(1, wxString::FromUTF8(dir / "clip.mp4")));
    ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsAddingTitles(); }, 60000));
    View(window).MenuOn() = true;
    View(window).TemplatePath() = wxString::FromUTF8(bundle.resources() + "/MenuTpl/menus/03_forest.menu");
    window->DiscUnits();
    ASSERT_TRUE(wxtest::WaitFor([&] { return fs::exists(started); }, 30000));
    ASSERT_TRUE(window->IsMeasuringMenu());
    window->Refresh();
    wxtest::Pump();
    EXPECT_FALSE(wxtest::SaveScreenshot(window, std::string("main_window_measuring_") + GetParam()).empty());
    testsupport::write_file(release, "");
    window->Destroy();
    wxtest::Pump();
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreenshotMeasuringBar, ::testing::Values("English", "Japanese"));
