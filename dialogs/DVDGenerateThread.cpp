/*
 * Builds the DVD folder on a joinable thread, then hands a disc or image run to the disc-job
 * worker; a folder run ends with a posted completion event instead. Entry and StopThread share the
 * atomic stop flag: Entry checks it before it reports a failure or starts a job, so a stopped run
 * ends quietly.
 */
#include "DVDGenerateThread.h"

#include "AutoTools.h"
#include "BurnProgress.h"
#include "BurnThreads.h"
#include "CusterEvent.h"
#include "ProgressDialog.h"
#include "ROZUderConfig.h"
#include "ROZUderWorker.h"
#include "dvdSimpleProject.h"

#include <optional>

CDVDGenerateThread::CDVDGenerateThread(CProgressDialog* dialog, CROZUderWorker* worker)
    : wxThread(wxTHREAD_JOINABLE), m_dialog(dialog), m_worker(worker)
{
    Create();
}

wxThread::ExitCode CDVDGenerateThread::Entry()
{
    dvdSimpleProject* project = m_dialog->Project();
    std::uint32_t const kind = m_worker->DestinationKind();
    bool const folder = kind == kDestinationFolder;
    // A folder run has no burn after it and reserves 0 percent; the others reserve 30.
    project->SetBurnPercent(folder ? 0 : kBurnSharePercent);
    m_burnStarted.store(0);
    int const result = project->Generate(m_dialog->Sink(), nullptr);
    if (result != 0) {
        if (!Stopped()) m_dialog->RequestFail(wxString::FromUTF8(project->FailureReason()));
        return 0;
    }
    if (folder) {
        vesk_PostCusterEvent(m_dialog, CUSTER_BURN_PROGRESS, kBurnDone);
        return 0;
    }
    m_worker->m_source = project->m_dvdFolder.c_str();
    if (kind == kDestinationDisc) {
        unsigned long long bytes = 0;
        // A failed size reading counts as 0 bytes and does not end the run.
        if (AutoGetPathSize(CROZUderConfig::g_config.GetDvdDirectory().c_str(), &bytes) != 0) bytes = 0;
        m_worker->m_bytesToBurn = bytes;
        if (!WaitForDisc()) {
            if (!Stopped()) m_dialog->RequestFail();
            return 0;
        }
        m_burnStarted.store(1);
    }
    // A stop that came after the generation ended starts no job.
    if (!Stopped()) m_worker->StartBurnProcess(project->m_volumeName.c_str(), project->m_dvdFolder.c_str());
    return 0;
}

bool CDVDGenerateThread::WaitForDisc()
{
    // An empty answer differs from DISC_READY, so a cancelled question counts as no disc.
    std::optional<int> const answer = m_dialog->HandOff().Ask([this] { m_dialog->WaitDialog(); });
    return answer == DISC_READY && !Stopped();
}

void CDVDGenerateThread::StopThread()
{
    // The flag goes first, so that the thread, woken by the cancelled question, already sees the
    // stop.
    m_stop.store(1);
    m_dialog->CancelQuestions();
    if (dvdSimpleProject* project = m_dialog->Project()) project->Abort();
    m_worker->EndBurnProcess();
    Wait(wxTHREAD_WAIT_BLOCK);
    // The thread may have started a job just before it saw the stop.
    m_worker->EndBurnProcess();
}
