/*
 * Holds the time of the last beat as steady-clock ticks in one lock-free atomic; until the first
 * beat it reads as the clock's epoch.
 */
#include "Heartbeat.h"

#include <atomic>

namespace
{

std::atomic<std::chrono::steady_clock::rep> g_lastBeat{0};
static_assert(std::atomic<std::chrono::steady_clock::rep>::is_always_lock_free);

} // namespace

void heartbeat_Beat()
{
    g_lastBeat.store(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::chrono::steady_clock::time_point heartbeat_Last()
{
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(g_lastBeat.load()));
}
