// The disc-engine command layer: fills the parameter block of each command, writes it to the
// parameter file, starts the engine through the transport, and either waits for the end and reads
// the result file (synchronous commands) or returns with the engine running (asynchronous ones).
// One engine run at a time in the process: see LockRun.
#pragma once

#include "BurnProgress.h"
#include "DiscProtocol.h"
#include "DiscTransport.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The time limit of the synchronous commands (drive list, eject).
inline constexpr int kSyncCommandSeconds = 10;
// How long a stopped engine has for its clean-up: a small part of a quit's second.
inline constexpr std::chrono::milliseconds kEngineStopGrace{300};

class CProcessHandler
{
  public:
    CProcessHandler();
    // Kills and waits for an asynchronous run of this handler that is still going on.
    ~CProcessHandler();
    CProcessHandler(CProcessHandler const&) = delete;
    CProcessHandler& operator=(CProcessHandler const&) = delete;

    // The one-run lock of the process. While it is held no other command fills the block, writes
    // the parameter file or starts the engine; it is taken only once the previous run is over.
    // Every command takes it itself; a caller that fills the block for StartProcessEx holds it
    // across the fill and the start (it is recursive).
    static std::unique_lock<std::recursive_mutex> LockRun();

    // Clears the block and writes the marker, the shared file, the default result file and the
    // bundle folder.
    void InitParam();
    void SetMarker(std::uint32_t marker) { m_marker = marker; }
    void SetName(std::string name) { m_name = std::move(name); }
    // Stores the context handed to the transport with every run.
    void SetTouchFlag(void* context) { m_touch = context; }
    // The block, for the burn job's fill (under LockRun).
    unsigned char* Block() { return m_block.data(); }

    // Runs one synchronous command: 1 when the engine ended with success within limitSeconds and,
    // for a buffer, the result file gave at least one byte (at most size read); else 0. An engine
    // still running at the limit is killed and waited for.
    int ExecProcessAndReadResult(char const* resultPath, unsigned int command, char* buffer, int size,
                                 int limitSeconds);
    // Starts the command without waiting for its end; *status follows the run (it must stay valid
    // until it is 1 or -1). The engine's process id (0 when it ended before announcing itself), or -1.
    int StartProcess(char const* resultPath, unsigned int command, std::atomic<int>* status);
    // The same for the command already in the block (burn or image); the engine's output is
    // appended to logPath.
    int StartProcessEx(char const* resultPath, char const* logPath, std::atomic<int>* status);

    // Command 11 into records (at most count of them); 1 or 0.
    int GetAllDVDDeviceInfo(CDROMINFOMINI* records, int count);
    // Command 8, eject, for the drive (the operation written is always eject); 1 or 0.
    int CdromOperator(char const* driveId, int operation);
    // Command 9 for the source path (not converted), started as StartProcess.
    int StartSrcInfoProc(char const* source, unsigned int flag, std::atomic<int>* status);
    // 1 when buffer is null, or when the file gave at least one byte (one read of at most size); else 0.
    static int ReadResult(char const* path, char* buffer, int size);

    // Why the last command of this handler could not start the engine: the transport's reason
    // (RozUderToolsLastStartFailure), or the parameter file that could not be written; error 0
    // when the engine started. Any thread.
    RozUderToolsStartFailure StartFailure() const;

    // Kills the engine of the current run: only the child the transport spawned and has not reaped.
    static bool KillEngine();
    // Stops that engine as a quit would: it removes the partial file of an image or a burn and
    // ends; killed should it still run after kEngineStopGrace.
    static bool StopEngine();

    // The progress channel of a burn or image job. OpenProgressBurn: 1 or 0 (the run may still go on).
    int OpenProgressBurn(std::uint32_t destinationKind, std::uint64_t freeBytes, std::uint32_t media,
                         std::uint64_t bytesToBurn);
    void CloseProgress();
    // The open channel's estimate, 0 when none is open.
    int GetCurProgress();

    // The transport's callback, on its relay thread: 0 information, 4 progress (to the open
    // channel), 1 to 3 ignored; 0, or -1 with the unknown-message line for any other byte.
    static int StaticDisplay(void* context, unsigned int code, ROZUDERSHRMEM const* shared);

  private:
    // Writes the common fields and the parameter file, removes the stale result, starts the run.
    // 0 or -1 (transport failure, or the file could not be written: *fileFailed set).
    int Launch(char const* resultPath, char const* logPath, std::atomic<int>* pid, std::atomic<int>* status,
               bool* fileFailed);
    void KeepStartFailure(RozUderToolsStartFailure failure);

    std::uint32_t m_marker = discproto::kMarker;
    std::vector<unsigned char> m_block;
    std::string m_name;
    void* m_touch = nullptr;
    mutable std::mutex m_startFailureLock;
    RozUderToolsStartFailure m_startFailure;
    ROZUDERPRGCTX m_prgContext;
    // The process-id word of the asynchronous runs (the transport keeps it until their end).
    std::atomic<int> m_asyncPid{0};
    bool m_asyncStarted = false; // an asynchronous run was handed our process-id word

    static ROZUDERPRGCHANNEL* m_pchVoidPrg; // the open progress channel, or null
};
