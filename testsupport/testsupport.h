// Helpers shared by the tests of every layer: private folders and running programs.
#pragma once

#include <string>
#include <vector>

namespace testsupport
{

// A folder made with mkdtemp under $TMPDIR (or /tmp), removed with everything in it (links
// not followed) by the destructor.
class TempDir
{
  public:
    explicit TempDir(std::string const& prefix = "palodrem-test");
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;
    std::string const& path() const { return m_path; }
    std::string file(std::string const& name) const { return m_path + "/" + name; }
    std::string operator/(std::string const& name) const { return file(name); }

  private:
    std::string m_path;
};

// The whole file's bytes ("" when it cannot be read); writes replace the file.
std::string read_file(std::string const& path);
void write_file(std::string const& path, std::string const& bytes);
// Names in the folder, without "." and "..", in directory order.
std::vector<std::string> list_folder(std::string const& path);

// Runs a program found on PATH, without a shell, and waits for it: its exit code, -1 when it
// could not be started or ended by a signal.
int run_program(std::vector<std::string> const& argv);

} // namespace testsupport
