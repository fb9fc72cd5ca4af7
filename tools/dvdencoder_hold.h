// The menu encoder's held pictures: the last picture of a menu video repeated to the end of its
// sound. Each group of held pictures is a closed GOP of its own: the I-picture ffmpeg coded for
// the held picture (so it keeps the page's quality), then P-pictures whose macroblocks are all
// skipped (each shows its reference unchanged, a few hundred bytes). The groups are full DVD
// GOPs (15 or 18 pictures, one VOBU each) but for the last, which lasts a VOBU's least. The
// format wants an I-picture a VOBU, so a held page costs its sound and about 1.7 such I-pictures a
// second.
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
// GOP is a whole one of the held picture alone, and frames coded as held GOPs after them.
struct HoldPlan {
    long long paddedFrames = 0;
    long long heldFrames = 0;
};

// The plan for `holdFrames` more frames after `ownFrames`, GOPs of `gopFrames`: the padding
// reaches one multiple of gopFrames past the next (a whole GOP of the held picture, whose I-picture
// the held GOPs repeat), or all of the hold when that is less. The held frames are as many more as
// make their last GOP, the stream's last VOBU, `leastLastGopFrames` long.
HoldPlan planHold(long long ownFrames, long long holdFrames, int gopFrames, int leastLastGopFrames);

// The most frames a held stream may last, its own and the held ones at `gopFrames` (15: PAL, 18:
// NTSC): the 24 hours its GOP time codes count at 25 or 30 frames a second; 0 for another GOP.
long long mostStreamFrames(int gopFrames);

// A coded I-picture of an MPEG-2 stream: its bytes from the picture start code to the end of its
// slices, and what its coding extension says of its fields.
struct IntraPicture {
    std::string bytes;
    bool topFieldFirst = false;
    bool progressiveFrame = true;
};

// The first picture of `stream` when it is an I-picture with a picture coding extension; nothing
// otherwise.
std::optional<IntraPicture> readIntraPicture(std::string_view stream);

// The I-picture that begins the last GOP of `stream` (the first picture after its last GOP
// header); nothing when there is no GOP header or no such I-picture after it.
std::optional<IntraPicture> readLastGopIntraPicture(std::string_view stream);

// The sequence header of `stream` with its extensions (every byte from its first sequence header
// code up to its first GOP or picture start code); nothing when it has none.
std::optional<std::string> readSequenceHeader(std::string_view stream);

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
