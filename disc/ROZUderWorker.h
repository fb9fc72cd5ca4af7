// The disc-job worker: the one object through which the windows reach the disc engine. It keeps
// the table of the machine's drives, the chosen destination with the facts of its disc and the
// job (source and size), decides whether the disc may be burned (the disc check), ejects refused
// discs, fills the burn job and runs it on its burn thread, whose events go to the bound window.
//
// Threads: the GUI thread binds, chooses the destination, checks discs and starts or stops
// burns; the drive list is also reloaded on drive-list threads, ejects run on eject threads and
// the fill on the burn thread. The drive table and the chosen drive's id are guarded by the
// table lock; engine runs are serialised by the command layer. Its questions and the wait for a
// disc go to its user (IDiscWorkerUser); it shows no window itself.
#pragma once

#include "DiscProtocol.h"
#include "DiscWorkerUser.h"
#include "ProcessHandler.h"

#include <wx/string.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class wxEvtHandler;
class wxThread;
class CDVDBurnThread;

// Kinds of SetDstInfo.
enum DiscDestinationChoice { kChooseDrive = 0, kChooseFolder = 1, kChooseImage = 2 };

// The disc check's fixed facts.
inline constexpr int kDriveListAttempts = 3;
inline constexpr int kEjectAttempts = 3;
inline constexpr unsigned int kOperationEject = 8;
inline constexpr std::uint32_t kMediaUnknown = 0xFFFFFFFF; // also an unusable disc
inline constexpr double kBytesPerGiB = 1024.0 * 1024.0 * 1024.0;

// A size in units of 2^30 bytes: a non-zero size below 0.01 gives 0.01, 0 bytes give 0.
double DiscGByteSize(std::uint64_t bytes);
// A job size for the user: DiscGByteSize written "%4.2fG".
wxString DiscSizeText(std::uint64_t bytes);
// The name of a media code ("DVD+R", ...), "N/A" for none or an unknown code.
wxString DiscMediaName(std::uint32_t media);
// Why the handler's last command could not start the engine, as the user is told it
// (txt::kDiscEngineCannotStart with the system's reason); empty when it started.
wxString DiscEngineStartFailure(CProcessHandler const& handler);

class CROZUderWorker
{
  public:
    // user answers the questions and waits for discs; it outlives the worker.
    explicit CROZUderWorker(IDiscWorkerUser& user);
    // Stops a running burn and joins every thread of the worker.
    ~CROZUderWorker();
    CROZUderWorker(CROZUderWorker const&) = delete;
    CROZUderWorker& operator=(CROZUderWorker const&) = delete;

    // Binds the worker to the window (its events go there), names the command layer, prefills
    // the parameter block and provides a fresh burn thread object for the window.
    void InitParam(wxEvtHandler* window, char const* name);
    wxEvtHandler* BoundWindow() const { return m_window; }

    // Chooses the destination: a drive by its id or display name (a drive missing from the
    // table leaves no disc chosen), a folder or an image file (the path). Other kinds: nothing.
    void SetDstInfo(int kind, char const* name);
    // Reloads the drive table (up to three attempts, 10084 to the bound window after each).
    // 0, or -1 with the table empty.
    int LoadCdromsInfo();
    // Why the last reload found no drive because the engine could not start
    // (DiscEngineStartFailure); empty when it started. Any thread.
    wxString DriveListFailure() const;
    // A copy of the drive table (the main window builds its destination list from it).
    std::array<CDROMINFOMINI, discproto::kDriveRecordCount> CopyDrives() const;
    // Starts a drive-list thread whose final 10084 goes to the window bound now; returns at once.
    void StartCdrmInfo();

    // The disc check on the calling (GUI) thread: 1 when the disc in the destination drive may
    // be burned now, 0 when not (the status text says why; refused discs are ejected). When the
    // engine cannot start, 0 without a question, the status text saying why.
    // waiting: the caller waits for a usable disc; askWhenEmpty: ask whether to go on without one.
    int RefreshDVDDstAsyn(bool waiting, bool askWhenEmpty);
    // The user's wait for a disc (the wait-for-disc dialog over the bound window): true when it
    // ended with a usable disc in the drive, false when the user cancelled. GUI thread only.
    bool CreateWaitDialog(bool flag);

    // Fills the parameter block for the burn or image job and measures the job (burn thread,
    // under CProcessHandler::LockRun). False, with a message on standard error, when the job
    // cannot be filled: a folder destination, or a path or name that does not fit its slot.
    bool FillDVDBurnParam(char const* volumeName);
    // The progress channel of the job: 1 or 0; the flag is not used.
    int OpenProgressBurn(bool flag);
    void CloseProgress() { m_handler.CloseProgress(); }
    int CurProgress() { return m_handler.GetCurProgress(); }
    // Up to three attempts of the drive operation; 1 at the first success, else 0.
    int CdromOperator(char const* driveId, unsigned int operation);

    // Starts a burn job with the volume name on a new run of the burn thread (a further disc
    // gets a fresh thread object). False when a burn is still running or the thread could not
    // be started.
    bool StartBurnProcess(char const* volumeName, std::string unused = std::string());
    // Stops a running burn (the engine is stopped, StopEngine) and waits for its thread's end.
    void EndBurnProcess();
    bool IsBurning() const;
    // The job size in units of 2^30, at least 0.01 unless 0.
    double CalcGByteSize() const;
    // Why the last burn or image job failed, as the user is told it: for want of room where the
    // engine writes, txt::kDiscJobNoRoom with the folder and the system's reason; past a
    // file-size limit, txt::kDiscJobFileTooLarge alike; an engine that cannot start,
    // DiscEngineStartFailure; else what the engine's tool said of the failure. Empty when the
    // engine gave no reason (or the job did not fail). Any thread; set by the burn thread before
    // it posts the failure.
    wxString FailureReason() const;
    void SetFailureReason(wxString const& reason);

    // Joins every drive-list and eject thread that was started.
    void WaitHelpers() { ReapHelpers(true); }

    CProcessHandler& Handler() { return m_handler; }
    std::uint32_t DestinationKind() const { return m_dstKind; }
    // The chosen drive's id (copied under the table lock), or the folder or image path.
    std::string Destination() const;
    std::uint32_t Media() const { return m_media; }
    std::uint64_t FreeBytes() const { return m_freeBytes; }
    std::string const& DriveName() const { return m_driveName; }
    wxString const& StatusText() const { return m_statusText; }
    bool DriveConfirmsItself() const { return m_selfConfirm; }

    // Set by the callers before a job.
    std::string m_source;            // the DVD-Video folder or the ISO image to burn
    bool m_sourceIsImage = false;    // the source is an ISO image (the burn-image dialog)
    std::uint64_t m_bytesToBurn = 0; // the job's size; measured again by the fill
    bool m_singleLayer = true;       // the project is set for a 4.7 GB disc
    bool m_confirmed = false;        // the user confirmed the burn; cleared with a new list
    bool m_retried = false;          // set by the wait dialog's retry; cleared with a new list

  private:
    bool Ask(unsigned long textId);
    void SetListFailure(wxString const& why);
    // Starts an eject thread for the chosen drive; none without a chosen drive.
    void Eject();
    void StartHelper(wxThread* thread);
    void ReapHelpers(bool all);
    void Post(int id, int value = 0);

    IDiscWorkerUser& m_user;
    wxString m_statusText;
    mutable std::mutex m_tableLock; // the drive table and the chosen drive's id
    std::array<CDROMINFOMINI, discproto::kDriveRecordCount> m_drives{};
    std::string m_dstDriveId;
    CProcessHandler m_handler;
    std::atomic<wxEvtHandler*> m_window{nullptr};
    std::uint32_t m_dstKind = 0;
    std::string m_dstPath;
    std::uint32_t m_media = 0;
    std::unique_ptr<CDVDBurnThread> m_burnThread;
    std::uint64_t m_freeBytes = 0;
    std::string m_driveName; // UTF-8 display name of the chosen drive
    bool m_selfConfirm = false;

    std::mutex m_helperLock;
    std::vector<std::unique_ptr<wxThread>> m_helpers; // drive-list and eject threads

    mutable std::mutex m_failureLock; // the two failure texts
    wxString m_failureReason;
    wxString m_listFailure;
};
