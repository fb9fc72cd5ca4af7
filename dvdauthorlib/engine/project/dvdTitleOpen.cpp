// Opening a media file as a title, the size estimate, chapter lists and file sizes.
#include "dvdSimpleProject.h"

#include "AppPref.h"
#include "ChildProcess.h"
#include "MediaConvertor.h"
#include "PrivateTemp.h"
#include "TextIds.h"
#include "dvdEngineLog.h"
#include "dvdEngineText.h"
#include "dvdWorkFiles.h"
#include "dvd_limits.h"

#include "av2picture/trialcoding.h"
#include "fields/av_fields.h"

#include <wx/image.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace
{

constexpr uint64_t kMicrosecondsPerSecond = 1000000;
constexpr int kAnswerLineMax = 99; // characters of the picture extractor's answer read
constexpr char kAnswerAccepted[] = "success";
constexpr int kChapterEndMinutes = 120;         // chapter points lie below two hours
constexpr float kReferenceKbitPerSec = 6000.0f; // bit rate at which the size stays as it is
constexpr int kSmallRateClass = 10;             // class of sources up to a tenth of the reference
// Below the reference rate: the class is how many times the source's bytes the title takes;
// above it, the share of them.
constexpr double kRateClassThird = 0.3; // rates above this: class 1 / rate (1 to 3)
constexpr double kRateClassFifth = 0.2; // class 2, whose title takes two and a half times the bytes
constexpr double kRateClassTenth = 0.1; // class 3
constexpr int kTwoAndAHalfClass = 2;
// A source of the small class grows by these factors (times its bytes) at each quality.
constexpr uint64_t kSmallSourceFactorHigh = 15;
constexpr uint64_t kSmallSourceFactorMedium = 10;
constexpr uint64_t kSmallSourceFactorLow = 8;
// The other estimates shrink at the lower qualities (high keeps 1).
constexpr float kQualityFactorMedium = 0.75f;
constexpr float kQualityFactorLow = 0.67f;
constexpr uint64_t kPerMille = 1000; // the converted part's share, in thousandths of the bytes
// What the converter writes follows its encoder, not the source's bytes: where the quality's bit
// rate leaves room its rate control holds the quality's finest quantiser, and spends what the
// pictures cost there; elsewhere it settles at the quality's rate, though never below what the
// pictures cost at its coarsest quantiser. A trial of the encoder on a few pictures of the title
// tells those costs; its streams come out a little above the trial.
constexpr double kTrialShortfall = 1.05;
// Its rate control comes up to the quality's rate slowly: a title held at that rate misses about
// this many seconds of it, which tells on a title of a few seconds.
constexpr double kRateControlLagSeconds = 0.8;
// Bits a detailed scene spends beyond the rate at a conversion's start, or beyond what a cheaper
// scene before it left (as far as it left that many): the rate control's tolerance, about the
// encoder's default bit-rate tolerance (measured on titles of 5 to 90 s at Low and Medium).
constexpr double kRateControlOvershootBits = 3500000;
constexpr int kCoarsestQuantiser = 31; // the project's, which the converter gets as -qmax
// One sampled stretch per this many started seconds of the title, up to the most: enough for
// scenes that differ to be measured in their shares, few enough for a trial of a fraction of a
// second on a 1080p title.
constexpr int kTrialStretchSeconds = 10;
constexpr int kTrialMostStretches = 8;
// A shorter title is sampled every so many seconds, all of it: a scene of a few seconds tells on it.
constexpr double kShortTitleSeconds = 20;
constexpr double kShortTitleStretchSeconds = 2;
// Without a measurement: at least the rate of the plainest moving picture, at most the quality's.
constexpr uint64_t kPlainestVideoBitsPerSecond = 250000;
constexpr uint64_t kAudioBitsPerSecond = 128000;
// The VOB adds its packet headers (thousandths of the streams) and its navigation packs and
// padding (bytes each second).
constexpr uint64_t kMuxPerMille = 1008;
constexpr uint64_t kNavBytesPerSecond = 5710;
constexpr uint64_t kBitsPerByte = 8;

// Bytes the converter writes for the seconds at the video rate.
uint64_t writtenBytes(uint64_t seconds, uint64_t videoBitsPerSecond)
{
    return seconds * ((videoBitsPerSecond + kAudioBitsPerSecond) / kBitsPerByte * kMuxPerMille / kPerMille +
                      kNavBytesPerSecond);
}

// The video rate the converter encodes at for a quality: the quality's own, within the peak.
uint64_t qualityVideoRate(_VIDEO_QUALITY quality)
{
    return std::min<uint64_t>(VideoQualityBitRate(quality), dvd::kVideoMaxRateBitsPerSecond);
}

int qualityIndex(_VIDEO_QUALITY quality)
{
    return quality == VIDEO_QUALITY_MEDIUM ? 1 : quality == VIDEO_QUALITY_LOW ? 2 : 0;
}

// A part of a title on its own clock, in seconds, and what its pictures cost.
struct TimedPart {
    double from, to;
    TitleCodingRates::Stretch const* costs;
};

// The title's parts in time order over its seconds: its stretches' spans, or where none are
// known (or they name none), its own rates as one part.
std::vector<TimedPart> timedParts(TitleCodingRates const& rates, TitleCodingRates::Stretch const& whole,
                                  double seconds)
{
    bool const inParts = !rates.spans.empty() &&
                         std::all_of(rates.spans.begin(), rates.spans.end(),
                                     [&](auto const& span) { return span.stretch < rates.stretches.size(); });
    if (!inParts) return {{0, seconds, &whole}};
    std::vector<TimedPart> parts;
    double at = 0;
    for (TitleCodingRates::Span const& span : rates.spans) {
        double const to = at + span.share * seconds;
        parts.push_back({at, to, &rates.stretches[span.stretch]});
        at = to;
    }
    parts.back().to = seconds;
    return parts;
}

// Video bits of one pass of the converter's encoder over [from, to) of the parts, its rate
// control holding `held` bits a second. It holds them from the pass's start on: a scene that
// costs less at the finest quantiser leaves bits that a later scene of more detail in the same
// pass spends, up to the peak rate, while one that comes first is held to the rate. A pass of
// its own starts afresh: nothing is carried from one to the next (measured: a still minute
// gives a detailed scene after it nothing beyond its own segment of the conversion). `start`:
// the bits it may spend beyond the rate from its start on.
double passBits(int q, std::vector<TimedPart> const& parts, double from, double to, double held, double start)
{
    double const peak = static_cast<double>(dvd::kVideoMaxRateBitsPerSecond);
    double spent = 0, left = start; // bits, and those the rate leaves for later scenes
    bool overshot = start > 0;
    for (TimedPart const& part : parts) {
        double const length = std::min(part.to, to) - std::max(part.from, from);
        if (length <= 0) continue;
        double const coarsest = part.costs->atCoarsest * kTrialShortfall;
        double const finest = std::min(std::max(part.costs->atFinest[q] * kTrialShortfall, coarsest), peak);
        double const settled = std::min(std::max(held, coarsest), peak); // once the bits left are spent
        if (finest <= settled) {
            spent += finest * length;
            left += std::max(held - finest, 0.0) * length;
            continue;
        }
        if (!overshot && left > 0) {
            left += std::min(left, kRateControlOvershootBits);
            overshot = true;
        }
        // At the finest quantiser while the bits left last, then at the rate.
        double const spendingSeconds = std::min(length, left / (finest - held));
        spent += finest * spendingSeconds + settled * (length - spendingSeconds);
        left = std::max(left - (finest - held) * spendingSeconds, 0.0);
    }
    return spent;
}

// Video bits the converter writes for [from, to) of the title as one conversion (a kept range,
// or the whole title): its passes, each from the parts of the title it holds. Its rate control
// comes up to the quality's rate slowly at the conversion's start.
double conversionBits(_VIDEO_QUALITY quality, std::vector<TimedPart> const& parts, double from, double to,
                      int videoFormat)
{
    double const seconds = to - from;
    if (seconds <= 0) return 0;
    double const held = static_cast<double>(qualityVideoRate(quality)) *
                        std::max(0.0, 1.0 - kRateControlLagSeconds / std::max(seconds, 1.0));
    // Its tolerance at the start, where the quality's rate lies below the peak (else the buffer
    // holds the start back).
    double const start = qualityVideoRate(quality) < static_cast<uint64_t>(dvd::kVideoMaxRateBitsPerSecond)
                             ? kRateControlOvershootBits
                             : 0;
    double bits = 0;
    for (auto const& [passFrom, passTo] : dvdSimpleProject::ConverterPasses(seconds, videoFormat))
        bits += passBits(qualityIndex(quality), parts, from + passFrom, from + passTo, held,
                         passFrom == 0 ? start : 0);
    return bits;
}

// The video rate the converter takes over the `seconds` it converts of the title at the
// quality: each kept range a conversion of its own, from its own parts, else the whole title.
uint64_t converterVideoRate(_VIDEO_QUALITY quality, TitleFile const& title, uint64_t seconds)
{
    TitleCodingRates const& rates = title.codingRates;
    TitleCodingRates::Stretch const whole{{rates.atFinest[0], rates.atFinest[1], rates.atFinest[2]},
                                          rates.atCoarsest};
    double const titleSeconds =
        std::max(static_cast<double>(title.avInfo.duration) / kMicrosecondsPerSecond, static_cast<double>(seconds));
    std::vector<TimedPart> const parts = timedParts(rates, whole, titleSeconds);
    int const format = rates.framing.videoFormat;
    double bits = 0, converted = 0;
    if (!title.HasSegment()) {
        converted = std::max(static_cast<double>(seconds), 1.0);
        bits = conversionBits(quality, parts, 0, converted, format);
    }
    for (TIME_PROPERTY const& range : title.HasSegment() ? title.GetSegments().ranges : std::vector<TIME_PROPERTY>{})
        if (range.end > range.start) {
            converted += range.end - range.start;
            bits += conversionBits(quality, parts, range.start, range.end, format);
        }
    return converted > 0 ? static_cast<uint64_t>(std::llround(bits / converted)) : 0;
}

// How a run of the picture extractor ended.
enum class ExtractorRun { kEnded, kNotStarted, kKilled };

// Runs the program with the arguments, without a shell, and waits for it at most `limit`, or
// until *stop is set, when it is killed.
ExtractorRun runAndWait(std::vector<std::string> const& argv, std::chrono::milliseconds limit,
                        std::atomic<bool> const* stop)
{
    pid_t const pid = SpawnChild(argv);
    if (pid < 0) return ExtractorRun::kNotStarted;
    return WaitChildWithin(pid, limit, stop).has_value() ? ExtractorRun::kEnded : ExtractorRun::kKilled;
}

// Why a file cannot be read at all, as the list of files not added says it; "" when it can be
// opened for reading. Only for a regular file: a FIFO would block the open.
std::string unreadableReason(char const* path, struct stat const& st)
{
    // Not blocking, should it have become a FIFO since.
    int const fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return dvdEngineFormat(txt::kTitleUnreadable, std::generic_category().message(errno).c_str());
    close(fd);
    return st.st_size == 0 ? dvdEngineText(txt::kTitleEmpty) : std::string();
}

// The first line (at most 99 characters, its line end kept) of the answer file; empty when it
// cannot be read.
std::string readAnswer(std::string const& path)
{
    FILE* in = fopen(path.c_str(), "r");
    if (!in) return {};
    char line[kAnswerLineMax + 1] = {};
    if (!fgets(line, sizeof line, in)) line[0] = 0;
    fclose(in);
    return line;
}

// The hook of the tests, called where a trial asks whether to stop.
std::atomic<dvdSimpleProject::TrialCheckHook> g_trialCheckHook{nullptr};

// Whether the stop flag (a std::atomic<bool>, may be null) is set: 1 or 0.
int stopIsSet(void* flag)
{
    return flag && static_cast<std::atomic<bool> const*>(flag)->load() ? 1 : 0;
}

int trialStopIsSet(void* flag)
{
    if (dvdSimpleProject::TrialCheckHook const hook = g_trialCheckHook.load())
        hook(static_cast<std::atomic<bool> const*>(flag));
    return stopIsSet(flag);
}

void* stopFlag(std::atomic<bool> const* stop)
{
    return const_cast<std::atomic<bool>*>(stop);
}

// The coding rates of the pictures of the open handle (of a file with that information) as the
// converter frames them; nothing when the trial fails or is stopped.
std::optional<TitleCodingRates> measuredRates(av_to_picture_t* picture, av_info_s const& info,
                                              TitleFraming const& framing, std::atomic<bool> const* stop)
{
    MediaConvertor::Frame const frame = MediaConvertor::FrameOf(framing.videoFormat);
    MediaConvertor::PictureFit const fit =
        MediaConvertor::FitPicture(frame.width, frame.height, &info, framing.zoomMode, framing.wideScreen);
    double const seconds = static_cast<double>(info.duration) / kMicrosecondsPerSecond;
    // Counted in double: a header may claim more seconds than an int holds.
    int const stretches = static_cast<int>(
        seconds < kShortTitleSeconds
            ? std::max(std::ceil(seconds / kShortTitleStretchSeconds), 1.0)
            : std::min(std::floor(seconds / kTrialStretchSeconds) + 1, static_cast<double>(kTrialMostStretches)));
    av_trial_coding_t const settings{frame.width, frame.height, fit.scaledWidth, fit.scaledHeight, frame.rateNum,
                                     frame.rateDen, frame.gopFrames, dvd::kBFrames, stretches,
                                     // Fields where the converter codes fields: its own detection.
                                     av_stream_scan(picture->p_av->input_file, picture->p_av->video_number)};
    int const quantisers[] = {VideoQualityFinestQuantiser(VIDEO_QUALITY_HIGH),
                              VideoQualityFinestQuantiser(VIDEO_QUALITY_MEDIUM),
                              VideoQualityFinestQuantiser(VIDEO_QUALITY_LOW), kCoarsestQuantiser};
    double rates[std::size(quantisers)] = {};
    av_trial_stretches_t stretchRates;
    if (v2p_trial_coding(picture, seconds, &settings, quantisers, std::size(quantisers), rates,
                         trialStopIsSet, stopFlag(stop), &stretchRates) != 0)
        return std::nullopt;
    TitleCodingRates measured;
    std::copy(rates, rates + std::size(measured.atFinest), measured.atFinest);
    measured.atCoarsest = rates[std::size(quantisers) - 1];
    for (std::vector<double> const& stretch : stretchRates.bits_per_second) {
        TitleCodingRates::Stretch& own = measured.stretches.emplace_back();
        std::copy_n(stretch.begin(), std::size(own.atFinest), own.atFinest);
        own.atCoarsest = stretch.back();
    }
    for (av_trial_stretches_t::span_t const& span : stretchRates.spans)
        measured.spans.push_back({span.share, span.stretch});
    measured.framing = framing;
    return measured;
}

// Whole seconds of the media, at least 1: a source shorter than one second counts as one.
uint64_t wholeSecondsAtLeastOne(av_info_s const& info)
{
    uint64_t seconds = info.duration / kMicrosecondsPerSecond;
    return seconds ? seconds : 1;
}

} // namespace

TitleFile* dvdSimpleProject::OpenTitle(char const* path)
{
    if (!g_pref) {
        dvdErrMsg("Run in : OpenTitle -- extractpic %s failed.\n", path ? path : "");
        return nullptr;
    }
    std::string extractor = std::string(g_pref->GetAppDir().fn_str()) + "/Contents/MacOS/extractpic";
    return OpenTitleWithExtractor(extractor.c_str(), path);
}

TitleFile* dvdSimpleProject::OpenTitleWithExtractor(char const* extractor, char const* path,
                                                    std::chrono::milliseconds timeLimit,
                                                    std::atomic<bool> const* stop,
                                                    TitleFraming const& framing, std::string* reason)
{
    std::string ignored;
    std::string& why = reason ? *reason : ignored;
    why.clear();
    if (!extractor || !path || !*path) return nullptr;
    auto stopped = [stop] { return stop && stop->load(); };
    // Only regular files: a FIFO or device would block the extractor, and this thread, forever.
    struct stat st;
    int const statError = stat(path, &st) != 0 ? errno : 0;
    if (statError != 0 || !S_ISREG(st.st_mode)) {
        why = statError != 0
                  ? dvdEngineFormat(txt::kTitleUnreadable, std::generic_category().message(statError).c_str())
                  : dvdEngineText(txt::kTitleNotRegular);
        dvdErrMsg("Run in : OpenTitle -- extractpic %s failed.\n", path);
        return nullptr;
    }
    if (why = unreadableReason(path, st); !why.empty()) {
        dvdErrMsg("Run in : OpenTitle -- %s cannot be opened: %s.\n", path, why.c_str());
        return nullptr;
    }
    std::string answer = MakePrivateTempFile("extractpic-");
    ExtractorRun const run =
        answer.empty() ? ExtractorRun::kNotStarted : runAndWait({extractor, path, answer}, timeLimit, stop);
    bool const accepted = run == ExtractorRun::kEnded && readAnswer(answer) == kAnswerAccepted;
    if (!answer.empty()) unlink(answer.c_str());
    if (stopped()) return nullptr;
    if (!accepted) {
        dvdErrMsg("Run in : OpenTitle -- extractpic %s failed.\n", path);
        if (run == ExtractorRun::kNotStarted)
            why = dvdEngineFormat(txt::kTitleNoReader, extractor);
        else if (run == ExtractorRun::kKilled)
            why = dvdEngineFormat(
                txt::kTitleTooSlow,
                static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count()));
        else
            why = dvdEngineText(txt::kTitleNoVideo);
        return nullptr;
    }

    av_to_picture_t* picture = v2p_open(path, stop ? stopIsSet : nullptr, stopFlag(stop));
    if (!picture) {
        why = dvdEngineText(txt::kTitleNoVideo);
        return nullptr;
    }
    // FFmpeg draws a readme or a .nfo as scrolling pictures; that is no video for a disc.
    if (av_video_is_text(picture->p_av)) {
        dvdErrMsg("Run in : OpenTitle -- %s is text, not a video.\n", path);
        why = dvdEngineText(txt::kTitleIsText);
        v2p_close(picture);
        return nullptr;
    }
    uint8_t* rgb = nullptr;
    int width = picture->v_info.v_width;
    int height = picture->v_info.v_height;
    bool const decoded =
        picture->v_info.video_number >= 1 && width > 0 && height > 0 && v2p_getbitmap(picture, &rgb) == 0;
    // A still picture or a video of one frame makes no title: the muxer cannot carry a stream of
    // one picture. A second picture must decode.
    bool const moving = decoded && v2p_decodeframe(picture, nullptr, 0, 0) == 0;
    if (decoded && !moving) dvdErrMsg("Run in : OpenTitle -- %s holds a single picture.\n", path);
    why = dvdEngineText(decoded ? txt::kTitleOnePicture : txt::kTitleNoVideo);
    av_info_t info = picture->v_info;
    // A raw stream states no length: its pictures tell it, for the list, the estimate, the
    // silence and the chapters alike. Counting a large one takes seconds; a stop ends it, and the
    // file makes no title then.
    if (moving && av_length_is_guessed(picture->p_av)) {
        uint64_t const counted = av_counted_duration(path, stop ? stopIsSet : nullptr, stopFlag(stop));
        if (counted) info.duration = counted;
    }
    if (!moving || stopped()) {
        v2p_close(picture);
        free(rgb);
        return nullptr;
    }
    why.clear();
    auto* title = new TitleFile;
    title->filePath = path;
    // wxImage takes the malloc'd buffer over and frees it.
    title->SetThumbnail(
        new wxImage(TitleUprightPicture(wxImage(width, height, rgb, false), picture->v_info.v_rotation)));
    title->avInfo = info;
    GetFileTitle(title);
    GetTitleType(title);
    GetTitleCreateTime(title);
    MeasureCodingRates(title, picture, framing, stop);
    v2p_close(picture);
    // A stopped trial leaves the title unmeasured: no title, as for a stopped count.
    if (stopped()) {
        title->Release();
        return nullptr;
    }
    return title;
}

int dvdSimpleProject::cal_size_with_codec(TitleFile const* title, bool& aboveReference)
{
    aboveReference = false;
    uint32_t kiloBytes = static_cast<uint32_t>(title->avInfo.file_size / 1000);
    uint32_t seconds = static_cast<uint32_t>(wholeSecondsAtLeastOne(title->avInfo));
    uint32_t kbitPerSec = (kiloBytes / seconds) * 8;
    float rate = static_cast<float>(kbitPerSec) / kReferenceKbitPerSec;

    if (rate > 1.0f) {
        aboveReference = true;
        return static_cast<int>(std::floor(rate));
    }
    if (rate > kRateClassThird) return static_cast<int>(1.0f / rate);
    if (rate > kRateClassFifth) return kTwoAndAHalfClass;
    if (rate > kRateClassTenth) return 3;
    return kSmallRateClass;
}

uint64_t dvdSimpleProject::CaculateTitleSize(_VIDEO_QUALITY quality, TitleFile* title)
{
    if (!title) return 0;
    uint64_t seconds = static_cast<uint32_t>(title->GetDurationToBeConverted());
    if (seconds == 0 && title->avInfo.duration > 0) seconds = 1; // a sub-second source converts whole
    if (title->codingRates.atFinest[qualityIndex(quality)] > 0)
        return writtenBytes(seconds, converterVideoRate(quality, *title, seconds));
    uint64_t const most = writtenBytes(seconds, qualityVideoRate(quality));
    uint64_t const least =
        writtenBytes(seconds, std::min(kPlainestVideoBitsPerSecond, qualityVideoRate(quality)));
    return std::clamp(SourceBasedTitleSize(quality, title), least, most);
}

void dvdSimpleProject::MeasureCodingRates(TitleFile* title, av_to_picture_t* picture,
                                          TitleFraming const& framing, std::atomic<bool> const* stop)
{
    if (!title || !picture) return;
    title->codingRates = TitleCodingRates{};
    title->codingRates.framing = framing;
    if (std::optional<TitleCodingRates> const rates = measuredRates(picture, title->avInfo, framing, stop))
        title->codingRates = *rates;
}

std::optional<TitleCodingRates> dvdSimpleProject::MeasureFileCodingRates(char const* path,
                                                                         av_info_s const& info,
                                                                         TitleFraming const& framing,
                                                                         std::atomic<bool> const* stop)
{
    // The file may have been swapped for a FIFO or a device since it was opened, which would
    // block the open.
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    av_to_picture_t* picture = v2p_open(path, stop ? stopIsSet : nullptr, stopFlag(stop));
    if (!picture) return std::nullopt;
    std::optional<TitleCodingRates> rates = measuredRates(picture, info, framing, stop);
    v2p_close(picture);
    return rates;
}

void dvdSimpleProject::SetTrialCheckHook(TrialCheckHook hook)
{
    g_trialCheckHook.store(hook);
}

uint64_t dvdSimpleProject::SourceBasedTitleSize(_VIDEO_QUALITY quality, TitleFile* title)
{
    uint64_t seconds = static_cast<uint64_t>(static_cast<uint32_t>(title->GetDurationToBeConverted()));
    uint64_t mediaSeconds = title->avInfo.duration / kMicrosecondsPerSecond;
    uint64_t fileBytes = title->avInfo.file_size;
    // The source's bytes scaled to the part that is converted; a source shorter than one second
    // is converted whole.
    uint64_t base = mediaSeconds ? (fileBytes * seconds * kPerMille / mediaSeconds) / kPerMille : fileBytes;

    bool aboveReference = false;
    int rateClass = cal_size_with_codec(title, aboveReference);
    if (rateClass == kSmallRateClass) {
        if (quality == VIDEO_QUALITY_HIGH) return base * kSmallSourceFactorHigh;
        if (quality == VIDEO_QUALITY_LOW) return base * kSmallSourceFactorLow;
        return base * kSmallSourceFactorMedium;
    }

    uint64_t estimate;
    if (!aboveReference)
        estimate =
            rateClass == kTwoAndAHalfClass ? base / 2 + 2 * base : base * static_cast<uint64_t>(rateClass);
    else
        estimate = base / static_cast<uint64_t>(rateClass);

    float factor = 1.0f;
    if (quality == VIDEO_QUALITY_MEDIUM)
        factor = kQualityFactorMedium;
    else if (quality == VIDEO_QUALITY_LOW)
        factor = kQualityFactorLow;
    double scaled = static_cast<double>(factor) * static_cast<double>(static_cast<float>(estimate));
    return static_cast<uint64_t>(static_cast<float>(scaled));
}

void dvdSimpleProject::SetChapterDurationInTitle(TitleFile* title, int minutes)
{
    if (!title || minutes < 1) return;
    std::string list;
    for (int minute = minutes; minute < kChapterEndMinutes; minute += minutes) {
        char entry[16];
        snprintf(entry, sizeof entry, "%02d:00", minute);
        if (!list.empty()) list += ',';
        list += entry;
    }
    title->chapters = list.c_str();
}

namespace
{

// A point this close past a piece's end may still start a chapter: the piece's video can run a
// little longer than its range.
constexpr double kChapterPointSlackSeconds = 1.0;
// A point in a piece's last second would start a chapter too short to watch.
constexpr double kChapterEndSeconds = 1.0;
// The list's one entry that makes a piece's start a chapter: "0".
constexpr char kChapterAtStart = '0';

// Seconds of an entry "[[h:]mm:]ss[.frac]", read as the authoring tool reads it; 0 (inside any
// piece) for text that is not a time.
double chapterPointSeconds(std::string const& entry)
{
    double total = 0;
    size_t start = 0;
    for (;;) {
        size_t const colon = entry.find(':', start);
        std::string const field = entry.substr(start, colon == std::string::npos ? colon : colon - start);
        double value = 0;
        auto const [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        if (field.empty() || error != std::errc() || end != field.data() + field.size() || value < 0)
            return 0;
        total = total * 60 + value;
        if (colon == std::string::npos) return total;
        start = colon + 1;
    }
}

// The chapter lists of the title's pieces, and the most chapters the authoring tool makes of
// them. A whole title lasts wholeSeconds; below 0 it may hold every point.
struct ChapterPlan {
    std::vector<std::string> lists;
    size_t chapters = 0;
};

ChapterPlan planChapters(TitleFile const& title, double wholeSeconds)
{
    // Each piece's length in seconds; below 0: not bounded (a range the converter takes whole).
    std::vector<double> lengths;
    if (title.HasSegment()) {
        for (TIME_PROPERTY const& range : title.GetSegments().ranges)
            lengths.push_back(range.end > range.start ? range.end - range.start : -1.0);
    } else {
        lengths.push_back(wholeSeconds);
    }
    std::string const list = title.chapters.c_str();
    std::vector<std::string> entries;
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find_first_of(", ", start);
        if (end == std::string::npos) end = list.size();
        if (end > start) entries.push_back(list.substr(start, end - start));
        start = end + 1;
    }

    // How many of the list's entries lie inside each piece.
    std::vector<size_t> inside(lengths.size(), 0);
    for (size_t j = 0; j < lengths.size(); ++j)
        for (std::string const& entry : entries)
            if (lengths[j] < 0 || chapterPointSeconds(entry) <= lengths[j] + kChapterPointSlackSeconds)
                ++inside[j];
    // With the first `kept` entries on every piece: the title's start and each point inside a
    // piece start chapters, and every piece is a cell and each of its points another.
    auto pointsWith = [&](size_t kept) {
        size_t points = 0;
        for (size_t const count : inside)
            points += std::min(kept, count);
        return points;
    };
    auto fits = [&](size_t kept) {
        size_t const points = pointsWith(kept);
        return 1 + points <= size_t(dvd::kMaxChaptersPerTitle) &&
               lengths.size() + points <= size_t(dvd::kMaxCellsPerPgc);
    };
    if (!entries.empty() && fits(entries.size()))
        return {std::vector<std::string>(lengths.size(), list), 1 + pointsWith(entries.size())};
    for (size_t kept = entries.size(); kept-- > 1;) {
        if (!fits(kept)) continue;
        std::string first = entries[0];
        for (size_t i = 1; i < kept; ++i)
            first.append(",").append(entries[i]);
        return {std::vector<std::string>(lengths.size(), first), 1 + pointsWith(kept)};
    }
    // Without points every piece starts a chapter, up to the last one a title holds.
    ChapterPlan plan{std::vector<std::string>(lengths.size()),
                     std::min(lengths.size(), size_t(dvd::kMaxChaptersPerTitle))};
    if (plan.lists.size() > size_t(dvd::kMaxChaptersPerTitle))
        plan.lists[dvd::kMaxChaptersPerTitle - 1].assign(1, kChapterAtStart);
    return plan;
}

// Seconds each piece of the title lasts by its record: a range its own length, a whole title (or
// a range the converter takes whole) the media's duration; below 0 when not known.
std::vector<double> pieceSeconds(TitleFile const& title)
{
    double const whole = title.avInfo.duration > 0
                             ? static_cast<double>(title.avInfo.duration) / kMicrosecondsPerSecond
                             : -1.0;
    if (!title.HasSegment()) return {whole};
    std::vector<double> lengths;
    for (TIME_PROPERTY const& range : title.GetSegments().ranges)
        lengths.push_back(range.end > range.start ? range.end - range.start : whole);
    return lengths;
}

// The list without the points that fall on the piece's last second (or just past its end, as
// its video may run a little longer): each would start a chapter of a few pictures. The piece's
// start ("0") stays, and so does a point further past the end, which the authoring tool judges
// by the video itself.
std::string withoutEndPoints(std::string const& list, double pieceSeconds)
{
    if (pieceSeconds < 0 || list.empty()) return list;
    std::string kept;
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find_first_of(", ", start);
        if (end == std::string::npos) end = list.size();
        std::string const entry = list.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue;
        double const at = chapterPointSeconds(entry);
        if (at > 0 && at > pieceSeconds - kChapterEndSeconds &&
            at <= pieceSeconds + kChapterPointSlackSeconds)
            continue;
        kept.append(kept.empty() ? "" : ",").append(entry);
    }
    return kept;
}

} // namespace

std::vector<std::string> dvdSimpleProject::PieceChapters(TitleFile const& title)
{
    // A whole title's recorded duration may fall short of its pictures: it may hold every point
    // but those at its end.
    std::vector<std::string> lists = planChapters(title, -1.0).lists;
    std::vector<double> const lengths = pieceSeconds(title);
    for (size_t j = 0; j < lists.size() && j < lengths.size(); ++j)
        lists[j] = withoutEndPoints(lists[j], lengths[j]);
    return lists;
}

int dvdSimpleProject::TitleChapters(TitleFile const& title)
{
    int const seconds = title.GetDurationToBeConverted(); // 0: not known
    return static_cast<int>(planChapters(title, seconds > 0 ? seconds : -1.0).chapters);
}

int64_t dvdSimpleProject::getFileSize(char const* path)
{
    if (!path || !*path) return -1;
    struct stat st; // stat, not open: opening a FIFO would wait for a writer
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

namespace
{

uint64_t filesSizeInFolder(char const* folder, char const* pattern, bool workFilesOnly)
{
    if (!folder || !*folder || !pattern) return 0;
    std::string path = folder;
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    int folderFd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return 0;
    int listFd = dup(folderFd);
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0) close(listFd);
        close(folderFd);
        return 0;
    }
    uint64_t total = 0;
    while (dirent* entry = readdir(dir)) {
        if (fnmatch(pattern, entry->d_name, FNM_PERIOD) != 0) continue;
        if (workFilesOnly && !workfiles::IsWorkFile(entry->d_name)) continue;
        struct stat st;
        if (fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            total += static_cast<uint64_t>(st.st_size);
    }
    closedir(dir);
    close(folderFd);
    return total;
}

} // namespace

uint64_t dvdSimpleProject::GetFilesSizeInFolder(char const* folder, char const* pattern)
{
    return filesSizeInFolder(folder, pattern, false);
}

uint64_t dvdSimpleProject::GetWorkFilesSizeInFolder(char const* folder, char const* pattern)
{
    return filesSizeInFolder(folder, pattern, true);
}
