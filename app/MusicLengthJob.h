// Measuring the menu music's length off the GUI thread: a worker thread counts the file's sound
// packets (dvdSimpleProject::MusicLength), and the GUI thread takes the length once it came.
//
// Threads: the constructor, Key, TakeLength and the destructor run on the GUI thread; the measure
// and `ready` run on the job's worker thread.
#pragma once

#include "dvdSimpleProject.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class CMusicLengthJob
{
  public:
    // Starts measuring the file, whose MusicLength::KeyOf is `key` now; `ready` is called once the
    // measure ended, unless the job was stopped.
    CMusicLengthJob(std::string path, std::string key, std::function<void()> ready);
    // Stops the measure under way (its next read fails) and waits for the worker thread.
    ~CMusicLengthJob();
    CMusicLengthJob(CMusicLengthJob const&) = delete;
    CMusicLengthJob& operator=(CMusicLengthJob const&) = delete;

    // The file as it was when the job started.
    std::string const& Key() const { return m_key; }
    // The length once measured, its key naming the file as it was read (empty when it was no
    // regular file by then); nothing while the measure is under way or after it was taken.
    std::optional<dvdSimpleProject::MusicLength> TakeLength();

  private:
    std::string const m_path, m_key;
    std::function<void()> const m_ready;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock; // m_length
    std::optional<dvdSimpleProject::MusicLength> m_length;
    std::thread m_thread;
};
