#include "TitleFile.h"
#include "TitleRules.h"
#include "dvdSimpleProject.h"

#include "media.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <future>
#include <map>
#include <set>
#include <sys/stat.h>

TEST(TitleRules, DurationText)
{
    struct Case {
        std::int64_t us;
        char const* text;
    } const cases[] = {
        {0, "00:00:00"},
        {999999, "00:00:00"}, // whole seconds
        {3725000000LL, "01:02:05"},
        {90000000000LL, "25:00:00"}, // hours are not wrapped at 24
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.text, titles_DurationText(c.us)) << c.us;
    EXPECT_EQ("640*480", titles_PictureSizeText(640, 480));
}

// One list: "Supported Files" holds every kind's patterns, the camera's containers among them.
TEST(TitleRules, WildcardIsTheKinds)
{
    wxArrayString parts = wxSplit(titles_FileWildcard(), '|', 0);
    ASSERT_EQ(0u, parts.size() % 2);
    ASSERT_GE(parts.size(), 6u);
    EXPECT_EQ("Supported Files", parts[0]);
    EXPECT_EQ("All Files(*.*)", parts[parts.size() - 2]);
    EXPECT_EQ("*", parts.back()); // a name without a dot too
    wxArrayString const supported = wxSplit(parts[1], ';', 0);
    wxArrayString kinds;
    for (std::size_t i = 2; i + 2 < parts.size(); i += 2)
        for (wxString const& pattern : wxSplit(parts[i + 1], ';', 0))
            kinds.Add(pattern);
    EXPECT_EQ(supported, kinds);
    for (char const* pattern :
         {"*.avi", "*.mp4", "*.mpg", "*.vob", "*.mov", "*.ts", "*.m2ts", "*.mts", "*.mkv"})
        EXPECT_NE(wxNOT_FOUND, supported.Index(pattern)) << pattern;
}

// "Supported Files" lists what the title opener takes and nothing it always refuses: a small
// clip of each listed extension, made by ffmpeg as such files are, opens as a title with the
// bundle's picture extractor; audio alone (.mpa) and raw pictures without their size (.yuv)
// never do, and are not listed.
TEST(TitleRules, SupportedFilesAreWhatTheOpenerTakes)
{
    std::string const extractpic = PALODREM_TEST_BUNDLE_DIR "/Contents/MacOS/extractpic";
    std::vector<std::string> const mpeg2 = {"-c:v", "mpeg2video", "-c:a", "mp2"};
    // ffmpeg -f lavfi -i testsrc=size=176x144:rate=25:duration=1 -f lavfi -i sine=duration=1 ARGS clip.EXT
    std::map<std::string, std::vector<std::string>> const made = {
        {"3gp", {"-c:v", "h263", "-c:a", "aac", "-ar", "8000", "-ac", "1"}},
        {"3g2", {"-c:v", "h263", "-c:a", "aac", "-ar", "8000", "-ac", "1"}},
        {"avi", {"-c:v", "mpeg4"}},
        {"mp4", {"-c:v", "mpeg4"}},
        {"m4v", {"-c:v", "mpeg4", "-an", "-f", "m4v"}},
        {"mov", {"-c:v", "mjpeg"}},
        {"mjpg", {"-c:v", "mjpeg", "-an", "-f", "mjpeg"}},
        {"mjpeg", {"-c:v", "mjpeg", "-an", "-f", "mjpeg"}},
        {"nut", {"-c:v", "mpeg4"}},
        {"wmv", {"-c:v", "wmv2", "-c:a", "wmav2"}},
        {"asf", {"-c:v", "wmv2", "-c:a", "wmav2"}},
        {"dv", {"-s", "720x576", "-pix_fmt", "yuv420p", "-c:v", "dvvideo", "-c:a", "pcm_s16le", "-ar", "48000", "-ac", "2", "-f", "dv"}},
        {"dif", {"-s", "720x576", "-pix_fmt", "yuv420p", "-c:v", "dvvideo", "-c:a", "pcm_s16le", "-ar", "48000", "-ac", "2", "-f", "dv"}},
        {"h261", {"-s", "176x144", "-c:v", "h261", "-an", "-f", "h261"}},
        {"h264", {"-c:v", "libx264", "-an", "-f", "h264"}},
        {"mpg", {"-c:v", "mpeg1video", "-c:a", "mp2"}},
        {"mpeg", {"-c:v", "mpeg1video", "-c:a", "mp2"}},
        {"dat", {"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"}},
        {"vob", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}},
        {"mod", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}},
        {"tod", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"}},
        {"m2v", {"-c:v", "mpeg2video", "-an", "-f", "mpeg2video"}},
        {"ts", mpeg2},
        {"m2ts", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"}},
        {"mts", {"-c:v", "libx264", "-c:a", "mp2", "-f", "mpegts"}},
        {"m2t", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"}},
        {"mkv", {"-c:v", "mpeg4"}},
        {"webm", {"-c:v", "libvpx", "-c:a", "libvorbis"}},
        {"flv", {"-c:v", "flv", "-ar", "44100"}},
        {"ogv", {"-c:v", "libtheora", "-c:a", "libvorbis", "-f", "ogg"}},
        {"mxf", {"-s", "720x576", "-c:v", "mpeg2video", "-b:v", "8M", "-c:a", "pcm_s16le", "-ar", "48000", "-f",
                 "mxf"}},
        // Refused whatever they hold.
        {"mpa", {"-vn", "-c:a", "mp2", "-f", "mp2"}},
        {"yuv", {"-an", "-f", "rawvideo"}},
    };
    wxArrayString const parts = wxSplit(titles_FileWildcard(), '|', 0);
    ASSERT_GE(parts.size(), 2u);
    std::set<std::string> listed;
    for (wxString const& pattern : wxSplit(parts[1], ';', 0))
        listed.insert(pattern.Mid(2).utf8_string());
    testsupport::TempDir dir;
    // Each kind made and opened beside the others.
    struct Tried {
        bool made = false, opened = false;
        std::string reason;
    };
    std::map<std::string, std::future<Tried>> tries;
    for (auto const& [extension, args] : made)
        tries[extension] = std::async(std::launch::async, [&, extension = extension, args = args] {
            Tried tried;
            std::string const path = dir / ("clip." + extension);
            std::vector<std::string> all = {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=1", "-f",
                                            "lavfi", "-i", "sine=duration=1"};
            all.insert(all.end(), args.begin(), args.end());
            all.push_back(path);
            tried.made = testsupport::run_ffmpeg(all);
            TitleFile* const title = dvdSimpleProject::OpenTitleWithExtractor(
                extractpic.c_str(), path.c_str(), dvdSimpleProject::kTitleOpenTimeLimit, nullptr, {}, &tried.reason);
            tried.opened = title != nullptr;
            if (title) title->Release();
            return tried;
        });
    for (auto& [extension, future] : tries) {
        Tried const tried = future.get();
        EXPECT_TRUE(tried.made) << extension;
        EXPECT_EQ(tried.opened, listed.count(extension) == 1) << extension << ": " << tried.reason;
    }
    for (std::string const& extension : listed)
        EXPECT_EQ(made.count(extension), 1u) << extension << " is listed but not tried";
}

TEST(TitleRules, FolderTakesVisibleRegularFilesWhateverTheirNames)
{
    testsupport::TempDir dir;
    for (char const* name : {"a.avi", "b", ".hidden.avi"})
        testsupport::write_file(dir / name, "x");
    ASSERT_EQ(0, mkdir((dir / "c.d").c_str(), 0700));
    ASSERT_EQ(0, symlink((dir / "a.avi").c_str(), (dir / "link.avi").c_str()));
    wxArrayString files = titles_FolderFiles(dir.path());
    files.Sort();
    ASSERT_EQ(3u, files.size());
    EXPECT_EQ(dir / "a.avi", files[0]);
    EXPECT_EQ(dir / "b", files[1]);
    EXPECT_EQ(dir / "link.avi", files[2]); // a link to a file counts as that file
    EXPECT_TRUE(titles_FolderFiles(dir / "missing").empty());
}

TEST(TitleRules, MoveCommandsNeedAnUnselectedNeighbour)
{
    struct Case {
        std::vector<bool> selected;
        bool up, down;
    } const cases[] = {
        {{}, false, false},
        {{false, false, false}, false, false},
        {{true, false, true}, true, true},  // A and C
        {{false, true, true}, true, false}, // B and C: the block is at the bottom
        {{true, true, false}, false, true}, // A and B: the block is at the top
        {{true, true, true}, false, false},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.up, titles_CanMoveUp(c.selected));
        EXPECT_EQ(c.down, titles_CanMoveDown(c.selected));
    }
}

TEST(TitleRules, SizeUnits)
{
    EXPECT_EQ(0.0, titles_SizeUnits(0));
    // A small title counts as what it is, so a kept range of it counts less.
    EXPECT_NEAR(4.656613, titles_SizeUnits(5000000), 1e-6);
    EXPECT_NEAR(10.0000007, titles_SizeUnits(10737419), 1e-7);
    EXPECT_EQ(1000.0, titles_SizeUnits(1ull << 30));
}

// A white picture fitted into the 40x30 cell: white exactly inside the fitted rectangle, black
// around it, whatever the stored size (the shown shape decides).
TEST(TitleThumbnail, KeepsTheShownShapeCentredOnBlack)
{
    struct Case {
        int width, height;              // the stored picture
        double shownWidth, shownHeight; // its shown shape (0: its own)
        wxRect picture;                 // where it lands in the cell
    } const cases[] = {
        {320, 240, 0, 0, {0, 0, 40, 30}},          // the cell's shape: fills it
        {240, 320, 0, 0, {8, 0, 23, 30}},          // portrait: pillarboxed
        {320, 180, 0, 0, {0, 3, 40, 23}},          // wide: letterboxed
        {720, 576, 1024, 576, {0, 3, 40, 23}},     // wide pixels: the shown shape counts
        {10, 1000, 0, 0, {19, 0, 1, 30}},          // a sliver keeps one column
        {64, 48, -1, 5, {0, 0, 40, 30}},           // a bad shown shape: the picture's own
    };
    for (Case const& c : cases) {
        wxImage white(c.width, c.height);
        white.SetRGB(wxRect(0, 0, c.width, c.height), 255, 255, 255);
        wxImage const fitted = TitleFitPicture(white, c.shownWidth, c.shownHeight, wxSize(40, 30));
        ASSERT_TRUE(fitted.IsOk());
        ASSERT_EQ(wxSize(40, 30), fitted.GetSize());
        int wrong = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                bool const inside = c.picture.Contains(x, y);
                unsigned char const grey = fitted.GetGreen(x, y);
                wrong += inside ? grey < 200 : grey != 0;
            }
        EXPECT_EQ(0, wrong) << c.width << "x" << c.height;
    }
    EXPECT_FALSE(TitleFitPicture(wxImage(), 0, 0, wxSize(40, 30)).IsOk());
    EXPECT_FALSE(TitleFitPicture(wxImage(4, 3), 0, 0, wxSize(0, 30)).IsOk());
}
