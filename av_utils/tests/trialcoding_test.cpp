// The encoder trial on clips made with ffmpeg, against ffmpeg's own MPEG-2 encoding of the
// same whole clip at a fixed quantiser (its file size, read with stat).
#include "av2picture/trialcoding.h"
#include "fields/av_fields.h"
#include "media.h"
#include "media_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace media_test;

namespace
{

constexpr double kClipSeconds = 4;
const av_trial_coding_t kFullFrame = {720, 576, 720, 576, 25, 1, 15, 2, 2, AV_SCAN_PROGRESSIVE};

// Trial rates of the file at the quantisers; empty when the trial fails.
std::vector<double> trial(const std::string& file, const av_trial_coding_t& settings,
                          std::vector<int> quantisers, double seconds = kClipSeconds)
{
    av_to_picture_t* p = v2p_open(file.c_str());
    if (!p) return {};
    std::vector<double> rates(quantisers.size());
    int const result = v2p_trial_coding(p, seconds, &settings, quantisers.data(),
                                        static_cast<int>(quantisers.size()), rates.data());
    v2p_close(p);
    return result == 0 ? rates : std::vector<double>{};
}

// Bits per second of ffmpeg's MPEG-2 of the whole clip at the quantiser, as the converter frames
// it (PAL, groups of 15 with two B pictures); -1 on failure.
double ffmpegRate(const std::string& file, int quantiser)
{
    std::string const out = temp_dir() + "/trial-q" + std::to_string(quantiser) + ".m2v";
    if (!testsupport::run_ffmpeg({"-i", file, "-an", "-vf", "fps=25,scale=720:576", "-c:v", "mpeg2video",
                                  "-qscale:v", std::to_string(quantiser), "-g", "15", "-bf", "2", "-f",
                                  "mpeg2video", out}))
        return -1;
    struct stat st;
    return stat(out.c_str(), &st) == 0 ? double(st.st_size) * 8 / kClipSeconds : -1;
}

} // namespace

// A few sampled pictures tell what the whole clip costs, at each quantiser, for plain and for
// detailed moving pictures; the finer the quantiser, the more.
TEST(TrialCoding, SampledPicturesCostWhatTheWholeClipDoes)
{
    // ffmpeg -f lavfi -i testsrc2=size=640x480:rate=25 -t 4 (H.264)
    std::string const detailed = make_media(
        "trial-detailed.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25", "-t", "4", "-c:v",
                               "libx264", "-threads", "1", "-preset", "ultrafast", "-crf", "10", "-pix_fmt", "yuv420p"});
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

TEST(TrialCoding, RefusesWhatItCannotCode)
{
    int const quantiser = 2;
    double rate = 0;
    EXPECT_EQ(v2p_trial_coding(nullptr, 1, &kFullFrame, &quantiser, 1, &rate), -1);
    av_to_picture_t* p = v2p_open(video_4x3().c_str());
    ASSERT_NE(p, nullptr);
    av_trial_coding_t tooTall = kFullFrame;
    tooTall.picture_height = 577; // more than the frame
    av_trial_coding_t noRate = kFullFrame;
    noRate.rate_den = 0;
    EXPECT_EQ(v2p_trial_coding(p, 1, &tooTall, &quantiser, 1, &rate), -1);
    EXPECT_EQ(v2p_trial_coding(p, 1, &noRate, &quantiser, 1, &rate), -1);
    EXPECT_EQ(v2p_trial_coding(p, 1, &kFullFrame, &quantiser, 0, &rate), -1);
    EXPECT_EQ(v2p_trial_coding(p, 1, &kFullFrame, &quantiser, 1, &rate), 0);
    EXPECT_GT(rate, 0);
    v2p_close(p);
}
