/*
 * Worker threads claim paths through one atomic counter and put each result into the slot with the
 * path's own index, so they may finish in any order. The GUI thread empties the slots strictly
 * from the front, which restores the order of the paths. A title belongs to its slot until
 * TakeNext hands it on or Cancel releases it.
 */
#include "TitleOpenJob.h"

#include "TitleFile.h"
#include "TitleRules.h"
#include "av2picture/av2picture.h"

#include <algorithm>

CTitleOpenJob::CTitleOpenJob(std::vector<std::string> paths, Opener opener, wxSize thumbnailSize,
                             std::function<void()> ready, unsigned threads)
    : m_paths(std::move(paths)), m_opener(std::move(opener)), m_thumbnailSize(thumbnailSize),
      m_ready(std::move(ready)), m_slots(m_paths.size())
{
    // Zero threads count as one, and there are never more workers than paths: 8 threads for 3
    // paths start 3, and an empty list starts none.
    unsigned count = std::min<std::size_t>(std::max(threads, 1u), m_paths.size());
    for (unsigned i = 0; i < count; ++i)
        m_threads.emplace_back([this] { Work(); });
}

CTitleOpenJob::~CTitleOpenJob()
{
    Cancel();
}

void CTitleOpenJob::Work()
{
    for (;;) {
        if (m_cancelled.load()) return;
        // The atomic step gives each index to one worker only; a worker that draws an index past
        // the end is finished.
        std::size_t index = m_nextToOpen.fetch_add(1);
        if (index >= m_paths.size()) return;
        std::string reason;
        TitleFile* title = m_opener(m_paths[index], m_cancelled, reason);
        wxImage thumbnail;
        // The image list takes only pictures of exactly its size; the picture keeps the shape it
        // is shown in.
        if (title && title->GetThumbnail() && title->GetThumbnail()->IsOk()) {
            double shownWidth = 0, shownHeight = 0;
            av_display_size(&title->avInfo, &shownWidth, &shownHeight);
            thumbnail = TitleFitPicture(*title->GetThumbnail(), shownWidth, shownHeight, m_thumbnailSize);
        }
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_slots[index].title = title;
            m_slots[index].reason = std::move(reason);
            // The picture's reference count is not atomic: hand it over entirely under the lock.
            m_slots[index].thumbnail = thumbnail;
            thumbnail = wxImage();
            m_slots[index].done = true;
        }
        // Called after the lock is released, so a TakeNext that it sets off does not have to wait
        // for this worker.
        if (m_ready) m_ready();
    }
}

bool CTitleOpenJob::TakeNext(std::size_t& index, TitleFile*& title, wxImage& thumbnail, std::string& reason)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // A finished slot waits behind an unfinished one: if path 1 is done before path 0, this
    // returns false until path 0 is done too.
    if (m_nextToTake >= m_slots.size() || !m_slots[m_nextToTake].done) return false;
    Slot& slot = m_slots[m_nextToTake];
    index = m_nextToTake++;
    title = slot.title;
    thumbnail = slot.thumbnail;
    reason = std::move(slot.reason);
    slot.title = nullptr;
    slot.thumbnail = wxImage();
    return true;
}

void CTitleOpenJob::Cancel()
{
    m_cancelled.store(true);
    // Join before taking the lock: a worker needs it to store its last result, so holding it here
    // would deadlock. A second call finds no joinable thread and nothing left to release.
    for (std::thread& thread : m_threads)
        if (thread.joinable()) thread.join();
    std::lock_guard<std::mutex> hold(m_lock);
    for (std::size_t i = m_nextToTake; i < m_slots.size(); ++i) {
        if (m_slots[i].title) m_slots[i].title->Release();
        m_slots[i].title = nullptr;
    }
    // From here on TakeNext returns false and Finished returns true.
    m_nextToTake = m_slots.size();
}
