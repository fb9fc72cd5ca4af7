/*
 * Workers measure from copies of the titles' data and append to m_done as they finish, so results
 * come in order of completion, not of request. The GUI thread collects them in batches. The job's
 * reference on each title keeps the pointers in the results valid until the destructor.
 */
#include "TitleRatesJob.h"

#include <algorithm>

CTitleRatesJob::CTitleRatesJob(std::vector<Request> const& requests, Measure measure,
                               std::function<void()> ready, unsigned threads)
    : m_measure(std::move(measure)), m_ready(std::move(ready))
{
    for (Request const& request : requests) {
        request.title->AddRef();
        m_items.push_back(
            {request.title, request.framing, request.title->filePath.c_str(), request.title->avInfo});
    }
    // m_items is complete before the first thread starts and does not change afterwards, which is
    // why the workers read it without the lock.
    std::size_t const count = std::min<std::size_t>(std::max(threads, 1u), m_items.size());
    for (std::size_t i = 0; i < count; ++i)
        m_threads.emplace_back([this] { Work(); });
}

CTitleRatesJob::~CTitleRatesJob()
{
    m_cancelled.store(true);
    for (std::thread& thread : m_threads)
        thread.join();
    // Released only after the joins, when no worker can add another result for these titles.
    for (Item const& item : m_items)
        item.title->Release();
}

void CTitleRatesJob::Work()
{
    for (;;) {
        if (m_cancelled.load()) return;
        std::size_t const index = m_nextToMeasure.fetch_add(1);
        if (index >= m_items.size()) return;
        Item const& item = m_items[index];
        std::optional<TitleCodingRates> rates = m_measure(item.path, item.info, item.framing, m_cancelled);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_done.push_back({item.title, item.framing, rates});
        }
        if (m_ready) m_ready();
    }
}

std::vector<CTitleRatesJob::Result> CTitleRatesJob::TakeResults()
{
    std::vector<Result> results;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The swap leaves m_done empty, so no result is handed out twice, and the workers are held
        // up only briefly.
        results.swap(m_done);
    }
    m_taken += results.size();
    return results;
}
