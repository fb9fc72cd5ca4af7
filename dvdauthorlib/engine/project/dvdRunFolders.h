// The folders a run writes into: whether they may be used, and the lock of a work folder.
#pragma once

#include <string>

// Why a run must not use the folder as its work or DVD folder, as a sentence for the log; empty
// when it may. A run writes only into a real folder (not a link) of the user's own that neither
// group nor others can write, and that can be written (a file can be made there).
std::string RunFolderProblem(char const* folder);

// An exclusive lock on a work folder (flock on its lock file, which is made when missing and
// never followed through a link), held while the object lives; the holder removes the file when
// it lets go. A process that dies lets go too, leaving the file. Never waits for another holder.
class WorkFolderLock
{
  public:
    explicit WorkFolderLock(char const* folder);
    ~WorkFolderLock();
    WorkFolderLock(WorkFolderLock const&) = delete;
    WorkFolderLock& operator=(WorkFolderLock const&) = delete;

    bool Held() const { return m_fd >= 0; }
    // Not held because another holds it (else the lock file could not be made or opened).
    bool InUse() const { return m_inUse; }

  private:
    static constexpr int kAttempts = 5; // the file was removed under us by a holder letting go
    std::string m_path;
    int m_fd = -1;
    bool m_inUse = false;
};
