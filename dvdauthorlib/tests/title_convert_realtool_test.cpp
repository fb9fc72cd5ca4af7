// The titles step with the bundle's real converter and muxer. Checked by ffprobe: each title VOB
// is an MPEG program stream with DVD video (and AC-3 sound) of the expected length.
#include "KVXRedirect.h"
#include "dvd_limits.h"
#include "dvdSimpleProject.h"
#include "libxode.h"
#include "media.h"
#include "project_fixtures.h"
#include "quiet_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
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

// Answers no to every yes/no question and keeps their texts.
struct AnsweringNo : NoQuestions {
    int ShowMsgBoxYesNo(char const* text) override
    {
        asked.push_back(text);
        return kAnswerNo;
    }
    std::vector<std::string> asked;
};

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

namespace
{

struct NamedClip {
    char const* name;
    testsupport::Clip clip;
    TIME_PROPERTY range{0, 0}; // kept in the clip editor; {0, 0}: the whole title
};

// Makes the sources and converts them as titles at each quality: each title's VOB within least
// to most times the title's estimate.
void ExpectVobsNearTheirEstimates(TempDir const& dir, std::vector<NamedClip> const& sources,
                                  std::vector<_VIDEO_QUALITY> const& qualities, double least, double most)
{
    for (NamedClip const& s : sources)
        ASSERT_TRUE(testsupport::make_clip(dir / s.name, s.clip)) << s.name;
    for (_VIDEO_QUALITY quality : qualities) {
        TempDir runDir;
        RealRun run(runDir, quality);
        std::vector<uint64_t> estimates;
        for (NamedClip const& s : sources) {
            TitleFile* title = run.Add(dir / s.name);
            ASSERT_NE(title, nullptr) << s.name;
            if (s.range.end > 0) title->AddSegment(s.range.start, s.range.end);
            estimates.push_back(dvdSimpleProject::CaculateTitleSize(quality, title));
        }
        ASSERT_TRUE(run.Titles());
        for (size_t i = 0; i < estimates.size(); ++i) {
            char vob[48];
            snprintf(vob, sizeof vob, "/title0_%02zu_%02d.vob", i + 1, sources[i].range.end > 0 ? 1 : 0);
            double const ratio = double(SizeOf(run.work + vob)) / double(estimates[i]);
            EXPECT_GE(ratio, least) << sources[i].name << " at quality " << quality;
            EXPECT_LE(ratio, most) << sources[i].name << " at quality " << quality;
        }
    }
}

} // namespace

// What a title writes stays near its estimate at every quality, for the sources people have: a
// small video of a low rate, a still scene with a small moving part, a phone's 720p at 30 frames,
// a camera's 1080p at a high rate (both with a camera's noise, hard to encode). Titles of 2 s,
// where the converter's rate control is still finding its rate and the sources' first pictures
// are much finer than the rest: the wider bounds (scripts/bench-estimate.sh shows 20 s titles).
TEST(TitlesStepRealTools, WrittenSizesStayNearTheEstimate)
{
    TempDir dir;
    std::vector<NamedClip> sources = {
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
    for (NamedClip& s : sources)
        s.clip.lasting(2).with_sound();
    ExpectVobsNearTheirEstimates(dir, sources, {VIDEO_QUALITY_HIGH, VIDEO_QUALITY_MEDIUM, VIDEO_QUALITY_LOW},
                                 0.67, 1.5);
}

// A title of uneven scenes writes its estimate. Within each pass of the converter (a short title
// is one; a longer one is cut into segments, each with a rate control of its own) a detailed scene
// after a still one spends what the still one left and a little more (up to the peak rate, then
// the rate), one before it only the rate. Short titles are sampled all over, also where their
// key frames lie far apart (x264's default of 10 s: one at the start), and a kept range is costed
// from its own scenes. Still pictures and detailed moving pictures (grain) that cost far above
// Medium's and Low's rates:
//   ffmpeg -f lavfi -i testsrc2=size=320x240:rate=25:duration=20 -vf "drawbox=w=iw:h=ih:color=gray:
//     t=fill:enable='lt(t,12)',noise=alls=20:allf=t:enable='gte(t,12)'" (and the other scenes)
TEST(TitlesStepRealTools, TitlesOfUnevenScenesWriteTheirEstimate)
{
    TempDir dir;
    auto scenes = [](int seconds, std::string const& still, std::vector<std::string> const& keys = {}) {
        std::vector<std::string> encoder = {"-c:v", "libx264", "-threads", "1", "-preset", "ultrafast",
                                            "-crf", "20", "-pix_fmt", "yuv420p"};
        encoder.insert(encoder.end(), keys.begin(), keys.end());
        return testsupport::Clip()
            .lasting(seconds)
            .with_sound()
            .encoded(encoder)
            .plus({"-vf", "drawbox=w=iw:h=ih:color=gray:t=fill:enable='" + still +
                              "',noise=alls=20:allf=t:enable='not(" + still + ")'"});
    };
    std::vector<std::string> const everySecond = {"-g", "25"};
    ExpectVobsNearTheirEstimates(
        dir,
        {
            {"still-then-detailed.mp4", scenes(20, "lt(t,12)", everySecond)},
            {"detailed-then-still.mp4", scenes(20, "gte(t,8)", everySecond)},
            {"alternating.mp4", scenes(20, "lt(mod(t,8),4)", everySecond)},
            {"short-still-then-detailed.mp4", scenes(10, "lt(t,7)")},
            {"short-detailed-then-still.mp4", scenes(6, "gte(t,2)")},
            {"long-still-then-detailed.mp4", scenes(30, "lt(t,18)", everySecond)},
            {"kept-still.mp4", scenes(20, "lt(t,12)", everySecond), {2, 10}},
            {"kept-detailed.mp4", scenes(20, "lt(t,12)", everySecond), {13, 19}},
            {"kept-both.mp4", scenes(20, "lt(t,12)", everySecond), {6, 16}},
        },
        {VIDEO_QUALITY_MEDIUM, VIDEO_QUALITY_LOW}, 0.8, 1.25);
}

// A clip range that starts past the end of its source: the real converter writes nothing, and the
// question and the run's failure name the title's source and the range's video in the work folder,
// where the engine asked for it, never the converter's private file.
TEST(TitlesStepRealTools, ARangePastTheSourcesEndNamesTheSourceAndTheOutput)
{
    TempDir dir;
    std::string const clip = dir / "short.mkv", other = dir / "other.mkv";
    ASSERT_TRUE(MakeClip(clip, 2, false));
    ASSERT_TRUE(MakeClip(other, 1, false));
    AnsweringNo sink;
    RealRun run(dir, VIDEO_QUALITY_LOW);
    run.project.m_sink = &sink;
    TitleFile* title = run.Add(clip);
    ASSERT_NE(title, nullptr);
    title->AddSegment(0, 1);
    title->AddSegment(5, 7);
    ASSERT_NE(run.Add(other), nullptr);
    EXPECT_FALSE(run.Titles());
    std::string const reason = "Nothing was written to " + run.work + "/title0_01_02.vob.m2v.";
    ASSERT_EQ(sink.asked.size(), 1u);
    EXPECT_EQ(sink.asked[0],
              "This title could not be converted:\\n" + clip + "\\n" + reason + "\\nGo on without it?");
    EXPECT_EQ(run.project.FailureReason(),
              "Creating the DVD failed.\\nThis title could not be converted:\\n" + clip + "\\n" + reason);
}

// Sources of fine sharp detail, which the converter's linear quantiser scale cannot bring within
// the DVD's peak rate: cells of life grown to 1280x720 without smoothing, panned and scanned into
// the 4:3 frame at every quality (and a range of them from a transport stream, read in one pass),
// and noise at high quality. Each becomes its title, whose pictures (read by ffprobe from the VOB)
// keep the DVD's buffer at its peak rate from the muxer's start (the tests' own model).
TEST(TitlesStepRealTools, DetailedSourcesConvertWithinTheDvdsPeakRate)
{
    TempDir dir;
    constexpr int kSeconds = 3;
    // ffmpeg -f lavfi -i life=s=320x180:seed=1:ratio=0.5:mold=10 -vf scale=1280:720:flags=neighbor
    std::string const cells = dir / "cells.mp4";
    ASSERT_TRUE(testsupport::run_ffmpeg(
        {"-f", "lavfi", "-i", "life=s=320x180:rate=25:seed=1:ratio=0.5:mold=10", "-t",
         std::to_string(kSeconds), "-vf", "scale=1280:720:flags=neighbor", "-c:v", "libx264", "-preset",
         "ultrafast", "-threads", "1", "-crf", "10", "-pix_fmt", "yuv420p", cells}));
    std::string const cellsTs = dir / "cells.ts";
    ASSERT_TRUE(testsupport::run_ffmpeg({"-i", cells, "-c", "copy", cellsTs}));
    // ffmpeg -f lavfi -i nullsrc=s=640x360,geq=random(1)*255 (every plane)
    //   -vf scale=1280:720:flags=neighbor (H.264)
    std::string const noise = dir / "noise.mkv";
    ASSERT_TRUE(testsupport::make_clip(
        noise,
        testsupport::Clip()
            .of("nullsrc")
            .sized("640x360")
            .lasting(kSeconds)
            .plus({"-vf", "format=yuv420p,geq=lum='random(1)*255':cb='random(1)*255':cr='random(1)*255',"
                          "scale=1280:720:flags=neighbor"})
            .encoded({"-c:v", "libx264", "-preset", "ultrafast", "-threads", "1", "-crf", "20"})));
    struct Case {
        std::string source;
        VIDEO_ZOOM_MODE zoom;
        _VIDEO_QUALITY quality;
        int rangeSeconds = 0; // a range from the start, or the whole source
    } const cases[] = {{cells, VIDEO_ZOOM_PANSCAN, VIDEO_QUALITY_HIGH},
                       {cells, VIDEO_ZOOM_PANSCAN, VIDEO_QUALITY_MEDIUM},
                       {cells, VIDEO_ZOOM_PANSCAN, VIDEO_QUALITY_LOW},
                       {cellsTs, VIDEO_ZOOM_PANSCAN, VIDEO_QUALITY_HIGH, 2},
                       {noise, VIDEO_ZOOM_LETTERBOX, VIDEO_QUALITY_HIGH}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.source + " at quality " + std::to_string(c.quality));
        TempDir runDir;
        AnsweringNo sink;
        RealRun run(runDir, c.quality);
        run.project.m_sink = &sink;
        TitleFile* title = run.Add(c.source);
        ASSERT_NE(title, nullptr);
        title->zoomMode = c.zoom;
        if (c.rangeSeconds) title->AddSegment(0, c.rangeSeconds);
        EXPECT_TRUE(run.Titles());
        EXPECT_EQ(sink.asked, std::vector<std::string>{});
        std::vector<long long> const pictures = testsupport::picture_sizes(
            run.work + (c.rangeSeconds ? "/title0_01_01.vob" : "/title0_01_00.vob"));
        EXPECT_EQ(pictures.size(),
                  static_cast<size_t>((c.rangeSeconds ? c.rangeSeconds : kSeconds) * kPalFramesPerSecond));
        EXPECT_LE(testsupport::peak_bit_rate(pictures, kPalFramesPerSecond, dvd::kVbvBufferBits,
                                             dvd::kMuxStartFrames),
                  dvd::kVideoMaxRateBitsPerSecond);
    }
}

namespace
{

// Sources whose pictures carry their number: bit b of it is the cell 16 pixels wide at x = 16 b
// in the top 32 rows, white for 1 (ffmpeg -f lavfi -i testsrc2 -vf geq=...).
constexpr int kCountedSeconds = 14;
constexpr char kCountedPictures[] = "geq=lum='if(lt(Y,32),255*mod(floor(N/pow(2,floor(X/16))),2),lum(X,Y))'"
                                    ":cb='cb(X,Y)':cr='cr(X,Y)'";
constexpr int kCountedWidth = 160, kCountedHeight = 120, kCountedCell = 16, kCountedRow = 16;
constexpr int kCountedBits = kCountedWidth / kCountedCell;
constexpr double kAc3FrameSeconds = 1536.0 / 48000; // the sound's length is a whole number of these

struct RangeSource {
    char const* name;
    std::vector<std::string> encoding;
    char const* sound; // its codec, or nullptr: the run takes the silence file
    bool ntsc = false;  // 29.97 pictures a second, for an NTSC disc; else 25 for PAL
};

void PrintTo(RangeSource const& source, std::ostream* os)
{
    *os << source.name;
}

// x264's groups of 250 pictures (10 s at 25 a second), with no key frame at a change of picture.
std::vector<std::string> const kX264TenSeconds = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-x264-params",
                                                  "keyint=250:min-keyint=250:scenecut=0"};

std::vector<std::string> operator+(std::vector<std::string> a, std::vector<std::string> const& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

RangeSource const kRangeSources[] = {
    {"bframes.h264", kX264TenSeconds, nullptr},
    {"intra.h264",
     {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "0", "-x264-params", "keyint=250:min-keyint=250:scenecut=0"},
     nullptr},
    {"camera.hevc",
     {"-c:v", "libx265", "-pix_fmt", "yuv420p", "-x265-params", "keyint=250:min-keyint=250:scenecut=0:log-level=error"},
     nullptr},
    {"camera.m2v", {"-c:v", "mpeg2video", "-q:v", "4"}, nullptr},
    {"bframes.m2v", {"-c:v", "mpeg2video", "-q:v", "4", "-bf", "2"}, nullptr},
    {"recorder.ts", kX264TenSeconds, "aac"},
    {"recorder.m2ts", kX264TenSeconds + std::vector<std::string>{"-mpegts_m2ts_mode", "1"}, "aac"},
    {"recorder.mpg", {"-c:v", "mpeg2video", "-q:v", "4", "-f", "vob"}, "mp2"},
    {"phone.mp4", kX264TenSeconds, "aac"},
    // Its times in milliseconds, and its pictures start after the sound's encoder delay: they lie
    // a little after the whole seconds.
    {"camera.mkv", kX264TenSeconds, "aac", true},
};

// The number each picture of the VOB carries, decoded back (at a quarter of its size, for speed)
// at the source's size, in order, each picture once.
std::vector<int> PictureNumbers(std::string const& vob)
{
    std::string const pictures =
        output_of({"ffmpeg", "-v", "error", "-lowres", "2", "-i", vob, "-map", "0:v:0", "-fps_mode", "passthrough", "-vf",
                   "scale=" + std::to_string(kCountedWidth) + ":" + std::to_string(kCountedHeight) +
                       ":flags=area,format=gray",
                   "-f", "rawvideo", "pipe:1"});
    size_t const pictureBytes = size_t(kCountedWidth) * kCountedHeight;
    std::vector<int> numbers;
    for (size_t at = 0; at + pictureBytes <= pictures.size(); at += pictureBytes) {
        int number = 0;
        for (int bit = 0; bit < kCountedBits; ++bit)
            if (static_cast<unsigned char>(
                    pictures[at + size_t(kCountedRow) * kCountedWidth + bit * kCountedCell + kCountedCell / 2]) > 128)
                number |= 1 << bit;
        numbers.push_back(number);
    }
    return numbers;
}

// Seconds from the source's start (which a range counts from) to its first picture, as ffprobe
// reads them; 0 for a raw stream, which has no times.
double FirstPictureSeconds(std::string const& path)
{
    auto seconds = [&](char const* entry, char const* stream) {
        std::vector<std::string> argv = {"ffprobe", "-v", "error", "-show_entries", entry, "-of", "csv=p=0"};
        if (stream) argv.insert(argv.end(), {"-select_streams", stream});
        argv.push_back(path);
        return std::strtod(output_of(argv).c_str(), nullptr); // "N/A" reads as 0
    };
    return seconds("stream=start_time", "v:0") - seconds("format=start_time", nullptr);
}

// Seconds of the VOB's sound: its AC-3 frames as ffprobe counts them.
double SoundSeconds(std::string const& vob)
{
    std::string const packets = output_of({"ffprobe", "-v", "error", "-select_streams", "a:0", "-count_packets",
                                           "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", vob});
    return packets.empty() ? 0 : std::strtod(packets.c_str(), nullptr) * kAc3FrameSeconds;
}

class KeptRanges : public testing::TestWithParam<RangeSource>
{
};

} // namespace

// Each source kept from 5 to 11 s, and in the ranges 0-2 s and 9-12 s: every range VOB holds the
// pictures from its start to the one before its end, each once, and sound as long (read back by
// ffmpeg's decoder and ffprobe). Key frames lie 10 s apart in the H.264 and HEVC sources.
TEST_P(KeptRanges, ReachTheVobAsThosePicturesWithTheirSound)
{
    RangeSource const& source = GetParam();
    TempDir dir;
    std::string const path = dir / source.name;
    testsupport::Clip clip = testsupport::Clip()
                                 .sized(std::to_string(kCountedWidth) + "x" + std::to_string(kCountedHeight))
                                 .at(source.ntsc ? "30000/1001" : "25")
                                 .lasting(kCountedSeconds)
                                 .plus({"-vf", kCountedPictures})
                                 .encoded(source.encoding);
    if (source.sound) clip.with_sound(source.sound);
    ASSERT_TRUE(testsupport::make_clip(path, clip));

    RealRun run(dir, VIDEO_QUALITY_LOW);
    run.project.m_videoFormat = source.ntsc ? VIDEO_FORMAT_NTSC : VIDEO_FORMAT_PAL;
    double const rate = source.ntsc ? 30000.0 / 1001 : kPalFramesPerSecond;
    double const late = FirstPictureSeconds(path);
    struct Range {
        unsigned start, end;
        char const* vob;
    } const ranges[] = {{5, 11, "title0_01_01.vob"}, {0, 2, "title0_02_01.vob"}, {9, 12, "title0_02_02.vob"}};
    for (int title = 0; title < 2; ++title) {
        TitleFile* opened = run.Add(path);
        ASSERT_NE(opened, nullptr);
        for (Range const& range : ranges)
            if ((title == 0) == (range.start == 5)) opened->AddSegment(range.start, range.end);
    }
    ASSERT_TRUE(run.Titles());

    for (Range const& range : ranges) {
        SCOPED_TRACE(range.vob);
        std::vector<int> const numbers = PictureNumbers(run.work + "/" + range.vob);
        // The first picture at or after the start, up to the last before the end.
        int const first = int(std::ceil((range.start - late) * rate));
        int const count = int(std::ceil((range.end - late) * rate)) - first;
        ASSERT_EQ(numbers.size(), size_t(count));
        EXPECT_EQ(numbers.front(), first);
        EXPECT_EQ(numbers.back(), first + count - 1);
        for (size_t i = 1; i < numbers.size(); ++i)
            ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "picture " << i;
        EXPECT_NEAR(SoundSeconds(run.work + "/" + range.vob), count / rate, kAc3FrameSeconds);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, KeptRanges, testing::ValuesIn(kRangeSources),
                         [](testing::TestParamInfo<RangeSource> const& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });
