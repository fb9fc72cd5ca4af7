// SIGTERM, SIGINT and SIGHUP (a logout, a kill, Ctrl+C) end the program the way its own quit does:
// the handler only writes the signal's number into a pipe, which the GUI loop watches.
#pragma once

#include <functional>

// Installs the handlers and calls onSignal(number) on the GUI thread for the first of those
// signals; a second one while that is being handled ends the program at once. Once the GUI thread
// has made no progress through its loop for a few seconds after the first (or at the latest half
// a minute after it), the program ends all the same, with 128 + its number as status. Call once
// the toolkit runs.
void app_WatchQuitSignals(std::function<void(int)> onSignal);

// Holds those signals back on the calling thread (the main thread, before the toolkit starts and
// before the instance lock is taken), so one that comes before app_WatchQuitSignals is handled by
// it, as a quit, instead of ending the program with its locks and socket left behind.
// app_WatchQuitSignals lets them through again; app_ReleaseQuitSignals does so without a handler
// (a start that ends at once).
void app_HoldQuitSignals();
void app_ReleaseQuitSignals();

// The signal that app_WatchQuitSignals handled, 0 when none came.
int app_QuitSignal();

// Calls onReadable on the GUI thread whenever fd can be read (for the program's life).
void app_WatchDescriptor(int fd, std::function<void()> onReadable);
