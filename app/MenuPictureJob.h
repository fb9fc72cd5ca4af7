// Measuring the bytes of the menu page's held picture off the GUI thread: a worker thread draws the
// first page and runs the menu encoder on it (dvdSimpleProject::MenuHeldPictureBytes) in a project
// of its own, and the GUI thread takes the measure once it came.
//
// Threads: the constructor, Key, TakeMeasure and the destructor run on the GUI thread; the measure
// and `ready` run on the job's worker thread, which alone touches the project meanwhile.
#pragma once

#include "DetachableThread.h"
#include "dvdSimpleProject.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

class CMenuPictureJob
{
  public:
    // Starts measuring the menus of the project (its settings and its own titles set as a run
    // takes them; the template is loaded here); `key` names what the window set it up from.
    // `ready` is called once the measure ended, unless the job was stopped.
    CMenuPictureJob(std::unique_ptr<dvdSimpleProject> project, std::string key, std::function<void()> ready);
    // Stops the measure under way through the project's abort (which ends its encoder and fails
    // its reads) without waiting for it: the worker ends by itself, and frees the project then.
    ~CMenuPictureJob();
    CMenuPictureJob(CMenuPictureJob const&) = delete;
    CMenuPictureJob& operator=(CMenuPictureJob const&) = delete;

    std::string const& Key() const { return m_state->key; }
    // The measure once made (no key when it failed); nothing while it is under way or after it
    // was taken.
    std::optional<dvdSimpleProject::HeldPicture> TakeMeasure();

  private:
    // What the worker uses, shared with it: it may outlive the job.
    struct State {
        State(std::unique_ptr<dvdSimpleProject> p, std::string k, std::function<void()> r)
            : project(std::move(p)), key(std::move(k)), ready(std::move(r))
        {
        }
        std::unique_ptr<dvdSimpleProject> const project;
        std::string const key;
        std::function<void()> const ready;
        std::mutex lock; // measure
        std::optional<dvdSimpleProject::HeldPicture> measure;
    };
    std::shared_ptr<State> const m_state;
    CDetachableThread m_thread;
};
