// One application per user: the first start holds a lock in the user's private runtime folder and
// listens on a local socket there; a later start asks it over that socket to bring its window to
// the front, and exits. The first also holds the user's lock, which every start of the user finds
// whatever its environment (with the session's runtime folder or without): a start that finds
// only that one held cannot reach the first, and exits all the same.
#pragma once

#include <chrono>
#include <string>
#include <vector>

enum class InstanceClaim {
    kFirst,         // this process holds the application
    kAlone,         // it runs, but no folder of the user's could hold the user's lock
    kRunsHere,      // another process holds it over the same runtime folder: ask it to raise
    kRunsElsewhere, // another process of the user holds it over another runtime folder, or none
};

// Where the user's lock is. Every start takes it first in the folders in the home, as every
// start of the user names them whatever its environment, then in the folders this environment's
// variables name, when they are others. In each list the lock file is made in the first folder
// that can hold it (a missing folder of the program's is made for it, a link is followed as
// MakeUserFolder follows it), and a lock file found in any of the others is taken as well, so
// that a start whose first folder works finds a start that could lock only in a later one.
struct InstanceFolders {
    std::vector<std::string> inHome; // the state, settings and cache folders without the variables
    std::vector<std::string> named;  // as XDG_STATE_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME name them
    std::string home;                // last of inHome: the home folder itself
};

// The user's folders for the lock: the state, settings and cache folders, as a start without the
// desktop's variables (ssh, env -i) names them and as this environment names them, and the home.
InstanceFolders instance_UserFolders();

// Claims the application for this process. kFirst when it is the first: it then holds the locks
// for its whole life and its socket listens. kAlone when it runs without the user's lock: no
// folder of the user's can hold a lock of the running account's own (none given, the folders are
// another account's, a full disk, a file system without locks), so a start from another session
// would not find this one; the runtime folder's lock and socket hold all the same. The runtime
// folder may be empty.
InstanceClaim instance_Claim(std::string const& runtimeFolder, InstanceFolders const& user);

// What a start that runs alone says, once, on standard error and in its log.
extern char const kInstanceAloneNotice[];
// Whether this process's claim gave kAlone.
bool instance_RunsAlone();

// A later start's request: true when the running application answered within the limit.
bool instance_AskToRaise(std::string const& runtimeFolder, std::chrono::milliseconds limit);

// The listening socket of the first start, -1 when there is none.
int instance_ListenSocket();

// Accepts every waiting request and answers it; true when at least one asked to raise.
bool instance_TakeRequests();
