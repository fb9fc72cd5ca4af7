// Jobs of a generation step side by side: titles converted, menu pages made. The generation
// thread starts the jobs in order and waits for each in order, passing its progress on to the
// sink itself, so the sink sees the jobs one after another as if they ran one at a time.
#pragma once

#include "dvdGenProgress.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class SideBySideRunner
{
  public:
    // Jobs 0 to count - 1, at most `limit` (at least 1) at a time.
    SideBySideRunner(size_t count, int limit);
    // Stops and waits for every running job.
    ~SideBySideRunner();
    SideBySideRunner(SideBySideRunner const&) = delete;
    SideBySideRunner& operator=(SideBySideRunner const&) = delete;

    // Whether a job could start now: a job that fills the machine by itself (whole) only when
    // none runs, any other while fewer than the limit run and no whole job does. Never after Stop.
    bool HasRoom(bool whole);
    // Starts job `index` (once) on a thread of its own. The job gets its slot number (0 to limit -
    // 1, unique among the running jobs; 0 for a whole job) and returns its result; it reports
    // through `progress`, which must outlive it.
    void Start(size_t index, bool whole, SideBySideProgress& progress, std::function<int(int slot)> job);
    // Waits on the calling thread for job `index` to end and returns its result (0 for a job that
    // was never started). Meanwhile every new value of its progress goes to `forward`, and
    // `startMore` runs whenever a job ended, both on the calling thread.
    int Wait(size_t index, std::function<void(int)> const& forward, std::function<void()> const& startMore);
    // Non-zero once Stop was called: the jobs pass it to their tools, which then end at once.
    std::atomic<int> const* StopFlag() const { return &m_stop; }
    // Ends every running job's tools and waits for the jobs.
    void Stop();

  private:
    struct Job {
        bool started = false;
        bool done = false;
        bool whole = false;
        int slot = 0;
        int result = 0;
        SideBySideProgress* progress = nullptr;
        std::thread thread;
    };

    int const m_limit;
    std::vector<Job> m_jobs;
    std::vector<bool> m_slotBusy;
    int m_running = 0;
    bool m_wholeRunning = false;
    bool m_ended = false; // a job ended since the waiter last looked
    std::atomic<int> m_stop{0};
    std::mutex m_lock;
    std::condition_variable m_changed;
};
