// The converter: the old encoder option set, run by ffmpeg. See ctt_args.h for the translation
// and ctt_run.h for how long videos are encoded in segments side by side.
#include "ctt_args.h"
#include "ctt_run.h"
#include "toolcommon.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<ctt::FfmpegPlan> plan = ctt::translate(args, &error);
    if (!plan) {
        tools::report("ctt", error);
        return tools::kExitFailure;
    }
    return ctt::runPlan(*plan);
}
