// The converter's segment rules as pure functions: times, cut points, segment command lines, and
// the picture scan and buffer model over a stream written here byte by byte.
#include "ctt_args.h"
#include "ctt_split.h"
#include "ctt_stream.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace
{

using namespace ctt;

TEST(CttSplit, ParsesFfmpegTimes)
{
    const std::pair<const char*, std::optional<long long>> cases[] = {
        {"90", 90'000'000},
        {"1.5", 1'500'000},
        {"00:00:01", 1'000'000},
        {"01:30", 90'000'000},
        {"01:02:05.25", 3'725'250'000},
        {"0.000001", 1},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"1.5s", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"0.0000001", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseTimeMicroseconds(text), expected) << text;
    EXPECT_EQ(formatMicroseconds(3'003'000), "3.003000");
    EXPECT_EQ(formatMicroseconds(-40'000), "-0.040000");
}

TEST(CttSplit, CutsWholeGroupsAndKeepsShortOnesWhole)
{
    const FrameGrid ntsc = *frameGrid("30000/1001");
    const FrameGrid pal = *frameGrid("25");
    EXPECT_FALSE(frameGrid("24"));
    EXPECT_EQ(ntsc.gopFrames, 18);
    EXPECT_EQ(pal.gopFrames, 15);

    // Each segment but the last of whole groups of pictures, the last to the end. 40 s NTSC in 8:
    // 1198 frames, 66 whole groups of 18, 9 (162 frames) each. 60 s PAL in 8: 100 groups of 15,
    // 13 (195 frames) each.
    const struct {
        const FrameGrid& grid;
        long long durationUs;
        long long segmentFrames;
    } cases[] = {{ntsc, 40'000'000, 162}, {pal, 60'000'000, 195}};
    for (const auto& c : cases) {
        std::vector<Segment> cut = cutSegments(c.grid, c.durationUs, 20'000'000, 8);
        ASSERT_EQ(cut.size(), 8u);
        for (size_t i = 0; i < cut.size(); ++i) {
            EXPECT_EQ(cut[i].firstFrame, static_cast<long long>(i) * c.segmentFrames);
            EXPECT_EQ(cut[i].frames, i + 1 < cut.size() ? c.segmentFrames : 0);
        }
    }
    // Fewer segments where there are fewer groups than asked: 3.5 s PAL holds 5.
    EXPECT_EQ(cutSegments(pal, 3'500'000, 1'000'000, 8).size(), 5u);
    EXPECT_EQ(cutSegments(pal, 1'100'000, 1'000'000, 8).size(), 1u);
    // At or below the threshold, or one segment asked: one pass.
    EXPECT_EQ(cutSegments(pal, 20'000'000, 20'000'000, 8).size(), 1u);
    EXPECT_EQ(cutSegments(pal, 60'000'000, 20'000'000, 1).size(), 1u);
}

std::string joined(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& word : list)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

TEST(CttSplit, SegmentCommandsSeekBeforeAndKeepTheirFrames)
{
    std::vector<std::string> args = {"-y",    "-i",  "in.mp4", "-f",      "mpeg1video", "-b", "6291456",
                                     "-r",    "25",  "-s",     "720x576", "t.m2v",      "-f", "ac3",
                                     "t.ac3", "-ss", "10",     "-t",      "30",         "-@"};
    std::optional<FfmpegPlan> plan = translate(args, nullptr);
    ASSERT_TRUE(plan);
    const FfmpegOutput& video = plan->files[0];
    const FrameGrid grid = *frameGrid("25");

    // The first segment seeks as one pass does; its frames are counted.
    std::string first =
        joined(segmentCommand(*plan, video, grid, {0, 250}, 10'000'000, 30'000'000, 900000, 7));
    EXPECT_NE(first.find("-progress pipe:1 -filter_threads 1 -threads 1 -ss 10 -i file:in.mp4 -threads 1 -timecode 00:00:00:00 -frames:v 250 "),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("-vf fps=25,scale=720:576 "), std::string::npos) << first;
    EXPECT_NE(first.find("-rc_init_occupancy 1080000 "), std::string::npos) << first; // the stream's own
    EXPECT_TRUE(first.ends_with("-f mpeg2video pipe:7")) << first;

    // The last seeks 2 s (50 frames) early, drops those, and ends where the clip ends: with the
    // clip's last frame.
    std::string last =
        joined(segmentCommand(*plan, video, grid, {500, 0}, 10'000'000, 30'000'000, 900000, 8));
    EXPECT_NE(
        last.find(
            "-ss 28.000000 -t 12.000000 -i file:in.mp4 -threads 1 -timecode 00:00:20:00 -frames:v 250 -map"),
        std::string::npos)
        << last;
    EXPECT_NE(last.find("-bufsize 1835008 -rc_init_occupancy 900000 -g"), std::string::npos) << last;
    EXPECT_NE(last.find("-vf fps=25,trim=start_pts=50,setpts=PTS-50,scale=720:576 "), std::string::npos)
        << last;
    // Without a clip length, the source's end is the last segment's.
    std::string open =
        joined(segmentCommand(*plan, video, grid, {500, 0}, 10'000'000, std::nullopt, 900000, 8));
    EXPECT_EQ(open.find("-frames:v"), std::string::npos) << open;

    // A group that begins off a whole second: the lead-in starts on one, at least 2 s before.
    std::string off =
        joined(segmentCommand(*plan, video, grid, {195, 195}, 10'000'000, 30'000'000, 900000, 9));
    EXPECT_NE(off.find("-ss 15.000000 -i file:in.mp4 -threads 1 -timecode 00:00:07:20 -frames:v 195 "),
              std::string::npos)
        << off;
    EXPECT_NE(off.find("-vf fps=25,trim=start_pts=70,setpts=PTS-70,scale=720:576 "), std::string::npos)
        << off;

    // The last segment's run also makes the sound, over the whole clip, from a second input.
    std::string sound =
        joined(segmentCommand(*plan, video, grid, {500, 0}, 10'000'000, 30'000'000, 900000, 8, true));
    EXPECT_NE(sound.find("-ss 28.000000 -t 12.000000 -i file:in.mp4 -ss 10 -t 30 -i file:in.mp4 -threads 1 "),
              std::string::npos)
        << sound;
    EXPECT_TRUE(sound.ends_with(" pipe:8 -map 1:a:0 -c:a ac3 -ac 2 -ar 48000 "
                                "-af aresample=48000:async=1:first_pts=0 -max_muxing_queue_size 4096 -f ac3 file:t.ac3"))
        << sound;
}

TEST(CttSplit, KeyFrameCutsKeepTheLongestSegmentShort)
{
    constexpr long long s = 1'000'000;
    const struct {
        std::vector<long long> keys;
        long long duration;
        int count;
        std::vector<long long> cuts;
    } cases[] = {
        // Key frames every 8.34 s over 60 s, eight segments: a cut at each.
        {{0, 8'341'667, 16'683'333, 25'025'000, 33'366'667, 41'708'333, 50'050'000, 58'391'667},
         60 * s,
         8,
         {8'341'667, 16'683'333, 25'025'000, 33'366'667, 41'708'333, 50'050'000, 58'391'667}},
        // Every second over 10 s in three: none longer than 4 s.
        {{0, 1 * s, 2 * s, 3 * s, 4 * s, 5 * s, 6 * s, 7 * s, 8 * s, 9 * s}, 10 * s, 3, {4 * s, 8 * s}},
        // Fewer key frames than segments, and one far from the middle: the best they give.
        {{0, 9 * s}, 10 * s, 4, {9 * s}},
        // Only the first key frame, or one segment asked: no cut.
        {{0}, 10 * s, 4, {}},
        {{0, 5 * s}, 10 * s, 1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyFrameCuts(c.keys, c.duration, c.count), c.cuts) << c.duration << " " << c.count;
    EXPECT_EQ(wholeMicrosecondFrames(*frameGrid("25")), 1);
    EXPECT_EQ(wholeMicrosecondFrames(*frameGrid("30000/1001")), 3);
}

TEST(CttSplit, KeyFrameSegmentSeeksToItsKeyFrame)
{
    std::vector<std::string> args = {"-y", "-i", "in.mkv", "-f", "mpeg1video", "-r", "29.9", "t.m2v", "-ss", "10"};
    std::optional<FfmpegPlan> plan = translate(args, nullptr);
    ASSERT_TRUE(plan);
    const FrameGrid grid = *frameGrid("30000/1001");
    // Frame 301 shows the key frame; time 0 is frame 300 (10.010 s after the clip start). The seek
    // aims 0.3 s past it. The segment begins with the next group of 18, at frame 306: the frames
    // before are decoded and dropped.
    Segment segment{306, 0, KeyFrameStart{20'320'000, 300}};
    std::string last = joined(segmentCommand(*plan, plan->files[0], grid, segment, 10'000'000, std::nullopt, 900000, 5));
    EXPECT_NE(last.find("-itsoffset 0.310000 -ss 20.320000 -i file:in.mkv "), std::string::npos) << last;
    EXPECT_NE(last.find("-vf fps=30000/1001,trim=start_pts=6,setpts=PTS-6,scale="), std::string::npos)
        << last;
    EXPECT_EQ(last.find("-force_key_frames"), std::string::npos) << last;
}

// A stream of pictures of the given payload sizes: a sequence header and GOP before the first,
// a GOP before every third, each picture one slice, and a sequence end.
std::string stream(const std::vector<int>& payloads)
{
    std::string bytes;
    auto code = [&](unsigned char c, int payload) {
        bytes += std::string("\0\0\1", 3) + static_cast<char>(c) + std::string(payload, '\x55');
    };
    for (size_t i = 0; i < payloads.size(); ++i) {
        if (i == 0) code(0xB3, 8);
        if (i % 3 == 0) code(0xB8, 4);
        code(0x00, 4);
        code(0x01, payloads[i]);
    }
    code(0xB7, 0);
    return bytes;
}

int memoryFile(const std::string& bytes)
{
    int fd = memfd_create("stream", MFD_CLOEXEC);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    return fd;
}

TEST(CttStream, ScansPicturesJoinsAndModelsTheBuffer)
{
    std::string a = stream({100, 20, 20, 100}), b = stream({50, 10});
    int fa = memoryFile(a), fb = memoryFile(b), out = memoryFile("");
    std::optional<StreamPictures> pa = scanPictures(fa), pb = scanPictures(fb);
    ASSERT_TRUE(pa && pb);
    // Picture 0 carries the sequence header (12) and GOP (8): 20 + picture (8) + slice (104).
    EXPECT_EQ(pa->sizesBytes, (std::vector<long long>{20 + 8 + 104, 8 + 24, 8 + 24, 8 + 8 + 104 + 4}));
    EXPECT_TRUE(pa->endsWithSequenceEnd);

    ASSERT_EQ(joinStreams({fa, fb}, {*pa, *pb}, out), 0);
    std::string joinedBytes(a.size() + b.size() - 4, '\0');
    ASSERT_EQ(pread(out, joinedBytes.data(), joinedBytes.size() + 1, 0),
              static_cast<ssize_t>(joinedBytes.size()));
    EXPECT_EQ(joinedBytes, a.substr(0, a.size() - 4) + b);
    std::optional<StreamPictures> whole = scanPictures(out);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->sizesBytes.size(), 6u);

    // 1000 bits of buffer filled 300 bits a picture: 8 bytes leave room, 100 bytes do not.
    const VbvModel model{1000, 300};
    VbvRun run = vbvRun({8, 8}, model, 500);
    EXPECT_FALSE(run.underflow);
    EXPECT_DOUBLE_EQ(run.endBits, 500 - 64 + 300 - 64 + 300);
    run = vbvRun({8, 100, 8}, model, 500);
    EXPECT_TRUE(run.underflow);
    EXPECT_DOUBLE_EQ(run.endBits, 300 - 64 + 300);
    for (int fd : {fa, fb, out})
        close(fd);
}

} // namespace
