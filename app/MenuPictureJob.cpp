/*
 * Runs the menu measure on a worker thread. Job and worker share one State, and the finished
 * measure passes through it under a lock; an abort seen between the steps ends the worker without
 * a result or a call to `ready`.
 */
#include "MenuPictureJob.h"

CMenuPictureJob::CMenuPictureJob(std::unique_ptr<dvdSimpleProject> project, std::string key,
                                 std::function<void()> ready)
    : m_state(std::make_shared<State>(std::move(project), std::move(key), std::move(ready))),
      m_thread([state = m_state] {
          dvdSimpleProject& project = *state->project;
          project.LoadMenu_selfdef();
          if (project.IsAborted()) return;
          project.MenuHeldPictureBytes();
          if (project.IsAborted()) return;
          {
              std::lock_guard<std::mutex> hold(state->lock);
              state->measure = project.MenuHeldPicture();
          }
          // Called after the lock is released, so a TakeMeasure set off by it can lock again.
          if (state->ready) state->ready();
      })
{
}

CMenuPictureJob::~CMenuPictureJob()
{
    m_state->project->m_abort.store(1);
}

std::optional<dvdSimpleProject::HeldPicture> CMenuPictureJob::TakeMeasure()
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    std::optional<dvdSimpleProject::HeldPicture> measure;
    measure.swap(m_state->measure);
    return measure;
}
