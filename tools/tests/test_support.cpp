/*
 * Answers what the tool tests ask about processes, through /proc, and about MPEG video streams,
 * through a scan of their start codes. What it says of a process holds only for the moment of the
 * read. codedPictures does the one pass over a stream, and gopPictures sums up its result.
 */
#include "test_support.h"

#include "toolcommon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace tooltest
{

std::string toolPath(const std::string& name)
{
    return std::string(PALODREM_TEST_BUNDLE_DIR) + "/Contents/MacOS/" + name;
}

std::vector<pid_t> childrenOf(pid_t pid)
{
    // Each thread lists the children it started: the tools start theirs on a thread of its own.
    std::vector<pid_t> list;
    std::error_code error;
    // The error_code overload turns a process with no /proc folder into an empty list instead of
    // an exception.
    for (auto const& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "children");
        for (pid_t child; in >> child;)
            list.push_back(child);
    }
    return list;
}

std::vector<CodedPicture> codedPictures(const std::string& file)
{
    constexpr unsigned char kPicture = 0x00, kSequence = 0xB3, kGop = 0xB8, kSequenceEnd = 0xB7;
    const std::string bytes = read_file(file);
    // The length is given because the literal holds NUL bytes, the first of which would otherwise
    // end it.
    const std::string_view prefix("\0\0\1", 3);
    std::vector<CodedPicture> pictures;
    bool gopBefore = false;
    size_t open = std::string::npos; // where the picture being read begins
    for (size_t at = bytes.find(prefix); at != std::string::npos && at + 3 < bytes.size();
         at = bytes.find(prefix, at + 3)) {
        const auto code = static_cast<unsigned char>(bytes[at + 3]);
        // Slice and extension codes are passed over, so their bytes count towards the open
        // picture.
        if (code != kPicture && code != kSequence && code != kGop && code != kSequenceEnd) continue;
        if (open != std::string::npos) pictures.back().bytes = at - open;
        open = std::string::npos;
        if (code == kGop) gopBefore = true;
        if (code != kPicture || at + 5 >= bytes.size()) continue;
        // temporal_reference (10 bits), then picture_coding_type (3 bits): 1 I, 2 P, 3 B.
        const unsigned type = (static_cast<unsigned char>(bytes[at + 5]) >> 3) & 0x7;
        // A byte of 0x10 gives type 2 and so 'P'; types outside 1 to 3 are kept as '?'.
        pictures.push_back({type >= 1 && type <= 3 ? "IPB"[type - 1] : '?', 0, gopBefore});
        gopBefore = false;
        open = at;
    }
    if (open != std::string::npos) pictures.back().bytes = bytes.size() - open;
    return pictures;
}

std::vector<int> gopPictures(const std::string& file)
{
    std::vector<int> gops;
    for (const CodedPicture& picture : codedPictures(file)) {
        if (picture.startsGop || gops.empty()) gops.push_back(0);
        ++gops.back();
    }
    return gops;
}

bool isGone(pid_t pid)
{
    // read_file gives "" for a process that ends while it is read, where a stream iterator throws.
    std::string const text = testsupport::read_file("/proc/" + std::to_string(pid) + "/stat");
    // The name in parentheses may itself hold ')', so the last one counts: in "7 (a) b) Z 1" the
    // state is two places after it.
    size_t close = text.rfind(')');
    return text.empty() || (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
}

} // namespace tooltest
