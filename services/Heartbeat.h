#pragma once

#include <chrono>

// A sign of life that any thread gives as its work goes on: a quit's clean-up (children reaped,
// work files removed) beats, so that the program is not cut short while it still makes progress,
// also where the GUI thread waits for it. Both calls are safe in signal handlers.
void heartbeat_Beat();
std::chrono::steady_clock::time_point heartbeat_Last();
