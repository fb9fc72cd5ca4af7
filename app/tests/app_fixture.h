// A private copy of the built bundle's data for the window tests, and start-up over it.
#pragma once

#include "testsupport.h"

#include <chrono>
#include <string>

// How soon a quit signal ends the program by its own quit, before the last resort would end it
// after five quiet seconds: the program's own time (testsupport::signal_and_time_end), which a
// busy machine's run queue does not stretch. Under a sanitizer its instrumented code and the leak
// check at the exit take their share of that time. The wait for the end is far longer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::chrono::milliseconds kQuitWithin{3000};
#else
inline constexpr std::chrono::milliseconds kQuitWithin{1000};
#endif
inline constexpr std::chrono::seconds kQuitWaitLimit{60};

class CMainDialog;

class AppBundle
{
  public:
    // Copies Contents/Resources of the built bundle; its config.ini (the shipped defaults) gets
    // language=`language`. The home and the desktop's per-user folders are inside root(), a new
    // folder whose name begins with `prefix`.
    explicit AppBundle(std::string const& language = "English", std::string const& prefix = "palodrem-test");
    std::string exePath() const { return m_dir.path() + "/Palodrem.app/Contents/MacOS/Palodrem"; }
    std::string resources() const { return m_dir.path() + "/Palodrem.app/Contents/Resources"; }
    std::string shipped() const { return resources() + "/config.ini"; }
    // The user's settings, made from shipped() at the first start.
    std::string config() const { return m_dir.path() + "/config/palodrem/config.ini"; }
    std::string const& root() const { return m_dir.path(); }

    // Start-up's services over this bundle (the globals are made again), then the main window,
    // waited for until the work after its first paint has run, unless finished is false.
    CMainDialog* Start(bool finished = true);
    // Links the built bundle's program `name` (a tool or the disc engine) into this bundle.
    void LinkTool(std::string const& name) const;

  private:
    testsupport::TempDir m_dir;
};

// The value of key in section of an INI file ("" when missing).
std::string IniValue(std::string const& file, std::string const& section, std::string const& key);
