/*
 * Runs the measure on a worker thread and passes its result through a state object that both
 * threads own. The worker stores the length under the lock, then calls `ready`; TakeLength empties
 * that slot.
 */
#include "MusicLengthJob.h"

namespace
{

std::atomic<CMusicLengthJob::StopCheckHook> g_stopCheckHook{nullptr};

// The job's stop flag as the reads ask it: 1 once set.
int StopIsSet(void* flag)
{
    if (CMusicLengthJob::StopCheckHook const hook = g_stopCheckHook.load()) hook();
    return static_cast<std::atomic<bool> const*>(flag)->load() ? 1 : 0;
}

} // namespace

CMusicLengthJob::CMusicLengthJob(std::string path, std::string key, std::function<void()> ready)
    : m_state(std::make_shared<State>(std::move(path), std::move(key), std::move(ready))),
      m_thread([state = m_state] {
          dvdSimpleProject::MusicLength length;
          length.Of(state->path.c_str(), StopIsSet, &state->stop);
          // A stop makes the reads fail early, so the length may be incomplete and is not stored.
          if (state->stop.load()) return;
          {
              std::lock_guard<std::mutex> hold(state->lock);
              state->length = length;
          }
          // The lock is released by now, so `ready` may lead straight to TakeLength without a
          // deadlock.
          if (state->ready) state->ready();
      })
{
}

CMusicLengthJob::~CMusicLengthJob()
{
    m_state->stop.store(true);
}

std::optional<dvdSimpleProject::MusicLength> CMusicLengthJob::TakeLength()
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    std::optional<dvdSimpleProject::MusicLength> length;
    length.swap(m_state->length);
    return length;
}

void CMusicLengthJob::SetStopCheckHook(StopCheckHook hook)
{
    g_stopCheckHook.store(hook);
}
