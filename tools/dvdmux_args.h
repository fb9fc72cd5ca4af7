// The subpicture muxer's command line: "-i INPUT -o OUTPUT XML".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dvdmux
{

struct Job {
    std::string input, output, xml;
};

// Reads the arguments (without the program name), options in any order before or after the XML.
// Returns nothing, with the reason in *error, when one is missing or unknown.
std::optional<Job> parse(const std::vector<std::string>& args, std::string* error);

// True for a line by which spumux reports an error (it exits 0 even when a picture is missing).
bool isErrorLine(std::string_view line);

} // namespace dvdmux
