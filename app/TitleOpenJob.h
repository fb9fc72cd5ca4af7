// Opening the files of one add as titles off the GUI thread: a few worker threads open the paths
// at the same time, and the GUI thread takes the results in the order of the paths.
//
// Threads: the constructor, TakeNext, Cancel and the destructor run on the GUI thread; the
// opener and `ready` run on the job's worker threads.
#pragma once

#include <wx/image.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TitleFile;

class CTitleOpenJob
{
  public:
    // A new title record for the path (owned by the caller), or null when the file cannot be
    // opened, with `reason` (UTF-8, empty on entry) saying why. Must be safe to call from several
    // threads at once. Once `stop` is set (the job is cancelled) it should end soon, with null: a
    // file being read through is not waited for.
    using Opener = std::function<TitleFile*(std::string const& path, std::atomic<bool> const& stop,
                                            std::string& reason)>;

    // Starts opening the paths on up to `threads` worker threads. `ready` is called after every
    // opened path (on a worker thread); the thumbnail of each title is scaled to thumbnailSize.
    CTitleOpenJob(std::vector<std::string> paths, Opener opener, wxSize thumbnailSize,
                  std::function<void()> ready, unsigned threads);
    // Cancels, waits for the worker threads and releases the titles nobody took.
    ~CTitleOpenJob();
    CTitleOpenJob(CTitleOpenJob const&) = delete;
    CTitleOpenJob& operator=(CTitleOpenJob const&) = delete;

    // The result of the next path in order, when it is there: true with its index, its title
    // (null when it could not be opened, with the opener's reason; the caller owns the reference)
    // and the scaled thumbnail. False when that path is still being opened or every result has
    // been taken.
    bool TakeNext(std::size_t& index, TitleFile*& title, wxImage& thumbnail, std::string& reason);
    // Every path's result has been taken.
    bool Finished() const { return m_nextToTake >= m_paths.size(); }
    std::size_t Size() const { return m_paths.size(); }
    // Opens no further path, stops the paths being opened and waits for them, and releases what
    // nobody took.
    void Cancel();

  private:
    struct Slot {
        bool done = false;
        TitleFile* title = nullptr;
        wxImage thumbnail;
        std::string reason; // why there is no title
    };
    void Work();

    std::vector<std::string> const m_paths;
    Opener const m_opener;
    wxSize const m_thumbnailSize;
    std::function<void()> const m_ready;
    std::atomic<std::size_t> m_nextToOpen{0};
    std::atomic<bool> m_cancelled{false};
    std::size_t m_nextToTake = 0; // GUI thread
    std::mutex m_lock;            // the slots
    std::vector<Slot> m_slots;
    std::vector<std::thread> m_threads;
};
