/*
 * Each started job runs on its own thread, and one mutex guards the states, slots and counters
 * those threads share with the caller. Start enforces no limit itself, so HasRoom must be asked
 * first. Wait sleeps on a condition variable that both progress changes and job ends signal.
 */
#include "dvdSideBySide.h"

#include <algorithm>

SideBySideRunner::SideBySideRunner(size_t count, int limit)
    : m_limit(std::max(limit, 1)), m_jobs(count), m_slotBusy(static_cast<size_t>(m_limit), false)
{
}

SideBySideRunner::~SideBySideRunner()
{
    Stop();
}

bool SideBySideRunner::HasRoom(bool whole)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_stop.load() || m_wholeRunning) return false;
    return whole ? m_running == 0 : m_running < m_limit;
}

void SideBySideRunner::Start(size_t index, bool whole, SideBySideProgress& progress,
                             std::function<int(int slot)> job)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Job& entry = m_jobs.at(index);
    if (entry.started) return;
    entry.started = true;
    entry.whole = whole;
    entry.progress = &progress;
    auto const freeSlot = std::find(m_slotBusy.begin(), m_slotBusy.end(), false);
    // With slots 0 and 2 busy, the next job gets 1.
    entry.slot = whole || freeSlot == m_slotBusy.end() ? 0 : static_cast<int>(freeSlot - m_slotBusy.begin());
    m_slotBusy[static_cast<size_t>(entry.slot)] = true;
    ++m_running;
    m_wholeRunning = whole;
    progress.onChange = [this] {
        // Without the lock, a wake-up between Wait's look at percent and its sleep would be lost.
        std::lock_guard<std::mutex> waking(m_lock);
        m_changed.notify_all();
    };
    // The reference to entry stays valid because m_jobs is never resized.
    entry.thread = std::thread([this, &entry, job = std::move(job)] {
        int const result = job(entry.slot);
        std::lock_guard<std::mutex> ending(m_lock);
        entry.result = result;
        entry.done = true;
        m_slotBusy[static_cast<size_t>(entry.slot)] = false;
        --m_running;
        if (entry.whole) m_wholeRunning = false;
        m_ended = true;
        m_changed.notify_all();
    });
}

int SideBySideRunner::Wait(size_t index, std::function<void(int)> const& forward,
                           std::function<void()> const& startMore)
{
    std::unique_lock<std::mutex> hold(m_lock);
    Job& entry = m_jobs.at(index);
    if (!entry.started) return 0;
    int shown = -1;
    for (;;) {
        int const percent = entry.progress->percent.load();
        if (percent >= 0 && percent != shown) {
            shown = percent;
            hold.unlock();
            forward(percent);
            hold.lock();
            continue;
        }
        if (m_ended) {
            m_ended = false;
            // startMore may call HasRoom and Start, which take this same non-recursive mutex.
            hold.unlock();
            startMore();
            hold.lock();
            continue;
        }
        // Checked last, so the final percentage and startMore come before the return.
        if (entry.done) break;
        m_changed.wait(hold);
    }
    hold.unlock();
    // A second Wait for the same job would throw here.
    entry.thread.join();
    return entry.result;
}

void SideBySideRunner::Stop()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop.store(1);
    }
    // The lock is released by now, as ending jobs need it to record their results.
    for (Job& job : m_jobs)
        if (job.thread.joinable()) job.thread.join();
}
