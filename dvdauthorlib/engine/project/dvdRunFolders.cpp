#include "dvdRunFolders.h"

#include "InsideFolder.h"
#include "UserDirs.h"
#include "dvdEngineLog.h"
#include "dvdSimpleProject.h"
#include "dvdWorkFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::string RunFolderProblem(char const* folder)
{
    if (!folder || !*folder) return "no folder is set";
    std::string path = folder;
    // "dvd/" would name the target of a link "dvd".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return path + " cannot be reached: " + strerror(errno);
    if (S_ISLNK(st.st_mode)) return path + " is a link, not a folder of its own";
    if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
    if (st.st_uid != geteuid()) return path + " belongs to another user";
    if (OthersMayWrite(path, st)) return path + " can be written by other users";
    // A file made and removed at once: the one test that knows of read-only file systems,
    // permissions and quotas alike.
    std::string probe = path + "/.palodrem-probe-XXXXXX";
    int const fd = mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return path + " cannot be written: " + strerror(errno);
    close(fd);
    unlink(probe.c_str());
    return {};
}

namespace
{

// flock without waiting, again after an interruption: 0, or -1 with errno.
int lockAtOnce(int fd)
{
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace

RunFolderLock::RunFolderLock(char const* folder)
{
    if (!folder || !*folder) return;
    // The folder's own descriptor carries the lock: nothing is made in the folder, so a run that
    // is killed leaves nothing there either (a file there would end up on the next disc).
    int const fd = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (lockAtOnce(fd) != 0) {
        int const error = errno;
        close(fd);
        if (error == EWOULDBLOCK)
            m_inUse = true;
        else
            LockFileIn(folder); // a file system that locks no folders (NFS)
        return;
    }
    m_fd = fd;
    if (!TakeOverLockFile()) {
        close(m_fd);
        m_fd = -1;
        m_inUse = true;
    }
}

bool RunFolderLock::TakeOverLockFile()
{
    int const fd =
        openat(m_fd, workfiles::kLockFile, O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    struct stat held, named;
    bool free = true;
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode)) {
        free = lockAtOnce(fd) == 0 || errno != EWOULDBLOCK;
        if (free && fstatat(m_fd, workfiles::kLockFile, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            unlinkat(m_fd, workfiles::kLockFile, 0);
    }
    close(fd);
    return free;
}

void RunFolderLock::LockFileIn(char const* folder)
{
    m_path = std::string(folder) + "/" + workfiles::kLockFile;
    // The holder removes the file when it lets go: a lock taken on a file that was removed (or
    // replaced) meanwhile guards nothing, so it is taken again on the file the name now holds.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int const fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0 && errno == ELOOP && unlink(m_path.c_str()) == 0) continue; // a link: removed, unfollowed
        if (fd < 0) return;
        struct stat held;
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            close(fd);
            return;
        }
        if (lockAtOnce(fd) != 0) {
            m_inUse = errno == EWOULDBLOCK;
            close(fd);
            return;
        }
        struct stat named;
        if (lstat(m_path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino) {
            m_fd = fd;
            return;
        }
        close(fd);
    }
    m_inUse = true;
}

RunFolderLock::~RunFolderLock()
{
    if (m_fd < 0) return;
    if (!m_path.empty()) unlink(m_path.c_str());
    close(m_fd); // the lock goes with the descriptor
}

int dvdSimpleProject::ClaimRunFolders(std::vector<std::unique_ptr<RunFolderLock>>& locks)
{
    constexpr int kFolderRefused = -24;
    constexpr int kFolderInUse = -25;
    struct Folder {
        char const* role;
        char const* path;
    } const folders[] = {{"work", m_tempFolder.c_str()}, {"DVD", m_dvdFolder.c_str()}};
    for (Folder const& folder : folders) {
        std::string const problem = RunFolderProblem(folder.path);
        if (problem.empty()) continue;
        dvdErrMsg("run in : Generate -- The %s folder cannot be used: %s.\n", folder.role, problem.c_str());
        return kFolderRefused;
    }
    // The run's clean-up would remove such a source, or a file it was made from.
    for (TitleFile const* title : m_titles) {
        if (!IsInsideFolder(title->filePath.c_str(), m_tempFolder.c_str())) continue;
        dvdErrMsg("run in : Generate -- The source %s lies in the work folder %s, which every run empties.\n",
                  title->filePath.c_str(), m_tempFolder.c_str());
        return kFolderRefused;
    }
    struct stat work, dvd;
    bool const oneFolder = stat(m_tempFolder.c_str(), &work) == 0 && stat(m_dvdFolder.c_str(), &dvd) == 0 &&
                           work.st_dev == dvd.st_dev && work.st_ino == dvd.st_ino;
    for (Folder const& folder : folders) {
        if (oneFolder && !locks.empty()) break; // its one lock is held already
        locks.push_back(std::make_unique<RunFolderLock>(folder.path));
        if (locks.back()->Held()) continue;
        bool const inUse = locks.back()->InUse();
        if (inUse)
            dvdErrMsg("run in : Generate -- Another run is using the %s folder %s.\n", folder.role,
                      folder.path);
        else
            dvdErrMsg("run in : Generate -- The %s folder %s cannot be locked.\n", folder.role, folder.path);
        locks.clear();
        return inUse ? kFolderInUse : kFolderRefused;
    }
    return 0;
}
