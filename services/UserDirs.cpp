#include "UserDirs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{

constexpr mode_t kFolderMode = 0700; // folders the program makes
// A folder for the user's output is made so and then given its mode: no other account can write
// it in between.
constexpr mode_t kOutputFolderFirstMode = 0755;
constexpr char kAccessListName[] = "system.posix_acl_access";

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

constexpr int kMaxLinks = 40; // links followed for one path, as the kernel allows

// What a walk along a path's links found.
struct LinkWalk {
    std::string path;       // the path with every link on the way followed
    std::string othersLink; // where the first link of another account was met, when one was
    bool followed = false;  // a link was on the way
};

// Follows the absolute path one name at a time, as the kernel does, noting every link on the way:
// a link the user (or root) did not make ends the walk. With missingEnds, a missing name ends it
// too, the rest kept as it is spelled. True when the walk got through; false with errno otherwise.
bool WalkLinks(std::string const& folder, bool missingEnds, LinkWalk* walk)
{
    std::vector<std::string> names; // still to walk, the next one last
    auto push = [&names](std::string const& path) {
        std::vector<std::string> parts;
        for (std::string::size_type at = 0; at < path.size();) {
            std::string::size_type const end = std::min(path.find('/', at), path.size());
            if (end > at) parts.push_back(path.substr(at, end - at));
            at = end + 1;
        }
        names.insert(names.end(), parts.rbegin(), parts.rend());
    };
    push(folder);
    std::string done; // walked so far, with no link in it; "" is the root
    int links = 0;
    while (!names.empty()) {
        std::string const name = names.back();
        names.pop_back();
        if (name == ".") continue;
        if (name == "..") {
            done.erase(std::min(done.rfind('/'), done.size()));
            continue;
        }
        std::string const next = done + "/" + name;
        struct stat st;
        if (lstat(next.c_str(), &st) != 0) {
            if (errno != ENOENT || !missingEnds) return false;
            done = next;
            while (!names.empty()) {
                done += "/" + names.back();
                names.pop_back();
            }
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!S_ISDIR(st.st_mode) && !names.empty()) {
                errno = ENOTDIR;
                return false;
            }
            done = next;
            continue;
        }
        walk->followed = true;
        if (st.st_uid != geteuid() && st.st_uid != 0) {
            walk->othersLink = next;
            return true;
        }
        if (++links > kMaxLinks) {
            errno = ELOOP;
            return false;
        }
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t const length = readlink(next.c_str(), target.data(), target.size());
        if (length < 0) return false;
        if (static_cast<std::size_t>(length) >= target.size()) { // re-pointed while read
            errno = ELOOP;
            return false;
        }
        std::string const to(target.data(), static_cast<std::size_t>(length));
        if (to.empty()) {
            errno = ENOENT;
            return false;
        }
        if (to[0] == '/') done.clear();
        push(to);
    }
    walk->path = done.empty() ? "/" : done;
    return true;
}

// The process's umask as the kernel reports it (umask() would change it for a moment under the
// other threads); false when it is not reported.
bool ReadUmask(mode_t& mask)
{
    constexpr char kKey[] = "Umask:";
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, sizeof kKey - 1, kKey) != 0) continue;
        char const* const digits = line.c_str() + sizeof kKey - 1;
        char* end = nullptr;
        unsigned long const value = std::strtoul(digits, &end, 8);
        if (end == digits) return false;
        mask = static_cast<mode_t>(value) & 0777;
        return true;
    }
    return false;
}

} // namespace

bool IsPrivateGroup(gid_t group)
{
    if (group != getegid()) return false;
    long const hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(hint > 0 ? hint : 16384));
    struct passwd user, *userFound = nullptr;
    if (getpwuid_r(geteuid(), &user, buffer.data(), buffer.size(), &userFound) != 0 || !userFound)
        return false;
    std::string const name = user.pw_name;
    std::vector<char> groupBuffer(65536);
    struct group entry, *found = nullptr;
    if (getgrgid_r(group, &entry, groupBuffer.data(), groupBuffer.size(), &found) != 0 || !found)
        return false;
    if (name != entry.gr_name) return false;
    for (char** member = entry.gr_mem; member && *member; ++member)
        if (name != *member) return false;
    // Nor is it another account's own group, which lists no members either.
    static std::mutex accounts; // the password database's walk is one for the process
    std::lock_guard<std::mutex> walk(accounts);
    bool alone = true;
    setpwent();
    std::vector<char> accountBuffer(65536);
    struct passwd other, *next = nullptr;
    while (alone && getpwent_r(&other, accountBuffer.data(), accountBuffer.size(), &next) == 0 && next)
        alone = other.pw_gid != group || other.pw_uid == user.pw_uid;
    endpwent();
    return alone;
}

std::string UserHomeFolder()
{
    char const* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        struct passwd* pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return std::string();
    return WithoutTrailingSlashes(home);
}

std::string UserAppFolder(char const* variable, char const* homeFallback)
{
    char const* base = variable != nullptr ? std::getenv(variable) : nullptr;
    if (base != nullptr && base[0] == '/') return WithoutTrailingSlashes(base) + "/palodrem";
    std::string dir = UserHomeFolder();
    if (dir.empty()) return dir;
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
    if (folder.empty() || folder[0] != '/') {
        errno = ENOENT;
        return false;
    }
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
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

bool OthersMayWrite(std::string const& path, struct stat const& st)
{
    if (st.st_mode & S_IWOTH) return true;
    if (!(st.st_mode & S_IWGRP)) return false;
    // With an access list the group's bits are its mask: named accounts may write as well.
    bool const accessList = ::getxattr(path.c_str(), kAccessListName, nullptr, 0) >= 0;
    return accessList || !IsPrivateGroup(st.st_gid);
}

bool MakeUserFolder(std::string const& folder, std::string* reason, std::string* resolved)
{
    auto refused = [reason](std::string const& why, int error) {
        if (reason != nullptr) *reason = why;
        errno = error;
        return false;
    };
    auto failed = [&refused, &folder](int error) { return refused(folder + ": " + std::strerror(error), error); };
    // A link is the user's own layout only when the user (or the system) made it, and so is every
    // link on the way: another account could re-point its own.
    auto othersLink = [&refused, &folder](std::string const& link) {
        return refused(link == folder ? folder + " is a link of another account"
                                      : folder + " leads through " + link + ", a link of another account",
                       EACCES);
    };
    struct stat st, target;
    if (lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (st.st_uid != geteuid() && st.st_uid != 0) return othersLink(folder);
        if (stat(folder.c_str(), &target) != 0) return refused(folder + " is a link to nothing", ENOENT);
    }
    LinkWalk walk;
    // Nothing is made through another account's link.
    if (folder.empty() || folder[0] != '/' || !WalkLinks(folder, true, &walk) || walk.othersLink.empty()) {
        if (!MakeFolders(folder)) {
            int const error = errno;
            return refused(folder + " cannot be made: " + std::strerror(error), error);
        }
        walk = LinkWalk();
        if (!WalkLinks(folder, false, &walk)) return failed(errno);
    }
    if (!walk.othersLink.empty()) return othersLink(walk.othersLink);
    if (lstat(folder.c_str(), &st) != 0 || stat(walk.path.c_str(), &target) != 0) return failed(errno);
    if (!S_ISDIR(target.st_mode)) return failed(ENOTDIR);
    // The folder it leads to now is the one used, whatever the links on the way lead to later.
    std::string const path = walk.followed ? walk.path : folder;
    if (!S_ISLNK(st.st_mode)) {
        if (target.st_uid != geteuid()) return refused(folder + " is a folder of another account", EACCES);
    } else {
        if (target.st_uid != geteuid())
            return refused(folder + " is a link to a folder of another account", EACCES);
        if (OthersMayWrite(path, target)) return refused(folder + " can be written by other accounts", EACCES);
    }
    if (resolved != nullptr) *resolved = path;
    return true;
}

bool SetOutputFolderMode(std::string const& folder)
{
    int const fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool done = fstat(fd, &st) == 0;
    if (done && st.st_uid != geteuid()) {
        errno = EACCES;
        done = false;
    }
    if (done) {
        mode_t mask = 0;
        bool const accessList = ::fgetxattr(fd, kAccessListName, nullptr, 0) >= 0;
        // A parent's default access list, not the umask, gave the folder its bits; unreported,
        // the umask has left its mark on them already.
        mode_t mode = !accessList && ReadUmask(mask) ? 0777 & ~mask : st.st_mode & 0777;
        mode &= ~S_IWOTH;
        if (accessList || !IsPrivateGroup(st.st_gid)) mode &= ~S_IWGRP;
        mode |= st.st_mode & (S_ISUID | S_ISGID | S_ISVTX); // a shared folder's group goes on
        if (mode != (st.st_mode & 07777)) done = fchmod(fd, mode) == 0;
    }
    int const error = errno;
    close(fd);
    errno = error;
    return done;
}

bool MakeOutputFolder(std::string const& folder)
{
    if (mkdir(folder.c_str(), kOutputFolderFirstMode) != 0) return false;
    if (SetOutputFolderMode(folder)) return true;
    int const error = errno;
    rmdir(folder.c_str());
    errno = error;
    return false;
}
