/*
 * Checks how the converter's command line is built and how its output becomes progress. The
 * picture fitting is tested directly through calResize; the other tests call Start with a fake
 * "ctt" in a temporary folder, wait with WaitEnd, and only then read the arguments the fake was
 * given or the percentages reported. Command lines are compared both as the text echoed on
 * standard error and as the separate arguments that arrive. The progress tests let the fake print
 * time lines and collect what the callback receives, once under the usual locale and once under a
 * German one.
 */
#include "ChildProcess.h"
#include "MediaConvertor.h"
#include "myStrings.h"

#include "fake_tools.h"

#include <gtest/gtest.h>

#include <mutex>

using Args = std::vector<std::string>;

namespace
{

// These are 10, 6 and 3 times 1024 * 1024. The command lines below expect -qscale 2, 3 and 5 for
// them, and 1 for a bitrate that is none of the three.
constexpr unsigned kHigh = 10485760, kMedium = 6291456, kLow = 3145728; // the quality levels

av_info_s Media(int width, int height, int audioStreams = 1, uint64_t durationUs = 0)
{
    // The braces zero the remaining fields, so the pixel shape is 0:0 and the rotation 0 unless a
    // test sets them.
    av_info_s info{};
    info.v_width = width;
    info.v_height = height;
    info.video_number = 1;
    info.audio_number = audioStreams;
    info.duration = durationUs;
    return info;
}

// Letterbox shrinks one side and pads it, Pan and Scan enlarges one side and cuts it. For
// 1920x1080 in a 4:3 frame of 720x576 the picture gets 576 * (4/3) / (16/9) = 432 rows and two
// bars of 72, or 720 * (16/9) / (4/3) = 960 columns with 120 cut at each side. Sizes, bars and
// cuts are even numbers that add up to the frame: 674 columns leave 46, split 24 and 22 because 23
// is odd.
TEST(MediaConvertor, calResizeFitsTheSourceIntoTheFrame)
{
    struct Case {
        // The small letters are the DVD frame, the capitals the source picture as stored, before
        // any turn.
        int w, h, W, H;
        VIDEO_ZOOM_MODE zoom;
        // Not 0 means that the frame is shown as 16:9, otherwise as 4:3. The pixel size stays the
        // same, so the same source can need bars in one and none in the other.
        unsigned wide;
        // Compared to the letter, with the space at each end. Those spaces are the doubled ones in
        // the command lines further down.
        char const* expected;
        int sarNum = 0, sarDen = 0; // pixel shape; 0 as an old record without one: square
        // In degrees. 90 and 270 swap the sides, so 1920x1080 counts as 1080x1920 and gets 304
        // columns.
        int rotation = 0;
    } const cases[] = {
        {720, 576, 1920, 1080, VIDEO_ZOOM_LETTERBOX, 0, " -s 720x432 -padtop 72 -padbottom 72 "},
        // Pan and Scan keeps the middle in the frame's shape: 1440 of 1920 columns, 360 of 480 rows.
        {720, 576, 1920, 1080, VIDEO_ZOOM_PANSCAN, 0, " -s 960x576 -cropleft 120 -cropright 120 "},
        {720, 576, 720, 576, VIDEO_ZOOM_LETTERBOX, 0, " -s 674x576 -padleft 24 -padright 22 "},
        {720, 480, 640, 480, VIDEO_ZOOM_LETTERBOX, 1, " -s 540x480 -padleft 90 -padright 90 "},
        {720, 480, 640, 480, VIDEO_ZOOM_PANSCAN, 1, " -s 720x640 -croptop 80 -cropbottom 80 "},
        {720, 576, 640, 480, VIDEO_ZOOM_PANSCAN, 1, " -s 720x768 -croptop 96 -cropbottom 96 "},
        {720, 480, 1920, 1080, VIDEO_ZOOM_PANSCAN, 0, " -s 960x480 -cropleft 120 -cropright 120 "},
        {720, 576, 1280, 720, VIDEO_ZOOM_LETTERBOX, 1, " -s 720x576 "},
        {720, 576, 1280, 720, VIDEO_ZOOM_PANSCAN, 1, " -s 720x576 "},
        {720, 576, 1920, 1080, VIDEO_ZOOM_FULLSCREEN, 0, " -s 720x576 "},
        {720, 576, 1920, 1080, VIDEO_ZOOM_PADCROP, 0, " -s 720x576 "},
        {720, 576, 1920, 1080, VIDEO_ZOOM_NONE, 0, " -s 720x576 "},
        // Within 0.02 of 4:3: no bars.
        {720, 576, 645, 480, VIDEO_ZOOM_LETTERBOX, 0, " -s 720x576 "},
        {720, 576, 645, 480, VIDEO_ZOOM_PANSCAN, 0, " -s 720x576 "},
        // Just wider than 4:3: 15 rows missing, 17.45 target rows, split 10 and 8.
        {720, 576, 660, 480, VIDEO_ZOOM_LETTERBOX, 0, " -s 720x558 -padtop 10 -padbottom 8 "},
        // Just wider than 4:3: 13.5 target columns to cut, split 8 and 6.
        {720, 576, 326, 240, VIDEO_ZOOM_PANSCAN, 0, " -s 734x576 -cropleft 8 -cropright 6 "},
        // A record without a picture size cannot be fitted.
        {720, 576, 0, 0, VIDEO_ZOOM_LETTERBOX, 0, " -s 720x576 "},
        {720, 576, 1920, 0, VIDEO_ZOOM_PANSCAN, 0, " -s 720x576 "},
        // Anamorphic 16:9 PAL (pixels 64:45) fills a 16:9 frame and is letterboxed in 4:3; 4:3 PAL
        // (16:15) fills a 4:3 frame.
        {720, 576, 720, 576, VIDEO_ZOOM_LETTERBOX, 1, " -s 720x576 ", 64, 45},
        {720, 576, 720, 576, VIDEO_ZOOM_LETTERBOX, 0, " -s 720x432 -padtop 72 -padbottom 72 ", 64, 45},
        {720, 576, 720, 576, VIDEO_ZOOM_LETTERBOX, 0, " -s 720x576 ", 16, 15},
        {720, 576, 720, 576, VIDEO_ZOOM_LETTERBOX, 0, " -s 674x576 -padleft 24 -padright 22 ", 1, 1},
        // A phone video stored landscape and turned a quarter stands upright: pillarboxed, or cut
        // at top and bottom; half a turn keeps the shape.
        {720, 576, 1920, 1080, VIDEO_ZOOM_LETTERBOX, 0, " -s 304x576 -padleft 208 -padright 208 ", 1, 1, 90},
        {720, 576, 1920, 1080, VIDEO_ZOOM_LETTERBOX, 0, " -s 304x576 -padleft 208 -padright 208 ", 1, 1, 270},
        {720, 576, 1920, 1080, VIDEO_ZOOM_PANSCAN, 0, " -s 720x1366 -croptop 396 -cropbottom 394 ", 1, 1, 90},
        {720, 576, 1920, 1080, VIDEO_ZOOM_LETTERBOX, 0, " -s 720x432 -padtop 72 -padbottom 72 ", 1, 1, 180},
        // A picture of a few rows or columns keeps one macroblock inside its bars, and is scaled no
        // wider than 4096 to be cut; a single pixel is framed like any square picture.
        {720, 576, 4098, 2, VIDEO_ZOOM_LETTERBOX, 0, " -s 720x16 -padtop 280 -padbottom 280 "},
        {720, 576, 2, 4098, VIDEO_ZOOM_LETTERBOX, 0, " -s 16x576 -padleft 352 -padright 352 "},
        {720, 576, 4098, 2, VIDEO_ZOOM_PANSCAN, 0, " -s 4096x576 -cropleft 1688 -cropright 1688 "},
        {720, 576, 1, 1, VIDEO_ZOOM_LETTERBOX, 0, " -s 540x576 -padleft 90 -padright 90 "},
        {720, 576, 1, 1, VIDEO_ZOOM_PANSCAN, 0, " -s 720x768 -croptop 96 -cropbottom 96 "},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.W << "x" << c.H << " zoom " << c.zoom << " wide " << c.wide << " sar " << c.sarNum
                     << ":" << c.sarDen << " turned " << c.rotation);
        av_info_s info = Media(c.W, c.H);
        info.v_sar_num = c.sarNum;
        info.v_sar_den = c.sarDen;
        info.v_rotation = c.rotation;
        // Starts with text in it, to show that calResize replaces the content and does not append.
        mstring out("old");
        MediaConvertor::calResize(c.w, c.h, &info, c.zoom, c.wide, &out);
        EXPECT_STREQ(out.c_str(), c.expected);
    }
    mstring out;
    // Without a record there is no shape to fit, so the picture fills the frame even though
    // letterbox is asked for.
    MediaConvertor::calResize(720, 480, nullptr, VIDEO_ZOOM_LETTERBOX, 0, &out);
    EXPECT_STREQ(out.c_str(), " -s 720x480 ");
}

struct ConvertCase {
    char const* name;
    // In the cases 0 goes with 25 pictures a second and 576 rows, 1 with 29.9 and 480 rows.
    // Another value, here 7, gives 25 with 480 rows.
    int videoFormat;
    // When false, Start gets a null record and the info field is ignored.
    bool withInfo;
    av_info_s info;
    VIDEO_ZOOM_MODE zoom;
    unsigned bitrate;
    unsigned wide;
    // In seconds of the source. Start prints the first as a clock time and the difference as the
    // length: 3725 and 3785 become 01:02:05 and 60.
    unsigned clipStart, clipEnd;
    char const* middle; // the command line between the source and the video output
    char const* tail;   // after the video output, with A standing for the audio output
};

TEST(MediaConvertor, BuildsTheWholeCommandLine)
{
    // The audio output appears only where the record has a sound stream, so the silent source and
    // the missing record have none. An end equal to the start, 0 and 0 or 42 and 42, means no
    // clip: neither -ss nor -t is written.
    ConvertCase const cases[] = {
        {"PAL letterbox with sound", 0, true, Media(1920, 1080), VIDEO_ZOOM_LETTERBOX, kHigh, 0, 0, 0,
         "-f mpeg1video -vcodec mpeg2video -b 10485760 -r 25  -s 720x432 -padtop 72 -padbottom 72  -aspect "
         "4:3 "
         "-qmin 1 -qmax 31 -qscale 2 ",
         "-f ac3 -ac 2 -r 25 -ar 48000 -ab 128k \"A\" -@"},
        {"NTSC wide pan and scan, silent, clipped", 1, true, Media(640, 480, 0), VIDEO_ZOOM_PANSCAN, kMedium,
         1, 3725, 3785,
         "-f mpeg1video -vcodec mpeg2video -b 6291456 -r 29.9  -s 720x640 -croptop 80 -cropbottom 80  "
         "-aspect 16:9 "
         "-qmin 1 -qmax 31 -qscale 3 ",
         " -ss \"01:02:05\" -t \"60\" -@"},
        {"full screen ignores the picture size", 0, true, Media(1920, 1080), VIDEO_ZOOM_FULLSCREEN, kLow, 0,
         0, 0,
         "-f mpeg1video -vcodec mpeg2video -b 3145728 -r 25  -s 720x576  -aspect 4:3 -qmin 1 -qmax 31 "
         "-qscale 5 ",
         "-f ac3 -ac 2 -r 25 -ar 48000 -ab 128k \"A\" -@"},
        {"no media record, other standard, other bitrate",
         7,
         false,
         {},
         VIDEO_ZOOM_LETTERBOX,
         9000,
         0,
         10,
         20,
         "-f mpeg1video -vcodec mpeg2video -b 9000 -r 25  -s 720x480  -aspect 4:3 -qmin 1 -qmax 31 -qscale "
         "1 ",
         " -ss \"00:00:10\" -t \"10\" -@"},
        {"clip end equal to the start", 0, true, Media(720, 576), VIDEO_ZOOM_FULLSCREEN, kLow, 0, 42, 42,
         "-f mpeg1video -vcodec mpeg2video -b 3145728 -r 25  -s 720x576  -aspect 4:3 -qmin 1 -qmax 31 "
         "-qscale 5 ",
         "-f ac3 -ac 2 -r 25 -ar 48000 -ab 128k \"A\" -@"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTools tools;
        tools.Write("ctt");
        std::string const r = tools.Root();
        // A space and quotes in the source name test the quoting: the echoed line must show the
        // quotes escaped, while the tool must receive the plain name.
        std::string const source = r + "/in \"x\".avi", video = r + "/t.vob.m2v", audio = r + "/t.vob.ac3";
        MediaConvertor convertor(nullptr, nullptr);
        // Standard error is captured around Start alone, as the command line is echoed there. It
        // is fetched before the result is checked, so a failing ASSERT cannot leave the capture
        // running.
        testing::internal::CaptureStderr();
        int const started = convertor.Start(tools.Folder().c_str(), source.c_str(), video.c_str(),
                                            audio.c_str(), c.videoFormat, c.withInfo ? &c.info : nullptr,
                                            c.zoom, c.bitrate, c.wide, 1, 31, c.clipStart, c.clipEnd);
        std::string const echoed = testing::internal::GetCapturedStderr();
        ASSERT_EQ(started, 1);
        // The arguments are read only after the tool has ended; earlier it might not have written
        // them down yet.
        convertor.WaitEnd(nullptr);
        EXPECT_TRUE(convertor.IsSucceed());
        std::string tail = c.tail;
        // Puts the real audio path in place of the letter between the quotes. Tails without sound
        // lack the mark and stay as they are.
        if (auto at = tail.find("\"A\""); at != std::string::npos) tail.replace(at + 1, 1, audio);
        EXPECT_EQ(echoed, KVXEscapeWord(tools.Folder()) + "/ctt -y -i \"" + r + "/in \\\"x\\\".avi\" " +
                              c.middle + "\"" + video + "\" " + tail + "\n\n");
        Args const args = tools.Args("ctt");
        // Stops here if too few arguments came, since args[2] would otherwise be read past the
        // end. The source is third, after -y and -i.
        ASSERT_GE(args.size(), 4u);
        EXPECT_EQ(args[2], source);
        EXPECT_EQ(args.back(), "-@");
    }
}

// Looks at what the tool receives instead of the echoed text: the quotes are gone and the doubled
// spaces leave no empty arguments. The quantiser limits 2 and 9 differ from the 1 and 31 used
// elsewhere, to show that they are passed on.
TEST(MediaConvertor, ArgumentsOfAClippedConversion)
{
    FakeTools tools;
    tools.Write("ctt");
    av_info_s const info = Media(1920, 1080);
    MediaConvertor convertor(nullptr, nullptr);
    ASSERT_EQ(convertor.Start(tools.Folder().c_str(), "in.mkv", "o.m2v", "o.ac3", 0, &info,
                              VIDEO_ZOOM_PANSCAN, kHigh, 0, 2, 9, 3725, 3785),
              1);
    convertor.WaitEnd(nullptr);
    EXPECT_EQ(tools.Args("ctt"),
              (Args{"-y",    "-i",         "in.mkv",  "-f",       "mpeg1video", "-vcodec", "mpeg2video",
                    "-b",    "10485760",   "-r",      "25",       "-s",         "960x576", "-cropleft",
                    "120",   "-cropright", "120",     "-aspect",  "4:3",        "-qmin",   "2",
                    "-qmax", "9",          "-qscale", "2",        "o.m2v",      "-f",      "ac3",
                    "-ac",   "2",          "-r",      "25",       "-ar",        "48000",   "-ab",
                    "128k",  "o.ac3",      "-ss",     "01:02:05", "-t",         "60",      "-@"}));
}

// An end of 40 before a start of 50 makes Start return 0 without running the tool, unlike an end
// equal to the start, which converts the whole source.
TEST(MediaConvertor, ClipEndingBeforeItsStartIsRefused)
{
    FakeTools tools;
    tools.Write("ctt");
    MediaConvertor convertor(nullptr, nullptr);
    EXPECT_EQ(convertor.Start(tools.Folder().c_str(), "in", "v", "a", 0, nullptr, VIDEO_ZOOM_LETTERBOX, kLow,
                              0, 1, 31, 50, 40),
              0);
    EXPECT_FALSE(convertor.IsSucceed());
    EXPECT_FALSE(tools.Ran("ctt"));
}

TEST(MediaConvertor, TotalSecondsComeFromTheDurationUnlessSet)
{
    FakeTools tools;
    tools.Write("ctt");
    // One microsecond short of 62 seconds: the total is cut to 61, not rounded up.
    av_info_s const info = Media(720, 576, 1, 61999999);
    MediaConvertor whole(nullptr, nullptr);
    ASSERT_EQ(whole.Start(tools.Folder().c_str(), "in", "v", "a", 0, &info, VIDEO_ZOOM_FULLSCREEN, kLow, 0, 1,
                          31, 0, 0),
              1);
    whole.WaitEnd(nullptr);
    EXPECT_EQ(whole.GetTotalSeconds(), 61u);
    EXPECT_EQ(whole.GetMediaInfo().duration, 61999999u);

    MediaConvertor range(nullptr, nullptr);
    // Set before Start, this total wins over both the 61 seconds of the record and the 10 seconds
    // of the clip. A caller can thus measure progress against a length of its own.
    range.SetTotalSeconds(500);
    ASSERT_EQ(range.Start(tools.Folder().c_str(), "in", "v", "a", 0, &info, VIDEO_ZOOM_FULLSCREEN, kLow, 0, 1,
                          31, 10, 20),
              1);
    range.WaitEnd(nullptr);
    EXPECT_EQ(range.GetTotalSeconds(), 500u);
}

// ---- progress ---------------------------------------------------------------------------------

struct ProgressLog {
    // Guards the values in case the callback arrives on another thread than the test's.
    std::mutex lock;
    std::vector<int> values;
};

void RecordProgress(int percent, CGenProgress* context)
{
    // The context is really a ProgressLog, cast to the type the callback asks for and cast back
    // here. It must not be used as a CGenProgress on the way.
    auto* log = reinterpret_cast<ProgressLog*>(context);
    std::lock_guard<std::mutex> g(log->lock);
    log->values.push_back(percent);
}

// Runs a fake converter whose shell commands are the given output, and returns the percentages in
// the order they were reported. No record is passed, so the total can only come from
// SetTotalSeconds.
std::vector<int> RunFakeConverter(char const* output, unsigned totalSeconds)
{
    FakeTools tools;
    tools.Write("ctt", output);
    ProgressLog log;
    MediaConvertor convertor(RecordProgress, reinterpret_cast<CGenProgress*>(&log));
    convertor.SetTotalSeconds(totalSeconds);
    EXPECT_EQ(convertor.Start(tools.Folder().c_str(), "in", "v", "a", 0, nullptr, VIDEO_ZOOM_LETTERBOX, kLow,
                              0, 1, 31, 0, 0),
              1);
    // Waits for the end before the log is returned, so that late lines are not missed.
    convertor.WaitEnd(nullptr);
    EXPECT_TRUE(convertor.IsSucceed());
    return log.values;
}

// Takes an unused pointer so that WithGermanNumbers can call it as well.
void CheckProgress(void*)
{
    // Lines that are not time lines, or whose number does not read, are skipped; values above 100
    // are passed on; the time on standard error is not read.
    char const* const output = "echo '|Time>>> 12.5'\n"
                               "echo 'Time>>> 20'\n"
                               "echo '|Time>>> abc'\n"
                               "echo '|Time>>>13'\n"
                               "echo '|Time>>> 0.4999'\n"
                               "echo '|Time>>> 49.99'\n"
                               "echo '|Time>>> 60 s'\n"
                               "echo '|Time>>> 30' >&2\n"
                               "echo '|Time>>> inf'\n"
                               "printf '|Time>>> 1e1\\r|Time>>> 25\\r\\n'\n";
    // Of 50 seconds, 12.5 gives 25, 0.4999 gives 0, 49.99 gives 99 (cut down from 99.98) and 60
    // gives 120. The last two, 10 written as 1e1 and 25, give 20 and 50 and show that a carriage
    // return ends a line too. Skipped are the line without the bar, the one without a space before
    // the number, "abc" and "inf"; reading standard error would have added a 60.
    EXPECT_EQ(RunFakeConverter(output, 50), (std::vector<int>{25, 0, 99, 120, 20, 50}));
}

TEST(MediaConvertor, TimeLinesBecomePercentages)
{
    CheckProgress(nullptr);
    // A total of 0 would mean dividing by zero, so no callback is made at all.
    EXPECT_TRUE(RunFakeConverter("echo '|Time>>> 12.5'", 0).empty()); // no total, no percentage
}

// German numbers have a comma for the decimal point, so a reader that follows the locale would
// stop at the point and take 12.5 as 12, giving 24 instead of 25. Where no such locale can be made
// the test is skipped, not failed.
TEST(MediaConvertor, TimeLinesReadUnderAGermanLocale)
{
    if (!WithGermanNumbers(CheckProgress, nullptr)) GTEST_SKIP() << "no German locale could be made";
}

} // namespace
