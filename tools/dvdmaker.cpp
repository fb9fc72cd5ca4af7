// The muxer: mplex with the mux rate held to the DVD limit, its VOB's closing pack timed to the
// end of its pictures (dvdmaker_end.h). mplex's standard error and exit code reach the engine
// unchanged; a crash of mplex, or a write of the VOB that failed, becomes a failure with a
// message saying so. An abort that kills us kills mplex too (it stays in our process group).
#include "dvdmaker_args.h"
#include "dvdmaker_end.h"
#include "toolcommon.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    std::vector<std::string> const args(argv + 1, argv + argc);
    std::vector<std::string> mplex = dvdmaker::mplexArgv(args);
    // mplex writes to its standard output, which goes into a file made here: it opens nothing by
    // the output's name, so no link under that name is followed.
    int out = -1;
    std::string outName;
    for (size_t i = 1; i + 1 < mplex.size(); ++i) {
        if (mplex[i] != "-o" && mplex[i] != "--output") continue;
        std::string const& name = args[i]; // as given, before mplex's escaping
        if (out >= 0) close(out);
        out = tools::createOutput(name);
        outName = name;
        if (out < 0) {
            tools::report("dvdmaker", "cannot make " + name);
            return tools::kExitFailure;
        }
        mplex[++i] = "/dev/stdout";
    }
    // mplex says only "Failed write" of a write it lost (a full volume, a quota), and its exit
    // code may not show it: the VOB comes through here, where every write is checked.
    int stream[2] = {-1, -1};
    if (out >= 0 && pipe2(stream, O_CLOEXEC) != 0) {
        tools::report("dvdmaker", "cannot make a pipe");
        close(out);
        return tools::kExitFailure;
    }
    pid_t const pid = tools::spawnChild(mplex, {-1, out >= 0 ? stream[1] : -1, -1});
    if (stream[1] >= 0) close(stream[1]);
    if (pid < 0) {
        if (stream[0] >= 0) close(stream[0]);
        if (out >= 0) close(out);
        return tools::kExitFailure;
    }
    int writeError = out >= 0 ? tools::copyStream(stream[0], out) : 0;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            tools::report("dvdmaker", "lost mplex");
            if (out >= 0) close(out);
            return tools::kExitFailure;
        }
    }
    if (out >= 0 && writeError == 0 && WIFEXITED(status)) writeError = dvdmaker::moveClosingClock(out);
    if (out >= 0 && close(out) != 0 && writeError == 0) writeError = errno;
    if (writeError != 0) {
        tools::report("dvdmaker", outName + ": " + strerror(writeError));
        return tools::kExitFailure;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    int const signalNumber = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    fprintf(stderr, "**ERROR: [dvdmaker] mplex crashed (signal %d, %s); no VOB was made\n", signalNumber,
            strsignal(signalNumber));
    return tools::kExitFailure;
}
