// One application per user: the first start holds a lock in the user's private runtime folder and
// listens on a local socket there; a later start asks it over that socket to bring its window to
// the front, and exits.
#pragma once

#include <chrono>
#include <string>

// Claims the application for this process. True when it is the first (it then holds the lock
// for its whole life and its socket listens), or when no check can be made (no runtime folder).
// False when another process of the user holds it.
bool instance_Claim(std::string const& runtimeFolder);

// A later start's request: true when the running application answered within the limit.
bool instance_AskToRaise(std::string const& runtimeFolder, std::chrono::milliseconds limit);

// The listening socket of the first start, -1 when there is none.
int instance_ListenSocket();

// Accepts every waiting request and answers it; true when at least one asked to raise.
bool instance_TakeRequests();
