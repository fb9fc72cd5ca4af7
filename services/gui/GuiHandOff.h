// The one road from other threads to a window: Post runs a call on the GUI thread, and Ask hands
// the GUI thread a question and waits for its answer or a stop. Copies share one hand-off, so a
// thread may keep its copy after the window is gone: once the window has closed the hand-off, its
// posts are dropped and its questions get nothing, and nothing touches the window again.
//
// Threads: Post, Ask and Stop from any thread (Ask never from the GUI thread, which would wait on
// itself); Answer, Asking and Close on the GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

class wxEvtHandler;

class CGuiHandOff
{
  public:
    // The calls run through the window's own queue, in order with the events posted to it. A
    // null window makes a hand-off that is closed from the start.
    explicit CGuiHandOff(wxEvtHandler* window);

    // Queues the call to the GUI thread; it is dropped when the hand-off is closed before it runs.
    void Post(std::function<void()> call) const;
    // Closes the hand-off: the queued and every later call is dropped and the questions are
    // stopped. The window closes it before it goes (in its destructor at the latest).
    void Close() const;
    bool IsOpen() const;

    // One question at a time (a second asker waits for the first to end). Runs deliver, which
    // hands the question to the GUI thread (a posted call or event whose handler answers it), then
    // waits until the GUI thread answers or the questions are stopped. The answer, or nothing
    // after a stop (also one that came before the question).
    std::optional<int> Ask(std::function<void()> const& deliver) const;
    // Whether a question waits for its answer (not answered, not stopped).
    bool Asking() const;
    // Answers the waiting question; false when none waits (it was stopped or already answered).
    bool Answer(int answer) const;
    // Stops the questions for good: the waiting one and every later one get nothing at once. The
    // posted calls still run.
    void Stop() const;

  private:
    struct State;
    std::shared_ptr<State> m_state;
};
