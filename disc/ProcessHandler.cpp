/*
 * Carries each command from the parameter block to the engine and its outcome back. A command sets
 * its own fields, then Launch adds the common ones, writes the file and starts the run.
 * Synchronous commands go on to wait on a status word and read the result file; asynchronous ones
 * return while the transport still writes to the handler's process-id word. Progress messages take
 * a separate way, through StaticDisplay into one channel that all handlers share under its own
 * lock.
 */
#include "ProcessHandler.h"

#include "AppPref.h"
#include "AutoTools.h"
#include "DiscTransport.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <unistd.h>

// Static because StaticDisplay ignores its context and has no handler to ask. Opening progress on
// a second handler therefore replaces the first one's channel.
ROZUDERPRGCHANNEL* CProcessHandler::m_pchVoidPrg = nullptr;

namespace
{

// Recursive because the commands nest: StartSrcInfoProc calls StartProcess, which calls
// StartProcessEx, and each of them locks. The transport's callback uses only g_progressLock, as
// LockRun waits for the transport while holding this one.
std::recursive_mutex g_runLock;
std::mutex g_progressLock; // guards CProcessHandler::m_pchVoidPrg and every forward to it

constexpr char kEngineInBundle[] = "/Contents/MacOS/dvdinformation";
// The room from the source path to the next field, terminating zero included.
constexpr std::size_t kSourcePathBytes = discproto::kOffSlot2 - discproto::kOffSourcePath;

// The bundle folder: the engine's path without "/Contents/MacOS/dvdinformation".
std::string BundleDir()
{
    std::string exe = gpcbEXEC_FILENAME;
    std::size_t const n = sizeof kEngineInBundle - 1;
    // "/Apps/X.app/Contents/MacOS/dvdinformation" becomes "/Apps/X.app"; a path with another
    // ending is returned whole.
    if (exe.size() > n && exe.compare(exe.size() - n, n, kEngineInBundle) == 0) exe.resize(exe.size() - n);
    return exe;
}

// The folder of the parameter file, where the pipes are made.
std::string ExchangeDir()
{
    std::string par = gpcbPARAM_FILENAME;
    std::size_t const slash = par.rfind('/');
    return slash == std::string::npos ? std::string(".") : par.substr(0, slash);
}

} // namespace

CProcessHandler::CProcessHandler() : m_block(discproto::kBlockBytes, 0) {}

CProcessHandler::~CProcessHandler()
{
    // The transport may write m_asyncPid until the run ends, so the member must not go away before
    // that. Synchronous runs are already over when their call returns.
    if (!m_asyncStarted) return;
    StopEngine();
    RozUderToolsWaitIdle();
}

std::unique_lock<std::recursive_mutex> CProcessHandler::LockRun()
{
    // The lock comes before the wait: the other way round, another thread could start a run
    // between the two.
    std::unique_lock<std::recursive_mutex> lock(g_runLock);
    RozUderToolsWaitIdle();
    return lock;
}

bool CProcessHandler::KillEngine()
{
    return RozUderToolsKillProcess();
}

bool CProcessHandler::StopEngine()
{
    return RozUderToolsStopProcess(kEngineStopGrace);
}

void CProcessHandler::InitParam()
{
    auto run = LockRun();
    std::fill(m_block.begin(), m_block.end(), 0);
    discproto::Put32(Block(), discproto::kOffMarker, m_marker);
    discproto::PutText(Block(), discproto::kOffSharedPath, gpcbSHRMEM_STRING_FILE);
    discproto::PutText(Block(), discproto::kOffResultPath, gpcbOUTPUT_FILENAME);
    discproto::PutText(Block(), discproto::kOffBundleDir, BundleDir());
}

int CProcessHandler::Launch(char const* resultPath, char const* logPath, std::atomic<int>* pid,
                            std::atomic<int>* status, bool* fileFailed)
{
    *fileFailed = false;
    discproto::Put32(Block(), 0, 0);
    // Written again on every launch, because several commands zero the whole block and with it
    // what InitParam stored.
    discproto::Put32(Block(), discproto::kOffMarker, m_marker);
    discproto::PutText(Block(), discproto::kOffSharedPath, gpcbSHRMEM_STRING_FILE);
    discproto::PutText(Block(), discproto::kOffResultPath, resultPath ? resultPath : "");
    discproto::PutText(Block(), discproto::kOffBundleDir, BundleDir());
    // A result left by an earlier run must never pass as this run's.
    if (resultPath && resultPath[0] != '\0') ::unlink(resultPath);
    // Clears the reason of an earlier launch, so that StartFailure speaks of this one only.
    KeepStartFailure({});
    // Without the reset an old errno could be reported as the cause; a failure that sets none is
    // reported as EIO.
    errno = 0;
    if (AutoWriteFile(gpcbPARAM_FILENAME, Block(), static_cast<int>(m_block.size())) != 0) {
        KeepStartFailure({gpcbPARAM_FILENAME, errno != 0 ? errno : EIO});
        *fileFailed = true;
        return -1;
    }
    RozUderToolsCommand command{{gpcbEXEC_FILENAME, gpcbPARAM_FILENAME}, logPath ? logPath : ""};
    int const started = RozUderToolsCreateProcess(ExchangeDir().c_str(), command, Block(), StaticDisplay,
                                                  m_touch, pid, status);
    if (started != 0) KeepStartFailure(RozUderToolsLastStartFailure());
    return started;
}

void CProcessHandler::KeepStartFailure(RozUderToolsStartFailure failure)
{
    std::lock_guard<std::mutex> lock(m_startFailureLock);
    m_startFailure = std::move(failure);
}

RozUderToolsStartFailure CProcessHandler::StartFailure() const
{
    std::lock_guard<std::mutex> lock(m_startFailureLock);
    return m_startFailure;
}

int CProcessHandler::ExecProcessAndReadResult(char const* resultPath, unsigned int command, char* buffer,
                                              int size, int limitSeconds)
{
    auto run = LockRun(); // through the read, so that no other run removes the result first
    // The transport writes to these two locals, so after a successful launch each way out waits
    // until it is idle.
    std::atomic<int> pid{0};
    std::atomic<int> status{kRunFailed};
    discproto::Put32(Block(), discproto::kOffCommand, command);
    bool fileFailed = false;
    if (Launch(resultPath, "", &pid, &status, &fileFailed) != 0) return 0;

    if (!RozUderToolsWaitWhile(status, kRunRunning, std::chrono::seconds(limitSeconds))) {
        KillEngine();
        RozUderToolsWaitIdle();
        return 0;
    }
    RozUderToolsWaitIdle();
    if (status != kRunSucceeded) return 0;
    if (!buffer) return 1;
    // The path is taken from the block, so the file read is the one named to the engine.
    return ReadResult(discproto::GetText(Block(), discproto::kOffResultPath).c_str(), buffer, size);
}

int CProcessHandler::StartProcess(char const* resultPath, unsigned int command, std::atomic<int>* status)
{
    auto run = LockRun();
    // The lock is held from here through the start, so no other command can change the block in
    // between.
    discproto::Put32(Block(), discproto::kOffCommand, command);
    return StartProcessEx(resultPath, "", status);
}

int CProcessHandler::StartProcessEx(char const* resultPath, char const* logPath, std::atomic<int>* status)
{
    auto run = LockRun();
    m_asyncPid = 0;
    // Set before the launch, so the destructor stops and waits whatever the launch returns.
    m_asyncStarted = true;
    bool fileFailed = false;
    if (Launch(resultPath, logPath, &m_asyncPid, status, &fileFailed) != 0) {
        std::fputs(fileFailed ? "\ncall AutoWriteFile failed.\n"
                              : "\ncall RozuderToolsCreateProcess failed.\n",
                   stderr);
        return -1;
    }
    return m_asyncPid;
}

int CProcessHandler::GetAllDVDDeviceInfo(CDROMINFOMINI* records, int count)
{
    if (!records || count <= 0) return 0;
    auto run = LockRun();
    // Removes the fields of the previous command; Launch puts the common ones back.
    std::fill(m_block.begin(), m_block.end(), 0);
    return ExecProcessAndReadResult(
        gpcbALL_DVD_INFO_OUTPUT_FILE, discproto::kCmdListDrives, reinterpret_cast<char*>(records),
        count * static_cast<int>(discproto::kDriveRecordBytes), kSyncCommandSeconds);
}

int CProcessHandler::CdromOperator(char const* driveId, int /*operation*/)
{
    auto run = LockRun();
    std::fill(m_block.begin(), m_block.end(), 0);
    // If the id cannot be stored, the command ends before any engine is started. A null id is
    // passed on as empty text.
    if (!discproto::PutText(Block(), discproto::kOffSlot1, driveId ? driveId : "")) return 0;
    discproto::Put32(Block(), discproto::kOffSlot2, discproto::kDriveEject);
    // Eject has no result file: the empty path leaves nothing to delete, and the null buffer makes
    // the engine's success the whole answer.
    return ExecProcessAndReadResult("", discproto::kCmdDrive, nullptr, 0, kSyncCommandSeconds);
}

int CProcessHandler::StartSrcInfoProc(char const* source, unsigned int flag, std::atomic<int>* status)
{
    std::size_t const length = source ? std::strlen(source) : 0;
    // A length equal to the room is refused as well, since the path needs a zero after it. The
    // check comes before the block is touched.
    if (length >= kSourcePathBytes) {
        std::fputs("\nsource path too long for the parameter block.\n", stderr);
        KeepStartFailure({}); // the engine was not asked to start
        return -1;
    }
    auto run = LockRun();
    std::fill(m_block.begin(), m_block.end(), 0);
    discproto::Put32(Block(), discproto::kOffSlot1, flag);
    // Copies no terminator; the zeroed block already supplies it.
    if (length > 0) std::memcpy(Block() + discproto::kOffSourcePath, source, length);
    return StartProcess(gpcbDVD_SRC_INFO_OUTPUT_FILE, discproto::kCmdCheckSource, status);
}

int CProcessHandler::ReadResult(char const* path, char* buffer, int size)
{
    if (!buffer) return 1;
    int count = 0;
    // A file that can be read but is empty counts as failure.
    return AutoReadFile(path, buffer, size, &count) == 0 && count > 0 ? 1 : 0;
}

int CProcessHandler::OpenProgressBurn(std::uint32_t destinationKind, std::uint64_t freeBytes,
                                      std::uint32_t media, std::uint64_t bytesToBurn)
{
    m_prgContext = ROZUDERPRGCTX{};
    m_prgContext.mode = 1;
    m_prgContext.stages = 1;
    m_prgContext.destinationKind = destinationKind;
    m_prgContext.freeBytes = freeBytes;
    m_prgContext.media = media;
    m_prgContext.bytesToBurn = bytesToBurn;
    ROZUDERPRGCHANNEL* channel = ROZUderProgressOpen(&m_prgContext);
    {
        std::lock_guard<std::mutex> lock(g_progressLock);
        // Closes the earlier channel under the lock, so no callback is using it. This happens even
        // when the new open failed; the pointer is then null and GetCurProgress gives 0.
        if (m_pchVoidPrg) ROZUderProgressClose(m_pchVoidPrg);
        m_pchVoidPrg = channel;
    }
    if (!channel) {
        std::fputs("\ncall ROZUderProgressOpen failed.\n", stderr);
        return 0;
    }
    return 1;
}

void CProcessHandler::CloseProgress()
{
    std::lock_guard<std::mutex> lock(g_progressLock);
    if (!m_pchVoidPrg) return;
    ROZUderProgressClose(m_pchVoidPrg);
    m_pchVoidPrg = nullptr;
}

int CProcessHandler::GetCurProgress()
{
    std::lock_guard<std::mutex> lock(g_progressLock);
    int percent = 0;
    if (m_pchVoidPrg) ROZUderProgressGetCurProgress(m_pchVoidPrg, &percent);
    return percent;
}

int CProcessHandler::StaticDisplay(void* /*context*/, unsigned int code, ROZUDERSHRMEM const* shared)
{
    // Held through the forward, so CloseProgress cannot close the channel in the middle of a
    // message. Messages that arrive with no channel open are dropped and still return 0.
    std::lock_guard<std::mutex> lock(g_progressLock);
    switch (code) {
    case discproto::kMsgInfo:
        if (m_pchVoidPrg) ROZUderProgressOnInfo(m_pchVoidPrg, shared);
        return 0;
    case discproto::kMsgProgress:
        if (m_pchVoidPrg) ROZUderProgressOnProg(m_pchVoidPrg, shared);
        return 0;
    case 1:
    case 2:
    case 3:
        return 0;
    default:
        std::fprintf(stderr, "\n%u ----------  nunknown message", code);
        return -1;
    }
}
