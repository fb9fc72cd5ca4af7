// Helpers of the tool tests: the bundle's tool programs and the processes they start.
#pragma once

#include "media.h"
#include "testsupport.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace tooltest
{

// The shared helpers of testsupport/: private folders, files, runs, clips and ffprobe.
using testsupport::EnvironmentValue;
using testsupport::gop_lengths;
using testsupport::probe_entry;
using testsupport::read_file;
using testsupport::run_capture;
using testsupport::run_ffmpeg;
using testsupport::run_program;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::write_file;
using testsupport::write_script;

// A tool program of the bundle.
std::string toolPath(const std::string& name);

// The children of a running process (from /proc).
std::vector<pid_t> childrenOf(pid_t pid);
// True when the process is gone or a zombie.
bool isGone(pid_t pid);

} // namespace tooltest
