#pragma once

#include <string>
#include <vector>

// A private folder made with mkdtemp, removed with its contents at the end of the test.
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

void WriteText(std::string const& path, std::string const& text);
std::string ReadText(std::string const& path);
void MakeDirs(std::string const& path);

struct RunResult {
    int exitCode = -1;
    std::string out;
};
// Runs argv (no shell) in folder cwd (empty: the current one) and collects its standard output.
RunResult RunProgram(std::vector<std::string> const& argv, std::string const& cwd = std::string());
