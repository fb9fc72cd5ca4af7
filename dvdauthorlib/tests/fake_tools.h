// A private tools folder of fake tool programs: shell scripts that log their arguments and then
// run a body the test gives (print canned lines, sleep, exit with a code).
#pragma once

#include "testsupport.h"

#include <string>
#include <vector>

class FakeTools
{
  public:
    // A new private folder (removed with it) holding the tools folder `folder` (made with its
    // parents), whose default name has a blank.
    explicit FakeTools(std::string const& folder = "tool s");

    FakeTools(FakeTools const&) = delete;
    FakeTools& operator=(FakeTools const&) = delete;

    // Writes the executable `name`: it logs its arguments to `name`.args, then runs `body`
    // (shell), then exits 0.
    void Write(std::string const& name, std::string const& body = "") const;
    // The arguments the tool was run with (program name excluded); empty when it never ran.
    std::vector<std::string> Args(std::string const& name) const;
    bool Ran(std::string const& name) const;

    std::string const& Root() const { return m_root; }    // for work files of the test
    std::string const& Folder() const { return m_tools; } // the tools folder

  private:
    testsupport::TempDir m_dir;
    std::string m_root;
    std::string m_tools;
};

// Runs `body` with LC_NUMERIC set to a German locale (decimal comma), built with localedef into
// a private folder. False when no such locale could be made.
bool WithGermanNumbers(void (*body)(void*), void* context);
