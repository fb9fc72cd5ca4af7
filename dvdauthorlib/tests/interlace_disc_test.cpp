// Interlaced sources, and film carried by repeated fields, on discs that the real tools make (the
// converter, the muxer and the authoring tool, as the titles step runs them). Each title's program
// stream is read from the disc by libdvdread; FFmpeg decodes it, ffprobe gives each frame's flags,
// and each frame's fields are read in the order the flags say they are shown (testsupport/fields.h).
// The sources' counted moments are the reference: a title that shows them in their time order
// carries rising numbers.
#include "disc_run.h"
#include "dvd_reader.h"
#include "fields.h"
#include "project_fixtures.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>

using project_test::TempDir;

namespace
{

std::string const kBundle = PALODREM_TEST_BUNDLE_DIR;

// The sources, made once: a TV recording (1080i50, top field first, MPEG-2 in MPEG-TS), a DV tape
// (576i, bottom field first, in AVI, long enough to split), an NTSC camera's 480i (59.94 fields
// a second, top field first, H.264 in MP4), a progressive 25 Hz clip, and recordings whose field
// order turns half way (each frame flagged in its own), at 50 and at 59.94 fields a second, from top
// first to bottom first and the other way round.
struct Source {
    char const* name;
    testsupport::FieldClip clip;
};

testsupport::FieldClip Clip(char const* size, char const* rate, bool interlaced, bool topFirst,
                            double seconds, std::vector<std::string> encoding)
{
    testsupport::FieldClip clip;
    clip.size = size;
    clip.fieldRate = rate;
    clip.interlaced = interlaced;
    clip.topFirst = topFirst;
    clip.seconds = seconds;
    clip.encoding = std::move(encoding);
    return clip;
}

testsupport::FieldClip TurningClip(testsupport::FieldClip clip, double turnSeconds)
{
    clip.turnSeconds = turnSeconds;
    return clip;
}

std::vector<std::string> const kH264 = {"-c:v",    "libx264",   "-threads", "1",
                                        "-preset", "ultrafast", "-pix_fmt", "yuv420p"};

std::vector<std::string> const kMpeg2Fields = {"-c:v", "mpeg2video", "-b:v", "4M", "-flags", "+ildct+ilme"};

std::vector<std::string> operator+(std::vector<std::string> a, std::vector<std::string> const& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Source const kSources[] = {
    {"tv.ts", Clip("1920x1080", "50", true, true, 2,
                   {"-c:v", "mpeg2video", "-b:v", "12M", "-flags", "+ildct+ilme", "-top", "1"})},
    {"tape.avi", Clip("720x576", "50", true, false, 5, {"-c:v", "dvvideo", "-pix_fmt", "yuv420p"})},
    {"camera.mp4",
     Clip("720x480", "60000/1001", true, true, 3, kH264 + std::vector<std::string>{"-flags", "+ildct+ilme"})},
    {"progressive.mp4", Clip("720x576", "25", false, true, 2, kH264)},
    {"turn.ts", TurningClip(Clip("352x288", "50", true, true, 4, kMpeg2Fields), 2)},
    {"turn-bottom.ts", TurningClip(Clip("352x288", "50", true, false, 4, kMpeg2Fields), 2)},
    {"turn480.ts", TurningClip(Clip("352x240", "60000/1001", true, true, 4, kMpeg2Fields), 2)},
    {"turn480-bottom.ts", TurningClip(Clip("352x240", "60000/1001", true, false, 4, kMpeg2Fields), 2)},
};

// Film carried by soft telecine for 2 s (its 48 pictures counted from 0), then 6 s of video at
// 29.97 frames a second counted on (180 pictures), in one MPEG-2 stream.
char const* const kFilmThenVideo = "film-video.m2v";
int const kFilmPictures = 48;

// One title and what its fields must show.
struct TitleCase {
    char const* source;
    VIDEO_ZOOM_MODE zoom;
    int rangeStart, rangeEnd; // a kept range in seconds; 0 and 0 for the whole source
    bool interlaced;          // every frame flagged as fields, else none (both halves of a
                              // frame then show its one moment)
    bool topFirst;
    int firstNumber;
    int fields;             // how many the title shows
    std::vector<int> steps; // between the numbers of neighbouring fields
    // Film then video: the pictures before this number all shown; of those after, up to the last
    // shown, no more than one in six missing (29.97 to 25). 0: no such check.
    int filmPictures = 0;
};

struct DiscCase {
    char const* name;
    VideoFormat format;
    bool wide;
    bool split; // long titles cut into segments (1 s and more)
    std::vector<TitleCase> titles;
};

void PrintTo(DiscCase const& c, std::ostream* os)
{
    *os << c.name;
}

// clang-format off
DiscCase const kDiscs[] = {
    {"Pal43", VIDEO_FORMAT_PAL, false, true, {
        // 16:9 letterboxed: rows padded above and below; a transport stream is never split.
        {"tv.ts", VIDEO_ZOOM_LETTERBOX, 0, 0, true, true, 0, 100, {1}},
        // Every field kept bottom first, the title cut into segments.
        {"tape.avi", VIDEO_ZOOM_LETTERBOX, 0, 0, true, false, 0, 250, {1}},
        {"tape.avi", VIDEO_ZOOM_FULLSCREEN, 1, 3, true, false, 50, 100, {1}},
        // 59.94 fields to 50: one field in six dropped, none shown twice or out of order.
        {"camera.mp4", VIDEO_ZOOM_FULLSCREEN, 0, 0, true, true, 0, 150, {1, 2}},
        {"progressive.mp4", VIDEO_ZOOM_LETTERBOX, 0, 0, false, true, 0, 100, {0, 1}},
        // The half in the other order moved by a row into the title's: no field steps back.
        {"turn.ts", VIDEO_ZOOM_FULLSCREEN, 0, 0, true, true, 0, 200, {1}},
        {"turn-bottom.ts", VIDEO_ZOOM_FULLSCREEN, 0, 0, true, false, 0, 200, {1}},
        // By fields, each frame's taken in the order its flags give, whichever comes first.
        {"turn480.ts", VIDEO_ZOOM_FULLSCREEN, 0, 0, true, true, 0, 200, {1, 2}},
        {"turn480-bottom.ts", VIDEO_ZOOM_FULLSCREEN, 0, 0, true, true, 0, 200, {1, 2}},
        // Film timed as film where its pictures repeat fields, and the video after it as video.
        {kFilmThenVideo, VIDEO_ZOOM_FULLSCREEN, 0, 0, false, true, 0, 402, {0, 1, 2}, kFilmPictures},
    }},
    {"Ntsc169", VIDEO_FORMAT_NTSC, true, false, {
        // 4:3 in a 16:9 frame, pan and scan: rows cropped above and below; 50 fields to 59.94:
        // one in five shown twice, none out of order.
        {"tape.avi", VIDEO_ZOOM_PANSCAN, 1, 3, true, true, 50, 120, {0, 1}},
        {"camera.mp4", VIDEO_ZOOM_FULLSCREEN, 0, 0, true, true, 0, 180, {1}},
        // A kept range of a transport stream, read from a key frame before it.
        {"tv.ts", VIDEO_ZOOM_LETTERBOX, 1, 2, true, true, 50, 60, {0, 1}},
        // By fields, each frame's taken in the order its flags give, whichever comes first.
        {"turn.ts", VIDEO_ZOOM_FULLSCREEN, 0, 0, true, true, 0, 240, {0, 1}},
        {"turn-bottom.ts", VIDEO_ZOOM_FULLSCREEN, 0, 0, true, true, 0, 240, {0, 1}},
    }},
};
// clang-format on

class InterlacedDisc : public testing::TestWithParam<DiscCase>
{
  protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        s_ready = disc_test::MirrorBundle(kBundle, *s_dir / "Test.app");
        if (s_ready) disc_test::UseBundle(*s_dir / "Test.app");
        for (Source const& source : kSources)
            s_ready = s_ready && testsupport::make_field_clip(*s_dir / source.name, source.clip);
        s_ready = s_ready && testsupport::make_soft_telecine_film(*s_dir / kFilmThenVideo, 2, "192x128", 6);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    ~InterlacedDisc() override { m_project.DeleteAllVideo(); }

    static TempDir* s_dir;
    static bool s_ready;
    TempDir m_dir;
    dvdSimpleProject m_project;
    disc_test::PrintingSink m_sink{stderr, false};
};

TempDir* InterlacedDisc::s_dir = nullptr;
bool InterlacedDisc::s_ready = false;

TEST_P(InterlacedDisc, ShowsEveryFieldInItsTimeOrder)
{
    ASSERT_TRUE(s_ready);
    DiscCase const& c = GetParam();
    disc_test::DiscSettings s;
    s.format = c.format;
    s.wide = c.wide;
    s.quality = VIDEO_QUALITY_MEDIUM;
    s.work = m_dir / "work";
    s.dvd = m_dir / "dvd";
    s.silence = m_dir / "silence.ac3";
    std::vector<std::string> sources;
    for (TitleCase const& title : c.titles)
        sources.push_back(*s_dir / title.source);
    std::string error;
    ASSERT_TRUE(disc_test::FillProject(m_project, kBundle, s, sources, error)) << error;
    for (size_t i = 0; i < c.titles.size(); ++i) {
        m_project.m_titles[i]->zoomMode = c.titles[i].zoom;
        if (c.titles[i].rangeEnd > 0)
            m_project.m_titles[i]->AddSegment(c.titles[i].rangeStart, c.titles[i].rangeEnd);
    }
    {
        testsupport::EnvironmentValue split("PALODREM_CTT_SPLIT_SECONDS", c.split ? "1" : "100000");
        testsupport::EnvironmentValue segments("PALODREM_CTT_SEGMENTS", "3");
        ASSERT_EQ(m_project.Generate(&m_sink, nullptr), 0);
    }

    std::vector<dvd_test::DiscTitle> titles;
    ASSERT_TRUE(dvd_test::ListTitles(s.dvd, titles, error)) << error;
    ASSERT_EQ(titles.size(), c.titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
        TitleCase const& expected = c.titles[i];
        SCOPED_TRACE(std::string("title ") + std::to_string(i + 1) + " from " + expected.source);
        std::optional<std::string> stream = dvd_test::TitleProgramStream(s.dvd, titles[i]);
        ASSERT_TRUE(stream);
        std::string const vob = m_dir / ("title" + std::to_string(i + 1) + ".vob");
        testsupport::write_file(vob, *stream);
        testsupport::ShownFields const shown = testsupport::shown_fields(vob);
        ASSERT_GT(shown.frames, 0);
        if (expected.interlaced) {
            EXPECT_EQ(shown.interlacedFrames, shown.frames);
            EXPECT_EQ(shown.topFirstFrames, expected.topFirst ? shown.frames : 0);
            EXPECT_EQ(shown.fieldOrder, expected.topFirst ? "tt" : "bb");
        } else {
            EXPECT_EQ(shown.interlacedFrames, 0);
            EXPECT_EQ(shown.fieldOrder, "progressive");
        }
        EXPECT_EQ(std::count(shown.numbers.begin(), shown.numbers.end(), -1), 0)
            << "fields that blend two moments";
        EXPECT_EQ(static_cast<int>(shown.numbers.size()), expected.fields);
        EXPECT_EQ(shown.numbers.front(), expected.firstNumber);
        EXPECT_EQ(testsupport::number_steps(shown.numbers), expected.steps);
        if (expected.filmPictures > 0) {
            std::set<int> const pictures(shown.numbers.begin(), shown.numbers.end());
            std::vector<int> lostFilm;
            int lostVideo = 0;
            for (int n = 0; n <= *pictures.rbegin(); ++n)
                if (!pictures.count(n)) n < expected.filmPictures ? lostFilm.push_back(n) : void(++lostVideo);
            EXPECT_EQ(lostFilm, std::vector<int>{}) << "film pictures lost";
            int const video = *pictures.rbegin() + 1 - expected.filmPictures;
            EXPECT_LE(lostVideo, (video + 5) / 6) << "of " << video << " video pictures";
        }
        // Field-rate changes, segments and kept ranges keep whole groups: the NAV packs' spans.
        std::optional<std::vector<dvd_test::Vobu>> vobus = dvd_test::ReadVobus(*stream);
        ASSERT_TRUE(vobus);
        EXPECT_EQ(dvd_test::VobusOutsideTheirLimits(*vobus), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Discs, InterlacedDisc, testing::ValuesIn(kDiscs),
                         [](testing::TestParamInfo<DiscCase> const& info) {
                             return std::string(info.param.name);
                         });

} // namespace
