// Measuring the menu music's length off the GUI thread: a worker thread counts the file's sound
// packets (dvdSimpleProject::MusicLength), and the GUI thread takes the length once it came.
//
// Threads: the constructor, Key, TakeLength and the destructor run on the GUI thread; the measure
// and `ready` run on the job's worker thread.
#pragma once

#include "DetachableThread.h"
#include "dvdSimpleProject.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

class CMusicLengthJob
{
  public:
    // Starts measuring the file, whose MusicLength::KeyOf is `key` now; `ready` is called once the
    // measure ended, unless the job was stopped.
    CMusicLengthJob(std::string path, std::string key, std::function<void()> ready);
    // Stops the measure under way (its next read fails) without waiting for it: the worker ends
    // by itself.
    ~CMusicLengthJob();
    CMusicLengthJob(CMusicLengthJob const&) = delete;
    CMusicLengthJob& operator=(CMusicLengthJob const&) = delete;

    // The file as it was when the job started.
    std::string const& Key() const { return m_state->key; }
    // The length once measured, its key naming the file as it was read (empty when it was no
    // regular file by then); nothing while the measure is under way or after it was taken.
    std::optional<dvdSimpleProject::MusicLength> TakeLength();

    // For the tests: called on the worker each time the measure asks whether to stop (null: none).
    using StopCheckHook = void (*)();
    static void SetStopCheckHook(StopCheckHook hook);

  private:
    // What the worker uses, shared with it: it may outlive the job.
    struct State {
        State(std::string p, std::string k, std::function<void()> r)
            : path(std::move(p)), key(std::move(k)), ready(std::move(r))
        {
        }
        std::string const path, key;
        std::function<void()> const ready;
        std::atomic<bool> stop{false};
        std::mutex lock; // length
        std::optional<dvdSimpleProject::MusicLength> length;
    };
    std::shared_ptr<State> const m_state;
    CDetachableThread m_thread;
};
