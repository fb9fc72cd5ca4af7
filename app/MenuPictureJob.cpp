#include "MenuPictureJob.h"

CMenuPictureJob::CMenuPictureJob(std::unique_ptr<dvdSimpleProject> project, std::string key,
                                 std::function<void()> ready)
    : m_project(std::move(project)), m_key(std::move(key)), m_ready(std::move(ready))
{
    m_thread = std::thread([this] {
        m_project->LoadMenu_selfdef();
        m_project->MenuHeldPictureBytes();
        if (m_project->IsAborted()) return;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_measure = m_project->MenuHeldPicture();
        }
        if (m_ready) m_ready();
    });
}

CMenuPictureJob::~CMenuPictureJob()
{
    m_project->m_abort.store(1);
    m_thread.join();
}

std::optional<dvdSimpleProject::HeldPicture> CMenuPictureJob::TakeMeasure()
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::optional<dvdSimpleProject::HeldPicture> measure;
    measure.swap(m_measure);
    return measure;
}
