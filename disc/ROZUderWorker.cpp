/*
 * Lists the drives, judges the disc in the chosen one, and runs the burn job for it. A reload
 * copies the engine's records into a table; SetDstInfo picks a writer from it and keeps its free
 * bytes, media code and confirm flag, on which RefreshDVDDstAsyn bases its verdict.
 * StartBurnProcess hands the job to a burn thread, for which FillDVDBurnParam writes the parameter
 * block, so source and destination must be set by then. Drive lists and ejects run on helper
 * threads that are kept until joined. Separate locks guard the drive table, the helper list and
 * the failure texts.
 */
#include "ROZUderWorker.h"

#include "AutoTools.h"
#include "BurnThreads.h"
#include "CusterEvent.h"
#include "DiscTexts.h"
#include "InsideFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

using namespace discproto;

constexpr double kSmallestShownGiB = 0.01; // what a non-empty job shows at least

// Separates the codes for which 0 free bytes means used up; a rewritable disc with 0 free bytes is
// only compared with the job's size.
bool WriteOnce(std::uint32_t media)
{
    return media == kMediaDvdR || media == kMediaDvdRDL || media == kMediaDvdPlusR ||
           media == kMediaDvdPlusRDL;
}

bool Unusable(std::uint32_t media)
{
    return media == kMediaUnusable || media == kMediaUnknown;
}

// A record that describes a writer.
bool IsWriter(CDROMINFOMINI const& r)
{
    // Both tests must hold: a record at or below the validity threshold is passed over even when
    // its writer flag is set.
    return r.validity > kDriveValidAbove && (r.flags & kFlagWriter) != 0;
}

std::string RecordText(char const* field, std::size_t size)
{
    // The length is bounded by the field, so a name that fills it without a terminating zero is
    // not read past its end.
    return std::string(field, strnlen(field, size));
}

} // namespace

double DiscGByteSize(std::uint64_t bytes)
{
    // One MiB is about 0.001 of the unit and is raised to 0.01, so that two decimals do not show a
    // non-empty job as 0.00.
    double const size = static_cast<double>(bytes) / kBytesPerGiB;
    return bytes != 0 && size < kSmallestShownGiB ? kSmallestShownGiB : size;
}

wxString DiscSizeText(std::uint64_t bytes)
{
    // 4,700,000,000 bytes divided by 2^30 are 4.377, shown as "4.38G".
    return wxString::Format("%4.2fG", DiscGByteSize(bytes));
}

wxString DiscMediaName(std::uint32_t media)
{
    switch (media) {
    case kMediaDvdR:
        return "DVD-R";
    case kMediaDvdRW:
        return "DVD-RW";
    case kMediaDvdRDL:
        return "DVD-R DL";
    case kMediaDvdRWDL:
        return "DVD-RW DL";
    case kMediaDvdPlusR:
        return "DVD+R";
    case kMediaDvdPlusRW:
        return "DVD+RW";
    case kMediaDvdPlusRDL:
        return "DVD+R DL";
    case kMediaDvdPlusRWDL:
        return "DVD+RW DL";
    default:
        return "N/A";
    }
}

wxString DiscEngineStartFailure(CProcessHandler const& handler)
{
    RozUderToolsStartFailure const failure = handler.StartFailure();
    // Error 0 means the engine did start. The empty text is what callers test to tell a start
    // failure from other failures.
    if (failure.error == 0) return {};
    // The file is in the log; the wait-for-disc dialog has room for the reason.
    return wxString::Format(DiscText(txt::kDiscEngineCannotStart),
                            wxString::FromUTF8(std::strerror(failure.error)));
}

CROZUderWorker::CROZUderWorker(IDiscWorkerUser& user) : m_user(user) {}

CROZUderWorker::~CROZUderWorker()
{
    // The burn is stopped before the join, which would otherwise last as long as the job. The
    // helpers hold a pointer to this worker, so they too must end before its members go.
    EndBurnProcess();
    if (m_burnThread) m_burnThread->Join();
    ReapHelpers(true);
}

void CROZUderWorker::Post(int id, int value)
{
    // The bound window is read at the moment of posting, so a helper started before a rebind
    // reports to the new window.
    vesk_PostCusterEvent(m_window, id, value);
}

void CROZUderWorker::InitParam(wxEvtHandler* window, char const* name)
{
    m_window = window;
    {
        // A drive scan's thread may be running a command that reads these.
        auto run = CProcessHandler::LockRun();
        // The run lock covers only these settings and is released before the join below: the burn
        // thread fills its job under the same lock and could not end while it was held here.
        m_handler.SetName(name ? name : "");
        m_handler.SetMarker(kMarker);
        m_handler.SetTouchFlag(window);
        m_handler.InitParam();
    }
    if (m_burnThread) m_burnThread->Join();
    m_burnThread = std::make_unique<CDVDBurnThread>(this, window);
}

void CROZUderWorker::SetDstInfo(int kind, char const* name)
{
    std::string const wanted = name ? name : "";
    switch (kind) {
    case kChooseFolder:
    case kChooseImage:
        // Only kind and path change here; the facts of the last chosen drive stay, and Destination
        // returns the path for these kinds.
        m_dstKind = kind == kChooseFolder ? kDestinationFolder : kDestinationImage;
        m_dstPath = wanted;
        return;
    case kChooseDrive:
        break;
    default:
        return;
    }
    m_dstKind = kDestinationDisc;
    // Held to the end of the method, so the id and the facts come from one state of the table.
    // Destination takes the same non-recursive lock and must not be called from here.
    std::lock_guard<std::mutex> lock(m_tableLock);
    CDROMINFOMINI const* match = nullptr;
    for (CDROMINFOMINI const& r : m_drives) {
        // The first record with an empty id ends the list.
        if (r.id[0] == '\0') break;
        if (!IsWriter(r)) continue;
        // The first match wins, so of two writers with the same display name the name selects the
        // earlier one; the id tells them apart.
        if (RecordText(r.id, sizeof r.id) == wanted || RecordText(r.name, sizeof r.name) == wanted) {
            match = &r;
            break;
        }
    }
    if (!match) {
        // The drive is gone: no disc, and nothing to eject or burn to.
        m_dstDriveId.clear();
        // m_driveName is kept, which lets the next disc check look for the same drive again and
        // find it when it is back.
        m_media = kMediaNone;
        m_freeBytes = 0;
        m_selfConfirm = false;
        return;
    }
    m_dstDriveId = RecordText(match->id, sizeof match->id);
    m_freeBytes = discproto::FreeBytes(*match);
    m_media = match->media;
    m_selfConfirm = (match->flags & kFlagSelfConfirm) != 0;
    m_driveName = RecordText(match->name, sizeof match->name);
}

std::string CROZUderWorker::Destination() const
{
    if (m_dstKind != kDestinationDisc) return m_dstPath;
    std::lock_guard<std::mutex> lock(m_tableLock);
    return m_dstDriveId;
}

int CROZUderWorker::LoadCdromsInfo()
{
    // The engine fills this local buffer without the table lock, so readers such as CopyDrives
    // wait only for the short copy, not for an engine run.
    std::vector<CDROMINFOMINI> records(kDriveRecordCount);
    int result = -1;
    for (int attempt = 0; attempt < kDriveListAttempts && result != 0; ++attempt) {
        // Cleared for each attempt, so records of a failed one cannot mix with those of the next.
        std::fill(records.begin(), records.end(), CDROMINFOMINI{});
        int const ok = m_handler.GetAllDVDDeviceInfo(records.data(), kDriveRecordCount);
        {
            std::lock_guard<std::mutex> lock(m_tableLock);
            std::copy(records.begin(), records.end(), m_drives.begin());
            // A failed attempt may have left some records; the table is emptied rather than
            // showing them.
            if (!ok) m_drives.fill(CDROMINFOMINI{});
        }
        if (ok) result = 0;
        SetListFailure(ok ? wxString() : DiscEngineStartFailure(m_handler)); // before its 10084
        // Posted after every attempt, not just the last: two failures and then a success give
        // three events and the result 0.
        Post(CUSTER_DRIVES_LISTED);
    }
    return result;
}

void CROZUderWorker::SetListFailure(wxString const& why)
{
    std::lock_guard<std::mutex> lock(m_failureLock);
    // Clone makes a deep copy, so the text kept here shares no buffer with the caller's string on
    // another thread. The getter clones for the same reason.
    m_listFailure = why.Clone();
}

wxString CROZUderWorker::DriveListFailure() const
{
    std::lock_guard<std::mutex> lock(m_failureLock);
    return m_listFailure.Clone();
}

std::array<CDROMINFOMINI, discproto::kDriveRecordCount> CROZUderWorker::CopyDrives() const
{
    std::lock_guard<std::mutex> lock(m_tableLock);
    return m_drives;
}

void CROZUderWorker::StartHelper(wxThread* thread)
{
    // Finished helpers are joined at each new start, which keeps the list from growing with every
    // scan and eject.
    ReapHelpers(false);
    std::unique_ptr<wxThread> owned(thread);
    if (owned->Create() != wxTHREAD_NO_ERROR || owned->Run() != wxTHREAD_NO_ERROR) {
        std::fputs("\ncannot start a disc thread.\n", stderr);
        return; // never created or never ran: nothing to join
    }
    std::lock_guard<std::mutex> lock(m_helperLock);
    m_helpers.push_back(std::move(owned));
}

void CROZUderWorker::ReapHelpers(bool all)
{
    std::vector<std::unique_ptr<wxThread>> done;
    {
        std::lock_guard<std::mutex> lock(m_helperLock);
        auto const ended = [all](std::unique_ptr<wxThread> const& t) { return all || !t->IsAlive(); };
        // Threads still running are moved to the front and stay listed; those behind the split are
        // taken out. With `all` set, every thread counts as ended.
        auto const split = std::stable_partition(m_helpers.begin(), m_helpers.end(),
                                                 [&](auto const& t) { return !ended(t); });
        std::move(split, m_helpers.end(), std::back_inserter(done));
        m_helpers.erase(split, m_helpers.end());
    }
    // The waiting happens after the lock is released, so a long join does not block another
    // StartHelper. Without `all` these threads have already ended and Wait returns promptly.
    for (auto& thread : done)
        thread->Wait();
}

void CROZUderWorker::StartCdrmInfo()
{
    StartHelper(new CCdromInfoThread(this, m_window));
}

void CROZUderWorker::Eject()
{
    // Copied before the test and handed to the thread, so a later change of the chosen drive does
    // not redirect this eject.
    std::string const id = Destination();
    if (m_dstKind != kDestinationDisc || id.empty()) return;
    StartHelper(new CCdromEjectThread(this, id.c_str()));
}

int CROZUderWorker::CdromOperator(char const* driveId, unsigned int operation)
{
    for (int attempt = 0; attempt < kEjectAttempts; ++attempt) {
        if (m_handler.CdromOperator(driveId, static_cast<int>(operation))) return 1;
    }
    return 0;
}

bool CROZUderWorker::Ask(unsigned long textId)
{
    return m_user.AskYesNo(*this, DiscText(textId));
}

bool CROZUderWorker::CreateWaitDialog(bool flag)
{
    return m_user.WaitForDisc(*this, flag);
}

int CROZUderWorker::RefreshDVDDstAsyn(bool waiting, bool askWhenEmpty)
{
    bool const listed = LoadCdromsInfo() == 0;
    // The reload replaced the table, so the drive is looked up again by name; this refreshes the
    // media code, free bytes and confirm flag read below.
    SetDstInfo(kChooseDrive, m_driveName.c_str());
    m_statusText = DiscDialogText(txt::kWaitChecking);
    if (wxString const why = DriveListFailure(); !listed && !why.empty()) {
        m_statusText = why; // no drive can be seen: nothing to ask
        return 0;
    }
    std::uint32_t const media = m_media;
    std::uint64_t const free = m_freeBytes;
    std::uint64_t const need = m_bytesToBurn;
    // A full DVD+R is refused as used up, while a full DVD+RW passes here and meets the size test
    // instead.
    bool const usedUp = Unusable(media) || (WriteOnce(media) && free == 0);
    bool const notDualLayer = !m_singleLayer && free != kDualLayerBytes;

    if (waiting) {
        // Tested first, because an empty drive also has 0 free bytes and would otherwise be
        // reported as too small.
        if (media == kMediaNone) return 0;
        if (usedUp) {
            m_statusText = DiscText(txt::kStatusUnusable);
            Eject();
            return 0;
        }
        // While waiting, the dual-layer test applies only once the user has retried; before that
        // only the size decides.
        if (m_retried && notDualLayer) {
            m_statusText = DiscText(txt::kAskDualLayer);
            Eject();
            return 0;
        }
        if (free < need) {
            m_statusText = DiscText(txt::kStatusTooSmall);
            Eject();
            return 0;
        }
        // No question when the drive confirms itself or the user has already agreed; a fresh yes
        // is remembered for later checks.
        if (m_selfConfirm || m_confirmed) return 1;
        if (Ask(txt::kAskConfirm)) {
            m_confirmed = true;
            return 1;
        }
        Eject();
        return 0;
    }

    // Outside the wait, the user may accept each shortcoming in turn: a yes to a missing or
    // used-up disc ends the check with 1 at once, while a yes on layer or size goes on to the next
    // test.
    if (media == kMediaNone) return askWhenEmpty && Ask(txt::kAskNoDisc) ? 1 : 0;
    if (usedUp) {
        if (Ask(txt::kAskUnusable)) return 1;
        m_statusText = DiscText(txt::kStatusUnusable);
        Eject();
        return 0;
    }
    if (notDualLayer && !Ask(txt::kAskDualLayer)) {
        Eject();
        return 0;
    }
    if (free < need && !Ask(txt::kAskTooSmall)) {
        m_statusText = DiscText(txt::kStatusTooSmall);
        Eject();
        return 0;
    }
    if (m_selfConfirm) return 1;
    if (Ask(txt::kAskConfirm)) {
        m_confirmed = true;
        return 1;
    }
    // A refusal withdraws an earlier yes, so the next check asks again.
    m_confirmed = false;
    Eject();
    return 0;
}

bool CROZUderWorker::FillDVDBurnParam(char const* volumeName)
{
    char source[kSlotBytes] = {};
    // The conversion fails when the path is longer than a slot, which ends the fill before the
    // block is touched.
    if (AutoToolsMacLocalToUTF8(m_source.c_str(), source, sizeof source) != 0) {
        std::fputs("\nthe burn source does not fit the parameter block.\n", stderr);
        return false;
    }
    std::string const volume = volumeName ? volumeName : "";
    std::string const destination = Destination();
    unsigned char* block = m_handler.Block();
    bool fits = true;
    unsigned long long bytes = 0;
    if (m_dstKind == kDestinationDisc && m_sourceIsImage) {
        Put32(block, kOffCommand, kCmdBurnImage);
        fits = PutText(block, kOffSlot1, source) && PutText(block, kOffSlot2, destination);
        Put32(block, kOffBurnWord1, kBurnWord1);
        Put32(block, kOffBurnWord2, 0);
        // If measuring fails, the size set by the caller stays in force.
        if (fits && AutoGetFileSize(source, &bytes) == 0) m_bytesToBurn = bytes;
    } else if (m_dstKind == kDestinationImage && IsInsideFolder(destination, m_source)) {
        // An image growing inside its own source folder would become part of what is being read.
        std::fputs("\nthe image cannot be written inside the folder it is made of.\n", stderr);
        return false;
    } else if (m_dstKind == kDestinationDisc || m_dstKind == kDestinationImage) {
        Put32(block, kOffCommand, m_dstKind == kDestinationDisc ? kCmdBurnFolder : kCmdMakeImage);
        // The source goes into two slots. The && chain stops at the first text that does not fit,
        // and the job is then refused.
        fits = PutText(block, kOffSlot1, source) && PutText(block, kOffSlot2, destination) &&
               PutText(block, kOffSlot3, source) && PutText(block, kOffSlot4, volume);
        if (fits && AutoGetPathSize(source, &bytes) == 0) m_bytesToBurn = bytes;
    } else {
        std::fputs("\nno burn job for this destination.\n", stderr);
        return false;
    }
    if (!fits) std::fputs("\na path of the burn job does not fit its slot of the parameter block.\n", stderr);
    // An empty destination, as after the chosen drive has vanished, also refuses the job.
    return fits && !destination.empty();
}

int CROZUderWorker::OpenProgressBurn(bool /*flag*/)
{
    return m_handler.OpenProgressBurn(m_dstKind, m_freeBytes, m_media, m_bytesToBurn);
}

bool CROZUderWorker::StartBurnProcess(char const* volumeName, std::string /*unused*/)
{
    if (IsBurning()) return false;
    // A wxThread can run only once, so an object that has been started is joined and replaced.
    if (!m_burnThread || m_burnThread->Started()) {
        if (m_burnThread) m_burnThread->Join();
        m_burnThread = std::make_unique<CDVDBurnThread>(this, m_window);
    }
    m_burnThread->SetVolumeName(volumeName);
    if (m_burnThread->Create() != wxTHREAD_NO_ERROR) return false;
    // Marked before Run, since a short job could end before a later mark and IsBurning relies on
    // it.
    m_burnThread->MarkStarted();
    if (m_burnThread->Run() != wxTHREAD_NO_ERROR) return false;
    return true;
}

void CROZUderWorker::EndBurnProcess()
{
    if (m_burnThread) m_burnThread->StopProcess();
}

bool CROZUderWorker::IsBurning() const
{
    // All conditions are needed: an object prepared by InitParam is not yet started, and one whose
    // Run failed is marked started but not alive.
    return m_burnThread && m_burnThread->Started() && !m_burnThread->Ended() && m_burnThread->IsAlive();
}

double CROZUderWorker::CalcGByteSize() const
{
    return DiscGByteSize(m_bytesToBurn);
}

wxString CROZUderWorker::FailureReason() const
{
    std::lock_guard<std::mutex> lock(m_failureLock);
    return m_failureReason.Clone();
}

void CROZUderWorker::SetFailureReason(wxString const& reason)
{
    std::lock_guard<std::mutex> lock(m_failureLock);
    m_failureReason = reason.Clone();
}
