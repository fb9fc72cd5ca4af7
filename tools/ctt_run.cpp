#include "ctt_run.h"

#include "ctt_movie.h"
#include "ctt_range.h"
#include "ctt_split.h"
#include "ctt_stream.h"
#include "dvd_limits.h"
#include "toolcommon.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

#include "fields/av_fields.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace ctt
{
namespace
{

constexpr const char* kTool = "ctt";
// Containers whose seeks land exactly where asked (an index, or cues): the first of each family
// as ffprobe names them.
constexpr const char* kExactSeekFormats[] = {"mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm", "avi"};
// Raw video streams: any time their parser gives a picture is counted, not the source's (with
// B-pictures it starts a picture late), so they are read from their first picture.
constexpr const char* kRawVideoFormats[] = {"h264", "hevc", "mpegvideo", "m4v", "vc1", "cavsvideo"};
// The buffer fullness, in parts of the whole, that the encoder of a segment after the first
// assumes at its first frame, before it is known what the segment before leaves.
constexpr double kSegmentStartFullness = 0.5;
constexpr size_t kReadBytes = 4096;
// How far before a range's start the first try to read it from a key frame seeks; each further
// try seeks twice as far back.
constexpr long long kFirstSeekBackUs = 1'000'000;

// "|Time>>> SECONDS" lines that never go backwards within a pass. A pass that codes again what
// was coded starts back where it begins, so that the progress shown is that of the work under way.
class ProgressPrinter
{
  public:
    explicit ProgressPrinter(bool enabled) : m_enabled(enabled) {}
    void show(long long microseconds)
    {
        if (!m_enabled || microseconds < m_shownUs) return;
        m_shownUs = microseconds;
        m_furthestUs = std::max(m_furthestUs, microseconds);
        print(microseconds);
    }
    // A new pass over the video from fromUs: shown at once, the pass's lines follow from there.
    void restart(long long fromUs)
    {
        if (!m_enabled) return;
        m_shownUs = fromUs;
        print(fromUs);
    }
    // Something was shown: a further pass over the same video is coding again.
    bool shownAny() const { return m_shownUs > 0; }
    // The passes coding again are over: the furthest any pass reached.
    void showFurthest()
    {
        if (m_furthestUs > m_shownUs) show(m_furthestUs);
    }

  private:
    static void print(long long microseconds)
    {
        std::string line = timeLine(microseconds) + "\n";
        fwrite(line.data(), 1, line.size(), stdout);
        fflush(stdout);
    }
    bool m_enabled;
    long long m_shownUs = 0;
    long long m_furthestUs = 0;
};

// ffmpeg's own lines of an output it could not write to its end: it says so, and still exits 0.
constexpr std::string_view kLostWriteLines[] = {"Error writing trailer of ", "Error closing file "};

// A child ffmpeg, the read end of its -progress pipe (-1 when it has none) and that of its
// standard error, which passes through here.
struct Job {
    pid_t pid = -1;
    int progressFd = -1;
    std::string pending; // progress text after the last complete line
    long long doneUs = 0;
    long long capUs = LLONG_MAX; // progress beyond this is other outputs' (the sound's)
    int errorFd = -1;
    std::string errors;     // its standard error after the last complete line
    bool lostWrite = false; // it said that an output was not written to its end
};

// Starts argv with its standard output into a new progress pipe when withProgress, and its
// standard error into a pipe of its own; extraFd (when not -1) is left open in the child alone.
bool startJob(const std::vector<std::string>& argv, bool withProgress, int extraFd, Job* job)
{
    int pipeFds[2] = {-1, -1}, errorFds[2] = {-1, -1};
    ChildStreams streams;
    if ((withProgress && pipe2(pipeFds, O_CLOEXEC) != 0) || pipe2(errorFds, O_CLOEXEC) != 0) {
        tools::report(kTool, "cannot make a pipe");
        for (int fd : {pipeFds[0], pipeFds[1]})
            if (fd >= 0) close(fd);
        return false;
    }
    streams.out = pipeFds[1];
    streams.err = errorFds[1];
    if (extraFd >= 0) fcntl(extraFd, F_SETFD, 0);
    job->pid = tools::spawnChild(argv, streams);
    if (extraFd >= 0) fcntl(extraFd, F_SETFD, FD_CLOEXEC);
    for (int fd : {pipeFds[1], errorFds[1]})
        if (fd >= 0) close(fd);
    job->progressFd = pipeFds[0];
    job->errorFd = errorFds[0];
    if (job->pid < 0) {
        for (int* fd : {&job->progressFd, &job->errorFd})
            if (*fd >= 0) close(*fd);
        job->progressFd = job->errorFd = -1;
    }
    return job->pid >= 0;
}

// Passes one line of the job's standard error on to ours, noting a write ffmpeg lost.
void passErrorLine(Job& job, std::string_view line)
{
    // Its progress may share the line, up to a carriage return.
    size_t const progressEnd = line.find_last_of('\r');
    std::string_view const last = progressEnd == std::string_view::npos ? line : line.substr(progressEnd + 1);
    for (std::string_view lost : kLostWriteLines)
        job.lostWrite = job.lostWrite || last.starts_with(lost);
    tools::passLine(line);
}

// Reads what the job's standard error holds and passes its complete lines on; false at its end,
// after the rest was passed on too.
bool readErrors(Job& job)
{
    char buffer[kReadBytes];
    ssize_t got = read(job.errorFd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (got > 0) job.errors.append(buffer, static_cast<size_t>(got));
    size_t start = 0;
    for (size_t end; (end = job.errors.find('\n', start)) != std::string::npos; start = end + 1)
        passErrorLine(job, std::string_view(job.errors).substr(start, end - start));
    job.errors.erase(0, start);
    if (got > 0) return true;
    if (!job.errors.empty()) passErrorLine(job, job.errors);
    job.errors.clear();
    return false;
}

// Reads what the job's pipe holds; false at its end.
bool readProgress(Job& job)
{
    char buffer[kReadBytes];
    ssize_t got = read(job.progressFd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (got <= 0) return false;
    job.pending.append(buffer, static_cast<size_t>(got));
    size_t start = 0;
    for (size_t end; (end = job.pending.find_first_of("\r\n", start)) != std::string::npos; start = end + 1) {
        if (auto us = progressMicroseconds(std::string_view(job.pending).substr(start, end - start)))
            job.doneUs = std::min(*us, job.capUs);
    }
    job.pending.erase(0, start);
    return true;
}

void stopJobs(std::vector<Job>& jobs)
{
    for (Job& job : jobs) {
        if (job.pid > 0) {
            kill(job.pid, SIGKILL);
            tools::waitChild(job.pid);
            job.pid = -1;
        }
        for (int* fd : {&job.progressFd, &job.errorFd}) {
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
    }
}

// Runs the jobs to their end, showing baseUs and the sum of their progress. True when every one
// exited 0 and lost no write; at the first failure the others are stopped.
bool runJobs(std::vector<Job>& jobs, ProgressPrinter& progress, long long baseUs = 0)
{
    bool ok = true;
    while (ok) {
        std::vector<pollfd> fds;
        std::vector<Job*> owners;
        for (Job& job : jobs)
            for (int fd : {job.progressFd, job.errorFd})
                if (fd >= 0) {
                    fds.push_back({fd, POLLIN, 0});
                    owners.push_back(&job);
                }
        if (fds.empty()) break;
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            Job& job = *owners[i];
            bool const errors = fds[i].fd == job.errorFd;
            if (errors ? readErrors(job) : readProgress(job)) continue;
            close(fds[i].fd);
            (errors ? job.errorFd : job.progressFd) = -1;
            if (job.progressFd >= 0 || job.errorFd >= 0) continue;
            // Both pipes are at their end: ffmpeg has ended.
            int status = tools::waitChild(job.pid);
            job.pid = -1;
            if (status != 0 || job.lostWrite) ok = false;
        }
        long long sumUs = baseUs;
        for (const Job& job : jobs)
            sumUs += job.doneUs;
        if (ok) progress.show(sumUs);
    }
    for (Job& job : jobs) {
        if (!ok || job.pid < 0) continue;
        int status = tools::waitChild(job.pid);
        job.pid = -1;
        if (status != 0 || job.lostWrite) ok = false;
    }
    stopJobs(jobs);
    return ok;
}

bool outputsWritten(const FfmpegPlan& plan)
{
    // ffmpeg also succeeds when nothing could be decoded: an empty output is a failure. It is
    // named as the command line gave it, not where it is being written.
    for (const FfmpegOutput& file : plan.files) {
        if (!tools::isNonEmptyFile(file.path)) {
            tools::report(kTool, "nothing was written to " + file.shownPath);
            return false;
        }
    }
    return true;
}

long long positiveFromEnvironment(const char* name, long long fallback)
{
    const char* text = getenv(name);
    auto value = text ? tools::parseDecimalInteger(text) : std::nullopt;
    return value && *value > 0 ? *value : fallback;
}

// The buffer the muxer gives the video: the one ffmpeg's rate control keeps, filled at the
// DVD's peak rate.
VbvModel dvdBuffer(const FrameGrid& grid)
{
    const double fps = static_cast<double>(grid.framesPerStep) * 1e6 / grid.microsecondsPerStep;
    return {static_cast<double>(dvd::kVbvBufferBits), dvd::kVideoMaxRateBitsPerSecond / fps};
}

// How a video output's stream meets the DVD's buffer.
enum class VideoCheck {
    kept,     // it never empties the buffer and ends its sequence
    overRate, // it empties the buffer: the muxer would drop pictures, and with too many the title
    failed,   // it cannot be read or written; said
};

// Whether the video output's stream, at the fullness its encoder started from, never empties the
// DVD's buffer; a stream that keeps it gets its sequence end.
VideoCheck finishVideo(const FfmpegOutput& video)
{
    std::optional<FrameGrid> grid = frameGrid(video.frameRate);
    const int fd = open(video.path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    std::optional<StreamPictures> pictures = fd >= 0 ? scanPictures(fd) : std::nullopt;
    int error = 0;
    const bool keepsBuffer =
        grid && pictures &&
        !vbvRun(pictures->sizesBytes, dvdBuffer(*grid), static_cast<double>(video.startBufferBits)).underflow;
    if (keepsBuffer) error = endSequence(fd, *pictures);
    if (fd >= 0 && close(fd) != 0 && error == 0) error = errno;
    if (!grid || !pictures) {
        tools::report(kTool, "cannot read back " + video.shownPath);
        return VideoCheck::failed;
    }
    if (!keepsBuffer) return VideoCheck::overRate;
    if (error != 0) tools::report(kTool, "cannot write " + video.shownPath + ": " + strerror(error));
    return error == 0 ? VideoCheck::kept : VideoCheck::failed;
}

void reportOverRate(const FfmpegOutput& video)
{
    tools::report(kTool, "the video of " + video.shownPath + " exceeds the DVD's peak rate");
}

bool isRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Runs the plan in one pass, again at coarser coding levels while a video stream empties the DVD's
// buffer (from a source that can be read again).
int runOnePass(const FfmpegPlan& plan, ProgressPrinter& progress)
{
    for (int level = 0;; ++level) {
        if (progress.shownAny()) progress.restart(0);
        std::vector<std::string> argv = withCodingLevel(plan.argv, level);
        // A run again writes over what the one before wrote.
        if (level > 0 && !plan.overwrite) argv.insert(argv.begin() + plan.globalOptions.size(), "-y");
        if (const long long threads = positiveFromEnvironment(kThreadsVariable, 0); threads > 0) {
            const std::string count = tools::formatNumber(std::min(threads, 1000LL));
            argv.insert(argv.begin() + plan.globalOptions.size(),
                        {"-filter_threads", count, "-threads", count});
        }
        std::vector<Job> jobs(1);
        if (!startJob(argv, plan.reportProgress, -1, &jobs[0])) return tools::kExitFailure;
        if (!runJobs(jobs, progress)) {
            tools::report(kTool, "ffmpeg failed");
            return tools::kExitFailure;
        }
        if (!outputsWritten(plan)) return tools::kExitFailure;
        const FfmpegOutput* overRate = nullptr;
        for (const FfmpegOutput& file : plan.files) {
            if (!file.isVideo) continue;
            const VideoCheck check = finishVideo(file);
            if (check == VideoCheck::failed) return tools::kExitFailure;
            if (check == VideoCheck::overRate && !overRate) overRate = &file;
        }
        if (!overRate) return tools::kExitSuccess;
        if (level == kCoarsestCodingLevel || !isRegularFile(plan.input)) {
            reportOverRate(*overRate);
            return tools::kExitFailure;
        }
    }
}

// The source, opened in this process: a probe program would cost a start-up of its own on every
// conversion. It reads what the container tells, and seeks as ffmpeg's -ss does.
class Source
{
  public:
    ~Source() { avformat_close_input(&m_context); }
    bool open(const std::string& input)
    {
        av_log_set_level(AV_LOG_QUIET);
        // ffmpeg opens transport streams with every programme's table read.
        AVDictionary* options = nullptr;
        av_dict_set(&options, "scan_all_pmts", "1", 0);
        const int opened = avformat_open_input(&m_context, tools::asFileUrl(input).c_str(), nullptr, &options);
        av_dict_free(&options);
        if (opened != 0 || avformat_find_stream_info(m_context, nullptr) < 0) return false;
        formatName = m_context->iformat->name;
        if (m_context->start_time != AV_NOPTS_VALUE) startUs = m_context->start_time;
        for (unsigned i = 0; i < m_context->nb_streams; ++i) {
            AVStream* stream = m_context->streams[i];
            if (stream->codecpar->video_delay) m_seekEarlierUs = kDtsSeekHeuristicUs;
            if (video || stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
                (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
                continue;
            video = stream;
            if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
                durationUs = av_rescale_q(stream->duration, stream->time_base, kMicroseconds);
                if (stream->start_time != AV_NOPTS_VALUE)
                    videoOffsetUs = av_rescale_q(stream->start_time, stream->time_base, kMicroseconds) - startUs;
            }
        }
        if (m_context->iformat->flags & AVFMT_SEEK_TO_PTS) m_seekEarlierUs = 0;
        if (!durationUs && m_context->duration != AV_NOPTS_VALUE && m_context->duration > 0)
            durationUs = av_rescale(m_context->duration, 1'000'000, AV_TIME_BASE);
        return true;
    }

    // The key frames of the video that the container's index lists, in microseconds on the time
    // line of -ss; some demuxers read their index at the first seek.
    std::vector<long long> indexedKeyFrames()
    {
        std::vector<long long> keys;
        if (!video || !landing(0)) return keys;
        for (int i = 0, count = avformat_index_get_entries_count(video); i < count; ++i) {
            const AVIndexEntry* entry = avformat_index_get_entry(video, i);
            if (entry && (entry->flags & AVINDEX_KEYFRAME) && entry->timestamp != AV_NOPTS_VALUE)
                keys.push_back(av_rescale_q(entry->timestamp, video->time_base, kMicroseconds) - startUs);
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // Where ffmpeg's seek for "-ss seekUs" lands: the time of the first video packet it then
    // reads, in the video's time base, when that packet is a key frame.
    std::optional<int64_t> landing(long long seekUs)
    {
        const int64_t target = seekUs + startUs - m_seekEarlierUs;
        if (avformat_seek_file(m_context, -1, INT64_MIN, target, target, 0) < 0) return std::nullopt;
        AVPacket* packet = av_packet_alloc();
        std::optional<int64_t> pts;
        for (int read = 0; packet && read < kLandingPackets && av_read_frame(m_context, packet) >= 0; ++read) {
            const bool found = packet->stream_index == video->index;
            if (found && (packet->flags & AV_PKT_FLAG_KEY) && packet->pts != AV_NOPTS_VALUE) pts = packet->pts;
            av_packet_unref(packet);
            if (found) break;
        }
        av_packet_free(&packet);
        return pts;
    }

    // True when the video's first packets carry presentation times: raw streams carry none (or only
    // what their parser counts), and ffmpeg's seek cannot find a time in them.
    bool picturesTimed()
    {
        AVPacket* packet = av_packet_alloc();
        bool timed = false;
        int videoPackets = 0;
        for (int read = 0; packet && !timed && videoPackets < kTimedPackets && read < kLandingPackets &&
                           av_read_frame(m_context, packet) >= 0;
             ++read) {
            const bool found = packet->stream_index == video->index;
            timed = found && packet->pts != AV_NOPTS_VALUE;
            videoPackets += found ? 1 : 0;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        return timed;
    }

    // The time of the first video key frame that ffmpeg reads after its seek for "-ss seekUs", in
    // microseconds on the time line of -ss; nothing when the seek fails, or no key frame comes
    // before the pictures are decoded past latestUs.
    std::optional<long long> keyFrameAfterSeek(long long seekUs, long long latestUs)
    {
        const int64_t target = seekUs + startUs - m_seekEarlierUs;
        if (avformat_seek_file(m_context, -1, INT64_MIN, target, target, 0) < 0) return std::nullopt;
        AVPacket* packet = av_packet_alloc();
        std::optional<long long> keyUs;
        while (packet && !keyUs && av_read_frame(m_context, packet) >= 0) {
            const int64_t shown = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            const int64_t decoded = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            const bool isVideo = packet->stream_index == video->index;
            const bool past = isVideo && decoded != AV_NOPTS_VALUE && microseconds(decoded) > latestUs;
            if (isVideo && (packet->flags & AV_PKT_FLAG_KEY) && shown != AV_NOPTS_VALUE) keyUs = microseconds(shown);
            av_packet_unref(packet);
            if (past) break;
        }
        av_packet_free(&packet);
        return keyUs;
    }

    // The time of the first picture at or after startUs (on the time line of -ss, in whole
    // microseconds not after it), read after ffmpeg's seek for -ss startUs; nothing when the seek
    // fails or no picture follows.
    std::optional<long long> firstPictureFrom(long long startUs)
    {
        const int64_t target = startUs + this->startUs - m_seekEarlierUs;
        if (avformat_seek_file(m_context, -1, INT64_MIN, target, target, 0) < 0) return std::nullopt;
        AVPacket* packet = av_packet_alloc();
        std::optional<long long> firstUs;
        while (packet && av_read_frame(m_context, packet) >= 0) {
            const bool isVideo = packet->stream_index == video->index;
            const int64_t shown = packet->pts, decoded = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            av_packet_unref(packet);
            if (!isVideo) continue;
            // Pictures decoded from here on show no earlier than they are decoded.
            if (firstUs && decoded != AV_NOPTS_VALUE && microseconds(decoded) >= *firstUs) break;
            if (shown == AV_NOPTS_VALUE) continue;
            const long long shownUs = microsecondsDown(shown);
            if (shownUs >= startUs && (!firstUs || shownUs < *firstUs)) firstUs = shownUs;
        }
        av_packet_free(&packet);
        return firstUs;
    }

    // How the video is scanned; reads on in the file.
    SourceScan scan()
    {
        SourceScan scan;
        if (!video) return scan;
        AVRational film{0, 1};
        scan.fieldOrder = av_stream_scan(m_context, video->index, &film, &scan.ownOrder);
        scan.filmRateNum = film.num;
        scan.filmRateDen = film.den;
        const AVRational rate = av_stream_frame_rate(m_context, video->index);
        scan.frameRateNum = rate.num;
        scan.frameRateDen = rate.den;
        return scan;
    }

    // A duration the container read from its timestamps, not guessed from its bit rate.
    bool durationFromTimes() const { return m_context->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE; }

    // ffmpeg's seeks for -ss aim this much early where timestamps are decoding times and a stream
    // reorders its pictures.
    static constexpr int64_t kDtsSeekHeuristicUs = 3 * AV_TIME_BASE / 23;
    static constexpr AVRational kMicroseconds{1, 1'000'000};
    static constexpr int kLandingPackets = 1000; // read at most this many looking for the video
    static constexpr int kTimedPackets = 16;     // video packets that may come without their time
    int64_t seekEarlierUs() const { return m_seekEarlierUs; }

    std::string formatName;
    std::optional<long long> durationUs; // of the video stream where known, else of the file
    AVStream* video = nullptr;
    long long startUs = 0; // the file's first timestamp, which -ss counts from
    long long videoOffsetUs = 0; // where the video's duration starts on the time line of -ss

  private:
    // A time of the video's stream on the time line of -ss.
    long long microseconds(int64_t time) const { return av_rescale_q(time, video->time_base, kMicroseconds) - startUs; }
    long long microsecondsDown(int64_t time) const
    {
        return av_rescale_q_rnd(time, video->time_base, kMicroseconds, AV_ROUND_DOWN) - startUs;
    }

    AVFormatContext* m_context = nullptr;
    int64_t m_seekEarlierUs = 0;
};

// Segment files: created in a private folder next to the output and unlinked at once, so they
// vanish with the last descriptor whatever ends this process.
class SegmentFiles
{
  public:
    ~SegmentFiles()
    {
        for (int fd : fds)
            close(fd);
    }
    bool create(const std::string& outputPath, size_t count)
    {
        size_t slash = outputPath.rfind('/');
        std::string folder = (slash == std::string::npos ? std::string(".")
                                                         : outputPath.substr(0, std::max<size_t>(slash, 1))) +
                             "/.ctt-XXXXXX";
        if (!mkdtemp(folder.data())) return false;
        bool ok = true;
        for (size_t i = 0; i < count && ok; ++i) {
            std::string name = folder + "/" + tools::formatNumber(static_cast<long long>(i)) + ".m2v";
            int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ok = fd >= 0;
            if (ok) fds.push_back(fd);
            unlink(name.c_str());
        }
        rmdir(folder.c_str());
        return ok;
    }
    std::vector<int> fds;
};

struct SplitJob {
    const FfmpegOutput* video = nullptr;
    FrameGrid grid;
    std::vector<Segment> segments;
    long long startUs = 0;
    std::optional<long long> durationUs; // the clip length, when one was given
    long long lengthUs = 0;              // of the video to convert
};

// How many ffmpeg jobs of one conversion's video run side by side: one a core, at most
// kMaxSegments, or what the environment asks.
long long parallelJobs()
{
    const long long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    return std::min(positiveFromEnvironment(kSegmentsVariable, std::min<long long>(cores, kMaxSegments)), 1000LL);
}

// A picture's time (video time base) as ffmpeg's filters see it when its time line begins at
// originUs on the -ss time line.
int64_t shiftedPts(const Source& source, int64_t pts, long long originUs)
{
    return pts + av_rescale_q(-(originUs + source.startUs), Source::kMicroseconds, source.video->time_base);
}

// The frame, counted from originUs, at which that picture first shows, as the frame-rate filter
// rounds it.
long long frameOfPicture(const Source& source, const FrameGrid& grid, int64_t pts, long long originUs)
{
    const AVRational frame{static_cast<int>(grid.microsecondsPerStep),
                           static_cast<int>(grid.framesPerStep * 1'000'000)};
    return av_rescale_q_rnd(shiftedPts(source, pts, originUs), source.video->time_base, frame,
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

// The segment that begins at the key frame a seek for -ss seekUs lands on, when it lies after
// the frame `after` and its first frame can be told exactly.
std::optional<Segment> keyFrameSegment(Source& source, const SplitJob& job, long long seekUs, long long after)
{
    std::optional<int64_t> pts = source.landing(seekUs);
    if (!pts) return std::nullopt;
    const FrameGrid& grid = job.grid;
    const long long first = frameOfPicture(source, grid, *pts, job.startUs);
    if (first <= after) return std::nullopt;
    // Time 0 of the segment's ffmpeg: a whole microsecond at or just before the key frame, from
    // which the frame-rate filter counts the key frame's frame as one pass does. The segment
    // begins at the next group of pictures; the frames before it are decoded and dropped.
    const long long step = wholeMicrosecondFrames(grid);
    const long long groupStart = (first + grid.gopFrames - 1) / grid.gopFrames * grid.gopFrames;
    if (groupStart * grid.microsecondsPerStep / grid.framesPerStep >= job.lengthUs) return std::nullopt;
    for (long long origin = first - first % step; origin > after && origin >= first - 2 * step; origin -= step) {
        const long long originUs = job.startUs + origin * grid.microsecondsPerStep / grid.framesPerStep;
        if (shiftedPts(source, *pts, originUs) >= 0 && frameOfPicture(source, grid, *pts, originUs) == first - origin)
            return Segment{groupStart, 0, KeyFrameStart{seekUs, origin}};
    }
    return std::nullopt;
}

// Segments that begin at key frames of the source, as even as its key frames allow; nothing when
// they do not give two.
std::vector<Segment> keyFrameSegments(Source& source, const SplitJob& job, long long lengthUs, int count)
{
    // Each seek aims a little past its key frame (an index may list decoding times), never as
    // far as the next.
    constexpr long long kMaxSlackUs = 500'000;
    std::vector<long long> keys;
    for (long long key : source.indexedKeyFrames())
        if (key - job.startUs > 0 && key - job.startUs < lengthUs) keys.push_back(key - job.startUs);
    constexpr int kAttempts = 4; // a key frame whose seek lands elsewhere is left out
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::vector<long long> cuts = keyFrameCuts(keys, lengthUs, count);
        if (cuts.empty()) return {};
        std::vector<Segment> segments = {Segment{}};
        for (long long cut : cuts) {
            auto next = std::upper_bound(keys.begin(), keys.end(), cut);
            const long long slack = std::min(kMaxSlackUs, ((next == keys.end() ? lengthUs : *next) - cut) / 2);
            const long long seekUs = job.startUs + cut + slack + source.seekEarlierUs();
            std::optional<Segment> segment = keyFrameSegment(source, job, seekUs, segments.back().firstFrame);
            if (!segment) {
                keys.erase(std::find(keys.begin(), keys.end(), cut));
                segments.clear();
                break;
            }
            segments.back().frames = segment->firstFrame - segments.back().firstFrame;
            segments.push_back(*segment);
        }
        if (!segments.empty()) return segments;
    }
    return {};
}

// The frames of the longest segment, the last counted to lengthUs.
long long longestSegment(const std::vector<Segment>& segments, const FrameGrid& grid, long long lengthUs)
{
    long long longest = lengthUs * grid.framesPerStep / grid.microsecondsPerStep - segments.back().firstFrame;
    for (const Segment& segment : segments)
        longest = std::max(longest, segment.frames);
    return longest;
}

// The segments of the plan's video, or nothing when it runs in one pass.
std::optional<SplitJob> planSplit(const FfmpegPlan& plan)
{
    SplitJob job;
    for (const FfmpegOutput& file : plan.files) {
        if (!file.isVideo) continue;
        if (job.video) return std::nullopt; // more than one video output
        job.video = &file;
    }
    if (!job.video) return std::nullopt;
    std::optional<FrameGrid> grid = frameGrid(job.video->frameRate);
    struct stat st;
    if (!grid || stat(plan.input.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    job.grid = *grid;
    if (!plan.start.empty()) {
        std::optional<long long> start = parseTimeMicroseconds(plan.start);
        if (!start) return std::nullopt;
        job.startUs = *start;
    }
    if (!plan.duration.empty()) {
        job.durationUs = parseTimeMicroseconds(plan.duration);
        if (!job.durationUs) return std::nullopt;
    }

    // A clip that is short for certain runs in one pass without loading FFmpeg here.
    const long long thresholdUs =
        positiveFromEnvironment(kSplitSecondsVariable, kSplitThresholdSeconds) * 1'000'000;
    const int count = static_cast<int>(parallelJobs());
    if (count < 2 || (job.durationUs && *job.durationUs <= thresholdUs)) return std::nullopt;
    if (std::optional<long long> boundUs = movieDurationBoundUs(plan.input);
        boundUs && *boundUs - job.startUs <= thresholdUs)
        return std::nullopt;

    Source source;
    if (!source.open(plan.input) || !source.video || !source.durationUs) return std::nullopt;
    if (std::find(std::begin(kExactSeekFormats), std::end(kExactSeekFormats), source.formatName) ==
        std::end(kExactSeekFormats))
        return std::nullopt;
    long long lengthUs = *source.durationUs - job.startUs;
    if (job.durationUs) lengthUs = std::min(lengthUs, *job.durationUs);
    job.lengthUs = lengthUs;

    job.segments = cutSegments(job.grid, lengthUs, thresholdUs, count);
    if (job.segments.size() < 2) return std::nullopt;
    // Segments at key frames decode nothing they drop; they win unless the key frames lie so
    // unevenly that a segment of theirs outlasts an even one with its lead-in.
    std::vector<Segment> atKeyFrames = keyFrameSegments(source, job, lengthUs, count);
    const long long leadInFrames = leadInMicroseconds(job.grid) * job.grid.framesPerStep / job.grid.microsecondsPerStep;
    if (!atKeyFrames.empty() && longestSegment(atKeyFrames, job.grid, lengthUs) <=
                                    longestSegment(job.segments, job.grid, lengthUs) + leadInFrames)
        job.segments = std::move(atKeyFrames);
    return job;
}

// Where the segment begins in the video to convert, and how long it lasts (the last up to the end).
long long segmentStartUs(const SplitJob& split, size_t index)
{
    return split.segments[index].firstFrame * split.grid.microsecondsPerStep / split.grid.framesPerStep;
}
long long segmentLengthUs(const SplitJob& split, size_t index)
{
    const Segment& segment = split.segments[index];
    return segment.frames ? segment.frames * split.grid.microsecondsPerStep / split.grid.framesPerStep
                          : std::max(0LL, split.lengthUs - segmentStartUs(split, index));
}

// withSound: the run also makes the sound outputs; its progress counts its segment alone. The
// video is coded at codingLevel (withCodingLevel).
bool startSegment(const FfmpegPlan& plan, const SplitJob& split, size_t index, long long rcStartBits, int fd,
                  bool withSound, Job* job, int codingLevel = 0)
{
    // A run again writes from the start: ffmpeg writes at the descriptor's offset, which an
    // earlier run left at its end, and would leave a hole of zeros before the stream.
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) return false;
    const Segment& segment = split.segments[index];
    std::vector<std::string> argv =
        withCodingLevel(segmentCommand(plan, *split.video, split.grid, segment, split.startUs,
                                       split.durationUs, rcStartBits, fd, withSound),
                        codingLevel);
    // The sound's progress may run past the segment's video.
    job->capUs = segmentLengthUs(split, index);
    return startJob(argv, plan.reportProgress, fd, job);
}

// Scans every segment; false when one cannot be read or holds other than its frames.
bool scanSegments(const SplitJob& split, const std::vector<int>& fds, std::vector<StreamPictures>* pictures)
{
    pictures->clear();
    for (size_t i = 0; i < fds.size(); ++i) {
        std::optional<StreamPictures> scanned = scanPictures(fds[i]);
        if (!scanned || scanned->sizesBytes.empty()) return false;
        const long long frames = split.segments[i].frames;
        if (frames != 0 && static_cast<long long>(scanned->sizesBytes.size()) != frames) return false;
        pictures->push_back(std::move(*scanned));
    }
    return true;
}

// Follows the buffer through the segments, from the fullness the stream starts with, and
// re-encodes a segment that empties it: one after the first again as before but from the fullness
// it really finds (the one before may leave the buffer emptier than its encoder assumed), then any
// at coarser coding levels until it keeps the buffer. Each such run shows its progress from its
// segment's start. False, said, when a run fails or the coarsest level still empties the buffer.
bool mendJoins(const FfmpegPlan& plan, const SplitJob& split, const std::vector<int>& fds,
               std::vector<StreamPictures>& pictures, ProgressPrinter& progress)
{
    const VbvModel model = dvdBuffer(split.grid);
    double fullness = static_cast<double>(split.video->startBufferBits);
    for (size_t i = 0; i < fds.size(); ++i) {
        VbvRun run = vbvRun(pictures[i].sizesBytes, model, fullness);
        for (int level = i > 0 ? 0 : 1; run.underflow && level <= kCoarsestCodingLevel; ++level) {
            std::vector<Job> jobs(1);
            // ffmpeg takes a start of 0 for its own default.
            const long long startBits = std::max(1LL, static_cast<long long>(fullness));
            const long long startUs = segmentStartUs(split, i);
            progress.restart(startUs);
            std::optional<StreamPictures> scanned;
            if (startSegment(plan, split, i, startBits, fds[i], false, &jobs[0], level) &&
                runJobs(jobs, progress, startUs))
                scanned = scanPictures(fds[i]);
            if (!scanned ||
                (split.segments[i].frames != 0 &&
                 static_cast<long long>(scanned->sizesBytes.size()) != split.segments[i].frames)) {
                tools::report(kTool, "ffmpeg failed");
                return false;
            }
            pictures[i] = std::move(*scanned);
            run = vbvRun(pictures[i].sizesBytes, model, fullness);
        }
        if (run.underflow) {
            reportOverRate(*split.video);
            return false;
        }
        fullness = run.endBits;
    }
    return true;
}

bool writeJoined(const FfmpegPlan& plan, const FfmpegOutput& video, const std::vector<int>& fds,
                 const std::vector<StreamPictures>& pictures)
{
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (plan.overwrite ? O_TRUNC : O_EXCL);
    int out = open(video.path.c_str(), flags, 0666);
    if (out < 0) {
        tools::report(kTool, "cannot write " + video.shownPath);
        return false;
    }
    int error = joinStreams(fds, pictures, out); // a full work folder must be named as such
    if (error == 0) error = endSequence(out, pictures.back());
    if (close(out) != 0 && error == 0) error = errno;
    if (error != 0) tools::report(kTool, "cannot write " + video.shownPath + ": " + strerror(error));
    return error == 0;
}

// The seek, of those tried back from startUs, after which ffmpeg decodes from a key frame at or
// before startUs; nothing when only a read from the source's start does.
std::optional<long long> seekBefore(const std::string& input, long long startUs)
{
    for (long long backUs = 0;; backUs = backUs == 0 ? kFirstSeekBackUs : backUs * 2) {
        const long long seekUs = startUs - backUs;
        if (seekUs <= 0) return std::nullopt;
        // Each try opens the source afresh, as ffmpeg does: seeks index what they read.
        Source source;
        if (!source.open(input) || !source.video) return std::nullopt;
        std::optional<long long> keyUs = source.keyFrameAfterSeek(seekUs, startUs);
        if (keyUs && *keyUs <= startUs) return seekUs;
    }
}

// The plan with its range from startUs for lengthUs (none: to the end), on the time line of -ss.
FfmpegPlan withRange(const FfmpegPlan& plan, long long startUs, std::optional<long long> lengthUs)
{
    FfmpegPlan ranged = plan;
    ranged.start = formatMicroseconds(startUs);
    ranged.duration = lengthUs ? formatMicroseconds(*lengthUs) : std::string();
    ranged.argv.clear();
    bool beforeInput = true;
    for (size_t i = 0; i < plan.argv.size(); ++i) {
        const std::string& arg = plan.argv[i];
        if (beforeInput && i >= plan.globalOptions.size() && (arg == "-ss" || arg == "-t")) {
            ++i; // and its value
            continue;
        }
        if (beforeInput && arg == "-i") {
            beforeInput = false;
            ranged.argv.insert(ranged.argv.end(), {"-ss", ranged.start});
            if (lengthUs) ranged.argv.insert(ranged.argv.end(), {"-t", ranged.duration});
        }
        ranged.argv.push_back(arg);
    }
    return ranged;
}

// How a kept range of the plan's video is converted: as planned, but from its first picture, for
// a container whose seeks land where asked (else the frame-rate filter shows a picture that lies
// a little after the range's start twice); as one pass that reads from a key frame before the
// range and keeps exactly its frames for any other. Nothing for a plan without a range, or whose
// range cannot be read here: it runs as planned.
struct KeptRangeRun {
    FfmpegPlan plan;
    bool onePass = false;
};
std::optional<KeptRangeRun> keptRangeRun(const FfmpegPlan& plan)
{
    if (plan.loop || (plan.start.empty() && plan.duration.empty())) return std::nullopt;
    const FfmpegOutput* video = nullptr;
    for (const FfmpegOutput& file : plan.files) {
        if (!file.isVideo) continue;
        if (video) return std::nullopt;
        video = &file;
    }
    std::optional<FrameGrid> grid = video ? frameGrid(video->frameRate) : std::nullopt;
    std::optional<long long> startUs = plan.start.empty() ? 0 : parseTimeMicroseconds(plan.start);
    std::optional<long long> lengthUs;
    if (!plan.duration.empty()) lengthUs = parseTimeMicroseconds(plan.duration);
    if (!grid || !startUs || (!plan.duration.empty() && !lengthUs)) return std::nullopt;

    // Only a regular file is read twice: a FIFO would lose what this read takes.
    struct stat st;
    if (stat(plan.input.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    Source source;
    if (!source.open(plan.input) || !source.video) return std::nullopt;
    if (std::find(std::begin(kExactSeekFormats), std::end(kExactSeekFormats), source.formatName) !=
        std::end(kExactSeekFormats)) {
        std::optional<long long> firstUs = source.firstPictureFrom(*startUs);
        if (!firstUs || (lengthUs && *firstUs - *startUs >= *lengthUs)) return std::nullopt;
        if (lengthUs) *lengthUs -= *firstUs - *startUs;
        return KeptRangeRun{withRange(plan, *firstUs, lengthUs), false};
    }

    ExactRange range;
    range.fromFirstPicture = std::find(std::begin(kRawVideoFormats), std::end(kRawVideoFormats),
                                       source.formatName) != std::end(kRawVideoFormats) ||
                             !source.picturesTimed();
    if (range.fromFirstPicture) {
        range.startUs = *startUs;
    } else {
        range.seekUs = seekBefore(plan.input, *startUs);
        range.startUs = *startUs + source.startUs;
    }
    if (lengthUs) {
        range.frames = rangeFrames(*grid, *lengthUs);
        range.soundUs = framesMicroseconds(*grid, *range.frames);
        // A range past the source's end has the pictures up to there, and as much sound.
        long long const endUs = source.durationUs ? source.videoOffsetUs + *source.durationUs : 0;
        if (source.durationUs && source.durationFromTimes() && endUs > *startUs)
            range.soundUs = std::min(*range.soundUs, endUs - *startUs);
    }
    KeptRangeRun run{plan, true};
    run.plan.argv = exactRangeCommand(plan, range);
    return run;
}

} // namespace

SourceScan scanSource(const FfmpegPlan& plan)
{
    const bool makesVideo = std::any_of(plan.files.begin(), plan.files.end(),
                                        [](const FfmpegOutput& file) { return file.isVideo; });
    struct stat st;
    if (!makesVideo || plan.loop || stat(plan.input.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    // A movie that says so is progressive without FFmpeg loaded here.
    if (movieIsProgressive(plan.input)) return {};
    Source source;
    if (!source.open(plan.input)) return {};
    return source.scan();
}

int runPlan(const FfmpegPlan& given)
{
    ProgressPrinter progress(given.reportProgress);
    std::optional<KeptRangeRun> kept = keptRangeRun(given);
    if (kept && kept->onePass) return runOnePass(kept->plan, progress);
    const FfmpegPlan& plan = kept ? kept->plan : given;
    std::optional<SplitJob> split = planSplit(plan);
    if (!split) return runOnePass(plan, progress);

    const std::string& videoPath = split->video->path;
    struct stat st;
    if (!plan.overwrite && stat(videoPath.c_str(), &st) == 0) {
        tools::report(kTool, split->video->shownPath + " exists");
        return tools::kExitFailure;
    }
    SegmentFiles files;
    if (!files.create(videoPath, split->segments.size())) {
        tools::report(kTool, "cannot make segment files next to " + split->video->shownPath);
        return tools::kExitFailure;
    }

    // The last segment, as short as any or shorter, also makes the sound: one ffmpeg fewer to start.
    std::vector<Job> jobs;
    bool started = true;
    const long long rcStartBits = static_cast<long long>(dvd::kVbvBufferBits * kSegmentStartFullness);
    for (size_t i = 0; i < split->segments.size() && started; ++i) {
        jobs.emplace_back();
        started = startSegment(plan, *split, i, rcStartBits, files.fds[i], i + 1 == split->segments.size(),
                               &jobs.back());
    }
    if (!started) {
        stopJobs(jobs);
        return tools::kExitFailure;
    }
    if (!runJobs(jobs, progress)) {
        tools::report(kTool, "ffmpeg failed");
        return tools::kExitFailure;
    }

    std::vector<StreamPictures> pictures;
    if (!scanSegments(*split, files.fds, &pictures)) {
        // The source ended early or seeked elsewhere than asked: one pass makes what it can, over
        // the sound this run already wrote.
        FfmpegPlan again = plan;
        if (!plan.overwrite) again.argv.insert(again.argv.begin() + plan.globalOptions.size(), "-y");
        return runOnePass(again, progress);
    }
    if (!mendJoins(plan, *split, files.fds, pictures, progress)) return tools::kExitFailure;
    progress.showFurthest(); // after a segment coded again, the whole is done
    if (!writeJoined(plan, *split->video, files.fds, pictures)) return tools::kExitFailure;
    return outputsWritten(plan) ? tools::kExitSuccess : tools::kExitFailure;
}

} // namespace ctt
