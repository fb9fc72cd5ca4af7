// The muxer's command line, handed to mplex.
#pragma once

#include <string>
#include <vector>

namespace dvdmaker
{

// mplex's command line (program name first) from the muxer's arguments (without the program name):
// the arguments as given, except that the mux rate ("-r N" or "--mux-bitrate N") is clamped to
// the DVD limit, and that "%" in the output name ("-o") is doubled, because mplex uses that name
// as a printf format for its segment numbers.
std::vector<std::string> mplexArgv(const std::vector<std::string>& args);

} // namespace dvdmaker
