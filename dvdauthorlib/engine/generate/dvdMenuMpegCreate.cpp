#include "dvdMenuMpegCreate.h"

#include "dvdGenProgress.h"

#include "ximage.h"

#include "menusource/av_input.h"
#include "menusource/yuvwriter.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>

namespace
{

constexpr int kDefaultSeconds = 5;
constexpr int kMaxFrameSide = 4096; // pixels; a menu canvas is 720 wide
constexpr uint8_t kBlackLuma = 16;  // video-range black
constexpr uint8_t kNeutralChroma = 128;
constexpr int kEncoderKbits = 3000;  // menu video bit rate, kbit/s
constexpr int kStillMenuSeconds = 1; // length of the video of a still menu
constexpr int kEncoderFormat = 3;    // generic MPEG-2

// Halving truncates toward zero, as the window rounding has always done.
int roundUpEven(int v)
{
    return (v + 1) / 2 * 2;
}

int roundDownEven(int v)
{
    return v / 2 * 2;
}

} // namespace

dvdMenuMpegCreate::dvdMenuMpegCreate() : dvdAuthorHelpBaseClass(), m_seconds(kDefaultSeconds) {}

dvdMenuMpegCreate::~dvdMenuMpegCreate()
{
    StopChild();
    for (Source& source : m_sources)
        source.input->close(source.input);
    m_sources.clear();
}

int dvdMenuMpegCreate::Open(int width, int height, int seconds, y4m_ratio_t frameRate)
{
    if (width < 2 || height < 2 || width > kMaxFrameSide || height > kMaxFrameSide || width % 2 ||
        height % 2 || seconds < 0 || frameRate.n <= 0 || frameRate.d <= 0)
        return -1;
    m_width = width;
    m_height = height;
    m_seconds = seconds;
    m_rateNum = frameRate.n;
    m_rateDen = frameRate.d;
    const size_t luma = static_cast<size_t>(width) * height;
    const size_t chroma = luma / 4;
    m_frameBlock.assign(luma + 2 * chroma, kNeutralChroma);
    std::fill(m_frameBlock.begin(), m_frameBlock.begin() + static_cast<long>(luma), kBlackLuma);
    m_frame = {};
    m_frame.data[0] = m_frameBlock.data();
    m_frame.data[1] = m_frame.data[0] + luma;
    m_frame.data[2] = m_frame.data[1] + chroma;
    m_frame.linesize[0] = width;
    m_frame.linesize[1] = width / 2;
    m_frame.linesize[2] = width / 2;
    return 0;
}

void dvdMenuMpegCreate::AddImage(CxImage* picture, int left, int top, int right, int bottom)
{
    if (!picture || !m_frame.data[0]) return;
    uint8_t* jpeg = nullptr;
    long size = 0;
    if (!picture->Encode(jpeg, size, CXIMAGE_FORMAT_JPG)) return;
    av_input_s* still = jpeg_open_data(jpeg, static_cast<size_t>(size));
    free(jpeg);
    if (!still) return;
    const int width = right >= 1 ? right - left : right;
    const int height = bottom >= 1 ? bottom - top : bottom;
    if (still->set_position(still, m_width, m_height, left, top, width, height))
        still->draw_picture(still, &m_frame);
    still->close(still);
}

void dvdMenuMpegCreate::AddVideo(char const* file, int left, int top, int right, int bottom, int startSecond,
                                 int secondsToMove)
{
    if (!file) return;
    av_input_s* video = video_input_open_file(file);
    if (!video) return;
    video->user = startSecond;
    const int x = roundUpEven(left);
    const int y = roundUpEven(top);
    video->set_position(video, m_width, m_height, x, y, roundDownEven(right) - x, roundDownEven(bottom) - y);
    if (startSecond != 0 && video->set_seek) video->set_seek(video, startSecond);
    m_sources.push_back({video, secondsToMove});
}

int dvdMenuMpegCreate::FrameCount(int seconds, y4m_ratio_t frameRate)
{
    if (frameRate.n <= 0 || frameRate.d <= 0 || seconds < 0) return 0;
    const int64_t end = static_cast<int64_t>(frameRate.n) * seconds + 1;
    return static_cast<int>((end + frameRate.d - 1) / frameRate.d);
}

int dvdMenuMpegCreate::Generate(char const* toolsFolder, char const* yuvPath, char const* outPath,
                                dvdProgressFunc progress, CGenProgress* context,
                                std::atomic<int> const* abortFlag, std::vector<TitleFile*> const&)
{
    auto aborted = [abortFlag] { return abortFlag && abortFlag->load(std::memory_order_relaxed) != 0; };
    if (!m_frame.data[0]) {
        printf("dvdMenuMpegCreate::Generate error!\n");
        return 0;
    }

    y4m_stream_info_t stream;
    y4m_init_stream_info(&stream);
    y4m_si_set_width(&stream, m_width);
    y4m_si_set_height(&stream, m_height);
    y4m_si_set_framerate(&stream, y4m_ratio_t{m_rateNum, m_rateDen});
    y4m_si_set_interlace(&stream, Y4M_ILACE_TOP_FIRST);
    y4m_si_set_sampleaspect(&stream, y4m_ratio_t{4, 3});
    YuvWriter pictures; // its own output: pages are made side by side
    const int started = pictures.Start(&stream, yuvPath);
    y4m_fini_stream_info(&stream);
    if (started != 0) {
        printf("dvdMenuMpegCreate::Generate error!\n");
        fflush(stdout);
        return 0;
    }

    // A menu of 0 seconds is a still: a second of one unchanging picture (a single frame is
    // more than the muxer can carry), which the menu's program chain loops.
    const bool still = m_seconds <= 0;
    const int64_t seconds = still ? kStillMenuSeconds : m_seconds;
    const int64_t num = m_rateNum;
    const int64_t den = m_rateDen;
    const double total = static_cast<double>(seconds) * num * den;
    const int64_t end = num * seconds + 1;
    bool written = true;
    for (int64_t t = 0; t < end && !aborted(); t += den) {
        for (Source& source : m_sources)
            if (still ? t == 0 : t <= static_cast<int64_t>(source.secondsToMove) * num + 1)
                source.input->draw_picture(source.input, &m_frame);
        if (pictures.PutFrame(m_frame.data[0], m_frame.data[1], m_frame.data[2]) != 0) {
            written = false;
            break;
        }
        if (progress)
            progress(static_cast<int>(static_cast<double>(t) * kFullPercent * den / total), context);
    }
    if (pictures.End() != 0) written = false;
    if (aborted()) return 0;
    if (!written) {
        // A short YUV4MPEG2 file would give a short menu: refuse it.
        printf("dvdMenuMpegCreate::Generate error!\n");
        fflush(stdout);
        return 0;
    }

    return RunCommand(CommandLine("\"%s/dvdencoder\" \"%s\" -b %d -f %d -o \"%s\"",
                                  QuotedPath(toolsFolder).c_str(), QuotedPath(yuvPath).c_str(), kEncoderKbits,
                                  kEncoderFormat, QuotedPath(outPath).c_str()));
}
