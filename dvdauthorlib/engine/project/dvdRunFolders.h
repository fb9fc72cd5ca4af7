// The folders a run writes into: whether they may be used, what lies in them, and their locks.
#pragma once

#include <string>

// Why a run must not use the folder as its work or DVD folder, as a sentence for the log; empty
// when it may. A run writes only into a real folder (not a link) of the user's own that neither
// group nor others can write, and that can be written (a file can be made there).
std::string RunFolderProblem(char const* folder);

// Whether the file lies in the folder or anywhere below it, links resolved: a link elsewhere to
// a file in the folder lies in it too. A missing file is judged by its folder. False when the
// folder cannot be resolved.
bool LiesInFolder(char const* path, char const* folder);

// An exclusive lock on a folder a run writes into, its work or DVD folder (flock on its lock file,
// which is made when missing and never followed through a link), held while the object lives; the
// holder removes the file when it lets go. A process that dies lets go too, leaving the file.
// Never waits for another holder.
class RunFolderLock
{
  public:
    explicit RunFolderLock(char const* folder);
    ~RunFolderLock();
    RunFolderLock(RunFolderLock const&) = delete;
    RunFolderLock& operator=(RunFolderLock const&) = delete;

    bool Held() const { return m_fd >= 0; }
    // Not held because another holds it (else the lock file could not be made or opened).
    bool InUse() const { return m_inUse; }

  private:
    static constexpr int kAttempts = 5; // the file was removed under us by a holder letting go
    std::string m_path;
    int m_fd = -1;
    bool m_inUse = false;
};
