/*
 * Builds command lines for the ctt tool, runs them as child processes and turns what they print
 * into progress and a failure text. A video conversion goes from frame and picture fit to size
 * options to one command, which Start launches without waiting for its end. The two sound makers
 * instead share a path that runs a converter of its own and waits for it. The total seconds link
 * the two ends of a video run: they must be set before Start or come from the media record there,
 * since the output handler divides by them and reports nothing while they are 0.
 */
#include "MediaConvertor.h"

#include "VideoQuality.h"
#include "av2picture/trialcoding.h"
#include "dvd_limits.h"

#include "myStrings.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace
{

constexpr double kRatioTolerance = 0.02; // display ratios closer than this are taken as equal
constexpr double kMinAdjustLines = 6.0;  // pad or crop only when more lines than this
// The scaled picture inside the padding keeps at least one macroblock of the encoder each way: a
// source of a few rows or columns (4098x2) would otherwise scale to nothing.
constexpr int kLeastPictureSide = 16;
// Pan and Scan scales a picture of extreme shape at most this wide or high before it cuts its
// middle, as far as the size estimate's trial scales one.
constexpr int kMostScaledSide = kTrialMostPictureSide;
constexpr unsigned kMicrosecondsPerSecond = 1000000;
constexpr uint64_t kMillisecondsPerSecond = 1000;
constexpr std::string_view kTimePrefix = "|Time>>> ";
constexpr std::string_view kOwnLinePrefix = "ctt: "; // the converter's own reports
// Its report of a failed ffmpeg, whose reason is ffmpeg's: it tells no more than the failure.
constexpr std::string_view kEncoderFailed = "ctt: ffmpeg failed";
constexpr double kMaxReportedPercent = 100000.0; // beyond this a time line is nonsense

// Only the three exact level values select a quality; any other bitrate, even one close to a
// level, gets scale 1. Start still passes the bitrate itself as -b.
int QuantiserScale(unsigned int bitrate)
{
    switch (bitrate) {
    case kVideoBitRateHigh:
        return VideoQualityFinestQuantiser(VIDEO_QUALITY_HIGH);
    case kVideoBitRateMedium:
        return VideoQualityFinestQuantiser(VIDEO_QUALITY_MEDIUM);
    case kVideoBitRateLow:
        return VideoQualityFinestQuantiser(VIDEO_QUALITY_LOW);
    default:
        return 1;
    }
}

// Splits x lines into two even parts, the first never smaller than the second.
void SplitLines(double x, int* first, int* second)
{
    // The fraction is dropped, then an odd total goes up by one, so the sum can differ slightly
    // from x. For 61.7 the total becomes 62, its half 31 is raised to 32, and the parts are 32 and
    // 30.
    int p = static_cast<int>(x);
    if (p % 2) ++p;
    int half = p / 2;
    if (half % 2) ++half;
    *first = half;
    *second = p - half;
}

} // namespace

MediaConvertor::MediaConvertor(dvdProgressFunc callback, CGenProgress* context)
    : dvdAuthorHelpBaseClass(callback, context)
{
}

MediaConvertor::~MediaConvertor()
{
    // Called here because the output handlers of this class and the total they read no longer
    // exist once the base destructor runs.
    StopChild();
}

// The numeric rate and its text describe the same speed and must change together: Start puts only
// the size and the text on the command line.
MediaConvertor::Frame MediaConvertor::FrameOf(int videoFormat)
{
    switch (videoFormat) {
    case 0:
        return {dvd::kFrameWidth, dvd::kFrameHeightPal, 25, 1, dvd::kGopFramesPal, "25"}; // PAL
    case 1: // NTSC, read by ctt as 30000/1001
        return {dvd::kFrameWidth, dvd::kFrameHeightNtsc, 30000, 1001, dvd::kGopFramesNtsc, "29.9"};
    default:
        return {dvd::kFrameWidth, dvd::kFrameHeightNtsc, 25, 1, dvd::kGopFramesPal, "25"};
    }
}

// Compares the shown shape S with the display shape A: a wider source is padded above and below or
// cut at the sides, a narrower one the other way round. Every early or skipped case leaves the
// plain frame size with no padding or cropping.
MediaConvertor::PictureFit MediaConvertor::FitPicture(int width, int height, av_info_s const* info,
                                                      VIDEO_ZOOM_MODE zoomMode, unsigned int wideScreen)
{
    PictureFit fit{width, height};
    int const a = wideScreen ? 16 : 4;
    int const b = wideScreen ? 9 : 3;
    bool const zoomable = zoomMode == VIDEO_ZOOM_LETTERBOX || zoomMode == VIDEO_ZOOM_PANSCAN;
    // The picture as shown (pixel shape applied, turned upright), which is what ctt scales.
    double W = 0, H = 0;
    if (info) av_display_size(info, &W, &H);
    // The size stays 0 without a record, and this test also keeps the ratio below from dividing by
    // zero.
    if (!zoomable || W <= 0 || H <= 0) return fit;
    double const w = width, h = height;
    double const A = double(a) / b;
    double const S = W / H;
    if (S - A > kRatioTolerance) {
        if (zoomMode == VIDEO_ZOOM_LETTERBOX) {
            // A 1920x1080 picture for 4:3 in a 720x576 frame lacks (5760 - 4320) / 4 = 360 rows.
            // In target rows that is 360 * 576 / 1440 = 144, so 72 are padded on each side and the
            // picture is scaled to 720x432.
            double x = (W * b - a * H) / a; // rows the source lacks
            x = x * h / (H + x);            // in target rows
            // A 4098x2 source would ask for about 575 of 576 rows here; the limit makes it 560,
            // which leaves a picture 16 rows high.
            x = std::min(x, double(height - kLeastPictureSide));
            if (x > kMinAdjustLines) {
                SplitLines(x, &fit.padTop, &fit.padBottom);
                fit.scaledHeight = height - fit.padTop - fit.padBottom;
            }
        } else {
            // Scaled to the frame's height in the source's shape, the middle as wide as the frame kept.
            double x = w * (S / A - 1); // target columns to cut
            // The limit is on the columns to cut, so that frame width plus crop stays within the
            // largest scaled side. Where it applies, the picture no longer keeps its exact shape.
            x = std::min(x, double(kMostScaledSide - width));
            if (x > kMinAdjustLines) {
                SplitLines(x, &fit.cropLeft, &fit.cropRight);
                fit.scaledWidth = width + fit.cropLeft + fit.cropRight;
            }
        }
    } else if (A - S > kRatioTolerance) {
        if (zoomMode == VIDEO_ZOOM_LETTERBOX) {
            // The same sum on the other axis: 640x480 for 16:9 in a 720 wide frame lacks about
            // 213.3 columns, which become 180 target columns, 90 on each side of a 540 wide
            // picture.
            double x = (H * a - b * W) / b; // columns the source lacks
            x = x * w / (W + x);            // in target columns
            x = std::min(x, double(width - kLeastPictureSide));
            if (x > kMinAdjustLines) {
                SplitLines(x, &fit.padLeft, &fit.padRight);
                fit.scaledWidth = width - fit.padLeft - fit.padRight;
            }
        } else {
            // For 640x480 shown as 16:9 in 576 rows this gives 576 * (1.778 / 1.333 - 1) = 192, so
            // the picture is scaled to 768 rows and loses 96 at the top and 96 at the bottom.
            double x = h * (A / S - 1); // target rows to cut
            x = std::min(x, double(kMostScaledSide - height));
            if (x > kMinAdjustLines) {
                SplitLines(x, &fit.cropTop, &fit.cropBottom);
                fit.scaledHeight = height + fit.cropTop + fit.cropBottom;
            }
        }
    }
    return fit;
}

void MediaConvertor::calResize(int width, int height, av_info_s const* info, VIDEO_ZOOM_MODE zoomMode,
                               unsigned int wideScreen, mstring* out)
{
    if (!out) return;
    // At most one axis of the fit is adjusted, by padding or by cropping, so the first matching
    // branch below carries all of it.
    PictureFit const fit = FitPicture(width, height, info, zoomMode, wideScreen);
    CConstString<255> options(" -s %dx%d ", fit.scaledWidth, fit.scaledHeight);
    if (fit.padTop || fit.padBottom)
        options.Format(" -s %dx%d -padtop %d -padbottom %d ", fit.scaledWidth, fit.scaledHeight, fit.padTop,
                       fit.padBottom);
    else if (fit.padLeft || fit.padRight)
        options.Format(" -s %dx%d -padleft %d -padright %d ", fit.scaledWidth, fit.scaledHeight, fit.padLeft,
                       fit.padRight);
    else if (fit.cropLeft || fit.cropRight)
        options.Format(" -s %dx%d -cropleft %d -cropright %d ", fit.scaledWidth, fit.scaledHeight,
                       fit.cropLeft, fit.cropRight);
    else if (fit.cropTop || fit.cropBottom)
        options.Format(" -s %dx%d -croptop %d -cropbottom %d ", fit.scaledWidth, fit.scaledHeight,
                       fit.cropTop, fit.cropBottom);
    *out = options.c_str();
}

// The record and total seconds are stored before the clip range is checked, so even a refused call
// changes them.
int MediaConvertor::Start(char const* toolsFolder, char const* sourceFile, char const* videoOutput,
                          char const* audioOutput, int videoFormat, av_info_s const* info,
                          VIDEO_ZOOM_MODE zoomMode, unsigned int bitrate, unsigned int wideScreen, int qmin,
                          int qmax, unsigned int clipStart, unsigned int clipEnd)
{
    Frame const frame = FrameOf(videoFormat);

    mstring sizeOptions;
    if (info) {
        m_info = *info;
        // A total already set is kept, whether by a caller converting a clip range or by an
        // earlier Start on the same object. A record shorter than one second leaves it at 0.
        if (m_totalSeconds.load() == 0)
            m_totalSeconds = static_cast<unsigned int>(m_info.duration / kMicrosecondsPerSecond);
    } else {
        m_info = av_info_s{};
    }
    if (info && zoomMode != VIDEO_ZOOM_FULLSCREEN) {
        calResize(frame.width, frame.height, info, zoomMode, wideScreen, &sizeOptions);
    } else {
        CConstString<255> plain(" -s %dx%d ", frame.width, frame.height);
        sizeOptions = plain.c_str();
    }

    char const* aspect = wideScreen ? "-aspect 16:9" : "-aspect 4:3";
    int const qscale = QuantiserScale(bitrate);

    // Must come before the command is built, because the unsigned clip length would wrap to a huge
    // value.
    if (clipEnd != 0 && clipEnd < clipStart) return RefuseStart("MediaConvertor: clip ends before it starts");
    bool const clipped = clipEnd != 0 && clipEnd != clipStart;
    CConstString<32> startText("%02u:%02u:%02u", clipStart / 3600, clipStart / 60 % 60, clipStart % 60);
    // A length, not an end time: a clip from 60 to 90 gives -ss "00:01:00" -t "30". With clipEnd 0
    // the subtraction may wrap, but the text is then unused.
    CConstString<32> lengthText("%u", clipEnd - clipStart);

    // The tool's path stands outside quotes.
    std::string command =
        CommandLine("%s/ctt -y -i \"%s\" ", WordPath(toolsFolder).c_str(), QuotedPath(sourceFile).c_str());
    command += CommandLine(
        "-f mpeg1video -vcodec mpeg2video -b %u -r %s %s %s -qmin %d -qmax %d -qscale %d \"%s\" ", bitrate,
        frame.rateText, sizeOptions.c_str(), aspect, qmin, qmax, qscale, QuotedPath(videoOutput).c_str());
    // The sound is a second output of the same command; without a record or a sound track,
    // audioOutput is not used at all.
    if (info && info->audio_number > 0)
        command += CommandLine("-f ac3 -ac %d -r %s -ar %d -ab 128k \"%s\" ", dvd::kAudioChannels,
                               frame.rateText, dvd::kAudioSampleRateHz, QuotedPath(audioOutput).c_str());
    if (clipped) command += CommandLine(" -ss \"%s\" -t \"%s\" ", startText.c_str(), lengthText.c_str());
    command += "-@";
    return RunCommand(command);
}

int MediaConvertor::MakeSilence(char const* toolsFolder, char const* silenceFile, char const* output,
                                uint64_t milliseconds, std::atomic<int> const* abortFlag, int* noRoomError)
{
    // The milliseconds are padded to three digits, so 2050 becomes "2.050" and not "2.50".
    std::string const input =
        CommandLine("\"%s/ctt\" -loop -t \"%llu.%03llu\" -y -i \"%s\"", QuotedPath(toolsFolder).c_str(),
                    static_cast<unsigned long long>(milliseconds / kMillisecondsPerSecond),
                    static_cast<unsigned long long>(milliseconds % kMillisecondsPerSecond),
                    QuotedPath(silenceFile).c_str());
    return RunSoundCommand(input, output, abortFlag, noRoomError);
}

int MediaConvertor::MakeMenuAudio(char const* toolsFolder, char const* source, char const* output,
                                  std::atomic<int> const* abortFlag, int* noRoomError)
{
    std::string const input = CommandLine("\"%s/ctt\" -ss \"00:00:00\" -y -i \"%s\"",
                                          QuotedPath(toolsFolder).c_str(), QuotedPath(source).c_str());
    return RunSoundCommand(input, output, abortFlag, noRoomError);
}

int MediaConvertor::RunSoundCommand(std::string const& input, char const* output,
                                    std::atomic<int> const* abortFlag, int* noRoomError)
{
    std::string const command =
        input + CommandLine(" -f ac3 -ac %d -r 25 -ar %d \"%s\" -@", dvd::kAudioChannels,
                            dvd::kAudioSampleRateHz, QuotedPath(output).c_str());
    // A local converter without callback or context; its total seconds stay 0, so time lines of
    // this run report no progress.
    MediaConvertor convertor(nullptr, nullptr);
    // Cleared before the start, so a command that fails to start leaves 0 and not the caller's old
    // value.
    if (noRoomError) *noRoomError = 0;
    if (!convertor.RunCommand(command)) return 0;
    convertor.WaitEnd(abortFlag);
    if (noRoomError) *noRoomError = convertor.NoRoomError();
    // An abort counts as not made even if the tool ended well in the meantime. The no-room result
    // is stored before this, so the caller gets it after an abort too.
    if (abortFlag && abortFlag->load(std::memory_order_relaxed)) return 0;
    return convertor.IsSucceed() ? 1 : 0;
}

// With a total of 200 seconds, "|Time>>> 50.5" gives 5050 / 200 = 25.25 and reports 25. For a clip
// range the total is the title's, so the relay has to add the share of the ranges before it.
void MediaConvertor::OnChildStdOutWrite(wxString const& piece, int)
{
    std::string const text = piece.utf8_string();
    if (!text.starts_with(kTimePrefix)) return;
    char const* first = text.c_str() + kTimePrefix.size();
    char const* const last = text.c_str() + text.size();
    while (first < last && (*first == ' ' || *first == '\t'))
        ++first;
    double seconds = 0;
    // from_chars skips no leading blanks, hence the loop above, and always takes a point as the
    // decimal sign, whatever the locale. Text after the number is ignored.
    auto const result = std::from_chars(first, last, seconds);
    // Read once, so that the test for 0 and the division use the same value.
    unsigned int const total = m_totalSeconds.load();
    if (result.ec != std::errc() || !std::isfinite(seconds) || total == 0) return;
    // An absurd time is dropped, so the relay's (base + percent) * scale cannot overflow.
    double const percent = std::trunc(seconds * 100.0 / total);
    if (percent < -kMaxReportedPercent || percent > kMaxReportedPercent) return;
    ReportProgress(static_cast<int>(percent));
}

void MediaConvertor::OnChildStdErrWrite(wxString const& piece, int)
{
    // "ctt: REASON" is kept without its prefix. The generic failure must match in full to be left
    // out, so a longer line that begins the same way is still kept.
    std::string const text = piece.utf8_string();
    if (text.starts_with(kOwnLinePrefix) && text != kEncoderFailed)
        KeepFailureLine(text.substr(kOwnLinePrefix.size()));
}
