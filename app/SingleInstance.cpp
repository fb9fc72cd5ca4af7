#include "SingleInstance.h"

#include "UserDirs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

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
constexpr char kSocketName[] = "/instance.sock";
constexpr char kRaise = 'R';  // the one request
constexpr char kRaised = 'K'; // its answer
constexpr auto kRetryPause = std::chrono::milliseconds(20);

int g_lock = -1;     // in the runtime folder
int g_userLock = -1; // in the user's folder
int g_listen = -1;

enum class Lock { kTaken, kHeld, kNone };

// Takes the lock file in folder (made there when missing, only as the running account's own file,
// never through a link); *fd keeps it.
Lock TakeLock(std::string const& folder, int* fd)
{
    if (folder.empty()) return Lock::kNone;
    int const lock = ::open((folder + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return Lock::kNone; // no check to be made: never refuse a start over it
    struct stat st;
    if (::fstat(lock, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(lock);
        return Lock::kNone;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        bool const held = errno == EWOULDBLOCK;
        ::close(lock);
        return held ? Lock::kHeld : Lock::kNone;
    }
    *fd = lock;
    return Lock::kTaken;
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

InstanceClaim instance_Claim(std::string const& folder, std::string const& userFolder)
{
    int session = -1;
    Lock const here = TakeLock(folder, &session);
    if (here == Lock::kHeld) return InstanceClaim::kRunsHere;
    // Made as the state folder is made: never in another account's folders.
    int user = -1;
    if (!userFolder.empty() && MakeUserFolder(userFolder) && TakeLock(userFolder, &user) == Lock::kHeld) {
        if (session >= 0) ::close(session);
        return InstanceClaim::kRunsElsewhere;
    }
    g_userLock = user;
    if (here != Lock::kTaken) return InstanceClaim::kFirst;
    g_lock = session;
    sockaddr_un address;
    if (!SocketAddress(folder, address)) return InstanceClaim::kFirst;
    ::unlink(address.sun_path); // a socket left by a killed first start
    int const fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return InstanceClaim::kFirst;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return InstanceClaim::kFirst;
    }
    g_listen = fd;
    return InstanceClaim::kFirst;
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
