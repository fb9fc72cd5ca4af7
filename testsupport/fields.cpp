/*
 * Makes videos whose moments show their own number as black and white cells, and reads those
 * numbers back after decoding. counted_moments builds the numbered source; make_field_clip weaves
 * it into fields with ffmpeg, while make_soft_telecine_film passes it through encode_counted to
 * mpeg2enc. On the way back, shown_fields pairs ffprobe's frame flags with ffmpeg's pictures, has
 * counted_number decode both halves of each frame, and number_steps sums up the resulting
 * sequence. Writer and reader must agree on the layout: kCounterBits equal cells with the lowest
 * bit at the left.
 */
#include "fields.h"

#include "media.h"
#include "testsupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

namespace testsupport
{
namespace
{

// The fields are read at this size, each field half of it.
constexpr int kReadWidth = 16 * kCounterBits, kReadHeight = 108;
constexpr int kCellWidth = kReadWidth / kCounterBits;
// A cell darker than the first is black, brighter than the second white; between, unclear.
constexpr int kBlackBelow = 64, kWhiteAbove = 192;

} // namespace

// N is the frame number and floor(X*kCounterBits/W) the cell, so moment 5 lights cells 0, 1 and 2:
// 5 ^ 2 = 7. Numbers are unambiguous up to 4095; with 12 cells, 4096 reads as 4095 again and the
// count then runs backwards. At 50 moments a second that is after about 82 seconds.
std::string counted_moments(std::string const& rate)
{
    // The cell of bit b shows bit b of n ^ (n >> 1): (floor(n / 2^b) + floor(n / 2^(b+1))) mod 2.
    std::string const bit = "mod(floor(N/pow(2,floor(X*" + std::to_string(kCounterBits) +
                            "/W)))+floor(N/pow(2,floor(X*" + std::to_string(kCounterBits) + "/W)+1)),2)";
    return "color=c=gray:size=" + std::to_string(kReadWidth) + "x" + std::to_string(kReadHeight) +
           ":rate=" + rate + ",format=yuv420p,geq=lum='if(between(Y,H/3,2*H/3),if(" + bit +
           ",235,16),lum(X,Y))':cb=128:cr=128";
}

bool make_field_clip(std::string const& path, FieldClip const& clip)
{
    // Nearest-neighbour scaling keeps the cell edges hard; a smoothing scaler would put grey
    // between the cells.
    std::string filter = "scale=" + clip.size + ":flags=neighbor";
    if (!clip.detail.empty()) filter += "," + clip.detail;
    // The low-pass filter is off because it would mix neighbouring lines, and so the numbers of
    // the two fields.
    auto weave = [](bool topFirst) {
        return std::string(",interlace=scan=") + (topFirst ? "tff" : "bff") + ":lowpass=off";
    };
    // The turn is cut before weaving, while each moment is still a whole picture. The second
    // part's timestamps restart at zero, as concat expects of each of its inputs.
    if (clip.interlaced && clip.turnSeconds > 0) {
        std::string const turn = std::to_string(clip.turnSeconds);
        filter += ",split[before][after];[before]trim=end=" + turn + weave(clip.topFirst) +
                  "[first];[after]trim=start=" + turn + ",setpts=PTS-STARTPTS" + weave(!clip.topFirst) +
                  "[then];[first][then]concat=n=2:v=1";
    } else if (clip.interlaced) {
        filter += weave(clip.topFirst);
    }
    std::vector<std::string> args = {
        "-f",  "lavfi", "-i", counted_moments(clip.fieldRate), "-t", std::to_string(clip.seconds),
        "-vf", filter};
    // The caller's options come after -vf and before the path, since ffmpeg applies output options
    // to the file name that follows them.
    args.insert(args.end(), clip.encoding.begin(), clip.encoding.end());
    args.push_back(path);
    return run_ffmpeg(args);
}

namespace
{

// Counted pictures at `rate` from number `first` on, for `seconds`, coded by mpeg2enc into path,
// with 3:2 pulldown flags when pulldown.
bool encode_counted(std::string const& path, std::string const& rate, long long first, double seconds,
                    std::string const& size, bool pulldown)
{
    std::string const pictures = path + ".y4m";
    // The trim works on pictures already drawn, so the first one kept still shows number `first`,
    // not 0.
    std::string const from =
        first > 0 ? "trim=start_frame=" + std::to_string(first) + ",setpts=PTS-STARTPTS," : "";
    std::vector<std::string> encode = {"mpeg2enc", "-v", "0", "-f", "3", "-b", "2000", "-o", path};
    // Two places before the end is just ahead of "-o", which must stay next to its path.
    if (pulldown) encode.insert(encode.end() - 2, "-p");
    bool const made = run_ffmpeg({"-f", "lavfi", "-i", counted_moments(rate), "-vf",
                                  from + "scale=" + size + ":flags=neighbor", "-t", std::to_string(seconds),
                                  "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", pictures}) &&
                      run_capture(encode, RunOptions::reading(pictures)).ok();
    std::remove(pictures.c_str());
    return made;
}

} // namespace

bool make_soft_telecine_film(std::string const& path, double seconds, std::string const& size,
                             double videoSeconds)
{
    if (!encode_counted(path, "24000/1001", 0, seconds, size, true)) return false;
    if (videoSeconds <= 0) return true;
    // The film's pictures are those before `seconds`; the video's sequence follows its end.
    std::string const video = path + ".video.m2v";
    // Rounding up counts the last picture that starts before the end: 2 seconds give 47.95, so the
    // film holds pictures 0 to 47 and the video starts at 48.
    long long const filmPictures = static_cast<long long>(std::ceil(seconds * 24000 / 1001));
    bool const made = encode_counted(video, "30000/1001", filmPictures, videoSeconds, size, false);
    // Elementary streams have no container index, so the two sequences can simply be joined byte
    // for byte.
    if (made) write_file(path, read_file(path) + read_file(video));
    std::remove(video.c_str());
    return made;
}

// The caller must keep `row` inside the picture, as nothing here checks it.
int counted_number(uint8_t const* grey, int width, int row)
{
    int gray = 0;
    for (int bit = 0; bit < kCounterBits; ++bit) {
        // The middle of each cell is sampled, away from edges blurred by scaling or coding: at
        // width 192, x runs from 8 to 184 in steps of 16.
        int const x = (2 * bit + 1) * width / (2 * kCounterBits);
        int const pixel =
            grey[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)];
        if (pixel > kBlackBelow && pixel < kWhiteAbove) return -1;
        if (pixel >= kWhiteAbove) gray |= 1 << bit;
    }
    // Undoes the Gray code by folding in every right shift: 7 ^ 3 ^ 1 = 5.
    int number = gray;
    for (int shifted = gray >> 1; shifted != 0; shifted >>= 1)
        number ^= shifted;
    return number;
}

ShownFields shown_fields(std::string const& path)
{
    ShownFields shown;
    std::vector<std::pair<bool, bool>> flags; // interlaced, top first
    std::istringstream lines(output_of({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "frame=interlaced_frame,top_field_first", "-of", "csv=p=0", path}));
    for (std::string line; std::getline(lines, line);) {
        // Lines that do not start with a flag and a comma are skipped, so stray output does not
        // count as a frame.
        if (line.size() < 3 || (line[0] != '0' && line[0] != '1') || line[1] != ',') continue;
        flags.emplace_back(line[0] == '1', line[2] == '1');
    }
    shown.fieldOrder = probe_entry(path, "v:0", "field_order");
    // Each frame with its top field in its upper half and its bottom field in its lower half.
    std::string const pictures =
        output_of({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough", "-vf",
                   "il=l=d:c=d,scale=" + std::to_string(kReadWidth) + ":" + std::to_string(kReadHeight) +
                       ":flags=area,format=gray",
                   "-f", "rawvideo", "pipe:1"});
    size_t const frameBytes = static_cast<size_t>(kReadWidth) * kReadHeight;
    size_t const frames = std::min(flags.size(), pictures.size() / frameBytes);
    for (size_t i = 0; i < frames; ++i) {
        auto const* frame = reinterpret_cast<uint8_t const*>(pictures.data() + i * frameBytes);
        // A quarter and three quarters of the height, rows 27 and 81, are the middle of each
        // field's half and so of its counter band.
        int const top = counted_number(frame, kReadWidth, kReadHeight / 4);
        int const bottom = counted_number(frame, kReadWidth, 3 * kReadHeight / 4);
        auto const [interlaced, topFirst] = flags[i];
        shown.frames += 1;
        shown.interlacedFrames += interlaced ? 1 : 0;
        shown.topFirstFrames += interlaced && topFirst ? 1 : 0;
        // A progressive frame gives its number twice, so a progressive clip reads 0, 0, 1, 1 and
        // has the steps 0 and 1.
        bool const topShownFirst = !interlaced || topFirst;
        shown.numbers.push_back(topShownFirst ? top : bottom);
        shown.numbers.push_back(topShownFirst ? bottom : top);
    }
    // The numbers gathered so far stay in place, so check `frames` before relying on them.
    if (flags.size() != pictures.size() / frameBytes) shown.frames = 0; // the readers disagree
    return shown;
}

// An unclear -1 takes part like a number: 5, -1, 6 gives the steps -6 and 7. Fewer than two
// numbers give no steps.
std::vector<int> number_steps(std::vector<int> const& numbers)
{
    std::set<int> steps;
    for (size_t i = 1; i < numbers.size(); ++i)
        steps.insert(numbers[i] - numbers[i - 1]);
    return {steps.begin(), steps.end()};
}

} // namespace testsupport
