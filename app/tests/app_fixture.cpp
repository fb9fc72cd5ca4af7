/*
 * Builds a throwaway bundle in a temporary folder, sets its language and points the home there, so
 * that a test's start-up works on its own settings. Start can then run the program's services and
 * main window over it, and IniValue reads back what ended up in an INI file.
 */
#include "app_fixture.h"

#include "App.h"
#include "MainDialog.h"
#include "Skin.h"
#include "main_dialog_view.h"
#include "wxtest.h"

#include <wx/string.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

AppBundle::AppBundle(std::string const& language, std::string const& prefix) : m_dir(prefix)
{
    fs::path source = fs::path(PALODREM_TEST_BUNDLE_DIR) / "Contents" / "Resources";
    fs::create_directories(fs::path(exePath()).parent_path());
    fs::create_directories(resources());
    for (char const* entry : {"config.ini", "lang", "skin", "MenuTpl"})
        fs::copy(source / entry, fs::path(resources()) / entry, fs::copy_options::recursive);
    std::string config = testsupport::read_file(shipped());
    // The leading newline ties the match to the start of a line, so a longer key that merely ends
    // in "language" stays as it is.
    config = std::regex_replace(config, std::regex("\nlanguage=[^\n]*"), "\nlanguage=" + language);
    testsupport::write_file(shipped(), config);
    testsupport::use_private_home(m_dir.path());
}

CMainDialog* AppBundle::Start(bool finished)
{
    // An earlier Start in the same process may have left its skin behind; clearing the pointer
    // keeps start-up from meeting a deleted object.
    delete g_skinInfo;
    g_skinInfo = nullptr;
    app_StartServices(exePath().c_str());
    CMainDialog* window = ShowMainDialog();
    if (finished) wxtest::WaitFor([window] { return View(window).StartupFinished(); });
    return window;
}

void AppBundle::LinkTool(std::string const& name) const
{
    fs::path built = fs::path(PALODREM_TEST_BUNDLE_DIR) / "Contents" / "MacOS" / name;
    fs::create_symlink(built, fs::path(exePath()).parent_path() / name);
}

// The first match wins. The key must be followed directly by "=": for "language" the character at
// index 8 is tested, so "language =x" or a longer key does not match.
std::string IniValue(std::string const& file, std::string const& section, std::string const& key)
{
    std::ifstream in(file);
    std::string line, current;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            // For "[Main]" the bracket is found at 5, so 4 characters from index 1 give "Main".
            current = line.substr(1, line.find(']') - 1);
        } else if (current == section && line.size() > key.size() && line[key.size()] == '=' &&
                   wxString(line.substr(0, key.size())).CmpNoCase(key) == 0) {
            // Keys compare without regard to case, as the preferences store does.
            return line.substr(key.size() + 1);
        }
    }
    return "";
}
