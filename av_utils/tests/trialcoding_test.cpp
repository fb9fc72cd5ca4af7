// The encoder trial on clips made with ffmpeg, against ffmpeg's own MPEG-2 encoding of the
// same whole clip at a fixed quantiser (its file size, read with stat).
#include "av2picture/trialcoding.h"
#include "fields/av_fields.h"
#include "media.h"
#include "media_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>

using namespace media_test;

namespace
{

constexpr double kClipSeconds = 4;
const av_trial_coding_t kFullFrame = {720, 576, 720, 576, 25, 1, 15, 2, 2, AV_SCAN_PROGRESSIVE};

// Trial rates of the file of `seconds` at the quantisers, and its stretches' where asked; empty
// when the trial fails.
std::vector<double> trial(const std::string& file, const av_trial_coding_t& settings,
                          std::vector<int> quantisers, double seconds = kClipSeconds,
                          av_trial_stretches_t* stretches = nullptr)
{
    av_to_picture_t* p = v2p_open(file.c_str());
    if (!p) return {};
    std::vector<double> rates(quantisers.size());
    int const result =
        v2p_trial_coding(p, seconds, &settings, quantisers.data(), static_cast<int>(quantisers.size()),
                         rates.data(), nullptr, nullptr, stretches);
    v2p_close(p);
    return result == 0 ? rates : std::vector<double>{};
}

// Bits per second of ffmpeg's MPEG-2 of the whole clip of `seconds` at the quantiser, framed by
// the filters after the frame rate's (PAL, groups of 15 with two B pictures); -1 on failure.
double ffmpegRate(const std::string& file, int quantiser, const std::string& framing = "scale=720:576",
                  double seconds = kClipSeconds)
{
    std::string const out = temp_dir() + "/trial-q" + std::to_string(quantiser) + ".m2v";
    if (!testsupport::run_ffmpeg({"-i", file, "-an", "-vf", "fps=25," + framing, "-c:v", "mpeg2video",
                                  "-qscale:v", std::to_string(quantiser), "-g", "15", "-bf", "2", "-f",
                                  "mpeg2video", out}))
        return -1;
    struct stat st;
    return stat(out.c_str(), &st) == 0 ? double(st.st_size) * 8 / seconds : -1;
}

// A 640x480 H.264 clip of detailed moving pictures at 25 Hz (x264 on one thread, crf 10):
// ffmpeg -f lavfi -i testsrc2=size=640x480:rate=25 -t 4
std::string detailedClip()
{
    return make_media("trial-detailed.mp4",
                      {"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25", "-t", "4", "-c:v", "libx264",
                       "-threads", "1", "-preset", "ultrafast", "-crf", "10", "-pix_fmt", "yuv420p"});
}

} // namespace

// A few sampled pictures tell what the whole clip costs, at each quantiser, for plain and for
// detailed moving pictures; the finer the quantiser, the more.
TEST(TrialCoding, SampledPicturesCostWhatTheWholeClipDoes)
{
    std::string const detailed = detailedClip();
    // A smooth gradient drifting slowly (lavfi's gradients source is not the same twice, whatever
    // its seed): ffmpeg -f lavfi -i nullsrc=size=640x480:rate=25,format=yuv420p,geq=... -t 4 (H.264)
    std::string const plain = make_media(
        "trial-plain.mp4",
        {"-f", "lavfi", "-i",
         "nullsrc=size=640x480:rate=25,format=yuv420p,"
         "geq=lum='40+150*(X+Y+8*T)/(W+H)':cb='128+50*X/W':cr='170-60*Y/H'",
         "-t", "4", "-c:v", "libx264", "-threads", "1", "-preset", "ultrafast", "-crf", "10", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(detailed.empty());
    ASSERT_FALSE(plain.empty());
    std::vector<int> const quantisers = {3, 5, 31};
    std::vector<double> const detailedRates = trial(detailed, kFullFrame, quantisers);
    std::vector<double> const plainRates = trial(plain, kFullFrame, quantisers);
    ASSERT_EQ(detailedRates.size(), quantisers.size());
    ASSERT_EQ(plainRates.size(), quantisers.size());
    for (size_t i = 0; i < quantisers.size(); ++i) {
        // From 3 up, every picture type sits at the quantiser, as ffmpeg's fixed quantiser codes.
        for (auto const& [file, rate] : {std::pair{detailed, detailedRates[i]}, {plain, plainRates[i]}}) {
            double const whole = ffmpegRate(file, quantisers[i]);
            ASSERT_GT(whole, 0) << file;
            EXPECT_NEAR(rate / whole, 1.0, 0.25) << file << " at " << quantisers[i];
        }
        EXPECT_GT(detailedRates[i], 2 * plainRates[i]) << quantisers[i];
        if (i > 0) {
            EXPECT_LT(detailedRates[i], detailedRates[i - 1]) << quantisers[i];
        }
    }

    // Letterboxed, the black bars cost next to nothing.
    av_trial_coding_t letterbox = kFullFrame;
    letterbox.picture_height = 432;
    std::vector<double> const boxed = trial(detailed, letterbox, {5});
    ASSERT_EQ(boxed.size(), 1u);
    EXPECT_LT(boxed[0], detailedRates[1] * 0.9);
    EXPECT_GT(boxed[0], detailedRates[1] * 0.5);
}

// An interlaced source is tried as the converter codes it: each field scaled on its own and coded
// as fields. Grain that differs from field to field costs what ffmpeg's own field coding of the
// whole clip costs, a third more than its fields blended into frames would.
TEST(TrialCoding, FieldsCostWhatTheConvertersFieldsCost)
{
    constexpr double kSeconds = 1;
    // ffmpeg -f lavfi -i color=c=gray:size=360x270:rate=50 -t 1
    //   -vf noise=alls=30:allf=t,scale=720:1080:flags=neighbor,interlace=scan=tff (MPEG-2 coded as fields)
    std::string const grain =
        make_media("trial-fields.ts",
                   {"-f", "lavfi", "-i", "color=c=gray:size=360x270:rate=50", "-t", "1", "-vf",
                    "noise=alls=30:allf=t,scale=720:1080:flags=neighbor,interlace=scan=tff:lowpass=off",
                    "-c:v", "mpeg2video", "-q:v", "8", "-flags", "+ildct+ilme", "-top", "1"});
    ASSERT_FALSE(grain.empty());
    av_trial_coding_t fields = kFullFrame;
    fields.field_order = AV_SCAN_TOP_FIRST;
    std::vector<int> const quantisers = {3, 5};
    std::vector<double> const rates = trial(grain, fields, quantisers, kSeconds);
    ASSERT_EQ(rates.size(), quantisers.size());
    for (size_t i = 0; i < quantisers.size(); ++i) {
        std::string const out = temp_dir() + "/trial-fields-q" + std::to_string(quantisers[i]) + ".m2v";
        ASSERT_TRUE(testsupport::run_ffmpeg({"-i",
                                             grain,
                                             "-an",
                                             "-vf",
                                             "fps=25,scale=720:576:interl=1,setfield=tff",
                                             "-c:v",
                                             "mpeg2video",
                                             "-qscale:v",
                                             std::to_string(quantisers[i]),
                                             "-g",
                                             "15",
                                             "-bf",
                                             "2",
                                             "-flags",
                                             "+ildct+ilme",
                                             "-alternate_scan",
                                             "1",
                                             "-f",
                                             "mpeg2video",
                                             out}));
        double const whole = double(file_size(out)) * 8 / kSeconds;
        EXPECT_NEAR(rates[i] / whole, 1.0, 0.12) << "at " << quantisers[i];
    }
    fields.field_order = 3; // no scan
    EXPECT_TRUE(trial(grain, fields, {5}, kSeconds).empty());
}

// A picture larger than the frame is scaled whole and its middle kept, as Pan and Scan converts:
// wider, narrower or taller than the frame, it costs what ffmpeg's coding of that cut does.
TEST(TrialCoding, APictureLargerThanTheFrameCostsItsMiddle)
{
    std::string const detailed = detailedClip();
    ASSERT_FALSE(detailed.empty());
    struct Case {
        int width, height;
        const char* framing; // the same for ffmpeg
    } const cases[] = {
        {960, 576, "scale=960:576,crop=720:576"},
        {720, 768, "scale=720:768,crop=720:576"},
        {1440, 432, "scale=1440:432,crop=720:432,pad=720:576:0:72"},
    };
    for (const Case& c : cases) {
        av_trial_coding_t cut = kFullFrame;
        cut.picture_width = c.width;
        cut.picture_height = c.height;
        std::vector<double> const rates = trial(detailed, cut, {3});
        ASSERT_EQ(rates.size(), 1u) << c.framing;
        double const whole = ffmpegRate(detailed, 3, c.framing);
        ASSERT_GT(whole, 0) << c.framing;
        EXPECT_NEAR(rates[0] / whole, 1.0, 0.25) << c.framing;
    }
}

// Scenes that come and go at a steady pace: a still picture and detailed moving pictures, a
// second each, over 8 s. The stretches, one in each quarter, land on both kinds in their shares,
// and the trial costs what the whole clip does; stretches at the same place in each quarter
// would all land on one kind. Each scene of the video, in its order, is told by a stretch of its
// own kind: those of the still seconds cost a fraction of the others'.
TEST(TrialCoding, StretchesAcrossTheVideoMeasureScenesInTheirShares)
{
    constexpr double kSeconds = 8;
    // ffmpeg -f lavfi -i "testsrc2=...,noise=alls=20:allf=t[moving];testsrc2=...,loop=...[still];
    //   [still][moving]blend=..." : still every other second, key frames every second (x264 on one
    //   thread, no scene cuts)
    std::string const scenes =
        make_media("trial-scenes.mp4",
                   {"-f", "lavfi", "-i",
                    "testsrc2=size=640x480:rate=25,noise=alls=20:allf=t[moving];"
                    "testsrc2=size=640x480:rate=25,trim=end_frame=1,loop=-1:1,setpts=N/25/TB[still];"
                    "[still][moving]blend=all_expr='if(lt(mod(T,2),1),A,B)'",
                    "-t", "8", "-c:v", "libx264", "-threads", "1", "-preset", "ultrafast", "-crf", "10",
                    "-x264-params", "keyint=25:min-keyint=25:scenecut=0", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(scenes.empty());
    av_trial_coding_t quarters = kFullFrame;
    quarters.stretches = 4;
    av_trial_stretches_t stretches;
    std::vector<double> const rates = trial(scenes, quarters, {3}, kSeconds, &stretches);
    ASSERT_EQ(rates.size(), 1u);
    double const whole = ffmpegRate(scenes, 3, "scale=720:576", kSeconds);
    ASSERT_GT(whole, 0);
    EXPECT_NEAR(rates[0] / whole, 1.0, 0.25);

    // Told each half second: a scene's edges may go to the scene beside it by that much.
    ASSERT_GE(stretches.spans.size(), size_t(kSeconds));
    double shares = 0, weighted = 0, stillShares = 0;
    for (av_trial_stretches_t::span_t const& span : stretches.spans) {
        ASSERT_LT(span.stretch, stretches.bits_per_second.size());
        double const rate = stretches.bits_per_second[span.stretch][0];
        double const middle = (shares + span.share / 2) * kSeconds;
        bool const still = static_cast<int>(middle) % 2 == 0;
        EXPECT_TRUE(still ? rate < rates[0] / 4 : rate > rates[0]) << middle << ": " << rate;
        if (still) stillShares += span.share;
        shares += span.share;
        weighted += span.share * rate;
    }
    EXPECT_NEAR(shares, 1.0, 1e-9);
    EXPECT_NEAR(stillShares, 0.5, 0.5 / kSeconds);
    EXPECT_NEAR(weighted / rates[0], 1.0, 0.01);
}

// Asked between pictures (also on the trial's own handles of the file, at the same time), a stop
// ends the trial at once, with no rates: once told, it is asked only by each of its threads on
// its way out, where the rest of the trial would have asked many times over.
TEST(TrialCoding, AStopEndsTheTrialAtOnce)
{
    std::string const detailed = detailedClip();
    ASSERT_FALSE(detailed.empty());
    struct Asked {
        std::atomic<int> calls{0};
        int stopAt; // the call that says stop, and every one after it
    };
    auto interrupted = [](void* opaque) {
        auto* asked = static_cast<Asked*>(opaque);
        return ++asked->calls >= asked->stopAt ? 1 : 0;
    };
    av_trial_coding_t many = kFullFrame;
    many.stretches = 4;
    int const quantiser = 3;
    // Its threads: a decoder per stretch, and a coder of each stretch's pictures.
    int const mostOnTheWayOut = 2 * many.stretches * 3;
    double rate = 0;
    av_to_picture_t* p = v2p_open(detailed.c_str());
    ASSERT_NE(p, nullptr);
    Asked unstopped;
    unstopped.stopAt = 1 << 30;
    EXPECT_EQ(v2p_trial_coding(p, kClipSeconds, &many, &quantiser, 1, &rate, interrupted, &unstopped), 0);
    int const all = unstopped.calls;
    EXPECT_GT(all, 4 * mostOnTheWayOut); // asked for every picture decoded and coded
    for (int stopAt : {1, 5, all / 2}) {
        Asked asked;
        asked.stopAt = stopAt;
        EXPECT_EQ(v2p_trial_coding(p, kClipSeconds, &many, &quantiser, 1, &rate, interrupted, &asked), -2)
            << stopAt;
        EXPECT_LE(asked.calls - stopAt, mostOnTheWayOut) << stopAt << " of " << all;
    }
    v2p_close(p);
}

// A length claimed far beyond the pictures (10^12 s, a header's), or none at all: the trial
// measures the pictures there are, with no work for each second claimed.
TEST(TrialCoding, ALengthFarBeyondThePicturesOrNoneIsMeasured)
{
    std::string const detailed = detailedClip();
    ASSERT_FALSE(detailed.empty());
    av_trial_coding_t many = kFullFrame;
    many.stretches = 8;
    for (double const seconds : {1e12, double(INFINITY), double(NAN)}) {
        std::vector<double> const rates = trial(detailed, many, {3}, seconds);
        ASSERT_EQ(rates.size(), 1u) << seconds;
        EXPECT_GT(rates[0], 0) << seconds;
    }
}

// The file swapped for a FIFO after its handle was opened (no writer ever comes): the trial's
// own handles of the file are not opened, which would block, and the handle measures every
// stretch.
TEST(TrialCoding, AFileSwappedForAFifoIsNotOpenedAgain)
{
    std::string const detailed = detailedClip();
    ASSERT_FALSE(detailed.empty());
    std::string const swapped = temp_dir() + "/trial-swapped.mp4", fifo = temp_dir() + "/trial-fifo";
    testsupport::write_file(swapped, testsupport::read_file(detailed));
    av_to_picture_t* p = v2p_open(swapped.c_str());
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(rename(fifo.c_str(), swapped.c_str()), 0);
    av_trial_coding_t many = kFullFrame;
    many.stretches = 4;
    int const quantiser = 3;
    double rate = 0;
    EXPECT_EQ(v2p_trial_coding(p, kClipSeconds, &many, &quantiser, 1, &rate), 0);
    EXPECT_GT(rate, 0);
    v2p_close(p);
}

TEST(TrialCoding, RefusesWhatItCannotCode)
{
    int const quantiser = 2;
    double rate = 0;
    EXPECT_EQ(v2p_trial_coding(nullptr, 1, &kFullFrame, &quantiser, 1, &rate), -1);
    av_to_picture_t* p = v2p_open(video_4x3().c_str());
    ASSERT_NE(p, nullptr);
    av_trial_coding_t tooTall = kFullFrame;
    tooTall.picture_height = kTrialMostPictureSide + 2;
    av_trial_coding_t noRate = kFullFrame;
    noRate.rate_den = 0;
    EXPECT_EQ(v2p_trial_coding(p, 1, &tooTall, &quantiser, 1, &rate), -1);
    EXPECT_EQ(v2p_trial_coding(p, 1, &noRate, &quantiser, 1, &rate), -1);
    EXPECT_EQ(v2p_trial_coding(p, 1, &kFullFrame, &quantiser, 0, &rate), -1);
    EXPECT_EQ(v2p_trial_coding(p, 1, &kFullFrame, &quantiser, 1, &rate), 0);
    EXPECT_GT(rate, 0);
    v2p_close(p);
}
