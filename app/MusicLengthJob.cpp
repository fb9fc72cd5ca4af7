#include "MusicLengthJob.h"

namespace
{

// The job's stop flag as the reads ask it: 1 once set.
int StopIsSet(void* flag)
{
    return static_cast<std::atomic<bool> const*>(flag)->load() ? 1 : 0;
}

} // namespace

CMusicLengthJob::CMusicLengthJob(std::string path, std::string key, std::function<void()> ready)
    : m_path(std::move(path)), m_key(std::move(key)), m_ready(std::move(ready))
{
    m_thread = std::thread([this] {
        dvdSimpleProject::MusicLength length;
        length.Of(m_path.c_str(), StopIsSet, &m_stop);
        if (m_stop.load()) return;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_length = length;
        }
        if (m_ready) m_ready();
    });
}

CMusicLengthJob::~CMusicLengthJob()
{
    m_stop.store(true);
    m_thread.join();
}

std::optional<dvdSimpleProject::MusicLength> CMusicLengthJob::TakeLength()
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::optional<dvdSimpleProject::MusicLength> length;
    length.swap(m_length);
    return length;
}
