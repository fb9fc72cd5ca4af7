// Whole generations over the real tools of the bundle, from clips made at test time; each disc is
// read back with readers that share no code with the engine.
#include "disc_run.h"
#include "dvd_limits.h"
#include "dvd_reader.h"
#include "media.h"
#include "mp4_rotation.h"
#include "project_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using project_test::TempDir;

namespace
{

std::string const kBundle = PALODREM_TEST_BUNDLE_DIR;
std::string const kMenus = kBundle + "/Contents/Resources/MenuTpl/menus";
constexpr double kClipSeconds = 3.0;

class GenerateDisc : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_ready = false;
        s_dir = new TempDir;
        std::string const bundle = *s_dir / "Test.app";
        if (!disc_test::MirrorBundle(kBundle, bundle)) return;
        disc_test::UseBundle(bundle);
        for (VideoFormat format : {VIDEO_FORMAT_PAL, VIDEO_FORMAT_NTSC}) {
            // 320x240 at the standard's rate, with sound.
            std::string const clip = *s_dir / (format == VIDEO_FORMAT_PAL ? "pal.mp4" : "ntsc.mp4");
            std::string const rate = format == VIDEO_FORMAT_PAL ? "25" : "30000/1001";
            if (!testsupport::make_clip(clip, testsupport::Clip().at(rate).lasting(3).with_sound())) return;
        }
        s_ready = true;
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // n copies of the standard's clip, named clip1.mp4 ... clipN.mp4.
    std::vector<std::string> clips(VideoFormat format, int n)
    {
        std::string const source = *s_dir / (format == VIDEO_FORMAT_PAL ? "pal.mp4" : "ntsc.mp4");
        std::vector<std::string> paths;
        for (int i = 1; i <= n; ++i) {
            paths.push_back(m_dir / ("clip" + std::to_string(i) + ".mp4"));
            std::filesystem::copy_file(source, paths.back());
        }
        return paths;
    }

    disc_test::DiscSettings settings(VideoFormat format, bool wide)
    {
        disc_test::DiscSettings s;
        s.format = format;
        s.wide = wide;
        s.quality = VIDEO_QUALITY_LOW;
        s.work = m_dir / "work";
        s.dvd = m_dir / "dvd";
        s.silence = *s_dir / "silence.ac3";
        return s;
    }

    // Every VOB of VIDEO_TS with video: "NAME WIDTHxHEIGHT codec" as ffprobe reads it ("NAME "
    // alone when ffprobe refuses it).
    std::vector<std::string> probeVobs()
    {
        std::vector<std::string> vobs;
        for (auto const& entry : std::filesystem::directory_iterator(m_dir / "dvd/VIDEO_TS")) {
            std::string const name = entry.path().filename().string();
            if (name.size() <= 4 || name.substr(name.size() - 4) != ".VOB") continue;
            std::string const video = testsupport::probe_video(entry.path().string());
            if (video != "no video") vobs.push_back(name + " " + video);
        }
        std::sort(vobs.begin(), vobs.end());
        return vobs;
    }

    static TempDir* s_dir;
    static bool s_ready;
    TempDir m_dir;
    dvdSimpleProject m_project;
    disc_test::PrintingSink m_sink{stderr, false};

    ~GenerateDisc() override { m_project.DeleteAllVideo(); }
};

TempDir* GenerateDisc::s_dir = nullptr;
bool GenerateDisc::s_ready = false;

// One generation per row, read back with lsdvd (titles, lengths, chapters, format, aspect),
// libdvdnav (the menu's buttons and jumps, or playback starting with title 1) and ffprobe (every
// VOB).
struct DiscCase {
    char const* name;
    VideoFormat format;
    bool wide;
    char const* menu; // template file under the menus folder; "" for no menu
    int clips;
    int chapteredTitle; // 1-based title given chapters at 1 s and 2 s
    char const* chapters;
    int chapterCount; // chapters lsdvd must find in that title
    char const* standard;
    char const* aspect;
    int height;
};

// clang-format off
DiscCase const kDiscCases[] = {
    // Seven titles make two menu pages of four.
    {"PalWithTwoMenuPages", VIDEO_FORMAT_PAL, false, "03_forest.menu", 7, 1, "00:01,00:02", 3, "PAL", "4/3", 576},
    {"NtscWideWithoutMenu", VIDEO_FORMAT_NTSC, true, "", 2, 2, "00:01", 2, "NTSC", "16/9", 480},
};
// clang-format on

void PrintTo(DiscCase const& c, std::ostream* os)
{
    *os << c.name;
}

class GenerateDiscCase : public GenerateDisc, public testing::WithParamInterface<DiscCase>
{
};

TEST_P(GenerateDiscCase, ReadsBackAsBuilt)
{
    ASSERT_TRUE(s_ready);
    DiscCase const& c = GetParam();
    disc_test::DiscSettings s = settings(c.format, c.wide);
    bool const withMenu = *c.menu != '\0';
    if (withMenu) {
        s.menuTemplate = kMenus + "/" + c.menu;
        s.menuTitle = "Holiday";
    }
    std::string error;
    ASSERT_TRUE(disc_test::FillProject(m_project, kBundle, s, clips(c.format, c.clips), error)) << error;
    m_project.m_titles[c.chapteredTitle - 1]->chapters = c.chapters;
    ASSERT_EQ(m_project.Generate(&m_sink, nullptr), 0);
    EXPECT_EQ(m_sink.Questions(), 0);

    std::vector<dvd_test::DiscTitle> titles;
    ASSERT_TRUE(dvd_test::ListTitles(s.dvd, titles, error)) << error;
    ASSERT_EQ(titles.size(), size_t(c.clips));
    for (auto const& title : titles) {
        SCOPED_TRACE("title " + std::to_string(title.number));
        EXPECT_NEAR(title.seconds, kClipSeconds, 0.3);
        EXPECT_EQ(title.chapters, title.number == c.chapteredTitle ? c.chapterCount : 1);
        EXPECT_EQ(title.format, c.standard);
        EXPECT_EQ(title.aspect, c.aspect);
        EXPECT_EQ(title.width, 720);
        EXPECT_EQ(title.height, c.height);
        EXPECT_EQ(title.audioStreams, 1);
    }

    dvd_test::NavReader nav;
    ASSERT_TRUE(nav.Open(s.dvd));
    if (withMenu) {
        // Page 1: four video buttons, "play" and "next" ("prev" hides on the first page).
        ASSERT_EQ(nav.WaitForMenu(), 6) << nav.Error();
        int const firstPage = nav.MenuVob();
        EXPECT_EQ(nav.ActivateAndWaitTitle(1), 1) << nav.Error();

        // "next" leads to page 2: three video buttons, "prev" and "play"; its first button plays
        // title 5.
        dvd_test::NavReader pages;
        ASSERT_TRUE(pages.Open(s.dvd));
        ASSERT_EQ(pages.WaitForMenu(), 6) << pages.Error();
        EXPECT_EQ(pages.ActivateAndWaitOtherMenu(6), 5) << pages.Error();
        EXPECT_NE(pages.MenuVob(), firstPage);
        EXPECT_EQ(pages.ActivateAndWaitTitle(1), 5) << pages.Error();
    } else {
        EXPECT_EQ(nav.PlayUntilTitle(), 1) << nav.Error();
    }

    std::string const size = " 720x" + std::to_string(c.height) + " mpeg2video";
    std::vector<std::string> vobs = probeVobs();
    ASSERT_FALSE(vobs.empty());
    for (std::string const& vob : vobs)
        EXPECT_NE(vob.find(size), std::string::npos) << vob;
}

INSTANTIATE_TEST_SUITE_P(Discs, GenerateDiscCase, testing::ValuesIn(kDiscCases),
                         [](testing::TestParamInfo<DiscCase> const& info) {
                             return std::string(info.param.name);
                         });

// Grain: a new picture every frame that no quantiser makes small, 3 s with sound. Its first
// pictures need more than the muxer has delivered when it decodes them unless the encoder starts
// from what the muxer gives; split into three segments, the joins meet a buffer the segment
// before left low (PAL) and are encoded again.
class DetailedTitle : public GenerateDisc, public testing::WithParamInterface<VideoFormat>
{
};

TEST_P(DetailedTitle, ReachesTheDiscWithinTheDvdRateAtHighQuality)
{
    ASSERT_TRUE(s_ready);
    VideoFormat const format = GetParam();
    bool const pal = format == VIDEO_FORMAT_PAL;
    std::vector<std::string> sources = clips(format, 1);
    sources.push_back(m_dir / "grain.mp4");
    ASSERT_TRUE(testsupport::make_clip(
        sources.back(),
        testsupport::Clip()
            .sized("720x480")
            .at(pal ? "25" : "30000/1001")
            .lasting(3)
            .with_sound()
            .encoded({"-c:v", "libx264", "-preset", "ultrafast", "-qp", "10", "-pix_fmt", "yuv420p"})
            .plus({"-vf", "noise=alls=30:allf=t"})));
    disc_test::DiscSettings s = settings(format, false);
    s.quality = VIDEO_QUALITY_HIGH;
    s.menuTemplate = kMenus + "/03_forest.menu";
    s.menuTitle = "Grain";
    std::string error;
    ASSERT_TRUE(disc_test::FillProject(m_project, kBundle, s, sources, error)) << error;
    {
        testsupport::EnvironmentValue split("PALODREM_CTT_SPLIT_SECONDS", "1");
        testsupport::EnvironmentValue segments("PALODREM_CTT_SEGMENTS", "3");
        ASSERT_EQ(m_project.Generate(&m_sink, nullptr), 0);
    }
    EXPECT_EQ(m_sink.Questions(), 0);

    // lsdvd: both titles; libdvdnav: the menu plays the grain; ffprobe: every VOB, and the
    // pictures of each title's stream within the DVD's peak rate and buffer.
    std::vector<dvd_test::DiscTitle> titles;
    ASSERT_TRUE(dvd_test::ListTitles(s.dvd, titles, error)) << error;
    ASSERT_EQ(titles.size(), 2u);
    dvd_test::NavReader nav;
    ASSERT_TRUE(nav.Open(s.dvd));
    ASSERT_GE(nav.WaitForMenu(), 2) << nav.Error();
    EXPECT_EQ(nav.ActivateAndWaitTitle(2), 2) << nav.Error();
    std::string const size = std::string(" 720x") + (pal ? "576" : "480") + " mpeg2video";
    for (std::string const& vob : probeVobs())
        EXPECT_NE(vob.find(size), std::string::npos) << vob;
    double const fps = pal ? 25.0 : 30000.0 / 1001;
    for (dvd_test::DiscTitle const& title : titles) {
        SCOPED_TRACE("title " + std::to_string(title.number));
        EXPECT_NEAR(title.seconds, kClipSeconds, 0.3);
        std::optional<std::string> stream = dvd_test::TitleProgramStream(s.dvd, title);
        ASSERT_TRUE(stream);
        std::string const file = m_dir / ("title" + std::to_string(title.number) + ".vob");
        testsupport::write_file(file, *stream);
        std::vector<long long> const pictures = testsupport::picture_sizes(file);
        EXPECT_NEAR(static_cast<double>(pictures.size()), kClipSeconds * fps, 2);
        EXPECT_LE(testsupport::peak_bit_rate(pictures, fps, dvd::kVbvBufferBits, dvd::kMuxStartFrames),
                  dvd::kVideoMaxRateBitsPerSecond);
    }
}

INSTANTIATE_TEST_SUITE_P(HighQuality, DetailedTitle, testing::Values(VIDEO_FORMAT_PAL, VIDEO_FORMAT_NTSC),
                         [](testing::TestParamInfo<VideoFormat> const& info) {
                             return info.param == VIDEO_FORMAT_PAL ? "Pal" : "Ntsc";
                         });

// A title of 150 s with a chapter each minute, converted in four segments side by side whatever
// the cores, through the real titles step and authoring tool. The NAV packs of its cells (read
// byte by byte from the sectors libdvdread gives for them) tell three cells, a VOBU each group of
// pictures, and every VOBU of a cell but its last lasting 0.4 to 1 s.
class ChapteredTitle : public GenerateDisc, public testing::WithParamInterface<VideoFormat>
{
};

TEST_P(ChapteredTitle, KeepsEveryVobuWithinTheFormatsLimits)
{
    ASSERT_TRUE(s_ready);
    VideoFormat const format = GetParam();
    bool const pal = format == VIDEO_FORMAT_PAL;
    constexpr int kSeconds = 150;
    std::string const clip = m_dir / "long.mp4";
    ASSERT_TRUE(testsupport::make_clip(clip, testsupport::Clip()
                                                 .sized("160x120")
                                                 .at(pal ? "25" : "30000/1001")
                                                 .lasting(kSeconds)
                                                 .with_sound()
                                                 .encoded({"-c:v", "libx264", "-preset", "ultrafast",
                                                           "-threads", "1", "-pix_fmt", "yuv420p"})));
    disc_test::DiscSettings s = settings(format, false);
    s.chapterMinutes = 1;
    std::string error;
    ASSERT_TRUE(disc_test::FillProject(m_project, kBundle, s, {clip}, error)) << error;
    {
        testsupport::EnvironmentValue segments("PALODREM_CTT_SEGMENTS", "4");
        ASSERT_EQ(m_project.Generate(&m_sink, nullptr), 0);
    }

    std::vector<dvd_test::DiscTitle> titles;
    ASSERT_TRUE(dvd_test::ListTitles(s.dvd, titles, error)) << error;
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].chapters, 3);
    std::optional<std::string> stream = dvd_test::TitleProgramStream(s.dvd, titles[0]);
    ASSERT_TRUE(stream);
    std::optional<std::vector<dvd_test::Vobu>> vobus = dvd_test::ReadVobus(*stream);
    ASSERT_TRUE(vobus);
    std::set<std::pair<int, int>> cells;
    for (dvd_test::Vobu const& vobu : *vobus)
        cells.insert({vobu.vobId, vobu.cellId});
    EXPECT_EQ(cells.size(), 3u);
    double const fps = pal ? 25.0 : 30000.0 / 1001;
    int const gopFrames = pal ? dvd::kGopFramesPal : dvd::kGopFramesNtsc;
    EXPECT_NEAR(static_cast<double>(vobus->size()), kSeconds * fps / gopFrames, 2);
    EXPECT_EQ(dvd_test::VobusOutsideTheirLimits(*vobus), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Formats, ChapteredTitle, testing::Values(VIDEO_FORMAT_PAL, VIDEO_FORMAT_NTSC),
                         [](testing::TestParamInfo<VideoFormat> const& info) {
                             return info.param == VIDEO_FORMAT_PAL ? "Pal" : "Ntsc";
                         });

} // namespace

namespace
{

// Where the VOB's first stream of the kind ("v" or "a") starts and where its last packet ends, in
// seconds as ffprobe reads the packets; 0 and 0 when it cannot.
std::pair<double, double> StreamSpan(std::string const& vob, char const* kind)
{
    testsupport::RunResult const probed =
        testsupport::run_capture({"ffprobe", "-v", "error", "-select_streams", std::string(kind) + ":0",
                                  "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0", vob});
    if (!probed.ok()) return {0, 0};
    std::string const& out = probed.out;
    double start = -1, end = 0;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        double pts = 0, duration = 0;
        if (sscanf(line.c_str(), "%lf,%lf", &pts, &duration) < 1) continue;
        if (start < 0 || pts < start) start = pts;
        end = std::max(end, pts + duration);
    }
    return {std::max(start, 0.0), end};
}

double StreamEnd(std::string const& vob, char const* kind)
{
    return StreamSpan(vob, kind).second;
}

// How long the stream lasts from its first packet to the end of its last.
double StreamLength(std::string const& vob, char const* kind)
{
    auto const [start, end] = StreamSpan(vob, kind);
    return end - start;
}

// A clip without sound: tiny picture, low rate, so that a long one converts in seconds.
bool MakeSilentClip(std::string const& path, int seconds)
{
    return testsupport::make_clip(path, testsupport::Clip().sized("64x48").at("5").lasting(seconds).encoded(
                                            {"-c:v", "mpeg4", "-q:v", "10"}));
}

} // namespace

// Silent clips shorter and longer than the 60 s silence file, and a raw H.264 stream, whose
// container states no length: each title lasts as long as its video (lsdvd), with AC-3 sound at
// 48 kHz in stereo to its end (ffprobe over the disc's VOB).
TEST_F(GenerateDisc, SilentClipsGetSilenceOfTheirLength)
{
    ASSERT_TRUE(s_ready);
    std::string const silence = *s_dir / "silence60.ac3";
    ASSERT_TRUE(disc_test::MakeSilence(silence, 60));
    struct {
        char const* name;
        int seconds;
    } const cases[] = {{"silent.avi", 6}, {"silent.avi", 70}, {"raw.h264", 8}};
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.seconds) + " s");
        TempDir dir;
        disc_test::DiscSettings s = settings(VIDEO_FORMAT_PAL, false);
        s.work = dir / "work";
        s.dvd = dir / "dvd";
        s.silence = silence;
        std::string const clip = dir / c.name;
        if (std::string(c.name) == "raw.h264") // so few bytes that its size would guess 0.01 s
            ASSERT_TRUE(testsupport::make_clip(
                clip, testsupport::Clip().of("color=c=blue").sized("640x480").lasting(c.seconds)));
        else
            ASSERT_TRUE(MakeSilentClip(clip, c.seconds));
        dvdSimpleProject project;
        std::string error;
        ASSERT_TRUE(disc_test::FillProject(project, kBundle, s, {clip}, error)) << error;
        EXPECT_EQ(project.Generate(&m_sink, nullptr), 0);

        std::vector<dvd_test::DiscTitle> titles;
        ASSERT_TRUE(dvd_test::ListTitles(s.dvd, titles, error)) << error;
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_NEAR(titles[0].seconds, c.seconds, 0.3);
        EXPECT_EQ(titles[0].audioStreams, 1);
        std::string const vob = s.dvd + "/VIDEO_TS/VTS_01_1.VOB";
        EXPECT_NEAR(StreamEnd(vob, "v") - StreamEnd(vob, "a"), 0.0, 0.3);
        EXPECT_EQ(testsupport::probe_entry(vob, "a", "sample_rate"), "48000");
        EXPECT_EQ(testsupport::probe_entry(vob, "a", "channels"), "2");
        project.DeleteAllVideo();
    }
}

// 0 seconds of menu video (moving thumbnails off): a still menu that libdvdnav shows with its
// buttons, the first of which plays the title.
TEST_F(GenerateDisc, StillMenuOfZeroSeconds)
{
    ASSERT_TRUE(s_ready);
    disc_test::DiscSettings s = settings(VIDEO_FORMAT_PAL, false);
    s.menuTemplate = kMenus + "/03_forest.menu";
    s.menuTitle = "Still";
    std::string error;
    ASSERT_TRUE(disc_test::FillProject(m_project, kBundle, s, clips(VIDEO_FORMAT_PAL, 1), error)) << error;
    m_project.m_menuVideoSeconds = 0;
    m_project.m_animatedThumbnails = 0;
    ASSERT_EQ(m_project.Generate(&m_sink, nullptr), 0);

    dvd_test::NavReader nav;
    ASSERT_TRUE(nav.Open(s.dvd));
    EXPECT_GE(nav.WaitForMenu(), 2) << nav.Error();
    EXPECT_EQ(nav.ActivateAndWaitTitle(1), 1) << nav.Error();
}

// A song longer than the menu, in a still menu (0 s) and in a moving one (2 s): the menu plays the
// whole song (ffprobe over VIDEO_TS.VOB: its sound and its pictures last that long), and libdvdnav
// finds every button, each playing its title, at the menu's start and a second before its end.
TEST_F(GenerateDisc, MenuMusicPlaysWholeWithItsButtons)
{
    ASSERT_TRUE(s_ready);
    constexpr int kSongSeconds = 12;
    std::string const song = m_dir / "song.m4a";
    ASSERT_TRUE(testsupport::run_ffmpeg({"-f", "lavfi", "-i",
                                         "sine=frequency=330:duration=" + std::to_string(kSongSeconds), "-c:a",
                                         "aac", song}));
    std::vector<std::string> const sources = clips(VIDEO_FORMAT_PAL, 2);
    for (int const menuSeconds : {0, 2}) {
        SCOPED_TRACE(std::to_string(menuSeconds) + " s of menu video");
        TempDir dir;
        disc_test::DiscSettings s = settings(VIDEO_FORMAT_PAL, false);
        s.work = dir / "work";
        s.dvd = dir / "dvd";
        s.menuTemplate = kMenus + "/03_forest.menu";
        s.menuTitle = "Song";
        dvdSimpleProject project;
        std::string error;
        ASSERT_TRUE(disc_test::FillProject(project, kBundle, s, sources, error)) << error;
        project.m_menuVideoSeconds = menuSeconds;
        project.m_animatedThumbnails = menuSeconds > 0 ? 1 : 0;
        project.SetMenuMusic(true, song.c_str());
        EXPECT_EQ(project.Generate(&m_sink, nullptr), 0);
        project.DeleteAllVideo();

        std::string const vob = s.dvd + "/VIDEO_TS/VIDEO_TS.VOB";
        EXPECT_NEAR(StreamLength(vob, "a"), kSongSeconds, 0.3);
        EXPECT_GE(StreamEnd(vob, "v"), StreamEnd(vob, "a") - 0.1);
        EXPECT_NEAR(StreamLength(vob, "v"), kSongSeconds, 0.5);
        // Buttons 1 and 2 play their titles, 3 ("play") the first.
        for (double const at : {0.0, kSongSeconds - 1.0}) {
            for (int button = 1; button <= 3; ++button) {
                SCOPED_TRACE("button " + std::to_string(button) + " at " + std::to_string(at) + " s");
                dvd_test::NavReader nav;
                ASSERT_TRUE(nav.Open(s.dvd));
                ASSERT_EQ(nav.WaitForMenuAt(at), 3) << nav.Error();
                EXPECT_GE(nav.MenuSeconds(), at);
                EXPECT_EQ(nav.ActivateAndWaitTitle(button), button == 3 ? 1 : button) << nav.Error();
            }
        }
    }
}

// Links under the names a run writes, each to a victim file of the user's: the run removes them
// and follows none; every victim and the files beside and above the DVD folder keep their bytes.
// A work folder that is itself a link is refused before anything runs.
TEST_F(GenerateDisc, PlantedLinksAreNeverFollowed)
{
    ASSERT_TRUE(s_ready);
    disc_test::DiscSettings s = settings(VIDEO_FORMAT_PAL, false);
    std::string error;
    ASSERT_TRUE(disc_test::FillProject(m_project, kBundle, s, clips(VIDEO_FORMAT_PAL, 1), error)) << error;
    ASSERT_EQ(mkdir((s.dvd + "/VIDEO_TS").c_str(), 0700), 0);
    std::string const planted[] = {s.work + "/title0_01_00.vob.m2v", s.work + "/title0_01_00.vob.ac3",
                                   s.work + "/title0_01_00.vob",     s.work + "/author.xml",
                                   s.dvd + "/VIDEO_TS/VIDEO_TS.IFO", s.dvd + "/VIDEO_TS/VTS_01_1.VOB"};
    std::vector<std::string> victims;
    for (std::string const& link : planted) {
        victims.push_back(m_dir / ("victim" + std::to_string(victims.size()) + ".txt"));
        testsupport::write_file(victims.back(), "VICTIM " + link + "\n");
        ASSERT_EQ(symlink(victims.back().c_str(), link.c_str()), 0) << link;
    }
    testsupport::write_file(s.dvd + "/notes.txt", "beside");
    testsupport::write_file(m_dir / "above.txt", "above");

    ASSERT_EQ(m_project.Generate(&m_sink, nullptr), 0);
    for (size_t i = 0; i < victims.size(); ++i)
        EXPECT_EQ(testsupport::read_file(victims[i]), "VICTIM " + planted[i] + "\n") << planted[i];
    EXPECT_EQ(testsupport::read_file(s.dvd + "/notes.txt"), "beside");
    EXPECT_EQ(testsupport::read_file(m_dir / "above.txt"), "above");
    for (char const* name : {"VIDEO_TS.IFO", "VTS_01_1.VOB"}) {
        struct stat st;
        ASSERT_EQ(lstat((s.dvd + "/VIDEO_TS/" + name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    }
    std::vector<dvd_test::DiscTitle> titles;
    ASSERT_TRUE(dvd_test::ListTitles(s.dvd, titles, error)) << error;
    EXPECT_EQ(titles.size(), 1u);

    // The work folder a link to a folder holding a work file: refused, the file untouched.
    std::string const linkedWork = m_dir / "linked-work";
    ASSERT_EQ(symlink(s.work.c_str(), linkedWork.c_str()), 0);
    testsupport::write_file(s.work + "/title0_01_00.vob", "keep");
    m_project.m_tempFolder = linkedWork.c_str();
    EXPECT_EQ(m_project.Generate(&m_sink, nullptr), -24);
    EXPECT_EQ(testsupport::read_file(s.work + "/title0_01_00.vob"), "keep");
}

// A full work folder, then a full DVD folder, each a small volume of its own: the run's log names
// the folder and the reason the tools gave; once room is made in the DVD folder, the authoring
// run again gives a disc that lsdvd reads. The DVD folder's case needs the volume (not the file-size
// limit that stands in for it where this test may not mount one).
TEST_F(GenerateDisc, FullFoldersAreNamedWithTheReason)
{
    ASSERT_TRUE(s_ready);
    disc_test::DiscSettings s = settings(VIDEO_FORMAT_PAL, false);
    std::string error;
    ASSERT_TRUE(disc_test::FillProject(m_project, kBundle, s, clips(VIDEO_FORMAT_PAL, 1), error)) << error;
    std::string const log = m_dir / "run.log";
    // The run's result and log; the log is also kept in `log` for a failure's message.
    auto run = [&](IdvdGenerateSink* sink) {
        testing::internal::CaptureStderr();
        int const result = m_project.Generate(sink, nullptr);
        std::string const errors = testing::internal::GetCapturedStderr();
        testsupport::write_file(log, errors);
        return std::make_pair(result, errors);
    };

    int code = testsupport::in_small_volume(s.work, 96 * 1024, [&](std::string const& reason) {
        auto const [result, errors] = run(&m_sink);
        std::string const line =
            reason == "File too large"
                ? "The work folder " + s.work + " cannot hold a file that large: " + reason + "."
                : "No room is left in the work folder " + s.work + ": " + reason + ".";
        return result == -18 && errors.find(line) != std::string::npos ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << testsupport::read_file(log);

    // Room for what the authoring needs by the engine's count, and not for the disc it makes.
    struct RoomMakingSink : disc_test::PrintingSink {
        using PrintingSink::PrintingSink;
        void SetTaskInfo(char const* text) override
        {
            PrintingSink::SetTaskInfo(text);
            if (std::string(text) != "Authoring the DVD") return;
            struct statvfs volume;
            if (statvfs(dvd.c_str(), &volume) != 0) return;
            unsigned long long const free =
                static_cast<unsigned long long>(volume.f_bavail) * volume.f_frsize;
            unsigned long long const needed = dvdSimpleProject::GetWorkFilesSizeInFolder(work.c_str(), "*.*");
            if (free > needed + marginBytes)
                testsupport::write_file(filler, std::string(free - needed - marginBytes, 'x'));
        }
        int ShowMsgBoxYesNo(char const* text) override
        {
            asked = text;
            unlink(filler.c_str());
            return kAnswerYes;
        }
        unsigned long long const marginBytes = 8 * 1024;
        std::string work, dvd, filler, asked;
    } sink(stderr, false);
    sink.work = s.work;
    sink.dvd = s.dvd;
    sink.filler = s.dvd + "/filler.bin";
    code = testsupport::in_small_volume(s.dvd, 16 << 20, [&](std::string const& reason) {
        if (reason != "No space left on device") return 99;
        auto const [result, errors] = run(&sink);
        testsupport::write_file(log, sink.asked + "\n" + errors);
        if (result != 0) return 1;
        if (sink.asked !=
            "No room is left in the DVD folder " + s.dvd + ": " + reason + ".\\nMake room, then try again?")
            return 2;
        if (errors.find("run in : Generate -- No room is left in the DVD folder " + s.dvd) ==
            std::string::npos)
            return 3;
        std::vector<dvd_test::DiscTitle> titles;
        std::string unread;
        return dvd_test::ListTitles(s.dvd, titles, unread) && titles.size() == 1 ? 0 : 4;
    });
    if (code == 99) GTEST_SKIP() << "no small volume could be mounted for the DVD folder";
    EXPECT_EQ(code, 0) << "1: result; 2: question; 3: log line; 4: no disc\n" << testsupport::read_file(log);
}

// The authoring tool failing: dvdauthor's own error line is the run's failure as the user is told
// it and is in the program's output, and the run leaves the DVD folder as it found it. Here the
// title's VOB goes before the authoring starts.
TEST_F(GenerateDisc, AnAuthoringFailureGivesTheToolsOwnReason)
{
    ASSERT_TRUE(s_ready);
    disc_test::DiscSettings s = settings(VIDEO_FORMAT_PAL, false);
    std::string error;
    ASSERT_TRUE(disc_test::FillProject(m_project, kBundle, s, clips(VIDEO_FORMAT_PAL, 1), error)) << error;
    struct VobTakingSink : disc_test::PrintingSink {
        using PrintingSink::PrintingSink;
        void SetTaskInfo(char const* text) override
        {
            PrintingSink::SetTaskInfo(text);
            if (std::string(text) == "Authoring the DVD") unlink((work + "/title0_01_00.vob").c_str());
        }
        std::string work;
    } sink(stderr, false);
    sink.work = s.work;
    testing::internal::CaptureStderr();
    int const result = m_project.Generate(&sink, nullptr);
    std::string const errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, -20);
    std::string const failure = m_project.FailureReason();
    std::string const prefix = "Creating the DVD failed.\\nERR:  ";
    ASSERT_TRUE(failure.starts_with(prefix)) << failure << "\n" << errors;
    EXPECT_NE(errors.find(failure.substr(prefix.size() - 6) + "\n"), std::string::npos) << errors;
    EXPECT_EQ(testsupport::list_folder(s.dvd), std::vector<std::string>{});
}

// A file-size limit that every title's work file keeps within and only the authoring tool's VOB of
// all the titles goes past: the run fails saying that the DVD folder cannot hold a file that large,
// with the system's reason, and leaves the folder as it found it. The limit is set from the disc a
// first run makes.
TEST_F(GenerateDisc, AFileSizeLimitMetOnlyByTheAuthoringIsNamed)
{
    ASSERT_TRUE(s_ready);
    disc_test::DiscSettings s = settings(VIDEO_FORMAT_PAL, false);
    std::string error;
    ASSERT_TRUE(disc_test::FillProject(m_project, kBundle, s, clips(VIDEO_FORMAT_PAL, 2), error)) << error;
    ASSERT_EQ(m_project.Generate(&m_sink, nullptr), 0);
    struct stat st;
    ASSERT_EQ(stat((s.dvd + "/VIDEO_TS/VTS_01_1.VOB").c_str(), &st), 0);
    // Each title's files take half of it.
    unsigned long long const limit = static_cast<unsigned long long>(st.st_size) * 3 / 4 + 1000;
    std::filesystem::remove_all(s.dvd + "/VIDEO_TS");
    std::filesystem::remove_all(s.dvd + "/AUDIO_TS");
    std::string const log = m_dir / "run.log";
    int const code = testsupport::under_file_size_limit(limit, [&] {
        signal(SIGXFSZ, SIG_IGN); // the log may come near the limit
        testing::internal::CaptureStderr();
        int const result = m_project.Generate(&m_sink, nullptr);
        std::string const errors = testing::internal::GetCapturedStderr();
        std::string const failure = m_project.FailureReason();
        testsupport::write_file(log, failure + "\n" + errors);
        if (result != -20) return 1;
        if (failure != "Creating the DVD failed.\\nThe DVD folder " + s.dvd +
                           " cannot hold a file that large: File too large.")
            return 2;
        if (m_sink.Questions() != 0) return 4; // making room cannot help
        return testsupport::list_folder(s.dvd).empty() ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << "1: result; 2: failure; 3: files left; 4: asked to make room\n"
                       << testsupport::read_file(log);
}

// A work folder whose name holds a line feed and a byte that is not UTF-8: the run with a menu
// (subpicture and authoring descriptions in that folder) makes a disc the readers take.
TEST_F(GenerateDisc, WorkFolderWithALineFeedInItsName)
{
    ASSERT_TRUE(s_ready);
    disc_test::DiscSettings s = settings(VIDEO_FORMAT_PAL, false);
    s.work = m_dir / "work\nfolder \xff";
    s.menuTemplate = kMenus + "/03_forest.menu";
    s.menuTitle = "Odd";
    std::string error;
    ASSERT_TRUE(disc_test::FillProject(m_project, kBundle, s, clips(VIDEO_FORMAT_PAL, 1), error)) << error;
    ASSERT_EQ(m_project.Generate(&m_sink, nullptr), 0);
    std::vector<dvd_test::DiscTitle> titles;
    ASSERT_TRUE(dvd_test::ListTitles(s.dvd, titles, error)) << error;
    EXPECT_EQ(titles.size(), 1u);
    dvd_test::NavReader nav;
    ASSERT_TRUE(nav.Open(s.dvd));
    EXPECT_GE(nav.WaitForMenu(), 2) << nav.Error();
}

// Titles and menu pages made side by side give the disc that one at a time gives, file for file
// and byte for byte.
TEST_F(GenerateDisc, SideBySideMakesTheSameDisc)
{
    ASSERT_TRUE(s_ready);
    // Five clips of different lengths: two menu pages of four.
    std::vector<std::string> sources;
    for (int seconds = 1; seconds <= 5; ++seconds) {
        sources.push_back(m_dir / ("clip" + std::to_string(seconds) + ".mp4"));
        ASSERT_TRUE(testsupport::make_clip(sources.back(), testsupport::Clip().lasting(seconds).with_sound()));
    }
    std::map<std::string, std::string> discs[2];
    for (int run = 0; run < 2; ++run) {
        int const sideBySide = run == 0 ? 1 : 4;
        SCOPED_TRACE(std::to_string(sideBySide) + " at a time");
        disc_test::DiscSettings s = settings(VIDEO_FORMAT_PAL, false);
        s.menuTemplate = kMenus + "/03_forest.menu";
        s.menuTitle = "Holiday";
        s.work = m_dir / ("work" + std::to_string(sideBySide));
        s.dvd = m_dir / ("dvd" + std::to_string(sideBySide));
        dvdSimpleProject project;
        std::string error;
        ASSERT_TRUE(disc_test::FillProject(project, kBundle, s, sources, error)) << error;
        project.m_sideBySide = sideBySide;
        EXPECT_EQ(project.Generate(&m_sink, nullptr), 0);
        project.DeleteAllVideo();
        for (auto const& entry : std::filesystem::directory_iterator(s.dvd + "/VIDEO_TS")) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            discs[run][entry.path().filename().string()] = bytes.str();
        }
    }
    ASSERT_FALSE(discs[0].empty());
    ASSERT_EQ(discs[0].size(), discs[1].size());
    for (auto const& [name, bytes] : discs[0]) {
        ASSERT_TRUE(discs[1].count(name)) << name;
        EXPECT_EQ(bytes.size(), discs[1][name].size()) << name;
        EXPECT_TRUE(bytes == discs[1][name]) << name << " differs";
    }
}

namespace
{

// The menu VOB's last picture as ffmpeg decodes it: its luma, width x height. Also saved at the
// menu's 4:3 shape (768 x 576, square pixels) as the PNG at png. Empty when ffmpeg failed.
std::vector<uint8_t> LastMenuPicture(std::string const& vob, int width, int height, std::string const& png)
{
    testsupport::RunResult const decoded =
        testsupport::run_capture({"ffmpeg", "-nostdin", "-v", "error", "-i", vob, "-map", "0:v:0", "-f",
                                  "rawvideo", "-pix_fmt", "gray", "-"});
    size_t const size = static_cast<size_t>(width) * height;
    if (!decoded.ok() || decoded.out.size() < size || decoded.out.size() % size != 0) return {};
    if (!testsupport::run_ffmpeg({"-i", vob, "-map", "0:v:0", "-vf", "scale=768:576", "-update", "1", png}))
        return {};
    return std::vector<uint8_t>(decoded.out.end() - static_cast<long>(size), decoded.out.end());
}

// Columns (across the middle row) and rows (down the middle column) of white in the window.
struct WhiteSpan {
    int first = -1, last = -1; // columns from the window's left edge; -1 when none
    int rows = 0;
};
WhiteSpan MeasureWhite(std::vector<uint8_t> const& luma, int width, tagRECT const& window)
{
    constexpr uint8_t kWhiteAbove = 180;
    WhiteSpan span;
    int const middleRow = (window.top + window.bottom) / 2;
    for (int x = window.left; x < window.right; ++x)
        if (luma[static_cast<size_t>(middleRow) * width + x] > kWhiteAbove) {
            if (span.first < 0) span.first = x - window.left;
            span.last = x - window.left;
        }
    int const middleColumn = (window.left + window.right) / 2;
    for (int y = window.top; y < window.bottom; ++y)
        if (luma[static_cast<size_t>(y) * width + middleColumn] > kWhiteAbove) ++span.rows;
    return span;
}

// A video button's thumbnail window as the menu video rounds it: inwards to even pixels.
tagRECT VideoWindow(CMenuTplItemImgBt const& button)
{
    return {(button.m_left + button.m_vLeft + 1) / 2 * 2, (button.m_top + button.m_vTop + 1) / 2 * 2,
            (button.m_left + button.m_vRight) / 2 * 2, (button.m_top + button.m_vBottom) / 2 * 2};
}

} // namespace

// The seek fixture (red until 4 s, blue after, its only key frame at 0) as a title whose picture
// was taken at second 5: on the disc's menu (decoded by ffmpeg) its thumbnail is blue from the
// menu's first picture, not the red of the key frame before that second.
TEST_F(GenerateDisc, MenuThumbnailStartsAtTheTitlePicturesSecond)
{
    ASSERT_TRUE(s_ready);
    std::string const clip = m_dir / "seek.mp4";
    ASSERT_TRUE(testsupport::make_clip(clip, testsupport::red_then_blue()));
    ASSERT_EQ(testsupport::gop_lengths(clip).size(), 1u) << "one key frame";
    disc_test::DiscSettings s = settings(VIDEO_FORMAT_PAL, false);
    s.menuTemplate = kMenus + "/03_forest.menu";
    s.menuTitle = "Seek";
    std::string error;
    ASSERT_TRUE(disc_test::FillProject(m_project, kBundle, s, {clip}, error)) << error;
    m_project.m_titles[0]->titlePicStart = 5;
    m_project.m_menuVideoSeconds = 1;
    ASSERT_EQ(m_project.Generate(&m_sink, nullptr), 0);

    constexpr int kPictures = 3, kWidth = 720, kHeight = 576;
    testsupport::RunResult const decoded = testsupport::run_capture(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", s.dvd + "/VIDEO_TS/VIDEO_TS.VOB", "-map", "0:v:0",
         "-frames:v", std::to_string(kPictures), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    size_t const pictureBytes = size_t{kWidth} * kHeight * 3;
    ASSERT_TRUE(decoded.ok());
    ASSERT_EQ(decoded.out.size(), pictureBytes * kPictures);
    CMenuTplItemImgBt* button = m_project.m_menuTpl.GetVideoButton(0);
    ASSERT_NE(button, nullptr);
    tagRECT const window = VideoWindow(*button);
    size_t const centre =
        (size_t((window.top + window.bottom) / 2) * kWidth + (window.left + window.right) / 2) * 3;
    for (int n = 0; n < kPictures; ++n) {
        auto const rgb = [&](int c) {
            return static_cast<uint8_t>(decoded.out[pictureBytes * n + centre + c]);
        };
        EXPECT_LT(rgb(0), 80) << "picture " << n;
        EXPECT_GT(rgb(2), 180) << "picture " << n;
    }
}

class ScreenshotDiscMenu : public GenerateDisc
{
};

// A portrait phone clip (180 x 320) and one stored landscape and turned upright by its display
// matrix: on the disc's menu (decoded by ffmpeg) each thumbnail is the white picture standing
// upright, its height the window's and its width 9/16 of that on the 4:3 screen (PAL pixels are
// 16/15 as wide as high), centred between black bars.
TEST_F(ScreenshotDiscMenu, PortraitAndTurnedClipsKeepTheirShape)
{
    ASSERT_TRUE(s_ready);
    std::string const portrait = m_dir / "portrait.mp4", turned = m_dir / "turned.mp4";
    testsupport::Clip const white = testsupport::Clip().of("color=c=white").lasting(2);
    ASSERT_TRUE(testsupport::make_clip(portrait, testsupport::Clip(white).sized("180x320")));
    ASSERT_TRUE(testsupport::make_clip(turned, testsupport::Clip(white).sized("320x180")));
    ASSERT_TRUE(testsupport::set_mp4_quarter_turn(turned, true));
    disc_test::DiscSettings s = settings(VIDEO_FORMAT_PAL, false);
    s.menuTemplate = kMenus + "/03_forest.menu";
    s.menuTitle = "Phone";
    std::string error;
    ASSERT_TRUE(disc_test::FillProject(m_project, kBundle, s, {portrait, turned}, error)) << error;
    m_project.m_menuVideoSeconds = 1;
    ASSERT_EQ(m_project.Generate(&m_sink, nullptr), 0);

    std::vector<uint8_t> const luma = LastMenuPicture(
        s.dvd + "/VIDEO_TS/VIDEO_TS.VOB", 720, 576, testsupport::screenshot_path("menu_portrait_thumbnails"));
    ASSERT_FALSE(luma.empty());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "portrait" : "turned");
        CMenuTplItemImgBt* button = m_project.m_menuTpl.GetVideoButton(i);
        ASSERT_NE(button, nullptr);
        tagRECT const window = VideoWindow(*button);
        int const w = window.right - window.left, h = window.bottom - window.top;
        double const pictureWidth = h * 9.0 / 16.0 * 15.0 / 16.0; // in the frame's pixels
        ASSERT_LT(pictureWidth, w * 0.75) << "the window must be wide enough to show bars";
        WhiteSpan const white = MeasureWhite(luma, 720, window);
        ASSERT_GE(white.first, 0) << "no white in the window";
        EXPECT_NEAR(white.last - white.first + 1, pictureWidth, 4);
        EXPECT_NEAR(white.first, w - 1 - white.last, 4); // centred
        EXPECT_NEAR(white.rows, h, 4);
    }
}
