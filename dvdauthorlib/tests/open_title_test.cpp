// Opening media files as titles through the bundle's picture extractor, and the private folder
// its answers go through.
#include "AppPref.h"
#include "MediaConvertor.h"
#include "PrivateTemp.h"
#include "TextIds.h"
#include "VideoQuality.h"
#include "dvdEngineText.h"
#include "dvdSimpleProject.h"
#include "media.h"
#include "mp4_rotation.h"
#include "project_fixtures.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <dirent.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

using project_test::run_program;
using project_test::TempDir;
using project_test::write_file;

namespace
{

std::string const kExtractpic = PALODREM_TEST_BUNDLE_DIR "/Contents/MacOS/extractpic";

int filesIn(std::string const& folder)
{
    int count = 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return -1;
    while (dirent* entry = readdir(dir))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) ++count;
    closedir(dir);
    return count;
}

class OpenTitle : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        // 160x120, 2 s, with sound.
        s_clip = *s_dir / "holiday.2007.mp4";
        if (!testsupport::make_clip(s_clip, testsupport::Clip().sized("160x120").lasting(2).with_sound()))
            s_clip.clear();
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // A stand-in extractor that answers the given text whatever the video.
    std::string fakeExtractor(std::string const& answer)
    {
        std::string path = m_dir / "fake-extractpic";
        write_file(path, "#!/bin/sh\nprintf '" + answer + "' > \"$2\"\n");
        chmod(path.c_str(), 0700);
        return path;
    }

    static TempDir* s_dir;
    static std::string s_clip;
    TempDir m_dir;
};

TempDir* OpenTitle::s_dir = nullptr;
std::string OpenTitle::s_clip;

} // namespace

TEST_F(OpenTitle, AClipBecomesATitle)
{
    ASSERT_FALSE(s_clip.empty());
    TitleFile* title = dvdSimpleProject::OpenTitleWithExtractor(kExtractpic.c_str(), s_clip.c_str());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetRefCount(), 1);
    EXPECT_EQ(title->filePath.c_str(), s_clip);
    EXPECT_STREQ(title->fileTitle.c_str(), "holiday.2007");
    EXPECT_STREQ(title->fileType.c_str(), "MP4");
    EXPECT_FALSE(title->createTime.empty());
    EXPECT_EQ(title->avInfo.v_width, 160);
    EXPECT_EQ(title->avInfo.v_height, 120);
    EXPECT_GE(title->avInfo.audio_number, 1);
    EXPECT_EQ(title->GetDurationToBeConverted(), 2);
    ASSERT_NE(title->GetThumbnail(), nullptr);
    EXPECT_EQ(title->GetThumbnail()->GetWidth(), 160);
    EXPECT_EQ(title->GetThumbnail()->GetHeight(), 120);
    title->Release();
    EXPECT_EQ(filesIn(GetPrivateTempDir()), 0); // no answer file left behind
}

// A phone video stored landscape and shown turned: the thumbnail is the picture as ffmpeg shows it.
TEST_F(OpenTitle, ThumbnailOfATurnedClipStandsUpright)
{
    std::string const clip = m_dir / "phone.mp4";
    ASSERT_TRUE(testsupport::make_clip(clip, testsupport::Clip().sized("160x120")));
    ASSERT_TRUE(testsupport::set_mp4_quarter_turn(clip, true));
    std::string const shown = m_dir / "shown.rgb";
    ASSERT_TRUE(testsupport::run_ffmpeg(
        {"-i", clip, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", shown}));
    std::string const expected = testsupport::read_file(shown);
    ASSERT_EQ(expected.size(), 120u * 160u * 3u);

    TitleFile* title = dvdSimpleProject::OpenTitleWithExtractor(kExtractpic.c_str(), clip.c_str());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->avInfo.v_rotation, 90);
    wxImage const* thumbnail = title->GetThumbnail();
    ASSERT_NE(thumbnail, nullptr);
    ASSERT_EQ(thumbnail->GetWidth(), 120);
    ASSERT_EQ(thumbnail->GetHeight(), 160);
    // Only the colour conversion's rounding differs; a picture turned the wrong way differs widely.
    unsigned char const* got = thumbnail->GetData();
    double difference = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        difference += std::abs(int(got[i]) - int(static_cast<unsigned char>(expected[i])));
    EXPECT_LT(difference / double(expected.size()), 4.0);
    title->Release();
}

TEST_F(OpenTitle, RefusedFiles)
{
    std::string text = m_dir / "notes.mp4";
    write_file(text, "not a video\n");
    EXPECT_EQ(dvdSimpleProject::OpenTitleWithExtractor(kExtractpic.c_str(), text.c_str()), nullptr);

    // Only the exact answer counts: a line break after it refuses the title.
    ASSERT_FALSE(s_clip.empty());
    EXPECT_EQ(dvdSimpleProject::OpenTitleWithExtractor(fakeExtractor("success\\n").c_str(), s_clip.c_str()),
              nullptr);
    EXPECT_EQ(dvdSimpleProject::OpenTitleWithExtractor(fakeExtractor("").c_str(), s_clip.c_str()), nullptr);
    // An accepting extractor does not make a text file a title.
    EXPECT_EQ(dvdSimpleProject::OpenTitleWithExtractor(fakeExtractor("success").c_str(), text.c_str()),
              nullptr);
    EXPECT_EQ(dvdSimpleProject::OpenTitleWithExtractor((m_dir / "no-such-tool").c_str(), s_clip.c_str()),
              nullptr);
    // A FIFO is refused at once instead of blocking the extractor and the caller forever.
    std::string fifo = m_dir / "pipe.mpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(dvdSimpleProject::OpenTitleWithExtractor(fakeExtractor("success").c_str(), fifo.c_str()),
              nullptr);
    EXPECT_EQ(dvdSimpleProject::getFileSize(fifo.c_str()), -1);
    EXPECT_EQ(filesIn(GetPrivateTempDir()), 0);
}

// A playlist (ffconcat, HLS) naming a FIFO no writer opens, a clip outside its folder or a network
// address makes no title, by the extractor or by this process (after an extractor that accepts
// anything), and what it names is not waited for.
TEST_F(OpenTitle, APlaylistIsRefused)
{
    ASSERT_FALSE(s_clip.empty());
    std::string const fifo = m_dir / "pipe.mp4";
    for (testsupport::Playlist const& list :
         testsupport::make_playlists(m_dir.path(), fifo, s_clip, ".mp4")) {
        SCOPED_TRACE(list.path + " naming " + list.names);
        testsupport::FifoWatch watch({fifo}, std::chrono::seconds(60));
        for (std::string const& extractor : {kExtractpic, fakeExtractor("success")}) {
            std::string reason;
            EXPECT_EQ(dvdSimpleProject::OpenTitleWithExtractor(extractor.c_str(), list.path.c_str(),
                                                               std::chrono::seconds(60), nullptr, {},
                                                               &reason),
                      nullptr)
                << extractor;
            EXPECT_EQ(reason, dvdEngineText(txt::kTitleNoVideo)) << extractor;
        }
        EXPECT_FALSE(watch.Released()) << "waited for the FIFO";
    }
}

// A still picture or a video of one frame is refused when it is added (the muxer cannot carry a
// stream of one picture); two frames make a title.
TEST_F(OpenTitle, SinglePicturesAreRefused)
{
    struct {
        char const* name;
        std::vector<std::string> output; // ffmpeg's output options for a 64x48 test picture
        bool title;
    } const cases[] = {
        {"still.png", {"-frames:v", "1"}, false},
        {"still.jpg", {"-frames:v", "1"}, false},
        {"one.mp4", {"-frames:v", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p"}, false},
        {"two.mp4", {"-frames:v", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p"}, true},
    };
    for (auto const& c : cases) {
        std::string const path = m_dir / c.name;
        std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25"};
        args.insert(args.end(), c.output.begin(), c.output.end());
        args.push_back(path);
        ASSERT_TRUE(testsupport::run_ffmpeg(args)) << c.name;
        TitleFile* title = dvdSimpleProject::OpenTitleWithExtractor(kExtractpic.c_str(), path.c_str());
        EXPECT_EQ(title != nullptr, c.title) << c.name;
        if (title) title->Release();
    }
}

// FFmpeg draws text files as scrolling pictures of their characters (a readme, ANSI art, a .nfo):
// none of them is a title.
TEST_F(OpenTitle, TextFilesAreRefused)
{
    std::string const readme = testsupport::readme_text();
    std::string ansi;
    for (int i = 0; i < 400; ++i)
        ansi += "\x1b[1;31mHello\x1b[0m world\r\n";
    for (auto const& [name, text] :
         {std::pair{"readme.txt", readme}, {"art.ans", ansi}, {"info.nfo", readme}}) {
        std::string const path = m_dir / name;
        write_file(path, text);
        EXPECT_EQ(dvdSimpleProject::OpenTitleWithExtractor(kExtractpic.c_str(), path.c_str()), nullptr)
            << name;
    }
}

// A raw H.264 stream states no length: the title gets the length of its pictures, and the same
// estimate as the same pictures in MP4.
TEST_F(OpenTitle, RawStreamGetsTheLengthOfItsPictures)
{
    std::string const raw = m_dir / "raw.h264";
    std::string const mp4 = m_dir / "same.mp4";
    // A plain picture: its few bytes would make the size-based guess a hundredth of a second.
    ASSERT_TRUE(
        testsupport::make_clip(raw, testsupport::Clip().of("color=c=blue").sized("640x480").lasting(8)));
    ASSERT_TRUE(testsupport::run_ffmpeg({"-i", raw, "-c", "copy", mp4}));
    TitleFile* rawTitle = dvdSimpleProject::OpenTitleWithExtractor(kExtractpic.c_str(), raw.c_str());
    TitleFile* mp4Title = dvdSimpleProject::OpenTitleWithExtractor(kExtractpic.c_str(), mp4.c_str());
    ASSERT_NE(rawTitle, nullptr);
    ASSERT_NE(mp4Title, nullptr);
    EXPECT_NEAR(double(rawTitle->avInfo.duration) / 1e6, 8.0, 0.001);
    EXPECT_EQ(rawTitle->GetDurationToBeConverted(), 8);
    double const rawEstimate = double(dvdSimpleProject::CaculateTitleSize(VIDEO_QUALITY_HIGH, rawTitle));
    double const mp4Estimate = double(dvdSimpleProject::CaculateTitleSize(VIDEO_QUALITY_HIGH, mp4Title));
    EXPECT_NEAR(rawEstimate / mp4Estimate, 1.0, 0.02);
    rawTitle->Release();
    mp4Title->Release();
}

// A stop in the middle of a long raw stream's count (its file open twice: the picture's handle and
// the count's) ends the open within a second, with no title.
TEST_F(OpenTitle, AStopEndsTheCountOfARawStreamWithNoTitle)
{
    std::string const raw = m_dir / "long.h264";
    ASSERT_TRUE(testsupport::make_long_raw_stream(raw, 40));
    std::atomic<bool> stop{false};
    std::atomic<bool> returned{false};
    TitleFile* title = nullptr;
    std::thread open([&] {
        title = dvdSimpleProject::OpenTitleWithExtractor(kExtractpic.c_str(), raw.c_str(),
                                                         dvdSimpleProject::kTitleOpenTimeLimit, &stop);
        returned = true;
    });
    auto const counting = [&] { return testsupport::open_descriptors_on(raw) == 2; };
    auto const limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!counting() && !returned && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(counting()) << "the count was over before it was seen";
    testsupport::Stopwatch const stopped;
    stop = true;
    open.join();
    testsupport::Took const took = stopped.took();
    EXPECT_LT(took.own(), std::chrono::seconds(1)) << took.figures();
    EXPECT_EQ(title, nullptr);
    if (title) title->Release();
    EXPECT_EQ(testsupport::open_descriptors_on(raw), 0);
}

namespace
{

// Bits per second of ffmpeg's MPEG-2 of the whole clip of `seconds` at the quantiser, framed in
// the standard's frame as the converter fits the picture (MediaConvertor::FitPicture) at the
// standard's rate and groups of pictures; -1 on failure.
double ffmpegRate(std::string const& clip, av_info_s const& info, TitleFraming const& framing, int quantiser,
                  double seconds, std::string const& out)
{
    MediaConvertor::Frame const frame = MediaConvertor::FrameOf(framing.videoFormat);
    MediaConvertor::PictureFit const fit =
        MediaConvertor::FitPicture(frame.width, frame.height, &info, framing.zoomMode, framing.wideScreen);
    std::string const size = std::to_string(frame.width) + ":" + std::to_string(frame.height);
    std::string filters = "fps=" + std::to_string(frame.rateNum) + "/" + std::to_string(frame.rateDen) +
                          ",scale=" + std::to_string(fit.scaledWidth) + ":" +
                          std::to_string(fit.scaledHeight);
    if (fit.scaledWidth > frame.width || fit.scaledHeight > frame.height)
        filters += ",crop=" + size;
    else if (fit.scaledWidth < frame.width || fit.scaledHeight < frame.height)
        filters += ",pad=" + size + ":(ow-iw)/2:(oh-ih)/2";
    if (!testsupport::run_ffmpeg({"-i", clip, "-an", "-vf", filters, "-c:v", "mpeg2video", "-qscale:v",
                                  std::to_string(quantiser), "-g", std::to_string(frame.gopFrames), "-bf",
                                  "2", "-f", "mpeg2video", out}))
        return -1;
    struct stat st;
    return stat(out.c_str(), &st) == 0 ? double(st.st_size) * 8 / seconds : -1;
}

} // namespace

// The title's trial frames its pictures as the run will: in the standard's frame at its rate,
// fitted by the fit mode into the disc's shape. A 2.35:1 clip, detailed at its sides and plain in
// its middle, costs in each framing what ffmpeg's coding of it so framed does (Pan and Scan keeps
// little more than the plain middle, Letterbox codes half the frame's rows, NTSC repeats one
// picture in six); the rates tell the framing they were measured for.
TEST_F(OpenTitle, TheTrialFramesThePicturesAsTheRunWill)
{
    // ffmpeg -f lavfi -i testsrc2=size=640x272:rate=25 -t 4 -vf noise=alls=60:allf=t,drawbox=... (H.264,
    // x264 on one thread)
    constexpr int kSeconds = 4;
    std::string const clip = m_dir / "scope.mp4";
    ASSERT_TRUE(testsupport::make_clip(
        clip, testsupport::Clip()
                  .sized("640x272")
                  .lasting(kSeconds)
                  .encoded({"-c:v", "libx264", "-threads", "1", "-preset", "ultrafast", "-crf", "18",
                            "-pix_fmt", "yuv420p"})
                  .plus({"-vf", "noise=alls=60:allf=t,drawbox=x=160:y=0:w=320:h=272:color=gray:t=fill"})));
    struct {
        char const* name;
        TitleFraming framing;
    } const cases[] = {
        {"PAL 4:3 Full Screen", {VIDEO_FORMAT_PAL, 0, VIDEO_ZOOM_FULLSCREEN}},
        {"PAL 4:3 Letterbox", {VIDEO_FORMAT_PAL, 0, VIDEO_ZOOM_LETTERBOX}},
        {"PAL 4:3 Pan and Scan", {VIDEO_FORMAT_PAL, 0, VIDEO_ZOOM_PANSCAN}},
        {"PAL 16:9 Letterbox", {VIDEO_FORMAT_PAL, 1, VIDEO_ZOOM_LETTERBOX}},
        {"NTSC 4:3 Letterbox", {VIDEO_FORMAT_NTSC, 0, VIDEO_ZOOM_LETTERBOX}},
    };
    int const quantiser = VideoQualityFinestQuantiser(VIDEO_QUALITY_MEDIUM);
    std::vector<double> trial, whole;
    for (auto const& c : cases) {
        TitleFile* title = dvdSimpleProject::OpenTitleWithExtractor(
            kExtractpic.c_str(), clip.c_str(), dvdSimpleProject::kTitleOpenTimeLimit, nullptr, c.framing);
        ASSERT_NE(title, nullptr) << c.name;
        EXPECT_TRUE(title->codingRates.framing == c.framing) << c.name;
        trial.push_back(title->codingRates.atFinest[1]);
        whole.push_back(ffmpegRate(clip, title->avInfo, c.framing, quantiser, kSeconds, m_dir / "whole.m2v"));
        ASSERT_GT(whole.back(), 0) << c.name;
        EXPECT_NEAR(trial.back() / whole.back(), 1.0, 0.25) << c.name;

        // Measured again through a handle of its own, for the same framing: the same rates.
        std::optional<TitleCodingRates> const again =
            dvdSimpleProject::MeasureFileCodingRates(clip.c_str(), title->avInfo, c.framing);
        ASSERT_TRUE(again.has_value()) << c.name;
        EXPECT_TRUE(again->framing == c.framing) << c.name;
        EXPECT_NEAR(again->atFinest[1] / trial.back(), 1.0, 0.01) << c.name;
        title->Release();
    }
    // Against Full Screen, each PAL framing costs what it does for ffmpeg, far closer than the
    // framings differ (NTSC's frame and rate cost about what PAL's do, a picture repeated or not).
    for (size_t i = 1; i < std::size(cases); ++i) {
        if (cases[i].framing.videoFormat != VIDEO_FORMAT_PAL) continue;
        EXPECT_NEAR((trial[i] / trial[0]) / (whole[i] / whole[0]), 1.0, 0.05) << cases[i].name;
    }
}

// The trial is measured again only on a regular file: on a FIFO (the file swapped meanwhile) or a
// missing file there are no rates, at once.
TEST_F(OpenTitle, RatesOfNoRegularFileAreNone)
{
    ASSERT_FALSE(s_clip.empty());
    TitleFile* title = dvdSimpleProject::OpenTitleWithExtractor(kExtractpic.c_str(), s_clip.c_str());
    ASSERT_NE(title, nullptr);
    std::string const fifo = m_dir / "pipe.mp4";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(dvdSimpleProject::MeasureFileCodingRates(fifo.c_str(), title->avInfo, {}).has_value());
    EXPECT_FALSE(dvdSimpleProject::MeasureFileCodingRates((m_dir / "gone.mp4").c_str(), title->avInfo, {})
                     .has_value());
    title->Release();
}

namespace
{

// Makes the Matroska file's header claim `milliseconds` (its segment's Duration, an 8-byte float
// in its default time scale of a millisecond); false when it has no such Duration.
bool claimLength(std::string const& path, double milliseconds)
{
    std::string data = testsupport::read_file(path);
    size_t const at = data.find("\x44\x89\x88"); // the element's ID and its size, 8
    if (at == std::string::npos || at + 11 > data.size()) return false;
    uint64_t bits = 0;
    std::memcpy(&bits, &milliseconds, sizeof bits);
    for (int i = 0; i < 8; ++i)
        data[at + 3 + static_cast<size_t>(i)] = static_cast<char>(bits >> (56 - 8 * i));
    write_file(path, data);
    return true;
}

} // namespace

// A 3 s clip whose header claims 31,700 years (10^12 s, more seconds than an int holds): the
// title opens with the claimed length and its pictures measured, and is measured again; neither
// takes time for each second claimed.
TEST_F(OpenTitle, AClaimedLengthFarBeyondThePicturesIsMeasured)
{
    constexpr double kClaimedSeconds = 1e12;
    std::string const clip = m_dir / "claims.mkv";
    // ffmpeg -f lavfi -i testsrc2=size=320x240:rate=25 -t 3 -c:v libx264 -threads 1 -fflags +bitexact
    ASSERT_TRUE(testsupport::make_clip(clip, testsupport::Clip()
                                                 .lasting(3)
                                                 .encoded({"-c:v", "libx264", "-threads", "1", "-preset",
                                                           "ultrafast", "-pix_fmt", "yuv420p"})
                                                 .plus({"-fflags", "+bitexact"})));
    ASSERT_TRUE(claimLength(clip, kClaimedSeconds * 1000));
    TitleFile* title = dvdSimpleProject::OpenTitleWithExtractor(kExtractpic.c_str(), clip.c_str());
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(double(title->avInfo.duration) / 1e6 / kClaimedSeconds, 1.0, 1e-9);
    EXPECT_GT(title->codingRates.atFinest[0], 0);
    TitleFraming const letterbox{VIDEO_FORMAT_PAL, 0, VIDEO_ZOOM_LETTERBOX};
    std::optional<TitleCodingRates> const again =
        dvdSimpleProject::MeasureFileCodingRates(clip.c_str(), title->avInfo, letterbox);
    ASSERT_TRUE(again.has_value());
    EXPECT_GT(again->atFinest[0], 0);
    title->Release();
}

namespace
{

std::atomic<bool> g_trialStop{false};
std::atomic<int> g_trialAsks{0};

// A stop set by the trial's first ask whether to stop (as the window closed then would).
void stopAtTheFirstAsk(std::atomic<bool> const* stop)
{
    if (stop != &g_trialStop) return;
    ++g_trialAsks;
    g_trialStop = true;
}

} // namespace

// A stop during the trial coding ends the open with no title, after few more asks; a new open
// with no stop measures the same file.
TEST_F(OpenTitle, AStopDuringTheTrialGivesNoTitle)
{
    ASSERT_FALSE(s_clip.empty());
    g_trialStop = false;
    g_trialAsks = 0;
    dvdSimpleProject::SetTrialCheckHook(stopAtTheFirstAsk);
    TitleFile* title = dvdSimpleProject::OpenTitleWithExtractor(
        kExtractpic.c_str(), s_clip.c_str(), dvdSimpleProject::kTitleOpenTimeLimit, &g_trialStop);
    dvdSimpleProject::SetTrialCheckHook(nullptr);
    EXPECT_EQ(title, nullptr);
    if (title) title->Release();
    EXPECT_GE(g_trialAsks.load(), 1) << "the trial never asked";
    EXPECT_LE(g_trialAsks.load(), 8); // a few threads each ask once more at most
    EXPECT_EQ(testsupport::open_descriptors_on(s_clip), 0);
    EXPECT_EQ(filesIn(GetPrivateTempDir()), 0);

    title = dvdSimpleProject::OpenTitleWithExtractor(kExtractpic.c_str(), s_clip.c_str());
    ASSERT_NE(title, nullptr);
    EXPECT_GT(title->codingRates.atFinest[0], 0);
    title->Release();
}

// True once the process has ended (gone, or a zombie nobody reaps), waiting at most 30 s.
bool processEnds(pid_t pid)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pidField, name, state;
        if (!(stat >> pidField >> name >> state) || state == "Z") return true;
        std::this_thread::yield();
    }
    return false;
}

TEST_F(OpenTitle, AHungExtractorIsKilledWithItsGroupAndTheTitleRefused)
{
    ASSERT_FALSE(s_clip.empty());
    std::string pidFile = m_dir / "helper.pid";
    std::string path = m_dir / "hung-extractpic";
    write_file(path, "#!/bin/sh\nprintf success > \"$2\"\nsleep 300 &\necho $! > '" + pidFile + "'\nwait\n");
    chmod(path.c_str(), 0700);
    auto const start = std::chrono::steady_clock::now();
    EXPECT_EQ(dvdSimpleProject::OpenTitleWithExtractor(path.c_str(), s_clip.c_str(),
                                                       std::chrono::milliseconds(500)),
              nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    std::ifstream in(pidFile);
    pid_t helper = 0;
    ASSERT_TRUE(in >> helper);
    EXPECT_TRUE(processEnds(helper)); // the extractor's own child went with its group
    EXPECT_EQ(filesIn(GetPrivateTempDir()), 0);

    // A stop (the add cancelled, the window closed) ends the wait for it at once, long before
    // the time limit.
    unlink(pidFile.c_str());
    std::atomic<bool> stop{false};
    std::atomic<bool> returned{false};
    std::thread open([&] {
        EXPECT_EQ(dvdSimpleProject::OpenTitleWithExtractor(path.c_str(), s_clip.c_str(),
                                                           dvdSimpleProject::kTitleOpenTimeLimit, &stop),
                  nullptr);
        returned = true;
    });
    auto const limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto const started = [&] {
        std::ifstream again(pidFile);
        return static_cast<bool>(again >> helper);
    };
    while (!started() && !returned && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    testsupport::Stopwatch const stopped;
    stop = true;
    open.join();
    testsupport::Took const took = stopped.took();
    EXPECT_LT(took.own(), std::chrono::seconds(1)) << took.figures();
    ASSERT_TRUE(started()) << "the extractor never ran";
    EXPECT_TRUE(processEnds(helper));
    EXPECT_EQ(filesIn(GetPrivateTempDir()), 0);
}

TEST_F(OpenTitle, FindsTheExtractorInTheBundle)
{
    ASSERT_FALSE(s_clip.empty());
    EXPECT_EQ(dvdSimpleProject::OpenTitle(s_clip.c_str()), nullptr); // no preferences store yet

    // A bundle of its own, so that the store's first use writes nothing into the real one.
    std::string macos = m_dir / "Test.app/Contents/MacOS";
    ASSERT_EQ(run_program({"mkdir", "-p", macos, m_dir / "Test.app/Contents/Resources"}), 0);
    ASSERT_EQ(symlink(kExtractpic.c_str(), (macos + "/extractpic").c_str()), 0);
    g_pref = new CAppPref((macos + "/Palodrem").c_str());
    TitleFile* title = dvdSimpleProject::OpenTitle(s_clip.c_str());
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->fileTitle.c_str(), "holiday.2007");
    title->Release();
    delete g_pref;
    g_pref = nullptr;
}

TEST(PrivateTemp, PrivateFolderAndFiles)
{
    std::string const& dir = GetPrivateTempDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(&dir, &GetPrivateTempDir()); // one per process
    struct stat st;
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());

    std::string a = MakePrivateTempFile("answer-");
    std::string b = MakePrivateTempFile("answer-");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(0, dir.size() + 8), dir + "/answer-");
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    unlink(a.c_str());
    unlink(b.c_str());
}

// Run by RemovedAtExit as a fresh process of this program: makes the folder and a file in it.
TEST(PrivateTemp, ChildMakesItsFolder)
{
    char const* runtime = getenv("PALODREM_PRIVATE_TEMP_CHILD");
    if (!runtime) GTEST_SKIP() << "only as the child of RemovedAtExit";
    setenv("XDG_RUNTIME_DIR", runtime, 1); // in place of this program's own
    ASSERT_EQ(GetPrivateTempDir().rfind(std::string(runtime) + "/palodrem-", 0), 0u);
    ASSERT_FALSE(MakePrivateTempFile("x").empty());
    ASSERT_EQ(filesIn(runtime), 1);
}

TEST(PrivateTemp, RemovedAtExit)
{
    TempDir runtime;
    setenv("PALODREM_PRIVATE_TEMP_CHILD", runtime.path().c_str(), 1);
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_EQ(run_program({self, "--gtest_filter=PrivateTemp.ChildMakesItsFolder"}), 0);
    unsetenv("PALODREM_PRIVATE_TEMP_CHILD");
    EXPECT_EQ(filesIn(runtime.path()), 0);
}
