// Probing, decoding and picture extraction on fixtures made with ffmpeg (media_fixtures.h);
// decoded pictures are checked against ffmpeg's own decoding of the same frame.
#include "av2picture/av2picture.h"
#include "av2picture/av_sound_length.h"
#include "av2picture/bmpfile.h"
#include "fields.h"
#include "fields/av_fields.h"
#include "media.h"
#include "media_fixtures.h"
#include "menusource/av_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace media_test;

namespace
{

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

struct V2pCloser {
    void operator()(av_to_picture_t* p) const { v2p_close(p); }
};
using V2p = std::unique_ptr<av_to_picture_t, V2pCloser>;

struct AvCloser {
    void operator()(av_decoder_t* p) const { av_close(p); }
};
using Av = std::unique_ptr<av_decoder_t, AvCloser>;

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;

// Mean absolute difference per byte, or a large value when the sizes differ.
double mean_difference(const uint8_t* a, const std::vector<uint8_t>& b, size_t size)
{
    if (b.size() != size) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(size);
}

// Decoding differs from ffmpeg's only by rounding in the colour conversion.
constexpr double kSamePicture = 2.0;

double frame_seconds(const av_decoder_t* p_av, const AVFrame* frame)
{
    AVRational tb = p_av->input_file->streams[p_av->video_number]->time_base;
    return double(frame->best_effort_timestamp) * av_q2d(tb);
}

} // namespace

struct ProbeCase {
    const char* name;
    std::function<std::string()> fixture;
    int result;
    int video_number, v_width, v_height, first_video_channel, rate, rate_base;
    int audio_number, first_audio_channel;
    double seconds;
    int sar_num, sar_den, rotation;
    double shown_width, shown_height; // av_display_size
};

class Probe : public testing::TestWithParam<ProbeCase>
{
};

TEST_P(Probe, FillsTheRecord)
{
    const ProbeCase& c = GetParam();
    std::string path = c.fixture();
    ASSERT_FALSE(path.empty());
    Av p_av(av_open(path.c_str()));
    ASSERT_TRUE(p_av);
    av_info_t info;
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(av_get_video_info(p_av.get(), &info), c.result);

    EXPECT_EQ(info.file_size, file_size(path));
    EXPECT_NEAR(double(info.duration) / 1e6, c.seconds, 0.15);
    EXPECT_EQ(info.tentative_duration, 0u);
    EXPECT_EQ(info.video_number, c.video_number);
    EXPECT_EQ(info.v_width, c.v_width);
    EXPECT_EQ(info.v_height, c.v_height);
    EXPECT_EQ(info.audio_number, c.audio_number);
    EXPECT_EQ(av_get_audio_number(p_av.get()), c.audio_number);
    EXPECT_EQ(p_av->video_number, c.video_number ? c.first_video_channel : -1);
    if (c.video_number > 0) {
        const video_info_t& v = info.video_channel[0];
        EXPECT_EQ(v.channel, c.first_video_channel);
        EXPECT_EQ(v.width, c.v_width);
        EXPECT_EQ(v.height, c.v_height);
        EXPECT_EQ(v.frame_rate, c.rate);
        EXPECT_EQ(v.frame_rate_base, c.rate_base);
    }
    if (c.audio_number > 0) {
        EXPECT_EQ(info.audio_channel[0].channel, c.first_audio_channel);
    }
    EXPECT_EQ(info.v_sar_num, c.sar_num);
    EXPECT_EQ(info.v_sar_den, c.sar_den);
    EXPECT_EQ(info.v_rotation, c.rotation);
    double shownWidth = -1, shownHeight = -1;
    av_display_size(&info, &shownWidth, &shownHeight);
    EXPECT_DOUBLE_EQ(shownWidth, c.shown_width);
    EXPECT_DOUBLE_EQ(shownHeight, c.shown_height);
    // Entries past the recorded ones are cleared.
    EXPECT_EQ(info.video_channel[c.video_number].width, 0);
    EXPECT_EQ(info.audio_channel[c.audio_number].channel, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, Probe,
    testing::Values(
        ProbeCase{"Video4x3", video_4x3, 0, 1, 320, 240, 0, 25, 1, 1, 1, 2.0, 1, 1, 0, 320, 240},
        // Stored 720x576, shown 1024x576.
        ProbeCase{"Video16x9", video_16x9, 0, 1, 720, 576, 0, 25, 1, 1, 1, 1.0, 64, 45, 0, 1024, 576},
        ProbeCase{"Turned", video_turned, 0, 1, 320, 240, 0, 25, 1, 0, 0, 1.0, 1, 1, 90, 240, 320},
        ProbeCase{"NoAudio", video_no_audio, 0, 1, 320, 240, 0, 25, 1, 0, 0, 2.0, 1, 1, 0, 320, 240},
        ProbeCase{"AudioOnly", audio_only, 1, 0, 0, 0, 0, 0, 0, 1, 0, 2.0, 0, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

// 34 audio streams before the video: the video stream's decoder lies far past index 20, and only
// 32 audio streams fit the record.
TEST(ManyStreams, VideoAfterManyAudioStreams)
{
    std::string path = many_streams_ts();
    ASSERT_FALSE(path.empty());
    Av p_av(av_open(path.c_str()));
    ASSERT_TRUE(p_av);
    ASSERT_EQ(p_av->input_file->nb_streams, 35u);
    EXPECT_EQ(p_av->video_number, 34);

    av_info_t info;
    EXPECT_EQ(av_get_video_info(p_av.get(), &info), 0);
    EXPECT_EQ(info.video_number, 1);
    EXPECT_EQ(info.video_channel[0].channel, 34);
    EXPECT_EQ(info.video_channel[0].frame_rate, 25);
    EXPECT_EQ(info.video_channel[0].frame_rate_base, 1);
    EXPECT_EQ(info.audio_number, AV_MAX_AUDIO_CHANNELS);
    EXPECT_EQ(info.audio_channel[31].channel, 31);
    EXPECT_EQ(av_get_audio_number(p_av.get()), 34);

    EXPECT_EQ(av_open_decoder(p_av.get(), 34), 0);
    EXPECT_EQ(av_open_decoder(p_av.get(), 33), 0);
    EXPECT_EQ(av_open_decoder(p_av.get(), 35), -1);

    V2p p_v2p(v2p_open(path.c_str()));
    ASSERT_TRUE(p_v2p);
    uint8_t* rgb = nullptr;
    ASSERT_EQ(v2p_getbitmap(p_v2p.get(), &rgb), 0);
    Buffer owned(rgb);
    EXPECT_LT(mean_difference(rgb, reference_rgb(path, 0), 320 * 240 * 3), kSamePicture);
}

TEST(Open, RefusesWhatIsNotAVideo)
{
    std::string missing = temp_dir() + "/missing.mp4";
    for (const std::string& path : {missing, text_file(), empty_file()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(av_open(path.c_str()), nullptr);
        EXPECT_EQ(v2p_open(path.c_str()), nullptr);
        uint8_t* rgb = nullptr;
        int w = 0, h = 0;
        EXPECT_EQ(video2bitmap(path.c_str(), 0, &rgb, &w, &h), -2);
        av_info_t info;
        uint32_t duration = 7;
        EXPECT_LT(av_dectet_video_info(path.c_str(), &info, &duration), 0);
    }
    EXPECT_EQ(av_open(nullptr), nullptr);
}

TEST(Open, AudioOnlyFileHasNoPictures)
{
    std::string path = audio_only();
    EXPECT_EQ(v2p_open(path.c_str()), nullptr);
    uint8_t* rgb = nullptr;
    int w = 0, h = 0;
    EXPECT_EQ(video2bitmap(path.c_str(), 0, &rgb, &w, &h), -2);
    av_info_t info;
    uint32_t duration = 0;
    EXPECT_EQ(av_dectet_video_info(path.c_str(), &info, &duration), 1);
    EXPECT_EQ(info.audio_number, 1);
}

TEST(Decoder, OpensOncePerStream)
{
    Av p_av(av_open(video_4x3().c_str()));
    ASSERT_TRUE(p_av);
    EXPECT_EQ(av_open_decoder(p_av.get(), 0), 0);
    EXPECT_EQ(av_open_decoder(p_av.get(), 0), 1);
    EXPECT_EQ(av_open_decoder(p_av.get(), 1), 0); // the audio stream's decoder
    EXPECT_EQ(av_open_decoder(p_av.get(), -1), -1);
    EXPECT_EQ(av_open_decoder(p_av.get(), 2), -1);
    EXPECT_EQ(av_open_decoder(nullptr, 0), -1);
}

TEST(Decoder, NeedsAnOpenDecoder)
{
    Av p_av(av_open(video_4x3().c_str()));
    ASSERT_TRUE(p_av);
    Frame frame(av_frame_alloc());
    EXPECT_EQ(av_decode_video_frame(p_av.get(), frame.get(), 0), -1);
}

// H.264 with B-frames holds pictures back: all 50 come out only when the decoder is drained.
TEST(Decoder, DecodesEveryPictureThenReportsTheEnd)
{
    Av p_av(av_open(video_4x3().c_str()));
    ASSERT_TRUE(p_av);
    ASSERT_EQ(av_open_decoder(p_av.get(), p_av->video_number), 0);
    Frame frame(av_frame_alloc());
    int pictures = 0;
    int result;
    while ((result = av_decode_video_frame(p_av.get(), frame.get(), 0)) == 0)
        ++pictures;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(pictures, 50);
    EXPECT_EQ(av_decode_video_frame(p_av.get(), frame.get(), 0), 1);
}

TEST(Decoder, MustKeySkipsToKeyFrames)
{
    Av p_av(av_open(video_4x3().c_str()));
    ASSERT_TRUE(p_av);
    ASSERT_EQ(av_open_decoder(p_av.get(), p_av->video_number), 0);
    Frame frame(av_frame_alloc());
    std::vector<double> key_seconds;
    while (av_decode_video_frame(p_av.get(), frame.get(), 1) == 0) {
        EXPECT_TRUE(frame->key_frame);
        key_seconds.push_back(frame_seconds(p_av.get(), frame.get()));
    }
    ASSERT_EQ(key_seconds.size(), 5u); // GOP of 10 pictures in 50
    for (size_t i = 0; i < key_seconds.size(); ++i)
        EXPECT_NEAR(key_seconds[i], 0.4 * double(i), 0.01);
}

TEST(Picture, FirstPictureAsRgb)
{
    for (const std::string& path : {video_4x3(), video_16x9(), video_no_audio()}) {
        SCOPED_TRACE(path);
        V2p p_v2p(v2p_open(path.c_str()));
        ASSERT_TRUE(p_v2p);
        int w = p_v2p->v_info.v_width, h = p_v2p->v_info.v_height;
        uint8_t* rgb = nullptr;
        ASSERT_EQ(v2p_getbitmap(p_v2p.get(), &rgb), 0);
        Buffer owned(rgb);
        EXPECT_LT(mean_difference(rgb, reference_rgb(path, 0), size_t(w) * h * 3), kSamePicture);
    }
    uint8_t* rgb = nullptr;
    EXPECT_EQ(v2p_getbitmap(nullptr, &rgb), -2);
}

TEST(Picture, BytesAreRedGreenBlue)
{
    V2p p_v2p(v2p_open(solid_colour().c_str()));
    ASSERT_TRUE(p_v2p);
    uint8_t* rgb = nullptr;
    ASSERT_EQ(v2p_getbitmap(p_v2p.get(), &rgb), 0);
    Buffer owned(rgb);
    for (size_t offset : {size_t(0), size_t(64 * 48 - 1) * 3}) {
        EXPECT_NEAR(rgb[offset], 0x20, 3);
        EXPECT_NEAR(rgb[offset + 1], 0x50, 3);
        EXPECT_NEAR(rgb[offset + 2], 0xC0, 3);
    }
}

TEST(Picture, VideoToBitmapPicksTheFrame)
{
    std::string path = video_4x3();
    const size_t size = 320 * 240 * 3;
    uint8_t* first = nullptr;
    uint8_t* sixth = nullptr;
    int w = 0, h = 0;
    ASSERT_EQ(video2bitmap(path.c_str(), 0, &first, &w, &h), 0);
    Buffer owned_first(first);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    ASSERT_EQ(video2bitmap(path.c_str(), 5, &sixth, &w, &h), 0);
    Buffer owned_sixth(sixth);
    EXPECT_LT(mean_difference(first, reference_rgb(path, 0), size), kSamePicture);
    EXPECT_LT(mean_difference(sixth, reference_rgb(path, 5), size), kSamePicture);
    EXPECT_NE(std::memcmp(first, sixth, size), 0);

    // Past the last picture.
    uint8_t* none = nullptr;
    EXPECT_EQ(video2bitmap(path.c_str(), 50, &none, &w, &h), -1);
}

TEST(Picture, VideoToBitmapFileIsTheBmpOfThePicture)
{
    std::string path = video_4x3();
    uint8_t* rgb = nullptr;
    uint8_t* file = nullptr;
    int w = 0, h = 0, size = 0;
    ASSERT_EQ(video2bitmap(path.c_str(), 0, &rgb, &w, &h), 0);
    Buffer owned_rgb(rgb);
    ASSERT_EQ(video2bitmapfile(path.c_str(), 0, &file, &w, &h, &size), 0);
    Buffer owned_file(file);
    EXPECT_EQ(size, 54 + 960 * 240);
    uint8_t* expected = bmp_encode_rgb24(rgb, 320, 240, 960);
    Buffer owned_expected(expected);
    EXPECT_EQ(std::memcmp(file, expected, size_t(size)), 0);
}

// The decoded picture lands in its rectangle of a larger YUV 4:2:0 picture; the rest stays.
TEST(Picture, DecodeFrameScalesIntoTheRectangle)
{
    V2p p_v2p(v2p_open(video_4x3().c_str()));
    ASSERT_TRUE(p_v2p);
    constexpr int W = 100, H = 80, L = 10, T = 20, R = 60, B = 60;
    av_picture_t out;
    ASSERT_EQ(av_picture_alloc(&out, AV_PIX_FMT_YUV420P, W, H), 0);
    std::memset(out.data[0], 7, size_t(out.linesize[0]) * H);
    std::memset(out.data[1], 9, size_t(out.linesize[1]) * H / 2);
    std::memset(out.data[2], 11, size_t(out.linesize[2]) * H / 2);

    // Without a position nothing is drawn.
    EXPECT_EQ(v2p_decodeframe(p_v2p.get(), &out, 0, 0), 0);
    EXPECT_EQ(out.data[0][(T + 5) * out.linesize[0] + L + 5], 7);

    ASSERT_EQ(v2p_set_position(p_v2p.get(), W, H, L, T, R, B), 0);
    ASSERT_EQ(v2p_decodeframe(p_v2p.get(), &out, 0, 0), 0);
    int inside_changed = 0, outside_changed = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            bool inside = x >= L && x < R && y >= T && y < B;
            bool changed = out.data[0][y * out.linesize[0] + x] != 7;
            (inside ? inside_changed : outside_changed) += changed;
        }
    }
    for (int plane = 1; plane <= 2; ++plane)
        for (int y = 0; y < H / 2; ++y)
            for (int x = 0; x < W / 2; ++x)
                if (!(x >= L / 2 && x < R / 2 && y >= T / 2 && y < B / 2))
                    outside_changed += out.data[plane][y * out.linesize[plane] + x] != (plane == 1 ? 9 : 11);
    EXPECT_EQ(outside_changed, 0);
    EXPECT_GT(inside_changed, (R - L) * (B - T) * 9 / 10);
    av_picture_free(&out);

    struct Rect {
        int w, h, l, t, r, b;
    };
    for (Rect bad : {Rect{W, H, 0, 0, W + 1, H}, Rect{W, H, 0, 0, W, H + 1}, Rect{W, H, -1, 0, 10, 10},
                     Rect{W, H, 10, 10, 10, 20}, Rect{W, H, 10, 20, 20, 20}})
        EXPECT_EQ(v2p_set_position(p_v2p.get(), bad.w, bad.h, bad.l, bad.t, bad.r, bad.b), -1);
    EXPECT_EQ(v2p_set_position(nullptr, W, H, 0, 0, W, H), -1);
}

namespace
{

// The counted numbers (testsupport/fields.h) down the rows of the counter's band of a picture of
// width x height samples, every `step` bytes from `first` in each row of `stride` bytes: one
// number where the picture shows one moment; a comb of two fields gives two, or -1.
std::vector<int> band_numbers(const uint8_t* first, int width, int height, int stride, int step)
{
    std::vector<int> numbers;
    std::vector<uint8_t> row(static_cast<size_t>(width));
    for (int y = height / 3 + 2; y < 2 * height / 3 - 2; ++y) {
        for (int x = 0; x < width; ++x)
            row[static_cast<size_t>(x)] = first[static_cast<ptrdiff_t>(y) * stride + x * step];
        int const number = testsupport::counted_number(row.data(), width, 0);
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) numbers.push_back(number);
    }
    return numbers;
}

} // namespace

// A picture of an interlaced video becomes one whole picture of the field it shows first (the
// top one of the MPEG-2 clip, the bottom one of the DV clip): as the title picture, the picture of
// a frame, and scaled into a rectangle. The counted moments are the reference.
TEST(Picture, AnInterlacedPictureShowsOneMoment)
{
    for (const std::string& path : {fields_top_first(), fields_bottom_first()}) {
        SCOPED_TRACE(path);
        V2p p_v2p(v2p_open(path.c_str()));
        ASSERT_TRUE(p_v2p);
        int const w = p_v2p->v_info.v_width, h = p_v2p->v_info.v_height;
        uint8_t* rgb = nullptr;
        ASSERT_EQ(v2p_getbitmap(p_v2p.get(), &rgb), 0);
        Buffer first(rgb);
        EXPECT_EQ(band_numbers(rgb + 1, w, h, w * 3, 3), std::vector<int>{0}); // green of moment 0

        int fw = 0, fh = 0;
        ASSERT_EQ(video2bitmap(path.c_str(), 3, &rgb, &fw, &fh), 0);
        Buffer fourth(rgb);
        EXPECT_EQ(band_numbers(rgb + 1, fw, fh, fw * 3, 3), std::vector<int>{6}); // its frame's first field

        constexpr int kWidth = 192, kHeight = 144;
        V2p again(v2p_open(path.c_str()));
        ASSERT_TRUE(again);
        av_picture_t out;
        ASSERT_EQ(av_picture_alloc(&out, AV_PIX_FMT_YUV420P, kWidth, kHeight), 0);
        ASSERT_EQ(v2p_set_position(again.get(), kWidth, kHeight, 0, 0, kWidth, kHeight), 0);
        ASSERT_EQ(v2p_decodeframe(again.get(), &out, 0, 0), 0);
        EXPECT_EQ(band_numbers(out.data[0], kWidth, kHeight, out.linesize[0], 1), std::vector<int>{0});
        av_picture_free(&out);
    }
}

// How a stream is scanned: what its parameters state, else what its first pictures say; film is
// progressive whatever its pictures say. Pictures flagged as fields flag their own order. The
// encoders' settings are the reference.
TEST(Scan, TellsFieldsFromWholePictures)
{
    struct Case {
        const char* name;
        std::function<std::string()> fixture;
        av_scan_t scan;
        int frameRateNum;
        bool ownOrder;                // the pictures flag their field order
        AVRational filmRate = {0, 1}; // of film carried by soft telecine
    };
    auto telecined = [] {
        std::string const path = media_test::temp_dir() + "/telecined.m2v";
        return testsupport::make_soft_telecine_film(path, 0.5) ? path : std::string();
    };
    auto film = [] {
        // ffmpeg -f lavfi -i testsrc2=size=320x240:rate=24000/1001 -t 0.5 (MPEG-2 coded as fields)
        return make_media("film-fields.mpg",
                          {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=24000/1001", "-t", "0.5", "-c:v",
                           "mpeg2video", "-flags", "+ildct+ilme", "-top", "1"});
    };
    auto mbaff = [] {
        // ffmpeg -f lavfi -i testsrc2=size=320x240:rate=30000/1001 -t 0.5 -vf setfield=tff (H.264 coded
        //   as fields, in the order of its pictures)
        return make_media("fields.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30000/1001", "-t",
                                         "0.5", "-vf", "setfield=tff", "-c:v", "libx264", "-threads", "1",
                                         "-flags", "+ildct+ilme", "-pix_fmt", "yuv420p"});
    };
    // Fields stated by the container, of which the first pictures flag one, top first (MPEG-2: two
    // pictures coded as fields, then pictures coded whole):
    // ffmpeg -r 25 -i concat:fields.m2v|frames.m2v -c copy -field_order ORDER stated.mkv
    auto stated = [](const char* order) {
        return [order] {
            std::string const fields = make_media(
                "stated-fields.m2v", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-frames:v", "2",
                                      "-c:v", "mpeg2video", "-flags", "+ildct+ilme", "-top", "1"});
            std::string const frames =
                make_media("stated-frames.m2v", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25",
                                                 "-frames:v", "10", "-c:v", "mpeg2video"});
            return make_media(std::string("stated-") + order + ".mkv",
                              {"-fflags", "+genpts", "-r", "25", "-i", "concat:" + fields + "|" + frames,
                               "-c", "copy", "-field_order", order, "-fflags", "+bitexact"});
        };
    };
    const Case cases[] = {
        {"MPEG-2 fields", fields_top_first, AV_SCAN_TOP_FIRST, 25, true},
        {"stated top first, one picture flagged", stated("tt"), AV_SCAN_TOP_FIRST, 25, true},
        {"stated bottom first, one picture flagged top first", stated("bb"), AV_SCAN_TOP_FIRST, 25, true},
        {"DV, whose stream states no order", fields_bottom_first, AV_SCAN_BOTTOM_FIRST, 25, true},
        {"H.264 fields", mbaff, AV_SCAN_TOP_FIRST, 30000, true},
        {"H.264 frames", video_4x3, AV_SCAN_PROGRESSIVE, 25, false},
        {"MPEG-4 part 2, whose stream states no order", video_no_audio, AV_SCAN_PROGRESSIVE, 25, false},
        {"film coded as fields", film, AV_SCAN_PROGRESSIVE, 24000, true},
        // 3:2 pulldown flags: the stream's rate is 29.97, its pictures the film's.
        {"film by soft telecine", telecined, AV_SCAN_PROGRESSIVE, 30000, false, {24000, 1001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const fixture = c.fixture();
        Av p_av(av_open(fixture.c_str()));
        ASSERT_TRUE(p_av);
        EXPECT_EQ(av_stream_frame_rate(p_av->input_file, p_av->video_number).num, c.frameRateNum);
        EXPECT_EQ(av_stream_scan(p_av->input_file, p_av->video_number), c.scan);
        // Told from the first pictures, which a new opening reads.
        Av again(av_open(fixture.c_str()));
        ASSERT_TRUE(again);
        AVRational filmRate{-1, 1};
        bool ownOrder = !c.ownOrder;
        EXPECT_EQ(av_stream_scan(again->input_file, again->video_number, &filmRate, &ownOrder), c.scan);
        EXPECT_EQ(av_cmp_q(filmRate, c.filmRate), 0) << filmRate.num << "/" << filmRate.den;
        EXPECT_EQ(ownOrder, c.ownOrder);
    }
    EXPECT_EQ(av_stream_scan(nullptr, 0), AV_SCAN_PROGRESSIVE);
}

// GOP of 10: after the key frame at picture 0, a key frame is needed within n_max pictures.
TEST(Picture, DecodeFrameGivesUpWithoutKeyFrame)
{
    V2p p_v2p(v2p_open(video_4x3().c_str()));
    ASSERT_TRUE(p_v2p);
    EXPECT_EQ(v2p_decodeframe(p_v2p.get(), nullptr, 1, 3), 0);  // picture 0
    EXPECT_EQ(v2p_decodeframe(p_v2p.get(), nullptr, 1, 3), -1); // pictures 1-5 are not key frames
    EXPECT_EQ(v2p_decodeframe(p_v2p.get(), nullptr, 1, 0), 0);  // pictures 6-10
    EXPECT_EQ(v2p_decodeframe(p_v2p.get(), nullptr, 1, 12), 0); // pictures 11-20
}

TEST(Seek, NextPictureIsFromTheNewPosition)
{
    V2p p_v2p(v2p_open(video_4x3().c_str()));
    ASSERT_TRUE(p_v2p);
    av_decoder_t* p_av = p_v2p->p_av;
    Frame frame(av_frame_alloc());
    ASSERT_EQ(av_decode_video_frame(p_av, frame.get(), 0), 0);

    ASSERT_GE(av_seek_time(p_v2p.get(), 1.1), 0);
    ASSERT_EQ(av_decode_video_frame(p_av, frame.get(), 0), 0);
    EXPECT_NEAR(frame_seconds(p_av, frame.get()), 1.12, 0.001); // not the key frame at 0.8 s

    // After the end of the stream, a seek makes pictures come out again.
    while (av_decode_video_frame(p_av, frame.get(), 0) == 0) {
    }
    ASSERT_GE(av_seek_time(p_v2p.get(), 0.0), 0);
    ASSERT_EQ(av_decode_video_frame(p_av, frame.get(), 0), 0);
    EXPECT_NEAR(frame_seconds(p_av, frame.get()), 0.0, 0.01);
    EXPECT_EQ(av_seek_time(nullptr, 0.0), -1);
}

namespace
{

// The middle of a decoded YUV 4:2:0 picture: 'r' red, 'b' blue, '?' neither.
char colour_of(const AVFrame* f)
{
    const int cb = f->data[1][(f->height / 4) * f->linesize[1] + f->width / 4];
    const int cr = f->data[2][(f->height / 4) * f->linesize[2] + f->width / 4];
    return cr > 200 && cb < 128 ? 'r' : cb > 200 && cr < 128 ? 'b' : '?';
}

} // namespace

// The seek fixture (red until 4 s, blue after, its only key frame at 0) in containers that tell a
// picture's time differently: MP4; MPEG-TS, whose times start at 1.48 s; AVI, whose packets carry
// no presentation times (best-effort ones from the decoding times). A seek gives the first picture
// at or after its second, not the key frame before it nor the nearest picture; past the end, the
// last picture; the pictures then follow on from it.
TEST(Seek, LandsOnTheFirstPictureAtOrAfterTheSecond)
{
    constexpr double kFirst = -1, kLast = -2; // the file's first picture, its last one
    struct Target {
        double seconds, landed;
        char colour;
    };
    const Target targets[] = {
        {5.0, 5.0, 'b'}, {2.0, 2.0, 'r'}, {4.01, 4.04, 'b'}, {20.0, kLast, 'b'}, {0.0, kFirst, 'r'}};
    for (const char* name : {"seek.mp4", "seek.ts", "seek.avi"}) {
        SCOPED_TRACE(name);
        const std::string path = red_then_blue(name);
        ASSERT_FALSE(path.empty());
        V2p p_v2p(v2p_open(path.c_str()));
        ASSERT_TRUE(p_v2p);
        av_decoder_t* p_av = p_v2p->p_av;
        const int64_t start_us = p_av->input_file->start_time;
        const double start = start_us == AV_NOPTS_VALUE ? 0 : double(start_us) / 1e6;
        Frame frame(av_frame_alloc());
        ASSERT_EQ(av_decode_video_frame(p_av, frame.get(), 0), 0);
        const double first = frame_seconds(p_av, frame.get()) - start; // AVI's is a picture late
        for (const Target& t : targets) {
            SCOPED_TRACE(t.seconds);
            ASSERT_GE(av_seek_time(p_v2p.get(), t.seconds), 0);
            ASSERT_EQ(av_decode_video_frame(p_av, frame.get(), 0), 0);
            EXPECT_EQ(colour_of(frame.get()), t.colour);
            if (t.landed == kLast) {
                // AVI's drained pictures have no times.
                if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
                    EXPECT_GT(frame_seconds(p_av, frame.get()) - start, 7.9);
                }
                EXPECT_EQ(av_decode_video_frame(p_av, frame.get(), 0), 1);
                continue;
            }
            const double landed = t.landed == kFirst ? first : t.landed;
            EXPECT_NEAR(frame_seconds(p_av, frame.get()) - start, landed, 0.001);
            ASSERT_EQ(av_decode_video_frame(p_av, frame.get(), 0), 0);
            EXPECT_NEAR(frame_seconds(p_av, frame.get()) - start, landed + 0.04, 0.001);
        }
    }
}

// MPEG-TS lands between key frames: with one every half second, a seek reads on to the next key
// frame or goes back a step, and starts from a key frame close before its target, not from the
// file's start.
TEST(Seek, StartsFromAKeyFrameCloseBeforeTheTarget)
{
    const std::string path = make_media(
        "gop12.ts", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=30", "-c:v", "libx264", "-preset",
                     "ultrafast", "-g", "12", "-keyint_min", "12", "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(path.empty());
    V2p p_v2p(v2p_open(path.c_str()));
    ASSERT_TRUE(p_v2p);
    AVFormatContext* ic = p_v2p->p_av->input_file;
    const int video = p_v2p->p_av->video_number;
    const AVRational base = ic->streams[video]->time_base;
    for (double seconds : {5.3, 12.0, 17.7, 26.1}) {
        SCOPED_TRACE(seconds);
        const int64_t target_us = ic->start_time + std::llround(seconds * 1e6);
        std::vector<AVPacket*> read;
        ASSERT_GE(av_seek_key_frame(ic, video, target_us, &read), 0);
        ASSERT_FALSE(read.empty());
        const AVPacket* key = read.back();
        EXPECT_EQ(key->stream_index, video);
        EXPECT_TRUE(key->flags & AV_PKT_FLAG_KEY);
        const int64_t key_us = av_rescale_q(key->pts, base, AV_TIME_BASE_Q);
        EXPECT_LE(key_us, target_us);
        EXPECT_GT(key_us, target_us - 2'000'000); // within two steps back
        for (AVPacket*& pkt : read)
            av_packet_free(&pkt);
    }
}

TEST(Probe, DetectWithoutKeeping)
{
    av_info_t info;
    uint32_t duration = 0;
    EXPECT_EQ(av_dectet_video_info(video_4x3().c_str(), &info, &duration), 0);
    EXPECT_NEAR(double(duration) / 1e6, 2.0, 0.15);
    EXPECT_EQ(info.duration, 0u);
    EXPECT_EQ(info.file_size, 0u);
    EXPECT_EQ(info.video_number, 1);
    EXPECT_EQ(info.v_width, 320);
    EXPECT_EQ(info.video_channel[0].frame_rate, 25);
    EXPECT_EQ(info.audio_number, 1);
    EXPECT_EQ(info.audio_channel[0].channel, 1);
}

// Raw streams state no length of their own, nor does MPEG video whose header length is only a
// guess from its bit rate: counting their packets gives the 8 s that ffmpeg itself converts.
// A container that states its length is no guess.
TEST(Probe, CountsTheLengthOfARawStream)
{
    const std::vector<std::string> h264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    const std::vector<std::string> cbr = {"-c:v", "mpeg1video", "-b:v", "1M",       "-minrate",
                                          "1M",   "-maxrate",   "1M",   "-bufsize", "1M"};
    struct Case {
        const char* name;
        const char* rate;
        std::vector<std::string> encoding;
        bool guessed;
    };
    const Case cases[] = {
        {"raw25.h264", "25", h264, true},
        {"raw30.h264", "30", h264, true},
        {"raw.m4v", "25", {"-c:v", "mpeg4", "-f", "m4v"}, true},
        {"cbr.m1v", "25", cbr, true},
        {"stated.mp4", "25", h264, false},
        // The estimate of a DV tape is exact: no tape is read through.
        {"tape.dv", "25", {"-s", "720x576", "-pix_fmt", "yuv420p", "-c:v", "dvvideo"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-f", "lavfi", "-i",
                                         std::string("testsrc2=size=64x48:duration=8:rate=") + c.rate};
        args.insert(args.end(), c.encoding.begin(), c.encoding.end());
        std::string path = make_media(c.name, args);
        ASSERT_FALSE(path.empty());
        Av p_av(av_open(path.c_str()));
        ASSERT_TRUE(p_av);
        EXPECT_EQ(av_length_is_guessed(p_av.get()), c.guessed);
        EXPECT_NEAR(double(av_counted_duration(path.c_str())) / 1e6, 8.0, 0.001);
    }
    std::string const raw = temp_dir() + "/raw25.h264";
    EXPECT_EQ(av_counted_duration(raw.c_str(), [](void*) { return 1; }, nullptr), 0u) << "stopped";
    EXPECT_EQ(av_counted_duration(audio_only().c_str()), 0u);
    EXPECT_EQ(av_counted_duration((temp_dir() + "/missing.h264").c_str()), 0u);
    EXPECT_FALSE(av_length_is_guessed(nullptr));
}

// A sound's length is counted only in a regular file, through links too, read through the
// descriptor that was checked: a FIFO (no writer ever comes) and a device, named or linked, give 0
// at once instead of a wait or a read without end. Raw AC-3 still takes its format from its
// extension, and a stop gives 0.
TEST(Probe, CountsASoundOnlyInARegularFile)
{
    namespace fs = std::filesystem;
    std::string const sine = "sine=frequency=440:sample_rate=8000:duration=3";
    std::string const wav = make_media("tone.wav", {"-f", "lavfi", "-i", sine});
    std::string const ac3 =
        make_media("tone.ac3", {"-f", "lavfi", "-i", sine, "-c:a", "ac3", "-ar", "48000"});
    ASSERT_FALSE(wav.empty());
    ASSERT_FALSE(ac3.empty());
    std::string const dir = temp_dir() + "/sounds";
    fs::create_directories(dir);
    std::string const fifo = dir + "/pipe.wav", linked = dir + "/linked.wav";
    ::unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::error_code ignored;
    auto link = [&](std::string const& name, std::string const& to) {
        std::string const path = dir + "/" + name;
        fs::remove(path, ignored);
        fs::create_symlink(to, path);
        return path;
    };
    for (std::string const& path : {wav, ac3, link("linked.wav", wav)}) {
        SCOPED_TRACE(path);
        EXPECT_NEAR(double(av_counted_sound_duration(path.c_str())) / 1e6, 3.0, 0.05);
    }
    for (std::string const& path :
         {fifo, link("to-pipe.mp3", fifo), std::string("/dev/zero"), link("urandom.mp3", "/dev/urandom"),
          link("zero.wav", "/dev/zero"), dir}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(av_counted_sound_duration(path.c_str()), 0u);
        EXPECT_EQ(av_open(path.c_str()), nullptr);
    }
    int (*const stopped)(void*) = [](void*) { return 1; };
    EXPECT_EQ(av_counted_sound_duration(wav.c_str(), stopped, nullptr), 0u);
    Av p_av(av_open(wav.c_str()));
    ASSERT_TRUE(p_av);
    EXPECT_EQ(av_get_audio_number(p_av.get()), 1);
}

// A playlist (ffconcat, HLS) names other files: a FIFO no writer opens, a media file outside its
// folder, a network address. None of them is opened, by any of the engine's opens (a title's,
// a music's, a probe's, a menu page's source, the preview player's): each refuses the playlist at
// once, while the same media file opens by its own name.
TEST(Open, AFileIsReadOnItsOwn)
{
    using testsupport::FifoWatch;
    namespace fs = std::filesystem;
    std::string const dir = temp_dir() + "/playlists";
    fs::create_directories(dir);
    std::string const fifo = dir + "/pipe.mp4";
    for (std::string const& outside : {video_4x3(), audio_only()}) {
        SCOPED_TRACE(outside);
        std::string const ext = fs::path(outside).extension().string();
        struct Opener {
            char const* name;
            std::function<bool(char const*)> opens;
        } const openers[] = {
            {"av_open", [](char const* p) { return Av(av_open(p)) != nullptr; }},
            {"v2p_open", [](char const* p) { return V2p(v2p_open(p)) != nullptr; }},
            {"av_counted_sound_duration", [](char const* p) { return av_counted_sound_duration(p) > 0; }},
            {"av_counted_duration", [](char const* p) { return av_counted_duration(p) > 0; }},
            {"av_dectet_video_info",
             [](char const* p) {
                 av_info_t info;
                 uint32_t duration = 0;
                 return av_dectet_video_info(p, &info, &duration) >= 0;
             }},
            {"video_input_open_file",
             [](char const* p) {
                 av_input_s* source = video_input_open_file(p);
                 if (source) source->close(source);
                 return source != nullptr;
             }},
        };
        bool const video = outside == video_4x3();
        for (Opener const& opener : openers) {
            SCOPED_TRACE(opener.name);
            bool const needsVideo = std::string(opener.name) == "v2p_open" ||
                                    std::string(opener.name) == "av_counted_duration" ||
                                    std::string(opener.name) == "video_input_open_file";
            EXPECT_EQ(opener.opens(outside.c_str()), video || !needsVideo) << "by its own name";
            for (testsupport::Playlist const& list : testsupport::make_playlists(dir, fifo, outside, ext)) {
                SCOPED_TRACE(list.path + " naming " + list.names);
                FifoWatch watch({fifo}, std::chrono::seconds(60));
                EXPECT_FALSE(opener.opens(list.path.c_str()));
                EXPECT_FALSE(watch.Released()) << "waited for the FIFO";
            }
        }
    }
}

// FFmpeg opens a text file as pictures of its characters; videos are not text.
TEST(Open, TellsPicturesDrawnFromText)
{
    std::string readme = temp_dir() + "/readme.txt";
    std::ofstream(readme) << testsupport::readme_text();
    for (const std::string& path : {readme, video_4x3(), video_no_audio()}) {
        SCOPED_TRACE(path);
        Av p_av(av_open(path.c_str()));
        ASSERT_TRUE(p_av);
        EXPECT_EQ(av_video_is_text(p_av.get()), path == readme);
    }
    EXPECT_FALSE(av_video_is_text(nullptr));
}

TEST(Probe, TentativeDuration)
{
    struct Case {
        uint64_t file_size;
        int32_t width, height;
        uint64_t expected;
    };
    for (Case c : {Case{41'472'000, 720, 576, 100'000'000}, Case{41'472'000, 0, 576, 0},
                   Case{41'472'000, 720, 0, 0}, Case{41'472'000, -720, 576, 0}, Case{0, 720, 576, 0},
                   Case{UINT64_MAX, 1, 1, UINT64_MAX}, Case{UINT64_MAX / 2, 1000, 1000, UINT64_MAX / 2}})
        EXPECT_EQ(av_tentative_duration(c.file_size, c.width, c.height), c.expected)
            << c.file_size << " " << c.width << "x" << c.height;
}

TEST(Convert, YuvToRgbAndBmp)
{
    // Y 81, U 90, V 240 is pure red in BT.601 limited range.
    av_picture_t pic;
    ASSERT_EQ(av_picture_alloc(&pic, AV_PIX_FMT_YUV420P, 2, 2), 0);
    pic.data[0][0] = pic.data[0][1] = 81;
    pic.data[0][pic.linesize[0]] = pic.data[0][pic.linesize[0] + 1] = 81;
    pic.data[1][0] = 90;
    pic.data[2][0] = 240;

    Buffer rgb(yuv2bmp(&pic, 2, 2));
    ASSERT_TRUE(rgb);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(rgb.get()[3 * i], 255, 3);
        EXPECT_NEAR(rgb.get()[3 * i + 1], 0, 3);
        EXPECT_NEAR(rgb.get()[3 * i + 2], 0, 3);
    }

    Buffer file(yuv2bmpfile(&pic, 2, 2));
    ASSERT_TRUE(file);
    const uint8_t* f = file.get();
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(f[2] | f[3] << 8 | f[4] << 16 | f[5] << 24, 70);
    for (int row = 0; row < 2; ++row) {
        const uint8_t* r = f + 54 + 8 * row;
        EXPECT_NEAR(r[0], 0, 3);   // blue
        EXPECT_NEAR(r[2], 255, 3); // red
        EXPECT_EQ(r[6], 0);        // padding
        EXPECT_EQ(r[7], 0);
    }
    EXPECT_EQ(yuv2bmp(nullptr, 2, 2), nullptr);
    EXPECT_EQ(yuv2bmp(&pic, 0, 2), nullptr);
    av_picture_free(&pic);
}
