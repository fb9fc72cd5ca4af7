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

// A picture of an MPEG-1/2 video elementary stream, in stream order: its coding type ('I', 'P' or
// 'B'), its bytes from its picture start code up to the next picture, GOP or sequence header or
// the sequence end, and whether a GOP header comes before it.
struct CodedPicture {
    char type = 0;
    size_t bytes = 0;
    bool startsGop = false;
};
// The pictures of the stream in the file, as this reader finds them by their start codes.
std::vector<CodedPicture> codedPictures(const std::string& file);
// The pictures of each GOP of the stream, from one GOP header to the next: what a DVD's GOP limit
// counts (gop_lengths counts from one I-picture to the next as they are shown, which an open GOP's
// leading B-pictures do not lengthen).
std::vector<int> gopPictures(const std::string& file);

// A tool program of the bundle.
std::string toolPath(const std::string& name);

// The children of a running process (from /proc).
std::vector<pid_t> childrenOf(pid_t pid);
// True when the process is gone or a zombie.
bool isGone(pid_t pid);

} // namespace tooltest
