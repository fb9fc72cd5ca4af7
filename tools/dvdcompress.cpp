// The requantiser: M2VRequantiser FACTOR SIZE < INPUT > OUTPUT. M2VRequantiser exits 0 on
// anything, so the input and the output are checked here.
#include "dvdcompress_args.h"
#include "toolcommon.h"

#include <fcntl.h>
#include <unistd.h>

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
    pid_t pid = tools::spawnChild(dvdcompress::requantiserArgv(*job), {in, out, -1});
    close(in);
    int status = pid < 0 ? -1 : tools::waitChild(pid);
    bool const written = tools::beginsWithSequenceHeader(out);
    close(out);
    if (status != 0 || !written) {
        tools::report("dvdcompress", "requantising " + job->input + " failed");
        unlink(job->output.c_str());
        return tools::kExitFailure;
    }
    return tools::kExitSuccess;
}
