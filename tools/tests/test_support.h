// Helpers of the tool tests: private folders, running a program, media fixtures made by ffmpeg
// and read back by ffprobe.
#pragma once

#include "testsupport.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace tooltest
{

// A private folder (mkdtemp), removed with everything in it.
using testsupport::TempDir;

struct RunResult {
    int exitCode = -1; // -1 when it ended by a signal
    std::string out, err;
};

// Runs argv (argv[0] looked up on PATH) with no standard input; pathPrefix, when given, is put in
// front of PATH so that fake tools are found first.
RunResult run(const std::vector<std::string>& argv, const std::string& pathPrefix = "");

// A tool program of the bundle.
std::string toolPath(const std::string& name);

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
// An executable shell script.
void writeScript(const std::string& path, const std::string& body);

// Runs ffmpeg with these arguments after "-hide_banner -loglevel error -y"; true on success.
bool ffmpeg(const std::vector<std::string>& args);
// One stream's entries from ffprobe ("width", "r_frame_rate", ...), "" when missing.
std::string probe(const std::string& file, const std::string& stream, const std::string& entry);
// The distances (in frames) between the I-pictures of a video file, the first one included.
std::vector<int> gopLengths(const std::string& file);

// The children of a running process (from /proc).
std::vector<pid_t> childrenOf(pid_t pid);
// True when the process is gone or a zombie.
bool isGone(pid_t pid);

} // namespace tooltest
