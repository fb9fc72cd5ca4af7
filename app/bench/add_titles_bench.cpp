// Adds the clips named on the command line as titles of the main window, the way the add
// commands do, and prints how long the add took and the longest time the window's event loop did
// not run meanwhile (scripts/bench-add-titles.sh).
//   add_titles_bench BUNDLE_PROGRAM CLIP...
#include "App.h"
#include "MainDialog.h"

#include <wx/app.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdio>

namespace
{

constexpr int kTickMs = 10; // the event loop's pulse while the add runs

using Clock = std::chrono::steady_clock;

class BenchApp : public wxApp
{
  public:
    bool OnInit() override
    {
        if (argc < 3) {
            std::fprintf(stderr, "usage: add_titles_bench BUNDLE_PROGRAM CLIP...\n");
            return false;
        }
        app_StartServices(argv[1].fn_str());
        m_window = ShowMainDialog();
        for (int i = 2; i < argc; ++i)
            m_paths.Add(argv[i]);
        CallAfter([this] { Start(); });
        return true;
    }

  private:
    void Start()
    {
        m_start = m_lastTick = Clock::now();
        m_window->StartAddingTitles(m_paths);
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_timer.Start(kTickMs);
    }
    void Tick()
    {
        Clock::time_point now = Clock::now();
        m_longestStall = std::max(m_longestStall, now - m_lastTick);
        m_lastTick = now;
        if (m_window->IsAddingTitles()) return;
        m_timer.Stop();
        auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
        std::printf("titles added: %zu of %zu\n", m_window->GetTitleRows().size(), m_paths.size());
        std::printf("add time: %.3f s\n", ms(now - m_start) / 1000);
        std::printf("longest event-loop stall: %.0f ms\n", ms(m_longestStall));
        std::fflush(stdout);
        m_window->Destroy();
    }

    CMainDialog* m_window = nullptr;
    wxArrayString m_paths;
    wxTimer m_timer;
    Clock::time_point m_start, m_lastTick;
    Clock::duration m_longestStall{};
};

} // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new BenchApp);
    return wxEntry(argc, argv);
}
