// The MPEG-2 video segments as byte streams: their pictures, the decoder buffer they need, and
// joining them into one elementary stream.
#pragma once

#include <optional>
#include <vector>

namespace ctt
{

struct StreamPictures {
    std::vector<long long> sizesBytes; // each coded picture with the headers before it, in coded order
    bool endsWithSequenceEnd = false;  // the stream's last start code is 00 00 01 B7
};
// The pictures of the elementary stream read from fd's start. Nothing when fd cannot be read.
std::optional<StreamPictures> scanPictures(int fd);

// The video buffering verifier as the encoder's rate control counts it.
struct VbvModel {
    double bufferBits = 0;         // buffer size
    double fillBitsPerPicture = 0; // peak rate over the frame rate
};
struct VbvRun {
    double endBits = 0;     // the fullness after the last picture
    bool underflow = false; // a picture was not all in the buffer at its time
};
// The buffer through these pictures, from startBits: each picture leaves the buffer whole at its
// time, then the buffer refills at the peak rate, never above full. After an underflow it goes on
// from empty, as the encoder does.
VbvRun vbvRun(const std::vector<long long>& sizesBytes, const VbvModel& model, double startBits);

// Writes the sequence end code (00 00 01 B7) to outputFd, at its end, unless the stream whose
// pictures these are ends with one: mplex leaves out the last picture of a stream without it. 0
// when it was written or not needed, else the error number of the write.
int endSequence(int outputFd, const StreamPictures& pictures);

// Writes the streams of fds one after the other to outputFd, each but the last without its
// sequence end code, so the result is one sequence. 0 when all was written, else the error number
// of the read or write that failed.
int joinStreams(const std::vector<int>& fds, const std::vector<StreamPictures>& pictures, int outputFd);

} // namespace ctt
