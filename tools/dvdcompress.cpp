// The requantiser: M2VRequantiser FACTOR SIZE < INPUT > OUTPUT. M2VRequantiser exits 0 on
// anything and loses failed writes unsaid, so the input and every write of the output are
// checked here.
#include "dvdcompress_args.h"
#include "toolcommon.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv)
{
    std::optional<dvdcompress::Job> job =
        tools::jobFromArguments("dvdcompress", argc, argv, dvdcompress::parse);
    if (!job) return tools::kExitFailure;
    if (!tools::beginsWithSequenceHeader(job->input)) {
        tools::report("dvdcompress", job->input + " is not an MPEG-2 video stream");
        return tools::kExitFailure;
    }
    if (tools::isSameFile(job->input, job->output)) {
        tools::report("dvdcompress", "input and output are the same file");
        return tools::kExitFailure;
    }
    int in = open(job->input.c_str(), O_RDONLY | O_CLOEXEC);
    int out = tools::createOutput(job->output);
    if (in < 0 || out < 0) {
        tools::report("dvdcompress", "cannot open " + (in < 0 ? job->input : job->output));
        return tools::kExitFailure;
    }
    // The requantiser goes on past a write it lost (a full volume, a quota): its output comes
    // through here, where every write is checked.
    int stream[2];
    if (pipe2(stream, O_CLOEXEC) != 0) {
        tools::report("dvdcompress", "cannot make a pipe");
        return tools::kExitFailure;
    }
    pid_t pid = tools::spawnChild(dvdcompress::requantiserArgv(*job), {in, stream[1], -1});
    close(in);
    close(stream[1]);
    int writeError = tools::copyStream(stream[0], out);
    int status = pid < 0 ? -1 : tools::waitChild(pid);
    bool const headed = writeError == 0 && tools::beginsWithSequenceHeader(out);
    if (close(out) != 0 && writeError == 0) writeError = errno;
    if (writeError != 0) tools::report("dvdcompress", job->output + ": " + strerror(writeError));
    if (status != 0 || !headed || writeError != 0) {
        tools::report("dvdcompress", "requantising " + job->input + " failed");
        unlink(job->output.c_str());
        return tools::kExitFailure;
    }
    return tools::kExitSuccess;
}
