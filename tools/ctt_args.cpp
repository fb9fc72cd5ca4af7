#include "ctt_args.h"

#include "dvd_limits.h"
#include "toolcommon.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <string_view>

namespace ctt
{
namespace
{

using tools::formatNumber;
using tools::kNoSceneCuts;
using tools::mpeg2Matrix;
using tools::parseDecimalInteger;

constexpr long long kDefaultVideoBitsPerSecond = 6'000'000;
// Packets ffmpeg may hold back per output while another stream starts late.
constexpr const char* kMuxingQueuePackets = "4096";
// An interlaced title's vertical sizes and offsets are whole multiples of this many rows: each
// field then keeps rows of its own, and so do its 4:2:0 chroma rows.
constexpr long long kFieldSafeRows = 4;
// A source whose field rate is the disc's within this part of it keeps every field.
constexpr double kSameFieldRateTolerance = 0.01;

// MPEG-2's non-linear quantiser scale: the step of each quantiser_scale_code.
constexpr int kNonLinearSteps[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18, 20,  22,
                                   24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};
// The coarsest code ffmpeg's encoder takes as its -qmax on that scale (its retries for the
// buffer still go beyond).
constexpr int kNonLinearCoarsestCode = 28;
// How many times the default weights each coding level weighs the coefficients with.
constexpr int kWeightFactors[kCoarsestCodingLevel + 1] = {1, 1, 2, 8};

enum class Standard { Pal, Ntsc };

// Options of one output file, gathered until its name arrives.
struct OutputOptions {
    std::string format;
    std::optional<long long> bitsPerSecond;
    std::string rate;
    std::optional<std::pair<long long, long long>> size;
    std::map<std::string, long long> padCrop; // "padtop" -> rows, ...
    std::string aspect;
    std::string qmin, qmax, qscale;
    std::string audioBitRate;
};

bool fail(std::string* error, std::string message)
{
    if (error) *error = std::move(message);
    return false;
}

std::optional<Standard> standardOfRate(const std::string& rate)
{
    if (rate == "25" || rate == "25.0" || rate == "25/1") return Standard::Pal;
    // The engine writes NTSC's rate as "29.9"; every spelling near 30 Hz means 30000/1001.
    if (rate == "29.9" || rate == "29.97" || rate == "29.970" || rate == "30000/1001" || rate == "30")
        return Standard::Ntsc;
    return std::nullopt;
}

// "720x576" -> {720, 576}
std::optional<std::pair<long long, long long>> parseSize(std::string_view text)
{
    size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto w = parseDecimalInteger(text.substr(0, x));
    auto h = parseDecimalInteger(text.substr(x + 1));
    if (!w || !h || *w < 2 || *h < 2 || *w > tools::kMaxPictureSidePixels ||
        *h > tools::kMaxPictureSidePixels)
        return std::nullopt;
    return std::make_pair(*w, *h);
}

// "6291456", "6000k", "9M" in bits per second.
std::optional<long long> parseBitRate(std::string_view text)
{
    long long scale = 1;
    if (!text.empty() && (text.back() == 'k' || text.back() == 'K')) {
        scale = 1000;
        text.remove_suffix(1);
    } else if (!text.empty() && (text.back() == 'm' || text.back() == 'M')) {
        scale = 1'000'000;
        text.remove_suffix(1);
    }
    auto value = parseDecimalInteger(text);
    if (!value || *value <= 0 || *value > tools::kMaxBitRateFigure) return std::nullopt;
    return *value * scale;
}

bool isVideoOutput(const OutputOptions& options, const std::string& path)
{
    if (!options.format.empty())
        return options.format == "mpeg1video" || options.format == "mpeg2video" || options.format == "m2v";
    auto endsWith = [&](std::string_view suffix) {
        return path.size() >= suffix.size() &&
               path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return endsWith(".m2v") || endsWith(".mpv") || endsWith(".m1v");
}

bool isAudioOutput(const OutputOptions& options, const std::string& path)
{
    if (!options.format.empty()) return options.format == "ac3";
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".ac3") == 0;
}

long long option(const OutputOptions& options, const char* name)
{
    auto found = options.padCrop.find(name);
    return found == options.padCrop.end() ? -1 : found->second;
}

std::string frameRate(Standard standard)
{
    return standard == Standard::Pal ? "25" : "30000/1001";
}

std::string fieldRate(Standard standard)
{
    return standard == Standard::Pal ? "50" : "60000/1001";
}

// How the video is made from the source's pictures.
enum class Conversion {
    Progressive,     // whole pictures
    KeptFields,      // an interlaced source at the disc's field rate: its fields as they are
    FieldRateChange, // an interlaced source at another field rate: each field a picture, woven back
};

Conversion conversionOf(const SourceScan& scan, Standard standard)
{
    if (scan.fieldOrder != 1 && scan.fieldOrder != 2) return Conversion::Progressive;
    if (scan.frameRateNum <= 0 || scan.frameRateDen <= 0) return Conversion::FieldRateChange;
    double const discFrameRate = standard == Standard::Pal ? 25.0 : 30000.0 / 1001;
    double const sourceFrameRate = static_cast<double>(scan.frameRateNum) / scan.frameRateDen;
    return std::abs(sourceFrameRate - discFrameRate) <= discFrameRate * kSameFieldRateTolerance
               ? Conversion::KeptFields
               : Conversion::FieldRateChange;
}

// rows to the nearest whole multiple of kFieldSafeRows, at least one.
long long fieldSafeRows(long long rows)
{
    return std::max(kFieldSafeRows, (rows + kFieldSafeRows / 2) / kFieldSafeRows * kFieldSafeRows);
}

// What arrives in the video buffer, at the peak rate, before the muxer decodes the first picture.
long long muxStartBufferBits(Standard standard)
{
    const long long bits = dvd::kMuxStartFrames * dvd::kVideoMaxRateBitsPerSecond;
    return standard == Standard::Pal ? bits / 25 : bits * 1001 / 30000;
}

// The finest quantiser the encoder may use: "-qscale" is the quality asked for, which the rate
// control keeps wherever the bit rate and the buffer allow; within -qmin and -qmax.
std::string finestQuantiser(const OutputOptions& options)
{
    if (options.qscale.empty()) return options.qmin;
    long long q = *parseDecimalInteger(options.qscale);
    if (!options.qmin.empty()) q = std::max(q, *parseDecimalInteger(options.qmin));
    if (!options.qmax.empty()) q = std::min(q, *parseDecimalInteger(options.qmax));
    return formatNumber(q);
}

// The frames of a 4:2:0 picture flagged with the other field order than `order` moved up or down
// by one row, which puts the field shown first in the place of the field that `order` shows
// first; every other frame passes as it came (pixels, flags and side data). fieldorder takes no
// vertically subsampled chroma (ffmpeg would convert every picture for it, mixing the fields'
// chroma), but it takes each plane alone, where a row's shift keeps 4:2:0's fields apart; the
// planes merged again lose the frame's flags and side data. So each frame is paired with its moved
// copy, which has its time (the frames' times rise, and the original comes first), and one of
// each pair is kept. The pairing counts time in microseconds; `timeBase` ("1/25") gives the
// frames' own back.
std::string inFieldOrder(const std::string& order, const std::string& timeBase)
{
    std::string graph = "split[kept][moving];[moving]extractplanes=y+u+v[y][u][v]";
    for (const std::string plane : {"y", "u", "v"})
        graph += ";[" + plane + "]fieldorder=" + order + "[moved" + plane + "]";
    // Of a pair (n even, n + 1) the original is kept unless flagged with the other order; the
    // moved copy where the original was not kept (prev_selected_n is 0 before any is kept).
    const std::string other = order == "bff" ? "TOPFIRST" : "BOTTOMFIRST";
    graph += ";[movedy][movedu][movedv]mergeplanes=0x001020:yuv420p[moved];[kept][moved]interleave,"
             "select='if(mod(n,2),not(gt(selected_n,0)*eq(prev_selected_n,n-1)),not(eq(interlace_type," +
             other + ")))'";
    return graph + ",settb=" + timeBase;
}

// The video's "-vf" chain and its head (FfmpegOutput::frameHead).
struct VideoChain {
    std::string chain, head;
};

// The rate of film carried by soft telecine, as "NUM/DEN", for a PAL disc; else empty.
std::string filmRateOnPal(const SourceScan& scan, Standard standard)
{
    if (standard != Standard::Pal || scan.filmRateNum <= 0 || scan.filmRateDen <= 0) return {};
    return formatNumber(static_cast<long long>(scan.filmRateNum)) + "/" +
           formatNumber(static_cast<long long>(scan.filmRateDen));
}

// Scale to the asked size, then crop what stands out of the frame and pad what is missing, so
// the frame is exactly a DVD frame whatever the asked size and amounts.
VideoChain videoFilter(const OutputOptions& options, Standard standard, const SourceScan& scan)
{
    const Conversion conversion = conversionOf(scan, standard);
    const bool interlaced = conversion != Conversion::Progressive;
    const long long frameW = dvd::kFrameWidth;
    const long long frameH = standard == Standard::Pal ? dvd::kFrameHeightPal : dvd::kFrameHeightNtsc;
    const long long scaledW = options.size ? options.size->first : frameW;
    long long scaledH = options.size ? options.size->second : frameH;
    if (interlaced) scaledH = fieldSafeRows(scaledH);
    const std::string scale = "scale=" + formatNumber(scaledW) + ":" + formatNumber(scaledH);
    // Each output frame shows the latest source frame at its time: a rule without memory, so a
    // conversion cut into segments picks the same frames as one pass.
    const std::string frames = "fps=" + frameRate(standard);
    const std::string order = scan.fieldOrder == 2 ? "bff" : "tff";
    const std::string fields = scale + ":interl=1,format=yuv420p";
    VideoChain video;
    if (conversion == Conversion::Progressive) {
        video.head = frames;
        // Film's pictures timed by their 3:2 display would lose about one in twelve to the 25 Hz
        // rate and show others twice.
        if (const std::string film = filmRateOnPal(scan, standard); !film.empty())
            video.head = filmTimes(film) + "," + frames;
        video.chain = video.head + "," + scale;
    } else if (conversion == Conversion::KeptFields) {
        // A recording's field order may change within it: each frame is shown in the scan's.
        video.head = frames;
        video.chain = frames + "," + fields + "," +
                      inFieldOrder(order, standard == Standard::Pal ? "1/25" : "1001/30000");
    } else {
        // Each field a picture of its moment; those at the disc's field rate, counted from time 0
        // so that a segment weaves the same pairs as one pass. Scaled first, the fields are made
        // whole at the title's size, not the source's. Frames that flag their own order are taken
        // in it (a recording's may turn within it), and so is a top-first scan's every frame (bwdif
        // takes a frame flagged whole as top first); a bottom-first scan's frames that flag no
        // order are taken in the scan's.
        const bool ownOrder = order == "tff" || scan.ownOrder;
        video.chain = fields + ",bwdif=mode=send_field:parity=" + (ownOrder ? "auto" : order) +
                      ":deint=all,fps=" + fieldRate(standard) + ":start_time=0";
    }

    // An offset that was given is kept within range; a missing one centres. An interlaced title's
    // rows keep their field.
    auto offset = [](long long given, long long room, long long step) {
        if (room <= 0) return 0LL;
        const long long at = given < 0 ? room / 2 : std::clamp(given, 0LL, room);
        return at / step * step;
    };
    const long long rowStep = interlaced ? kFieldSafeRows : 1;
    long long keptW = std::min(scaledW, frameW);
    long long keptH = std::min(scaledH, frameH);
    if (keptW < scaledW || keptH < scaledH) {
        long long x = offset(option(options, "cropleft"), scaledW - keptW, 1);
        long long y = offset(option(options, "croptop"), scaledH - keptH, rowStep);
        video.chain += ",crop=" + formatNumber(keptW) + ":" + formatNumber(keptH) + ":" + formatNumber(x) +
                       ":" + formatNumber(y);
    }
    if (keptW < frameW || keptH < frameH) {
        long long x = offset(option(options, "padleft"), frameW - keptW, 1);
        long long y = offset(option(options, "padtop"), frameH - keptH, rowStep);
        video.chain += ",pad=" + formatNumber(frameW) + ":" + formatNumber(frameH) + ":" + formatNumber(x) +
                       ":" + formatNumber(y);
    }
    if (conversion == Conversion::KeptFields) video.chain += ",setfield=" + order;
    if (conversion == Conversion::FieldRateChange) {
        // The pictures woven in pairs into frames at the disc's rate, top field first.
        video.chain += ",interlace=scan=tff:lowpass=linear";
        video.head = video.chain;
        video.chain += ",setfield=tff";
    }
    return video;
}

void addOutput(FfmpegPlan& plan, std::vector<std::string> options, const std::string& path, bool isVideo,
               std::string rate = {}, std::string head = {})
{
    plan.argv.insert(plan.argv.end(), options.begin(), options.end());
    plan.argv.push_back(tools::asFileUrl(path));
    plan.outputs.push_back(path);
    plan.files.push_back({path, path, std::move(options), isVideo, std::move(rate), std::move(head)});
}

bool addVideoOutput(FfmpegPlan& plan, const OutputOptions& options, const std::string& path,
                    const SourceScan& scan, std::string* error)
{
    if (options.rate.empty()) return fail(error, "no frame rate (-r) for " + path);
    std::optional<Standard> standard = standardOfRate(options.rate);
    if (!standard) return fail(error, "frame rate " + options.rate + " is neither 25 nor 29.97");
    if (!options.aspect.empty() && options.aspect != "4:3" && options.aspect != "16:9")
        return fail(error, "aspect " + options.aspect + " is neither 4:3 nor 16:9");

    long long bitsPerSecond =
        std::min(options.bitsPerSecond.value_or(kDefaultVideoBitsPerSecond), dvd::kVideoMaxRateBitsPerSecond);
    int gop = *standard == Standard::Pal ? dvd::kGopFramesPal : dvd::kGopFramesNtsc;
    std::vector<std::string> out = {"-map",     "0:V:0",
                                    "-c:v",     "mpeg2video",
                                    "-b:v",     formatNumber(bitsPerSecond),
                                    "-maxrate", formatNumber(dvd::kVideoMaxRateBitsPerSecond),
                                    "-bufsize", formatNumber(dvd::kVbvBufferBits)};
    // ffmpeg's rate control starts from three quarters of a full buffer unless told otherwise; the
    // muxer gives the first picture less, and would drop what arrives late.
    const long long startBits = muxStartBufferBits(*standard);
    out.insert(out.end(), {"-rc_init_occupancy", formatNumber(startBits), "-g",
                           formatNumber(static_cast<long long>(gop)), "-bf",
                           formatNumber(static_cast<long long>(dvd::kBFrames))});
    // Every group of pictures is closed and whole, so the authoring tool's VOBUs (one a group)
    // last 0.4 to 1 s: ffmpeg's first group would lack two pictures, and its scene changes would
    // start groups of their own. Fields are coded as such: each macroblock's transform and motion
    // by frame or by field, whichever codes it better, and the scan order made for fields. ffmpeg
    // keeps only the last "-flags" of an output: one gives them all.
    const bool fields = conversionOf(scan, *standard) != Conversion::Progressive;
    out.insert(out.end(), {"-flags", fields ? "+cgop+ildct+ilme" : "+cgop", "-mpv_flags", "+strict_gop",
                           "-sc_threshold", kNoSceneCuts});
    if (fields) out.insert(out.end(), {"-alternate_scan", "1"});
    if (const std::string qmin = finestQuantiser(options); !qmin.empty())
        out.insert(out.end(), {"-qmin", qmin});
    if (!options.qmax.empty()) out.insert(out.end(), {"-qmax", options.qmax});
    VideoChain video = videoFilter(options, *standard, scan);
    out.insert(out.end(), {"-vf", video.chain, "-pix_fmt", "yuv420p", "-r", frameRate(*standard), "-fps_mode",
                           "cfr", "-aspect", options.aspect.empty() ? "4:3" : options.aspect,
                           "-max_muxing_queue_size", kMuxingQueuePackets, "-f", "mpeg2video"});
    addOutput(plan, std::move(out), path, true, frameRate(*standard), std::move(video.head));
    plan.files.back().startBufferBits = startBits;
    return true;
}

void addAudioOutput(FfmpegPlan& plan, const OutputOptions& options, const std::string& path)
{
    const std::string rate = formatNumber(static_cast<long long>(dvd::kAudioSampleRateHz));
    std::vector<std::string> out = {
        "-map", "0:a:0", "-c:a", "ac3", "-ac", formatNumber(static_cast<long long>(dvd::kAudioChannels)),
        "-ar",  rate};
    if (!options.audioBitRate.empty()) out.insert(out.end(), {"-b:a", options.audioBitRate});
    // Silence fills where the sound starts late or has gaps, so it stays in step with the video.
    out.insert(out.end(), {"-af", "aresample=" + rate + ":async=1:first_pts=0", "-max_muxing_queue_size",
                           kMuxingQueuePackets, "-f", "ac3"});
    addOutput(plan, std::move(out), path, false);
}

// The code of the non-linear scale whose step is the linear code's or, where none is, the next
// coarser one.
std::string nonLinearCode(const std::string& linearCode)
{
    const long long step = 2 * parseDecimalInteger(linearCode).value_or(1);
    int code = 1;
    while (code < kNonLinearCoarsestCode && kNonLinearSteps[code] < step)
        ++code;
    return formatNumber(static_cast<long long>(code));
}

} // namespace

namespace
{

bool translateInto(const std::vector<std::string>& args, const SourceScan& scan, FfmpegPlan& plan,
                   std::string* error)
{
    static const char* const kPadCrop[] = {"-padtop",  "-padbottom",  "-padleft",  "-padright",
                                           "-croptop", "-cropbottom", "-cropleft", "-cropright"};
    std::string input, start, duration;
    bool overwrite = false;
    bool loop = false;
    OutputOptions pending;
    FfmpegPlan outputs;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string* into) {
            if (i + 1 >= args.size()) return fail(error, "option " + arg + " needs a value");
            *into = args[++i];
            return true;
        };
        std::string text;
        if (arg == "-@") {
            plan.reportProgress = true;
        } else if (arg == "-y") {
            overwrite = true;
        } else if (arg == "-loop") {
            loop = true;
        } else if (arg == "-i") {
            if (!input.empty()) return fail(error, "more than one input");
            if (!value(&input)) return false;
            if (input.empty()) return fail(error, "empty input name");
        } else if (arg == "-ss") {
            if (!value(&start)) return false;
        } else if (arg == "-t") {
            if (!value(&duration)) return false;
        } else if (input.empty() && !arg.empty() && arg[0] == '-') {
            return fail(error, "option " + arg + " before -i");
        } else if (arg == "-f") {
            if (!value(&pending.format)) return false;
        } else if (arg == "-vcodec" || arg == "-acodec") {
            // The codecs are fixed by the output kind.
            if (!value(&text)) return false;
        } else if (arg == "-b") {
            if (!value(&text)) return false;
            pending.bitsPerSecond = parseBitRate(text);
            if (!pending.bitsPerSecond) return fail(error, "bad bit rate " + text);
        } else if (arg == "-r") {
            if (!value(&pending.rate)) return false;
        } else if (arg == "-s") {
            if (!value(&text)) return false;
            pending.size = parseSize(text);
            if (!pending.size) return fail(error, "bad frame size " + text);
        } else if (std::find(std::begin(kPadCrop), std::end(kPadCrop), arg) != std::end(kPadCrop)) {
            if (!value(&text)) return false;
            auto amount = parseDecimalInteger(text);
            if (!amount || *amount > tools::kMaxPictureSidePixels)
                return fail(error, "bad amount " + text + " for " + arg);
            pending.padCrop[arg.substr(1)] = *amount;
        } else if (arg == "-aspect") {
            if (!value(&pending.aspect)) return false;
        } else if (arg == "-qmin" || arg == "-qmax" || arg == "-qscale") {
            if (!value(&text)) return false;
            auto q = parseDecimalInteger(text);
            if (!q || *q < 1 || *q > 31) return fail(error, "bad quantiser " + text);
            (arg == "-qmin" ? pending.qmin : arg == "-qmax" ? pending.qmax : pending.qscale) = text;
        } else if (arg == "-ab") {
            if (!value(&text)) return false;
            if (!parseBitRate(text)) return fail(error, "bad audio bit rate " + text);
            pending.audioBitRate = text;
        } else if (arg == "-ac" || arg == "-ar") {
            // Always stereo at 48 kHz.
            if (!value(&text)) return false;
        } else if (!arg.empty() && arg[0] == '-') {
            return fail(error, "unknown option " + arg);
        } else if (arg.empty()) {
            return fail(error, "empty output name");
        } else {
            if (isVideoOutput(pending, arg)) {
                if (!addVideoOutput(outputs, pending, arg, scan, error)) return false;
            } else if (isAudioOutput(pending, arg)) {
                addAudioOutput(outputs, pending, arg);
            } else {
                return fail(error, "output " + arg + " is neither MPEG-2 video nor AC-3");
            }
            pending = OutputOptions();
        }
    }
    if (input.empty()) return fail(error, "no input (-i)");
    if (outputs.outputs.empty()) return fail(error, "no output");
    if (loop && duration.empty()) return fail(error, "-loop without -t would never end");

    plan.globalOptions = {"ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "warning"};
    if (overwrite) plan.globalOptions.push_back("-y");
    plan.argv = plan.globalOptions;
    if (plan.reportProgress) plan.argv.insert(plan.argv.end(), {"-progress", "pipe:1"});
    if (loop) plan.argv.insert(plan.argv.end(), {"-stream_loop", "-1"});
    // Before -i the range is an input option: a seek, and a limit on what is read.
    if (!start.empty()) plan.argv.insert(plan.argv.end(), {"-ss", start});
    if (!duration.empty()) plan.argv.insert(plan.argv.end(), {"-t", duration});
    plan.argv.insert(plan.argv.end(), {"-i", tools::asFileUrl(input)});
    plan.argv.insert(plan.argv.end(), outputs.argv.begin(), outputs.argv.end());
    plan.outputs = std::move(outputs.outputs);
    plan.files = std::move(outputs.files);
    plan.input = input;
    plan.start = start;
    plan.duration = duration;
    plan.overwrite = overwrite;
    plan.loop = loop;
    return true;
}

} // namespace

std::optional<FfmpegPlan> translate(const std::vector<std::string>& args, std::string* error,
                                    const SourceScan& scan)
{
    FfmpegPlan plan;
    if (!translateInto(args, scan, plan, error)) return std::nullopt;
    return plan;
}

std::string filmTimes(const std::string& filmRate)
{
    // The gap from the picture before in film pictures: 1.2 after a picture shown three fields, 1
    // for even film, 0.8 for video at the coded rate; none (NAN) for the first. The move is a whole
    // number of ticks, so that times shifted by whole ticks move by as many.
    const std::string rate = "(" + filmRate + ")";
    return "setpts='PTS-if(between((PTS-PREV_INPTS)*TB*" + rate + ",1.1,1.4),round(0.2/" + rate + "/TB),0)'";
}

std::vector<std::string> withCodingLevel(std::vector<std::string> args, int level)
{
    level = std::min(level, kCoarsestCodingLevel);
    if (level <= 0) return args;
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "-c:v" || args[i + 1] != "mpeg2video") continue;
        // The output's quantiser bounds, which stand before its picture chain, on the new scale:
        // the same finest step, and the coarsest ffmpeg takes.
        bool boundedAbove = false;
        for (size_t j = i + 2; j + 1 < args.size() && args[j] != "-vf"; ++j) {
            if (args[j] == "-qmin") args[j + 1] = nonLinearCode(args[j + 1]);
            if (args[j] == "-qmax") {
                args[j + 1] = formatNumber(static_cast<long long>(kNonLinearCoarsestCode));
                boundedAbove = true;
            }
        }
        std::vector<std::string> coarser = {"-non_linear_quant", "1"};
        if (!boundedAbove)
            coarser.insert(coarser.end(),
                           {"-qmax", formatNumber(static_cast<long long>(kNonLinearCoarsestCode))});
        if (const int factor = kWeightFactors[level]; factor > 1)
            coarser.insert(coarser.end(), {"-intra_matrix", mpeg2Matrix(true, factor), "-inter_matrix",
                                           mpeg2Matrix(false, factor)});
        args.insert(args.begin() + static_cast<std::ptrdiff_t>(i) + 2, coarser.begin(), coarser.end());
        i += 1 + coarser.size();
    }
    return args;
}

std::optional<long long> progressMicroseconds(std::string_view ffmpegLine)
{
    static constexpr std::string_view kKey = "out_time_us=";
    if (ffmpegLine.substr(0, kKey.size()) != kKey) return std::nullopt;
    return parseDecimalInteger(ffmpegLine.substr(kKey.size())); // "N/A" or negative before the first frame
}

std::string timeLine(long long microseconds)
{
    return "|Time>>> " + formatNumber(static_cast<double>(microseconds) / 1e6);
}

std::optional<std::string> progressLine(const std::string& ffmpegLine)
{
    std::optional<long long> microseconds = progressMicroseconds(ffmpegLine);
    if (!microseconds) return std::nullopt;
    return timeLine(*microseconds);
}

} // namespace ctt
