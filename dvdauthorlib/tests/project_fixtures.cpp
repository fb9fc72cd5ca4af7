/*
 * Writes test files to disk and checks paths for presence, keeping no state between calls.
 */
#include "project_fixtures.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace project_test
{

void write_file(std::string const& path, std::string const& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool exists(std::string const& path)
{
    struct stat st;
    // A dangling link counts as present; any lstat failure reads as absent.
    return lstat(path.c_str(), &st) == 0;
}


} // namespace project_test
