// The converter: the old encoder option set, run by ffmpeg. See ctt_args.h for the translation
// and ctt_run.h for how long videos are encoded in segments side by side.
#include "ctt_args.h"
#include "ctt_run.h"
#include "toolcommon.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace
{

// ffmpeg opens its outputs by name, following a link that sits there: it writes them into a
// private folder beside each, and they are renamed into place once the run succeeded.
struct PrivateOutput {
    std::string target;
    std::unique_ptr<tools::PrivateFolder> folder;
};

bool redirectOutputs(ctt::FfmpegPlan& plan, std::vector<PrivateOutput>& outputs)
{
    for (std::string& output : plan.outputs) {
        struct stat st;
        if (!plan.overwrite && lstat(output.c_str(), &st) == 0) {
            tools::report("ctt", output + " exists");
            return false;
        }
        auto folder = std::make_unique<tools::PrivateFolder>(tools::folderOf(output));
        if (folder->path().empty()) {
            tools::report("ctt", "cannot make a private folder beside " + output);
            return false;
        }
        std::string const inside = folder->path() + "/" + tools::nameOf(output);
        std::replace(plan.argv.begin(), plan.argv.end(), tools::asFileUrl(output), tools::asFileUrl(inside));
        for (ctt::FfmpegOutput& file : plan.files)
            if (file.path == output) file.path = inside;
        outputs.push_back({output, std::move(folder)});
        output = inside;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<ctt::FfmpegPlan> plan = ctt::translate(args, &error);
    // An interlaced source is converted by its fields, film by its own pictures.
    if (plan) {
        const ctt::SourceScan scan = ctt::scanSource(*plan);
        if (scan.fieldOrder != 0 || scan.filmRateNum > 0) plan = ctt::translate(args, &error, scan);
    }
    if (!plan) {
        tools::report("ctt", error);
        return tools::kExitFailure;
    }
    std::vector<PrivateOutput> outputs;
    if (!redirectOutputs(*plan, outputs)) return tools::kExitFailure;
    int const result = ctt::runPlan(*plan);
    if (result != tools::kExitSuccess) return result;
    for (PrivateOutput const& output : outputs)
        if (!output.folder->moveTo(tools::nameOf(output.target), output.target)) return tools::kExitFailure;
    return tools::kExitSuccess;
}
