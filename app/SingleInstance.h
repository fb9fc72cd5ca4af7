// One application per user: the first start holds a lock in the user's private runtime folder and
// listens on a local socket there; a later start asks it over that socket to bring its window to
// the front, and exits. The first also holds a lock in the user's own state folder, which every
// start of the user finds whatever its environment (with the session's runtime folder or
// without): a start that finds only that one held cannot reach the first, and exits all the same.
#pragma once

#include <chrono>
#include <string>

enum class InstanceClaim {
    kFirst,         // this process holds the application (or no check could be made)
    kRunsHere,      // another process holds it over the same runtime folder: ask it to raise
    kRunsElsewhere, // another process of the user holds it over another runtime folder, or none
};

// Claims the application for this process. kFirst when it is the first (it then holds the locks
// for its whole life and its socket listens), or when no check can be made (neither folder can
// hold a lock of the running account's own: none given, or the user's folder is another
// account's, where nothing is made). Either folder may be empty.
InstanceClaim instance_Claim(std::string const& runtimeFolder, std::string const& userFolder);

// A later start's request: true when the running application answered within the limit.
bool instance_AskToRaise(std::string const& runtimeFolder, std::chrono::milliseconds limit);

// The listening socket of the first start, -1 when there is none.
int instance_ListenSocket();

// Accepts every waiting request and answers it; true when at least one asked to raise.
bool instance_TakeRequests();
