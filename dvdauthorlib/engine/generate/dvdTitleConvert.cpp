// The titles step: converting every title into MPEG-2 video and AC-3 audio pieces, shrinking the
// video when the disc would overflow, and multiplexing the pieces into the title VOBs of the
// authoring description.
#include "dvdSimpleProject.h"

#include "MediaConvertor.h"
#include "TextIds.h"
#include "ToolWrappers.h"
#include "dvdAuthorXml.h"
#include "dvdEngineLog.h"
#include "dvdEngineText.h"
#include "dvdSideBySide.h"
#include "dvdWorkFiles.h"
#include "dvd_limits.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Language ids of the conversion step.

constexpr unsigned int kTitleMuxRate = 25000; // muxer rate of title VOBs

// Room kept free on the disc beside the work files, in bytes.
constexpr int64_t kDiscReserveBytes = 200000000;
// The requantiser's size text is the quotient and the nine-digit remainder of this division.
constexpr uint64_t kSizeTextSplit = 1000000000;
constexpr double kFactorMargin = 0.1; // added to the shrink factor
constexpr uint64_t kMicrosecondsPerMillisecond = 1000;
// Why a run whose titles overflow the disc stops, before or after converting.
constexpr char kCannotFit[] = "The titles cannot be made to fit on the disc";
// The estimate of the titles' video may be several times what the converter writes of still
// pictures: the refusal before converting reads it as this many times smaller.
constexpr uint64_t kGenerousEstimateDivisor = 2;
// What the sound takes on the disc whatever the shrink factor: 128 kbit/s of AC-3.
constexpr uint64_t kAudioBytesPerSecond = 128000 / 8;
constexpr uint64_t kMillisecondsPerSecond = 1000;

bool exists(char const* path)
{
    struct stat st;
    return path && *path && stat(path, &st) == 0;
}

// The quotient by 10^9 and the remainder in nine digits: a size below 10^9 bytes gets one
// leading "0". The requantiser reads it as decimal.
std::string compressSizeText(uint64_t bytes)
{
    char quotient[32];
    auto end = std::to_chars(quotient, quotient + sizeof quotient, bytes / kSizeTextSplit).ptr;
    char remainder[32];
    auto remainderEnd = std::to_chars(remainder, remainder + sizeof remainder, bytes % kSizeTextSplit).ptr;
    std::string digits(remainder, remainderEnd);
    return std::string(quotient, end) + std::string(9 - digits.size(), '0') + digits;
}

// "x.m2v" becomes "x_temp.m2v": the name up to its last "." and "_temp.m2v".
std::string beforeRequantName(std::string const& video)
{
    size_t dot = video.rfind('.');
    return (dot == std::string::npos ? video : video.substr(0, dot)) + "_temp.m2v";
}

// The run's own regular files of the folder whose names match the pattern, sorted; taken once so
// that files made or moved afterwards are not taken up.
std::vector<std::string> filesMatching(char const* folder, char const* pattern)
{
    std::vector<std::string> paths;
    DIR* dir = folder && *folder ? opendir(folder) : nullptr;
    if (!dir) return paths;
    while (dirent* entry = readdir(dir)) {
        if (fnmatch(pattern, entry->d_name, FNM_PERIOD) != 0 || !workfiles::IsWorkFile(entry->d_name))
            continue;
        std::string path = std::string(folder) + "/" + entry->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) paths.push_back(path);
    }
    closedir(dir);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Milliseconds of silence a piece of a source without sound needs: the clip range (up to the
// source's end), or the whole source when clipEnd is 0. 0 for a source with sound, or when its
// length is unknown (the silence file is then used as it stands).
uint64_t silenceMilliseconds(av_info_s const& info, unsigned int clipStart, unsigned int clipEnd)
{
    if (info.audio_number >= 1) return 0;
    uint64_t const sourceMs = info.duration / kMicrosecondsPerMillisecond;
    if (clipEnd == 0 || clipEnd == clipStart) return sourceMs;
    uint64_t const endMs = std::min<uint64_t>(uint64_t(clipEnd) * kMillisecondsPerSecond, sourceMs);
    uint64_t const startMs = uint64_t(clipStart) * kMillisecondsPerSecond;
    return endMs > startMs ? endMs - startMs : 0;
}

// A write that met the largest size a file may have there: making room does not help.
bool IsFileSizeLimit(int error)
{
    return error == EFBIG;
}

uint64_t sizeOf(std::string const& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

} // namespace

namespace
{

// A conversion longer than this many seconds the converter cuts into segments of its own (its
// split threshold, also read from the same environment variable).
constexpr int kConverterSplitSeconds = 20;
constexpr char const* kConverterSplitVariable = "PALODREM_CTT_SPLIT_SECONDS";
// How many threads each of the converter's ffmpeg runs decodes and filters on; the encoder's
// own threads, and so the output, do not change.
constexpr char const* kConverterThreadsVariable = "PALODREM_CTT_THREADS";
// The converter's segments of one conversion: one a core, at most this many, or as many as the
// environment asks.
constexpr long kConverterMostSegments = 8;
constexpr char const* kConverterSegmentsVariable = "PALODREM_CTT_SEGMENTS";
constexpr long kConverterSegmentsLimit = 1000;

// The positive whole number the environment variable holds, or the fallback.
long positiveFromEnvironment(char const* name, long fallback)
{
    char const* text = getenv(name);
    long value = 0;
    if (!text || !*text) return fallback;
    auto const result = std::from_chars(text, text + strlen(text), value);
    return result.ec == std::errc() && *result.ptr == '\0' && value > 0 ? value : fallback;
}

int converterSplitSeconds()
{
    return static_cast<int>(positiveFromEnvironment(kConverterSplitVariable, kConverterSplitSeconds));
}

} // namespace

bool dvdSimpleProject::ConvertsInSegments(TitleFile const& title)
{
    int const threshold = converterSplitSeconds();
    if (!title.HasSegment()) return title.GetDurationToBeConverted() > threshold;
    for (TIME_PROPERTY const& range : title.GetSegments().ranges)
        if (range.end > range.start && range.end - range.start > static_cast<unsigned int>(threshold))
            return true;
    return false;
}

std::vector<std::pair<double, double>> dvdSimpleProject::ConverterPasses(double seconds, int videoFormat)
{
    MediaConvertor::Frame const frame = MediaConvertor::FrameOf(videoFormat);
    double const groupSeconds = static_cast<double>(frame.gopFrames) * frame.rateDen / frame.rateNum;
    long const count = std::min(
        positiveFromEnvironment(kConverterSegmentsVariable,
                                std::min(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)), kConverterMostSegments)),
        kConverterSegmentsLimit);
    auto const groups = static_cast<long>(std::floor(seconds / groupSeconds));
    if (seconds <= converterSplitSeconds() || count < 2 || groups < 2) return {{0.0, std::max(seconds, 0.0)}};
    // Even shares of whole groups, the last one up to the end.
    long const perSegment = (groups + count - 1) / count;
    std::vector<std::pair<double, double>> passes;
    for (long first = 0; first < groups; first += perSegment)
        passes.emplace_back(static_cast<double>(first) * groupSeconds,
                            static_cast<double>(first + perSegment) * groupSeconds);
    passes.back().second = seconds;
    return passes;
}

int dvdSimpleProject::SideBySideLimit() const
{
    if (m_sideBySide >= 1) return m_sideBySide;
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

int dvdSimpleProject::GenerateTitlesConvert()
{
    ResetTitlesConvert();
    newTask(m_convertWeight, 0, dvdEngineText(txt::kEngineConvertTask).c_str());

    int const totalSeconds = GetTotalTitlesDurationInSecond();
    int const titleCount = static_cast<int>(m_titles.size());
    // The list is only read here: dropped titles leave it in GenerateTitlesXML.
    std::vector<TitleFile*> const titles = m_titles;
    // Before any title is converted ahead of the questions below.
    for (TitleFile* title : titles)
        SetChapterDurationInTitle(title, m_chapterMinutes);

    // Titles start in title order. A title the converter cuts into segments runs alone, since
    // its segments fill the cores; a title whose source is missing holds back the ones after it
    // until its question is answered.
    std::vector<std::unique_ptr<TitleConversion>> conversions;
    for (size_t i = 0; i < titles.size(); ++i)
        conversions.push_back(std::make_unique<TitleConversion>());
    SideBySideRunner runner(titles.size(), SideBySideLimit());
    // Titles converted side by side share the cores: each converter decodes on its share only,
    // as the many threads of one ffmpeg for each core would only wait on each other.
    size_t const sideBySide = std::min<size_t>(
        SideBySideLimit(), std::count_if(titles.begin(), titles.end(),
                                         [](TitleFile const* title) { return !ConvertsInSegments(*title); }));
    std::string const converterThreads =
        sideBySide > 1 ? std::to_string(std::max<long>(1, sysconf(_SC_NPROCESSORS_ONLN) / long(sideBySide)))
                       : std::string();
    size_t started = 0;
    bool holding = false; // the title at `started` has no source
    auto startMore = [&]() {
        while (started < titles.size() && !holding && !IsAborted()) {
            TitleFile* title = titles[started];
            bool const whole = ConvertsInSegments(*title);
            if (!exists(title->filePath.c_str())) {
                holding = true;
                return;
            }
            if (!runner.HasRoom(whole)) return;
            TitleConversion& conversion = *conversions[started];
            conversion.stop = runner.StopFlag();
            if (!whole && !converterThreads.empty())
                conversion.environment = {std::string(kConverterThreadsVariable) + "=" + converterThreads};
            int const number = static_cast<int>(started);
            runner.Start(started, whole, conversion.progress, [this, title, number, &conversion](int) {
                return title->HasSegment() ? GenerateTitleM2vAc3File_Sub(number, title, conversion)
                                           : GenerateTitleM2vAc3File(number, title, conversion);
            });
            ++started;
        }
    };
    auto forward = [this](int percent) { subProgress(percent); };

    for (int next = 0; next < titleCount; ++next) {
        TitleFile* title = titles[static_cast<size_t>(next)];
        // Titles shorter than a second in all would divide by zero: share the task evenly.
        int const weight = totalSeconds > 0 ? title->GetDurationToBeConverted() * kFullPercent / totalSeconds
                                            : kFullPercent / std::max(titleCount, 1);
        newSubTask(weight, dvdEngineFormat(txt::kEngineConvertTitle, next + 1, titleCount).c_str());

        startMore();
        bool ignored = false;
        while (static_cast<size_t>(next) == started && !exists(title->filePath.c_str())) {
            int const answer = AskRetryIgnoreCancel(
                dvdEngineFormat(txt::kEngineSourceMissing, title->filePath.c_str()).c_str());
            if (answer == kAnswerRetry) continue;
            if (answer == kAnswerIgnore) {
                m_missingSources.push_back(title->filePath.c_str());
                DropTitle(next);
                ++started;
                ignored = true;
                break;
            }
            if (answer == kAnswerCancel)
                dvdErrMsg("run in : GenerateTitlesConvert -- Source file is not exist.\n");
            m_missingSources.push_back(title->filePath.c_str());
            KeepMissingSourcesFailure();
            return 0;
        }
        holding = false;
        if (ignored) continue;
        startMore();

        int const converted = runner.Wait(static_cast<size_t>(next), forward, startMore);
        for (auto& piece : conversions[static_cast<size_t>(next)]->pieces)
            AddConvertedFile(std::move(piece));
        if (IsAborted()) {
            dvdErrMsg("run in : GenerateTitlesConvert -- Abort by user.\n");
            return 0;
        }
        if (converted) continue;
        TitleConversion const& failed = *conversions[static_cast<size_t>(next)];
        if (!GoOnWithoutTitle(next, "GenerateTitlesConvert", failed.noRoomError, failed.failureLine))
            return 0;
        // Also the pieces of ranges converted before the one that failed.
        DropTitle(next);
    }
    taskProgress(kFullPercent);
    return 1;
}

int dvdSimpleProject::GenerateTitleM2vAc3File(int titleNumber, TitleFile* title, TitleConversion& conversion)
{
    std::string const vob = workfiles::TitleVob(m_tempFolder.c_str(), titleNumber);
    std::string const video = vob + ".m2v";
    std::string const audio = vob + ".ac3";

    CKeptProgress relay(0, kFullPercent, conversion.progress);
    MediaConvertor convertor(CKeptProgress::progress, &relay);
    convertor.SetEnvironment(conversion.environment);
    if (convertor.Start(m_cmdFolder.c_str(), title->filePath.c_str(), video.c_str(), audio.c_str(),
                        m_videoFormat, &title->avInfo, title->zoomMode, m_videoBitRate, m_wideScreen, m_qMin,
                        m_qMax, 0, 0) != 1) {
        dvdErrMsg("run in : GenerateTitleM2vAc3File -- %s start converting error.\n",
                  title->filePath.c_str());
        return 0;
    }
    convertor.WaitEnd(&m_abort, conversion.stop);
    if (!convertor.IsSucceed()) {
        dvdErrMsg("run in : GenerateTitleM2vAc3File -- %s convert error.\n", title->filePath.c_str());
        conversion.noRoomError = ReportNoRoom(convertor.NoRoomError(), "GenerateTitleM2vAc3File", false);
        conversion.failureLine = convertor.FailureLine();
        return 0;
    }
    if (getFileSize(video.c_str()) == -1) {
        dvdErrMsg("run in : GenerateTitleM2vAc3File -- [-1 == getFileSize( M2vFile )]\n");
        return 0;
    }
    uint64_t const silenceMs = silenceMilliseconds(title->avInfo, 0, 0);
    int noRoomError = 0;
    if (!MakePieceSilence(audio, silenceMs, &noRoomError)) {
        dvdErrMsg("run in : GenerateTitleM2vAc3File -- %s silence error.\n", title->filePath.c_str());
        conversion.noRoomError = ReportNoRoom(noRoomError, "GenerateTitleM2vAc3File", false);
        return 0;
    }
    conversion.pieces.push_back(
        MakePiece(titleNumber, -1, title, video, vob, audio, silenceMs > 0, PieceChapters(*title).front()));
    return 1;
}

int dvdSimpleProject::GenerateTitleM2vAc3File_Sub(int titleNumber, TitleFile* title,
                                                   TitleConversion& conversion)
{
    DVD_SINGLE_VIDEO_EDIT const edit = title->GetSegments();
    std::vector<std::string> const chapters = PieceChapters(*title);
    unsigned int const rangeSeconds = static_cast<unsigned int>(std::max(title->GetTotalSegmentSeconds(), 0));
    unsigned int secondsBefore = 0;
    for (size_t j = 0; j < edit.ranges.size(); ++j) {
        TIME_PROPERTY const range = edit.ranges[j];
        int const segment = static_cast<int>(j);
        std::string const vob = workfiles::TitleVob(m_tempFolder.c_str(), titleNumber, segment);
        std::string const video = vob + ".m2v";
        std::string const audio = vob + ".ac3";

        // Percentages are shares of the whole title; ranges of no whole second in all start at 0.
        int const base = rangeSeconds > 0 ? static_cast<int>(secondsBefore * kFullPercent / rangeSeconds) : 0;
        CKeptProgress relay(base, kFullPercent, conversion.progress);
        MediaConvertor convertor(CKeptProgress::progress, &relay);
        convertor.SetEnvironment(conversion.environment);
        convertor.SetTotalSeconds(rangeSeconds);
        if (convertor.Start(m_cmdFolder.c_str(), title->filePath.c_str(), video.c_str(), audio.c_str(),
                            m_videoFormat, &title->avInfo, title->zoomMode, m_videoBitRate, m_wideScreen,
                            m_qMin, m_qMax, range.start, range.end) != 1) {
            dvdErrMsg(
                "run in : GenerateTitleM2vAc3File_Sub -- Start converting the %d segment of %s failed.\n",
                segment, title->filePath.c_str());
            return 0;
        }
        convertor.WaitEnd(&m_abort, conversion.stop);
        if (!convertor.IsSucceed()) {
            dvdErrMsg("run in : GenerateTitleM2vAc3File_Sub -- Converting the %d segment of %s failed.\n",
                      segment, title->filePath.c_str());
            conversion.noRoomError =
                ReportNoRoom(convertor.NoRoomError(), "GenerateTitleM2vAc3File_Sub", false);
            conversion.failureLine = convertor.FailureLine();
            return 0;
        }
        if (IsAborted()) {
            dvdErrMsg("run in : GenerateTitleM2vAc3File_Sub -- Abort by user.\n");
            return 0;
        }
        if (getFileSize(video.c_str()) == -1) {
            dvdErrMsg("run in : GenerateTitleM2vAc3File_Sub -- [-1 == getFileSize( M2vFile )].\n");
            return 0;
        }
        uint64_t const silenceMs = silenceMilliseconds(title->avInfo, range.start, range.end);
        int noRoomError = 0;
        if (!MakePieceSilence(audio, silenceMs, &noRoomError)) {
            dvdErrMsg("run in : GenerateTitleM2vAc3File_Sub -- Silence of the %d segment of %s failed.\n",
                      segment, title->filePath.c_str());
            conversion.noRoomError = ReportNoRoom(noRoomError, "GenerateTitleM2vAc3File_Sub", false);
            return 0;
        }
        conversion.pieces.push_back(
            MakePiece(titleNumber, segment, title, video, vob, audio, silenceMs > 0, chapters[j]));
        secondsBefore += range.end > range.start ? range.end - range.start : 0;
    }
    return 1;
}

int dvdSimpleProject::MakePieceSilence(std::string const& audio, uint64_t milliseconds, int* noRoomError)
{
    if (milliseconds == 0) return 1;
    return MediaConvertor::MakeSilence(m_cmdFolder.c_str(), m_silenceFile.c_str(), audio.c_str(),
                                       milliseconds, &m_abort, noRoomError);
}

std::unique_ptr<dvdSimpleProject::TitleVideoAudioFile>
dvdSimpleProject::MakePiece(int titleNumber, int segment, TitleFile const* title, std::string const& video,
                            std::string const& vob, std::string const& audio, bool ownSilence,
                            std::string const& chapters) const
{
    auto piece = std::make_unique<TitleVideoAudioFile>();
    piece->titleNumber = titleNumber;
    piece->segmentNumber = segment;
    piece->videoFilePath = video.c_str();
    piece->vobFilePath = vob.c_str();
    if (title->avInfo.audio_number >= 1 || ownSilence) {
        piece->audioFilePath = audio.c_str();
    } else {
        piece->noAudio = 1;
        piece->audioFilePath = m_silenceFile.c_str();
    }
    piece->chapters = chapters.c_str();
    return piece;
}

int dvdSimpleProject::GenerateTitlesCompress()
{
    // Only the run's own files: the work folder may hold other files that never go on the disc.
    // The menus are made after the titles: their estimate stands for them.
    int64_t const menuBytes = static_cast<int64_t>(MenuDiscBytes());
    int64_t const allBytes =
        static_cast<int64_t>(GetWorkFilesSizeInFolder(m_tempFolder.c_str(), "*.*")) + menuBytes;
    int64_t const videoBytes = static_cast<int64_t>(GetWorkFilesSizeInFolder(m_tempFolder.c_str(), "*.m2v"));
    int64_t const freeBytes =
        static_cast<int64_t>(m_discCapacityMB) * kBytesPerMillion - allBytes - kDiscReserveBytes;
    if (freeBytes > 0) return 1;
    // The audio and other work files alone overflow the disc: no factor can shrink the video
    // enough (it would be infinite or negative).
    if (videoBytes + freeBytes <= 0) {
        dvdErrMsg("run in : GenerateTitlesCompress -- %s.\n", kCannotFit);
        KeepRunFailure(
            dvdEngineFormat(txt::kTitlesCannotFit,
                            static_cast<int>((allBytes - videoBytes + kDiscReserveBytes) / kBytesPerMillion),
                            m_discCapacityMB));
        return 0;
    }
    float const ratio = static_cast<float>(videoBytes) / static_cast<float>(videoBytes + freeBytes);
    std::string const factorText = M2VRequantiser::FactorText(static_cast<double>(ratio) + kFactorMargin);

    for (std::string const& video : filesMatching(m_tempFolder.c_str(), "*.m2v")) {
        std::string const sizeText = compressSizeText(sizeOf(video));
        std::string const moved = beforeRequantName(video);
        if (rename(video.c_str(), moved.c_str()) != 0) {
            dvdErrMsg("run in : GenerateTitlesCompress -- Cannot move %s.\n", video.c_str());
            return 0;
        }
        CGenProgress relay(0, kFullPercent, this);
        auto* requantiser = new M2VRequantiser(CGenProgress::progress, &relay);
        AddHelper(requantiser);
        if (requantiser->Start(m_cmdFolder.c_str(), moved.c_str(), video.c_str(), factorText.c_str(),
                               sizeText.c_str()) != 1) {
            dvdErrMsg("run in : GenerateTitlesCompress -- dvdcompress start error\n");
            return 0;
        }
        requantiser->WaitEnd(&m_abort);
        if (!requantiser->IsSucceed()) {
            dvdErrMsg("run in : GenerateTitlesCompress -- dvdcompress error\n");
            RunFailsForRoom(requantiser->NoRoomError(), "GenerateTitlesCompress", false);
            return 0;
        }
        if (IsAborted()) {
            dvdErrMsg("run in : GenerateTitlesCompress -- Abort by user\n");
            return 0;
        }
        unlink(moved.c_str());
    }
    // The requantiser may fall short of its factor, and reaches no more than kMostShrink at all.
    uint64_t const written = GetWorkFilesSizeInFolder(m_tempFolder.c_str(), "*.*") + uint64_t(menuBytes);
    if (written > uint64_t(m_discCapacityMB) * kBytesPerMillion) {
        dvdErrMsg("run in : GenerateTitlesCompress -- %s: shrunk, they take %llu MB of the disc's %d MB.\n",
                  kCannotFit, millionsAbove(written), m_discCapacityMB);
        KeepRunFailure(TooBigText(written));
        return 0;
    }
    return 1;
}

namespace
{

// What multiplexing a piece needs of it, copied: the piece may leave the list meanwhile.
struct PieceFiles {
    std::string vob, video, audio;
    bool ownAudio = false; // the audio is the piece's own file, never the silence file

    explicit PieceFiles(dvdSimpleProject::TitleVideoAudioFile const& piece)
        : vob(piece.vobFilePath.c_str()), video(piece.videoFilePath.c_str()),
          audio(piece.audioFilePath.c_str()), ownAudio(!piece.noAudio)
    {
    }
};

// Multiplexes the piece into its VOB and removes its video and audio files; 1, or 0 with
// *failure and *noRoomError as MuxPiece gives them.
int muxPieceFiles(char const* tools, PieceFiles const& files, std::atomic<int> const* abortFlag,
                  std::atomic<int> const* stop, dvdProgressFunc callback, CGenProgress* relay, int* failure,
                  int* noRoomError)
{
    VobMplex muxer(callback, relay);
    if (muxer.Start(tools, files.vob.c_str(), files.video.c_str(), files.audio.c_str(), kTitleMuxRate) != 1) {
        *failure = 1;
        return 0;
    }
    muxer.WaitEnd(abortFlag, stop);
    if (!muxer.IsSucceed()) {
        *failure = 2;
        *noRoomError = muxer.NoRoomError();
        return 0;
    }
    if (abortFlag->load(std::memory_order_relaxed)) {
        *failure = 3;
        return 0;
    }
    unlink(files.video.c_str());
    if (files.ownAudio) unlink(files.audio.c_str());
    return 1;
}

} // namespace

// The pieces multiplexed side by side, in list order, ahead of the program chains that take
// their results in the same order.
struct dvdSimpleProject::MuxAhead {
    struct Job {
        explicit Job(TitleVideoAudioFile const& piece) : files(piece) {}
        PieceFiles files;
        int failure = 0;
        int noRoomError = 0;
        bool waited = false; // its result is taken: the runner is asked once
        int made = 0;
        SideBySideProgress progress;
        std::unique_ptr<CKeptProgress> relay;
    };

    explicit MuxAhead(dvdSimpleProject& project_)
        : project(project_), runner(project_.m_convertedFiles.size(), project_.SideBySideLimit())
    {
        for (auto const& piece : project.m_convertedFiles) {
            index[piece.get()] = jobs.size();
            jobs.push_back(std::make_unique<Job>(*piece));
            jobs.back()->relay = std::make_unique<CKeptProgress>(0, kFullPercent, jobs.back()->progress);
        }
        StartMore();
    }
    ~MuxAhead() { runner.Stop(); }

    void StartMore()
    {
        while (started < jobs.size() && !project.IsAborted() && runner.HasRoom(false)) {
            Job& job = *jobs[started];
            runner.Start(started, false, job.progress, [this, &job](int) {
                return muxPieceFiles(project.m_cmdFolder.c_str(), job.files, &project.m_abort,
                                     runner.StopFlag(), CKeptProgress::progress, job.relay.get(),
                                     &job.failure, &job.noRoomError);
            });
            ++started;
        }
    }

    // The piece's result as MuxPiece gives it; -1 for a piece that was not in the list.
    int Wait(TitleVideoAudioFile const& piece, int* failure, int* noRoomError)
    {
        auto const found = index.find(&piece);
        if (found == index.end()) return -1;
        Job& job = *jobs[found->second];
        if (!job.waited) {
            job.made = runner.Wait(
                found->second, [this](int percent) { project.subProgress(percent); }, [this] { StartMore(); });
            job.waited = true;
        }
        *failure = job.failure != 0 ? job.failure : project.IsAborted() ? 3 : 1;
        *noRoomError = job.noRoomError;
        return job.made;
    }

    dvdSimpleProject& project;
    std::vector<std::unique_ptr<Job>> jobs;
    std::map<TitleVideoAudioFile const*, size_t> index;
    size_t started = 0;
    SideBySideRunner runner;
};

// Steps 1 to 3 and 5 of multiplexing a piece: 1 made (its video and audio files are removed),
// 0 failed (the reason is in *failure: 1 not started, 2 not successful, 3 aborted).
int dvdSimpleProject::MuxPiece(TitleVideoAudioFile const& piece, int* failure, int* noRoomError)
{
    AddToDeleteFile(piece.vobFilePath.c_str());
    *noRoomError = 0;
    if (m_muxAhead) {
        int const made = m_muxAhead->Wait(piece, failure, noRoomError);
        if (made >= 0) return made;
    }
    CGenProgress relay(0, kFullPercent, this);
    return muxPieceFiles(m_cmdFolder.c_str(), PieceFiles(piece), &m_abort, nullptr, CGenProgress::progress,
                         &relay, failure, noRoomError);
}

xmlnode_t* dvdSimpleProject::GenerateTitleVob(int pieceIndex)
{
    if (pieceIndex < 0 || static_cast<size_t>(pieceIndex) >= m_convertedFiles.size()) return nullptr;
    TitleVideoAudioFile const& piece = *m_convertedFiles[static_cast<size_t>(pieceIndex)];
    int failure = 0, noRoomError = 0;
    m_muxNoRoomError = 0;
    if (!MuxPiece(piece, &failure, &noRoomError)) {
        if (failure == 1)
            dvdErrMsg("Run in : GenerateTitleVob -- Start vobmplex %s failed.\n", piece.vobFilePath.c_str());
        else if (failure == 2) {
            dvdErrMsg("Run in : GenerateTitleVob -- Vobmplex %s failed.\n", piece.vobFilePath.c_str());
            m_muxNoRoomError = ReportNoRoom(noRoomError, "GenerateTitleVob", false);
        } else
            dvdErrMsg("Run in : GenerateTitleVob --Abort by user.\n");
        return nullptr;
    }
    xmlnode_t* pgc = AuthorXmlNewTitlePgc(m_skipMenu);
    AuthorXmlAddTitleVob(pgc, piece.vobFilePath.c_str(), piece.chapters.c_str());
    if (getFileSize(piece.vobFilePath.c_str()) <= 0) {
        dvdErrMsg("Run in : GenerateTitleVob -- [getFileSize( pTitle->vobFilePath ) <=0].\n");
        xmlnode_free(pgc);
        return nullptr;
    }
    return pgc;
}

xmlnode_t* dvdSimpleProject::GenerateTitleVob_Sub(int pieceIndex, int& nextIndex)
{
    if (pieceIndex < 0 || static_cast<size_t>(pieceIndex) >= m_convertedFiles.size()) return nullptr;
    xmlnode_t* pgc = AuthorXmlNewTitlePgc(m_skipMenu);
    size_t i = static_cast<size_t>(pieceIndex);
    m_muxNoRoomError = 0;
    for (;;) {
        TitleVideoAudioFile const& piece = *m_convertedFiles[i];
        int failure = 0, noRoomError = 0;
        if (!MuxPiece(piece, &failure, &noRoomError)) {
            if (failure == 1)
                dvdErrMsg("run in : GenerateTitleVob_Sub -- Start vobmplex failed.\n");
            else if (failure == 2) {
                dvdErrMsg("run in : GenerateTitleVob_Sub -- Vobmplex failed.\n");
                m_muxNoRoomError = ReportNoRoom(noRoomError, "GenerateTitleVob_Sub", false);
            } else
                dvdErrMsg("run in : GenerateTitleVob_Sub -- Abort by user.\n");
            xmlnode_free(pgc);
            return nullptr;
        }
        AuthorXmlAddTitleVob(pgc, piece.vobFilePath.c_str(), piece.chapters.c_str());
        if (getFileSize(piece.vobFilePath.c_str()) < 1) {
            dvdErrMsg("run in : GenerateTitleVob_Sub -- File size of %s < 0.\n", piece.vobFilePath.c_str());
            xmlnode_free(pgc);
            return nullptr;
        }
        if (i + 1 < m_convertedFiles.size() && m_convertedFiles[i + 1]->segmentNumber > piece.segmentNumber) {
            ++i;
            continue;
        }
        nextIndex = static_cast<int>(i + 1);
        return pgc;
    }
}

xmlnode_t* dvdSimpleProject::GenerateTitlesXML()
{
    MuxAhead ahead(*this);
    struct Ahead {
        dvdSimpleProject* project;
        ~Ahead() { project->m_muxAhead = nullptr; }
    } const clear{this};
    m_muxAhead = &ahead;

    std::vector<xmlnode_t*> pgcs;
    auto freeAll = [&pgcs]() {
        for (xmlnode_t* pgc : pgcs)
            xmlnode_free(pgc);
    };
    size_t i = 0;
    while (i < m_convertedFiles.size()) {
        int const titleNumber = m_convertedFiles[i]->titleNumber;
        size_t next = i + 1;
        xmlnode_t* pgc = nullptr;
        if (m_convertedFiles[i]->segmentNumber == -1) {
            pgc = GenerateTitleVob(static_cast<int>(i));
        } else {
            int after = static_cast<int>(next);
            pgc = GenerateTitleVob_Sub(static_cast<int>(i), after);
            next = static_cast<size_t>(after);
        }
        if (pgc) {
            pgcs.push_back(pgc);
            i = next;
            continue;
        }
        if (IsAborted() || !GoOnWithoutTitle(titleNumber, "GenerateTitlesXML", m_muxNoRoomError)) {
            freeAll();
            return nullptr;
        }
        // The title's pieces still being multiplexed end first; then they leave the list from i
        // on, and i is the next title's first piece.
        for (auto const& piece : m_convertedFiles) {
            int failure = 0, noRoomError = 0;
            if (piece->titleNumber == titleNumber) m_muxAhead->Wait(*piece, &failure, &noRoomError);
        }
        DropTitle(titleNumber);
    }
    if (pgcs.empty()) {
        dvdErrMsg("run in : GenerateTitlesXML -- No title was made.\n");
        if (FailureReason().empty()) KeepMissingSourcesFailure();
        return nullptr;
    }

    xmlnode_t* titles = AuthorXmlNewTitles(m_videoFormat);
    for (size_t position = 0; position < pgcs.size(); ++position) {
        AuthorXmlAddTitlePost(pgcs[position], static_cast<int>(position), position + 1 == pgcs.size());
        xmlnode_insert_tag_node(titles, pgcs[position]);
    }
    freeAll();
    AuthorXmlPutTitlesAspect(titles, m_wideScreen);
    RemoveDroppedTitles();
    taskProgress(kFullPercent);
    return titles;
}

uint64_t dvdSimpleProject::FixedDiscBytes()
{
    uint64_t const seconds = static_cast<uint64_t>(std::max(GetTotalTitlesDurationInSecond(), 0));
    return uint64_t(kDiscReserveBytes) + seconds * kAudioBytesPerSecond + MenuDiscBytes();
}

uint64_t dvdSimpleProject::LeastDiscBytes()
{
    uint64_t video = 0;
    for (TitleFile* title : m_titles) {
        uint64_t const estimate = CaculateTitleSize(m_videoQuality, title);
        uint64_t const sound =
            static_cast<uint64_t>(std::max(title->GetDurationToBeConverted(), 0)) * kAudioBytesPerSecond;
        video += estimate > sound ? estimate - sound : 0;
    }
    double const shrunk = static_cast<double>(video / kGenerousEstimateDivisor) / M2VRequantiser::kMostShrink;
    return FixedDiscBytes() + static_cast<uint64_t>(shrunk);
}

bool dvdSimpleProject::TitlesCannotFit()
{
    return uint64_t(std::max(m_discCapacityMB, 0)) * kBytesPerMillion <= LeastDiscBytes();
}

std::string dvdSimpleProject::CannotFitText()
{
    if (!TitlesCannotFit()) return {};
    uint64_t const fixed = FixedDiscBytes();
    if (uint64_t(std::max(m_discCapacityMB, 0)) * kBytesPerMillion <= fixed)
        return dvdEngineFormat(txt::kTitlesCannotFit, static_cast<int>(fixed / kBytesPerMillion),
                               m_discCapacityMB);
    return dvdEngineFormat(txt::kTitlesCannotFitShrunk, static_cast<int>(millionsAbove(LeastDiscBytes())),
                           m_discCapacityMB);
}

std::string dvdSimpleProject::TooBigText(uint64_t takenBytes) const
{
    return dvdEngineFormat(txt::kTitlesTooBig, static_cast<int>(millionsAbove(takenBytes)), m_discCapacityMB);
}

void dvdSimpleProject::KeepRunFailure(std::string const& reason)
{
    m_runFailure = dvdEngineText(txt::kProgressFailed) + "\\n" + reason;
}

std::string dvdSimpleProject::FailureReason() const
{
    return m_runFailure.empty() ? NoRoomFailure() : m_runFailure;
}

void dvdSimpleProject::KeepMissingSourcesFailure()
{
    if (m_missingSources.empty()) return;
    std::string sources;
    for (std::string const& source : m_missingSources)
        sources += (sources.empty() ? "" : "\\n") + source;
    KeepRunFailure(dvdEngineFormat(txt::kEngineSourcesMissing, sources.c_str()));
}

std::string dvdSimpleProject::TooManyRangesText() const
{
    for (TitleFile const* title : m_titles) {
        size_t const ranges = title->GetSegments().ranges.size();
        if (ranges > size_t(dvd::kMaxCellsPerPgc))
            return dvdEngineFormat(txt::kTitleTooManyRanges, title->filePath.c_str(),
                                   static_cast<int>(ranges), dvd::kMaxCellsPerPgc);
    }
    return {};
}

xmlnode_t* dvdSimpleProject::GenerateTitles()
{
    // Every range is a cell of its title's program chain, which numbers its cells in one byte.
    if (std::string const refusal = TooManyRangesText(); !refusal.empty()) {
        dvdErrMsg("run in : GenerateTitles -- A title has more ranges than a DVD title has cells.\n");
        KeepRunFailure(refusal);
        return nullptr;
    }
    // Menus that cannot be made would fail the run only after every title is converted.
    if (std::string const refusal = MenuRefusalText(); !refusal.empty()) {
        dvdErrMsg("run in : GenerateTitles -- The menus cannot be made: they take %llu MB, of the disc's %d "
                  "MB.\n",
                  millionsAbove(MenuDiscBytes()), m_discCapacityMB);
        KeepRunFailure(refusal);
        return nullptr;
    }
    // No shrinking of the video helps when the rest alone fills the disc, nor when even a
    // generous reading of the video's estimate needs more than the requantiser gives: say so
    // before converting anything.
    if (std::string const refusal = CannotFitText(); !refusal.empty()) {
        dvdErrMsg(
            "run in : GenerateTitles -- %s: the sound, the menus and the room kept free take %llu MB, and "
            "at least %llu MB with the video shrunk as far as it goes, of the disc's %d MB.\n",
            kCannotFit, static_cast<unsigned long long>(FixedDiscBytes() / kBytesPerMillion),
            millionsAbove(LeastDiscBytes()), m_discCapacityMB);
        KeepRunFailure(refusal);
        return nullptr;
    }
    DeleteTempFiles();
    if (GenerateTitlesConvert() && GenerateTitlesCompress()) return GenerateTitlesXML();
    dvdErrMsg("Run in : GenerateTitles -- GenerateTitlesConvert failed.\n");
    return nullptr;
}

std::string dvdSimpleProject::ConvertFailedQuestion(char const* source, int noRoomError,
                                                    std::string const& failureLine) const
{
    if (char const* const reason = dvdAuthorHelpBaseClass::NoRoomReason(noRoomError))
        return dvdEngineFormat(IsFileSizeLimit(noRoomError) ? txt::kEngineConvertTooLarge
                                                            : txt::kEngineConvertNoRoom,
                               source, m_tempFolder.c_str(), reason);
    if (failureLine.empty()) return dvdEngineFormat(txt::kEngineConvertFailed, source);
    return dvdEngineFormat(txt::kEngineConvertFailedWhy, source, ReasonClause(failureLine).c_str());
}

std::string dvdSimpleProject::ReasonClause(std::string const& line)
{
    std::string sentence = ReasonSentence(line);
    sentence.pop_back(); // the text's own full stop follows
    return sentence;
}

std::string dvdSimpleProject::ReasonSentence(std::string line)
{
    while (!line.empty() && (line.back() == '.' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    if (!line.empty() && line.front() >= 'a' && line.front() <= 'z')
        line.front() = static_cast<char>(line.front() - 'a' + 'A');
    return line + ".";
}

int dvdSimpleProject::ReportNoRoom(int error, char const* step, bool dvdFolder) const
{
    char const* const reason = dvdAuthorHelpBaseClass::NoRoomReason(error);
    if (!reason) return 0;
    char const* const kind = dvdFolder ? "DVD" : "work";
    char const* const folder = (dvdFolder ? m_dvdFolder : m_tempFolder).c_str();
    if (IsFileSizeLimit(error))
        dvdErrMsg("run in : %s -- The %s folder %s cannot hold a file that large: %s.\n", step, kind, folder,
                  reason);
    else
        dvdErrMsg("run in : %s -- No room is left in the %s folder %s: %s.\n", step, kind, folder, reason);
    return error;
}

int dvdSimpleProject::RunFailsForRoom(int error, char const* step, bool dvdFolder)
{
    int const noRoomError = ReportNoRoom(error, step, dvdFolder);
    KeepNoRoomFailure(noRoomError, dvdFolder);
    return noRoomError;
}

void dvdSimpleProject::KeepNoRoomFailure(int noRoomError, bool dvdFolder)
{
    if (noRoomError) m_noRoomFailure.store(noRoomError * 2 + (dvdFolder ? 1 : 0));
}

std::string dvdSimpleProject::NoRoomFailure() const
{
    int const failure = m_noRoomFailure.load();
    char const* const reason = dvdAuthorHelpBaseClass::NoRoomReason(failure / 2);
    if (!reason) return {};
    bool const dvdFolder = failure % 2 != 0;
    bool const tooLarge = IsFileSizeLimit(failure / 2);
    unsigned long const text = dvdFolder
                                   ? (tooLarge ? txt::kEngineDvdFolderTooLarge : txt::kEngineDvdFolderFull)
                                   : (tooLarge ? txt::kEngineWorkFolderTooLarge : txt::kEngineWorkFolderFull);
    return dvdEngineFormat(text, (dvdFolder ? m_dvdFolder : m_tempFolder).c_str(), reason);
}

bool dvdSimpleProject::GoOnWithoutTitle(int titleNumber, char const* step, int noRoomError,
                                        std::string const& failureLine)
{
    if (titleNumber < 0 || static_cast<size_t>(titleNumber) >= m_titles.size()) return false;
    size_t const dropped = std::count_if(m_droppedTitles.begin(), m_droppedTitles.end(), [this](int number) {
        return number >= 0 && static_cast<size_t>(number) < m_titles.size();
    });
    char const* const source = m_titles[static_cast<size_t>(titleNumber)]->filePath.c_str();
    auto fails = [&](bool noTitleLeft) {
        if (RunFailsForRoom(noRoomError, step, false)) return false;
        if (!failureLine.empty())
            KeepRunFailure(
                dvdEngineFormat(txt::kEngineConvertFailedSource, source, ReasonClause(failureLine).c_str()));
        else if (noTitleLeft)
            KeepMissingSourcesFailure();
        return false;
    };
    if (dropped + 1 >= m_titles.size()) {
        dvdErrMsg("run in : %s -- All file convert failed.\n", step);
        return fails(true);
    }
    if (AskYesNo(ConvertFailedQuestion(source, noRoomError, failureLine).c_str()) != kAnswerYes) {
        dvdErrMsg("run in : %s -- Convert %s failed.\n", step, source);
        return fails(false);
    }
    return true;
}

int dvdSimpleProject::AskYesNo(char const* text)
{
    return m_sink ? m_sink->ShowMsgBoxYesNo(text) : 0;
}

int dvdSimpleProject::AskRetryIgnoreCancel(char const* text)
{
    return m_sink ? m_sink->ShowMsgBoxRetryIgnoreCancel(text) : kAnswerCancel;
}
