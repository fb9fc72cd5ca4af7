#include "PrivateTemp.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::string g_privateDir;

void removePrivateDir()
{
    std::error_code ec;
    if (!g_privateDir.empty()) std::filesystem::remove_all(g_privateDir, ec);
}

bool isAbsoluteDir(char const* path)
{
    struct stat st;
    return path && path[0] == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string makeUnder(char const* parent)
{
    std::string templ = std::string(parent) + "/palodrem-XXXXXX";
    if (!mkdtemp(templ.data())) return {};
    return templ;
}

// mkdir -p with mode 0700 for each folder made.
bool makeFolders(std::string const& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash))) return false;
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return false;
}

} // namespace

std::string const& GetPrivateTempDir()
{
    static std::once_flag once;
    std::call_once(once, [] {
        char const* runtime = getenv("XDG_RUNTIME_DIR");
        if (isAbsoluteDir(runtime)) g_privateDir = makeUnder(runtime);
        if (g_privateDir.empty()) g_privateDir = makeUnder("/tmp");
        if (!g_privateDir.empty()) atexit(removePrivateDir);
    });
    return g_privateDir;
}

std::string MakePrivateTempFile(char const* prefix)
{
    std::string const& dir = GetPrivateTempDir();
    if (dir.empty()) return {};
    std::string path = dir + "/" + (prefix ? prefix : "") + "XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) return {};
    close(fd);
    return path;
}

std::string GetDefaultWorkDir()
{
    std::string base;
    char const* cache = getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') {
        base = cache;
    } else {
        char const* home = getenv("HOME");
        if (!home || home[0] != '/') {
            struct passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home || home[0] != '/') return {};
        base = std::string(home) + "/.cache";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string dir = base + "/palodrem";
    return makeFolders(dir) ? dir : std::string();
}
