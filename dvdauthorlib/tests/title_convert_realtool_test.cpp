// The titles step with the bundle's real converter and muxer. Checked by ffprobe: each title VOB
// is an MPEG program stream with DVD video (and AC-3 sound) of the expected length.
#include "KVXRedirect.h"
#include "dvdSimpleProject.h"
#include "libxode.h"
#include "media.h"
#include "project_fixtures.h"
#include "quiet_sink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

using project_test::TempDir;
using testsupport::output_of;

namespace
{

std::string const kMacOsDir = PALODREM_TEST_BUNDLE_DIR "/Contents/MacOS";
constexpr double kDurationTolerance = 0.1; // seconds a VOB's video may differ from its clip

// What ffprobe reads of a VOB: the codecs of its streams, its picture size and the seconds of
// its video (frames read at 25 per second; the duration it guesses for a program stream is not
// reliable for short files).
struct Probe {
    std::string codecs;  // one per line
    std::string picture; // "720,576"
    double seconds = 0;
};

constexpr double kPalFramesPerSecond = 25.0;

Probe ProbeVob(std::string const& path)
{
    Probe probe;
    probe.codecs =
        output_of({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", path});
    probe.picture = output_of({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                               "stream=width,height", "-of", "csv=p=0", path});
    std::string const frames = output_of({"ffprobe", "-v", "error", "-select_streams", "v", "-count_frames",
                                          "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path});
    probe.seconds = frames.empty() ? 0 : std::strtod(frames.c_str(), nullptr) / kPalFramesPerSecond;
    return probe;
}

bool MakeClip(std::string const& path, int seconds, bool sound)
{
    return testsupport::make_clip(path, testsupport::Clip()
                                            .sized("160x120")
                                            .lasting(seconds)
                                            .with_sound(sound ? "mp2" : "")
                                            .encoded({"-c:v", "mpeg4", "-q:v", "5"}));
}

using NoQuestions = project_test::QuietSink;

} // namespace

TEST(TitlesStepRealTools, TwoClipsBecomeTitleVobs)
{
    TempDir dir;
    // The silence is shorter than any piece, so it never lengthens a VOB.
    std::string const sound = dir / "sound.mkv", silent = dir / "silent.mkv", silence = dir / "silence.ac3";
    ASSERT_TRUE(MakeClip(sound, 2, true));
    ASSERT_TRUE(MakeClip(silent, 3, false));
    ASSERT_TRUE(testsupport::make_silence(silence, 0.5));
    std::string const work = dir / "work";
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);

    dvdSimpleProject project;
    project.SetCmdFolder(kMacOsDir.c_str());
    ASSERT_TRUE(project.SetTempFolder(work.c_str()));
    project.m_silenceFile = silence.c_str();
    project.SetVideoQuality(VIDEO_QUALITY_LOW);
    std::string const extractor = kMacOsDir + "/extractpic";
    for (std::string const& path : {sound, silent}) {
        TitleFile* title = dvdSimpleProject::OpenTitleWithExtractor(extractor.c_str(), path.c_str());
        ASSERT_NE(title, nullptr) << path;
        title->zoomMode = VIDEO_ZOOM_LETTERBOX;
        if (path == silent) {
            title->AddSegment(0, 1);
            title->AddSegment(2, 3);
        }
        project.AddTitle(title);
        title->Release();
    }

    NoQuestions sink;
    project.m_sink = &sink;
    xmlnode_t* titles = project.GenerateTitles();
    ASSERT_NE(titles, nullptr);
    xmlnode_free(titles);

    struct Expected {
        char const* vob;
        double seconds;
    } const expected[] = {{"title0_01_00.vob", 2.0}, {"title0_02_01.vob", 1.0}, {"title0_02_02.vob", 1.0}};
    for (Expected const& e : expected) {
        SCOPED_TRACE(e.vob);
        Probe const probe = ProbeVob(work + "/" + e.vob);
        EXPECT_NE(probe.codecs.find("mpeg2video"), std::string::npos) << probe.codecs;
        EXPECT_NE(probe.codecs.find("ac3"), std::string::npos) << probe.codecs;
        EXPECT_TRUE(probe.picture.starts_with("720,576")) << probe.picture;
        EXPECT_NEAR(probe.seconds, e.seconds, kDurationTolerance);
    }
    project.DeleteAllVideo();
}

namespace
{

// A project of the bundle's real tools over the work folder, PAL 4:3, Letterbox titles opened
// from the paths; runs the titles step.
struct RealRun {
    explicit RealRun(TempDir const& dir, _VIDEO_QUALITY quality) : work(dir / "work")
    {
        mkdir(work.c_str(), 0700);
        silence = dir / "silence.ac3";
        testsupport::make_silence(silence, 0.5);
        project.SetCmdFolder(kMacOsDir.c_str());
        project.SetTempFolder(work.c_str());
        project.m_silenceFile = silence.c_str();
        project.SetVideoQuality(quality);
        project.m_sink = &sink;
    }
    ~RealRun() { project.DeleteAllVideo(); }
    TitleFile* Add(std::string const& path)
    {
        TitleFile* title =
            dvdSimpleProject::OpenTitleWithExtractor((kMacOsDir + "/extractpic").c_str(), path.c_str());
        if (!title) return nullptr;
        title->zoomMode = VIDEO_ZOOM_LETTERBOX;
        project.AddTitle(title);
        title->Release();
        return title;
    }
    bool Titles()
    {
        xmlnode_t* titles = project.GenerateTitles();
        if (titles) xmlnode_free(titles);
        return titles != nullptr;
    }
    std::string work, silence;
    dvdSimpleProject project;
    NoQuestions sink;
};

off_t SizeOf(std::string const& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

} // namespace

// Pictures of a few rows or of one pixel fit the frame with bars around at least a macroblock of
// picture: the converter takes them and the VOBs are DVD video.
TEST(TitlesStepRealTools, OddPictureSizesBecomeTitles)
{
    TempDir dir;
    std::string const wide = dir / "wide.mp4", dot = dir / "dot.avi";
    ASSERT_TRUE(testsupport::make_clip(wide, testsupport::Clip().sized("4098x2")));
    ASSERT_TRUE(testsupport::make_clip(dot, testsupport::Clip()
                                                .of("color=c=red")
                                                .sized("2x2")
                                                .plus({"-vf", "scale=1:1"})
                                                .encoded({"-c:v", "mpeg4"})));
    RealRun run(dir, VIDEO_QUALITY_LOW);
    for (std::string const& path : {wide, dot})
        ASSERT_NE(run.Add(path), nullptr) << path;
    ASSERT_TRUE(run.Titles());
    for (char const* vob : {"title0_01_00.vob", "title0_02_00.vob"}) {
        Probe const probe = ProbeVob(run.work + "/" + vob);
        EXPECT_TRUE(probe.picture.starts_with("720,576")) << vob << " " << probe.picture;
        EXPECT_NEAR(probe.seconds, 1.0, kDurationTolerance) << vob;
    }
}

// What a title writes stays near its estimate at every quality, for the sources people have: a
// small video of a low rate, a still scene with a small moving part, a phone's 720p at 30 frames,
// a camera's 1080p at a high rate (both with a camera's noise, hard to encode). Titles of 2 s,
// where the converter's rate control is still finding its rate and the sources' first pictures
// are much finer than the rest: the wider bounds (scripts/bench-estimate.sh shows 20 s titles).
TEST(TitlesStepRealTools, WrittenSizesStayNearTheEstimate)
{
    TempDir dir;
    struct Source {
        char const* name;
        testsupport::Clip clip;
    } const sources[] = {
        {"small.mp4", testsupport::Clip().encoded({"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                                   "yuv420p", "-b:v", "150k"})},
        // ffmpeg -f lavfi -i color=c=gray:size=1280x720
        //   -vf "split[a][b];[b]crop=64:64,lutrgb=r=255[c];[a][c]overlay=x='100+200*t':y=300" (H.264)
        {"still.mp4",
         testsupport::Clip()
             .of("color=c=gray")
             .sized("1280x720")
             .plus({"-vf", "split[a][b];[b]crop=64:64,lutrgb=r=255[c];[a][c]overlay=x='100+200*t':y=300"})},
        {"phone.mp4",
         testsupport::Clip()
             .sized("1280x720")
             .at("30")
             .encoded({"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-b:v", "8M"})
             .plus({"-vf", "noise=alls=12:allf=t"})},
        {"camera.mp4",
         testsupport::Clip()
             .sized("1920x1080")
             .encoded({"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-b:v", "20M"})
             .plus({"-vf", "noise=alls=12:allf=t"})},
    };
    for (Source const& s : sources)
        ASSERT_TRUE(testsupport::make_clip(dir / s.name, testsupport::Clip(s.clip).lasting(2).with_sound()))
            << s.name;
    for (_VIDEO_QUALITY quality : {VIDEO_QUALITY_HIGH, VIDEO_QUALITY_MEDIUM, VIDEO_QUALITY_LOW}) {
        TempDir runDir;
        RealRun run(runDir, quality);
        std::vector<uint64_t> estimates;
        for (Source const& s : sources) {
            TitleFile* title = run.Add(dir / s.name);
            ASSERT_NE(title, nullptr) << s.name;
            estimates.push_back(dvdSimpleProject::CaculateTitleSize(quality, title));
        }
        ASSERT_TRUE(run.Titles());
        for (size_t i = 0; i < estimates.size(); ++i) {
            char vob[48];
            snprintf(vob, sizeof vob, "/title0_%02zu_00.vob", i + 1);
            double const ratio = double(SizeOf(run.work + vob)) / double(estimates[i]);
            EXPECT_GE(ratio, 0.67) << sources[i].name << " at quality " << quality;
            EXPECT_LE(ratio, 1.5) << sources[i].name << " at quality " << quality;
        }
    }
}

// Pictures of noise at a quantiser held fine (the project's finest and coarsest, 2) make a stream
// that would empty the DVD's buffer: the real converter fails with that reason, the question about
// the first such title gives it, and the answer no ends the step with it as the run's failure.
TEST(TitlesStepRealTools, AStreamOverThePeakRateIsAskedAboutWithTheReason)
{
    TempDir dir;
    // ffmpeg -f lavfi -i color=gray:size=720x576,noise=alls=100:allf=t+u -t 1 (H.264)
    testsupport::Clip const noise = testsupport::Clip()
                                        .of("color=gray")
                                        .sized("720x576")
                                        .plus({"-vf", "noise=alls=100:allf=t+u"})
                                        .encoded({"-c:v", "libx264", "-preset", "ultrafast", "-crf", "20"});
    for (char const* name : {"noise1.mkv", "noise2.mkv"})
        ASSERT_TRUE(testsupport::make_clip(dir / name, noise)) << name;
    struct Asking : NoQuestions {
        int ShowMsgBoxYesNo(char const* text) override
        {
            asked.push_back(text);
            return kAnswerNo;
        }
        std::vector<std::string> asked;
    } sink;
    RealRun run(dir, VIDEO_QUALITY_HIGH);
    run.project.m_sink = &sink;
    run.project.m_qMin = 2;
    run.project.m_qMax = 2;
    for (char const* name : {"noise1.mkv", "noise2.mkv"})
        ASSERT_NE(run.Add(dir / name), nullptr) << name;
    EXPECT_FALSE(run.Titles());
    std::string const reason =
        "The video of " + run.work + "/title0_01_00.vob.m2v exceeds the DVD's peak rate.";
    ASSERT_EQ(sink.asked.size(), 1u);
    EXPECT_EQ(sink.asked[0], "This title could not be converted:\\n" + dir / "noise1.mkv" + "\\n" + reason +
                                 "\\nGo on without it?");
    EXPECT_EQ(run.project.FailureReason(), "Creating the DVD failed.\\n" + reason);
}
