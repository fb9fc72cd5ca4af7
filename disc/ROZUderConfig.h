// The working folders of the DVD generation and the disc jobs: the temporary root chosen in the
// preferences, the DVD folder and the work folder below it. One instance, CROZUderConfig::g_config.
// Refreshed on the GUI thread only; every reader gets a copy.
#pragma once

#include <string>

class CROZUderConfig
{
  public:
    static CROZUderConfig g_config;

    // Refreshes the three folders from the setting `temp` (settings::Temp) and makes the missing
    // subfolders "temp" and "dvd" (mode 0700, one level each; a failure is left to the callers,
    // which test the folders). A subfolder this program made that became a link, or that others
    // may write, is made afresh. An empty or relative `temp` takes the per-user default work
    // folder, never the file-system root. Returns the root.
    std::string GetTempDirectory();
    std::string GetDvdDirectory() const { return m_dvd; } // root + "/dvd/", "" before a refresh
    std::string GetAvcDirectory() const { return m_avc; } // root + "/temp/", "" before a refresh

    // Writes `temp` and makes it the root without recomputing the subfolders.
    void SetTempDirectory(char const* root);
    void SetDvdDirectory(char const* folder) { m_dvd = folder ? folder : ""; }
    void SetAvcDirectory(char const* folder) { m_avc = folder ? folder : ""; }

    // The root for a stored `temp` value (no folder made): the value when it is absolute, else
    // the per-user default ($XDG_CACHE_HOME/palodrem, else ~/.cache/palodrem).
    static std::string RootFor(std::string const& stored);

    // Removes the subfolder ("temp" or "dvd") of the current root with everything in it, but only
    // when this program made it: a real folder (no link) whose identity the root's record of made
    // folders holds. Links inside are removed as links. True when it was removed.
    bool RemoveMadeFolder(std::string const& name);

  private:
    std::string m_root;
    std::string m_dvd;
    std::string m_avc;
};
