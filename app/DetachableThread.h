// A worker thread its owner never waits for: the owner tells the work to stop its own way, then
// drops the thread, which is joined when the work has ended and left to end by itself otherwise
// (a read of a stalled file system can take any time). So the work owns what it uses (shares it
// with the owner): nothing it touches is freed under it.
//
// Threads: the constructor and the destructor run on the owner's thread, the work on its own.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

class CDetachableThread
{
  public:
    template <class Work>
    explicit CDetachableThread(Work work) : m_ended(std::make_shared<std::atomic<bool>>(false))
    {
        m_thread = std::thread([ended = m_ended, work = std::move(work)]() mutable {
            work();
            ended->store(true);
        });
    }
    ~CDetachableThread()
    {
        if (m_ended->load())
            m_thread.join(); // ended: only its return is left
        else
            m_thread.detach();
    }
    CDetachableThread(CDetachableThread const&) = delete;
    CDetachableThread& operator=(CDetachableThread const&) = delete;

  private:
    std::shared_ptr<std::atomic<bool>> const m_ended;
    std::thread m_thread;
};
