#include "dvdmux_args.h"

namespace dvdmux
{

std::optional<Job> parse(const std::vector<std::string>& args, std::string* error)
{
    auto fail = [&](std::string message) -> std::optional<Job> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    Job job;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-i" || arg == "-o") {
            if (i + 1 >= args.size()) return fail("option " + arg + " needs a file");
            (arg == "-i" ? job.input : job.output) = args[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return fail("unknown option " + arg);
        } else if (job.xml.empty()) {
            job.xml = arg;
        } else {
            return fail("more than one subpicture description");
        }
    }
    if (job.input.empty() || job.output.empty() || job.xml.empty())
        return fail("usage: dvdmux -i INPUT -o OUTPUT XML");
    return job;
}

bool isErrorLine(std::string_view line)
{
    return line.substr(0, 4) == "ERR:";
}

} // namespace dvdmux
