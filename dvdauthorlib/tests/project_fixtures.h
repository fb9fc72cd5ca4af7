// Small fixtures for the project tests: private folders, files and a tool runner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace project_test
{

// A folder made with mkdtemp, removed with everything in it by the destructor.
class TempDir
{
  public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;
    std::string const& path() const { return m_path; }
    std::string operator/(std::string const& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

// Writes the bytes to the file (created or replaced).
void write_file(std::string const& path, std::string const& bytes);
bool exists(std::string const& path); // anything at the path, links not followed

// Runs a program found on PATH without a shell; its exit code, -1 when not started or killed.
int run_program(std::vector<std::string> const& argv);

} // namespace project_test
