// The menu encoder: a YUV4MPEG2 file to a DVD menu's MPEG-2 video stream, with ffmpeg. Frames to
// hold after the file's own are coded as held GOPs (dvdencoder_hold.h), appended to ffmpeg's.
#include "dvdencoder_args.h"
#include "dvdencoder_hold.h"
#include "dvd_limits.h"
#include "toolcommon.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr char kTool[] = "dvdencoder";
constexpr int kNominalFpsPal = 25, kNominalFpsNtsc = 30;    // GOP time codes' frames a second
constexpr char kFrameMarker[] = "FRAME";

// The frames of a YUV4MPEG2 file of 4:2:0 pictures: how many, and whether the last picture is
// the first one.
struct Frames {
    long long count = 0;
    bool lastIsFirst = false;
};

// Reads the frame headers of the file after its stream header, skipping the pictures but the
// first and the last; nothing when a frame is cut short or its header is no frame header, or
// there is none.
std::optional<Frames> readFrames(std::ifstream& in, dvdencoder::StreamInfo const& stream)
{
    std::streamoff const pictureBytes = static_cast<std::streamoff>(stream.width) * stream.height * 3 / 2;
    Frames frames;
    std::streamoff lastAt = -1;
    std::string first, last(static_cast<std::size_t>(pictureBytes), '\0');
    for (std::string header; std::getline(in, header); ++frames.count) {
        if (header.compare(0, sizeof kFrameMarker - 1, kFrameMarker) != 0) return std::nullopt;
        lastAt = in.tellg();
        if (first.empty()) {
            first = last;
            if (!in.read(first.data(), pictureBytes)) return std::nullopt;
        } else if (!in.seekg(pictureBytes, std::ios::cur)) {
            return std::nullopt;
        }
    }
    if (frames.count == 0) return std::nullopt;
    in.clear();
    in.seekg(lastAt);
    if (!in.read(last.data(), pictureBytes)) return std::nullopt;
    frames.lastIsFirst = last == first;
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

// The bytes of the file from `from` to its end, at most `most`; nothing when it cannot be read.
std::optional<std::string> readBytes(int fd, off_t from, std::size_t most)
{
    std::string bytes;
    char buffer[64 * 1024];
    while (bytes.size() < most) {
        std::size_t const want = std::min(sizeof buffer, most - bytes.size());
        ssize_t const got = pread(fd, buffer, want, from + static_cast<off_t>(bytes.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

// Held GOPs written at a time: a few MB at the most, whatever the hold.
constexpr long long kGopsAWrite = 32;

// Appends the held GOPs to ffmpeg's stream in `out`, in place of its sequence end code, and ends
// the stream again, under the stream's first sequence header. They repeat the stream's first
// I-picture when the held picture is the first (a still page: the held picture is then the first
// one to the bit), else that of ffmpeg's last GOP, which the plan fills with the held picture.
// False after a message.
bool appendHeldGops(int out, std::string const& outputName, dvdencoder::StreamInfo const& stream,
                    bool heldIsFirst, long long firstFrame, long long frames)
{
    struct stat st;
    if (fstat(out, &st) != 0) {
        tools::report(kTool, "cannot read " + outputName + ": " + std::strerror(errno));
        return false;
    }
    // Each picture of a GOP fits the video buffer.
    constexpr std::size_t kMostGopBytes = dvd::kGopFramesNtsc * (dvd::kVbvBufferBits / 8);
    off_t const tailFrom = st.st_size > off_t(kMostGopBytes) ? st.st_size - off_t(kMostGopBytes) : 0;
    std::optional<std::string> start = readBytes(out, 0, kMostGopBytes);
    std::optional<std::string> tail = heldIsFirst ? start : readBytes(out, tailFrom, kMostGopBytes);
    std::optional<std::string> sequenceHeader = start ? dvdencoder::readSequenceHeader(*start) : std::nullopt;
    std::optional<dvdencoder::IntraPicture> held = !tail         ? std::nullopt
                                                   : heldIsFirst ? dvdencoder::readIntraPicture(*tail)
                                                                 : dvdencoder::readLastGopIntraPicture(*tail);
    if (!sequenceHeader || !held) {
        tools::report(kTool, outputName + " has no sequence header or no I-picture to hold");
        return false;
    }
    off_t end = st.st_size;
    char last[4] = {};
    if (end >= 4 && pread(out, last, sizeof last, end - 4) == 4 &&
        std::string_view(last, sizeof last) == dvdencoder::kSequenceEndCode)
        end -= 4;
    int const gop = dvdencoder::gopFrames(stream);
    int const fps = gop == dvd::kGopFramesPal ? kNominalFpsPal : kNominalFpsNtsc;
    errno = 0;
    bool written = ftruncate(out, end) == 0 && lseek(out, end, SEEK_SET) == end;
    for (long long done = 0; written && done < frames; done += kGopsAWrite * gop) {
        std::string const gops =
            dvdencoder::heldGops(*sequenceHeader, *held, dvd::kFrameWidth, dvdencoder::frameHeight(stream),
                                 firstFrame + done, std::min(frames - done, kGopsAWrite * gop), gop, fps);
        written = tools::writeAll(out, gops.data(), gops.size());
    }
    written = written &&
              tools::writeAll(out, dvdencoder::kSequenceEndCode.data(), dvdencoder::kSequenceEndCode.size());
    if (!written) {
        int const error = errno ? errno : tools::writeErrorAtEnd(out);
        tools::report(kTool, "cannot write " + outputName + ": " + std::strerror(error));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    tools::handleQuitSignals();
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
    dvdencoder::HoldPlan plan;
    std::optional<Frames> frames;
    long long ownFrames = 0;
    if (job->holdFrames > 0) {
        frames = readFrames(in, *stream);
        if (!frames) {
            tools::report(kTool, job->input + " holds no whole 4:2:0 frames");
            return tools::kExitFailure;
        }
        ownFrames = frames->count;
        int const gop = dvdencoder::gopFrames(*stream);
        long long const most = dvdencoder::mostStreamFrames(gop);
        if (gop > 0 && job->holdFrames > most - ownFrames) {
            tools::report(kTool, "cannot hold " + tools::formatNumber(job->holdFrames) +
                                     " frames after the " + tools::formatNumber(ownFrames) + " of " +
                                     job->input + ": a menu video lasts at most " +
                                     tools::formatNumber(most) +
                                     " frames, the 24 hours its time codes count");
            return tools::kExitFailure;
        }
        plan = dvdencoder::planHold(ownFrames, job->holdFrames, gop, leastVobuFrames(*stream));
    }
    std::string error;
    std::optional<std::vector<std::string>> ffmpeg =
        dvdencoder::ffmpegArgv(*job, *stream, plan.paddedFrames, &error);
    if (!ffmpeg) {
        tools::report(kTool, error);
        return tools::kExitFailure;
    }
    // The stream is written in a private folder beside the output, through ffmpeg's standard
    // output, and renamed into place once whole: a failed run leaves nothing under the output's
    // name, and no link under it is followed. A quit signal takes the folder and the partial
    // stream with it, as a failure does.
    tools::PrivateFolder folder(tools::folderOf(job->output));
    std::string const inside = folder.path() + "/" + tools::nameOf(job->output);
    if (!folder.path().empty()) {
        tools::removeOnQuit(folder.path());
        tools::removeOnQuit(inside);
    }
    int const out = folder.path().empty() ? -1 : tools::createOutput(inside);
    if (out < 0) {
        tools::report(kTool, "cannot make " + job->output);
        return tools::kExitFailure;
    }
    // ffmpeg may lose its last write for want of room and still exit 0: its stream comes through
    // a pipe, where every write is checked.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        tools::report(kTool, "cannot make a pipe");
        close(out);
        return tools::kExitFailure;
    }
    ffmpeg->back() = "pipe:1";
    pid_t const pid = tools::spawnChild(*ffmpeg, {-1, pipeFds[1], -1});
    close(pipeFds[1]);
    int writeError = tools::copyStream(pipeFds[0], out);
    bool encoded =
        pid >= 0 && tools::waitChild(pid) == 0 && writeError == 0 && tools::beginsWithSequenceHeader(out);
    if (encoded && plan.heldFrames > 0)
        encoded = appendHeldGops(out, job->output, *stream, frames->lastIsFirst,
                                 ownFrames + plan.paddedFrames, plan.heldFrames);
    if (close(out) != 0 && writeError == 0) writeError = errno;
    if (writeError != 0) {
        tools::report(kTool, "cannot write " + job->output + ": " + std::strerror(writeError));
        encoded = false;
    }
    if (!encoded) {
        tools::report(kTool, "encoding " + job->input + " failed");
        return tools::kExitFailure;
    }
    if (!folder.moveTo(tools::nameOf(job->output), job->output)) return tools::kExitFailure;
    return tools::kExitSuccess;
}
