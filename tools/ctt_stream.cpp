/*
 * Measures and joins MPEG-2 segments by reading their bytes, without decoding them. scanPictures
 * finds the start codes and yields the picture sizes that vbvRun plays through the buffer model,
 * and the end flag that endSequence and joinStreams rely on. The reads go by offset, so they
 * neither use nor move a descriptor's file position, and a segment can be scanned first and joined
 * later.
 */
#include "ctt_stream.h"

#include "toolcommon.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ctt
{
namespace
{

constexpr size_t kChunkBytes = 1 << 20;
constexpr int kSequenceEndBytes = 4; // 00 00 01 B7
constexpr unsigned char kPictureCode = 0x00;
constexpr unsigned char kFirstSliceCode = 0x01;
constexpr unsigned char kLastSliceCode = 0xAF;
constexpr unsigned char kSequenceHeaderCode = 0xB3;
constexpr unsigned char kSequenceEndCode = 0xB7;
constexpr unsigned char kGroupCode = 0xB8;

ssize_t readAt(int fd, unsigned char* buffer, size_t size, off_t offset)
{
    ssize_t got;
    do {
        got = pread(fd, buffer, size, offset);
    } while (got < 0 && errno == EINTR);
    return got;
}

} // namespace

std::optional<StreamPictures> scanPictures(int fd)
{
    StreamPictures result;
    std::vector<unsigned char> buffer(kChunkBytes);
    // All of this state outlives a buffer, so a start code split between two reads is still found.
    long long unitStart = 0, offset = 0, lastCodeAt = -1;
    int zeros = 0;
    bool codeNext = false, inPicture = false;
    unsigned char lastCode = 0;
    while (true) {
        ssize_t got = readAt(fd, buffer.data(), buffer.size(), offset);
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        for (ssize_t i = 0; i < got; ++i, ++offset) {
            unsigned char byte = buffer[static_cast<size_t>(i)];
            if (codeNext) {
                codeNext = false;
                // offset is at the code byte, the fourth of 00 00 01 XX: a code byte at offset 3
                // means the start code began at 0.
                const long long codeAt = offset - 3;
                // A picture ends where the headers of the next one, or the next picture, begin.
                if (inPicture &&
                    (byte == kSequenceHeaderCode || byte == kGroupCode || byte == kPictureCode)) {
                    result.sizesBytes.push_back(codeAt - unitStart);
                    unitStart = codeAt;
                    inPicture = false;
                }
                // Only a slice opens a picture, so the sequence, group and picture headers before
                // it stay in the same unit and count towards its size.
                if (byte >= kFirstSliceCode && byte <= kLastSliceCode) inPicture = true;
                lastCode = byte;
                lastCodeAt = codeAt;
                zeros = 0;
                continue;
            }
            if (byte == 1 && zeros >= 2) codeNext = true;
            zeros = byte == 0 ? zeros + 1 : 0;
        }
    }
    // No header follows the last picture, so it runs to the end of the data, a sequence end code
    // included.
    if (inPicture) result.sizesBytes.push_back(offset - unitStart);
    // Bytes after the end code, even zero padding, make this false, so joinStreams may cut exactly
    // four bytes when it is true.
    result.endsWithSequenceEnd = lastCode == kSequenceEndCode && lastCodeAt == offset - kSequenceEndBytes;
    return result;
}

VbvRun vbvRun(const std::vector<long long>& sizesBytes, const VbvModel& model, double startBits)
{
    VbvRun run;
    double fullness = startBits;
    for (long long bytes : sizesBytes) {
        fullness -= static_cast<double>(bytes) * 8;
        if (fullness < 0) {
            run.underflow = true;
            fullness = 0;
        }
        // The refill stops one bit below full: with a buffer of 1000 bits, a fullness of 500 and a
        // fill of 600, it adds 499 and gives 999.
        fullness += std::min(model.bufferBits - fullness - 1, model.fillBitsPerPicture);
    }
    run.endBits = fullness;
    return run;
}

int endSequence(int outputFd, const StreamPictures& pictures)
{
    static constexpr unsigned char kSequenceEnd[kSequenceEndBytes] = {0, 0, 1, kSequenceEndCode};
    if (pictures.endsWithSequenceEnd) return 0;
    return tools::writeAll(outputFd, kSequenceEnd, sizeof kSequenceEnd) ? 0 : errno;
}

int joinStreams(const std::vector<int>& fds, const std::vector<StreamPictures>& pictures, int outputFd)
{
    std::vector<unsigned char> buffer(kChunkBytes);
    for (size_t i = 0; i < fds.size(); ++i) {
        struct stat st;
        if (fstat(fds[i], &st) != 0) return errno;
        off_t end = st.st_size;
        // pictures runs parallel to fds. An end code left in the middle would end the sequence
        // there; the last stream keeps its own.
        if (i + 1 < fds.size() && pictures[i].endsWithSequenceEnd) end -= kSequenceEndBytes;
        for (off_t offset = 0; offset < end;) {
            size_t want =
                static_cast<size_t>(std::min<off_t>(end - offset, static_cast<off_t>(buffer.size())));
            ssize_t got = readAt(fds[i], buffer.data(), want, offset);
            if (got < 0) return errno;
            if (got == 0) return EIO; // the segment is shorter than it was a moment ago
            if (!tools::writeAll(outputFd, buffer.data(), static_cast<size_t>(got))) return errno;
            offset += got;
        }
    }
    return 0;
}

} // namespace ctt
