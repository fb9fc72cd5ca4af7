// The requantiser's command line: "FACTOR 3 SIZE INPUT OUTPUT".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dvdcompress
{

struct Job {
    std::string factor;      // shrink factor as given ("1.4")
    long long sizeBytes = 0; // size of the input video
    std::string input, output;
};

// Reads the requantiser's arguments (without the program name). The size is decimal, leading zeros
// and all ("0123456789"). Returns nothing, with the reason in *error, on anything else.
std::optional<Job> parse(const std::vector<std::string>& args, std::string* error);

// M2VRequantiser's own command line; it reads the input on standard input and writes standard output.
std::vector<std::string> requantiserArgv(const Job& job);

} // namespace dvdcompress
