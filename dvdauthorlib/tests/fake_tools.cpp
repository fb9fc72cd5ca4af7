/*
 * Stands in for real command-line tools in tests. Write puts a shell script into a private folder;
 * running it leaves a log beside it, which Args and Ran read back. The log is emptied at each
 * start, so it shows just the latest run. WithGermanNumbers borrows such a folder for a compiled
 * locale and puts the old number format back after its callback.
 */
#include "fake_tools.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

FakeTools::FakeTools(std::string const& folder)
    : m_dir("palodrem-tools"), m_root(m_dir.path()), m_tools(m_root + "/" + folder)
{
    EXPECT_FALSE(m_root.empty());
    fs::create_directories(m_tools);
}

void FakeTools::Write(std::string const& name, std::string const& body) const
{
    std::string const path = m_tools + "/" + name;
    {
        // The inner block closes the file before it can be run; Linux refuses to execute a file
        // still open for writing.
        std::ofstream script(path, std::ios::trunc);
        script << "#!/bin/sh\n"
               << "log=\"$(dirname \"$0\")/$(basename \"$0\").args\"\n"
               << ": > \"$log\"\n"
               << "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$log\"; done\n"
               << body << "\n"
               << "exit 0\n";
    }
    ::chmod(path.c_str(), 0700);
}

std::vector<std::string> FakeTools::Args(std::string const& name) const
{
    std::ifstream log(m_tools + "/" + name + ".args", std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    // Each argument ends in a zero byte, so blanks, line breaks and empty arguments survive: "b c"
    // comes back as one entry.
    while (std::getline(log, arg, '\0'))
        args.push_back(arg);
    return args;
}

bool FakeTools::Ran(std::string const& name) const
{
    return fs::exists(m_tools + "/" + name + ".args");
}

bool WithGermanNumbers(void (*body)(void*), void* context)
{
    FakeTools scratch;
    std::string const locales = scratch.Root() + "/locales";
    fs::create_directory(locales);
    if (!testsupport::compile_locale(locales, "de_DE", "UTF-8")) return false;
    ::setenv("LOCPATH", locales.c_str(), 1);
    // Copied, since a later setlocale call may overwrite the returned string.
    std::string const previous = std::setlocale(LC_NUMERIC, nullptr);
    bool const german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (german) {
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        EXPECT_STREQ(probe, "1,5"); // the locale really is in force
        body(context);
    }
    std::setlocale(LC_NUMERIC, previous.c_str());
    ::unsetenv("LOCPATH");
    return german;
}
