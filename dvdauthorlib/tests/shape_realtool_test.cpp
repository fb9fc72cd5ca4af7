// The shape of the picture through the real converter: pixels that are not square, phone videos
// stored turned, and the fit modes. The active picture of each title VOB is measured by cropdetect.
#include "KVXRedirect.h"
#include "dvdSimpleProject.h"
#include "libxode.h"
#include "media.h"
#include "mp4_rotation.h"
#include "project_fixtures.h"
#include "quiet_sink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <sys/stat.h>

using project_test::TempDir;

namespace
{

std::string const kMacOsDir = PALODREM_TEST_BUNDLE_DIR "/Contents/MacOS";
constexpr int kSizeTolerance = 4; // pixels cropdetect may differ at the edge of the bars

using AnySink = project_test::QuietSink;

// A second of white at the stored size, with extra filters (the pixel shape) and H.264 in MP4.
bool MakeWhiteClip(std::string const& path, std::string const& size, std::string const& filter)
{
    testsupport::Clip clip = testsupport::Clip().of("color=c=white").sized(size);
    if (!filter.empty()) clip.extra = {"-vf", filter};
    return testsupport::make_clip(path, clip);
}

// Width and height of the picture inside the bars of the VOB's last frame; {0, 0} when unreadable.
std::pair<int, int> ActivePicture(std::string const& vob)
{
    testsupport::RunResult const probed =
        testsupport::run_capture({"ffprobe", "-v", "error", "-f", "lavfi", "-i",
                                  "movie=" + vob + ",cropdetect=limit=40:round=2:reset=1", "-show_entries",
                                  "frame_tags=lavfi.cropdetect.w,lavfi.cropdetect.h", "-of", "csv=p=0"});
    if (!probed.ok()) return {0, 0};
    std::istringstream lines(probed.out);
    std::string line, last;
    while (std::getline(lines, line))
        if (!line.empty()) last = line;
    int w = 0, h = 0;
    if (sscanf(last.c_str(), "%d,%d", &w, &h) != 2) return {0, 0};
    return {w, h};
}

// A clip and the fit mode of its title.
struct FittedClip {
    std::string path;
    VIDEO_ZOOM_MODE zoom = VIDEO_ZOOM_LETTERBOX;
};

// Converts the clips as the titles of a project of the standard and gives the active picture of
// each VOB.
std::vector<std::pair<int, int>> Convert(TempDir const& dir, std::vector<FittedClip> const& clips, bool wide,
                                         VideoFormat format = VIDEO_FORMAT_PAL)
{
    std::string const work =
        dir / ((format == VIDEO_FORMAT_NTSC ? "ntsc" : "pal") + std::string(wide ? "16x9" : "4x3"));
    mkdir(work.c_str(), 0700);
    dvdSimpleProject project;
    project.SetCmdFolder(kMacOsDir.c_str());
    EXPECT_TRUE(project.SetTempFolder(work.c_str()));
    project.m_silenceFile = (dir / "silence.ac3").c_str();
    project.m_wideScreen = wide ? 1 : 0;
    project.m_videoFormat = format;
    project.SetVideoQuality(VIDEO_QUALITY_LOW);
    std::string const extractor = kMacOsDir + "/extractpic";
    for (FittedClip const& clip : clips) {
        TitleFile* title = dvdSimpleProject::OpenTitleWithExtractor(extractor.c_str(), clip.path.c_str());
        EXPECT_NE(title, nullptr) << clip.path;
        if (!title) return {};
        title->zoomMode = clip.zoom;
        project.AddTitle(title);
        title->Release();
    }
    AnySink sink;
    project.m_sink = &sink;
    std::vector<std::pair<int, int>> sizes;
    xmlnode_t* titles = project.GenerateTitles();
    EXPECT_NE(titles, nullptr);
    if (titles) {
        xmlnode_free(titles);
        for (size_t i = 0; i < clips.size(); ++i) {
            char name[48];
            snprintf(name, sizeof name, "/title0_%02zu_00.vob", i + 1);
            sizes.push_back(ActivePicture(work + name));
        }
    }
    project.DeleteAllVideo();
    return sizes;
}

void ExpectSize(std::pair<int, int> got, int width, int height)
{
    EXPECT_NEAR(got.first, width, kSizeTolerance);
    EXPECT_NEAR(got.second, height, kSizeTolerance);
}

} // namespace

// A 16:9 PAL recording with 64:45 pixels fills a 16:9 frame and is letterboxed in a 4:3 one; a
// 320x180 phone video turned a quarter stands upright (180x320 shown) and is pillarboxed.
TEST(PictureShapeRealTools, AnamorphicAndTurnedClips)
{
    TempDir dir;
    std::string const anamorphic = dir / "dv.mp4", phone = dir / "phone.mp4";
    ASSERT_TRUE(MakeWhiteClip(anamorphic, "720x576", "setdar=16/9"));
    ASSERT_TRUE(MakeWhiteClip(phone, "320x180", ""));
    ASSERT_TRUE(testsupport::set_mp4_quarter_turn(phone, true));
    ASSERT_TRUE(testsupport::make_silence(dir / "silence.ac3", 1));

    std::vector<std::pair<int, int>> const wide = Convert(dir, {{anamorphic}}, true);
    ASSERT_EQ(wide.size(), 1u);
    ExpectSize(wide[0], 720, 576);

    std::vector<std::pair<int, int>> const narrow = Convert(dir, {{anamorphic}, {phone}}, false);
    ASSERT_EQ(narrow.size(), 2u);
    ExpectSize(narrow[0], 720, 432);
    // 180x320 in a 4:3 frame: 416 of the 720 columns are bars.
    ExpectSize(narrow[1], 304, 576);
}

// A white square on black, in a 16:9 and a 4:3 clip, as each fit mode frames it on discs of the
// other shape in both standards: its width in the VOB, at the disc's pixel shape (the display's
// shape over 720x576 or 720x480), over its height. Pan and Scan keeps the middle of the picture in
// its own shape, as Letterbox keeps all of it; Full Screen stretches it to the display's shape.
TEST(PictureShapeRealTools, ASquareStaysSquareWhereTheFitKeepsTheShape)
{
    TempDir dir;
    std::string const wideClip = dir / "wide.mp4", narrowClip = dir / "narrow.mp4";
    // ffmpeg -f lavfi -i color=c=black:size=480x270 -vf drawbox=...:w=120:h=120:color=white:t=fill
    ASSERT_TRUE(testsupport::make_clip(
        wideClip, testsupport::Clip()
                      .of("color=c=black")
                      .sized("480x270")
                      .plus({"-vf", "drawbox=x=180:y=75:w=120:h=120:color=white:t=fill"})));
    ASSERT_TRUE(testsupport::make_clip(
        narrowClip, testsupport::Clip()
                        .of("color=c=black")
                        .sized("320x240")
                        .plus({"-vf", "drawbox=x=100:y=60:w=120:h=120:color=white:t=fill"})));
    ASSERT_TRUE(testsupport::make_silence(dir / "silence.ac3", 1));

    constexpr double kShapeTolerance = 0.03;
    constexpr double kWider = (16.0 / 9) / (4.0 / 3); // 4:3 stretched to 16:9
    struct Case {
        char const* what;
        VideoFormat format;
        bool wide; // the disc's display
        FittedClip clip;
        double shape; // the square's shown width over its height
    };
    Case const cases[] = {
        {"16:9 on 4:3 PAL, pan and scan", VIDEO_FORMAT_PAL, false, {wideClip, VIDEO_ZOOM_PANSCAN}, 1},
        {"16:9 on 4:3 PAL, letterbox", VIDEO_FORMAT_PAL, false, {wideClip, VIDEO_ZOOM_LETTERBOX}, 1},
        {"16:9 on 4:3 NTSC, pan and scan", VIDEO_FORMAT_NTSC, false, {wideClip, VIDEO_ZOOM_PANSCAN}, 1},
        {"4:3 on 16:9 PAL, pan and scan", VIDEO_FORMAT_PAL, true, {narrowClip, VIDEO_ZOOM_PANSCAN}, 1},
        {"4:3 on 16:9 PAL, full screen", VIDEO_FORMAT_PAL, true, {narrowClip, VIDEO_ZOOM_FULLSCREEN}, kWider},
        {"4:3 on 16:9 NTSC, pan and scan", VIDEO_FORMAT_NTSC, true, {narrowClip, VIDEO_ZOOM_PANSCAN}, 1},
        {"4:3 on 16:9 NTSC, letterbox", VIDEO_FORMAT_NTSC, true, {narrowClip, VIDEO_ZOOM_LETTERBOX}, 1},
    };
    // One project for each disc, its titles in the order of the table.
    for (VideoFormat const format : {VIDEO_FORMAT_PAL, VIDEO_FORMAT_NTSC}) {
        for (bool const wide : {false, true}) {
            std::vector<Case> disc;
            for (Case const& c : cases)
                if (c.format == format && c.wide == wide) disc.push_back(c);
            std::vector<FittedClip> clips;
            for (Case const& c : disc)
                clips.push_back(c.clip);
            std::vector<std::pair<int, int>> const squares = Convert(dir, clips, wide, format);
            ASSERT_EQ(squares.size(), disc.size());
            double const frameHeight = format == VIDEO_FORMAT_NTSC ? 480 : 576;
            double const pixelShape = (wide ? 16.0 / 9 : 4.0 / 3) * frameHeight / 720;
            for (size_t i = 0; i < disc.size(); ++i) {
                SCOPED_TRACE(disc[i].what);
                auto const [width, height] = squares[i];
                ASSERT_GT(height, 0);
                EXPECT_NEAR(width * pixelShape / height, disc[i].shape, kShapeTolerance * disc[i].shape)
                    << width << "x" << height;
            }
        }
    }
}
