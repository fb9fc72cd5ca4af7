#include "ctt_movie.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace ctt
{
namespace
{

constexpr long long kMarginUs = 1'000'000;
constexpr int kMaxTopBoxes = 64; // boxes before the movie box, at most
constexpr int kMaxDepth = 4;     // moov > trak > mdia > mdhd
constexpr uint32_t kUnknownDuration32 = 0xffffffff;
// The first box of a QuickTime or MP4 file is one of these.
constexpr const char* kFirstBoxes[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"};

bool readAt(int fd, long long at, void* into, size_t bytes)
{
    return pread(fd, into, bytes, at) == static_cast<ssize_t>(bytes);
}

uint32_t be32(const unsigned char* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint64_t be64(const unsigned char* p)
{
    return uint64_t{be32(p)} << 32 | be32(p + 4);
}

struct Box {
    char type[5] = {};
    long long start = 0; // of its contents
    long long end = 0;
};

// The box at `at`, which must end by `limit`.
std::optional<Box> boxAt(int fd, long long at, long long limit)
{
    unsigned char head[16];
    if (at + 8 > limit || !readAt(fd, at, head, 8)) return std::nullopt;
    Box box;
    std::memcpy(box.type, head + 4, 4);
    uint64_t size = be32(head);
    box.start = at + 8;
    if (size == 1) {
        if (!readAt(fd, at + 8, head + 8, 8)) return std::nullopt;
        size = be64(head + 8);
        box.start = at + 16;
    } else if (size == 0) {
        size = static_cast<uint64_t>(limit - at); // to the end of what holds it
    }
    if (size < static_cast<uint64_t>(box.start - at) || size > static_cast<uint64_t>(limit - at))
        return std::nullopt;
    box.end = at + static_cast<long long>(size);
    return box;
}

// A header box's duration as microseconds. mvhd and mdhd hold their time scale before it (the
// movie's is kept for tkhd, which counts in it).
std::optional<long long> headerDurationUs(int fd, const Box& box, uint32_t* movieScale)
{
    unsigned char data[36];
    const long long bytes = std::min<long long>(sizeof data, box.end - box.start);
    if (bytes < 4 || !readAt(fd, box.start, data, static_cast<size_t>(bytes))) return std::nullopt;
    const bool wide = data[0] == 1;
    const bool track = std::strcmp(box.type, "tkhd") == 0;
    // After version and flags: two times of 4 bytes (8 in version 1), then the time scale, or for
    // tkhd a track number and 4 reserved bytes.
    const long long scaleAt = 4 + (wide ? 16 : 8);
    const long long durationAt = scaleAt + (track ? 8 : 4);
    if (durationAt + (wide ? 8 : 4) > bytes) return std::nullopt;
    const uint32_t scale = track ? *movieScale : be32(data + scaleAt);
    if (std::strcmp(box.type, "mvhd") == 0) *movieScale = scale;
    const uint64_t duration = wide ? be64(data + durationAt) : be32(data + durationAt);
    if (scale == 0 || duration == 0 || (!wide && duration == kUnknownDuration32) || duration >> 62)
        return std::nullopt;
    return static_cast<long long>(static_cast<long double>(duration) * 1e6L / scale + 0.5L);
}

// Raises longestUs to each duration the headers under parent state; false when one cannot be
// read (a tkhd before the movie's time scale among them) or the movie is fragmented.
bool longestIn(int fd, const Box& parent, int depth, uint32_t* movieScale, long long* longestUs)
{
    for (long long at = parent.start; at < parent.end;) {
        std::optional<Box> box = boxAt(fd, at, parent.end);
        if (!box) return false;
        at = box->end;
        const std::string type = box->type;
        if (type == "mvex") return false;
        if (type == "mvhd" || type == "tkhd" || type == "mdhd") {
            std::optional<long long> us = headerDurationUs(fd, *box, movieScale);
            if (!us) return false;
            *longestUs = std::max(*longestUs, *us);
        } else if ((type == "trak" || type == "mdia") && depth < kMaxDepth &&
                   !longestIn(fd, *box, depth + 1, movieScale, longestUs)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<long long> movieDurationBoundUs(const std::string& path)
{
    // Non-blocking, so that a FIFO does not wait here for a writer; it is not read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st;
    std::optional<long long> bound;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        long long at = 0;
        for (int count = 0; count < kMaxTopBoxes && !bound; ++count) {
            std::optional<Box> box = boxAt(fd, at, st.st_size);
            if (!box || (count == 0 &&
                         std::none_of(std::begin(kFirstBoxes), std::end(kFirstBoxes),
                                      [&](const char* first) { return std::strcmp(box->type, first) == 0; })))
                break;
            at = box->end;
            if (std::strcmp(box->type, "moov") != 0) continue;
            uint32_t movieScale = 0;
            long long longestUs = 0;
            if (longestIn(fd, *box, 1, &movieScale, &longestUs) && movieScale != 0 && longestUs > 0)
                bound = longestUs + kMarginUs;
            break;
        }
    }
    close(fd);
    return bound;
}

} // namespace ctt
