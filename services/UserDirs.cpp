#include "UserDirs.h"

#include "AutoTools.h"

#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string UserAppFolder(char const* variable, char const* homeFallback)
{
    char const* base = std::getenv(variable);
    if (base != nullptr && base[0] == '/') return WithoutTrailingSlashes(base) + "/palodrem";
    char const* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        struct passwd* pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return std::string();
    std::string dir = WithoutTrailingSlashes(home);
    if (dir == "/") dir.clear();
    return dir + "/" + homeFallback + "/palodrem";
}

std::string UserConfigFolder()
{
    return UserAppFolder("XDG_CONFIG_HOME", ".config");
}

std::string UserStateFolder()
{
    return UserAppFolder("XDG_STATE_HOME", ".local/state");
}

bool MakeUserFolder(std::string const& folder)
{
    if (folder.empty() || folder[0] != '/') return false;
    if (AutoCreateFileDir((folder + "/").c_str()) != 0) return false;
    struct stat st;
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}
