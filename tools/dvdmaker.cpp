// The muxer: mplex with the mux rate held to the DVD limit. mplex's standard error and exit code
// reach the engine unchanged; a crash of mplex becomes a failure with a message saying so. An
// abort that kills us kills mplex too (it stays in our process group).
#include "dvdmaker_args.h"
#include "toolcommon.h"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    pid_t const pid = tools::spawnChild(dvdmaker::mplexArgv(std::vector<std::string>(argv + 1, argv + argc)));
    if (pid < 0) return tools::kExitFailure;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            tools::report("dvdmaker", "lost mplex");
            return tools::kExitFailure;
        }
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    int const signalNumber = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    fprintf(stderr, "**ERROR: [dvdmaker] mplex crashed (signal %d, %s); no VOB was made\n", signalNumber,
            strsignal(signalNumber));
    return tools::kExitFailure;
}
