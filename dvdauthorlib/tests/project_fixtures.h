// Small fixtures for the project tests: private folders, files and a tool runner.
#pragma once

#include "testsupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace project_test
{

using testsupport::TempDir;

// Writes the bytes to the file (created or replaced).
void write_file(std::string const& path, std::string const& bytes);
bool exists(std::string const& path); // anything at the path, links not followed

using testsupport::run_program;

} // namespace project_test
