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

RunResult run(const std::vector<std::string>& argv, const std::string& pathPrefix)
{
    TempDir capture;
    std::vector<std::string> command = argv;
    if (!pathPrefix.empty()) {
        const char* path = getenv("PATH");
        command.insert(command.begin(),
                       {"env", "PATH=" + pathPrefix + ":" + (path ? path : "/usr/bin:/bin")});
    }
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out = open(capture.file("out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    int err = open(capture.file("err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    pid_t pid = tools::spawnChild(command, {in, out, err});
    close(in);
    close(out);
    close(err);
    RunResult result;
    if (pid > 0) result.exitCode = tools::waitChild(pid);
    result.out = readFile(capture.file("out"));
    result.err = readFile(capture.file("err"));
    return result;
}

std::string toolPath(const std::string& name)
{
    return std::string(PALODREM_TEST_BUNDLE_DIR) + "/Contents/MacOS/" + name;
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeScript(const std::string& path, const std::string& body)
{
    writeFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0700);
}

bool ffmpeg(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv).exitCode == 0;
}

std::string probe(const std::string& file, const std::string& stream, const std::string& entry)
{
    RunResult result = run({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                            "stream=" + entry, "-of", "default=noprint_wrappers=1:nokey=1", file});
    std::string value = result.out.substr(0, result.out.find('\n'));
    return result.exitCode == 0 ? value : "";
}

std::vector<int> gopLengths(const std::string& file)
{
    RunResult result = run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "frame=pict_type", "-of", "csv=p=0", file});
    std::vector<int> lengths;
    std::istringstream lines(result.out);
    std::string type;
    while (std::getline(lines, type)) {
        if (type.empty() || std::string("IPB").find(type[0]) == std::string::npos) continue;
        if (type[0] == 'I' || lengths.empty())
            lengths.push_back(1);
        else
            ++lengths.back();
    }
    return lengths;
}

std::vector<pid_t> childrenOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> list;
    for (pid_t child; in >> child;)
        list.push_back(child);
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
