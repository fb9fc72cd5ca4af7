#include "ctt_movie.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
// Bytes of a visual sample entry before its own boxes, after its box header.
constexpr long long kVisualSampleEntryBytes = 78;
constexpr long long kMaxConfigBytes = 1 << 16; // a codec configuration box, at most
// H.264 profiles whose sequence parameters hold the chroma format and scaling lists.
constexpr int kHighProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};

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

// The boxes directly inside parent.
std::vector<Box> boxesIn(int fd, const Box& parent)
{
    std::vector<Box> boxes;
    for (long long at = parent.start; at < parent.end;) {
        std::optional<Box> box = boxAt(fd, at, parent.end);
        if (!box) break;
        at = box->end;
        boxes.push_back(*box);
    }
    return boxes;
}

std::optional<Box> childOf(int fd, const Box& parent, const char* type)
{
    for (const Box& box : boxesIn(fd, parent))
        if (std::strcmp(box.type, type) == 0) return box;
    return std::nullopt;
}

// The contents of a small box.
std::optional<std::vector<unsigned char>> contentsOf(int fd, const Box& box)
{
    const long long bytes = box.end - box.start;
    if (bytes > kMaxConfigBytes) return std::nullopt;
    std::vector<unsigned char> data(static_cast<size_t>(bytes));
    if (!data.empty() && !readAt(fd, box.start, data.data(), data.size())) return std::nullopt;
    return data;
}

// The movie box of the file, when it is a QuickTime or MP4 file.
std::optional<Box> movieBox(int fd, long long fileBytes)
{
    long long at = 0;
    for (int count = 0; count < kMaxTopBoxes; ++count) {
        std::optional<Box> box = boxAt(fd, at, fileBytes);
        if (!box || (count == 0 &&
                     std::none_of(std::begin(kFirstBoxes), std::end(kFirstBoxes),
                                  [&](const char* first) { return std::strcmp(box->type, first) == 0; })))
            return std::nullopt;
        at = box->end;
        if (std::strcmp(box->type, "moov") == 0) return box;
    }
    return std::nullopt;
}

// Calls use(fd) with the regular file at path open, without waiting on a FIFO (which is not read);
// fallback when it is no regular file.
template <typename Result, typename Use>
Result withMovieFile(const std::string& path, Result fallback, Use use)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fallback;
    struct stat st;
    Result result = fallback;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) result = use(fd, static_cast<long long>(st.st_size));
    close(fd);
    return result;
}

// Reads the bits of an H.264 parameter set, without its emulation prevention bytes.
class BitReader
{
  public:
    explicit BitReader(const unsigned char* data, size_t bytes)
    {
        for (size_t i = 0; i < bytes; ++i) {
            if (i >= 2 && data[i] == 3 && data[i - 1] == 0 && data[i - 2] == 0) continue;
            m_bytes.push_back(data[i]);
        }
    }
    bool ok() const { return m_ok; }
    unsigned bit()
    {
        if (m_at >= m_bytes.size() * 8) {
            m_ok = false;
            return 0;
        }
        const unsigned value = m_bytes[m_at / 8] >> (7 - m_at % 8) & 1;
        ++m_at;
        return value;
    }
    unsigned bits(int count)
    {
        unsigned value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 1 | bit();
        return value;
    }
    // ue(v)
    unsigned long exponential()
    {
        int zeros = 0;
        while (m_ok && bit() == 0)
            if (++zeros > 31) m_ok = false;
        return m_ok ? (1UL << zeros) - 1 + bits(zeros) : 0;
    }
    // se(v)
    long signedExponential()
    {
        const unsigned long code = exponential();
        return code % 2 ? static_cast<long>((code + 1) / 2) : -static_cast<long>(code / 2);
    }

  private:
    std::vector<unsigned char> m_bytes;
    size_t m_at = 0;
    bool m_ok = true;
};

// The frame_mbs_only_flag of an H.264 sequence parameter set (its NAL header first); nothing when
// it cannot be read.
std::optional<bool> framesOnly(const unsigned char* nal, size_t bytes)
{
    if (bytes < 4) return std::nullopt;
    BitReader in(nal + 1, bytes - 1);
    const unsigned profile = in.bits(8);
    in.bits(16); // constraint flags, level
    in.exponential();
    if (std::find(std::begin(kHighProfiles), std::end(kHighProfiles), static_cast<int>(profile)) !=
        std::end(kHighProfiles)) {
        const unsigned long chroma = in.exponential();
        if (chroma == 3) in.bit(); // separate colour planes
        in.exponential();          // bit depths
        in.exponential();
        in.bit(); // transform bypass
        if (in.bit()) {
            // Scaling lists: six of 16 and two (six for 4:4:4) of 64.
            for (int list = 0; list < (chroma == 3 ? 12 : 8) && in.ok(); ++list) {
                if (!in.bit()) continue;
                long last = 8, next = 8;
                for (int j = 0; j < (list < 6 ? 16 : 64) && next != 0 && in.ok(); ++j) {
                    next = (last + in.signedExponential() + 256) % 256;
                    if (next != 0) last = next;
                }
            }
        }
    }
    in.exponential(); // log2_max_frame_num
    const unsigned long pocType = in.exponential();
    if (pocType == 0) {
        in.exponential();
    } else if (pocType == 1) {
        in.bit();
        in.signedExponential();
        in.signedExponential();
        const unsigned long cycle = in.exponential();
        for (unsigned long i = 0; i < cycle && in.ok(); ++i)
            in.signedExponential();
    }
    in.exponential(); // reference frames
    in.bit();         // gaps in frame numbers
    in.exponential(); // width and height in macroblocks
    in.exponential();
    const bool only = in.bit();
    if (!in.ok()) return std::nullopt;
    return only;
}

// Whether an H.264 decoder configuration's sequence parameter sets all code whole frames only.
bool avcConfigIsProgressive(const std::vector<unsigned char>& data)
{
    if (data.size() < 6) return false;
    const size_t sets = data[5] & 0x1f;
    size_t at = 6;
    for (size_t n = 0; n < sets; ++n) {
        if (at + 2 > data.size()) return false;
        const size_t length = size_t{data[at]} << 8 | data[at + 1];
        at += 2;
        if (at + length > data.size() || !framesOnly(data.data() + at, length).value_or(false)) return false;
        at += length;
    }
    return sets > 0;
}

// Whether a video sample entry's own boxes say its pictures are progressive: its codec
// configuration says so and no other of its boxes says otherwise (a fiel box of two fields, say,
// after the configuration, which FFmpeg reads as the stream's field order).
bool sampleEntryIsProgressive(int fd, const Box& entry)
{
    Box inner = entry;
    inner.start += kVisualSampleEntryBytes;
    if (inner.start > inner.end) return false;
    bool configured = false;
    for (const Box& box : boxesIn(fd, inner)) {
        const std::string type = box.type;
        if (type != "fiel" && type != "avcC" && type != "hvcC") continue;
        std::optional<std::vector<unsigned char>> data = contentsOf(fd, box);
        if (!data) return false;
        if (type == "fiel") {
            if (data->empty() || (*data)[0] != 1) return false; // fields per frame
            continue;
        }
        if (type == "avcC" && !avcConfigIsProgressive(*data)) return false;
        if (type == "hvcC") {
            if (data->size() < 7) return false;
            // The general constraint flags begin progressive, interlaced, non-packed, frame-only.
            const unsigned flags = (*data)[6];
            if (!((flags & 0x10) || ((flags & 0x80) && !(flags & 0x40)))) return false;
        }
        configured = true;
    }
    return configured;
}

} // namespace

std::optional<long long> movieDurationBoundUs(const std::string& path)
{
    return withMovieFile(path, std::optional<long long>(),
                         [](int fd, long long fileBytes) -> std::optional<long long> {
                             std::optional<Box> movie = movieBox(fd, fileBytes);
                             uint32_t movieScale = 0;
                             long long longestUs = 0;
                             if (movie && longestIn(fd, *movie, 1, &movieScale, &longestUs) &&
                                 movieScale != 0 && longestUs > 0)
                                 return longestUs + kMarginUs;
                             return std::nullopt;
                         });
}

bool movieIsProgressive(const std::string& path)
{
    return withMovieFile(path, false, [](int fd, long long fileBytes) {
        std::optional<Box> movie = movieBox(fd, fileBytes);
        if (!movie) return false;
        int videoTracks = 0;
        for (const Box& track : boxesIn(fd, *movie)) {
            if (std::strcmp(track.type, "trak") != 0) continue;
            std::optional<Box> media = childOf(fd, track, "mdia");
            std::optional<Box> handler = media ? childOf(fd, *media, "hdlr") : std::nullopt;
            std::optional<std::vector<unsigned char>> kind =
                handler ? contentsOf(fd, *handler) : std::nullopt;
            // After version and flags and a pre-defined word: the handler type.
            if (!kind || kind->size() < 12 || std::memcmp(kind->data() + 8, "vide", 4) != 0) continue;
            ++videoTracks;
            std::optional<Box> info = childOf(fd, *media, "minf");
            std::optional<Box> table = info ? childOf(fd, *info, "stbl") : std::nullopt;
            std::optional<Box> descriptions = table ? childOf(fd, *table, "stsd") : std::nullopt;
            if (!descriptions) return false;
            Box entries = *descriptions;
            entries.start += 8; // version, flags and the entry count
            std::vector<Box> found = entries.start <= entries.end ? boxesIn(fd, entries) : std::vector<Box>{};
            if (found.empty() || !std::all_of(found.begin(), found.end(), [&](const Box& entry) {
                    return sampleEntryIsProgressive(fd, entry);
                }))
                return false;
        }
        return videoTracks > 0;
    });
}

} // namespace ctt
