/*
 * Checks the five positional arguments in order and turns them into a Job, then builds the child's
 * argument list from that Job's factor and size alone.
 */
#include "dvdcompress_args.h"

#include "toolcommon.h"

namespace dvdcompress
{

std::optional<Job> parse(const std::vector<std::string>& args, std::string* error)
{
    auto fail = [error](std::string message) { return tools::refuse(error, std::move(message)); };
    if (args.size() != 5) return fail("usage: dvdcompress FACTOR 3 SIZE INPUT OUTPUT");
    // The number serves only this range check; the text itself goes into the Job, so "1.4" reaches
    // M2VRequantiser as it was given.
    std::optional<double> factor = tools::parseDecimalNumber(args[0]);
    if (!factor || *factor <= 0) return fail("bad factor " + args[0]);
    if (args[1] != "3") return fail("bad mode " + args[1]);
    std::optional<long long> size = tools::parseDecimalInteger(args[2]);
    if (!size || *size <= 0) return fail("bad size " + args[2]);
    if (args[3].empty() || args[4].empty()) return fail("empty file name");
    return Job{args[0], *size, args[3], args[4]};
}

std::vector<std::string> requantiserArgv(const Job& job)
{
    return {"M2VRequantiser", job.factor, tools::formatNumber(job.sizeBytes)};
}

} // namespace dvdcompress
