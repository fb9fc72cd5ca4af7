// A gtest fixture with a private folder of its own for each test.
#pragma once

#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport
{

// Each test gets a new mkdtemp folder, removed with everything in it when the test ends.
class FolderTest : public ::testing::Test
{
  protected:
    std::string const& folder() const { return m_dir.path(); }
    // A path inside the folder ("a/b.txt").
    std::string path(std::string const& name) const { return m_dir.file(name); }
    // The names in the folder, sorted.
    std::vector<std::string> entries() const { return list_folder(folder()); }
    // Writes a file of the folder, making its parent folders.
    void put(std::string const& name, std::string const& bytes) const
    {
        write_file_in_tree(path(name), bytes);
    }

    TempDir m_dir;
};

} // namespace testsupport
