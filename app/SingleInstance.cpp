#include "SingleInstance.h"

#include "UserDirs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

constexpr char kLockName[] = "/instance.lock";
constexpr char kHomeLockName[] = "/.palodrem-instance.lock"; // beside the user's own files
constexpr char kSocketName[] = "/instance.sock";
constexpr char kRaise = 'R';  // the one request
constexpr char kRaised = 'K'; // its answer
constexpr auto kRetryPause = std::chrono::milliseconds(20);

int g_lock = -1;              // in the runtime folder
std::vector<int> g_userLocks; // in the user's folders
int g_listen = -1;
bool g_alone = false;

enum class Lock {
    kTaken, // taken now
    kOurs,  // the file of a lock this process holds already, reached by another path
    kHeld,  // another process holds it
    kNone,  // no lock to take there
};

// Takes the lock file at path (made when missing and create is set, only as the running
// account's own file, never through a link); *fd keeps it. A file that is one of taken is kOurs.
Lock TakeLock(std::string const& path, bool create, int* fd, std::vector<int> const& taken = {})
{
    int const lock = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
    if (lock < 0) return Lock::kNone; // no check to be made here: never refuse a start over it
    struct stat st;
    if (::fstat(lock, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(lock);
        return Lock::kNone;
    }
    if (std::any_of(taken.begin(), taken.end(), [&](int other) {
            struct stat held;
            return ::fstat(other, &held) == 0 && held.st_dev == st.st_dev && held.st_ino == st.st_ino;
        })) {
        ::close(lock);
        return Lock::kOurs;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        bool const held = errno == EWOULDBLOCK;
        ::close(lock);
        return held ? Lock::kHeld : Lock::kNone;
    }
    *fd = lock;
    return Lock::kTaken;
}

// Takes the user's lock in one list of folders (and the home, when given): a lock file is made in
// the first that can hold one, and every lock file found in the others is taken as well, so that
// a start that could lock only in a later folder is found by one whose earlier folder works.
// False as soon as one is another process's; what was taken is added to *taken. session: this
// process's lock in its runtime folder, -1 none.
bool TakeLocksIn(std::vector<std::string> const& folders, std::string const& home, int session,
                 std::vector<int>* taken)
{
    bool made = false;
    auto take = [&](std::string const& path, bool create) {
        std::vector<int> mine = *taken;
        if (session >= 0) mine.push_back(session);
        int fd = -1;
        Lock const got = TakeLock(path, create, &fd, mine);
        if (got == Lock::kTaken) taken->push_back(fd);
        if (got == Lock::kTaken || got == Lock::kOurs) made = true;
        return got != Lock::kHeld;
    };
    struct stat st;
    for (std::string const& folder : folders) {
        bool const create = !made;
        // Made as the state folder is made: never in another account's folders, nor through a
        // link to a folder that is not the user's alone; one that is missing holds no lock to find.
        std::string resolved;
        if ((create || ::stat(folder.c_str(), &st) == 0) && MakeUserFolder(folder, nullptr, &resolved) &&
            !take(resolved + kLockName, create))
            return false;
    }
    if (!home.empty() && ::stat(home.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
        return take(home + kHomeLockName, !made && MayMakeIn(home));
    return true;
}

// Takes the user's lock: first in the folders every start names alike, then in those this
// environment's variables name. False, with nothing kept, when another process holds one.
bool TakeUserLocks(InstanceFolders const& user, int session, std::vector<int>* taken)
{
    if (TakeLocksIn(user.inHome, user.home, session, taken) &&
        TakeLocksIn(user.named, std::string(), session, taken))
        return true;
    for (int fd : *taken)
        ::close(fd);
    taken->clear();
    return false;
}

bool SocketAddress(std::string const& folder, sockaddr_un& address)
{
    std::string const path = folder + kSocketName;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

char const kInstanceAloneNotice[] =
    "No folder of this user can hold Palodrem's lock: a start from another session will not find this one "
    "and opens a window of its own.\n";

InstanceFolders instance_UserFolders()
{
    InstanceFolders folders{{}, {}, UserHomeFolder()};
    for (auto [variable, fallback] :
         {std::pair{"XDG_STATE_HOME", ".local/state"}, std::pair{"XDG_CONFIG_HOME", ".config"},
          std::pair{"XDG_CACHE_HOME", ".cache"}}) {
        std::string const inHome = UserAppFolder(nullptr, fallback), named = UserAppFolder(variable, fallback);
        if (!inHome.empty()) folders.inHome.push_back(inHome);
        if (!named.empty() && named != inHome) folders.named.push_back(named);
    }
    return folders;
}

bool instance_RunsAlone()
{
    return g_alone;
}

InstanceClaim instance_Claim(std::string const& folder, InstanceFolders const& user)
{
    int session = -1;
    Lock const here = folder.empty() ? Lock::kNone : TakeLock(folder + kLockName, true, &session);
    if (here == Lock::kHeld) return InstanceClaim::kRunsHere;
    if (!TakeUserLocks(user, session, &g_userLocks)) {
        if (session >= 0) ::close(session);
        return InstanceClaim::kRunsElsewhere;
    }
    g_alone = g_userLocks.empty();
    InstanceClaim const claim = g_alone ? InstanceClaim::kAlone : InstanceClaim::kFirst;
    if (here != Lock::kTaken) return claim;
    g_lock = session;
    sockaddr_un address;
    if (!SocketAddress(folder, address)) return claim;
    ::unlink(address.sun_path); // a socket left by a killed first start
    int const fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return claim;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return claim;
    }
    g_listen = fd;
    return claim;
}

bool instance_AskToRaise(std::string const& folder, std::chrono::milliseconds limit)
{
    sockaddr_un address;
    if (!SocketAddress(folder, address)) return false;
    auto const deadline = std::chrono::steady_clock::now() + limit;
    auto left = [&] {
        return static_cast<int>(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                   .count()));
    };
    // The first start may hold the lock a moment before it listens.
    for (;;) {
        int const fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            char answer = 0;
            pollfd ready{fd, POLLIN, 0};
            bool const answered = ::send(fd, &kRaise, 1, MSG_NOSIGNAL) == 1 && ::poll(&ready, 1, left()) == 1 &&
                                  ::recv(fd, &answer, 1, 0) == 1 && answer == kRaised;
            ::close(fd);
            return answered;
        }
        ::close(fd);
        if (left() <= 0) return false;
        ::poll(nullptr, 0, static_cast<int>(kRetryPause.count()));
    }
}

int instance_ListenSocket()
{
    return g_listen;
}

bool instance_TakeRequests()
{
    bool raise = false;
    for (;;) {
        int const fd = ::accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return raise;
        }
        // The request is sent right after the connection: wait for it briefly, never block the loop.
        char request = 0;
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 200) == 1 && ::recv(fd, &request, 1, MSG_DONTWAIT) == 1 && request == kRaise) {
            raise = true;
            (void)!::send(fd, &kRaised, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        ::close(fd);
    }
}
