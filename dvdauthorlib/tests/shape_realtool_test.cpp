// The shape of the picture through the real converter: pixels that are not square and phone videos
// stored turned. The active picture of each title VOB is measured by ffmpeg's cropdetect.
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

// Converts the clips as the titles of a PAL project and gives the active picture of each VOB.
std::vector<std::pair<int, int>> Convert(TempDir const& dir, std::vector<std::string> const& clips, bool wide)
{
    std::string const work = dir / (wide ? "work16x9" : "work4x3");
    mkdir(work.c_str(), 0700);
    dvdSimpleProject project;
    project.SetCmdFolder(kMacOsDir.c_str());
    EXPECT_TRUE(project.SetTempFolder(work.c_str()));
    project.m_silenceFile = (dir / "silence.ac3").c_str();
    project.m_wideScreen = wide ? 1 : 0;
    project.SetVideoQuality(VIDEO_QUALITY_LOW);
    std::string const extractor = kMacOsDir + "/extractpic";
    for (std::string const& clip : clips) {
        TitleFile* title = dvdSimpleProject::OpenTitleWithExtractor(extractor.c_str(), clip.c_str());
        EXPECT_NE(title, nullptr) << clip;
        if (!title) return {};
        title->zoomMode = VIDEO_ZOOM_LETTERBOX;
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

    std::vector<std::pair<int, int>> const wide = Convert(dir, {anamorphic}, true);
    ASSERT_EQ(wide.size(), 1u);
    ExpectSize(wide[0], 720, 576);

    std::vector<std::pair<int, int>> const narrow = Convert(dir, {anamorphic, phone}, false);
    ASSERT_EQ(narrow.size(), 2u);
    ExpectSize(narrow[0], 720, 432);
    // 180x320 in a 4:3 frame: 416 of the 720 columns are bars.
    ExpectSize(narrow[1], 304, 576);
}
