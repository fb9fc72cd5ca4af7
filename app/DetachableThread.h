// A worker thread its owner never waits for: the owner tells the work to stop its own way, then
// drops the thread, which is joined when the work has ended and left to end by itself otherwise
// (a read of a stalled file system can take any time). So the work owns what it uses (shares it
// with the owner): nothing it touches is freed under it. The program's end waits a little for the
// works left so (WaitUnfinished) before the toolkit and the globals go.
//
// Threads: the constructor and the destructor run on the owner's thread, the work on its own;
// WaitUnfinished on any.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

class CDetachableThread
{
  public:
    template <class Work>
    explicit CDetachableThread(Work work) : m_ended(std::make_shared<std::atomic<bool>>(false))
    {
        Unfinished& count = Works();
        {
            std::lock_guard<std::mutex> hold(count.lock);
            ++count.running;
        }
        m_thread = std::thread([ended = m_ended, work = std::move(work), &count]() mutable {
            {
                Work own = std::move(work); // what it holds is freed before the count drops
                own();
            }
            ended->store(true);
            std::lock_guard<std::mutex> hold(count.lock);
            --count.running;
            count.ended.notify_all();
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

    // Waits up to `bound` until no work of any such thread is under way (what it held freed);
    // false when one still is.
    static bool WaitUnfinished(std::chrono::milliseconds bound)
    {
        Unfinished& count = Works();
        std::unique_lock<std::mutex> hold(count.lock);
        return count.ended.wait_for(hold, bound, [&count] { return count.running == 0; });
    }

  private:
    struct Unfinished {
        std::mutex lock; // running
        std::condition_variable ended;
        int running = 0;
    };
    // Never destroyed: a work left running past the program's end may still count down.
    static Unfinished& Works()
    {
        static Unfinished* const works = new Unfinished;
        return *works;
    }

    std::shared_ptr<std::atomic<bool>> const m_ended;
    std::thread m_thread;
};
