// Measuring the coding rates of titles again off the GUI thread, for the framing each one is now
// to be converted with: a few worker threads measure at the same time, and the GUI thread takes
// the results as they come.
//
// Threads: the constructor, TakeResults, Finished and the destructor run on the GUI thread; the
// measure and `ready` run on the job's worker threads.
#pragma once

#include "TitleFile.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CTitleRatesJob
{
  public:
    struct Request {
        TitleFile* title;     // the job holds a reference on it while it lives
        TitleFraming framing; // to be measured for
    };
    struct Result {
        TitleFile* title; // valid while the job lives
        TitleFraming framing;
        std::optional<TitleCodingRates> rates; // nothing when they could not be measured
    };
    // The rates of the file (path and media information as the title records them) framed so, or
    // nothing. Must be safe to call from several threads at once and end soon once `stop` is set.
    using Measure = std::function<std::optional<TitleCodingRates>(
        std::string const& path, av_info_s const& info, TitleFraming const& framing,
        std::atomic<bool> const& stop)>;

    // Starts measuring on up to `threads` worker threads; `ready` is called after each measure.
    CTitleRatesJob(std::vector<Request> const& requests, Measure measure, std::function<void()> ready,
                   unsigned threads);
    // Stops the measures under way, waits for the worker threads and gives the references back.
    ~CTitleRatesJob();
    CTitleRatesJob(CTitleRatesJob const&) = delete;
    CTitleRatesJob& operator=(CTitleRatesJob const&) = delete;

    // The results that came since the last call, in the order they came.
    std::vector<Result> TakeResults();
    // Every result has been taken.
    bool Finished() const { return m_taken >= m_items.size(); }

  private:
    // What a worker reads: copied on the GUI thread, so that no worker touches a title.
    struct Item {
        TitleFile* title;
        TitleFraming framing;
        std::string path;
        av_info_s info;
    };
    void Work();

    std::vector<Item> m_items;
    Measure const m_measure;
    std::function<void()> const m_ready;
    std::atomic<std::size_t> m_nextToMeasure{0};
    std::atomic<bool> m_cancelled{false};
    std::size_t m_taken = 0; // GUI thread
    std::mutex m_lock;       // m_done
    std::vector<Result> m_done;
    std::vector<std::thread> m_threads;
};
