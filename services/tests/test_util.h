#pragma once

#include "testsupport.h"

#include <string>
#include <vector>

using testsupport::TempDir;

void WriteText(std::string const& path, std::string const& text);
std::string ReadText(std::string const& path);
void MakeDirs(std::string const& path);

struct RunResult {
    int exitCode = -1;
    std::string out;
};
// Runs argv (no shell) in folder cwd (empty: the current one) and collects its standard output.
RunResult RunProgram(std::vector<std::string> const& argv, std::string const& cwd = std::string());
