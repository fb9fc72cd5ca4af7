/*
 * Rebuilds the argument list one for one behind the program name, so argument i lands at i + 1;
 * main in dvdmaker.cpp relies on that shift to fetch the unescaped output name.
 */
#include "dvdmaker_args.h"

#include "dvd_limits.h"
#include "toolcommon.h"

namespace dvdmaker
{
namespace
{

std::string clampedRate(const std::string& rate)
{
    auto kbps = tools::parseDecimalInteger(rate);
    // Text that does not parse as a number goes through as given, like a rate within the limit.
    if (kbps && *kbps > dvd::kMuxRateKbps) return tools::formatNumber(dvd::kMuxRateKbps);
    return rate;
}

std::string literalName(const std::string& name)
{
    std::string escaped;
    for (char c : name) {
        if (c == '%') escaped.push_back('%');
        escaped.push_back(c);
    }
    return escaped;
}

} // namespace

std::vector<std::string> mplexArgv(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"mplex"};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // False for a last argument, so an option there without its value is passed on unchanged.
        bool hasValue = i + 1 < args.size();
        if ((arg == "-r" || arg == "--mux-bitrate") && hasValue) {
            argv.insert(argv.end(), {arg, clampedRate(args[++i])});
        } else if (arg.rfind("--mux-bitrate=", 0) == 0) {
            // 14 is the length of "--mux-bitrate=".
            argv.push_back("--mux-bitrate=" + clampedRate(arg.substr(14)));
        } else if ((arg == "-o" || arg == "--output") && hasValue) {
            argv.insert(argv.end(), {arg, literalName(args[++i])});
        } else {
            argv.push_back(arg);
        }
    }
    return argv;
}

} // namespace dvdmaker
