// Where a multiplexed VOB ends. mplex sends each picture up to a second ahead of its decoding
// time, so the clock (SCR) of the padding pack that closes its stream comes up to a second before
// the last picture has shown; a player that leaves the cell at the last pack cuts those pictures.
// The muxer moves that clock to the pictures' end.
#pragma once

#include <optional>
#include <string_view>

namespace dvdmaker
{

struct PicturesEnd {
    long long endTicks = 0;   // when the last picture in display order stops showing, 90 kHz ticks
    long long frameTicks = 0; // one frame of its video, 90 kHz ticks
};

// The end of the pictures in whole 2048-byte packs of an MPEG-2 program stream (the tail of a
// VOB): the last picture whose PES packet carries its PTS, plus the fields it and the pictures
// shown after it take, those coded before it included. Nothing when no such picture with a known
// frame rate is in them.
std::optional<PicturesEnd> picturesEnd(std::string_view packs);

// Moves the SCR of the VOB's last pack, when that pack carries no stream data (mplex's closing
// padding pack), to one frame before its pictures' end, read back from the VOB's tail; never
// back. 0, also when there is nothing to move, or the errno of a read or write that failed.
int moveClosingClock(int fd);

} // namespace dvdmaker
