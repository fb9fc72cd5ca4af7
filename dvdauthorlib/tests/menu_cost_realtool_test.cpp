// What a menu with music costs on the disc, over the real tools of the bundle: a page holds its
// last picture to its song's end at its own quality, at the cost of its sound and an I-picture a
// VOBU, the estimate counts it from above and close (also for a picture of fine detail), menus
// that would go past what a DVD's menus hold are refused before the run, the run makes room for
// them by shrinking the titles, and the VOBUs of the menu meet end to start. Readers: the size of
// VIDEO_TS.VOB against the song's sound, ffprobe for the streams' lengths and pictures, ffmpeg's
// decoder and psnr filter, and this file's own reader of the navigation packs.
#include "disc_run.h"
#include "dvd_limits.h"
#include "dvd_reader.h"
#include "media.h"
#include "project_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

using project_test::TempDir;

namespace
{

std::string const kBundle = PALODREM_TEST_BUNDLE_DIR;
std::string const kMenus = kBundle + "/Contents/Resources/MenuTpl/menus";
constexpr int kSongSeconds = 240; // a song of four minutes
constexpr double kSoundBytesPerSecond = dvd::kMenuSoundBitsPerSecond / 8.0;
constexpr double kMegabyte = 1e6;

// The seconds a stream of the VOB spans, from its first packet to the end of its last (ffprobe).
double StreamSeconds(std::string const& vob, char const* kind)
{
    testsupport::RunResult const probed =
        testsupport::run_capture({"ffprobe", "-v", "error", "-select_streams", std::string(kind) + ":0",
                                  "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0", vob});
    double start = -1, end = 0;
    std::istringstream lines(probed.out);
    for (std::string line; std::getline(lines, line);) {
        double pts = 0, duration = 0;
        if (sscanf(line.c_str(), "%lf,%lf", &pts, &duration) < 1) continue;
        if (start < 0 || pts < start) start = pts;
        end = std::max(end, pts + duration);
    }
    return start < 0 ? 0 : end - start;
}

uint64_t SizeOf(std::string const& path)
{
    std::error_code error;
    uintmax_t const size = std::filesystem::file_size(path, error);
    return error ? 0 : uint64_t(size);
}

// Bytes of the files of the folder.
uint64_t FolderBytes(std::string const& folder)
{
    uint64_t bytes = 0;
    for (auto const& entry : std::filesystem::directory_iterator(folder))
        bytes += SizeOf(entry.path().string());
    return bytes;
}

class MenuCost : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        std::string const bundle = *s_dir / "Test.app";
        s_ready = disc_test::MirrorBundle(kBundle, bundle);
        if (!s_ready) return;
        disc_test::UseBundle(bundle);
        // ffmpeg -f lavfi -i sine=frequency=330:duration=240 -c:a libmp3lame -b:a 64k song.mp3
        s_ready = testsupport::run_ffmpeg({"-f", "lavfi", "-i",
                                           "sine=frequency=330:duration=" + std::to_string(kSongSeconds),
                                           "-c:a", "libmp3lame", "-b:a", "64k", Song()}) &&
                  testsupport::run_ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=12", "-c:a",
                                           "libmp3lame", ShortSong()});
        for (VideoFormat format : {VIDEO_FORMAT_PAL, VIDEO_FORMAT_NTSC})
            s_ready = s_ready && testsupport::make_clip(
                                     Clip(format), testsupport::Clip()
                                                       .at(format == VIDEO_FORMAT_PAL ? "25" : "30000/1001")
                                                       .lasting(3)
                                                       .with_sound());
        // A photograph of fine detail: lavfi's test picture with seeded grain, a JPEG twice the
        // frame's size.
        s_ready = s_ready && testsupport::run_ffmpeg({"-f", "lavfi", "-i",
                                                      "testsrc2=size=1440x1152,noise=alls=40:allf=u:all_seed=7",
                                                      "-frames:v", "1", "-q:v", "2", Photo()});
        // From black to fine grain over its five seconds: a moving thumbnail whose last picture
        // costs far more than its first.
        s_ready = s_ready && testsupport::make_clip(*s_dir / "fade.mp4",
                                                    testsupport::Clip().lasting(6).with_sound().plus(
                                                        {"-vf", "noise=alls=60:allf=u:all_seed=3,fade=in:st=0:d=5"}));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string Song() { return *s_dir / "song.mp3"; }
    static std::string ShortSong() { return *s_dir / "short.mp3"; }
    static std::string Photo() { return *s_dir / "detail.jpg"; }
    static std::string Clip(VideoFormat format)
    {
        return *s_dir / (format == VIDEO_FORMAT_PAL ? "pal.mp4" : "ntsc.mp4");
    }

    // A project of the clip with the forest menu, `menuSeconds` of menu video (0: a still) and
    // the song; false with a reason when the title is refused.
    bool Fill(dvdSimpleProject& project, TempDir const& dir, VideoFormat format, int menuSeconds,
              std::string const& song, std::vector<std::string> const& sources, std::string& error)
    {
        disc_test::DiscSettings s;
        s.format = format;
        s.quality = VIDEO_QUALITY_LOW;
        s.work = dir / "work";
        s.dvd = dir / "dvd";
        s.silence = *s_dir / "silence.ac3";
        s.menuTemplate = song.empty() && menuSeconds < 0 ? "" : kMenus + "/03_forest.menu";
        s.menuTitle = "Song";
        if (!disc_test::FillProject(project, kBundle, s, sources, error)) return false;
        project.m_menuVideoSeconds = std::max(menuSeconds, 0);
        project.m_animatedThumbnails = menuSeconds > 0 ? 1 : 0;
        if (!song.empty()) project.SetMenuMusic(true, song.c_str());
        return true;
    }

    static TempDir* s_dir;
    static bool s_ready;
    disc_test::PrintingSink m_sink{stderr, false};
};

TempDir* MenuCost::s_dir = nullptr;
bool MenuCost::s_ready = false;

// The bytes of the largest I-picture of the VOB's video (ffprobe's packets).
double LargestIntraPicture(std::string const& vob)
{
    testsupport::RunResult const probed =
        testsupport::run_capture({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                  "frame=pict_type,pkt_size", "-of", "csv=p=0", vob});
    double largest = 0;
    std::istringstream lines(probed.out);
    for (std::string line; std::getline(lines, line);) {
        double bytes = 0;
        char type = 0;
        if (sscanf(line.c_str(), "%lf,%c", &bytes, &type) == 2 && type == 'I')
            largest = std::max(largest, bytes);
    }
    return largest;
}

// The luma PSNR of the VOB's picture at `seconds` against its first picture, in dB (ffmpeg's psnr
// filter); 0 when it cannot be measured.
double PsnrAgainstFirst(std::string const& vob, int seconds)
{
    std::string const at = std::to_string(seconds);
    testsupport::RunResult const measured =
        testsupport::run_capture({"ffmpeg", "-nostdin", "-i", vob, "-i", vob, "-lavfi",
                                  "[0:v]trim=end_frame=1,setpts=PTS-STARTPTS[a];[1:v]trim=start=" + at +
                                      ",trim=end_frame=1,setpts=PTS-STARTPTS[b];[a][b]psnr",
                                  "-f", "null", "-"});
    size_t const found = measured.err.find("PSNR y:");
    if (measured.exitCode != 0 || found == std::string::npos) return 0;
    if (measured.err.compare(found + 7, 3, "inf") == 0) return HUGE_VAL;
    return std::strtod(measured.err.c_str() + found + 7, nullptr);
}

// A still and a moving menu page with a four-minute song: the page lasts the song, and costs its
// sound and at most its largest I-picture a GOP (ffprobe's lengths and picture sizes,
// VIDEO_TS.VOB's size against the song's AC-3); the estimate before the run is no less than what
// was made, and close above it (a fifth for the still page, a few MB for the moving one), also
// when the moving thumbnail ends far more detailed than it begins.
TEST_F(MenuCost, APageHeldToItsSongsEndCostsItsSoundAndAnIPictureAGop)
{
    ASSERT_TRUE(s_ready);
    constexpr double kOwnVideoMegabytes = 2.0;    // the page's own seconds at the full rate
    constexpr double kSkippedGopBytes = 15 * 400; // a held GOP's skipped pictures and headers
    constexpr double kPacksShare = 1.03;          // the muxer's pack and packet headers
    constexpr double kStillAboveShare = 1.2;
    constexpr double kMovingAboveMegabytes = 6.0;
    double const sound = kSongSeconds * kSoundBytesPerSecond;
    double const gops = kSongSeconds * 25.0 / 15 + 2;
    for (auto const& [menuSeconds, clip] :
         {std::pair{0, Clip(VIDEO_FORMAT_PAL)}, {5, Clip(VIDEO_FORMAT_PAL)}, {5, *s_dir / "fade.mp4"}}) {
        SCOPED_TRACE(std::to_string(menuSeconds) + " s of menu video from " + clip);
        TempDir dir;
        dvdSimpleProject project;
        std::string error;
        ASSERT_TRUE(Fill(project, dir, VIDEO_FORMAT_PAL, menuSeconds, Song(), {clip}, error)) << error;
        project.LoadMenu_selfdef();
        uint64_t const estimate = project.MenuDiscBytes();
        ASSERT_EQ(project.Generate(&m_sink, nullptr), 0) << project.FailureReason();
        project.DeleteAllVideo();

        std::string const vob = dir / "dvd/VIDEO_TS/VIDEO_TS.VOB";
        double const made = double(SizeOf(vob));
        double const intra = LargestIntraPicture(vob);
        std::printf("[ figures  ] %d s of menu video, a %d s song: one page %.2f MB (its sound %.2f MB, its "
                    "largest I-picture %.0f bytes), estimated %.2f MB\n",
                    menuSeconds, kSongSeconds, made / kMegabyte, sound / kMegabyte, intra,
                    double(estimate) / kMegabyte);
        EXPECT_NEAR(StreamSeconds(vob, "a"), kSongSeconds, 0.3);
        EXPECT_NEAR(StreamSeconds(vob, "v"), kSongSeconds, 0.5);
        EXPECT_GT(intra, 0);
        EXPECT_LE(made, (sound + gops * (intra + kSkippedGopBytes)) * kPacksShare +
                            gops * double(dvd::kSectorBytes) + kOwnVideoMegabytes * kMegabyte);
        EXPECT_GE(double(estimate), made);
        if (menuSeconds == 0) {
            EXPECT_LE(double(estimate), made * kStillAboveShare);
        } else {
            EXPECT_LE(double(estimate), made + kMovingAboveMegabytes * kMegabyte);
        }
    }
}

// A still page on a photograph of fine detail (lavfi's test picture with seeded grain, a JPEG
// twice the frame's size) with the four-minute song: the picture at 30 s is the first one (at
// least 38 dB PSNR, ffmpeg's psnr filter on the VOB), the estimate before the run is no less than
// what was made (VIDEO_TS.VOB's size) and within a tenth above it, and ffmpeg decodes the menu's
// video from the VOB without a word.
TEST_F(MenuCost, APageOfFineDetailKeepsItsPictureAndIsEstimatedClose)
{
    ASSERT_TRUE(s_ready);
    constexpr double kLeastPsnr = 38;
    constexpr double kAboveShare = 1.1;
    TempDir dir;
    std::string const picture = Photo();
    dvdSimpleProject project;
    std::string error;
    ASSERT_TRUE(Fill(project, dir, VIDEO_FORMAT_PAL, 0, Song(), {Clip(VIDEO_FORMAT_PAL)}, error)) << error;
    project.SetMenuBackPictureCustom(true, picture.c_str());
    project.LoadMenu_selfdef();
    uint64_t const estimate = project.MenuDiscBytes();
    ASSERT_EQ(project.Generate(&m_sink, nullptr), 0) << project.FailureReason();
    project.DeleteAllVideo();

    std::string const vob = dir / "dvd/VIDEO_TS/VIDEO_TS.VOB";
    uint64_t const made = SizeOf(vob);
    double const psnr = PsnrAgainstFirst(vob, 30);
    std::printf(
        "[ figures  ] a still page of fine detail, a %d s song: %.2f MB, estimated %.2f MB; the picture "
        "at 30 s %.1f dB from the first\n",
        kSongSeconds, double(made) / kMegabyte, double(estimate) / kMegabyte, psnr);
    EXPECT_GE(psnr, kLeastPsnr);
    EXPECT_GE(estimate, made);
    EXPECT_LE(double(estimate), double(made) * kAboveShare);
    testsupport::RunResult const decoded =
        testsupport::run_capture({"ffmpeg", "-nostdin", "-v", "error", "-i", vob, "-map", "0:v:0", "-f", "null", "-"});
    EXPECT_EQ(decoded.exitCode, 0);
    EXPECT_EQ(decoded.err, "");
}

// Silent pages, each as long as its own video: a still on that photograph (one page and three)
// and a moving page whose thumbnail ends in fine grain. The encoder goes well past its average
// rate on such a short page; the estimate before the run is no less than what was made
// (VIDEO_TS.VOB's size) and within a fifth above it (of which the room kept for the button
// overlay, the most a subpicture takes, is a ninth on a still page).
TEST_F(MenuCost, SilentPagesOfFineDetailAreEstimatedFromAboveAndClose)
{
    ASSERT_TRUE(s_ready);
    constexpr double kAboveShare = 1.2;
    std::string const picture = Photo();
    struct Case {
        int menuSeconds;
        std::string clip, picture;
        int pages;
    } const cases[] = {{0, Clip(VIDEO_FORMAT_PAL), picture, 1},
                       {0, Clip(VIDEO_FORMAT_PAL), picture, 3},
                       {5, *s_dir / "fade.mp4", "", 1}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.menuSeconds) + " s of menu video from " + c.clip + ", " +
                     std::to_string(c.pages) + " pages");
        TempDir dir;
        int buttons = 0;
        {
            dvdSimpleProject counting;
            std::string error;
            ASSERT_TRUE(Fill(counting, dir, VIDEO_FORMAT_PAL, c.menuSeconds, "", {c.clip}, error)) << error;
            counting.LoadMenu_selfdef();
            buttons = counting.m_menuTpl.GetVideoButtonCount();
        }
        ASSERT_GT(buttons, 0);
        dvdSimpleProject project;
        std::string error;
        ASSERT_TRUE(Fill(project, dir, VIDEO_FORMAT_PAL, c.menuSeconds, "",
                         std::vector<std::string>(size_t((c.pages - 1) * buttons + 1), c.clip), error))
            << error;
        if (!c.picture.empty()) project.SetMenuBackPictureCustom(true, c.picture.c_str());
        project.LoadMenu_selfdef();
        ASSERT_EQ(project.GetFrames(), c.pages);
        uint64_t const estimate = project.MenuDiscBytes();
        ASSERT_EQ(project.Generate(&m_sink, nullptr), 0) << project.FailureReason();
        project.DeleteAllVideo();
        uint64_t const made = SizeOf(dir / "dvd/VIDEO_TS/VIDEO_TS.VOB");
        std::printf("[ figures  ] %d silent pages of %d s: made %llu bytes, estimated %llu (x%.3f)\n", c.pages,
                    c.menuSeconds, static_cast<unsigned long long>(made),
                    static_cast<unsigned long long>(estimate), double(estimate) / double(made));
        EXPECT_GE(estimate, made);
        EXPECT_LE(double(estimate), double(made) * kAboveShare);
    }
}

// Pages on that photograph, each playing a song of half an hour: at their own quality they go
// past the 1073 MB a DVD's menus hold (an I-picture of some 80 kB a GOP), and the run is refused
// before any title is converted, naming the music; two pages fit.
TEST_F(MenuCost, DetailedPagesWithALongSongAreRefusedBeforeTheRun)
{
    ASSERT_TRUE(s_ready);
    TempDir dir;
    std::string const picture = Photo(), song = dir / "long.wav";
    // ffmpeg -f lavfi -i sine=frequency=330:sample_rate=8000:duration=1800 -c:a pcm_u8 long.wav
    ASSERT_TRUE(testsupport::run_ffmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=8000:duration=1800", "-c:a", "pcm_u8", song}));
    struct Case {
        int pages;
        bool refused;
    } const cases[] = {{6, true}, {2, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages");
        std::string error;
        int buttons = 0;
        {
            dvdSimpleProject counting;
            ASSERT_TRUE(Fill(counting, dir, VIDEO_FORMAT_PAL, 0, song, {Clip(VIDEO_FORMAT_PAL)}, error))
                << error;
            counting.LoadMenu_selfdef();
            buttons = counting.m_menuTpl.GetVideoButtonCount();
        }
        ASSERT_GT(buttons, 0);
        std::vector<std::string> const sources(size_t(c.pages * buttons), Clip(VIDEO_FORMAT_PAL));
        dvdSimpleProject filled;
        ASSERT_TRUE(Fill(filled, dir, VIDEO_FORMAT_PAL, 0, song, sources, error)) << error;
        filled.SetMenuBackPictureCustom(true, picture.c_str());
        filled.LoadMenu_selfdef();
        ASSERT_EQ(filled.GetFrames(), c.pages);
        std::string const refusal = filled.MenuRefusalText();
        std::printf("[ figures  ] %d pages of the photograph and a 1800 s song: estimated %.0f MB\n", c.pages,
                    double(filled.MenuDiscBytes()) / kMegabyte);
        if (!c.refused) {
            EXPECT_EQ(refusal, "");
            continue;
        }
        std::string const begins = "The menu cannot be made with the music " + song + ": each of its " +
                                   std::to_string(c.pages) + " pages plays the whole of it";
        ASSERT_EQ(refusal.substr(0, begins.size()), begins) << refusal;
        ASSERT_NE(filled.Generate(&m_sink, nullptr), 0);
        EXPECT_NE(filled.FailureReason().find(refusal), std::string::npos) << filled.FailureReason();
        EXPECT_FALSE(std::filesystem::exists(dir / "dvd/VIDEO_TS/VTS_01_1.VOB"));
    }
}

// Menus with music, NTSC and PAL, still and moving: each VOBU of the menu ends where the next
// begins (vobu_e_ptm = the next vobu_s_ptm) and lasts 0.4 to 1.0 s (the last at least 0.4 s).
TEST_F(MenuCost, TheMenusVobusMeetEndToStart)
{
    ASSERT_TRUE(s_ready);
    constexpr double kPtsPerSecond = 90000;
    struct Case {
        VideoFormat format;
        int menuSeconds;
    } const cases[] = {
        {VIDEO_FORMAT_NTSC, 0}, {VIDEO_FORMAT_NTSC, 2}, {VIDEO_FORMAT_PAL, 0}, {VIDEO_FORMAT_PAL, 2}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.format == VIDEO_FORMAT_NTSC ? "NTSC" : "PAL") + ", " +
                     std::to_string(c.menuSeconds) + " s of menu video");
        TempDir dir;
        dvdSimpleProject project;
        std::string error;
        ASSERT_TRUE(Fill(project, dir, c.format, c.menuSeconds, ShortSong(), {Clip(c.format)}, error))
            << error;
        ASSERT_EQ(project.Generate(&m_sink, nullptr), 0) << project.FailureReason();
        project.DeleteAllVideo();
        std::optional<std::vector<dvd_test::Vobu>> const read =
            dvd_test::ReadVobus(testsupport::read_file(dir / "dvd/VIDEO_TS/VIDEO_TS.VOB"));
        ASSERT_TRUE(read);
        std::vector<dvd_test::Vobu> const& vobus = *read;
        ASSERT_GE(vobus.size(), 10u);
        for (size_t i = 0; i < vobus.size(); ++i) {
            double const seconds = double(vobus[i].endTicks - vobus[i].startTicks) / kPtsPerSecond;
            EXPECT_GE(seconds, dvd::kVobuLeastMilliseconds / 1000.0 - 1e-6) << "VOBU " << i;
            EXPECT_LE(seconds, dvd::kVobuMostMilliseconds / 1000.0) << "VOBU " << i;
            if (i + 1 < vobus.size()) {
                EXPECT_EQ(vobus[i].endTicks, vobus[i + 1].startTicks) << "VOBU " << i;
            }
        }
    }
}

// A title that fits the disc alone, with a still menu and the four-minute song on a disc of what
// the title took without the menu, the room kept free and half the menu's estimate: the run shrinks
// the title to make room for the menu (its VOB is smaller than without the menu), succeeds, and
// the DVD folder fits the disc (the sizes of VIDEO_TS).
TEST_F(MenuCost, ATitleIsShrunkToMakeRoomForTheMenu)
{
    ASSERT_TRUE(s_ready);
    constexpr int kReserveMB = 200; // the room the run keeps free on the disc
    TempDir sources;
    std::string const title = sources / "title.mp4";
    // 20 s of a busy picture: a title of some ten MB.
    ASSERT_TRUE(testsupport::make_clip(title, testsupport::Clip().sized("720x576").lasting(20).with_sound()));
    uint64_t titleBytes = 0, titleVob = 0;
    {
        TempDir dir;
        dvdSimpleProject project;
        std::string error;
        ASSERT_TRUE(Fill(project, dir, VIDEO_FORMAT_PAL, -1, "", {title}, error)) << error;
        project.SetVideoQuality(VIDEO_QUALITY_HIGH);
        ASSERT_EQ(project.Generate(&m_sink, nullptr), 0) << project.FailureReason();
        project.DeleteAllVideo();
        titleBytes = FolderBytes(dir / "dvd/VIDEO_TS");
        titleVob = SizeOf(dir / "dvd/VIDEO_TS/VTS_01_1.VOB");
    }
    TempDir dir;
    dvdSimpleProject project;
    std::string error;
    ASSERT_TRUE(Fill(project, dir, VIDEO_FORMAT_PAL, 0, Song(), {title}, error)) << error;
    project.SetVideoQuality(VIDEO_QUALITY_HIGH);
    project.LoadMenu_selfdef();
    uint64_t const menuBytes = project.MenuDiscBytes();
    project.m_discCapacityMB = kReserveMB + int((titleBytes + menuBytes / 2) / uint64_t(kMegabyte));
    std::printf("[ figures  ] the title alone %.2f MB, the menu's estimate %.2f MB, the disc %d MB\n",
                double(titleBytes) / kMegabyte, double(menuBytes) / kMegabyte, project.m_discCapacityMB);
    ASSERT_EQ(project.Generate(&m_sink, nullptr), 0) << project.FailureReason();
    project.DeleteAllVideo();
    uint64_t const made = FolderBytes(dir / "dvd/VIDEO_TS");
    std::printf("[ figures  ] the folder with the menu %.2f MB\n", double(made) / kMegabyte);
    EXPECT_LE(made, uint64_t(project.m_discCapacityMB) * uint64_t(kMegabyte));
    EXPECT_LT(SizeOf(dir / "dvd/VIDEO_TS/VTS_01_1.VOB"), titleVob);
    EXPECT_GT(SizeOf(dir / "dvd/VIDEO_TS/VIDEO_TS.VOB"), kSongSeconds * uint64_t(kSoundBytesPerSecond));
}

} // namespace
