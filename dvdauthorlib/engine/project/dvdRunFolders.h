// The folders a run writes into: whether they may be used, and their locks.
#pragma once

#include <string>

// Why a run must not use the folder as its work or DVD folder, as a sentence for the log; empty
// when it may. A run writes only into a real folder (not a link) of the user's own that no other
// account can write (OthersMayWrite: others cannot, nor can its group unless that is the user's
// private group, nor accounts an access list names), and that can be written (a file can be made
// there).
std::string RunFolderProblem(char const* folder);

// An exclusive lock on a folder a run writes into, its work or DVD folder, held while the object
// lives; a process that dies lets go too. Never waits for another holder. It is a flock on the
// folder's own descriptor, which leaves nothing in the folder; on a file system that locks no
// folders, a flock on the lock file workfiles::kLockFile there (made when missing and never
// followed through a link), which the holder removes when it lets go and a killed holder leaves.
// Such a file left in a folder that can be locked is taken over and removed, unless another
// holds it.
class RunFolderLock
{
  public:
    explicit RunFolderLock(char const* folder);
    ~RunFolderLock();
    RunFolderLock(RunFolderLock const&) = delete;
    RunFolderLock& operator=(RunFolderLock const&) = delete;

    bool Held() const { return m_fd >= 0; }
    // Not held because another holds it (else the folder or the lock file could not be opened).
    bool InUse() const { return m_inUse; }

  private:
    // With the folder locked: removes a lock file left there; false when another holds it.
    bool TakeOverLockFile();
    // Takes the lock on the lock file in the folder.
    void LockFileIn(char const* folder);

    static constexpr int kAttempts = 5; // the file was removed under us by a holder letting go
    std::string m_path;                 // of the lock file, when it is the lock
    int m_fd = -1;
    bool m_inUse = false;
};
