// The menu encoder: a YUV4MPEG2 file to a DVD menu's MPEG-2 video stream, with ffmpeg. Frames to
// hold after the file's own are coded as held GOPs (dvdencoder_hold.h), appended to ffmpeg's.
#include "dvdencoder_args.h"
#include "dvdencoder_hold.h"
#include "dvd_limits.h"
#include "toolcommon.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr char kTool[] = "dvdencoder";
constexpr std::size_t kSequenceHeaderReadBytes = 64 * 1024; // more than a header with its matrices
constexpr int kNominalFpsPal = 25, kNominalFpsNtsc = 30;    // GOP time codes' frames a second
constexpr char kFrameMarker[] = "FRAME";

// The frames of a YUV4MPEG2 file of 4:2:0 pictures: how many, and the last one's picture bytes.
struct Frames {
    long long count = 0;
    std::string last;
};

// Reads the frame headers of the file after its stream header, skipping the pictures; nothing
// when a frame is cut short or its header is no frame header.
std::optional<Frames> readFrames(std::ifstream& in, dvdencoder::StreamInfo const& stream)
{
    std::streamoff const pictureBytes = static_cast<std::streamoff>(stream.width) * stream.height * 3 / 2;
    Frames frames;
    std::streamoff lastAt = -1;
    for (std::string header; std::getline(in, header);) {
        if (header.compare(0, sizeof kFrameMarker - 1, kFrameMarker) != 0) return std::nullopt;
        lastAt = in.tellg();
        in.seekg(pictureBytes, std::ios::cur);
        if (!in) return std::nullopt;
        ++frames.count;
    }
    if (lastAt < 0) return std::nullopt;
    in.clear();
    in.seekg(lastAt);
    frames.last.resize(static_cast<std::size_t>(pictureBytes));
    if (!in.read(frames.last.data(), pictureBytes)) return std::nullopt;
    return frames;
}

// Frames of the shortest VOBU at the stream's rate, rounded up.
int leastVobuFrames(dvdencoder::StreamInfo const& stream)
{
    constexpr long long kMsPerSecond = 1000;
    long long const per = kMsPerSecond * stream.rateDen;
    return static_cast<int>((dvd::kVobuLeastMilliseconds * static_cast<long long>(stream.rateNum) + per - 1) /
                            per);
}

// A file in memory holding the bytes, at its start; -1 when it cannot be made.
int memoryFile(std::string const& bytes)
{
    int const fd = memfd_create("dvdencoder", MFD_CLOEXEC);
    if (fd < 0) return -1;
    if (!tools::writeAll(fd, bytes.data(), bytes.size()) || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Everything the file holds, from its start.
std::optional<std::string> readWhole(int fd, std::size_t most = std::string::npos)
{
    std::string bytes;
    char buffer[64 * 1024];
    while (bytes.size() < most) {
        ssize_t const got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

// The held I-picture as ffmpeg codes it, and the sequence header it was coded under.
struct HeldPicture {
    dvdencoder::IntraPicture picture;
    std::string sequenceHeader;
};

// The held picture in the first of its codings within kHeldPictureMostBytes; nothing when ffmpeg
// fails, or when none is within them.
std::optional<HeldPicture> codeHeldPicture(std::string const& streamHeader,
                                           dvdencoder::StreamInfo const& stream, std::string const& picture)
{
    for (dvdencoder::HeldPictureCoding const& coding : dvdencoder::kHeldPictureCodings) {
        int const in = memoryFile(streamHeader + "\n" + kFrameMarker + "\n" + picture);
        int const out = memfd_create("dvdencoder-held", MFD_CLOEXEC);
        bool coded = false;
        std::optional<std::string> bytes;
        if (in >= 0 && out >= 0) {
            pid_t const pid = tools::spawnChild(dvdencoder::heldPictureArgv(stream, coding), {in, out, -1});
            coded = pid >= 0 && tools::waitChild(pid) == 0;
            if (coded) bytes = readWhole(out);
        }
        if (in >= 0) close(in);
        if (out >= 0) close(out);
        if (!coded || !bytes) return std::nullopt;
        std::optional<dvdencoder::IntraPicture> intra = dvdencoder::readIntraPicture(*bytes);
        std::optional<std::string> header = dvdencoder::readSequenceHeader(*bytes);
        if (!intra || !header) return std::nullopt;
        if (intra->bytes.size() <= dvdencoder::kHeldPictureMostBytes)
            return HeldPicture{std::move(*intra), std::move(*header)};
    }
    return std::nullopt;
}

// Appends the held GOPs to ffmpeg's stream in `out`, in place of its sequence end code, and ends
// the stream again. False after a message.
bool appendHeldGops(int out, std::string const& outputName, std::string const& streamHeader,
                    dvdencoder::StreamInfo const& stream, std::string const& lastPicture,
                    long long firstFrame, long long frames)
{
    std::optional<HeldPicture> held = codeHeldPicture(streamHeader, stream, lastPicture);
    if (!held) {
        tools::report(kTool, "coding the held picture failed");
        return false;
    }
    // The held GOPs repeat the stream's sequence header, but with the matrices the held picture
    // was coded with.
    std::optional<std::string> start = readWhole(out, kSequenceHeaderReadBytes);
    std::optional<std::string> sequenceHeader = start ? dvdencoder::readSequenceHeader(*start) : std::nullopt;
    if (sequenceHeader)
        sequenceHeader = dvdencoder::withQuantiserMatrices(*sequenceHeader, held->sequenceHeader);
    struct stat st;
    if (!sequenceHeader || fstat(out, &st) != 0) {
        tools::report(kTool, outputName + " has no sequence header");
        return false;
    }
    off_t end = st.st_size;
    char last[4] = {};
    if (end >= 4 && pread(out, last, sizeof last, end - 4) == 4 &&
        std::string_view(last, sizeof last) == dvdencoder::kSequenceEndCode)
        end -= 4;
    int const gop = dvdencoder::gopFrames(stream);
    int const fps = gop == dvd::kGopFramesPal ? kNominalFpsPal : kNominalFpsNtsc;
    std::string const gops =
        dvdencoder::heldGops(*sequenceHeader, held->picture, dvd::kFrameWidth,
                             dvdencoder::frameHeight(stream), firstFrame, frames, gop, fps) +
        std::string(dvdencoder::kSequenceEndCode);
    if (ftruncate(out, end) != 0 || lseek(out, end, SEEK_SET) != end ||
        !tools::writeAll(out, gops.data(), gops.size())) {
        int const error = errno ? errno : tools::writeErrorAtEnd(out);
        tools::report(kTool, "cannot write " + outputName + ": " + std::strerror(error));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<dvdencoder::Job> job = tools::jobFromArguments(kTool, argc, argv, dvdencoder::parse);
    if (!job) return tools::kExitFailure;
    std::ifstream in(job->input, std::ios::binary);
    std::string header;
    if (!std::getline(in, header)) {
        tools::report(kTool, "cannot read " + job->input);
        return tools::kExitFailure;
    }
    std::optional<dvdencoder::StreamInfo> stream = dvdencoder::parseStreamHeader(header);
    if (!stream) {
        tools::report(kTool, job->input + " is not a YUV4MPEG2 stream");
        return tools::kExitFailure;
    }
    std::optional<Frames> frames;
    dvdencoder::HoldPlan plan;
    if (job->holdFrames > 0) {
        frames = readFrames(in, *stream);
        if (!frames) {
            tools::report(kTool, job->input + " holds no whole 4:2:0 frames");
            return tools::kExitFailure;
        }
        plan = dvdencoder::planHold(frames->count, job->holdFrames, dvdencoder::gopFrames(*stream),
                                    leastVobuFrames(*stream));
    }
    std::string error;
    std::optional<std::vector<std::string>> ffmpeg =
        dvdencoder::ffmpegArgv(*job, *stream, plan.paddedFrames, &error);
    if (!ffmpeg) {
        tools::report(kTool, error);
        return tools::kExitFailure;
    }
    // ffmpeg writes into a file made here, through its standard output: it opens nothing by the
    // output's name, so no link under that name is followed.
    int out = tools::createOutput(job->output);
    if (out < 0) {
        tools::report(kTool, "cannot make " + job->output);
        return tools::kExitFailure;
    }
    ffmpeg->back() = "pipe:1";
    pid_t pid = tools::spawnChild(*ffmpeg, {-1, out, -1});
    bool encoded = pid >= 0 && tools::waitChild(pid) == 0 && tools::beginsWithSequenceHeader(out);
    if (encoded && plan.heldFrames > 0)
        encoded = appendHeldGops(out, job->output, header, *stream, frames->last,
                                 frames->count + plan.paddedFrames, plan.heldFrames);
    close(out);
    if (!encoded) {
        tools::report(kTool, "encoding " + job->input + " failed");
        return tools::kExitFailure;
    }
    return tools::kExitSuccess;
}
