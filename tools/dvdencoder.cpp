// The menu encoder: a YUV4MPEG2 file to a DVD menu's MPEG-2 video stream, with ffmpeg.
#include "dvdencoder_args.h"
#include "toolcommon.h"

#include <fstream>

int main(int argc, char** argv)
{
    std::string error;
    std::optional<dvdencoder::Job> job =
        dvdencoder::parse(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!job) {
        tools::report("dvdencoder", error);
        return tools::kExitFailure;
    }
    std::ifstream in(job->input, std::ios::binary);
    std::string header;
    if (!std::getline(in, header)) {
        tools::report("dvdencoder", "cannot read " + job->input);
        return tools::kExitFailure;
    }
    std::optional<dvdencoder::StreamInfo> stream = dvdencoder::parseStreamHeader(header);
    if (!stream) {
        tools::report("dvdencoder", job->input + " is not a YUV4MPEG2 stream");
        return tools::kExitFailure;
    }
    std::optional<std::vector<std::string>> ffmpeg = dvdencoder::ffmpegArgv(*job, *stream, &error);
    if (!ffmpeg) {
        tools::report("dvdencoder", error);
        return tools::kExitFailure;
    }
    pid_t pid = tools::spawnChild(*ffmpeg);
    if (pid < 0 || tools::waitChild(pid) != 0 || !tools::beginsWithSequenceHeader(job->output)) {
        tools::report("dvdencoder", "encoding " + job->input + " failed");
        return tools::kExitFailure;
    }
    return tools::kExitSuccess;
}
