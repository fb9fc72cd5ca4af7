// Titles with more chapter points than a DVD title holds, and titles whose last pictures meet a
// chapter point, made into discs by the run and the bundle's authoring tool. Converting a title
// of an hour and a half would take minutes, so the converter and the muxer are stand-ins that hand
// over VOBs made by ffmpeg beforehand. Checked by libdvdread, which reads the disc's tables
// without a complaint, and lsdvd: the chapters the title holds.
#include "dvd_limits.h"
#include "dvd_reader.h"
#include "media.h"
#include "run_fixtures.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using run_test::FakeRun;

namespace
{

std::string const kMacOsDir = PALODREM_TEST_BUNDLE_DIR "/Contents/MacOS";
constexpr int kLongMinutes = 101;
constexpr double kLengthTolerance = 1.0; // seconds

constexpr int kFramesPerSecond = 25;

// A DVD program stream of still video without sound: 352x288 PAL, closed groups of 15 frames.
bool MakeVobOfFrames(std::string const& path, int frames)
{
    return testsupport::run_ffmpeg({"-f", "lavfi", "-i", "color=c=blue:size=352x288:rate=25", "-frames:v",
                                    std::to_string(frames), "-c:v", "mpeg2video", "-g", "15", "-bf", "0", "-b:v",
                                    "50k", "-f", "dvd", path});
}

bool MakeVob(std::string const& path, int seconds)
{
    return MakeVobOfFrames(path, seconds * kFramesPerSecond);
}

class ChapterLimits : public testing::Test
{
  protected:
    // The run's converter writes nothing of worth, its muxer hands over the VOB, and the
    // bundle's authoring tool makes the disc.
    static void UseVob(FakeRun& run, std::string const& vob)
    {
        run.tools.Write("dvdmaker", "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && { ln -f '" + vob +
                                        "' \"$2\" || cp '" + vob + "' \"$2\"; }; shift; done\n");
        fs::path const authoring = fs::path(run.tools.Folder()) / "dvdburner";
        fs::remove(authoring);
        fs::create_symlink(kMacOsDir + "/dvdburner", authoring);
    }
    void UseVob(std::string const& vob) { UseVob(m_run, vob); }

    // The disc's one title as lsdvd reads it, after libdvdread read its tables without a word.
    static void ReadTitle(FakeRun const& run, dvd_test::DiscTitle& title)
    {
        EXPECT_EQ(dvd_test::TableComplaints(run.dvd), std::optional<std::string>(""));
        std::vector<dvd_test::DiscTitle> titles;
        std::string error;
        ASSERT_TRUE(dvd_test::ListTitles(run.dvd, titles, error)) << error;
        ASSERT_EQ(titles.size(), 1u);
        title = titles.front();
    }
    void ReadTitle(dvd_test::DiscTitle& title) { ReadTitle(m_run, title); }

    testsupport::TempDir m_media{"palodrem-chapters"};
    FakeRun m_run;
};

} // namespace

// A title of 101 minutes at one-minute chapters: its start and the points up to 98:00.
TEST_F(ChapterLimits, LongTitleAtOneMinuteChapters)
{
    // A minute of video, and kLongMinutes of it joined by ffmpeg without encoding again.
    std::string const minute = m_media.file("minute.vob"), list = m_media.file("minutes.txt"),
                      vob = m_media.file("long.vob");
    std::string minutes;
    for (int i = 0; i < kLongMinutes; ++i)
        minutes += "file '" + minute + "'\nduration 60\n";
    testsupport::write_file(list, minutes);
    ASSERT_TRUE(MakeVob(minute, 60));
    ASSERT_TRUE(
        testsupport::run_ffmpeg({"-f", "concat", "-safe", "0", "-i", list, "-c", "copy", "-f", "dvd", vob}));
    UseVob(vob);
    m_run.project.m_chapterMinutes = 1;
    m_run.Add({"long.mkv", kLongMinutes * 60});
    std::string errors;
    ASSERT_EQ(run_test::Generate(m_run, &errors), 0) << errors;

    dvd_test::DiscTitle title;
    ASSERT_NO_FATAL_FAILURE(ReadTitle(title));
    EXPECT_EQ(title.chapters, dvd::kMaxChaptersPerTitle);
    EXPECT_NEAR(title.seconds, kLongMinutes * 60, kLengthTolerance);
}

// A title cut into 120 ranges without chapter points: each of the first 99 starts a chapter.
TEST_F(ChapterLimits, ManyRangesWithoutChapterPoints)
{
    std::string const vob = m_media.file("second.vob");
    ASSERT_TRUE(MakeVob(vob, 1));
    UseVob(vob);
    constexpr unsigned kRanges = 120;
    std::vector<std::pair<unsigned, unsigned>> ranges;
    for (unsigned i = 0; i < kRanges; ++i)
        ranges.push_back({2 * i, 2 * i + 1});
    m_run.Add({"cut.mkv", 2 * kRanges, true, true, ranges});
    std::string errors;
    ASSERT_EQ(run_test::Generate(m_run, &errors), 0) << errors;

    dvd_test::DiscTitle title;
    ASSERT_NO_FATAL_FAILURE(ReadTitle(title));
    EXPECT_EQ(title.chapters, dvd::kMaxChaptersPerTitle);
    EXPECT_NEAR(title.seconds, kRanges, kLengthTolerance);
}

// Titles of exactly two minutes and of two minutes and three pictures (also where the record says
// two minutes, as a source whose converted video runs a few pictures longer gives) at one-minute
// chapters: the 02:00 point on their last pictures starts no chapter, in a whole title and in a
// kept range; a title that runs on past the point keeps it.
TEST_F(ChapterLimits, NoChapterOnATitlesLastPictures)
{
    constexpr uint64_t kMicroseconds = 1000000;
    struct Case {
        char const* name;
        int frames;           // of the VOB
        uint64_t recorded;    // the title's duration in its record, microseconds
        unsigned rangeEnd;    // a kept range from 0 to this second; 0 none
        int chapters;         // lsdvd reads
    } const cases[] = {
        {"exactly two minutes", 120 * kFramesPerSecond, 120 * kMicroseconds, 0, 2},
        {"two minutes and three pictures", 120 * kFramesPerSecond + 3, 120 * kMicroseconds + 120000, 0, 2},
        {"recorded as two minutes, three pictures longer", 120 * kFramesPerSecond + 3, 120 * kMicroseconds, 0,
         2},
        {"a kept range of two minutes", 120 * kFramesPerSecond + 3, 150 * kMicroseconds, 120, 2},
        {"two and a half minutes", 150 * kFramesPerSecond, 150 * kMicroseconds, 0, 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const vob = m_media.file("title" + std::to_string(c.frames) + ".vob");
        if (!fs::exists(vob)) {
            ASSERT_TRUE(MakeVobOfFrames(vob, c.frames));
        }
        FakeRun run;
        UseVob(run, vob);
        run.project.m_chapterMinutes = 1;
        std::vector<std::pair<unsigned, unsigned>> ranges;
        if (c.rangeEnd) ranges.push_back({0, c.rangeEnd});
        TitleFile* title = run.Add({"title.mp4", 0, true, true, ranges});
        title->avInfo.duration = c.recorded;
        std::string errors;
        ASSERT_EQ(run_test::Generate(run, &errors), 0) << errors;

        dvd_test::DiscTitle read;
        ASSERT_NO_FATAL_FAILURE(ReadTitle(run, read));
        EXPECT_EQ(read.chapters, c.chapters);
        EXPECT_NEAR(read.seconds, static_cast<double>(c.frames) / kFramesPerSecond, 0.1);
    }
}
