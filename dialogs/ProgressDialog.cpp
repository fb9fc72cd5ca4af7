/*
 * Shows a disc or image job from its start to success, failure or cancel. SetProject starts the
 * clock and the generating thread; the job's texts, percentages and questions come in through the
 * sink methods and reach the controls by way of m_handOff. Burn reports arrive as events in
 * OnProcMsgBurn, which moves the gauges, offers a retry or ends the run. A repeat goes through
 * StartAgain, which drives the worker directly without a new thread. m_working decides whether
 * closing asks first, and m_closing makes late events fall away.
 */
#include "ProgressDialog.h"

#include "CusterEvent.h"
#include "DVDGenerateThread.h"
#include "DialogSkin.h"
#include "DiscTexts.h"
#include "BurnProgress.h"
#include "GaugeStep.h"
#include "MessageBox.h"
#include "ROZUderConfig.h"
#include "ROZUderWorker.h"
#include "RetryIgnoreCancelDialog.h"
#include "Settings.h"
#include "VeskGauge.h"
#include "dvdSimpleProject.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/stattext.h>

namespace
{

wxString const kSection = "PROGRESSDLG";
constexpr int kButtonHeight = 20;    // the buttons' height is fixed
constexpr int kDefaultFontSize = 85; // points x 7
constexpr int kQuestionYesNo = 0;
constexpr int kQuestionRetryIgnoreCancel = 1;
constexpr char kWorkerName[] = "gui.out";
wxColour const kCardEdge(199, 209, 222);
constexpr int kCardRadius = 8;  // pixels
constexpr int kCardMargin = 12; // pixels around the texts and gauges

// Built from kSection, so it has to stay below it: objects of one source file are constructed in
// the order they are written.
DialogSkin const kSkin(kSection);

wxRect SkinRect(wxString const& stem, bool button = false)
{
    wxRect r = kSkin.Rect(stem);
    if (button) r.height = kButtonHeight;
    return r;
}

// A missing file gives an invalid bitmap; the painting code tests IsOk before it draws one.
wxBitmap SkinPicture(char const* name)
{
    wxString const path = DialogSkin::Picture(wxString("/") + name);
    wxBitmap picture;
    if (wxFileExists(path)) picture.LoadFile(path, wxBITMAP_TYPE_PNG);
    return picture;
}

wxString FromEngine(char const* text)
{
    return text ? wxString::FromUTF8(text) : wxString();
}

} // namespace

wxString ProgressClockText(int seconds)
{
    return wxString::Format("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// clang-format off
wxBEGIN_EVENT_TABLE(CProgressDialog, wxDialog)
    EVT_PAINT(CProgressDialog::OnPaint)
    EVT_CUSTEREVENT(CUSTER_BURN_PROGRESS, CProgressDialog::OnProcMsgBurn)
    EVT_CUSTEREVENT(CUSTER_GENERATE_QUESTION, CProgressDialog::OnProcMsgGenerateError)
    EVT_CUSTEREVENT(CUSTER_NEED_BLANK_DISC, CProgressDialog::OnProcMsgWaitDialog)
    EVT_BUTTON(ID_PROGRESS_NEXTDISC, CProgressDialog::OnNextDisk)
    EVT_BUTTON(ID_PROGRESS_EXIT, CProgressDialog::OnCloseDialog)
    EVT_CLOSE(CProgressDialog::OnCloseEvent)
    EVT_TIMER(ID_PROGRESS_TIMER, CProgressDialog::SetPlayTime)
    EVT_TIMER(ID_PROGRESS_FAILTIMER, CProgressDialog::OnFailShown)
wxEND_EVENT_TABLE()
    // clang-format on

    CProgressDialog::CProgressDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                                     wxSize const& size, long style, CROZUderWorker* worker)
    : m_worker(worker), m_timer(this, ID_PROGRESS_TIMER), m_failTimer(this, ID_PROGRESS_FAILTIMER),
      m_sink(std::make_unique<tSimpleGeSink<CProgressDialog>>(this))
{
    m_animationPos = wxPoint(kSkin.Int("BurnPic_Left", 0), kSkin.Int("BurnPic_Top", 0));
    m_resultPos = wxPoint(kSkin.Int("EndPic_Left", 0), kSkin.Int("EndPic_Top", 0));
    // wxAutoBufferedPaintDC in OnPaint requires this style, since OnPaint fills the whole
    // background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, title, pos, size, style);
    Init_Contorl();
    // Comes last, when the controls that the worker's reports change exist. The worker must not be
    // null: Init_Contorl has already asked it for its destination.
    m_worker->InitParam(this, kWorkerName);
}

void CProgressDialog::Init_Contorl()
{
    SetClientSize(kSkin.Int("ProgressDlgW", 0), kSkin.Int("ProgressDlgH", 0));
    Centre();
    SetBackgroundColour(DialogSkin::BodyColour()); // the animation frames are drawn on it
    wxFont const body = kSkin.Font("BurnDialog_", kDefaultFontSize);
    wxFont const heading = kSkin.Font("BurnDialog_Title_", kDefaultFontSize);
    // Without wxST_NO_AUTORESIZE each SetLabel would resize the control to its new text and lose
    // the skin's rectangle; a text too long for it is shortened in the middle.
    auto label = [&](wxString const& stem, wxString const& text, wxFont const& font) {
        wxRect const r = SkinRect(stem);
        auto* control = new wxStaticText(this, wxID_ANY, text, r.GetPosition(), r.GetSize(),
                                         wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
        control->SetFont(font);
        return control;
    };
    // m_gauge shows the current step and m_gauge1 the whole job; both run to kFullPercent.
    wxRect r = SkinRect("Gauage");
    m_gauge = new VeskGauge(this, wxID_ANY, kFullPercent, r.GetPosition(), r.GetSize(), wxGA_HORIZONTAL);
    r = SkinRect("Gauage1");
    m_gauge1 = new VeskGauge(this, wxID_ANY, kFullPercent, r.GetPosition(), r.GetSize(), wxGA_HORIZONTAL);
    m_step = label("StaticText_Proogress", "", body);
    m_task = label("StaticText_Proogress1", " ", body);
    m_time = label("StaticText_Time", DiscText(txt::kProgressTime), body);
    m_msg = label("StaticText_Msg", DiscText(txt::kProgressWorking), heading);
    r = SkinRect("NextDisc", true);
    m_next = new wxButton(this, ID_PROGRESS_NEXTDISC, DiscText(txt::kProgressNextDisc), r.GetPosition(),
                          r.GetSize());
    // Stays disabled until OnProcMsgBurn sees a disc finished.
    m_next->Disable();
    r = SkinRect("Exit", true);
    m_exit =
        new wxButton(this, ID_PROGRESS_EXIT, DiscText(txt::kProgressCancel), r.GetPosition(), r.GetSize());

    // Set before the job starts, so closing the window asks for confirmation from the beginning.
    m_working = 1;
    switch (m_worker->DestinationKind()) {
    case kDestinationDisc:
        m_firstStage = DiscText(txt::kProgressBurnFirst);
        m_mainStage = DiscText(txt::kProgressBurnMain);
        m_lastStage = DiscText(txt::kProgressBurnLast);
        break;
    case kDestinationImage:
        m_firstStage = m_mainStage = m_lastStage = DiscText(txt::kProgressImageStage);
        break;
    default:
        break;
    }
    m_timePrefix = DiscText(txt::kProgressTime);
    m_seconds = 0;
    char const* const frames[kAnimationFrames] = {"copynow_1.png", "copynow_2.png", "copynow_3.png",
                                                  "copynow_4.png"};
    for (int i = 0; i < kAnimationFrames; ++i)
        m_frames[i] = SkinPicture(frames[i]);
    m_okPicture = SkinPicture("ok.png");
    m_noPicture = SkinPicture("no.png");
}

CProgressDialog::~CProgressDialog()
{
    m_handOff.Close();
    m_timer.Stop();
    m_failTimer.Stop();
    if (settings::DeleteTemp()) {
        CROZUderConfig::g_config.GetTempDirectory();
        CROZUderConfig::g_config.RemoveMadeFolder("temp");
        CROZUderConfig::g_config.RemoveMadeFolder("dvd");
    }
    // The thread was given this window and must not outlive it. Wait is called even when the
    // thread has already ended, so it is over before the members are destroyed.
    if (m_thread) {
        if (m_thread->IsAlive()) m_thread->StopThread();
        m_thread->Wait();
    }
}

void CProgressDialog::SetProject(dvdSimpleProject* project)
{
    // Only the pointer is kept, and StartAgain reads the volume name and folder through it, so the
    // project must live as long as a repeat is possible.
    m_project = project;
    StartClock();
    m_thread = std::make_unique<CDVDGenerateThread>(this, m_worker);
    m_thread->Run();
}

// ---- The sink ----

void CProgressDialog::SetTaskInfo(char const* text)
{
    // The text is converted before posting, so the lambda holds its own string and does not depend
    // on the caller's pointer staying valid.
    m_handOff.Post([this, label = FromEngine(text)] { m_task->SetLabel(label); });
}

void CProgressDialog::SetTotalPos(int percent)
{
    m_handOff.Post([this, percent] { m_gauge1->SetValue(percent); });
}

void CProgressDialog::SetCurrentTaskInfo(char const* text)
{
    m_handOff.Post([this, label = FromEngine(text)] { m_step->SetLabel(label); });
}

void CProgressDialog::SetCurrentPos(int percent)
{
    m_handOff.Post([this, percent] { m_gauge->SetValue(percent); });
}

// Posts the question to the window and returns what OnProcMsgGenerateError answers. When the run
// is stopped there is no answer and the caller gets none, which its two callers set to no or
// cancel.
int CProgressDialog::Ask(char const* text, int kind, int none)
{
    wxString const question = FromEngine(text);
    return m_handOff.Ask([&] { vesk_PostCusterEvent(this, CUSTER_GENERATE_QUESTION, kind, question); })
        .value_or(none);
}

int CProgressDialog::ShowMsgBoxYesNo(char const* text)
{
    return Ask(text, kQuestionYesNo, kAnswerNo);
}

int CProgressDialog::ShowMsgBoxRetryIgnoreCancel(char const* text)
{
    return Ask(text, kQuestionRetryIgnoreCancel, kAnswerCancel);
}

void CProgressDialog::CancelQuestions()
{
    m_handOff.Stop();
}

// Decides whether a question may open a box now. While the stop confirmation is open the event is
// cloned and kept, because the original is gone after its handler returns; ConfirmStop queues the
// clones again if the user lets the run go on.
bool CProgressDialog::QuestionMayShow(wxCusterEvent const& event)
{
    if (m_closing) return false;
    if (m_confirmingStop) {
        m_heldQuestions.emplace_back(event.Clone());
        return false;
    }
    return true;
}

int CProgressDialog::ShowQuestion(wxDialog& box)
{
    // Boxes can nest, as a modal box still handles events. If B opens over A, m_question is B
    // until it ends and then A again, so StopRun ends the innermost one and no pointer to a
    // finished box remains.
    wxDialog* const outer = m_question;
    m_question = &box;
    int const result = box.ShowModal();
    m_question = outer;
    return result;
}

void CProgressDialog::OnProcMsgGenerateError(wxCusterEvent& event)
{
    // Once the run is stopped no question waits: its asker goes on with no / cancel.
    if (!m_handOff.Asking() || !QuestionMayShow(event)) return;
    int answer = -1; // an unknown kind: counts as no / cancel
    if (event.GetInt() == kQuestionYesNo) {
        CMessageBox box(this, vesk_MessageBoxText(event.GetString()), vesk_MessageBoxCaption(""), wxYES_NO);
        // A box ended by StopRun returns wxID_CANCEL and so falls on the no side here.
        answer = ShowQuestion(box) == wxID_YES ? kAnswerYes : kAnswerNo;
    } else if (event.GetInt() == kQuestionRetryIgnoreCancel) {
        CRetryIgnoreCancelDialog dialog(this, wxID_ANY, "", wxPoint(20, 20), wxSize(50, 50),
                                        wxDEFAULT_DIALOG_STYLE, event.GetString());
        int const result = ShowQuestion(dialog);
        // The dialog's ignore and retry codes are themselves the answers; every other result, such
        // as closing the box, becomes cancel.
        answer = result == RIC_IGNORE || result == RIC_RETRY ? result : kAnswerCancel;
    }
    m_handOff.Answer(answer); // nothing when the run was stopped meanwhile
}

// ---- The disc ----

void CProgressDialog::WaitDialog()
{
    // Only posts the event; the outcome, DISC_READY or DISC_GIVEN_UP, goes back through m_handOff.
    vesk_PostCusterEvent(this, CUSTER_NEED_BLANK_DISC);
}

void CProgressDialog::OnProcMsgWaitDialog(wxCusterEvent& event)
{
    if (!m_thread || m_thread->Stopped() || !m_handOff.Asking() || !QuestionMayShow(event)) return;
    // The waiting dialog opens only when the refresh does not return 1.
    bool const ready = m_worker->RefreshDVDDstAsyn(true, true) == 1 || m_worker->CreateWaitDialog(true);
    m_handOff.Answer(ready ? DISC_READY : DISC_GIVEN_UP);
}

// The event's number carries the state: below 0 the job failed, up to kFullPercent it is progress,
// and above that the job is done.
void CProgressDialog::OnProcMsgBurn(wxCusterEvent& event)
{
    int const p = event.GetInt();
    if (m_closing) return; // a stopped job's last report
    // Only a failure is held back during the stop confirmation, because it opens a box of its own;
    // progress and completion still go through.
    if (p < 0 && !QuestionMayShow(event)) return;
    if (m_next->IsEnabled()) m_next->Disable();
    if (!m_working) {
        m_gauge->SetValue(kFullPercent);
        m_gauge1->SetValue(kFullPercent);
        m_timer.Stop();
        return;
    }
    m_task->SetLabel(m_mainStage);
    m_step->SetLabel(p == kFirstStagePercent ? m_firstStage
                     : p > kLastStageAbove   ? m_lastStage
                                             : m_mainStage);
    if (p < 0) {
        // An image file needs no other disc: its job is tried again as it was.
        bool const image = m_worker->DestinationKind() == kDestinationImage;
        wxString const reason = m_worker->FailureReason();
        wxString const question = DiscText(image ? txt::kAskRetryImage : txt::kAskRetryBurn) +
                                  (reason.empty() ? wxString() : "\\n" + reason);
        if (vesk_ShowMessageBox(this, question, "", wxYES_NO) != wxID_YES)
            OnFail(reason);
        else if (image)
            StartAgain();
        else
            NextDisc();
        return;
    }
    if (p <= kFullPercent) {
        // The new values depend on what the gauges show now and on whether this is a repeated job.
        GaugeValues const after =
            GaugeStep(p, {m_gauge->GetValue(), m_gauge1->GetValue()}, m_nextDiscMode != 0);
        m_gauge->SetValue(after.current);
        m_gauge1->SetValue(after.total);
        return;
    }
    m_gauge->SetValue(kFullPercent);
    m_gauge1->SetValue(kFullPercent);
    m_failure = 0;
    m_success = 1;
    // Another copy is offered for a disc only, not for an image file.
    if (m_worker->DestinationKind() == kDestinationDisc) m_next->Enable();
    m_msg->SetLabel(DiscText(txt::kProgressDone));
    // From here the exit button closes without asking, because OnCancel confirms only while
    // m_working is set.
    m_working = 0;
    StopClock();
    m_exit->SetLabel(DiscText(txt::kFinish));
    m_step->SetLabel(DiscText(txt::kProgressStepDone));
    m_task->SetLabel(DiscText(txt::kProgressTaskDone));
    Refresh();
}

void CProgressDialog::OnNextDisk(wxCommandEvent&)
{
    NextDisc();
}

void CProgressDialog::NextDisc()
{
    // Makes sure of a disc before the burn is repeated. If the user gives up, m_working is cleared
    // first so that OnCancel closes the window without asking whether to stop.
    if (m_worker->RefreshDVDDstAsyn(true, true) != 1 && !m_worker->CreateWaitDialog(true)) {
        m_working = 0;
        OnCancel();
        return;
    }
    StartAgain();
}

void CProgressDialog::StartAgain()
{
    m_next->Disable();
    StartClock();
    m_gauge->SetValue(0);
    m_gauge1->SetValue(0);
    // Tells StopRun to end the job through the worker from now on, since this burn does not belong
    // to m_thread.
    m_nextDiscMode = 1;
    m_working = 1;
    m_msg->SetLabel(m_mainStage);
    m_exit->SetLabel(DiscText(txt::kProgressCancel));
    m_worker->StartBurnProcess(m_project ? m_project->m_volumeName.c_str() : "",
                               m_project ? m_project->m_dvdFolder.c_str() : "");
}

// ---- Failure and the clock ----

void CProgressDialog::RequestFail(wxString const& reason)
{
    // m_closing is tested when the lambda runs, not when it is posted, because the window may
    // begin to close in between. OnFail comes before the box, so the run already counts as ended
    // while the box is open.
    m_handOff.Post([this, reason] {
        if (m_closing) return;
        OnFail();
        if (!reason.empty()) vesk_ShowMessageBox(this, reason, "", wxOK);
    });
}

void CProgressDialog::OnFail(wxString const& reason)
{
    m_msg->SetLabel(DiscText(txt::kProgressFailed));
    if (!reason.empty()) {
        wxString line = reason;
        // The label gets the reason on one line; the tooltip keeps the line breaks and the full
        // text.
        line.Replace("\n", " ");
        m_step->SetLabel(line);
        m_step->SetToolTip(reason);
    }
    m_working = 0;
    StopClock();
    // The failure picture and the close label follow in OnFailShown after this delay, while
    // m_working is already 0.
    m_failTimer.StartOnce(kFailPictureDelayMs);
}

void CProgressDialog::OnFailShown(wxTimerEvent&)
{
    m_success = 0;
    m_failure = 1;
    m_next->Disable();
    m_exit->SetLabel(DiscText(txt::kProgressClose));
    Refresh();
}

void CProgressDialog::StartClock()
{
    // A steady clock keeps the elapsed time right when the system time is changed during a run.
    m_clockStart = std::chrono::steady_clock::now();
    m_seconds = 0;
    m_timer.Start(kProgressTickMs);
}

void CProgressDialog::ShowClock(bool force)
{
    auto const elapsed = std::chrono::steady_clock::now() - m_clockStart;
    int const seconds = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    // The timer may tick several times a second, but the label is written only when the second
    // changes, or when forced.
    if (seconds == m_seconds && !force) return;
    m_seconds = seconds;
    m_time->SetLabel(m_timePrefix + ProgressClockText(m_seconds));
    wxString const shown = m_time->GetLabel();
    // Takes the prefix back from the label by cutting at its last blank. The clock text has none,
    // so "Elapsed: 00:01:05" gives "Elapsed: " again for the next second.
    int const blank = shown.Find(' ', true);
    m_timePrefix = (blank == wxNOT_FOUND ? wxString() : shown.Left(blank)) + " ";
}

void CProgressDialog::StopClock()
{
    // Forced, so a run shorter than a second still shows 00:00:00. With the timer already stopped,
    // a second call leaves the final time as it is.
    if (m_timer.IsRunning()) ShowClock(true);
    m_timer.Stop();
}

void CProgressDialog::SetPlayTime(wxTimerEvent&)
{
    ShowClock();
    // m_frame runs 1, 2, 3, 4, 1 and OnPaint draws the picture at m_frame - 1; 0 means that no
    // tick has come yet.
    if (m_frame >= kAnimationFrames) m_frame = 0;
    ++m_frame;
    if (m_frames[0].IsOk()) RefreshRect(wxRect(m_animationPos, m_frames[0].GetSize()));
}

void CProgressDialog::OnPaint(wxPaintEvent&)
{
    // Drawn from back to front: background, card, then animation or result picture. Buffering
    // keeps the repaint at each tick from flickering.
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    // A white card behind the texts and gauges.
    wxRect card = m_msg->GetRect().Union(m_time->GetRect()).Union(m_gauge->GetRect()).Inflate(kCardMargin);
    dc.SetPen(wxPen(kCardEdge));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRoundedRectangle(card, kCardRadius);
    // The frame drawn last by the clock, while the run works.
    if (m_working && m_frame > 0 && m_frames[m_frame - 1].IsOk())
        dc.DrawBitmap(m_frames[m_frame - 1], m_animationPos, false);
    if (m_success && m_okPicture.IsOk())
        dc.DrawBitmap(m_okPicture, m_resultPos, true);
    else if (m_failure && m_noPicture.IsOk())
        dc.DrawBitmap(m_noPicture, m_resultPos, true);
}

// ---- Cancel ----

void CProgressDialog::BindParent()
{
    // From now on the worker reports to the parent window, as this one is about to go.
    m_worker->InitParam(GetParent(), kWorkerName);
}

void CProgressDialog::StopRun()
{
    // Set before the open box is ended, so that events handled while it unwinds find the window
    // closing and open no new question.
    m_closing = true;
    m_heldQuestions.clear(); // their askers get nothing from the stop
    CancelQuestions();
    if (m_question && m_question->IsModal()) m_question->EndModal(wxID_CANCEL);
    // A repeated job runs in the worker alone; the first one belongs to the thread.
    if (m_nextDiscMode)
        m_worker->EndBurnProcess();
    else if (m_thread)
        m_thread->StopThread();
    m_timer.Stop();
}

bool CProgressDialog::ConfirmStop()
{
    bool const burning = m_thread && m_thread->BurnStarted();
    // The message box still handles events, so this flag keeps a second close from asking again
    // and makes QuestionMayShow hold new questions.
    m_confirmingStop = true;
    bool const yes = vesk_ShowMessageBox(this, DiscText(burning ? txt::kAskStopBurn : txt::kAskStopCreating),
                                         "", wxYES_NO) == wxID_YES;
    m_confirmingStop = false;
    if (yes) {
        StopRun();
    } else {
        // The run goes on, so the held questions return to the event queue; release hands each one
        // over to it.
        for (std::unique_ptr<wxEvent>& question : m_heldQuestions)
            QueueEvent(question.release());
        m_heldQuestions.clear();
    }
    return yes;
}

void CProgressDialog::OnCancel()
{
    // Does nothing while the confirmation is already open or when the user declines it; a finished
    // or failed run skips the question.
    if (m_confirmingStop || (m_working && !ConfirmStop())) return;
    m_closing = true;
    m_handOff.Close();
    BindParent();
    if (IsModal()) EndModal(wxID_CANCEL);
}

void CProgressDialog::OnCloseDialog(wxCommandEvent&)
{
    OnCancel();
}

void CProgressDialog::OnCloseEvent(wxCloseEvent& event)
{
    // Vetoing tells whoever called Close that the window stays for now; OnCancel then decides
    // whether the modal loop ends.
    if (event.CanVeto()) event.Veto();
    OnCancel();
}

int CProgressDialog::ForceClose()
{
    // Gives 1 only when a working run was stopped with the user's consent. 0 covers a refusal, a
    // confirmation already open and a run that is over. The dialog itself is not ended here.
    if (!m_working || m_confirmingStop) return 0;
    return ConfirmStop() ? 1 : 0;
}
