// The converter cutting the video into segments, on short clips whose frames carry their source
// frame number as a row of bits: the environment lowers the split threshold so a few seconds are
// cut into three segments. Read back by ffmpeg (the decoded frames), ffprobe (pictures, durations)
// and mplex (through dvdmaker); compared with the same conversion in one pass.
#include "ctt_movie.h"
#include "ctt_split.h"
#include "dvd_limits.h"
#include "fields.h"
#include "fields/av_fields.h"
#include "test_support.h"
#include "toolcommon.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

using namespace tooltest;

namespace
{

constexpr int kSegments = 3;
constexpr const char* kSplitSeconds = "2";
constexpr const char* kNeverSplitSeconds = "100000";
// Frames are compared decoded at the source's size, in grey.
constexpr int kProbeWidth = 176, kProbeHeight = 144;
// The counter: bit b of the source frame number is the cell 16 pixels wide at x = 16 b, in the
// top 32 rows, white for 1.
constexpr int kCounterBits = 11, kCellWidth = 16, kCounterRow = 16;
// Two encodings of one source frame differ far less than two neighbouring frames do.
constexpr double kSameFramePsnrDb = 30;
constexpr int kFramesAroundJoin = 2;

// ffmpeg -f lavfi -i testsrc2=size=176x144:rate=RATE,geq=... : the moving test picture with the
// frame number's bits in the top rows.
std::string countedSource(const std::string& rate, const std::string& extra = "")
{
    return "testsrc2=size=176x144:rate=" + rate + extra +
           ",geq=lum='if(lt(Y,32),255*mod(floor(N/pow(2,floor(X/"
           "16))),2),lum(X,Y))':cb='cb(X,Y)':cr='cr(X,Y)'";
}

struct Clip {
    const char* name;
    std::vector<std::string> makeSource; // ffmpeg arguments before the output "src.*"
    const char* container;               // "mp4" or "mkv"
    bool ntsc, widescreen, hasSound;
    std::vector<std::string> clipRange; // "-ss" and "-t" as the engine appends them, or none
    double seconds;                     // the conversion's length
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

// Every decoded frame, grey at the probe size, in order.
std::vector<std::string> decodedFrames(const std::string& file, const TempDir& dir)
{
    const std::string raw = dir.file("frames.gray");
    EXPECT_TRUE(run_ffmpeg({"-i", file, "-vf",
                            "scale=" + std::to_string(kProbeWidth) + ":" + std::to_string(kProbeHeight) +
                                ":flags=area,format=gray",
                            "-f", "rawvideo", raw}));
    std::string bytes = read_file(raw);
    const size_t frameBytes = kProbeWidth * kProbeHeight;
    std::vector<std::string> frames;
    for (size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes)
        frames.push_back(bytes.substr(at, frameBytes));
    return frames;
}

int counter(const std::string& frame)
{
    int value = 0;
    for (int bit = 0; bit < kCounterBits; ++bit) {
        unsigned char pixel = frame[kCounterRow * kProbeWidth + bit * kCellWidth + kCellWidth / 2];
        if (pixel > 128) value |= 1 << bit;
    }
    return value;
}

double psnr(const std::string& a, const std::string& b)
{
    double squares = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        double d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        squares += d * d;
    }
    double mse = squares / static_cast<double>(a.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The "|Time>>> " seconds in order.
std::vector<double> progressSeconds(const std::string& out)
{
    std::vector<double> seconds;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("|Time>>> ", 0) == 0)
            seconds.push_back(tools::parseDecimalNumber(line.substr(9)).value_or(-1));
    return seconds;
}

// One stream's "stream=ENTRY" number as ffprobe reads it; -1 when missing.
double probeNumber(const std::string& file, const std::string& stream, const std::string& entry,
                   const std::string& counting)
{
    RunResult r = run_capture({"ffprobe", "-v", "error", "-select_streams", stream, counting, "-show_entries",
                               "stream=" + entry, "-of", "default=noprint_wrappers=1:nokey=1", file});
    return tools::parseDecimalNumber(r.out.substr(0, r.out.find('\n'))).value_or(-1);
}

// The mplex lines of a mux.
std::string muxErrors(const std::string& err)
{
    std::string lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("**ERROR", 0) == 0) lines += line + "\n";
    return lines;
}

// True when the folder holds no segment folder of the converter.
bool noSegmentFolder(const std::string& path)
{
    for (const std::string& name : testsupport::list_folder(path))
        if (name.rfind(".ctt-", 0) == 0) return false;
    return true;
}

class CttSegments : public ::testing::TestWithParam<Clip>
{
  protected:
    // The converter's command line as the engine builds it, writing NAME.m2v (and NAME.ac3).
    std::vector<std::string> command(const std::string& name) const
    {
        const Clip& clip = GetParam();
        const std::string rate = clip.ntsc ? "29.9" : "25";
        std::vector<std::string> args = {toolPath("ctt"),
                                         "-y",
                                         "-i",
                                         source(),
                                         "-f",
                                         "mpeg1video",
                                         "-vcodec",
                                         "mpeg2video",
                                         "-b",
                                         "6291456",
                                         "-r",
                                         rate,
                                         "-s",
                                         clip.ntsc ? "720x480" : "720x576",
                                         "-aspect",
                                         clip.widescreen ? "16:9" : "4:3",
                                         "-qmin",
                                         "1",
                                         "-qmax",
                                         "31",
                                         "-qscale",
                                         "3",
                                         dir.file(name + ".m2v")};
        if (clip.hasSound)
            args = args + std::vector<std::string>{"-f",
                                                   "ac3",
                                                   "-ac",
                                                   "2",
                                                   "-r",
                                                   rate,
                                                   "-ar",
                                                   "48000",
                                                   "-ab",
                                                   "128k",
                                                   dir.file(name + ".ac3")};
        return args + clip.clipRange + std::vector<std::string>{"-@"};
    }
    std::string source() const { return dir.file(std::string("src.") + GetParam().container); }
    // Muxes NAME.m2v with its sound as the engine does; mplex's stderr.
    std::string mux(const std::string& name) const
    {
        RunResult muxed =
            run_capture({toolPath("dvdmaker"), "-f", "8", "-r", "25000", "-S", "0", "-o",
                         dir.file(name + ".vob"), dir.file(name + ".m2v"), dir.file(name + ".ac3")});
        EXPECT_NE(muxed.exitCode, 3) << muxed.err;
        return muxed.err;
    }

    TempDir dir;
};

TEST_P(CttSegments, JoinedStreamHasTheFramesOfOnePass)
{
    const Clip& clip = GetParam();
    ASSERT_TRUE(run_ffmpeg(clip.makeSource + std::vector<std::string>{source()}));

    RunResult split, whole;
    {
        EnvironmentValue threshold(ctt::kSplitSecondsVariable, kSplitSeconds);
        EnvironmentValue segments(ctt::kSegmentsVariable, std::to_string(kSegments).c_str());
        split = run_capture(command("split"));
    }
    {
        EnvironmentValue threshold(ctt::kSplitSecondsVariable, kNeverSplitSeconds);
        whole = run_capture(command("whole"));
    }
    ASSERT_EQ(split.exitCode, 0) << split.err;
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_TRUE(noSegmentFolder(dir.path()));

    // Where the joins are, and that each begins a GOP; every GOP whole but the last, as in one pass.
    const ctt::FrameGrid grid = *ctt::frameGrid(clip.ntsc ? "30000/1001" : "25");
    std::vector<ctt::Segment> cut =
        ctt::cutSegments(grid, static_cast<long long>(clip.seconds * 1e6), 2'000'000, kSegments);
    ASSERT_EQ(cut.size(), static_cast<size_t>(kSegments));
    std::vector<int> gops = gop_lengths(dir.file("split.m2v"));
    std::vector<long long> gopStarts = {0};
    for (int length : gops)
        gopStarts.push_back(gopStarts.back() + length);
    for (const ctt::Segment& segment : cut)
        EXPECT_NE(std::find(gopStarts.begin(), gopStarts.end(), segment.firstFrame), gopStarts.end())
            << "no GOP begins at frame " << segment.firstFrame;
    ASSERT_FALSE(gops.empty());
    EXPECT_EQ(std::vector<int>(gops.begin(), gops.end() - 1),
              std::vector<int>(gops.size() - 1, grid.gopFrames));
    EXPECT_EQ(gop_lengths(dir.file("whole.m2v")), gops);

    // Frame for frame the same source frames, and at the joins the same pictures.
    std::vector<std::string> splitFrames = decodedFrames(dir.file("split.m2v"), dir);
    std::vector<std::string> wholeFrames = decodedFrames(dir.file("whole.m2v"), dir);
    ASSERT_EQ(splitFrames.size(), wholeFrames.size());
    std::vector<int> splitCounters, wholeCounters;
    for (size_t i = 0; i < splitFrames.size(); ++i) {
        splitCounters.push_back(counter(splitFrames[i]));
        wholeCounters.push_back(counter(wholeFrames[i]));
    }
    EXPECT_EQ(splitCounters, wholeCounters);
    for (size_t k = 1; k < cut.size(); ++k)
        for (long long i = cut[k].firstFrame - kFramesAroundJoin; i <= cut[k].firstFrame + kFramesAroundJoin;
             ++i)
            EXPECT_GT(psnr(splitFrames[i], wholeFrames[i]), kSameFramePsnrDb) << "frame " << i;

    // Progress rises to the length and never goes back.
    std::vector<double> progress = progressSeconds(split.out);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << split.out;
    EXPECT_NEAR(progress.back(), clip.seconds, 0.3);

    // Across the joins as in one pass, the DVD's peak rate and buffer hold from the muxer's start.
    const double fps = grid.framesPerStep * 1e6 / grid.microsecondsPerStep;
    for (const char* name : {"split.m2v", "whole.m2v"})
        EXPECT_LE(testsupport::peak_bit_rate(testsupport::picture_sizes(dir.file(name)), fps,
                                             dvd::kVbvBufferBits, dvd::kMuxStartFrames),
                  dvd::kVideoMaxRateBitsPerSecond)
            << name;

    if (!clip.hasSound) return;
    // The sound, made beside the last segment, has as many AC-3 frames as one pass's.
    const size_t soundBytes = read_file(dir.file("split.ac3")).size();
    EXPECT_GT(soundBytes, 0u);
    EXPECT_EQ(soundBytes, read_file(dir.file("whole.ac3")).size());
    // Muxed, sound and picture last as long within one frame, with no error one pass has not.
    std::string splitErrors = muxErrors(mux("split")), wholeErrors = muxErrors(mux("whole"));
    EXPECT_EQ(splitErrors, wholeErrors);
    // The program stream's own video duration is an estimate: its frames count.
    const double video = probeNumber(dir.file("split.vob"), "v:0", "nb_read_frames", "-count_frames") / fps;
    const double audio = probeNumber(dir.file("split.vob"), "a:0", "duration", "-count_packets");
    // The sound ends on a whole AC-3 frame (1536 samples), so it may fall short by up to one of those.
    constexpr double kAc3FrameSeconds = 1536.0 / dvd::kAudioSampleRateHz;
    EXPECT_NEAR(video, audio, 1 / fps + kAc3FrameSeconds) << video << " " << audio;
}

INSTANTIATE_TEST_SUITE_P(
    Clips, CttSegments,
    ::testing::Values(
        // 24 Hz film with sound to PAL 4:3: the frame-rate filter drops none and repeats one in 24.
        Clip{"Pal43From24HzWithSound",
             {"-f", "lavfi", "-i", countedSource("24"), "-f", "lavfi", "-i", "sine=f=440:r=44100", "-t", "7",
              "-c:v", "libx264", "-g", "48", "-pix_fmt", "yuv420p", "-c:a", "aac"},
             "mp4",
             false,
             false,
             true,
             {},
             7},
        // NTSC 16:9 with sound and a clip range starting 1.5 s in.
        Clip{"Ntsc169ClipRangeWithSound",
             {"-f", "lavfi", "-i", countedSource("30000/1001"), "-f", "lavfi", "-i", "sine=f=440:r=48000",
              "-t", "9", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"},
             "mkv",
             true,
             true,
             true,
             {"-ss", "1.5", "-t", "6.5"},
             6.5},
        // Variable frame rate: one frame in four missing, and the stream starting at 0.5 s.
        Clip{"PalVfrWithoutSound",
             {"-f", "lavfi", "-i", countedSource("25", ",select='not(eq(mod(n\\,4)\\,1))'"), "-t", "7",
              "-fps_mode", "vfr", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-output_ts_offset", "0.5"},
             "mkv",
             false,
             true,
             false,
             {},
             7}));

// A 7 s PAL clip with sound cut into three, with ctt's own process group as the engine runs it.
class CttSegmentRun : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", countedSource("25"), "-f", "lavfi", "-i",
                                "sine=f=440:r=48000", "-t", "7", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                "-c:a", "aac", dir.file("src.mp4")}));
    }
    std::vector<std::string> command() const
    {
        return {toolPath("ctt"),
                "-y",
                "-i",
                dir.file("src.mp4"),
                "-f",
                "mpeg1video",
                "-b",
                "6291456",
                "-r",
                "25",
                "-s",
                "720x576",
                dir.file("t.m2v"),
                "-f",
                "ac3",
                "-ar",
                "48000",
                dir.file("t.ac3"),
                "-@"};
    }

    TempDir dir;
    EnvironmentValue threshold{ctt::kSplitSecondsVariable, kSplitSeconds};
    EnvironmentValue segments{ctt::kSegmentsVariable, "3"};
};

TEST_F(CttSegmentRun, AbortOfTheGroupLeavesNoProcessAndNoSegment)
{
    std::vector<std::string> args = command();
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ), 0);
    posix_spawnattr_destroy(&attributes);

    // The three segments run side by side, the last with the sound.
    std::vector<pid_t> children;
    for (int i = 0; i < 3000 && children.size() < size_t{kSegments}; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        children = childrenOf(pid);
    }
    ASSERT_EQ(children.size(), size_t{kSegments});
    killpg(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
    for (pid_t child : children) {
        bool gone = false;
        for (int i = 0; i < 500 && !gone; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            gone = isGone(child);
        }
        EXPECT_TRUE(gone) << "ffmpeg " << child << " outlived the abort";
    }
    EXPECT_TRUE(noSegmentFolder(dir.path()));
    EXPECT_FALSE(tools::isNonEmptyFile(dir.file("t.m2v")));
}

TEST_F(CttSegmentRun, FailedSegmentFailsTheConversion)
{
    // An ffmpeg that fails the segments after the first and runs everything else.
    const std::string fakes = dir.file("fakes");
    ASSERT_EQ(mkdir(fakes.c_str(), 0700), 0);
    write_script(fakes + "/ffmpeg", "case \"$*\" in *trim=start_pts*) exit 1;; esac\nexec '" +
                                        tools::findProgram("ffmpeg") + "' \"$@\"\n");
    RunResult r = run_capture(command(), RunOptions::found_first(fakes));
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_FALSE(tools::isNonEmptyFile(dir.file("t.m2v")));
    EXPECT_TRUE(noSegmentFolder(dir.path()));
}

// Side by side, a one-pass conversion decodes and filters on the threads the engine gives it; the
// encoder's threads, and so the bytes, stay those of a conversion alone.
TEST_F(CttSegmentRun, ThreadsOfAOnePassDecodeOnlyAndKeepTheBytes)
{
    EnvironmentValue onePass{ctt::kSplitSecondsVariable, "60"};
    const std::string fakes = dir.file("fakes");
    ASSERT_EQ(mkdir(fakes.c_str(), 0700), 0);
    write_script(fakes + "/ffmpeg", "printf '%s\\n' \"$*\" >> '" + dir.file("calls") + "'\nexec '" +
                                        tools::findProgram("ffmpeg") + "' \"$@\"\n");
    std::string alone, beside;
    for (std::string* bytes : {&alone, &beside}) {
        std::optional<EnvironmentValue> threads;
        if (bytes == &beside) threads.emplace(ctt::kThreadsVariable, "1");
        RunResult r = run_capture(command(), RunOptions::found_first(fakes));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::ifstream in(dir.file("t.m2v"), std::ios::binary);
        *bytes = std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::ifstream in(dir.file("calls"));
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first.find("-threads"), std::string::npos) << first;
    const size_t threads = second.find("-filter_threads 1 -threads 1 ");
    EXPECT_NE(threads, std::string::npos) << second;
    EXPECT_LT(threads, second.find(" -i ")) << second;
    EXPECT_FALSE(alone.empty());
    EXPECT_TRUE(alone == beside) << "the threads changed the stream";
}

} // namespace

namespace
{

// The counted picture each frame of the video shows (its top field's), in the order shown.
std::vector<int> shownPictures(const std::string& file)
{
    const std::vector<int> fields = testsupport::shown_fields(file).numbers;
    std::vector<int> pictures;
    for (size_t i = 0; i < fields.size(); i += 2)
        pictures.push_back(fields[i]);
    return pictures;
}

std::vector<int> distinct(std::vector<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

} // namespace

// Film carried by soft telecine (counted 23.976 pictures, shown 3:2 at 29.97 by their repeat
// flags) keeps every picture on a PAL disc, each shown once or, one in 24, twice, in order: from
// its elementary stream, and from Matroska cut into segments and in one pass, the segments showing
// the pictures of one pass. On NTSC every picture is kept as before.
TEST(CttFilm, SoftTelecineShowsEveryPicture)
{
    TempDir dir;
    const std::string film = dir.file("film.m2v"), mkv = dir.file("film.mkv");
    ASSERT_TRUE(testsupport::make_soft_telecine_film(film, 6));
    ASSERT_TRUE(run_ffmpeg({"-fflags", "+genpts", "-i", film, "-c", "copy", mkv}));
    const std::vector<int> pictures = distinct(shownPictures(film));
    ASSERT_GT(pictures.size(), 140u);
    ASSERT_EQ(pictures.front(), 0);
    ASSERT_EQ(pictures.back(), static_cast<int>(pictures.size()) - 1);

    auto convert = [&](const std::string& source, const std::string& out, bool ntsc,
                       const char* splitSeconds) {
        EnvironmentValue threshold(ctt::kSplitSecondsVariable, splitSeconds);
        EnvironmentValue segments(ctt::kSegmentsVariable, std::to_string(kSegments).c_str());
        RunResult r = run_capture({toolPath("ctt"), "-y", "-i", source, "-f", "mpeg1video", "-b", "6291456",
                                   "-r", ntsc ? "29.9" : "25", "-s", ntsc ? "720x480" : "720x576", "-aspect",
                                   "4:3", dir.file(out)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return shownPictures(dir.file(out));
    };
    const std::vector<int> fromStream = convert(film, "stream.m2v", false, kNeverSplitSeconds);
    const std::vector<int> split = convert(mkv, "split.m2v", false, kSplitSeconds);
    const std::vector<int> whole = convert(mkv, "whole.m2v", false, kNeverSplitSeconds);
    for (const std::vector<int>* shown : {&fromStream, &split, &whole}) {
        EXPECT_EQ(distinct(*shown), pictures);
        EXPECT_EQ(testsupport::number_steps(*shown), (std::vector<int>{0, 1}));
        EXPECT_LE(shown->size(), pictures.size() * 25 / 24 + 1);
    }
    EXPECT_EQ(split, whole);
    EXPECT_EQ(distinct(convert(film, "ntsc.m2v", true, kNeverSplitSeconds)), pictures);
}

namespace
{

// The frames of the conversion that show the source's key frames after its first, at fps.
std::vector<long long> keyFrameFrames(const std::string& file, double fps)
{
    RunResult r = run_capture({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                               "packet=pts_time,flags", "-of", "csv=p=0", file});
    std::vector<long long> frames;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        size_t comma = line.find(',');
        if (comma == std::string::npos || line.find('K', comma) == std::string::npos) continue;
        frames.push_back(std::llround(tools::parseDecimalNumber(line.substr(0, comma)).value_or(0) * fps));
    }
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) frames.erase(frames.begin());
    return frames;
}

// Sources with a key frame every 2 s: the segments begin at the first group of pictures of one
// pass at or after the frame where one pass shows the key frame, so every GOP is whole but the last.
TEST(CttKeyFrameSegments, BeginAtTheSourcesKeyFrames)
{
    struct Case {
        const char* container; // Matroska seeks by decoding times: ffmpeg's seeks aim early
        bool ntsc;
    };
    for (const Case& c : {Case{"mp4", false}, Case{"mkv", true}}) {
        SCOPED_TRACE(c.container);
        TempDir dir;
        const std::string source = dir.file(std::string("src.") + c.container);
        ASSERT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", countedSource("24"), "-f", "lavfi", "-i", "sine=f=440:r=48000",
                                "-t", "7", "-c:v", "libx264", "-g", "48", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                source}));
        auto convert = [&](const std::string& name, const char* splitSeconds) {
            EnvironmentValue threshold(ctt::kSplitSecondsVariable, splitSeconds);
            EnvironmentValue segments(ctt::kSegmentsVariable, std::to_string(kSegments).c_str());
            return run_capture({toolPath("ctt"), "-y", "-i", source, "-f", "mpeg1video", "-b", "6291456", "-r",
                                c.ntsc ? "29.9" : "25", "-s", c.ntsc ? "720x480" : "720x576", dir.file(name + ".m2v"),
                                "-f", "ac3", "-ar", "48000", dir.file(name + ".ac3"), "-@"});
        };
        RunResult split = convert("split", kSplitSeconds), whole = convert("whole", kNeverSplitSeconds);
        ASSERT_EQ(split.exitCode, 0) << split.err;
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
        // Three segments: at the groups that follow the key frames at 2 s and 4 s.
        std::vector<long long> joins = keyFrameFrames(source, c.ntsc ? 30000.0 / 1001 : 25);
        ASSERT_GE(joins.size(), 2u);
        joins.resize(2);

        std::vector<int> gops = gop_lengths(dir.file("split.m2v"));
        const int gopFrames = c.ntsc ? dvd::kGopFramesNtsc : dvd::kGopFramesPal;
        ASSERT_FALSE(gops.empty());
        EXPECT_EQ(std::vector<int>(gops.begin(), gops.end() - 1),
                  std::vector<int>(gops.size() - 1, gopFrames));
        for (long long& join : joins)
            join = (join + gopFrames - 1) / gopFrames * gopFrames;

        std::vector<std::string> splitFrames = decodedFrames(dir.file("split.m2v"), dir);
        std::vector<std::string> wholeFrames = decodedFrames(dir.file("whole.m2v"), dir);
        ASSERT_EQ(splitFrames.size(), wholeFrames.size());
        for (size_t i = 0; i < splitFrames.size(); ++i)
            ASSERT_EQ(counter(splitFrames[i]), counter(wholeFrames[i])) << "frame " << i;
        for (long long join : joins)
            for (long long i = join - kFramesAroundJoin; i <= join + kFramesAroundJoin; ++i)
                EXPECT_GT(psnr(splitFrames[i], wholeFrames[i]), kSameFramePsnrDb) << "frame " << i;
    }
}

// A kept range cut at key frames whose seeks land past the segments' time 0 (key frames of a
// 25 Hz source between the frames of NTSC): the joined stream ends with the range's last frame,
// as one pass does.
TEST(CttKeyFrameSegments, AKeptRangeEndsWhereOnePassEnds)
{
    TempDir dir;
    const std::string source = dir.file("src.mp4");
    ASSERT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", countedSource("25"), "-t", "7", "-c:v", "libx264", "-g",
                            "25", "-pix_fmt", "yuv420p", source}));
    auto convert = [&](const std::string& name, const char* splitSeconds) {
        EnvironmentValue threshold(ctt::kSplitSecondsVariable, splitSeconds);
        EnvironmentValue segments(ctt::kSegmentsVariable, std::to_string(kSegments).c_str());
        return run_capture({toolPath("ctt"), "-y", "-i", source, "-f", "mpeg1video", "-b", "6291456", "-r",
                            "29.9", "-s", "720x480", dir.file(name + ".m2v"), "-ss", "1", "-t", "4"});
    };
    RunResult split = convert("split", kSplitSeconds), whole = convert("whole", kNeverSplitSeconds);
    ASSERT_EQ(split.exitCode, 0) << split.err;
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    std::vector<std::string> splitFrames = decodedFrames(dir.file("split.m2v"), dir);
    std::vector<std::string> wholeFrames = decodedFrames(dir.file("whole.m2v"), dir);
    EXPECT_EQ(wholeFrames.size(), 120u); // 4 s at 29.97 Hz
    ASSERT_EQ(splitFrames.size(), wholeFrames.size());
    for (size_t i = 0; i < splitFrames.size(); ++i)
        ASSERT_EQ(counter(splitFrames[i]), counter(wholeFrames[i])) << "frame " << i;
}

} // namespace

namespace
{

// The pixel aspect box of an MP4 file made a fiel box of two fields, bottom first (02 09), of the
// same size: after the codec configuration, as some writers put it; false without one.
bool pixelAspectMadeTwoFields(const std::string& path)
{
    std::string data = testsupport::read_file(path);
    const size_t movie = data.rfind("moov");
    const size_t at = movie == std::string::npos ? movie : data.find("pasp", movie);
    if (at == std::string::npos || at < 4 || data.compare(at - 4, 4, std::string("\0\0\0\x10", 4)) != 0)
        return false;
    data.replace(at, 12, std::string("fiel\x02\x09\0\0\0\0\0\0", 12));
    testsupport::write_file(path, data);
    return true;
}

// Movies whose headers say their pictures are progressive, and others: their encoders' settings
// are the reference. What the headers call progressive FFmpeg's reading of the stream (the one
// scan detection of the converter and the size estimate) does too.
TEST(CttMovie, HeadersTellProgressivePicturesOrNothing)
{
    TempDir dir;
    const std::vector<std::string> source = {"-f", "lavfi", "-i", "testsrc2=size=176x144:rate=25", "-t", "1"};
    struct Case {
        const char* name;
        std::vector<std::string> encoding;
        bool progressive;
        bool fields; // as the stream is read
        bool twoFieldsBoxAfter = false;
    };
    const std::vector<std::string> frames = {"-c:v", "libx264", "-threads", "1", "-pix_fmt", "yuv420p"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), frames.begin(), frames.end());
        return more;
    };
    const Case cases[] = {
        {"main.mp4", frames, true, false},
        {"baseline.mp4", with({"-profile:v", "baseline"}), true, false},
        // High profile with its own scaling lists in the sequence parameters.
        {"matrices.mp4", with({"-x264-params", "cqm=jvt"}), true, false},
        {"hevc.mp4",
         {"-c:v", "libx265", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p"},
         true,
         false},
        {"fields.mp4", with({"-flags", "+ildct+ilme", "-x264-params", "tff=1"}), false, true},
        // Frames coded where fields may be (x264's fake interlacing), and flagged as fields.
        {"flagged.mp4", with({"-x264-params", "fake-interlaced=1:pic-struct=1:tff=1"}), false, true},
        // Frames in a movie whose fiel box after the codec configuration says two fields.
        {"twofields.mp4", with({"-vf", "setsar=16/15"}), false, true, true},
        {"fields.mov", {"-c:v", "mpeg2video", "-flags", "+ildct+ilme", "-top", "1"}, false, true},
        {"part2.mp4", {"-c:v", "mpeg4"}, false, false}, // its headers say nothing of fields
        {"clip.mkv", frames, false, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = source;
        args.insert(args.end(), c.encoding.begin(), c.encoding.end());
        args.push_back(dir.file(c.name));
        ASSERT_TRUE(run_ffmpeg(args)) << c.name;
        if (c.twoFieldsBoxAfter) {
            ASSERT_TRUE(pixelAspectMadeTwoFields(dir.file(c.name))) << c.name;
        }
        EXPECT_EQ(ctt::movieIsProgressive(dir.file(c.name)), c.progressive) << c.name;
        AVFormatContext* ic = nullptr;
        ASSERT_EQ(avformat_open_input(&ic, dir.file(c.name).c_str(), nullptr, nullptr), 0) << c.name;
        ASSERT_GE(avformat_find_stream_info(ic, nullptr), 0) << c.name;
        const int video = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        EXPECT_EQ(av_stream_scan(ic, video) != AV_SCAN_PROGRESSIVE, c.fields) << c.name;
        avformat_close_input(&ic);
    }
    EXPECT_FALSE(ctt::movieIsProgressive(dir.file("missing.mp4")));
}

// One 3 s clip in several containers, and what their own headers tell of its length.
TEST(CttMovie, HeadersBoundTheLengthOrTellNothing)
{
    TempDir dir;
    const std::vector<std::string> clip = {"-f", "lavfi", "-i", "testsrc2=size=176x144:rate=25", "-f", "lavfi", "-i",
                                           "sine=f=440:r=48000", "-t", "3", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                           "-c:a", "aac"};
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool bounded;
    };
    const Case cases[] = {
        {"end.mp4", {}, true}, // the movie box after the media
        {"start.mp4", {"-movflags", "+faststart"}, true},
        {"clip.mov", {}, true},
        {"fragments.mp4", {"-movflags", "frag_keyframe+empty_moov"}, false},
        {"clip.mkv", {}, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(run_ffmpeg(clip + c.options + std::vector<std::string>{dir.file(c.name)}));
        std::optional<long long> boundUs = ctt::movieDurationBoundUs(dir.file(c.name));
        ASSERT_EQ(boundUs.has_value(), c.bounded) << c.name;
        if (!boundUs) continue;
        EXPECT_GE(*boundUs, 4'000'000) << c.name; // the clip and the margin
        EXPECT_LE(*boundUs, 4'200'000) << c.name;
    }

    // Cut before its movie box; empty; missing.
    const std::string whole = read_file(dir.file("end.mp4"));
    write_file(dir.file("cut.mp4"), whole.substr(0, whole.size() / 2));
    write_file(dir.file("empty.mp4"), "");
    for (const char* name : {"cut.mp4", "empty.mp4", "missing.mp4"})
        EXPECT_FALSE(ctt::movieDurationBoundUs(dir.file(name))) << name;
}

// A clip that is short for certain is converted without FFmpeg's libraries loaded in the
// converter; one that may be long enough to split is opened there.
TEST(CttMovie, AShortClipLoadsNoFfmpegInTheConverter)
{
    TempDir dir;
    ASSERT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=176x144:rate=25", "-t", "3", "-c:v", "libx264",
                            "-pix_fmt", "yuv420p", dir.file("src.mp4")}));
    const std::string ctt = toolPath("ctt");
    for (const char* splitSeconds : {"20", "1"}) {
        const std::string logs = dir.file(std::string("ld") + splitSeconds);
        ASSERT_EQ(mkdir(logs.c_str(), 0700), 0);
        EnvironmentValue threshold{ctt::kSplitSecondsVariable, splitSeconds};
        RunResult r;
        {
            EnvironmentValue debug{"LD_DEBUG", "files"};
            EnvironmentValue output{"LD_DEBUG_OUTPUT", (logs + "/ld").c_str()};
            r = run_capture({ctt, "-y", "-i", dir.file("src.mp4"), "-f", "mpeg1video", "-b", "6291456", "-r", "25",
                             "-s", "720x576", dir.file("t.m2v")});
        }
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string converter;
        for (const std::string& name : testsupport::list_folder(logs)) {
            std::string text = read_file(logs + "/" + name);
            if (text.find("transferring control: " + ctt) != std::string::npos) converter = text;
        }
        ASSERT_FALSE(converter.empty()) << "no loader log of the converter";
        EXPECT_EQ(converter.find("libavformat") == std::string::npos, std::string(splitSeconds) == "20")
            << "split threshold " << splitSeconds;
    }
}

} // namespace
