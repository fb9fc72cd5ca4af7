// The main window counts the menu's cost: the capacity bar's figure holds the menu chosen (its
// pages and its music) beside the titles, "No Menu" takes it away, and the burn command refuses a
// menu that cannot be made before anything runs, naming its music.
#include "AButton.h"
#include "AppPref.h"
#include "Language.h"
#include "MainDialog.h"
#include "ROZUderConfig.h"
#include "TextIds.h"
#include "app_fixture.h"
#include "main_dialog_view.h"
#include "media.h"
#include "menu_fixtures.h"
#include "modal_script.h"
#include "Prompter.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <filesystem>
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

class MenuEstimate : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        bundle.LinkTool("extractpic");
        bundle.LinkTool("dvdinformation");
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
    double const onePage = window->DiscUnits() - titles;
    EXPECT_GE(onePage * kUnitBytes, kSongSeconds * kSoundBytesPerSecond);
    ChooseMenu(true, false);
    EXPECT_LT((window->DiscUnits() - titles) * kUnitBytes, 2e6);

    AddRows(2);
    ChooseMenu(true, true);
    EXPECT_NEAR(window->DiscUnits() - View(window).TotalMB(), 3 * onePage, 0.01);
}

// Ten pages of the two-hour song: the burn command refuses the menu, naming the music, before any
// run (no progress dialog comes).
TEST_F(MenuEstimate, TheBurnCommandRefusesAMenuPastWhatADvdsMenusHold)
{
    AddRows(10);
    ChooseMenu(true, true);
    window->DiscUnits();
    ASSERT_TRUE(wxtest::WaitFor([&] { return window->MenuMusicMilliseconds() > 0; }, 30000));
    window->SetFreeSpaceMeasure([&](std::string const&, unsigned long long& bytes) {
        bytes = ~0ull;
        return true;
    });
    View(window).DiscNameText()->SetValue("Menu");
    prompter.folder = wxString::FromUTF8(dir.path());
    int const index = View(window).DstBox()->FindString(g_language->GetString(txt::kFolderEntry), true);
    ASSERT_NE(index, wxNOT_FOUND);
    View(window).DstBox()->SetSelection(index);
    wxCommandEvent choose(wxEVT_COMBOBOX, ID_COMBO_DST);
    choose.SetInt(index);
    window->GetEventHandler()->ProcessEvent(choose);

    wxtest::ModalScript script;
    script.Answer(wxID_OK);
    Press(View(window).BurnButton());
    ASSERT_EQ(script.Seen().size(), 1u) << ::testing::PrintToString(script.Seen());
    std::string const box = script.Seen()[0];
    EXPECT_EQ(
        box.rfind("The menu cannot be made with the music " + dir / "song.wav" + ": each of its 10 pages", 0),
        0u)
        << box;
    EXPECT_NE(box.find("more than the 1073 MB a DVD's menus may hold"), std::string::npos) << box;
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
