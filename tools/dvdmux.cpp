// The subpicture muxer: spumux XML < INPUT > OUTPUT, failing on any "ERR:" line spumux prints and
// on a write of the output that failed.
#include "dvdmux_args.h"
#include "toolcommon.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    std::optional<dvdmux::Job> job = tools::jobFromArguments("dvdmux", argc, argv, dvdmux::parse);
    if (!job) return tools::kExitFailure;
    // Making the output removes what sits under its name: it must not be the input.
    if (job->input == job->output || tools::isSameFile(job->input, job->output)) {
        tools::report("dvdmux", "input and output are the same file");
        return tools::kExitFailure;
    }
    int in = open(job->input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        tools::report("dvdmux", "cannot open " + job->input);
        return tools::kExitFailure;
    }
    int out = tools::createOutput(job->output);
    int errors[2] = {-1, -1}, stream[2] = {-1, -1};
    if (out < 0 || pipe2(errors, O_CLOEXEC) != 0 || pipe2(stream, O_CLOEXEC) != 0) {
        tools::report("dvdmux", "cannot open " + job->output);
        return tools::kExitFailure;
    }
    // spumux gives no reason for a write it lost: its output comes through here, where every
    // write is checked.
    pid_t pid = tools::spawnChild({"spumux", job->xml}, {in, stream[1], errors[1]});
    close(in);
    close(stream[1]);
    close(errors[1]);
    bool errorSeen = false;
    int writeError = tools::copyStream(stream[0], out, errors[0], [&](std::string_view line) {
        errorSeen = errorSeen || dvdmux::isErrorLine(line);
        tools::passLine(line);
    });
    close(errors[0]);
    int status = pid < 0 ? -1 : tools::waitChild(pid);
    if (close(out) != 0 && writeError == 0) writeError = errno;
    if (writeError != 0) tools::report("dvdmux", job->output + ": " + strerror(writeError));
    if (status != 0 || errorSeen || writeError != 0) {
        tools::report("dvdmux", "spumux failed");
        unlink(job->output.c_str());
        return tools::kExitFailure;
    }
    return tools::kExitSuccess;
}
