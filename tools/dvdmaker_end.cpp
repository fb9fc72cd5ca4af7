#include "dvdmaker_end.h"

#include "dvd_limits.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace dvdmaker
{
namespace
{

constexpr size_t kSectorBytes = static_cast<size_t>(dvd::kSectorBytes);
// How much of the VOB's end is read back: more than its last group of pictures with the second
// mplex sends them ahead, at the DVD's mux rate.
constexpr long long kTailBytes = 4LL << 20;

constexpr size_t kPackHeaderBytes = 14; // and the stuffing its last byte counts
constexpr size_t kPacketHeaderBytes = 6;
constexpr unsigned char kPackCode = 0xBA, kEndCode = 0xB9, kPaddingCode = 0xBE;
constexpr unsigned char kFirstVideoCode = 0xE0, kLastVideoCode = 0xEF;
constexpr unsigned char kPictureCode = 0x00, kSequenceCode = 0xB3, kExtensionCode = 0xB5, kGopCode = 0xB8;
constexpr unsigned kSequenceExtensionId = 1, kPictureCodingExtensionId = 8;
constexpr unsigned kFramePicture = 3; // picture_structure of a frame (else one field)
constexpr long long kTicksPerSecond = 90000;

// frame_rate_code 1 to 8 as frames a second, numerator and denominator.
constexpr long long kFrameRates[][2] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                        {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};

unsigned byteAt(std::string_view bytes, size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

bool startCodeAt(std::string_view bytes, size_t at)
{
    return at + 4 <= bytes.size() && bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1;
}

// A pack header (MPEG-2) at the sector's start; the offset of its first packet, or 0.
size_t firstPacketOf(std::string_view sector)
{
    if (sector.size() < kPackHeaderBytes || !startCodeAt(sector, 0) || byteAt(sector, 3) != kPackCode ||
        (byteAt(sector, 4) & 0xC0) != 0x40)
        return 0;
    return kPackHeaderBytes + (byteAt(sector, kPackHeaderBytes - 1) & 7);
}

long long scrBase(std::string_view sector)
{
    auto const b = [&](size_t i) { return static_cast<long long>(byteAt(sector, i)); };
    return (b(4) >> 3 & 7) << 30 | (b(4) & 3) << 28 | b(5) << 20 | (b(6) >> 3) << 15 | (b(6) & 3) << 13 |
           b(7) << 5 | b(8) >> 3;
}

long long ptsAt(std::string_view bytes, size_t at)
{
    auto const b = [&](size_t i) { return static_cast<long long>(byteAt(bytes, at + i)); };
    return (b(0) >> 1 & 7) << 30 | b(1) << 22 | (b(2) >> 1) << 15 | b(3) << 7 | b(4) >> 1;
}

// A video stream's bytes as its packets bring them, and where each PTS applies: to the first
// picture that begins inside its packet.
struct VideoBytes {
    struct Stamp {
        size_t from, to; // the packet's payload in `bytes`
        long long ptsTicks;
    };
    std::string bytes;
    std::vector<Stamp> stamps;
};

struct Picture {
    size_t at = 0;          // its start code in the stream's bytes
    int gop = 0;            // groups of pictures begun before it
    unsigned reference = 0; // temporal_reference: its place in its group's display order
    int frameRate = 0;      // frame_rate_code of its sequence; 0 unknown
    bool mpeg2 = false;     // its sequence has an extension
    bool progressiveSequence = false;
    unsigned structure = kFramePicture;
    bool topFirst = false, repeatFirst = false;

    // Fields it shows.
    long long fields() const
    {
        if (!mpeg2) return 2;
        if (structure != kFramePicture) return 1;
        if (!progressiveSequence) return repeatFirst ? 3 : 2;
        return repeatFirst ? (topFirst ? 6 : 4) : 2;
    }
};

std::vector<Picture> picturesOf(std::string_view bytes)
{
    std::vector<Picture> pictures;
    Picture sequence; // what the sequence header and its extension tell
    int gop = 0;
    for (size_t at = bytes.find(std::string_view("\0\0\1", 3)); at != std::string_view::npos;
         at = bytes.find(std::string_view("\0\0\1", 3), at + 3)) {
        if (at + 8 > bytes.size()) break;
        unsigned const code = byteAt(bytes, at + 3);
        if (code == kSequenceCode) {
            sequence = Picture{};
            unsigned const rate = byteAt(bytes, at + 7) & 0x0F;
            sequence.frameRate = rate >= 1 && rate <= std::size(kFrameRates) ? static_cast<int>(rate) : 0;
        } else if (code == kExtensionCode && byteAt(bytes, at + 4) >> 4 == kSequenceExtensionId) {
            sequence.mpeg2 = true;
            sequence.progressiveSequence = byteAt(bytes, at + 5) >> 3 & 1;
        } else if (code == kExtensionCode && byteAt(bytes, at + 4) >> 4 == kPictureCodingExtensionId &&
                   !pictures.empty()) {
            pictures.back().structure = byteAt(bytes, at + 6) & 3;
            pictures.back().topFirst = byteAt(bytes, at + 7) >> 7;
            pictures.back().repeatFirst = byteAt(bytes, at + 7) >> 1 & 1;
        } else if (code == kGopCode) {
            ++gop;
        } else if (code == kPictureCode) {
            Picture picture = sequence;
            picture.at = at;
            picture.gop = gop;
            picture.reference = byteAt(bytes, at + 4) << 2 | byteAt(bytes, at + 5) >> 6;
            pictures.push_back(picture);
        }
    }
    return pictures;
}

std::optional<PicturesEnd> endOf(VideoBytes const& video)
{
    std::vector<Picture> const pictures = picturesOf(video.bytes);
    // The last picture with a time of its own, and a rate to count on from it.
    std::optional<size_t> base;
    long long baseTicks = 0;
    size_t next = 0;
    for (VideoBytes::Stamp const& stamp : video.stamps) {
        while (next < pictures.size() && pictures[next].at < stamp.from)
            ++next;
        if (next < pictures.size() && pictures[next].at < stamp.to && pictures[next].frameRate != 0) {
            base = next;
            baseTicks = stamp.ptsTicks;
        }
    }
    if (!base) return std::nullopt;
    Picture const& first = pictures[*base];
    long long fields = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        Picture const& p = pictures[i];
        // Shown from it on: a later group's, a later one of its group whenever coded (the P-picture
        // before its B-pictures), or itself and its second field.
        if (p.gop > first.gop || (p.gop == first.gop && (p.reference > first.reference ||
                                                         (p.reference == first.reference && i >= *base))))
            fields += p.fields();
    }
    auto const [rateNum, rateDen] = kFrameRates[first.frameRate - 1];
    auto const ticksOf = [&](long long n) {
        return std::llround(static_cast<double>(n * kTicksPerSecond * rateDen) /
                            static_cast<double>(2 * rateNum));
    };
    return PicturesEnd{baseTicks + ticksOf(fields), ticksOf(2)};
}

// True when the pack holds nothing but padding and the end code.
bool onlyPadding(std::string_view sector)
{
    size_t at = firstPacketOf(sector);
    if (at == 0) return false;
    while (at < sector.size()) {
        if (!startCodeAt(sector, at)) return false;
        unsigned const code = byteAt(sector, at + 3);
        if (code == kEndCode) {
            at += 4;
            continue;
        }
        if (code != kPaddingCode || at + kPacketHeaderBytes > sector.size()) return false;
        at += kPacketHeaderBytes + (byteAt(sector, at + 4) << 8 | byteAt(sector, at + 5));
    }
    return at == sector.size();
}

// The pack header's SCR bytes (4 to 9) for base ticks and no extension.
std::string scrBytes(long long ticks)
{
    auto const bits = [&](int high, int count) {
        return static_cast<unsigned>(ticks >> (high - count + 1) & ((1 << count) - 1));
    };
    std::string bytes(6, '\0');
    bytes[0] = static_cast<char>(0x44 | bits(32, 3) << 3 | bits(29, 2));
    bytes[1] = static_cast<char>(bits(27, 8));
    bytes[2] = static_cast<char>(bits(19, 5) << 3 | 0x04 | bits(14, 2));
    bytes[3] = static_cast<char>(bits(12, 8));
    bytes[4] = static_cast<char>(bits(4, 5) << 3 | 0x04);
    bytes[5] = 0x01;
    return bytes;
}

bool readAllAt(int fd, char* data, size_t size, off_t at)
{
    while (size > 0) {
        ssize_t const got = pread(fd, data, size, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;
            return false;
        }
        data += got;
        size -= static_cast<size_t>(got);
        at += got;
    }
    return true;
}

} // namespace

std::optional<PicturesEnd> picturesEnd(std::string_view packs)
{
    std::map<unsigned, VideoBytes> videos;
    for (size_t offset = 0; offset + kSectorBytes <= packs.size(); offset += kSectorBytes) {
        std::string_view const sector = packs.substr(offset, kSectorBytes);
        size_t at = firstPacketOf(sector);
        if (at == 0) continue;
        while (at + kPacketHeaderBytes <= sector.size() && startCodeAt(sector, at)) {
            unsigned const code = byteAt(sector, at + 3);
            if (code == kEndCode) break;
            size_t const end =
                at + kPacketHeaderBytes + (byteAt(sector, at + 4) << 8 | byteAt(sector, at + 5));
            if (end > sector.size()) break;
            // An MPEG-2 PES header: flags, its length, then the PTS when the flags say so.
            if (code >= kFirstVideoCode && code <= kLastVideoCode && at + 9 <= end &&
                (byteAt(sector, at + 6) & 0xC0) == 0x80) {
                size_t const payload = at + 9 + byteAt(sector, at + 8);
                if (payload <= end) {
                    VideoBytes& video = videos[code];
                    size_t const from = video.bytes.size();
                    video.bytes.append(sector.substr(payload, end - payload));
                    if ((byteAt(sector, at + 7) & 0x80) != 0 && at + 14 <= payload)
                        video.stamps.push_back({from, video.bytes.size(), ptsAt(sector, at + 9)});
                }
            }
            at = end;
        }
    }
    std::optional<PicturesEnd> last;
    for (auto const& [code, video] : videos) {
        std::optional<PicturesEnd> const end = endOf(video);
        if (end && (!last || end->endTicks > last->endTicks)) last = end;
    }
    return last;
}

int moveClosingClock(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return errno;
    long long const size = st.st_size;
    if (!S_ISREG(st.st_mode) || size < dvd::kSectorBytes || size % dvd::kSectorBytes != 0) return 0;
    long long const tailBytes = std::min(size, kTailBytes);
    std::string tail(static_cast<size_t>(tailBytes), '\0');
    if (!readAllAt(fd, tail.data(), tail.size(), static_cast<off_t>(size - tailBytes))) return errno;
    std::string_view const closing = std::string_view(tail).substr(tail.size() - kSectorBytes);
    if (!onlyPadding(closing)) return 0;
    std::optional<PicturesEnd> const end = picturesEnd(tail);
    if (!end) return 0;
    long long const ticks = end->endTicks - end->frameTicks;
    if (ticks <= scrBase(closing)) return 0;
    std::string const scr = scrBytes(ticks);
    off_t const at = static_cast<off_t>(size - dvd::kSectorBytes + 4);
    for (;;) {
        ssize_t const put = pwrite(fd, scr.data(), scr.size(), at);
        if (put == static_cast<ssize_t>(scr.size())) return 0;
        if (put < 0 && errno == EINTR) continue;
        return put < 0 ? errno : EIO;
    }
}

} // namespace dvdmaker
