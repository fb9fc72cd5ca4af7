// The converter: the old encoder option set, run by ffmpeg. See ctt_args.h for the translation.
#include "ctt_args.h"
#include "toolcommon.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<ctt::FfmpegPlan> plan = ctt::translate(args, &error);
    if (!plan) {
        tools::report("ctt", error);
        return tools::kExitFailure;
    }

    int progressPipe[2] = {-1, -1};
    tools::ChildStreams streams;
    if (plan->reportProgress) {
        if (pipe2(progressPipe, O_CLOEXEC) != 0) {
            tools::report("ctt", "cannot make a pipe");
            return tools::kExitFailure;
        }
        streams.stdoutFd = progressPipe[1];
    }
    pid_t pid = tools::spawnChild(plan->argv, streams);
    if (progressPipe[1] >= 0) close(progressPipe[1]);
    if (pid < 0) return tools::kExitFailure;

    if (plan->reportProgress) {
        tools::forEachLine(progressPipe[0], [](std::string_view line) {
            if (std::optional<std::string> time = ctt::progressLine(std::string(line))) {
                std::string out = *time + "\n";
                fwrite(out.data(), 1, out.size(), stdout);
                fflush(stdout);
            }
        });
        close(progressPipe[0]);
    }

    int status = tools::waitChild(pid);
    if (status != 0) {
        tools::report("ctt", "ffmpeg failed");
        return tools::kExitFailure;
    }
    // ffmpeg also succeeds when nothing could be decoded; an empty output is a failure.
    for (const std::string& output : plan->outputs) {
        if (!tools::isNonEmptyFile(output)) {
            tools::report("ctt", "nothing was written to " + output);
            return tools::kExitFailure;
        }
    }
    return tools::kExitSuccess;
}
