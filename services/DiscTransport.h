// The transport to the disc engine: one engine run at a time, its one-byte messages relayed to a
// callback, its status and process id kept up to date for the caller. Thread-neutral: the
// callback runs on the transport's relay thread.
#pragma once

#include "DiscProtocol.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

// Called on the relay thread for every message but 16 and 17, with the mapped shared file; its
// result is not used.
using RozUderToolsCallback = int (*)(void* context, unsigned int code, ROZUDERSHRMEM const* shared);

// How the engine is started: without a shell, in a process group of its own.
struct RozUderToolsCommand {
    std::vector<std::string> argv; // the engine's path and its arguments
    std::string logPath;           // "" keeps our standard streams; else both are appended to it
};

// Run status words: 2 launching, 0 running (the engine announced itself), 1 ended with
// success, -1 failed.
inline constexpr int kRunLaunching = 2;
inline constexpr int kRunRunning = 0;
inline constexpr int kRunSucceeded = 1;
inline constexpr int kRunFailed = -1;

// Runs one engine job. folder: where the two pipes are made (the folder of the parameter file, a
// private folder of the user); block: the parameter block (discproto::kBlockBytes), of which the
// marker and the shared file's path are read. *pid receives the id the engine announces;
// *status follows the run. Both must stay valid until *status is 1 or -1.
// A job still going on in this process is waited for first.
// Returns 0 once the engine announced its id, however the run then ends (status 0, later 1 or -1),
// or when it ended with success unannounced (status 1); -1 when the run failed before any
// announcement (status -1) or the relay thread could not be started (status stays 2).
int RozUderToolsCreateProcess(char const* folder, RozUderToolsCommand const& command, void const* block,
                              RozUderToolsCallback callback, void* context, std::atomic<int>* pid,
                              std::atomic<int>* status);

// Why the last job of this process could not start the engine: the file it could not set up
// (the shared file, a pipe, the log, the engine itself) and the system's error number; error 0
// when that job started it (or no job was run).
struct RozUderToolsStartFailure {
    std::string file;
    int error = 0;
};
RozUderToolsStartFailure RozUderToolsLastStartFailure();

// Sends SIGKILL to the process group of the engine this transport started, while that engine
// has not been reaped (never to an id read from anywhere else). True when a signal was sent.
bool RozUderToolsKillProcess();

// Stops the engine as RozUderToolsKillProcess finds it: SIGTERM to its process group, on which
// it removes what it was writing and ends, then SIGKILL should it still be there after grace.
// True when a signal was sent.
bool RozUderToolsStopProcess(std::chrono::milliseconds grace);

// Waits until status differs from value, or until the time-out; true when it differs.
bool RozUderToolsWaitWhile(std::atomic<int> const& status, int value, std::chrono::milliseconds timeout);

// Waits until no job of this process is left: its status set, its pipes removed, its threads done.
void RozUderToolsWaitIdle();

// The user's private runtime folder "$XDG_RUNTIME_DIR/palodrem", else (no such variable, or that
// folder refused) "$TMPDIR/palodrem-UID" ("/tmp" without TMPDIR): made 0700 where MayMakeIn
// allows, refused unless it is our own folder and no link. Empty when there is none.
std::string const& RozUderToolsRuntimeDir();

// The private folder of this process's exchange files and pipes, so that two processes never
// share them: a folder made with mkdtemp in the runtime folder (else under /tmp), locked for the
// process's life and removed at exit. A folder whose owner was killed is removed by the next
// process that makes its own. Empty when none can be made.
std::string const& RozUderToolsExchangeDir();
