/*
 * Runs the slow disc work on joinable threads and reports to a window by posted events. The burn
 * thread checks the source, fills the burn parameters, starts the engine and then posts the
 * estimate at intervals until the status leaves kRunRunning. A stop that it notices on the way
 * ends it without a final event; otherwise it closes with done or failed. Listing the drives and
 * ejecting a disc are one worker call each.
 */
#include "BurnThreads.h"

#include "AppPref.h"
#include "AutoTools.h"
#include "CusterEvent.h"
#include "DiscTexts.h"
#include "DiscTransport.h"
#include "ROZUderWorker.h"

#include <utility>
#include <vector>

namespace
{

constexpr std::size_t kFailureResultBytes = 8192; // a reason and a folder's path

// Text the engine or its tool wrote: UTF-8, else taken byte for byte.
wxString EngineText(std::string const& text)
{
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8, so an empty result from
    // non-empty text selects the fallback, in which every byte stands for a character.
    wxString const utf8 = wxString::FromUTF8(text);
    return utf8.empty() && !text.empty() ? wxString(text.c_str(), wxConvISO8859_1) : utf8;
}

// Why a job failed, as the user is told it, from the result file the engine writes for a failed
// command; empty when it gave no reason.
wxString JobFailure(char const* resultPath)
{
    std::vector<char> buffer(kFailureResultBytes);
    int count = 0;
    if (AutoReadFile(resultPath, buffer.data(), static_cast<int>(buffer.size()), &count) != 0 || count <= 0)
        return {};
    // The length comes from count, as the buffer is not relied on to end in a zero byte.
    std::string const text(buffer.data(), static_cast<std::size_t>(count));
    std::string const failureKey = discproto::kFailureKey;
    if (text.starts_with(failureKey)) return EngineText(text.substr(failureKey.size()));
    for (auto const& [key, id] :
         {std::pair<std::string, unsigned long>{discproto::kShortFileKey, txt::kDiscJobShortFile},
          {discproto::kNotRegularFileKey, txt::kDiscJobNotRegularFile}})
        if (text.starts_with(key))
            return wxString::Format(DiscText(id), wxString(text.substr(key.size()).c_str(), wxConvFile));
    // Here the text is the reason key, the reason, the file key and then the path up to the end,
    // so the reason is cut out from between the two keys. Paths are converted with wxConvFile, the
    // encoding of file names, and reasons as UTF-8.
    std::string const unreadableKey = discproto::kUnreadableReasonKey,
                      fileKey = discproto::kUnreadableFileKey;
    if (std::size_t const fileAt = text.find(fileKey);
        text.starts_with(unreadableKey) && fileAt != std::string::npos)
        return wxString::Format(
            DiscText(txt::kDiscJobUnreadableFile),
            wxString(text.substr(fileAt + fileKey.size()).c_str(), wxConvFile),
            wxString::FromUTF8(text.substr(unreadableKey.size(), fileAt - unreadableKey.size())));
    std::string const folderKey = discproto::kNoRoomFolderKey;
    std::size_t const folderAt = text.find(folderKey);
    for (auto const& [key, id] :
         {std::pair<std::string, unsigned long>{discproto::kNoRoomReasonKey, txt::kDiscJobNoRoom},
          {discproto::kFileLimitReasonKey, txt::kDiscJobFileTooLarge}}) {
        // Without the folder key the two parts cannot be told apart, so the entry is passed over
        // and the result stays empty.
        if (!text.starts_with(key) || folderAt == std::string::npos) continue;
        wxString const reason = wxString::FromUTF8(text.substr(key.size(), folderAt - key.size()));
        wxString const folder(text.substr(folderAt + folderKey.size()).c_str(), wxConvFile);
        return wxString::Format(DiscText(id), folder, reason);
    }
    return {};
}

} // namespace

CDVDBurnThread::CDVDBurnThread(CROZUderWorker* worker, wxEvtHandler* window)
    : wxThread(wxTHREAD_JOINABLE), m_worker(worker), m_window(window)
{
}

void CDVDBurnThread::Post(int value)
{
    vesk_PostCusterEvent(m_window, CUSTER_BURN_PROGRESS, value);
}

void CDVDBurnThread::Finish(int value)
{
    // Set before posting, so a handler of the last event already finds the thread marked as ended.
    m_ended = true;
    Post(value);
}

// True means only that no stop was asked for: the run may have ended or the limit may have passed,
// so callers look at m_status next. Waiting in short steps lets a stop be noticed before the
// limit.
bool CDVDBurnThread::WaitRunning(std::chrono::steady_clock::duration limit)
{
    auto const end = std::chrono::steady_clock::now() + limit;
    while (m_status == kRunRunning && std::chrono::steady_clock::now() < end) {
        if (m_stop) return false;
        RozUderToolsWaitWhile(m_status, kRunRunning, kStopPollStep);
    }
    return !m_stop;
}

int CDVDBurnThread::CheckDVD(char const* source)
{
    // Failed is the starting value, so a check that never gets going is not taken for a running
    // one.
    m_status = kRunFailed;
    m_pid = m_worker->Handler().StartSrcInfoProc(source, 0, &m_status);
    if (m_pid == -1) {
        m_worker->SetFailureReason(DiscEngineStartFailure(m_worker->Handler()));
        return 0;
    }
    bool const stopped = !WaitRunning(kSourceCheckLimit);
    if (m_status == kRunRunning) { // a stop, or the time limit
        CProcessHandler::StopEngine();
        // The handler was given the address of m_status, so the run must be over before this
        // thread goes on to use it for the burn.
        RozUderToolsWaitWhile(m_status, kRunRunning, std::chrono::hours(1));
    }
    RozUderToolsWaitIdle();
    m_pid = -1;
    // A stop is the user's own doing and leaves no failure reason.
    if (!stopped && m_status != kRunSucceeded)
        m_worker->SetFailureReason(JobFailure(gpcbDVD_SRC_INFO_OUTPUT_FILE));
    if (stopped || m_status != kRunSucceeded) return 0;
    std::vector<char> buffer(kSourceInfoBytes);
    return CProcessHandler::ReadResult(gpcbDVD_SRC_INFO_OUTPUT_FILE, buffer.data(),
                                       static_cast<int>(buffer.size()));
}

wxThread::ExitCode CDVDBurnThread::Entry()
{
    m_pid = -1;
    // Clears the reason of an earlier job, which would otherwise be shown for this one.
    m_worker->SetFailureReason(wxString());
    int const accepted = CheckDVD(m_worker->m_source.c_str());
    if (m_stop) return nullptr; // a stop during the check starts no burn
    if (!accepted) {
        Finish(kBurnFailed);
        return nullptr;
    }
    {
        auto run = CProcessHandler::LockRun(); // the fill and the start are one step
        // Asked again because the stop may have come while this thread waited for the lock.
        if (m_stop) return nullptr;
        if (!m_worker->FillDVDBurnParam(m_volume.c_str())) {
            Finish(kBurnFailed);
            return nullptr;
        }
        // Opened before the engine starts, so that its first messages find a channel.
        m_worker->OpenProgressBurn(true);
        // Set before the start: done afterwards, it could overwrite the result of a run that ended
        // quickly, and the loop below would wait for an end already past. A failed start is sorted
        // out by m_pid before that loop.
        m_status = kRunRunning;
        m_pid = m_worker->Handler().StartProcessEx(gpcbOUTPUT_FILENAME, gpcbLOG_FILE_NAME_CMD, &m_status);
    }
    if (m_pid == -1) {
        m_worker->SetFailureReason(DiscEngineStartFailure(m_worker->Handler()));
        Finish(kBurnFailed);
        return nullptr;
    }
    while (m_status == kRunRunning) {
        if (!WaitRunning(kProgressInterval)) {
            if (m_pid != 0 && m_pid != -1) CProcessHandler::StopEngine(); // its partial file goes
            m_pid = -1;
            RozUderToolsWaitWhile(m_status, kRunRunning, std::chrono::hours(1));
            RozUderToolsWaitIdle();
            return nullptr; // a stopped burn posts nothing
        }
        // The run may have ended during the wait, in which case the final event follows and no
        // more progress is posted.
        if (m_status == kRunRunning) Post(m_worker->CurProgress());
    }
    RozUderToolsWaitIdle();
    m_pid = -1;
    if (m_status == kRunSucceeded) {
        m_worker->CloseProgress();
        Finish(kBurnDone);
    } else {
        m_worker->SetFailureReason(JobFailure(gpcbOUTPUT_FILENAME));
        Finish(kBurnFailed);
    }
    return nullptr;
}

// Blocks the caller until the thread has ended. The flag comes first, since Join alone would wait
// for the whole burn.
void CDVDBurnThread::StopProcess()
{
    m_stop = true;
    Join();
}

void CDVDBurnThread::Join()
{
    // A joinable thread may be waited for only once, and only if it was started; the flags make
    // repeated calls harmless.
    if (!m_started || m_joined) return;
    Wait();
    m_joined = true;
}

CCdromInfoThread::CCdromInfoThread(CROZUderWorker* worker, wxEvtHandler* window)
    : wxThread(wxTHREAD_JOINABLE), m_worker(worker), m_window(window)
{
}

wxThread::ExitCode CCdromInfoThread::Entry()
{
    m_worker->LoadCdromsInfo();
    // Posted after loading, so the window hears of the drives when the work is complete.
    vesk_PostCusterEvent(m_window, CUSTER_DRIVES_LISTED);
    return nullptr;
}

CCdromEjectThread::CCdromEjectThread(CROZUderWorker* worker, char const* driveId)
    : wxThread(wxTHREAD_JOINABLE), m_worker(worker), m_driveId(driveId ? driveId : "")
{
}

wxThread::ExitCode CCdromEjectThread::Entry()
{
    m_worker->CdromOperator(m_driveId.c_str(), kOperationEject);
    return nullptr;
}
