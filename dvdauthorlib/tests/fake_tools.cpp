#include "fake_tools.h"

#include "KVXRedirect.h"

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

namespace
{

std::string MakeTempDir()
{
    std::string base = (fs::temp_directory_path() / "palodrem-tools-XXXXXX").string();
    char* made = mkdtemp(base.data());
    EXPECT_NE(made, nullptr);
    return made ? std::string(made) : std::string();
}

} // namespace

FakeTools::FakeTools() : m_root(MakeTempDir()), m_tools(m_root + "/tool s")
{
    fs::create_directory(m_tools);
}

FakeTools::~FakeTools()
{
    std::error_code ignored;
    if (!m_root.empty()) fs::remove_all(m_root, ignored);
}

void FakeTools::Write(std::string const& name, std::string const& body) const
{
    std::string const path = m_tools + "/" + name;
    {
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
    while (std::getline(log, arg, '\0'))
        args.push_back(arg);
    return args;
}

bool FakeTools::Ran(std::string const& name) const
{
    return fs::exists(m_tools + "/" + name + ".args");
}

std::string FakeTools::Escaped() const
{
    return KVXEscapeWord(m_tools);
}

bool WithGermanNumbers(void (*body)(void*), void* context)
{
    FakeTools scratch;
    std::string const locales = scratch.Root() + "/locales";
    fs::create_directory(locales);
    std::string const command = "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 && !fs::exists(locales + "/de_DE.UTF-8/LC_NUMERIC")) return false;
    ::setenv("LOCPATH", locales.c_str(), 1);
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
