#include "GuiHandOff.h"

#include <wx/event.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

struct CGuiHandOff::State {
    explicit State(wxEvtHandler* w) : window(w), open(w != nullptr), stopped(w == nullptr) {}

    wxEvtHandler* const window;
    std::mutex lock;                 // open (written), stopped, asking, answer
    std::atomic<bool> open;          // read without the lock by the queued calls
    bool stopped;                    // the questions get nothing
    bool asking = false;             // a question waits
    std::optional<int> answer;       // of the waiting question
    std::condition_variable changed; // answer or stopped
    std::mutex askLock;              // one question at a time
};

CGuiHandOff::CGuiHandOff(wxEvtHandler* window) : m_state(std::make_shared<State>(window)) {}

void CGuiHandOff::Post(std::function<void()> call) const
{
    // Queued under the lock, so that no call reaches the window once Close has returned.
    std::lock_guard<std::mutex> hold(m_state->lock);
    if (!m_state->open) return;
    m_state->window->CallAfter([state = m_state, call = std::move(call)] {
        if (state->open) call();
    });
}

void CGuiHandOff::Close() const
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    m_state->open = false;
    m_state->stopped = true;
    m_state->changed.notify_all();
}

bool CGuiHandOff::IsOpen() const
{
    return m_state->open;
}

std::optional<int> CGuiHandOff::Ask(std::function<void()> const& deliver) const
{
    State& state = *m_state;
    std::lock_guard<std::mutex> one(state.askLock);
    {
        std::lock_guard<std::mutex> hold(state.lock);
        if (state.stopped) return std::nullopt;
        state.asking = true;
        state.answer.reset();
    }
    deliver();
    std::unique_lock<std::mutex> hold(state.lock);
    state.changed.wait(hold, [&] { return state.answer.has_value() || state.stopped; });
    state.asking = false;
    return std::exchange(state.answer, std::nullopt); // an answer given before a stop counts
}

bool CGuiHandOff::Asking() const
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    return m_state->asking && !m_state->stopped && !m_state->answer;
}

bool CGuiHandOff::Answer(int answer) const
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    if (!m_state->asking || m_state->stopped || m_state->answer) return false;
    m_state->answer = answer;
    m_state->changed.notify_all();
    return true;
}

void CGuiHandOff::Stop() const
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    m_state->stopped = true;
    m_state->changed.notify_all();
}
