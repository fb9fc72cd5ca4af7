// The project's settings, its title and piece bookkeeping, the size estimate and chapter lists.
#include "dvdSimpleProject.h"
#include "project_fixtures.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using project_test::exists;
using project_test::TempDir;
using project_test::write_file;

TEST(Project, FreshProject)
{
    dvdSimpleProject project;
    EXPECT_EQ(project.m_discCapacityMB, 4700);
    EXPECT_EQ(project.m_videoFormat, VIDEO_FORMAT_PAL);
    EXPECT_EQ(project.m_videoBitRate, 10485760); // the high quality, as a fresh configuration has
    EXPECT_EQ(project.m_frameRateNum, 25);
    EXPECT_EQ(project.m_frameRateDen, 1);
    EXPECT_EQ(project.m_qMin, 1);
    EXPECT_EQ(project.m_qMax, 31);
    EXPECT_EQ(project.m_menuVideoSeconds, 5);
    EXPECT_EQ(project.m_animatedThumbnails, 1);
    EXPECT_EQ(project.m_skipMenu, 0);
    EXPECT_EQ(project.m_chapterMinutes, 0);
    EXPECT_EQ(project.m_burnWeight, 30);
    EXPECT_EQ(project.m_menuWeight, 5);
    EXPECT_EQ(project.m_convertWeight, 45);
    EXPECT_EQ(project.m_authorWeight, 20);
    EXPECT_EQ(project.m_abort.load(), 0);
    EXPECT_TRUE(project.m_titles.empty());
    EXPECT_TRUE(project.m_convertedFiles.empty());
}

TEST(Project, FolderSetters)
{
    TempDir dir;
    dvdSimpleProject project;
    EXPECT_TRUE(project.SetDvdFolder((dir.path() + "/").c_str()));
    EXPECT_EQ(project.m_dvdFolder.c_str(), dir.path());
    EXPECT_FALSE(project.SetDvdFolder((dir / "missing").c_str()));
    EXPECT_EQ(project.m_dvdFolder.c_str(), dir.path());
    EXPECT_FALSE(project.SetDvdFolder(nullptr));

    EXPECT_TRUE(project.SetTempFolder((dir.path() + "//").c_str()));
    EXPECT_EQ(project.m_tempFolder.c_str(), dir.path() + "/"); // one slash removed
    EXPECT_FALSE(project.SetTempFolder((dir / "missing").c_str()));
    EXPECT_EQ(project.m_tempFolder.c_str(), dir.path() + "/");

    project.SetCmdFolder("/no/such/tools/");
    EXPECT_STREQ(project.m_cmdFolder.c_str(), "/no/such/tools");
    project.SetCmdFolder("");
    EXPECT_STREQ(project.m_cmdFolder.c_str(), "");
    EXPECT_TRUE(project.SetDvdFolder("/"));
    EXPECT_STREQ(project.m_dvdFolder.c_str(), "/"); // never the empty text
}

// No work folder at all means the per-user default; a relative folder is the caller's, from its
// current folder, for both folders (never the default).
TEST(Project, FolderSettingsOfNoneAndRelativeFolders)
{
    TempDir cache, current;
    char const* old = getenv("XDG_CACHE_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    for (char const* setting : {"", static_cast<char const*>(nullptr)}) {
        dvdSimpleProject project;
        EXPECT_TRUE(project.SetTempFolder(setting));
        EXPECT_EQ(project.m_tempFolder.c_str(), cache / "palodrem");
    }
    struct stat st;
    ASSERT_EQ(stat((cache / "palodrem").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::unique_ptr<char, decltype(&free)> const before(getcwd(nullptr, 0), &free);
    ASSERT_EQ(chdir(current.path().c_str()), 0);
    ASSERT_EQ(mkdir("discs", 0700), 0);
    struct Case {
        char const* setting;
        char const* stored; // below the current folder; null: refused
    } const cases[] = {{"discs", "/discs"}, {"./discs/", "/discs"}, {".", ""}, {"missing", nullptr}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.setting);
        dvdSimpleProject project;
        EXPECT_EQ(project.SetTempFolder(c.setting), c.stored != nullptr);
        EXPECT_EQ(project.SetDvdFolder(c.setting), c.stored != nullptr);
        std::string const stored = c.stored ? current.path() + c.stored : std::string();
        EXPECT_EQ(project.m_tempFolder.c_str(), stored);
        EXPECT_EQ(project.m_dvdFolder.c_str(), stored);
    }
    ASSERT_EQ(chdir(before.get()), 0);
    if (old)
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}

TEST(Project, ValueSetters)
{
    dvdSimpleProject project;
    struct {
        int quality;
        int bitRate;
    } const qualities[] = {{1, 10485760}, {2, 6291456}, {3, 3145728}, {0, 10485760}, {7, 10485760}};
    for (auto const& q : qualities) {
        project.SetVideoQuality(static_cast<_VIDEO_QUALITY>(q.quality));
        EXPECT_EQ(project.m_videoBitRate, q.bitRate) << q.quality;
    }

    project.SetMenuFontCustom(true, 0x123456, 48);
    EXPECT_EQ(project.m_customFontOn, 1);
    EXPECT_EQ(project.m_customFontColour, 0x123456u);
    EXPECT_EQ(project.m_customFontSize, 48);
    project.SetMenuFontCustom(false, 0xFFFFFF, 60);
    EXPECT_EQ(project.m_customFontOn, 0);
    EXPECT_EQ(project.m_customFontColour, 0u);
    EXPECT_EQ(project.m_customFontSize, 0);

    project.SetMenuMusic(false, "/music/a.mp3"); // kept with the flag off
    EXPECT_EQ(project.m_menuMusicOn, 0);
    EXPECT_STREQ(project.m_menuMusicPath.c_str(), "/music/a.mp3");
    project.SetMenuMusic(true, nullptr);
    EXPECT_EQ(project.m_menuMusicOn, 1);
    EXPECT_STREQ(project.m_menuMusicPath.c_str(), "");

    project.SetMenuBackPictureCustom(false, "/pic/bg.jpg");
    EXPECT_EQ(project.m_customBgOn, 0);
    EXPECT_STREQ(project.m_customBgPath.c_str(), "");
    project.SetMenuBackPictureCustom(true, "/pic/bg.jpg");
    EXPECT_EQ(project.m_customBgOn, 1);
    EXPECT_STREQ(project.m_customBgPath.c_str(), "/pic/bg.jpg");

    project.SetMenuTplPath(nullptr);
    EXPECT_STREQ(project.m_menuTplPath.c_str(), "");
    project.SetMenuTplPath("/tpl/Simple");
    EXPECT_STREQ(project.m_menuTplPath.c_str(), "/tpl/Simple");
    project.SetMenuTitle(nullptr);
    EXPECT_STREQ(project.m_menuTitle.c_str(), "");
    project.SetMenuTitle("Holiday");
    EXPECT_STREQ(project.m_menuTitle.c_str(), "Holiday");
}

TEST(Project, TitleReferences)
{
    dvdSimpleProject project;
    TitleFile* first = new TitleFile;
    TitleFile* second = new TitleFile;
    first->avInfo.duration = 60000000;
    second->avInfo.duration = 30500000;
    EXPECT_EQ(project.AddTitle(first), 0);
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_EQ(project.AddTitle(second), 1);
    EXPECT_EQ(project.GetTotalTitlesDurationInSecond(), 90);
    project.DeleteAllVideo();
    EXPECT_TRUE(project.m_titles.empty());
    EXPECT_EQ(first->GetRefCount(), 1);
    first->Release();
    second->Release();
}

TEST(Project, NamesTypesAndTimes)
{
    struct {
        char const* path;
        char const* name;
        char const* type;
    } const cases[] = {
        {"/movies/holiday.2007.mov", "holiday.2007", "MOV"},
        {"/a.b/clip", "clip", ""}, // a dot of a folder is neither cut nor a type
        {"/movies/clip", "clip", ""},
        {"clip.avi", "clip", "AVI"},
        {"/movies/Clip.Mp4", "Clip", "MP4"},
    };
    for (auto const& c : cases) {
        TitleFile* title = new TitleFile;
        title->filePath = c.path;
        dvdSimpleProject::GetFileTitle(title);
        dvdSimpleProject::GetTitleType(title);
        EXPECT_STREQ(title->fileTitle.c_str(), c.name) << c.path;
        EXPECT_STREQ(title->fileType.c_str(), c.type) << c.path;
        title->Release();
    }
    char text[] = "abc-XyZ_\xe9";
    EXPECT_STREQ(dvdSimpleProject::strupr(text), "ABC-XYZ_\xe9");

    TempDir dir;
    write_file(dir / "clip.mov", "x");
    struct tm when = {};
    when.tm_year = 2007 - 1900;
    when.tm_mon = 4;
    when.tm_mday = 14;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 3;
    struct utimbuf times = {timegm(&when), timegm(&when)};
    ASSERT_EQ(utime((dir / "clip.mov").c_str(), &times), 0);
    TitleFile* title = new TitleFile;
    title->filePath = (dir / "clip.mov").c_str();
    dvdSimpleProject::GetTitleCreateTime(title);
    EXPECT_STREQ(title->createTime.c_str(), "2007-5-14 9:05:03");
    title->filePath = (dir / "missing.mov").c_str();
    dvdSimpleProject::GetTitleCreateTime(title);
    EXPECT_STREQ(title->createTime.c_str(), "2007-5-14 9:05:03"); // left as it was
    title->Release();
}

namespace
{

TitleFile* titleOf(uint64_t fileBytes, uint64_t durationUs)
{
    TitleFile* title = new TitleFile;
    title->avInfo.file_size = fileBytes;
    title->avInfo.duration = durationUs;
    return title;
}

} // namespace

TEST(Project, SizeEstimate)
{
    struct {
        uint64_t bytes;
        uint64_t seconds;
        int rateClass;
        bool above;
        uint64_t high, medium, low;
    } const cases[] = {
        {36000000, 600, 10, false, 540000000, 360000000, 288000000},  // 480 kbit/s
        {45000000, 600, 3, false, 135000000, 101250000, 90450000},    // 600 kbit/s, just above 0.1
        {90000000, 600, 2, false, 225000000, 168750000, 150750000},   // 1200 kbit/s, B/2 + 2B
        {135000000, 600, 3, false, 405000000, 303750016, 271350016},  // 1800 kbit/s, 1/r gives 3
        {300000000, 600, 1, false, 300000000, 225000000, 201000000},  // 4000 kbit/s
        {450000000, 600, 1, false, 450000000, 337500000, 301500000},  // exactly 6000 kbit/s
        {1500000000, 1000, 2, true, 750000000, 562499968, 502500000}, // 12000 kbit/s
    };
    for (auto const& c : cases) {
        TitleFile* title = titleOf(c.bytes, c.seconds * 1000000);
        bool above = !c.above;
        EXPECT_EQ(dvdSimpleProject::cal_size_with_codec(title, above), c.rateClass) << c.bytes;
        EXPECT_EQ(above, c.above) << c.bytes;
        EXPECT_EQ(dvdSimpleProject::SourceBasedTitleSize(VIDEO_QUALITY_HIGH, title), c.high) << c.bytes;
        EXPECT_EQ(dvdSimpleProject::SourceBasedTitleSize(VIDEO_QUALITY_MEDIUM, title), c.medium) << c.bytes;
        EXPECT_EQ(dvdSimpleProject::SourceBasedTitleSize(VIDEO_QUALITY_LOW, title), c.low) << c.bytes;
        // An unknown quality counts as High, except in the smallest class, where it counts as Medium.
        EXPECT_EQ(dvdSimpleProject::SourceBasedTitleSize(static_cast<_VIDEO_QUALITY>(0), title),
                  c.rateClass == 10 ? c.medium : c.high);
        title->Release();
    }
    EXPECT_EQ(dvdSimpleProject::CaculateTitleSize(VIDEO_QUALITY_HIGH, nullptr), 0u);
}

// A title whose pictures were measured: the converter holds the quality's finest quantiser
// where the quality's rate leaves room, else comes up to that rate (at High slowly: a short
// title gets less; below the peak a little beyond it at first), but never below what the pictures cost at its coarsest quantiser nor above the peak
// rate; with the sound and the VOB's headers.
TEST(Project, SizeEstimateOfMeasuredPictures)
{
    struct {
        _VIDEO_QUALITY quality;
        uint64_t seconds;
        double finest, coarsest;
        uint64_t estimate;
    } const cases[] = {
        {VIDEO_QUALITY_HIGH, 100, 2000000, 300000, 28643800},       // plain: what the pictures cost
        {VIDEO_QUALITY_MEDIUM, 100, 1000000, 300000, 15413800},     // Medium's own quantiser's cost
        {VIDEO_QUALITY_HIGH, 100, 20000000, 300000, 114676600},     // detailed: 8.928 Mbit/s
        {VIDEO_QUALITY_HIGH, 2, 20000000, 300000, 1404476},         // 2 s of it: 5.4 Mbit/s
        {VIDEO_QUALITY_LOW, 100, 20000000, 4000000, 55463700},      // above Low's rate even at the coarsest
        {VIDEO_QUALITY_MEDIUM, 100, 40000000, 12000000, 115583800}, // never above the peak
    };
    for (auto const& c : cases) {
        TitleFile* title = titleOf(1000, c.seconds * 1000000);
        for (double& rate : title->codingRates.atFinest)
            rate = c.finest;
        title->codingRates.atCoarsest = c.coarsest;
        EXPECT_EQ(dvdSimpleProject::CaculateTitleSize(c.quality, title), c.estimate) << c.finest;
        title->Release();
    }
    TitleFile* ranged = titleOf(1000, 100000000);
    ranged->codingRates.atFinest[0] = 2000000;
    ranged->AddSegment(0, 50);
    EXPECT_EQ(dvdSimpleProject::CaculateTitleSize(VIDEO_QUALITY_HIGH, ranged), 28643800u / 2);
    ranged->Release();
}

// A title of uneven scenes, followed in time order within each pass of the converter: a detailed
// scene first is held to the quality's rate, one after a still scene in the same pass spends what
// that left and a little more, up to the peak rate, and then the rate; a pass of its own gets
// nothing from the one before. A kept range is costed from its own parts, as a conversion of its
// own. Stretches all alike cost what the title's rates do.
TEST(Project, SizeEstimateOfUnevenScenes)
{
    TitleCodingRates::Stretch const still{{500000, 500000, 500000}, 100000};
    TitleCodingRates::Stretch const detailed{{20000000, 20000000, 20000000}, 2000000};
    using Spans = std::vector<TitleCodingRates::Span>;
    Spans const stillFirst = {{0.5, 0}, {0.5, 1}}, detailedFirst = {{0.5, 1}, {0.5, 0}};
    struct {
        char const* passes; // the converter's segments of a conversion
        _VIDEO_QUALITY quality;
        Spans spans;
        TIME_PROPERTY range; // {0, 0}: the whole title
        uint64_t estimate;
    } const cases[] = {
        {"1", VIDEO_QUALITY_MEDIUM, detailedFirst, {0, 0}, 45251300}, // 3.41 Mbit/s: the rate, then the still's
        {"1", VIDEO_QUALITY_MEDIUM, stillFirst, {0, 0}, 62191200},    // 4.76: the still's, then the peak
        {"1", VIDEO_QUALITY_LOW, detailedFirst, {0, 0}, 25591700},    // 1.85
        {"1", VIDEO_QUALITY_LOW, stillFirst, {0, 0}, 41943800},       // the peak for 23 s, then the rate
        {"1", VIDEO_QUALITY_MEDIUM, {{0.25, 1}, {0.25, 2}, {0.5, 1}}, {0, 0}, 81262900}, // all detailed
        // Four passes of 25 s: the detailed half is a pass of its own, held to the rate.
        {"4", VIDEO_QUALITY_MEDIUM, stillFirst, {0, 0}, 44949400},
        {"4", VIDEO_QUALITY_LOW, stillFirst, {0, 0}, 25447100},
        {"4", VIDEO_QUALITY_LOW, {{0.45, 0}, {0.55, 1}}, {0, 0}, 30786400}, // 20 s of still before 5 s of it
        // Kept ranges: the still half's 20 s, the detailed half's, and 10 s of each.
        {"1", VIDEO_QUALITY_MEDIUM, stillFirst, {10, 30}, 1759760},
        {"1", VIDEO_QUALITY_MEDIUM, stillFirst, {60, 80}, 16098020},
        {"1", VIDEO_QUALITY_LOW, stillFirst, {40, 60}, 8487880}, // the peak for 4.8 s of the 10
    };
    for (auto const& c : cases) {
        testsupport::EnvironmentValue const passes("PALODREM_CTT_SEGMENTS", c.passes);
        TitleFile* title = titleOf(1000, 100000000);
        for (double& rate : title->codingRates.atFinest)
            rate = 1; // measured; the title's own rates are not read
        title->codingRates.stretches = {still, detailed, detailed};
        title->codingRates.spans = c.spans;
        if (c.range.end > 0) title->AddSegment(c.range.start, c.range.end);
        EXPECT_EQ(dvdSimpleProject::CaculateTitleSize(c.quality, title), c.estimate) << c.estimate;
        title->Release();
    }
    TitleFile* rated = titleOf(1000, 100000000);
    for (double& rate : rated->codingRates.atFinest)
        rate = detailed.atFinest[0];
    rated->codingRates.atCoarsest = detailed.atCoarsest;
    EXPECT_EQ(dvdSimpleProject::CaculateTitleSize(VIDEO_QUALITY_MEDIUM, rated), 81262900u);
    rated->Release();
}

// Without a measurement the estimate from the source's bytes stays within what the converter
// writes with the sound: its plainest picture's rate at least, the quality's rate at most.
TEST(Project, SizeEstimateWithoutMeasurement)
{
    struct {
        uint64_t bytes, seconds;
        _VIDEO_QUALITY quality;
        uint64_t estimate;
    } const cases[] = {
        {500000000, 1000, VIDEO_QUALITY_HIGH, 500000000}, // within both: as it stands
        {36000000, 600, VIDEO_QUALITY_HIGH, 540000000},
        {36000000, 600, VIDEO_QUALITY_LOW, 250919400}, // 288000000 is more than Low's rate writes
        {600000, 600, VIDEO_QUALITY_HIGH, 32002800},   // 9000000: less than the plainest picture
        {1500000000, 1000, VIDEO_QUALITY_MEDIUM, 562499968},
        {450000000, 600, VIDEO_QUALITY_LOW, 250919400}, // 6000 kbit/s: 301500000 at Low
    };
    for (auto const& c : cases) {
        TitleFile* title = titleOf(c.bytes, c.seconds * 1000000);
        EXPECT_EQ(dvdSimpleProject::CaculateTitleSize(c.quality, title), c.estimate) << c.bytes;
        title->Release();
    }
}

TEST(Project, SizeEstimateOfRangesAndShortSources)
{
    TitleFile* ranged = titleOf(300000000, 600000000);
    ranged->AddSegment(0, 100);
    ranged->AddSegment(400, 600);
    EXPECT_EQ(dvdSimpleProject::CaculateTitleSize(VIDEO_QUALITY_HIGH, ranged), 150000000u); // B halved
    ranged->Release();

    // Less than one whole second (a short clip, a one-frame still): no division by zero; the
    // file counts whole and its rate as if it lasted one second.
    TitleFile* still = titleOf(40000, 40000);
    bool above = true;
    EXPECT_EQ(dvdSimpleProject::cal_size_with_codec(still, above), 10);
    EXPECT_FALSE(above);
    EXPECT_EQ(dvdSimpleProject::SourceBasedTitleSize(VIDEO_QUALITY_HIGH, still), 600000u);
    EXPECT_EQ(dvdSimpleProject::CaculateTitleSize(VIDEO_QUALITY_HIGH, still), 600000u); // within one second's
    still->Release();

    TitleFile* empty = titleOf(0, 0);
    EXPECT_EQ(dvdSimpleProject::CaculateTitleSize(VIDEO_QUALITY_LOW, empty), 0u);
    empty->Release();
}

TEST(Project, ChapterLists)
{
    struct {
        int minutes;
        char const* list;
    } const cases[] = {
        {15, "15:00,30:00,45:00,60:00,75:00,90:00,105:00"},
        {10, "10:00,20:00,30:00,40:00,50:00,60:00,70:00,80:00,90:00,100:00,110:00"},
        {60, "60:00"},
        {119, "119:00"},
        {120, ""},
        {500, ""},
        {0, "unchanged"},
        {-5, "unchanged"},
    };
    for (auto const& c : cases) {
        TitleFile* title = new TitleFile;
        title->chapters = "unchanged";
        dvdSimpleProject::SetChapterDurationInTitle(title, c.minutes);
        EXPECT_STREQ(title->chapters.c_str(), c.list) << c.minutes;
        title->Release();
    }
    TitleFile* title = new TitleFile;
    dvdSimpleProject::SetChapterDurationInTitle(title, 7);
    std::string list = title->chapters.c_str();
    EXPECT_EQ(list.substr(0, 12), "07:00,14:00,");
    EXPECT_EQ(list.substr(list.size() - 7), ",119:00");
    title->Release();
}

// The lists the pieces hand to authoring stay within the chapters and cells of a DVD title.
TEST(Project, PieceChaptersHoldToADvdTitle)
{
    // The first n entries of the list at one-minute chapters ("01:00" ... "119:00").
    auto everyMinute = [](int n) {
        std::string list;
        for (int minute = 1; minute <= n; ++minute)
            list += (minute > 1 ? "," : "") + std::string(minute < 10 ? "0" : "") + std::to_string(minute) +
                    ":00";
        return list;
    };
    using Ranges = std::vector<std::pair<unsigned, unsigned>>;
    // count ranges of the seconds each, one after another from `from`.
    auto rangesOf = [](unsigned count, unsigned seconds, unsigned from = 0) {
        Ranges ranges;
        for (unsigned i = 0; i < count; ++i)
            ranges.push_back({from + i * seconds, from + (i + 1) * seconds});
        return ranges;
    };
    auto join = [](Ranges a, Ranges const& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    char const* const kept = "the title's list";
    struct Case {
        char const* name;
        int minutes;          // the chapter interval
        Ranges ranges;        // none: the whole title
        std::string expected; // on every piece
    } const cases[] = {
        // A whole title keeps the points a title holds beside its start, whatever its recorded
        // length.
        {"whole title, every minute", 1, {}, everyMinute(98)},
        {"whole title, every two minutes", 2, {}, kept},
        {"whole title, no chapters", 0, {}, ""},
        // Short ranges keep the whole list: only the points inside them make chapters. (No range
        // here ends on a point, which it would leave out.)
        {"five ranges of ten minutes", 1, rangesOf(5, 610), kept},
        // Two hours in two ranges: each holds 49 points beside the title's start.
        {"two ranges of an hour", 1, rangesOf(2, 3600), everyMinute(49)},
        // A short range leaves room to a long one.
        {"a long and a short range", 1, join(rangesOf(1, 6000), rangesOf(1, 330, 7000)), everyMinute(93)},
        // A range the converter takes whole may hold every point.
        {"an empty range", 1, {{0, 90}, {30, 30}}, everyMinute(97)},
        // A point a second past a range's end still counts: 99 ranges of 59 s hold one each,
        // one chapter too many, so the ranges carry none and each starts a chapter instead.
        {"99 ranges of 59 seconds", 1, rangesOf(99, 59), ""},
        // Cells bound the points: 190 short ranges and 10 of ten minutes keep 5 points each.
        {"200 ranges", 1, join(rangesOf(190, 10), rangesOf(10, 600, 2000)), everyMinute(5)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TitleFile* title = new TitleFile;
        dvdSimpleProject::SetChapterDurationInTitle(title, c.minutes);
        for (auto const& range : c.ranges)
            title->AddSegment(range.first, range.second);
        std::string const expected = c.expected == kept ? std::string(title->chapters.c_str()) : c.expected;
        EXPECT_EQ(dvdSimpleProject::PieceChapters(*title),
                  std::vector<std::string>(std::max<size_t>(c.ranges.size(), 1), expected));
        title->Release();
    }

    // Without points every range starts a chapter: from the 100th on they continue the 99th.
    for (int const minutes : {0, 1}) {
        SCOPED_TRACE(minutes);
        TitleFile* title = new TitleFile;
        dvdSimpleProject::SetChapterDurationInTitle(title, minutes);
        for (auto const& range : rangesOf(120, 60))
            title->AddSegment(range.first, range.second);
        std::vector<std::string> expected(120);
        expected[98] = "0";
        EXPECT_EQ(dvdSimpleProject::PieceChapters(*title), expected);
        title->Release();
    }
}

// A point on a piece's last second, or just past its end, starts no chapter of a few pictures;
// a point further past the recorded end is left to the authoring tool, which reads the video.
TEST(Project, PieceChaptersLeaveOutTheirEnd)
{
    constexpr uint64_t kSecond = 1000000; // microseconds
    struct Case {
        char const* name;
        uint64_t duration; // of the media; 0 unknown
        std::vector<std::pair<unsigned, unsigned>> ranges;
        std::vector<std::string> expected;
    } const cases[] = {
        {"exactly three minutes", 180 * kSecond, {}, {"01:00,02:00,05:00"}},
        {"three minutes and two pictures", 180 * kSecond + 80000, {}, {"01:00,02:00,05:00"}},
        {"three minutes less three pictures", 180 * kSecond - 120000, {}, {"01:00,02:00,05:00"}},
        {"three minutes and a second", 181 * kSecond + 40000, {}, {"01:00,02:00,03:00,05:00"}},
        {"unknown length", 0, {}, {"01:00,02:00,03:00,05:00"}},
        // Each range by its own length; a range the converter takes whole by the media's.
        {"ranges", 180 * kSecond, {{0, 120}, {20, 200}, {5, 5}}, {"01:00,03:00,05:00", "01:00,02:00,05:00",
                                                                   "01:00,02:00,05:00"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TitleFile* title = new TitleFile;
        title->chapters = "01:00,02:00,03:00,05:00";
        title->avInfo.duration = c.duration;
        for (auto const& range : c.ranges)
            title->AddSegment(range.first, range.second);
        EXPECT_EQ(dvdSimpleProject::PieceChapters(*title), c.expected);
        title->Release();
    }
}

TEST(Project, FileSizes)
{
    TempDir dir;
    write_file(dir / "a.m2v", std::string(100, 'v'));
    write_file(dir / "b.m2v", std::string(20, 'v'));
    write_file(dir / "c.ac3", std::string(7, 'a'));
    write_file(dir / ".hidden.m2v", std::string(1000, 'h'));
    write_file(dir / "empty", "");
    mkdir((dir / "folder.m2v").c_str(), 0700);
    symlink((dir / "a.m2v").c_str(), (dir / "link.m2v").c_str());

    EXPECT_EQ(dvdSimpleProject::getFileSize((dir / "a.m2v").c_str()), 100);
    EXPECT_EQ(dvdSimpleProject::getFileSize((dir / "empty").c_str()), -1);
    EXPECT_EQ(dvdSimpleProject::getFileSize((dir / "missing").c_str()), -1);
    EXPECT_EQ(dvdSimpleProject::getFileSize((dir / "folder.m2v").c_str()), -1);

    EXPECT_EQ(dvdSimpleProject::GetFilesSizeInFolder(dir.path().c_str(), "*.m2v"), 120u);
    EXPECT_EQ(dvdSimpleProject::GetFilesSizeInFolder((dir.path() + "/").c_str(), "*.*"), 127u);
    EXPECT_EQ(dvdSimpleProject::GetFilesSizeInFolder((dir / "missing").c_str(), "*.*"), 0u);
    EXPECT_EQ(dvdSimpleProject::GetFilesSizeInFolder("", "*.*"), 0u);
}

TEST(Project, DroppedTitleLosesItsPiecesAndFiles)
{
    TempDir dir;
    dvdSimpleProject project;
    ASSERT_TRUE(project.SetTempFolder(dir.path().c_str()));
    write_file(dir / "silence.ac3", "s");
    project.m_silenceFile = (dir / "silence.ac3").c_str();
    TitleFile* titles[3];
    for (TitleFile*& t : titles) {
        t = new TitleFile;
        project.AddTitle(t);
        t->Release(); // the project's reference is the only one
    }
    project.ResetTitlesConvert();

    auto addPiece = [&](int title, int segment, bool noAudio) {
        auto piece = std::make_unique<dvdSimpleProject::TitleVideoAudioFile>();
        char vob[64];
        snprintf(vob, sizeof vob, "title0_%02d_%02d.vob", title + 1, segment + 1);
        piece->titleNumber = title;
        piece->segmentNumber = segment;
        piece->vobFilePath = (dir / vob).c_str();
        piece->videoFilePath = (dir / (std::string(vob) + ".m2v")).c_str();
        piece->noAudio = noAudio ? 1 : 0;
        piece->audioFilePath =
            noAudio ? project.m_silenceFile.c_str() : (dir / (std::string(vob) + ".ac3")).c_str();
        write_file(piece->videoFilePath.c_str(), "v");
        if (!noAudio) write_file(piece->audioFilePath.c_str(), "a");
        project.AddConvertedFile(std::move(piece));
    };
    addPiece(0, 0, false);
    addPiece(1, 0, true); // title 2: one range done, the second failed half-way
    write_file(dir / "title0_02_02.vob.m2v", "partial");
    write_file(dir / "user.txt", "mine");

    project.DropTitle(1);
    EXPECT_EQ(project.m_droppedTitles, std::vector<int>{1});
    EXPECT_EQ(project.m_titles[1]->converted, 0);
    ASSERT_EQ(project.m_convertedFiles.size(), 1u);
    EXPECT_EQ(project.m_convertedFiles[0]->titleNumber, 0);
    EXPECT_FALSE(exists(dir / "title0_02_01.vob.m2v"));
    EXPECT_FALSE(exists(dir / "title0_02_02.vob.m2v"));
    EXPECT_TRUE(exists(dir / "silence.ac3"));
    EXPECT_TRUE(exists(dir / "title0_01_01.vob.m2v"));
    EXPECT_TRUE(exists(dir / "title0_01_01.vob.ac3"));
    EXPECT_TRUE(exists(dir / "user.txt"));

    project.DropTitle(2);
    TitleFile* kept = project.m_titles[0];
    project.RemoveDroppedTitles();
    ASSERT_EQ(project.m_titles.size(), 1u);
    EXPECT_EQ(project.m_titles[0], kept);
    EXPECT_TRUE(project.m_droppedTitles.empty());

    // The next run starts with every title converted again.
    kept->converted = 0;
    project.m_droppedTitles.push_back(0);
    project.ResetTitlesConvert();
    EXPECT_EQ(kept->converted, 1);
    EXPECT_TRUE(project.m_droppedTitles.empty());
    EXPECT_TRUE(project.m_convertedFiles.empty());
    project.DeleteAllVideo();
}
