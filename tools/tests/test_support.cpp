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
    for (auto const& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "children");
        for (pid_t child; in >> child;)
            list.push_back(child);
    }
    return list;
}

bool isGone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    return text.empty() || (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
}

} // namespace tooltest
