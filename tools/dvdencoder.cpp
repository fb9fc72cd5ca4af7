// The menu encoder: a YUV4MPEG2 file to a DVD menu's MPEG-2 video stream, with ffmpeg.
#include "dvdencoder_args.h"
#include "toolcommon.h"

#include <fstream>

#include <unistd.h>

int main(int argc, char** argv)
{
    std::optional<dvdencoder::Job> job = tools::jobFromArguments("dvdencoder", argc, argv, dvdencoder::parse);
    if (!job) return tools::kExitFailure;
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
    std::string error;
    std::optional<std::vector<std::string>> ffmpeg = dvdencoder::ffmpegArgv(*job, *stream, &error);
    if (!ffmpeg) {
        tools::report("dvdencoder", error);
        return tools::kExitFailure;
    }
    // ffmpeg writes into a file made here, through its standard output: it opens nothing by the
    // output's name, so no link under that name is followed.
    int out = tools::createOutput(job->output);
    if (out < 0) {
        tools::report("dvdencoder", "cannot make " + job->output);
        return tools::kExitFailure;
    }
    ffmpeg->back() = "pipe:1";
    pid_t pid = tools::spawnChild(*ffmpeg, {-1, out, -1});
    bool const encoded = pid >= 0 && tools::waitChild(pid) == 0 && tools::beginsWithSequenceHeader(out);
    close(out);
    if (!encoded) {
        tools::report("dvdencoder", "encoding " + job->input + " failed");
        return tools::kExitFailure;
    }
    return tools::kExitSuccess;
}
