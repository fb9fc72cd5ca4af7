// SIGTERM, SIGINT and SIGHUP (a logout, a kill, Ctrl+C) end the program the way its own quit does:
// the handler only writes the signal's number into a pipe, which the GUI loop watches.
#pragma once

#include <functional>

// Installs the handlers, and lets the signals through where a launcher held them back. Call it in
// main before the instance lock is taken and before any thread is started: a signal from then on
// is kept until app_WatchQuitSignals hands it to the GUI loop, so a quit that comes while the
// toolkit starts is the program's own quit too.
void app_CatchQuitSignals();

// The signals' default action again, for a start that ends at once; one that already came ends
// the program now, as that signal does.
void app_DropQuitSignals();

// Calls onSignal(number) on the GUI thread for the first of those signals (catching them first
// where app_CatchQuitSignals was not called); a second one while that is being handled ends the
// program at once. Once the GUI thread has made no progress through its loop for a few seconds
// after the first (or at the latest half a minute after it), the program ends all the same, with
// 128 + its number as status. Call once the toolkit runs.
void app_WatchQuitSignals(std::function<void(int)> onSignal);

// The signal that app_WatchQuitSignals handled, 0 when none came.
int app_QuitSignal();

// Calls onReadable on the GUI thread whenever fd can be read (for the program's life).
void app_WatchDescriptor(int fd, std::function<void()> onReadable);
