// The muxer: mplex with the mux rate held to the DVD limit. It becomes mplex, so mplex's standard
// error and exit code reach the engine unchanged and an abort that kills us kills mplex.
#include "dvdmaker_args.h"
#include "toolcommon.h"

int main(int argc, char** argv)
{
    tools::execProgram(dvdmaker::mplexArgv(std::vector<std::string>(argv + 1, argv + argc)));
    return tools::kExitFailure;
}
