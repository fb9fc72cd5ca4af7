// The still converter on JPEGs made by libjpeg (still_fixtures.h) and by ffmpeg, whose own
// decoding of the same still is the reference; and the log shim's levels and handler.
#include "jpeg2yuv/jpeg2yuv.h"
#include "jpeg2yuv/lg_log.h"
#include "media.h"
#include "media_fixtures.h"
#include "still_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

extern "C" {
#include <mjpeg_logging.h>
}

using namespace still_test;

namespace
{

// Frees the converter however a test ends, including the early return a failed ASSERT makes.
struct Destroy {
    void operator()(jpeg2yuv_t* p) const { jpeg2yuv_destroy(p); }
};
using Converter = std::unique_ptr<jpeg2yuv_t, Destroy>;

Converter make_converter()
{
    return Converter(jpeg2yuv_create());
}

// Messages the shim passed on, while a test's Capture is alive.
std::vector<std::pair<int, std::string>> g_messages;

// The text is copied into a std::string, so the message stays readable after the logging call has
// returned.
void record_message(int level, const char* text)
{
    g_messages.emplace_back(level, text);
}

// Clearing the list first keeps messages of an earlier test out of this one. The destructor puts
// the former handler back but leaves the list as it is.
struct Capture {
    lg_handler_t previous;
    Capture()
    {
        g_messages.clear();
        previous = lg_set_handler(record_message);
    }
    ~Capture() { lg_set_handler(previous); }
    // A substring is enough, so text around the expected words does not matter, nor does the
    // level.
    bool saw(const std::string& text) const
    {
        for (const auto& m : g_messages)
            if (m.second.find(text) != std::string::npos) return true;
        return false;
    }
};

// For {10, 20} against {12, 19} the sum is 3 and the result 1.5. With n = 0 the result is 0, which
// any upper limit accepts, so callers check the sizes first.
double mean_abs_diff(const uint8_t* a, const uint8_t* b, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return n ? sum / n : 0;
}

} // namespace

TEST(Jpeg2Yuv, DefaultsGiveOneFrameOfHeaderAndPlanes)
{
    std::vector<uint8_t> jpeg = solid_jpeg(720, 576, Kind::rgb, {200, 60, 30});
    Converter conv = make_converter();
    ASSERT_EQ(jpeg2yuv_init(conv.get(), jpeg.data(), jpeg.size()), 0);
    EXPECT_EQ(jpeg2yuv_get_width(conv.get()), 720);
    EXPECT_EQ(jpeg2yuv_get_height(conv.get()), 576);
    EXPECT_STREQ(jpeg2yuv_get_header(conv.get()), "YUV4MPEG2 W720 H576 F25:1 It A1:1 C420jpeg\n");
    ASSERT_EQ(jpeg2yuv_decode(conv.get(), jpeg.data(), jpeg.size()), 0);

    size_t size = 0;
    uint8_t* data = jpeg2yuv_get_data(conv.get(), &size);
    ASSERT_NE(data, nullptr);
    // Six bytes of "FRAME\n", then 4:2:0 planes: 414720 luma bytes and two chroma planes of
    // 103680, 622086 in all. The stream header is not part of this buffer.
    ASSERT_EQ(size, 6u + 720 * 576 * 3 / 2);
    EXPECT_EQ(std::memcmp(data, "FRAME\n", 6), 0);
    // Full-range JFIF values of the colour, not rescaled: Y 98, Cb 89, Cr 200.
    const uint8_t* y = data + 6;
    const uint8_t* u = y + 720 * 576;
    const uint8_t* v = u + 720 * 576 / 4;
    // Row 300, column 400 in luma is row 150, column 200 in the half-size chroma planes, whose
    // rows are 360 bytes. Chroma is what tells the ranges apart: rescaling would turn Cr 200 into
    // about 191, but Y 98 only into 100, still within the tolerance.
    EXPECT_NEAR(y[720 * 300 + 400], 98, 2);
    EXPECT_NEAR(u[360 * 150 + 200], 89, 2);
    EXPECT_NEAR(v[360 * 150 + 200], 200, 2);

    // A frame is handed out once. The odd start value shows that the refused second call leaves
    // the size untouched.
    size_t second = 12345;
    EXPECT_EQ(jpeg2yuv_get_data(conv.get(), &second), nullptr);
    EXPECT_EQ(second, 12345u);
}

TEST(Jpeg2Yuv, FfmpegStillMatchesFfmpegDecoding)
{
    // ffmpeg -f lavfi -i testsrc2=s=320x240 -frames:v 1 still.jpg; reference: ffmpeg's decoding of it.
    std::string still =
        media_test::make_media("still.jpg", {"-f", "lavfi", "-i", "testsrc2=s=320x240", "-frames:v", "1"});
    ASSERT_FALSE(still.empty());
    // yuvj420p is full-range planar 4:2:0, the layout and range the converter gives by default, so
    // the bytes can be compared directly once the frame marker is skipped.
    std::string ref =
        media_test::make_media("still.yuv", {"-i", still, "-f", "rawvideo", "-pix_fmt", "yuvj420p"});
    ASSERT_FALSE(ref.empty());
    std::vector<uint8_t> expected = read_file(ref);
    ASSERT_EQ(expected.size(), 320u * 240 * 3 / 2);

    Converter conv = make_converter();
    ASSERT_EQ(jpeg2yuv_init_by_file(conv.get(), still.c_str()), 0);
    ASSERT_EQ(jpeg2yuv_decode_file(conv.get(), still.c_str()), 0);
    size_t size = 0;
    uint8_t* data = jpeg2yuv_get_data(conv.get(), &size);
    ASSERT_EQ(size, 6 + expected.size());
    const size_t luma = 320 * 240;
    // Two decoders may round differently, so the mean error is bounded instead of asking for equal
    // bytes. The second check takes both chroma planes together: luma / 2 is 38400, twice 160 x
    // 120.
    EXPECT_LT(mean_abs_diff(data + 6, expected.data(), luma), 1.0);
    EXPECT_LT(mean_abs_diff(data + 6 + luma, expected.data() + luma, luma / 2), 3.0);
}

TEST(Jpeg2Yuv, GreyscaleHasNeutralChroma)
{
    std::vector<uint8_t> jpeg = solid_jpeg(64, 32, Kind::gray, {77});
    Converter conv = make_converter();
    ASSERT_EQ(jpeg2yuv_init(conv.get(), jpeg.data(), jpeg.size()), 0);
    EXPECT_EQ(conv->colorspace, 1);
    ASSERT_EQ(jpeg2yuv_decode(conv.get(), jpeg.data(), jpeg.size()), 0);
    size_t size = 0;
    uint8_t* data = jpeg2yuv_get_data(conv.get(), &size);
    ASSERT_EQ(size, 6u + 64 * 32 * 3 / 2);
    EXPECT_NEAR(data[6 + 64 * 10 + 10], 77, 1);
    // The file holds no chroma, so these 1024 bytes are filled in by the converter and must be
    // exactly 128. ASSERT stops at the first wrong one instead of reporting each.
    for (size_t i = 6 + 64 * 32; i < size; ++i)
        ASSERT_EQ(data[i], 128) << i;
}

TEST(Jpeg2Yuv, HeaderRefusals)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> jpeg;
        int expected;
        const char* message; // logged text, or null
    };
    std::vector<uint8_t> garbage(500, 0x5A);
    // Odd sizes are refused because 4:2:0 halves the picture both ways. The odd cases are odd in
    // one direction only, so each error code is reached by itself.
    const Case cases[] = {
        {"odd width", solid_jpeg(719, 576, Kind::rgb, {10, 20, 30}), JPEG2YUV_ERR_ODD_WIDTH,
         "The image width has to be a even number, rescale the image"},
        {"odd height", solid_jpeg(720, 575, Kind::rgb, {10, 20, 30}), JPEG2YUV_ERR_ODD_HEIGHT, nullptr},
        {"cmyk", solid_jpeg(16, 16, Kind::cmyk, {1, 2, 3, 4}), JPEG2YUV_ERR_COLORSPACE, nullptr},
        {"not a jpeg", garbage, JPEG2YUV_ERR_HEADER, nullptr},
        {"empty", {}, JPEG2YUV_ERR_HEADER, nullptr},
    };
    for (const Case& c : cases) {
        // A new capture and converter for each case, so neither a message nor a state left by the
        // case before can decide this one.
        Capture capture;
        Converter conv = make_converter();
        // data() of an empty vector may be null. A valid pointer with length 0 makes this a test
        // of the empty length, not of a null pointer.
        const uint8_t* bytes = c.jpeg.empty() ? garbage.data() : c.jpeg.data();
        EXPECT_EQ(jpeg2yuv_init(conv.get(), bytes, c.jpeg.size()), c.expected) << c.name;
        if (c.message) {
            EXPECT_TRUE(capture.saw(c.message)) << c.name;
        }
    }
}

TEST(Jpeg2Yuv, InterlacedWithUnknownInterleavingIsRefused)
{
    std::vector<uint8_t> jpeg = solid_jpeg(16, 16, Kind::rgb, {1, 2, 3});
    Converter conv = make_converter();
    conv->interleave = -1;
    EXPECT_EQ(jpeg2yuv_init(conv.get(), jpeg.data(), jpeg.size()), JPEG2YUV_ERR_INTERLEAVE);
    // The same interleave value is accepted once the picture is progressive, so it counts only for
    // interlaced modes. It also shows that a refused init leaves the converter usable.
    conv->interlace = Y4M_ILACE_NONE;
    EXPECT_EQ(jpeg2yuv_init(conv.get(), jpeg.data(), jpeg.size()), 0);
}

// Damaged data that libjpeg still decodes gives a whole frame (grey where the data is missing),
// never an error or the end of the process; data that breaks the decoder gives an error.
TEST(Jpeg2Yuv, DamagedJpegStillGivesAFrame)
{
    const std::vector<uint8_t> good = solid_jpeg(320, 240, Kind::rgb, {200, 60, 30});
    // n must not exceed the size of the good file, as the copy runs from its start without a
    // check.
    auto truncated = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    std::vector<uint8_t> marker_inside = good;
    marker_inside[good.size() / 2] = 0xFF;
    marker_inside[good.size() / 2 + 1] = 0xD9; // an end-of-image marker in the middle of the scan
    Converter reference = make_converter();
    ASSERT_EQ(jpeg2yuv_init(reference.get(), good.data(), good.size()), 0);
    ASSERT_EQ(jpeg2yuv_decode(reference.get(), good.data(), good.size()), 0);
    size_t good_size = 0;
    const uint8_t* good_frame = jpeg2yuv_get_data(reference.get(), &good_size);
    ASSERT_EQ(good_size, 6u + 320 * 240 * 3 / 2);
    const uint8_t good_top_luma = good_frame[6];
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    const Case cases[] = {
        {"half", truncated(good.size() / 2)},
        {"all but the end marker and a little", truncated(good.size() - 40)},
        {"marker inside the scan", marker_inside},
        {"the header alone", truncated(700)},
    };
    for (const Case& c : cases) {
        Converter conv = make_converter();
        // The header step sees the intact file, so only the decode step meets the damage and the
        // expected frame size is known.
        ASSERT_EQ(jpeg2yuv_init(conv.get(), good.data(), good.size()), 0);
        ASSERT_EQ(jpeg2yuv_decode(conv.get(), c.data.data(), c.data.size()), 0) << c.name;
        size_t size = 0;
        const uint8_t* frame = jpeg2yuv_get_data(conv.get(), &size);
        ASSERT_NE(frame, nullptr) << c.name;
        EXPECT_EQ(size, good_size) << c.name;
        // The top left sample is compared only when more than a third of the file's length is
        // there. For shorter input just the return code and the frame size are checked.
        if (c.data.size() > good.size() / 3) {
            EXPECT_NEAR(frame[6], good_top_luma, 2) << c.name;
        }
    }
    // Not a JPEG past its header: the decoder stops with an error.
    std::vector<uint8_t> garbage(good.size(), 0x5A);
    Converter conv = make_converter();
    ASSERT_EQ(jpeg2yuv_init(conv.get(), good.data(), good.size()), 0);
    EXPECT_EQ(jpeg2yuv_decode(conv.get(), garbage.data(), garbage.size()), JPEG2YUV_ERR_CORRUPT);
    size_t size = 0;
    // A failed decode leaves no frame to fetch.
    EXPECT_EQ(jpeg2yuv_get_data(conv.get(), &size), nullptr);
}

TEST(Jpeg2Yuv, DecodeNeedsTheHeaderStepsPicture)
{
    std::vector<uint8_t> small = solid_jpeg(32, 32, Kind::rgb, {1, 2, 3});
    std::vector<uint8_t> large = solid_jpeg(64, 64, Kind::rgb, {1, 2, 3});
    Converter conv = make_converter();
    // Without a header step there is no picture size to match, so even a good JPEG is refused.
    // Below, 64 x 64 is refused after a header of 32 x 32.
    EXPECT_EQ(jpeg2yuv_decode(conv.get(), small.data(), small.size()), JPEG2YUV_ERR_MISMATCH);
    ASSERT_EQ(jpeg2yuv_init(conv.get(), small.data(), small.size()), 0);
    EXPECT_EQ(jpeg2yuv_decode(conv.get(), large.data(), large.size()), JPEG2YUV_ERR_MISMATCH);
}

// A FIFO no writer opens and a device are not files: refused at once, as a missing file.
TEST(Jpeg2Yuv, FileErrors)
{
    std::string missing = media_test::temp_dir() + "/missing.jpg";
    std::string empty = write_file("empty.jpg", {});
    std::string fifo = media_test::temp_dir() + "/pipe.jpg";
    // mkfifo fails if the name exists, so the path must be free when the test starts.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Converter conv = make_converter();
    for (std::string const& path : {missing, fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        // Opening a FIFO for reading normally blocks until a writer comes. The watch covers both
        // calls, so a wait in either is reported as a failure. /dev/zero would never come to an
        // end if it were read.
        testsupport::FifoWatch watch({fifo}, std::chrono::seconds(60));
        EXPECT_EQ(jpeg2yuv_init_by_file(conv.get(), path.c_str()), -1);
        EXPECT_EQ(jpeg2yuv_decode_file(conv.get(), path.c_str()), -1);
        EXPECT_FALSE(watch.Released()) << "waited for the FIFO";
    }
    // An empty regular file gets past the -1 refusal. Decoding has its own code for it, while init
    // gives the same header error as an empty buffer.
    EXPECT_EQ(jpeg2yuv_decode_file(conv.get(), empty.c_str()), -3);
    EXPECT_EQ(jpeg2yuv_init_by_file(conv.get(), empty.c_str()), JPEG2YUV_ERR_HEADER);
}

// One JPEG per field, one after the other: the rows are interleaved and rescaled to video range.
TEST(Jpeg2Yuv, SeparateFieldsAreInterleavedAndRescaled)
{
    // Each field has 16 rows of one grey, and the two greys lie far apart, so a row from the wrong
    // field is plain to see.
    std::vector<uint8_t> first = solid_jpeg(32, 16, Kind::gray, {200});
    std::vector<uint8_t> second = solid_jpeg(32, 16, Kind::gray, {50});
    std::vector<uint8_t> both = first;
    both.insert(both.end(), second.begin(), second.end());
    // The factors are 219/255 and 224/255, which bring 0..255 to 16..235 for luma and 16..240 for
    // chroma. The cast drops the fraction: 200 gives 187.76, so 187. Neutral chroma stays at 128.
    const int y_first = int(200 * 0.85882354f + 16.0f);  // 187
    const int y_second = int(50 * 0.85882354f + 16.0f);  // 58
    const int c_neutral = int(128 * 0.8784314f + 16.0f); // 128
    for (int interlace : {Y4M_ILACE_TOP_FIRST, Y4M_ILACE_BOTTOM_FIRST}) {
        Converter conv = make_converter();
        conv->interleave = 0;
        conv->interlace = interlace;
        // Init reads only the first field's JPEG, yet the height it reports is the full frame's: 2
        // x 16 = 32.
        ASSERT_EQ(jpeg2yuv_init(conv.get(), first.data(), first.size()), 0);
        EXPECT_EQ(jpeg2yuv_get_height(conv.get()), 32);
        ASSERT_EQ(jpeg2yuv_decode(conv.get(), both.data(), both.size()), 0);
        size_t size = 0;
        uint8_t* data = jpeg2yuv_get_data(conv.get(), &size);
        ASSERT_EQ(size, 6u + 32 * 32 * 3 / 2);
        const uint8_t* y = data + 6;
        // The first JPEG fills the even rows when the top field comes first and the odd rows
        // otherwise. Top first gives 187 in row 0 and 58 in row 1, bottom first the reverse. Rows
        // 30 and 31 show that the pattern holds to the end.
        const int top = interlace == Y4M_ILACE_TOP_FIRST ? y_first : y_second;
        const int bottom = interlace == Y4M_ILACE_TOP_FIRST ? y_second : y_first;
        EXPECT_NEAR(y[0 * 32 + 5], top, 1);
        EXPECT_NEAR(y[1 * 32 + 5], bottom, 1);
        EXPECT_NEAR(y[30 * 32 + 5], top, 1);
        EXPECT_NEAR(y[31 * 32 + 5], bottom, 1);
        EXPECT_EQ(data[size - 1], c_neutral);
    }
    // Only one field present.
    Converter conv = make_converter();
    conv->interleave = 0;
    ASSERT_EQ(jpeg2yuv_init(conv.get(), first.data(), first.size()), 0);
    // Init accepts a single field. The missing second one is noticed only while decoding.
    EXPECT_EQ(jpeg2yuv_decode(conv.get(), first.data(), first.size()), JPEG2YUV_ERR_CORRUPT);
    // No field order for a progressive mode: the logic error.
    conv->interlace = Y4M_ILACE_MIXED;
    // The mode was changed after init, so decode looks at the field's current value.
    EXPECT_EQ(jpeg2yuv_decode(conv.get(), both.data(), both.size()), JPEG2YUV_ERR_LOGIC);
}

TEST(Jpeg2Yuv, OutputBufferGrowsByTheMissingBytes)
{
    Converter conv = make_converter();
    const char piece[] = "0123456789";
    // The write callback is called directly and needs no init. The capacity grows to exactly what
    // is needed, 4 and then 4 + 6 = 10, and the bytes already written must survive the growth.
    ASSERT_EQ(y4m_write_frame_func(piece, 4, conv.get()), 0);
    EXPECT_EQ(conv->out_capacity, 4u);
    ASSERT_EQ(y4m_write_frame_func(piece + 4, 6, conv.get()), 0);
    EXPECT_EQ(conv->out_capacity, 10u);
    size_t size = 0;
    uint8_t* data = jpeg2yuv_get_data(conv.get(), &size);
    ASSERT_EQ(size, 10u);
    EXPECT_EQ(std::memcmp(data, piece, 10), 0);
    // After get_data the buffer is reused from its start.
    ASSERT_EQ(y4m_write_frame_func(piece, 3, conv.get()), 0);
    EXPECT_EQ(conv->out_capacity, 10u);
}

TEST(LogShim, LevelsReachTheHandler)
{
    Capture capture;
    lg_debug("d%d", 1);
    lg_info("i%s", "2");
    lg_warn("w");
    lg_error("e");
    // lg_log passes its level on as given, even one outside the 1 to 4 of the named calls. The
    // handler receives the finished text, not the format.
    lg_log(7, "x%c", 'y');
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "d1"}, {2, "i2"}, {3, "w"}, {4, "e"}, {7, "xy"}};
    EXPECT_EQ(g_messages, expected);
}

TEST(LogShim, LongMessagesAreCutAndTheDefaultHandlerIsSilent)
{
    std::string long_text(1500, 'a');
    {
        Capture capture;
        lg_info("%s", long_text.c_str());
        ASSERT_EQ(g_messages.size(), 1u);
        // The last 477 of the 1500 characters are dropped, not sent as a second message.
        EXPECT_EQ(g_messages[0].second, long_text.substr(0, 1023));
    }
    // Capture has ended here, so the earlier handler is back. Routing sends the library's messages
    // through the shim too, and both streams must then stay empty.
    lg_route_mjpeg_log();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    lg_error("%s", long_text.c_str());
    mjpeg_error("from the library");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(LogShim, SetHandlerGivesThePreviousOne)
{
    lg_handler_t original = lg_set_handler(record_message);
    // Each call returns the handler it replaces, so the checks also restore the original for later
    // tests.
    EXPECT_EQ(lg_set_handler(original), record_message);
    EXPECT_EQ(lg_set_handler(original), original);
}

TEST(LogShim, LibraryMessagesArePassedOn)
{
    lg_route_mjpeg_log();
    Capture capture;
    mjpeg_debug("library debug");
    mjpeg_warn("library warning");
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[0], std::make_pair(1, std::string("library debug")));
    EXPECT_EQ(g_messages[1], std::make_pair(3, std::string("library warning")));
}

TEST(LogShim, DefaultHandlerSetUp)
{
    // The first result is ignored because it depends on what ran before. After that each call
    // returns the level set by the one before: verbosity 1 stood for level 2, verbosity 0 for
    // level 3.
    default_handler_verbosity(1);
    EXPECT_EQ(default_handler_verbosity(0), 2);
    EXPECT_EQ(default_handler_verbosity(1), 3);
    EXPECT_EQ(default_handler_identifier("/usr/bin/a-very-long-program-name"), 0);
    EXPECT_EQ(default_handler_identifier(nullptr), 0);
}

TEST(LogShimDeathTest, ErrorExitEndsWithStatusOne)
{
    // The statement runs in a child process, so its exit does not end the test run.
    EXPECT_EXIT(lg_error_exit1("fatal %d", 3), testing::ExitedWithCode(1), "");
}
