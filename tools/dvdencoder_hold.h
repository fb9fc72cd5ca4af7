// The menu encoder's held pictures: the last picture of a menu video repeated to the end of its
// sound at next to no cost. Each group of held pictures is a closed GOP of its own: the picture
// coded once as an I-picture at a coarse fixed quantiser (for fine detail with a coarser intra
// matrix, which each group's sequence header loads), then P-pictures whose macroblocks are all
// skipped (each shows its reference unchanged, a few hundred bytes). The groups are full DVD
// GOPs (15 or 18 pictures, one VOBU each) but for the last, which lasts a VOBU's least.
#pragma once

#include "dvd_limits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dvdencoder
{

// Frames of the held picture the full-rate pass adds to the menu's own frames, so that its last
// GOP is a whole one, and frames coded as held GOPs after them.
struct HoldPlan {
    long long paddedFrames = 0;
    long long heldFrames = 0;
};

// The plan for `holdFrames` more frames after `ownFrames`, GOPs of `gopFrames`: the padding
// reaches the next multiple of gopFrames, or all of the hold when that is less. The held frames
// are as many more as make their last GOP, the stream's last VOBU, `leastLastGopFrames` long.
HoldPlan planHold(long long ownFrames, long long holdFrames, int gopFrames, int leastLastGopFrames);

// One way of coding the held I-picture: its quantiser scale; MPEG-2's default intra matrix with its
// weights but the DC's `matrixTimes` times as coarse (at most 255; at 1 the default itself); and
// the picture smoothed first by a Gaussian of `blurSigmaPixels` (0: not), or made one flat colour,
// its mean.
struct HeldPictureCoding {
    int quantiser = 0;
    int matrixTimes = 1;
    int blurSigmaPixels = 0;
    bool flat = false;
};

// The default's least weight but the DC's is 16: this many times brings them all to 255.
inline constexpr int kCoarsestMatrixTimes = 16;
inline constexpr int kCoarsestQuantiser = 31;

// The codings tried, finest first, and the most bytes the held I-picture may take: the first
// within them is kept. An ordinary page fits at the default matrix, fine detail everywhere (a
// photograph's grain, a pattern) at a coarser one, a picture of sharp 8x8 blocks of every colour
// only smoothed; a flat picture always fits (a PAL frame's takes 6.3 KB).
inline constexpr HeldPictureCoding kHeldPictureCodings[] = {
    {8},
    {12},
    {16},
    {23},
    {kCoarsestQuantiser},
    {kCoarsestQuantiser, 2},
    {kCoarsestQuantiser, 4},
    {kCoarsestQuantiser, 8},
    {kCoarsestQuantiser, kCoarsestMatrixTimes},
    {kCoarsestQuantiser, kCoarsestMatrixTimes, 4},
    {kCoarsestQuantiser, kCoarsestMatrixTimes, 8},
    {kCoarsestQuantiser, kCoarsestMatrixTimes, 16},
    {kCoarsestQuantiser, kCoarsestMatrixTimes, 0, true},
};
inline constexpr std::size_t kHeldPictureMostBytes = dvd::kMenuHeldPictureMostBytes;

// The coded I-picture of a one-picture MPEG-2 stream: its bytes from the picture start code to
// the end of its slices, and what its coding extension says of its fields.
struct IntraPicture {
    std::string bytes;
    bool topFieldFirst = false;
    bool progressiveFrame = true;
};

// The first picture of `stream` when it is an I-picture with a picture coding extension; nothing
// otherwise.
std::optional<IntraPicture> readIntraPicture(std::string_view stream);

// The sequence header of `stream` with its extensions (every byte from its first sequence header
// code up to its first GOP or picture start code); nothing when it has none.
std::optional<std::string> readSequenceHeader(std::string_view stream);

// `sequenceHeader` (as readSequenceHeader gives it) with the quantiser matrices of `matricesFrom`,
// another one: its load flags and the matrices they load, which alone may differ between the
// sequence headers of a stream. Nothing when either is no sequence header.
std::optional<std::string> withQuantiserMatrices(std::string_view sequenceHeader,
                                                 std::string_view matricesFrom);

// A P-picture of a frame of `widthPixels` x `heightPixels` whose macroblocks are all skipped, with
// its temporal reference (its place in its GOP) and the field flags of the held I-picture.
std::string skippedPicture(int temporalReference, int widthPixels, int heightPixels, bool topFieldFirst,
                           bool progressiveFrame);

// A closed GOP's header for a GOP whose first picture is frame `firstFrame` of the stream, its
// time code counted at `framesPerSecond` (25 or 30, without dropped frames).
std::string gopHeader(long long firstFrame, int framesPerSecond);

// `frames` held frames from frame `firstFrame` on, as GOPs of `gopFrames`: each the sequence
// header, its GOP header, the I-picture and skipped P-pictures.
std::string heldGops(std::string_view sequenceHeader, IntraPicture const& picture, int widthPixels,
                     int heightPixels, long long firstFrame, long long frames, int gopFrames,
                     int framesPerSecond);

// The bytes of an MPEG-2 sequence end code, which ends a video stream.
inline constexpr std::string_view kSequenceEndCode{"\x00\x00\x01\xB7", 4};

} // namespace dvdencoder
