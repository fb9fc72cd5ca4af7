#include "dvdMenuMpegCreate.h"

#include "dvdGenProgress.h"
#include "dvd_limits.h"

#include "ximage.h"

#include "menusource/av_input.h"
#include "menusource/yuvwriter.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{

constexpr int kDefaultSeconds = 5;
constexpr int kMaxFrameSide = 4096; // pixels; a menu canvas is 720 wide
constexpr uint8_t kBlackLuma = 16;  // video-range black
constexpr uint8_t kNeutralChroma = 128;
constexpr long long kEncoderKbits = dvd::kMenuVideoBitsPerSecond / 1000; // menu video bit rate, kbit/s
constexpr int kEncoderFormat = 3;              // generic MPEG-2
constexpr double kMenuShownAspect = 4.0 / 3.0; // the menu encoder marks every menu video 4:3

// Halving truncates toward zero, as the window rounding has always done.
int roundUpEven(int v)
{
    return (v + 1) / 2 * 2;
}

int roundDownEven(int v)
{
    return v / 2 * 2;
}

// Threads drawing thumbnails, counted across the pages made side by side: a page's own thread
// counts while it makes its frames, a helper only while it draws. Helpers start no draw once the
// count reaches the online cores.
class CoreCount
{
  public:
    bool TryTake()
    {
        if (m_busy.fetch_add(1) < m_cores) return true;
        m_busy.fetch_sub(1);
        return false;
    }
    void Take() { m_busy.fetch_add(1); }
    void Give() { m_busy.fetch_sub(1); }

  private:
    int const m_cores = static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    std::atomic<int> m_busy{0};
};

CoreCount g_drawingThreads;

// The helpers of one page: Run draws sources 0 to n - 1 of one frame, handing some to the helpers
// while cores are free and drawing the rest on the calling thread.
class SourceDrawers
{
  public:
    explicit SourceDrawers(size_t helpers)
    {
        g_drawingThreads.Take();
        for (size_t i = 0; i < helpers; ++i)
            m_threads.emplace_back([this] { Help(); });
    }
    ~SourceDrawers()
    {
        {
            std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_work.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
        g_drawingThreads.Give();
    }
    SourceDrawers(SourceDrawers const&) = delete;
    SourceDrawers& operator=(SourceDrawers const&) = delete;

    void Run(size_t n, std::function<void(size_t)> const& draw)
    {
        std::unique_lock lock(m_lock);
        m_draw = &draw;
        m_next = 0;
        m_count = n;
        m_left = n;
        ++m_round;
        lock.unlock();
        m_work.notify_all();
        lock.lock();
        while (m_next < m_count) {
            size_t const i = m_next++;
            lock.unlock();
            draw(i);
            lock.lock();
            --m_left;
        }
        m_done.wait(lock, [this] { return m_left == 0; });
        m_draw = nullptr;
    }

  private:
    void Help()
    {
        std::unique_lock lock(m_lock);
        unsigned long seen = 0;
        for (;;) {
            m_work.wait(lock, [&] { return m_stop || m_round != seen; });
            if (m_stop) return;
            seen = m_round;
            while (m_next < m_count && g_drawingThreads.TryTake()) {
                size_t const i = m_next++;
                std::function<void(size_t)> const& draw = *m_draw;
                lock.unlock();
                draw(i);
                g_drawingThreads.Give();
                lock.lock();
                if (--m_left == 0) m_done.notify_one();
            }
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_lock;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::function<void(size_t)> const* m_draw = nullptr;
    size_t m_next = 0;
    size_t m_count = 0;
    size_t m_left = 0; // draws of this round not finished
    unsigned long m_round = 0;
    bool m_stop = false;
};

// Whether no two sources write the same part of the frame.
bool ApartInFrame(std::vector<av_input_s*> const& sources)
{
    struct Rect {
        int x0, y0, x1, y1;
    };
    std::vector<Rect> rects;
    for (av_input_s* source : sources) {
        Rect r{};
        if (av_input_drawn_rect(source, &r.x0, &r.y0, &r.x1, &r.y1)) rects.push_back(r);
    }
    for (size_t a = 0; a < rects.size(); ++a)
        for (size_t b = a + 1; b < rects.size(); ++b)
            if (rects[a].x0 < rects[b].x1 && rects[b].x0 < rects[a].x1 && rects[a].y0 < rects[b].y1 &&
                rects[b].y0 < rects[a].y1)
                return false;
    return true;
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
                                 int secondsToMove, int (*interrupted)(void*), void* opaque)
{
    if (!file) return;
    av_input_s* video = video_input_open_file(file, interrupted, opaque);
    if (!video) return;
    video->user = startSecond;
    const int x = roundUpEven(left);
    const int y = roundUpEven(top);
    video->set_position(video, m_width, m_height, x, y, roundDownEven(right) - x, roundDownEven(bottom) - y);
    // As the titles and the title list show it: its own shape, upright, with black bars.
    video_fit_window(video, kMenuShownAspect * m_height / m_width);
    if (startSecond != 0 && video->set_seek) video->set_seek(video, startSecond);
    m_sources.push_back({video, secondsToMove});
}

int dvdMenuMpegCreate::FrameCount(int seconds, y4m_ratio_t frameRate)
{
    if (frameRate.n <= 0 || frameRate.d <= 0 || seconds < 0) return 0;
    const int64_t end = static_cast<int64_t>(frameRate.n) * seconds + 1;
    return static_cast<int>((end + frameRate.d - 1) / frameRate.d);
}

int64_t dvdMenuMpegCreate::HeldFrames(int64_t written, uint64_t milliseconds, y4m_ratio_t frameRate)
{
    if (frameRate.n <= 0 || frameRate.d <= 0 || milliseconds == 0) return 0;
    constexpr int64_t kMsPerSecond = 1000;
    // ceil((numerator x milliseconds / 1000 + 1) / denominator), in whole numbers.
    const int64_t end = static_cast<int64_t>(frameRate.n) * static_cast<int64_t>(milliseconds) + kMsPerSecond;
    const int64_t per = static_cast<int64_t>(frameRate.d) * kMsPerSecond;
    const int64_t needed = (end + per - 1) / per;
    return needed > written ? needed - written : 0;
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

    // A menu of 0 seconds is a still (kStillSeconds).
    const bool still = m_seconds <= 0;
    const int64_t seconds = still ? kStillSeconds : m_seconds;
    const int64_t num = m_rateNum;
    const int64_t den = m_rateDen;
    const double total = static_cast<double>(seconds) * num * den;
    const int64_t end = num * seconds + 1;
    bool written = true;
    int64_t frames = 0;
    // Thumbnails that do not overlap are drawn side by side; overlapping ones in their order.
    std::vector<av_input_s*> inputs;
    for (Source const& source : m_sources)
        inputs.push_back(source.input);
    SourceDrawers drawers(ApartInFrame(inputs) && inputs.size() > 1 ? inputs.size() - 1 : 0);
    std::vector<av_input_s*> drawing;
    auto draw = [&](size_t i) { drawing[i]->draw_picture(drawing[i], &m_frame); };
    for (int64_t t = 0; t < end && !aborted(); t += den) {
        drawing.clear();
        for (Source& source : m_sources)
            if (still ? t == 0 : t <= static_cast<int64_t>(source.secondsToMove) * num + 1)
                drawing.push_back(source.input);
        drawers.Run(drawing.size(), draw); // without helpers, in their order on this thread
        if (pictures.PutFrame(m_frame.data[0], m_frame.data[1], m_frame.data[2]) != 0) {
            written = false;
            break;
        }
        ++frames;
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

    std::string command =
        CommandLine("\"%s/dvdencoder\" \"%s\" -b %lld -f %d -o \"%s\"", QuotedPath(toolsFolder).c_str(),
                    QuotedPath(yuvPath).c_str(), kEncoderKbits, kEncoderFormat, QuotedPath(outPath).c_str());
    // The encoder repeats the last picture: the file keeps only the menu's own frames.
    const int64_t held = HeldFrames(frames, m_leastMs, y4m_ratio_t{m_rateNum, m_rateDen});
    if (held > 0) command += CommandLine(" -hold %lld", static_cast<long long>(held));
    return RunCommand(command);
}
