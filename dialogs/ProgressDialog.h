// The modal window of one run: starts the generation thread, shows the engine's stages and the
// two gauges, puts the engine's questions to the user, makes sure a blank disc is in the drive,
// shows the final burn or image job, offers a further disc after a burn, and cancels. While it
// exists the disc-job worker reports to it.
//
// Threads: every handler, the timers and painting run on the GUI thread. The sink operations are
// called from the generation thread and the tools' reader threads: the progress ones queue their
// update to the GUI thread (applied in call order, never blocking the caller), the questions block
// their caller until the GUI thread has answered or the run is stopped. Both go through the
// dialog's hand-off (HandOff), as does the generation thread's disc request.
#pragma once

#include "GuiHandOff.h"
#include "dvdGenProgress.h"

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <chrono>
#include <memory>
#include <vector>

class CDVDGenerateThread;
class CROZUderWorker;
class VeskGauge;
class dvdSimpleProject;
class wxButton;
class wxCusterEvent;
class wxStaticText;

enum {
    ID_PROGRESS_DIALOG = 10091,
    ID_PROGRESS_NEXTDISC = 10092,
    ID_PROGRESS_EXIT = 10093,
    ID_PROGRESS_TIMER = 10094,
    ID_PROGRESS_FAILTIMER = 10095,
};

// The timer of the animation and the clock, and the delay of the failure picture.
inline constexpr int kProgressTickMs = 200;
inline constexpr int kAnimationFrames = 4;
inline constexpr int kFailPictureDelayMs = 1000;
// Job percents at which the step label shows the first and the last stage text.
inline constexpr int kFirstStagePercent = 1;
inline constexpr int kLastStageAbove = 97;

// The elapsed-time text "%02d:%02d:%02d" (hours not limited to two digits).
wxString ProgressClockText(int seconds);

class CProgressDialog : public wxDialog
{
  public:
    // Binds the worker to the dialog.
    CProgressDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos, wxSize const& size,
                    long style, CROZUderWorker* worker);
    // Removes the made work folders when `deletetemp` is "1", waits for the generation thread.
    ~CProgressDialog() override;

    // Stores the project, starts the clock and the generation thread. The caller then shows the
    // dialog modally; the loop ends with wxID_CANCEL only.
    void SetProject(dvdSimpleProject* project);
    // The main window's close: 0 while nothing runs or when the user declines to stop; 1 when the
    // run was stopped (the binding and the modal loop are left as they are).
    int ForceClose();
    // Stops the run (the further-disc burn, or the generation thread) and the clock, as Cancel
    // does once the user said yes. The close has begun: the run's question on screen is ended as
    // cancelled, and no question of the run shows any more (one still on its way is answered as
    // cancelled).
    void StopRun();

    // The sink's operations (any thread).
    void SetTaskInfo(char const* text);
    void SetTotalPos(int percent);
    void SetCurrentTaskInfo(char const* text);
    void SetCurrentPos(int percent);
    // kAnswerYes or kAnswerNo (also after a stop).
    int ShowMsgBoxYesNo(char const* text);
    // kAnswerRetry, kAnswerIgnore or kAnswerCancel (also after a stop).
    int ShowMsgBoxRetryIgnoreCancel(char const* text);

    // The failure state (GUI thread); a reason given stays in the step label (whole in its
    // tip). RequestFail queues it from any thread, with a message box of the reason when one is
    // given.
    void OnFail(wxString const& reason = wxString());
    void RequestFail(wxString const& reason = wxString());
    // Posts the disc request to the GUI thread (any thread); its handler answers the hand-off's
    // question with DISC_READY or DISC_GIVEN_UP.
    void WaitDialog();
    // Answers every pending and later question (the engine's and the disc request) with no /
    // cancel / given up: the run is being stopped.
    void CancelQuestions();
    // The road of the run's threads to the dialog: its posts and its one question at a time.
    CGuiHandOff const& HandOff() const { return m_handOff; }

    IdvdGenerateSink* Sink() { return m_sink.get(); }
    dvdSimpleProject* Project() const { return m_project; }
    CDVDGenerateThread* Thread() const { return m_thread.get(); }

    // What the window shows, for its tests.
    VeskGauge* CurrentGauge() const { return m_gauge; }
    VeskGauge* TotalGauge() const { return m_gauge1; }
    wxStaticText* StepLabel() const { return m_step; }
    wxStaticText* TaskLabel() const { return m_task; }
    wxStaticText* MessageLabel() const { return m_msg; }
    wxStaticText* TimeLabel() const { return m_time; }
    wxButton* NextDiscButton() const { return m_next; }
    wxButton* ExitButton() const { return m_exit; }
    bool Working() const { return m_working != 0; }
    bool ShowsSuccess() const { return m_success != 0; }
    bool ShowsFailure() const { return m_failure != 0; }
    bool TimerRunning() const { return m_timer.IsRunning(); }

    // Handlers.
    void OnPaint(wxPaintEvent& event);
    void OnProcMsgBurn(wxCusterEvent& event);
    void OnProcMsgGenerateError(wxCusterEvent& event);
    void OnProcMsgWaitDialog(wxCusterEvent& event);
    void OnNextDisk(wxCommandEvent& event);
    void OnCloseDialog(wxCommandEvent& event);
    void OnCloseEvent(wxCloseEvent& event);
    void SetPlayTime(wxTimerEvent& event);
    void OnFailShown(wxTimerEvent& event);

  private:
    void Init_Contorl();
    // The clock: starts it at 0 with the timer, and shows the whole seconds since then when they
    // changed (always with `force`). The seconds are measured, never counted from the ticks: a
    // busy or held GUI thread gets late ticks and loses some, and the time shown would fall behind.
    void StartClock();
    void ShowClock(bool force = false);
    // The clock's last time and the timer stop: a run ended (done or failed).
    void StopClock();
    void OnCancel();
    void NextDisc();
    // Starts the job again on the same destination: the next-disc action once it has a disc.
    void StartAgain();
    void BindParent();
    // The calling thread waits for the GUI thread's answer to the question (kind 0 or 1); none
    // after a stop.
    int Ask(char const* text, int kind, int none);
    // The stop question of Cancel and of the main window's close; the run's questions that come
    // while it is open wait for its answer, and show after a no.
    bool ConfirmStop();
    // Whether a question of the run (its event) may show now: false once the close has begun, and
    // while the stop question is open (the event is then kept for after it).
    bool QuestionMayShow(wxCusterEvent const& event);
    // Shows the run's question box, which the close ends as cancelled.
    int ShowQuestion(wxDialog& box);

    std::unique_ptr<CDVDGenerateThread> m_thread;
    VeskGauge* m_gauge = nullptr;  // current step
    VeskGauge* m_gauge1 = nullptr; // whole run
    wxStaticText* m_step = nullptr;
    wxStaticText* m_task = nullptr;
    wxStaticText* m_msg = nullptr;
    wxStaticText* m_time = nullptr;
    wxButton* m_next = nullptr;
    wxButton* m_exit = nullptr;
    CROZUderWorker* m_worker;
    int m_working = 0;
    wxTimer m_timer;
    wxTimer m_failTimer;
    wxString m_firstStage, m_mainStage, m_lastStage;
    wxString m_timePrefix;
    int m_seconds = 0;
    wxBitmap m_frames[kAnimationFrames];
    wxBitmap m_okPicture, m_noPicture;
    int m_frame = 0;
    wxPoint m_animationPos;
    wxPoint m_resultPos;
    int m_success = 0;
    int m_failure = 0;
    int m_nextDiscMode = 0;
    std::chrono::steady_clock::time_point m_clockStart;

    std::unique_ptr<tSimpleGeSink<CProgressDialog>> m_sink;
    dvdSimpleProject* m_project = nullptr;
    CGuiHandOff m_handOff{this}; // closed once the dialog is closing
    bool m_closing = false;      // the run was stopped, or the dialog is closing: no question shows
    bool m_confirmingStop = false;
    std::vector<std::unique_ptr<wxEvent>> m_heldQuestions; // came while the stop question was open
    wxDialog* m_question = nullptr;                        // the run's question box on screen

    wxDECLARE_EVENT_TABLE();
};
