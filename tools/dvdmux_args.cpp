/*
 * Fills a Job through pointers to its fields handed to the shared argument reader, and recognises
 * spumux's error lines.
 */
#include "dvdmux_args.h"

#include "toolcommon.h"

namespace dvdmux
{

std::optional<Job> parse(const std::vector<std::string>& args, std::string* error)
{
    Job job;
    const tools::ArgumentRules rules{
        {{"-i", tools::storeIn(&job.input)}, {"-o", tools::storeIn(&job.output)}},
        tools::storeOnce(&job.xml, "more than one subpicture description"),
        "a file"};
    if (!tools::readArguments(args, rules, error)) return std::nullopt;
    // An empty value counts as missing.
    if (job.input.empty() || job.output.empty() || job.xml.empty())
        return tools::refuse(error, "usage: dvdmux -i INPUT -o OUTPUT XML");
    return job;
}

bool isErrorLine(std::string_view line)
{
    // At position 0 substr cannot throw: a shorter or empty line just compares unequal.
    return line.substr(0, 4) == "ERR:";
}

} // namespace dvdmux
