/*
 * Finds and makes per-account folders for work files. The private folder is made once per process;
 * its path stays in g_privateDir for later calls, for the temporary files created inside it and
 * for the exit handler that deletes it. The default work folder is worked out afresh on each call
 * and left in place at exit.
 */
#include "PrivateTemp.h"

#include "UserDirs.h"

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
    // The error_code overload puts a failed removal in ec, which is ignored, instead of throwing
    // out of an exit handler.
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
    // mkdtemp overwrites the X characters in place, so templ holds the real path afterwards.
    if (!mkdtemp(templ.data())) return {};
    return templ;
}

} // namespace

std::string const& GetPrivateTempDir()
{
    static std::once_flag once;
    // A failure is final: the lambda returns normally even when both places fail, so later calls
    // give the empty path without a new attempt.
    std::call_once(once, [] {
        char const* runtime = getenv("XDG_RUNTIME_DIR");
        // Another account's session folder (root started with a user's environment) is passed by.
        if (isAbsoluteDir(runtime) && MayMakeIn(runtime)) g_privateDir = makeUnder(runtime);
        if (g_privateDir.empty()) g_privateDir = makeUnder("/tmp");
        if (!g_privateDir.empty()) {
            atexit(removePrivateDir);
            at_quick_exit(removePrivateDir);
        }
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
    // A base of "/a/" and one of "/a" both lead to "/a/palodrem".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string dir = base + "/palodrem";
    struct stat st;
    // Another account's folder is not ours to fill: its owner could not remove what we made.
    if (!MakeFolders(dir) || stat(dir.c_str(), &st) != 0 || st.st_uid != geteuid()) return {};
    return dir;
}
