// The authoring tool's command line ("-o DVD_FOLDER -x XML") and the repair of the authoring XML.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dvdburner
{

struct Job {
    std::string dvdFolder, xml;
};

// Reads the arguments (without the program name). Returns nothing, with the reason in *error,
// when one is missing or unknown.
std::optional<Job> parse(const std::vector<std::string>& args, std::string* error);

// The authoring XML as dvdauthor takes it: every "video" element whose aspect is "4:3" loses a
// widescreen attribute of "nopanscan" or "noletterbox", which dvdauthor refuses for 4:3 video.
// Everything else is kept byte for byte.
std::string rewriteAuthoringXml(std::string_view xml);

} // namespace dvdburner
