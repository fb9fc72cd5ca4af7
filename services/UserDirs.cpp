#include "UserDirs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr mode_t kFolderMode = 0700; // folders the program makes

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool InOwnGroups(gid_t group)
{
    if (group == getegid()) return true;
    int const count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    int const got = getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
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

bool MayMakeIn(std::string const& folder)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    mode_t const needed = st.st_uid == geteuid()   ? S_IWUSR | S_IXUSR
                          : InOwnGroups(st.st_gid) ? S_IWGRP | S_IXGRP
                                                   : S_IWOTH | S_IXOTH;
    return (st.st_mode & needed) == needed;
}

bool MakeFolders(std::string const& folder)
{
    if (folder.empty() || folder[0] != '/') return false;
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (errno != ENOENT) return false;
    std::string::size_type const slash = folder.rfind('/');
    std::string const parent =
        slash == 0 ? std::string("/") : WithoutTrailingSlashes(folder.substr(0, slash));
    if (!MakeFolders(parent)) return false;
    if (!MayMakeIn(parent)) {
        errno = EACCES;
        return false;
    }
    if (mkdir(folder.c_str(), kFolderMode) == 0) return true;
    return errno == EEXIST && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeUserFolder(std::string const& folder)
{
    if (!MakeFolders(folder)) return false;
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid == geteuid()) return true;
    errno = EACCES;
    return false;
}
