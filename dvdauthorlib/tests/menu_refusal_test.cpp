// Menus that cannot be made are refused before any title is converted, from the estimate: their
// pages past what a DVD's menus hold, or a music that takes the room the titles need. The song is
// a real file (its length is read from its packets); the tools are fakes that log their runs.
#include "dvdSimpleProject.h"
#include "dvd_limits.h"

#include "media.h"
#include "menu_fixtures.h"
#include "run_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <sys/stat.h>

using namespace run_test;
namespace fs = std::filesystem;

namespace
{

constexpr int kSongSeconds = 7200; // a song of two hours
constexpr double kSoundMegabytesPerSecond = 192000 / 8 / 1e6;

// The whole number after `before` in the text; -1 when there is none.
long NumberAfter(std::string const& text, std::string const& before)
{
    size_t const at = text.find(before);
    return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + before.size(), nullptr, 10);
}

class MenuRefusal : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_dir = new testsupport::TempDir;
        // ffmpeg -f lavfi -i sine=frequency=330:sample_rate=8000:duration=7200 -c:a pcm_u8 song.wav
        s_ready = testsupport::run_ffmpeg(
            {"-f", "lavfi", "-i",
             "sine=frequency=330:sample_rate=8000:duration=" + std::to_string(kSongSeconds), "-c:a", "pcm_u8",
             Song()});
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string Song() { return *s_dir / "two hours.wav"; }

    // `titles` titles of 10 s behind a menu of one video button a page. The menu encoder writes
    // GOPs of 20 kB, as it would for an ordinary page: the estimate measures the held GOP on them.
    static void UseMenu(FakeRun& run, int titles, int menuSeconds, bool music, int capacityMB)
    {
        run.tools.Write("dvdencoder", "while [ \"$1\" != -o ]; do shift; done\n"
                                      ": > \"$2\"\n"
                                      "for gop in 1 2 3 4 5 6 7 8; do\n"
                                      "  printf '\\000\\000\\001\\263' >> \"$2\"\n"
                                      "  head -c 20000 /dev/zero >> \"$2\"\n"
                                      "done\n");
        std::string const tpl = run.tools.Root() + "/template";
        fs::create_directory(tpl);
        menu_test::WriteTemplate(tpl, 1, true);
        run.project.SetMenuTplPath(tpl.c_str());
        run.project.m_menuOn = 1;
        run.project.m_menuVideoSeconds = menuSeconds;
        run.project.m_animatedThumbnails = menuSeconds > 0 ? 1 : 0;
        if (music) run.project.SetMenuMusic(true, Song().c_str());
        run.project.m_discCapacityMB = capacityMB;
        for (int i = 0; i < titles; ++i)
            run.Add({"t" + std::to_string(i) + ".avi", 10});
        run.project.LoadMenu_selfdef();
    }

    // A run of two titles with the music: its length is 0, the run is not refused for it and makes
    // its menus with silence within seconds (instead of waiting or reading for good), no tool is
    // given the music or what it names, and the log tells why (`reason` after the music's path).
    static void ExpectPlayedAsSilence(std::string const& music, std::string const& names,
                                      std::string const& reason)
    {
        FakeRun run;
        UseMenu(run, 2, 0, false, 4700);
        run.project.SetMenuMusic(true, music.c_str());
        run.tools.Write("dvdencoder",
                        "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && printf m2v > \"$2\"; shift; done");
        run.tools.Write("dvdmux",
                        "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && printf vob > \"$2\"; shift; done");
        EXPECT_EQ(run.project.MenuMusicMilliseconds(), 0u);
        EXPECT_EQ(run.project.MenuRefusalText(), "");
        std::string errors;
        auto result = std::async(std::launch::async, [&] { return Generate(run, &errors); });
        ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_EQ(result.get(), 0) << errors;
        for (char const* tool : {"ctt", "dvdencoder", "dvdmaker", "dvdmux"})
            for (std::string const& line : run.Runs(tool))
                for (std::string const& read : {music, names})
                    if (!read.empty()) {
                        EXPECT_EQ(line.find(read), std::string::npos) << tool << ": " << line;
                    }
        EXPECT_NE(errors.find("the menu music " + music + " " + reason), std::string::npos) << errors;
    }

    static testsupport::TempDir* s_dir;
    static bool s_ready;
};

testsupport::TempDir* MenuRefusal::s_dir = nullptr;
bool MenuRefusal::s_ready = false;

// Ten pages, each playing the two-hour song, or ten pages of five minutes of moving thumbnails:
// past the 1073 MB of a DVD's menus. One page of the song on a disc of 400 MB leaves no room for
// the titles, which silent menus would leave. The run is refused before the converter runs, with
// the refusal the burn command shows, naming the music when it is the cause; the MB it gives is
// no less than the sound of the pages alone (192 kbit/s of AC-3).
TEST_F(MenuRefusal, AMenuThatCannotBeMadeIsRefusedBeforeAnyTitleIsConverted)
{
    ASSERT_TRUE(s_ready);
    std::string const tooLarge = "The menu cannot be made with the music " + Song() +
                                 ": each of its 10 pages "
                                 "plays the whole of it, and they take about ";
    std::string const mostText =
        " MB, more than the 1073 MB a DVD's menus may hold. Choose a shorter music or "
        "switch the menu music off.";
    std::string const noRoom = "The menu with the music " + Song() + " takes about ";
    struct Case {
        char const* name;
        int titles, menuSeconds;
        bool music;
        int capacityMB;
        std::string begins, ends; // the refusal; empty: none
        double leastMB;           // the MB it gives at least
    } const cases[] = {
        {"ten pages of the song", 10, 0, true, 8500, tooLarge, mostText,
         10 * kSongSeconds * kSoundMegabytesPerSecond},
        {"ten moving pages without music", 10, 300, false, 8500,
         "The menu cannot be made: its 10 pages take about ",
         " MB, more than the 1073 MB a DVD's menus may hold. Put fewer titles on the disc or make the menu's "
         "moving thumbnails shorter.",
         10 * 300 * 3.0 / 8},
        {"one page of the song on 400 MB", 1, 0, true, 400, noRoom,
         " MB, and with it the titles cannot be made to fit on the disc of 400 MB. Choose a shorter music or "
         "switch the menu music off.",
         kSongSeconds * kSoundMegabytesPerSecond},
        {"one page of the song on 4700 MB", 1, 0, true, 4700, "", "", 0},
        {"two pages of the song", 2, 0, true, 8500, "", "", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRun run;
        UseMenu(run, c.titles, c.menuSeconds, c.music, c.capacityMB);
        std::string const refusal = run.project.MenuRefusalText();
        if (c.begins.empty()) {
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(run.project.CannotFitText(), "");
            continue;
        }
        EXPECT_EQ(refusal.substr(0, c.begins.size()), c.begins) << refusal;
        ASSERT_GE(refusal.size(), c.ends.size());
        EXPECT_EQ(refusal.substr(refusal.size() - c.ends.size()), c.ends) << refusal;
        EXPECT_GE(NumberAfter(refusal, c.begins), long(c.leastMB)) << refusal;

        std::string errors;
        EXPECT_EQ(Generate(run, &errors), -18);
        EXPECT_FALSE(run.tools.Ran("ctt"));
        EXPECT_EQ(run.project.FailureReason(), "Creating the DVD failed.\\n" + refusal);
        EXPECT_NE(errors.find("run in : GenerateTitles -- The menus cannot be made"), std::string::npos)
            << errors;
    }
}

// A music that is no regular file (a FIFO no writer opens, a device, named or through a link)
// is as a missing one.
TEST_F(MenuRefusal, AMusicThatIsNoFileIsPlayedAsSilence)
{
    testsupport::TempDir dir;
    std::string const fifo = dir / "music.mp3";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, dir / "to-pipe.mp3");
    fs::create_symlink("/dev/urandom", dir / "urandom.mp3");
    fs::create_symlink("/dev/zero", dir / "zero.wav");
    for (std::string const& music :
         {fifo, dir / "to-pipe.mp3", dir / "urandom.mp3", dir / "zero.wav", std::string("/dev/zero")}) {
        SCOPED_TRACE(music);
        ExpectPlayedAsSilence(music, "", "is no regular file");
    }
}

// So is a music that is a playlist (ffconcat, HLS) naming a FIFO no writer opens, a song outside
// its folder or a network address: neither the playlist nor what it names is read.
TEST_F(MenuRefusal, AMusicThatIsAPlaylistIsPlayedAsSilence)
{
    ASSERT_TRUE(s_ready);
    testsupport::TempDir dir;
    std::string const fifo = dir / "pipe.wav";
    for (testsupport::Playlist const& list : testsupport::make_playlists(dir.path(), fifo, Song(), ".wav")) {
        SCOPED_TRACE(list.path + " naming " + list.names);
        testsupport::FifoWatch watch({fifo}, std::chrono::seconds(60));
        ExpectPlayedAsSilence(list.path, list.names, "cannot be read");
        EXPECT_FALSE(watch.Released()) << "waited for the FIFO";
    }
}

// With its measuring off (as a window's thread estimates), the estimate and the refusals take the
// measure kept as it is, or the most where none is kept or it is of a silent page while the music
// holds it, and never run the menu encoder; measuring, they run it.
TEST_F(MenuRefusal, EstimatesWithoutMeasuringTakeTheMeasureKeptAndNeverEncode)
{
    ASSERT_TRUE(s_ready);
    FakeRun run;
    UseMenu(run, 1, 0, true, 4700);
    uint64_t const songMs = run.project.MenuMusicMilliseconds();
    ASSERT_GT(songMs, 0u);
    uint64_t const most = dvdSimpleProject::MenuPageBytes(0, songMs, VIDEO_FORMAT_PAL,
                                                          uint64_t(dvd::kMenuHeldPictureMostBytes));
    run.project.m_menuEstimateMeasures = false;
    struct Case {
        char const* name;
        dvdSimpleProject::HeldPicture kept;
        uint64_t bytes;
        bool refused; // past a DVD's menus with the most a held GOP takes
    } const cases[] = {
        {"none kept", {}, most, true},
        {"a held page's", {"720x576/25:1/0/held\nanother page", 30000, 400000},
         dvdSimpleProject::MenuPageBytes(0, songMs, VIDEO_FORMAT_PAL, 30000, 400000), false},
        {"a silent page's", {"720x576/25:1/0\nanother page", 0, 400000}, most, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        run.project.SetMenuHeldPicture(c.kept);
        EXPECT_EQ(run.project.MenuDiscBytes(), c.bytes);
        run.project.SetMenuHeldPicture(c.kept);
        EXPECT_EQ(run.project.MenuRefusalText().empty(), !c.refused);
        EXPECT_EQ(run.project.CannotFitText(), "");
    }
    EXPECT_FALSE(run.tools.Ran("dvdencoder"));
    run.project.m_menuEstimateMeasures = true;
    EXPECT_LT(run.project.MenuDiscBytes(), most);
    EXPECT_TRUE(run.tools.Ran("dvdencoder"));
}

// An abort stops the count of the music's packets: the length is 0, where a measure without it
// counts the whole song.
TEST_F(MenuRefusal, AnAbortStopsTheMeasureOfTheMusic)
{
    ASSERT_TRUE(s_ready);
    FakeRun run;
    UseMenu(run, 1, 0, true, 4700);
    run.project.Abort();
    EXPECT_EQ(run.project.MenuMusicMilliseconds(), 0u);
    dvdSimpleProject::MusicLength length;
    EXPECT_NEAR(double(length.Of(Song().c_str())), kSongSeconds * 1000.0, 50);
}

} // namespace
