// The real tools end to end on clips ffmpeg makes here: ctt, dvdmaker and dvdburner give a
// VIDEO_TS folder that lsdvd (libdvdread) reads with the right title length and whose VOB ffprobe
// shows as a whole DVD frame, rate and aspect with AC-3 48 kHz stereo, its last pack timed to its
// last picture's end (the test's own pack reader); dvdencoder and dvdmux make a menu VOB that
// ffprobe reads with its subpicture stream; a menu stream held to a song's end keeps the DVD's
// GOPs (the test's own stream reader) and decodes without a word (ffmpeg).
#include "ctt_split.h"
#include "dvd_limits.h"
#include "dvd_reader.h"
#include "test_support.h"
#include "toolcommon.h"
#include "UserDirs.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

using namespace tooltest;

namespace
{

struct Clip {
    const char* name;
    std::vector<std::string> makeSource; // ffmpeg arguments that write "src.mkv"
    bool hasSound;
    bool ntsc;
    bool widescreen;
    std::vector<std::string> sizeOptions; // as the engine computes them for this source
    std::vector<std::string> clipRange;   // "-ss" and "-t" as the engine appends them, or none
    double seconds;                       // expected title length
    const char* shrinkFactor = nullptr;   // the requantiser's factor, as the engine gives it, or none
};

void PrintTo(const Clip& clip, std::ostream* os)
{
    *os << clip.name;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr double kPtsTicksPerSecond = 90000, kScrTicksPerSecond = 27'000'000;
// How far before the last picture's end a title's last pack may come: the muxer's one frame
// (0.033 or 0.04 s), less than two, within what ffmpeg's own DVD multiplexing leaves (0.005 to
// 0.06 s).
constexpr double kMostPackLeadAtEndSeconds = 0.06;
// How much sooner than the mux rate lets it a pack may come: its SCR is rounded to the clock.
constexpr double kMuxRateTolerance = 1e-4;

class DvdFromClip : public ::testing::TestWithParam<Clip>
{
  protected:
    TempDir dir;
};

TEST_P(DvdFromClip, ConvertsMuxesAndAuthors)
{
    const Clip& clip = GetParam();
    const std::string src = dir.file("src.mkv"), m2v = dir.file("t.vob.m2v"), ac3 = dir.file("t.vob.ac3"),
                      vob = dir.file("t.vob"), rate = clip.ntsc ? "29.9" : "25";
    ASSERT_TRUE(run_ffmpeg(clip.makeSource + std::vector<std::string>{src}));

    // The converter's command line as the engine builds it.
    std::vector<std::string> ctt = {toolPath("ctt"), "-y",         "-i", src,        "-f", "mpeg1video",
                                    "-vcodec",       "mpeg2video", "-b", "10485760", "-r", rate};
    ctt = ctt + clip.sizeOptions +
          std::vector<std::string>{
              "-aspect", clip.widescreen ? "16:9" : "4:3", "-qmin", "1", "-qmax", "31", "-qscale", "2", m2v};
    if (clip.hasSound)
        ctt = ctt + std::vector<std::string>{"-f",  "ac3",   "-ac", "2",    "-r", rate,
                                             "-ar", "48000", "-ab", "128k", ac3};
    ctt = ctt + clip.clipRange + std::vector<std::string>{"-@"};
    RunResult converted;
    {
        // A long clip in three segments whatever the cores.
        EnvironmentValue segments(ctt::kSegmentsVariable, "3");
        converted = run_capture(ctt);
    }
    ASSERT_EQ(converted.exitCode, 0) << converted.err;

    // Progress: "|Time>>> SECONDS" lines, the last near the length.
    std::string lastTime;
    std::istringstream lines(converted.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("|Time>>> ", 0) == 0) lastTime = line.substr(9);
    ASSERT_FALSE(lastTime.empty()) << converted.out;
    EXPECT_NEAR(tools::parseDecimalNumber(lastTime).value_or(-1), clip.seconds, 0.3);

    // Whole groups of pictures but the last.
    const int gopFrames = clip.ntsc ? dvd::kGopFramesNtsc : dvd::kGopFramesPal;
    std::vector<int> gops = gop_lengths(m2v);
    ASSERT_FALSE(gops.empty());
    EXPECT_EQ(std::vector<int>(gops.begin(), gops.end() - 1), std::vector<int>(gops.size() - 1, gopFrames));
    EXPECT_LE(gops.back(), gopFrames);

    if (clip.shrinkFactor) {
        // The engine's requantiser step for a disc the titles overflow.
        const std::string before = m2v + ".before";
        ASSERT_EQ(rename(m2v.c_str(), before.c_str()), 0);
        const size_t bytes = read_file(before).size();
        RunResult shrunk = run_capture(
            {toolPath("dvdcompress"), clip.shrinkFactor, "3", std::to_string(bytes), before, m2v});
        ASSERT_EQ(shrunk.exitCode, 0) << shrunk.err;
        EXPECT_LT(read_file(m2v).size(), bytes * 3 / 4);
    }

    // A title without sound is muxed with a silent soundtrack, as the engine does.
    std::string audio = ac3;
    if (!clip.hasSound) {
        audio = dir.file("silence.ac3");
        ASSERT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t",
                                tools::formatNumber(clip.seconds), "-c:a", "ac3", audio}));
    }
    // The stream keeps the DVD's rate and buffer: mplex muxes every picture in time.
    RunResult muxed =
        run_capture({toolPath("dvdmaker"), "-f", "8", "-r", "25000", "-S", "0", "-o", vob, m2v, audio});
    ASSERT_EQ(muxed.exitCode, 0) << muxed.err;
    EXPECT_EQ(muxed.err.find("Frame data under-runs detected"), std::string::npos) << muxed.err;

    std::string xml =
        std::string("<dvdauthor jumppad='1'><titleset><titles><video format='") +
        (clip.ntsc ? "ntsc" : "pal") + "' widescreen='nopanscan' aspect='" +
        (clip.widescreen ? "16:9" : "4:3") + "'/><pgc><vob file='" + vob +
        "'/><post>call vmgm menu 1;</post></pgc></titles></titleset><vmgm><menus><video format='" +
        (clip.ntsc ? "ntsc' resolution='720x480" : "pal") +
        "'/><pgc><post>jump titleset 1 title 1;</post></pgc></menus></vmgm></dvdauthor>";
    write_file(dir.file("author.xml"), xml);
    RunResult authored =
        run_capture({toolPath("dvdburner"), "-o", dir.file("dvd"), "-x", dir.file("author.xml")});
    ASSERT_EQ(authored.exitCode, 0) << authored.out << authored.err;

    std::vector<dvd_test::DiscTitle> titles;
    std::string error;
    ASSERT_TRUE(dvd_test::ListTitles(dir.file("dvd"), titles, error)) << error;
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_NEAR(titles[0].seconds, clip.seconds, 0.3);

    const std::string title = dir.file("dvd/VIDEO_TS/VTS_01_1.VOB");
    // The NAV packs the authoring tool wrote: a VOBU each group, within the format's limits.
    std::optional<std::vector<dvd_test::Vobu>> vobus = dvd_test::ReadVobus(read_file(title));
    ASSERT_TRUE(vobus);
    EXPECT_NEAR(static_cast<double>(vobus->size()),
                std::ceil(clip.seconds * (clip.ntsc ? 30000.0 / 1001 : 25) / gopFrames), 1);
    EXPECT_EQ(dvd_test::VobusOutsideTheirLimits(*vobus), std::vector<std::string>{});
    // The packs (the test's own reader): the last comes as the last picture ends, never before
    // the rest of them has shown (a player may leave the cell there), and none comes sooner after
    // the one before than the DVD's mux rate lets it.
    std::optional<dvd_test::PackClocks> clocks = dvd_test::ReadPackClocks(read_file(title));
    ASSERT_TRUE(clocks);
    ASSERT_GE(clocks->firstVideoPtsTicks, 0);
    const double frameSeconds = clip.ntsc ? 1001.0 / 30000 : 1.0 / 25;
    const double picturesEnd = static_cast<double>(clocks->firstVideoPtsTicks) / kPtsTicksPerSecond +
                               clocks->pictures * frameSeconds;
    const double lastPack = static_cast<double>(clocks->scrTicks.back()) / kScrTicksPerSecond;
    EXPECT_GE(picturesEnd, lastPack);
    EXPECT_LE(picturesEnd - lastPack, kMostPackLeadAtEndSeconds) << "last pack at " << lastPack << " s";
    const double packSeconds = static_cast<double>(dvd::kSectorBytes * 8) / (dvd::kMuxRateKbps * 1000.0);
    int tooSoon = 0;
    for (size_t i = 1; i < clocks->scrTicks.size(); ++i)
        if (static_cast<double>(clocks->scrTicks[i] - clocks->scrTicks[i - 1]) / kScrTicksPerSecond <
            packSeconds * (1 - kMuxRateTolerance))
            ++tooSoon;
    EXPECT_EQ(tooSoon, 0);
    EXPECT_EQ(probe_entry(title, "v:0", "codec_name"), "mpeg2video");
    EXPECT_EQ(probe_entry(title, "v:0", "width"), "720");
    EXPECT_EQ(probe_entry(title, "v:0", "height"), clip.ntsc ? "480" : "576");
    EXPECT_EQ(probe_entry(title, "v:0", "r_frame_rate"), clip.ntsc ? "30000/1001" : "25/1");
    EXPECT_EQ(probe_entry(title, "v:0", "display_aspect_ratio"), clip.widescreen ? "16:9" : "4:3");
    EXPECT_EQ(probe_entry(title, "a:0", "codec_name"), "ac3");
    EXPECT_EQ(probe_entry(title, "a:0", "sample_rate"), "48000");
    EXPECT_EQ(probe_entry(title, "a:0", "channels"), "2");
}

const std::vector<std::string> kTestSource = {"-f", "lavfi", "-i"};

INSTANTIATE_TEST_SUITE_P(
    Clips, DvdFromClip,
    ::testing::Values(
        // ffmpeg -f lavfi -i testsrc=320x180:25 -f lavfi -i sine -t 2 -c:v libx264 -c:a aac
        Clip{"Pal169WithSound",
             {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25", "-f", "lavfi", "-i", "sine=f=440:r=44100",
              "-t", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"},
             true,
             false,
             true,
             {"-s", "720x576"},
             {},
             2.0},
        // ffmpeg -f lavfi -i testsrc=320x240:30 -t 2 -c:v mpeg4 (no sound)
        Clip{"Ntsc43WithoutSound",
             {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-t", "2", "-c:v", "mpeg4"},
             false,
             true,
             false,
             {"-s", "720x480"},
             {},
             2.0},
        // Detailed pictures, each a large share of the DVD's buffer:
        // ffmpeg -f lavfi -i mandelbrot=320x240:30 -f lavfi -i sine -t 2 -c:v libx264 -c:a aac
        Clip{"Ntsc43DetailedWithSound",
             {"-f", "lavfi", "-i", "mandelbrot=size=320x240:rate=30", "-f", "lavfi", "-i", "sine=f=440:r=48000",
              "-t", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"},
             true,
             true,
             false,
             {"-s", "720x480"},
             {},
             2.0},
        // 16:9 letterboxed into PAL 4:3; two sound streams, the first 5.1 at 44.1 kHz, the second mono
        Clip{
            "Pal43LetterboxFrom169With51AndTwoStreams",
            {"-f",   "lavfi",   "-i",       "testsrc=size=480x270:rate=24",
             "-f",   "lavfi",   "-i",       "sine=f=300:r=44100,pan=5.1|FL=c0|FR=c0|FC=c0|LFE=c0|BL=c0|BR=c0",
             "-f",   "lavfi",   "-i",       "sine=f=900:r=22050",
             "-map", "0",       "-map",     "1",
             "-map", "2",       "-t",       "2.5",
             "-c:v", "libx264", "-pix_fmt", "yuv420p",
             "-c:a", "ac3"},
            true,
            false,
            false,
            {"-s", "720x432", "-padtop", "72", "-padbottom", "72"},
            {},
            2.5},
        // An odd-sized source with non-square pixels, variable frame rate and a start time of 1.5 s,
        // panned and scanned into NTSC 16:9, one clip range of 2 s from second 1
        Clip{"Ntsc169PanScanOddVfrClipRange",
             {"-f",
              "lavfi",
              "-i",
              "testsrc=size=322x242:rate=25,setsar=10/11,select='not(eq(mod(n\\,4)\\,1))'",
              "-f",
              "lavfi",
              "-i",
              "sine=f=500:r=32000",
              "-t",
              "3.5",
              "-fps_mode",
              "vfr",
              "-c:v",
              "libx264",
              "-pix_fmt",
              "yuv420p",
              "-c:a",
              "mp3",
              "-output_ts_offset",
              "1.5"},
             true,
             true,
             true,
             {"-s", "720x540", "-croptop", "30", "-cropbottom", "30"},
             {"-ss", "00:00:01", "-t", "2"},
             2.0},
        // A cut from one picture to another at 3.3 s, where a scene-change I-picture would begin a
        // short group: ffmpeg -i testsrc2 (3.3 s) -i mandelbrot, concatenated, 6 s (H.264)
        Clip{"Pal43SceneCut",
             {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=3.3", "-f", "lavfi", "-i",
              "mandelbrot=size=320x240:rate=25", "-filter_complex", "[0][1]concat=n=2:v=1:a=0,trim=duration=6[v]",
              "-map", "[v]", "-c:v", "libx264", "-preset", "ultrafast", "-threads", "1", "-pix_fmt", "yuv420p"},
             false,
             false,
             false,
             {"-s", "720x576"},
             {},
             6.0},
        // Longer than the converter's split threshold, so cut into segments, then shrunk by the
        // requantiser: ffmpeg -f lavfi -i testsrc2=352x288:25 -f lavfi -i sine -t 24 (H.264)
        Clip{"Pal43InSegmentsShrunk",
             {"-f",       "lavfi",     "-i",       "testsrc2=size=352x288:rate=25",
              "-f",       "lavfi",     "-i",       "sine=f=440:r=48000",
              "-t",       "24",        "-c:v",     "libx264",
              "-preset",  "ultrafast", "-threads", "1",
              "-pix_fmt", "yuv420p",   "-c:a",     "aac"},
             true,
             false,
             false,
             {"-s", "720x576"},
             {},
             24.0,
             "1.6"}));

TEST(MenuVob, EncoderAndSubpictureMuxerMakeMenuVob)
{
    TempDir dir;
    // The menu page as the engine writes it: YUV4MPEG2, 720x576 at 25 Hz, 1 s.
    ASSERT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-t", "1", "-pix_fmt",
                            "yuv420p", "-f", "yuv4mpegpipe", dir.file("page.yuv")}));
    RunResult encoded = run_capture(
        {toolPath("dvdencoder"), dir.file("page.yuv"), "-b", "3000", "-f", "3", "-o", dir.file("menu.m2v")});
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
    EXPECT_EQ(probe_entry(dir.file("menu.m2v"), "v:0", "codec_name"), "mpeg2video");
    EXPECT_EQ(probe_entry(dir.file("menu.m2v"), "v:0", "display_aspect_ratio"), "4:3");
    std::vector<int> gops = gopPictures(dir.file("menu.m2v"));
    ASSERT_FALSE(gops.empty());
    EXPECT_LE(*std::max_element(gops.begin(), gops.end()), 15);

    ASSERT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "1", "-c:a", "ac3",
                            dir.file("silence.ac3")}));
    RunResult muxed = run_capture({toolPath("dvdmaker"), "-f", "8", "-r", "9000", "-S", "0", "-o",
                                   dir.file("menu_temp.vob"), dir.file("menu.m2v"), dir.file("silence.ac3")});
    ASSERT_NE(muxed.exitCode, 3) << muxed.err;

    // Button pictures: one colour on transparent, as the page's layers are.
    for (const char* layer : {"back", "high", "sel"})
        ASSERT_TRUE(run_ffmpeg(
            {"-f", "lavfi", "-i", "color=c=0x080808:size=720x576,drawbox=x=100:y=100:w=200:h=60:c=red:t=fill",
             "-frames:v", "1", "-pix_fmt", "rgb24", dir.file(std::string("menu_") + layer + ".png")}));
    auto spuXml = [&](const std::string& image) {
        return "<subpictures><stream><spu start='00:00:00.00' image='" + image + "' highlight='" +
               dir.file("menu_high.png") + "' select='" + dir.file("menu_sel.png") +
               "' transparent='080808' force='yes'><button name='1' x0='100' y0='100' x1='300' y1='160'/>"
               "</spu></stream></subpictures>";
    };
    write_file(dir.file("menu_spu.xml"), spuXml(dir.file("menu_back.png")));
    RunResult spu = run_capture({toolPath("dvdmux"), "-i", dir.file("menu_temp.vob"), "-o",
                                 dir.file("menu.vob"), dir.file("menu_spu.xml")});
    ASSERT_EQ(spu.exitCode, 0) << spu.err;
    EXPECT_EQ(probe_entry(dir.file("menu.vob"), "s:0", "codec_name"), "dvd_subtitle");

    // spumux itself exits 0 on a missing picture; dvdmux does not.
    write_file(dir.file("menu_spu.xml"), spuXml(dir.file("missing.png")));
    spu = run_capture({toolPath("dvdmux"), "-i", dir.file("menu_temp.vob"), "-o", dir.file("menu2.vob"),
                       dir.file("menu_spu.xml")});
    EXPECT_EQ(spu.exitCode, 3) << spu.err;
}

// A still menu page as the engine writes it, 1 s and a frame of one picture of the lavfi source
// (its first, or the picture when it is one), at the standard's size and rate (YUV4MPEG2).
std::string makeStillPage(const TempDir& dir, const std::string& picture, bool ntsc)
{
    const std::string page = dir.file("page.yuv");
    const int frames = ntsc ? 31 : 26;
    EXPECT_TRUE(
        run_ffmpeg({"-f", "lavfi", "-i", picture, "-vf",
                    std::string(ntsc ? "scale=720:480,fps=30000/1001" : "scale=720:576,fps=25") +
                        ",trim=end_frame=1,loop=loop=" + std::to_string(frames - 1) + ":size=1",
                    "-frames:v", std::to_string(frames), "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", page}));
    return page;
}

// What ffmpeg says decoding the whole stream: "" when it decodes without a word.
std::string decodingWords(const std::string& file)
{
    RunResult decoded = run_capture({"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-f", "null", "-"});
    return decoded.ok() ? decoded.err : "exit " + std::to_string(decoded.exitCode) + ": " + decoded.err;
}

// A still page held to a four-minute song's length, PAL and NTSC: every GOP (counted from one GOP
// header to the next by the test's stream reader) is at most the standard's length, all but the
// last whole and the last a VOBU's least, and they hold the page's frames and the held ones.
TEST(MenuVob, AHeldPageKeepsTheStandardsGops)
{
    struct Case {
        bool ntsc;
        int frames, hold, gop, leastLast;
    } const cases[] = {{false, 26, 6000, dvd::kGopFramesPal, 10}, {true, 31, 7193, dvd::kGopFramesNtsc, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ntsc ? "NTSC" : "PAL");
        TempDir dir;
        const std::string page = makeStillPage(dir, "testsrc2", c.ntsc), m2v = dir.file("menu.m2v");
        RunResult encoded = run_capture({toolPath("dvdencoder"), page, "-b", "3000", "-f", "8", "-o", m2v,
                                         "-hold", std::to_string(c.hold)});
        ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
        const std::vector<int> gops = gopPictures(m2v);
        ASSERT_GE(gops.size(), 2u);
        EXPECT_EQ(std::vector<int>(gops.begin(), gops.end() - 1), std::vector<int>(gops.size() - 1, c.gop));
        EXPECT_LE(gops.back(), c.gop);
        EXPECT_GE(gops.back(), c.leastLast);
        const int pictures = std::accumulate(gops.begin(), gops.end(), 0);
        EXPECT_GE(pictures, c.frames + c.hold);
        EXPECT_LT(pictures, c.frames + c.hold + c.leastLast);
        EXPECT_EQ(decodingWords(m2v), "");
    }
}

// A hold the stream cannot carry, past the 24 hours its GOP time codes count or past a count's
// range, or no count: refused with the reason, and no output is made.
TEST(MenuVob, AHoldPastWhatTheStreamCountsIsRefused)
{
    TempDir dir;
    const std::string page = makeStillPage(dir, "testsrc2", false), m2v = dir.file("menu.m2v");
    const std::string tooLong =
        ": a menu video lasts at most 2160000 frames, the 24 hours its time codes count\n";
    const struct {
        const char* hold;
        std::string error;
    } cases[] = {
        {"9223372036854775807", "cannot hold 9223372036854775807 frames after the 26 of " + page + tooLong},
        {"9223372036854775790", "cannot hold 9223372036854775790 frames after the 26 of " + page + tooLong},
        {"2159975", "cannot hold 2159975 frames after the 26 of " + page + tooLong},
        {"99999999999999999999", "bad frame count 99999999999999999999\n"},
        {"-5", "bad frame count -5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hold);
        RunResult encoded =
            run_capture({toolPath("dvdencoder"), page, "-b", "3000", "-f", "8", "-o", m2v, "-hold", c.hold});
        EXPECT_EQ(encoded.exitCode, 3);
        EXPECT_EQ(encoded.err, "dvdencoder: " + c.error);
        struct stat st;
        EXPECT_NE(lstat(m2v.c_str(), &st), 0);
    }
}

// Each distinct sequence header of the stream, up to the GOP header after it.
std::set<std::string> sequenceHeaders(const std::string& file)
{
    const std::string bytes = read_file(file), sequence("\0\0\1\xB3", 4), gop("\0\0\1\xB8", 4);
    std::set<std::string> headers;
    for (size_t at = bytes.find(sequence); at != std::string::npos; at = bytes.find(sequence, at + 4))
        headers.insert(bytes.substr(at, bytes.find(gop, at + 4) - at));
    return headers;
}

// The luma PSNR of picture `index` of the stream against its picture `reference`, in dB (ffmpeg's
// psnr filter); 0 when it cannot be measured.
double lumaPsnr(const std::string& stream, int index, int reference)
{
    auto pick = [](int n) {
        return "trim=start_frame=" + std::to_string(n) + ":end_frame=" + std::to_string(n + 1) +
               ",setpts=PTS-STARTPTS";
    };
    RunResult measured = run_capture(
        {"ffmpeg", "-nostdin", "-i", stream, "-i", stream, "-lavfi",
         "[0:v]" + pick(index) + "[a];[1:v]" + pick(reference) + "[b];[a][b]psnr", "-f", "null", "-"});
    const size_t at = measured.err.find("PSNR y:");
    if (!measured.ok() || at == std::string::npos) return 0;
    return measured.err.compare(at + 7, 3, "inf") == 0 ? HUGE_VAL
                                                       : std::strtod(measured.err.c_str() + at + 7, nullptr);
}

// A still page held for 30 s and more, of fine detail everywhere (a photograph's grain, a
// cellular automaton, sharp 8x8 blocks of every colour; lavfi, seeded) or ordinary: the picture
// at 30 s is the page's first picture (PSNR at least 38 dB; the held GOPs repeat its I-picture),
// the stream's sequence headers are one, ffmpeg decodes it without a word, and the page's
// detailed pictures reach the muxer in time beside the sound (no under-run).
TEST(MenuVob, AHeldPictureKeepsThePagesFirstPicture)
{
    struct Case {
        const char* name;
        std::string picture;
        bool ntsc;
    } const cases[] = {
        {"photograph", "testsrc2=size=720x576,noise=alls=60:allf=u:all_seed=7", false},
        {"automaton", "cellauto=rule=30:size=720x576:seed=1:full=1", false},
        {"blocks",
         "nullsrc=size=720x480,format=yuv444p,geq=lum='255*mod(floor(X/8)*7+floor(Y/8)*3,5)/4':"
         "cb='255*mod(floor(X/16)*3+floor(Y/16)*7,5)/4':cr='255*mod(floor(X/16)+floor(Y/16)*2,3)/2'",
         true},
        {"ordinary", "testsrc2=size=720x576", false},
    };
    constexpr int kHeldSeconds = 32;
    constexpr double kLeastPsnr = 38;
    TempDir sound;
    const std::string ac3 = sound.file("song.ac3");
    ASSERT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t",
                            std::to_string(kHeldSeconds + 2), "-c:a", "ac3", "-ac", "2", "-b:a",
                            std::to_string(dvd::kMenuSoundBitsPerSecond), ac3}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const int fps = c.ntsc ? 30 : 25;
        const std::string page = makeStillPage(dir, c.picture, c.ntsc), m2v = dir.file("menu.m2v");
        RunResult encoded = run_capture({toolPath("dvdencoder"), page, "-b", "3000", "-f", "8", "-o", m2v,
                                         "-hold", std::to_string(kHeldSeconds * fps)});
        ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
        EXPECT_GE(lumaPsnr(m2v, 30 * fps, 0), kLeastPsnr);
        EXPECT_EQ(sequenceHeaders(m2v).size(), 1u);
        EXPECT_EQ(decodingWords(m2v), "");
        RunResult muxed = run_capture(
            {toolPath("dvdmaker"), "-f", "8", "-r", "9000", "-S", "0", "-o", dir.file("menu.vob"), m2v, ac3});
        EXPECT_EQ(muxed.exitCode, 0) << muxed.err;
        EXPECT_EQ(muxed.err.find("Frame data under-runs detected"), std::string::npos) << muxed.err;
    }
}

// What an authoring run takes, made here: a lavfi picture at 8 Mbit/s and silence for the
// seconds, their VOB (dvdmaker) and the description of a one-title disc of it.
struct AuthoringInput {
    std::string m2v, ac3, vob, xml;
};

constexpr const char* kTestPicture = "testsrc=size=720x576:rate=25";
// Pictures that take all of the 8 Mbit/s.
constexpr const char* kNoisePicture = "color=gray:size=720x576:rate=25,noise=alls=40:allf=t+u";

AuthoringInput makeAuthoringInput(const TempDir& dir, int seconds, const char* picture = kTestPicture)
{
    AuthoringInput in{dir.file("in.m2v"), dir.file("in.ac3"), dir.file("in.vob"), dir.file("author.xml")};
    const std::string length = std::to_string(seconds);
    // ffmpeg -f lavfi -i PICTURE -t SECONDS -c:v mpeg2video -b:v 8M; ffmpeg -f lavfi -i anullsrc -c:a ac3
    EXPECT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", picture, "-t", length, "-c:v", "mpeg2video", "-b:v", "8M",
                            "-f", "mpeg2video", in.m2v}));
    EXPECT_TRUE(
        run_ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", length, "-c:a", "ac3", in.ac3}));
    RunResult muxed = run_capture(
        {toolPath("dvdmaker"), "-f", "8", "-r", "25000", "-S", "0", "-o", in.vob, in.m2v, in.ac3});
    EXPECT_NE(muxed.exitCode, 3) << muxed.err;
    write_file(in.xml, "<dvdauthor jumppad='1'><titleset><titles><video format='pal'/><pgc><vob file='" +
                           in.vob +
                           "'/></pgc></titles></titleset><vmgm><menus><video format='pal'/><pgc><post>jump "
                           "titleset 1 title 1;</post></pgc></menus></vmgm></dvdauthor>");
    return in;
}

mode_t modeOf(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A quit signal while the menu encoder writes (ffmpeg encoding a long page, or the encoder
// appending a long hold) ends it at once with that signal, and ffmpeg with it, and leaves nothing
// of its private folder and its partial stream.
TEST(MenuVob, AQuitSignalLeavesNothingOfThePartialStream)
{
    TempDir dir;
    const std::string longPage = dir.file("long.yuv"), out = dir.file("out");
    ASSERT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", "120", "-pix_fmt",
                            "yuv420p", "-f", "yuv4mpegpipe", longPage}));
    const std::string stillPage = makeStillPage(dir, "testsrc2", false);
    ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
    struct Phase {
        const char* what;
        std::vector<std::string> args;
        off_t written; // bytes of the partial stream before the signal: beyond ffmpeg's own, held
        bool ffmpegRuns;
    } const phases[] = {
        {"encoding",
         {toolPath("dvdencoder"), longPage, "-b", "3000", "-f", "8", "-o", out + "/menu.m2v"},
         1,
         true},
        {"holding",
         {toolPath("dvdencoder"), stillPage, "-b", "3000", "-f", "8", "-o", out + "/menu.m2v", "-hold",
          "1000000"},
         8 << 20,
         false},
    };
    // The partial stream's size; -1 while there is none.
    auto partialBytes = [&out]() -> off_t {
        for (const std::string& name : testsupport::list_folder(out)) {
            struct stat st;
            if (name.rfind(tools::kPrivateFolderPrefix, 0) == 0 &&
                stat((out + "/" + name + "/menu.m2v").c_str(), &st) == 0)
                return st.st_size;
        }
        return -1;
    };
    for (const Phase& phase : phases) {
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(phase.what) + " " + strsignal(signal));
            std::vector<char*> argv;
            for (const std::string& arg : phase.args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            pid_t pid;
            ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (partialBytes() < phase.written && !isGone(pid) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const std::vector<pid_t> children = childrenOf(pid);
            EXPECT_EQ(children.size(), phase.ffmpegRuns ? 1u : 0u);
            EXPECT_GE(partialBytes(), phase.written);
            const auto sent = std::chrono::steady_clock::now();
            kill(pid, signal);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
            EXPECT_LT(seconds, 1.0);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_EQ(testsupport::list_folder(out), std::vector<std::string>{});
            for (pid_t child : children) {
                bool gone = isGone(child);
                for (int i = 0; i < 500 && !gone; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    gone = isGone(child);
                }
                EXPECT_TRUE(gone) << "ffmpeg outlived the encoder";
            }
            for (const std::string& name : testsupport::list_folder(out))
                testsupport::run_program({"rm", "-rf", out + "/" + name});
        }
    }
}

// The DVD folder is the user's, made as any program saves a user's files: whatever the umask,
// the folder the tool makes, VIDEO_TS, AUDIO_TS and the files get the modes it leaves, except that
// no other account may write a folder (the group's write bit stays only for the user's private
// group); a folder that was there keeps its own. lsdvd reads each disc.
TEST(Dvdburner, TheDvdFolderIsMadeWithTheUsersUmask)
{
    TempDir dir;
    const AuthoringInput in = makeAuthoringInput(dir, 1);
    const std::string existing = dir.file("existing");
    ASSERT_EQ(mkdir(existing.c_str(), 0700), 0);
    ASSERT_EQ(chmod(existing.c_str(), 0750), 0);
    const mode_t groupWrites = IsPrivateGroup(getegid()) ? S_IWGRP : 0;
    for (mode_t mask : {mode_t(022), mode_t(077), mode_t(002), mode_t(000)}) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%03o", static_cast<unsigned>(mask));
        SCOPED_TRACE(std::string("umask ") + octal);
        const std::string made = dir.file(std::string("dvd") + octal);
        for (const std::string& folder : {made, existing}) {
            const mode_t before = umask(mask);
            RunResult r = run_capture({toolPath("dvdburner"), "-o", folder, "-x", in.xml});
            umask(before);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const mode_t folderMode = 0777 & ~mask & ~S_IWOTH & (~S_IWGRP | groupWrites);
            EXPECT_EQ(modeOf(folder), folder == made ? folderMode : 0750);
            EXPECT_EQ(modeOf(folder + "/VIDEO_TS"), folderMode);
            EXPECT_EQ(modeOf(folder + "/AUDIO_TS"), folderMode);
            std::vector<std::string> names = testsupport::list_folder(folder + "/VIDEO_TS");
            EXPECT_EQ(names.size(), 5u); // the IFO and BUP files, and the title's VOB
            for (const std::string& name : names)
                EXPECT_EQ(modeOf(folder + "/VIDEO_TS/" + name), 0666 & ~mask) << name;
            std::vector<dvd_test::DiscTitle> titles;
            std::string error;
            EXPECT_TRUE(dvd_test::ListTitles(folder, titles, error)) << error;
            ASSERT_EQ(0, testsupport::run_program({"rm", "-rf", folder + "/VIDEO_TS", folder + "/AUDIO_TS"}));
        }
    }
}

// A file-size limit above the megabyte the tool's own probe writes, met by dvdauthor's title VOB
// alone: dvdauthor tells only of a short write ("Error 0 -- Success"), and the tool names the limit.
TEST(FullVolume, TheAuthoringToolNamesAFileSizeLimitThatOnlyItsVobMeets)
{
    TempDir dir;
    const AuthoringInput in = makeAuthoringInput(dir, 3, kNoisePicture);
    constexpr unsigned long long kLimitBytes = (2 << 20) + 1000; // not a whole number of its writes
    struct stat st;
    ASSERT_EQ(stat(in.vob.c_str(), &st), 0);
    ASSERT_GT(static_cast<unsigned long long>(st.st_size), kLimitBytes + (256 << 10));
    const std::string log = dir.file("dvdburner.err"), dvd = dir.file("dvd");
    int const result = testsupport::under_file_size_limit(kLimitBytes, [&] {
        RunResult r = run_capture({toolPath("dvdburner"), "-o", dvd, "-x", in.xml});
        signal(SIGXFSZ, SIG_IGN); // this log may be larger than the limit
        write_file(log, r.err);
        if (r.exitCode == 0) return 1;
        if (r.err.find("dvdburner: " + dvd + ": File too large\n") == std::string::npos) return 2;
        struct stat left;
        return lstat(dvd.c_str(), &left) == 0 ? 3 : 0;
    });
    EXPECT_EQ(result, 0) << "1: did not fail; 2: no reason; 3: the folder it made is left\n"
                         << read_file(log);
}

// ffmpeg -f lavfi -i nullsrc=s=720x576:r=25,format=yuv420p,geq=random(1)*255 (every plane)
// -t 2 -c:v rawvideo: a new picture of noise over the whole range of every plane each frame.
bool makeFullNoise(const std::string& path)
{
    return run_ffmpeg({"-f", "lavfi", "-i",
                       "nullsrc=s=720x576:r=25,format=yuv420p,geq=lum='random(1)*255':cb='random(1)*255':"
                       "cr='random(1)*255'",
                       "-t", "2", "-c:v", "rawvideo", "-fflags", "+bitexact", path});
}

// The converter's environment while it lives: the 2 s noise cut into two segments, when asked.
struct SplitInTwo {
    explicit SplitInTwo(bool segments)
    {
        if (!segments) return;
        threshold.emplace(ctt::kSplitSecondsVariable, "1");
        count.emplace(ctt::kSegmentsVariable, "2");
    }
    std::optional<EnvironmentValue> threshold, count;
};

// The passes of the converter's "|Time>>> SECONDS" lines: a pass begins where the time goes back.
std::vector<std::vector<double>> progressPasses(const std::string& out)
{
    std::vector<std::vector<double>> passes;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("|Time>>> ", 0) != 0) continue;
        const double seconds = tools::parseDecimalNumber(line.substr(9)).value_or(-1);
        if (passes.empty() || seconds < passes.back().back()) passes.emplace_back();
        passes.back().push_back(seconds);
    }
    return passes;
}

// Each pass after the first starts back at the start of a group of pictures (every one when
// stepSeconds is the group's length, the first alone when it is the length) and moves on from
// there, and the last line is the whole length.
void expectPassesFrom(const std::vector<std::vector<double>>& passes, double stepSeconds,
                      double lengthSeconds)
{
    ASSERT_FALSE(passes.empty());
    for (size_t i = 1; i < passes.size(); ++i) {
        const double steps = passes[i].front() / stepSeconds;
        EXPECT_NEAR(steps, std::round(steps), 1e-6) << "pass " << i << " starts at " << passes[i].front();
        EXPECT_LT(passes[i].front(), lengthSeconds) << "pass " << i;
        EXPECT_GT(passes[i].back(), passes[i].front()) << "pass " << i << " shows no progress";
    }
    EXPECT_NEAR(passes.back().back(), lengthSeconds, 0.1);
}

// The converter's command line at high quality, as the engine builds it, for a PAL 4:3 frame.
std::vector<std::string> highQualityCommand(const std::string& source, const std::string& out)
{
    return {toolPath("ctt"), "-y", "-i",      source, "-f",      "mpeg1video", "-vcodec", "mpeg2video", "-b",
            "10485760",      "-r", "25",      "-s",   "720x576", "-aspect",    "4:3",     "-qmin",      "1",
            "-qmax",         "31", "-qscale", "2",    out,       "-@"};
}

// Full-range noise in every plane, which the linear quantiser scale cannot bring within the DVD's
// peak rate even at its coarsest (13 Mbit/s): the converter codes it with the coarser steps
// MPEG-2 allows, in one pass and in segments side by side. Read back by ffprobe (the pictures of
// the stream) and the tests' own buffer model from the muxer's start. While a pass codes again,
// its progress is shown from where it starts: the start, or the start of the segment coded again.
TEST(Converter, NoiseIsCodedWithCoarserStepsWithinTheDvdsPeakRate)
{
    TempDir dir;
    const std::string noise = dir.file("noise.mkv");
    ASSERT_TRUE(makeFullNoise(noise));
    for (bool segments : {false, true}) {
        SCOPED_TRACE(segments ? "in segments" : "in one pass");
        const SplitInTwo split(segments);
        const std::string out = dir.file(segments ? "segments.m2v" : "one.m2v");
        RunResult r = run_capture(highQualityCommand(noise, out));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<long long> pictures = testsupport::picture_sizes(out);
        EXPECT_EQ(pictures.size(), 50u);
        EXPECT_LE(testsupport::peak_bit_rate(pictures, 25, dvd::kVbvBufferBits, dvd::kMuxStartFrames),
                  dvd::kVideoMaxRateBitsPerSecond);
        const std::vector<std::vector<double>> passes = progressPasses(r.out);
        EXPECT_GE(passes.size(), 2u) << r.out; // coded again at least once
        expectPassesFrom(passes, segments ? double(dvd::kGopFramesPal) / 25 : 2, 2);
    }
}

// The refusal stays, as the last guard: an ffmpeg found first on PATH that codes at the finest
// quantiser without a rate limit whatever it is asked empties the DVD's buffer at every coding
// level. The converter tries each, from the linear scale to the coarsest matrices, then fails,
// names the output the command line gave, and leaves no output.
TEST(Converter, AStreamOverTheDvdsPeakRateAtEveryCodingLevelFailsAndSaysSo)
{
    TempDir dir, tools;
    const std::string noise = dir.file("noise.mkv");
    ASSERT_TRUE(makeFullNoise(noise));
    const std::string ffmpeg = run_capture({"sh", "-c", "command -v ffmpeg"}).out;
    ASSERT_FALSE(ffmpeg.empty());
    const std::string runs = tools.file("ffmpeg.runs");
    write_script(tools.file("ffmpeg"),
                 "echo \"$*\" >> '" + runs +
                     "'\n"
                     "n=$#; i=0\n"
                     "for a do\n"
                     "  i=$((i + 1)); [ $i -eq 1 ] && set --\n"
                     "  [ $i -eq $n ] && set -- \"$@\" -qscale:v 1 -maxrate 0 -bufsize 0\n"
                     "  set -- \"$@\" \"$a\"\n"
                     "done\n"
                     "exec " +
                     ffmpeg.substr(0, ffmpeg.find('\n')) + " \"$@\"\n");
    for (bool segments : {false, true}) {
        SCOPED_TRACE(segments ? "in segments" : "in one pass");
        const SplitInTwo split(segments);
        unlink(runs.c_str());
        const std::string out = dir.file(segments ? "segments.m2v" : "one.m2v");
        RunResult r = run_capture(highQualityCommand(noise, out), RunOptions::found_first(tools.path()));
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_NE(r.err.find("ctt: the video of " + out + " exceeds the DVD's peak rate\n"),
                  std::string::npos)
            << r.err;
        // The first run codes on the linear scale, the last with the coarsest weights.
        std::istringstream lines(read_file(runs));
        std::vector<std::string> args;
        for (std::string line; std::getline(lines, line);)
            args.push_back(line);
        ASSERT_FALSE(args.empty());
        EXPECT_EQ(args.front().find("-non_linear_quant"), std::string::npos);
        EXPECT_NE(args.back().find("-non_linear_quant 1 -intra_matrix 8,128,"), std::string::npos)
            << args.back();
        // Every run shows its own progress; in segments the first runs side by side as one pass.
        const std::vector<std::vector<double>> passes = progressPasses(r.out);
        EXPECT_EQ(passes.size(), segments ? args.size() - 1 : args.size()) << r.out;
        for (size_t i = 1; i < passes.size(); ++i)
            EXPECT_EQ(passes[i].front(), 0) << "pass " << i;
        struct stat st;
        EXPECT_NE(lstat(out.c_str(), &st), 0);
        EXPECT_EQ(testsupport::list_folder(dir.path()), std::vector<std::string>{"noise.mkv"})
            << "no private folder left";
    }
}

// A range that starts past the source's end: ffmpeg writes nothing and still exits 0. The converter
// fails and names the output as the command line gave it, not the private file it was being made
// in, and leaves no output.
TEST(Converter, NothingWrittenNamesTheOutputTheCommandLineGave)
{
    TempDir dir;
    const std::string clip = dir.file("clip.mkv");
    ASSERT_TRUE(
        run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "1", "-c:v", "mpeg4", clip}));
    const std::string out = dir.file("title0_01_02.vob.m2v");
    RunResult r = run_capture(
        {toolPath("ctt"), "-y", "-i", clip, "-f",      "mpeg1video", "-vcodec", "mpeg2video", "-b",
         "3145728",       "-r", "25", "-s", "720x576", "-aspect",    "4:3",     out,          "-ss",
         "00:00:05",      "-t", "2",  "-@"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("ctt: nothing was written to " + out + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(testsupport::list_folder(dir.path()), std::vector<std::string>{"clip.mkv"});
}

// The bytes of the files in the folder and its subfolders.
unsigned long long bytesIn(const std::string& folder)
{
    unsigned long long bytes = 0;
    for (const std::string& name : testsupport::list_folder(folder)) {
        struct stat st;
        const std::string path = folder + "/" + name;
        if (lstat(path.c_str(), &st) != 0) continue;
        bytes += S_ISDIR(st.st_mode) ? bytesIn(path) : static_cast<unsigned long long>(st.st_size);
    }
    return bytes;
}

// Each tool writing into a volume too small for its output fails, and says why, in the system's
// words: ffmpeg by itself (though it exits 0), the others for the Debian tools that say only that a
// write failed, or nothing. Where this test may not mount the small volume, the file-size limit
// stands in for it. So it does under a shell's file-size limit, where the signal of a write past it
// would kill any tool that did not ignore it. A volume left with less than a megabyte once the
// output is in fails nothing: the tool succeeds with the output it makes in a roomy folder.
TEST(FullVolume, EachToolFailsAndSaysWhyOnlyWhenItsOutputDidNotFit)
{
    TempDir dir;
    const AuthoringInput in = makeAuthoringInput(dir, 1);
    ASSERT_FALSE(testing::Test::HasFailure());
    const std::string &m2v = in.m2v, &ac3 = in.ac3, &vob = in.vob;
    ASSERT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", "color=c=0x080808:size=720x576", "-frames:v", "1",
                            "-pix_fmt", "rgb24", dir.file("layer.png")}));
    write_file(dir.file("spu.xml"), "<subpictures><stream><spu start='00:00:00.00' image='" +
                                        dir.file("layer.png") + "' force='yes'/></stream></subpictures>");
    const std::string page = makeStillPage(dir, "testsrc2", false);
    constexpr unsigned long long kSmallBytes = 64 * 1024;  // a small part of each output
    constexpr unsigned long long kLeftBytes = 256 * 1024;  // beside a whole output
    constexpr unsigned long long kFullBytes = 1024 * 1024; // less than this left: a nearly full volume

    struct Case {
        const char* tool;
        std::function<std::vector<std::string>(const std::string& folder)> args;
    } const cases[] = {
        {"ctt",
         [&](const std::string& f) {
             return std::vector<std::string>{
                 "-y", "-i", m2v,  "-f",      "mpeg1video", "-vcodec", "mpeg2video",     "-b", "6291456",
                 "-r", "25", "-s", "720x576", "-aspect",    "4:3",     f + "/t.vob.m2v", "-@"};
         }},
        {"dvdmaker",
         [&](const std::string& f) {
             return std::vector<std::string>{"-f", "8",  "-r",         "25000", "-S",
                                             "0",  "-o", f + "/t.vob", m2v,     ac3};
         }},
        {"dvdmux",
         [&](const std::string& f) {
             return std::vector<std::string>{"-i", vob, "-o", f + "/menu.vob", dir.file("spu.xml")};
         }},
        {"dvdcompress",
         [&](const std::string& f) {
             return std::vector<std::string>{"1.1", "3", "0" + std::to_string(read_file(m2v).size()), m2v,
                                             f + "/small.m2v"};
         }},
        {"dvdburner",
         [&](const std::string& f) {
             return std::vector<std::string>{"-o", f + "/dvd", "-x", in.xml};
         }},
        {"dvdencoder",
         [&](const std::string& f) {
             return std::vector<std::string>{page,    "-b", "3000", "-f", "8", "-o", f + "/menu.m2v",
                                             "-hold", "100"};
         }},
    };
    auto run = [](const char* tool, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {toolPath(tool)};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_capture(argv);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        const std::string log = dir.file(std::string(c.tool) + ".err");
        // Each run in an empty folder of its own: without a volume of its own, what was left stays.
        const std::string roomy = dir.file(std::string("roomy-") + c.tool),
                          small = dir.file(std::string("small-") + c.tool),
                          limited = dir.file(std::string("limited-") + c.tool),
                          fits = dir.file(std::string("fits-") + c.tool);
        for (const std::string& folder : {roomy, small, limited, fits})
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        RunResult made = run(c.tool, c.args(roomy));
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const unsigned long long outputBytes = bytesIn(roomy);
        ASSERT_GT(outputBytes, kSmallBytes);

        auto failsSayingWhy = [&](const std::string& folder, const std::string& reason) {
            RunResult r = run(c.tool, c.args(folder));
            signal(SIGXFSZ, SIG_IGN); // this log may be larger than the limit
            write_file(log, r.err);
            if (r.exitCode == 0) return 1;
            if (r.err.find(": " + reason + "\n") == std::string::npos) return 2;
            // dvdauthor's files go with its private folder; the menu encoder's output is renamed
            // into place only when whole.
            if (std::string(c.tool) == "dvdburner" && !testsupport::list_folder(folder + "/dvd").empty())
                return 3;
            if (std::string(c.tool) == "dvdencoder" && !testsupport::list_folder(folder).empty()) return 3;
            return 0;
        };
        int result = testsupport::in_small_volume(
            small, kSmallBytes, [&](const std::string& reason) { return failsSayingWhy(small, reason); });
        EXPECT_EQ(result, 0) << "1: did not fail; 2: no reason; 3: files left\n" << read_file(log);
        result = testsupport::under_file_size_limit(kSmallBytes,
                                                    [&] { return failsSayingWhy(limited, "File too large"); });
        EXPECT_EQ(result, 0) << "under the limit: 1: did not fail; 2: no reason; 3: files left\n"
                             << read_file(log);

        result = testsupport::in_small_volume(fits, outputBytes + kLeftBytes, [&](const std::string& reason) {
            RunResult r = run(c.tool, c.args(fits));
            write_file(log, r.err);
            if (r.exitCode != 0) return 1;
            if (bytesIn(fits) != outputBytes) return 2;
            struct statvfs room;
            if (reason == "No space left on device" &&
                (statvfs(fits.c_str(), &room) != 0 ||
                 static_cast<unsigned long long>(room.f_bavail) * room.f_frsize >= kFullBytes))
                return 3;
            return 0;
        });
        EXPECT_EQ(result, 0) << "1: failed; 2: another output; 3: the volume kept a megabyte\n"
                             << read_file(log);
    }
}

} // namespace
