// The working folders of the DVD generation and the disc jobs: the temporary root chosen in the
// preferences, the DVD folder and the work folder below it. One instance, CROZUderConfig::g_config.
// GUI thread only for refreshes; readers get copies.
#pragma once

#include <string>

class CROZUderConfig
{
  public:
    static CROZUderConfig g_config;

    // Refreshes the three folders from the preference `temp` of "DVDConfig" and makes the missing
    // subfolders "temp" and "dvd" (0700); returns the root. An empty or relative `temp` takes the
    // per-user default ($XDG_CACHE_HOME/palodrem, else ~/.cache/palodrem), made when missing.
    std::string GetTempDirectory();
    std::string GetDvdDirectory() const { return m_dvd; } // root + "/dvd/", "" before a refresh
    std::string GetAvcDirectory() const { return m_avc; } // root + "/temp/", "" before a refresh

    // The root for a stored `temp` value (no folders made).
    static std::string RootFor(std::string const& stored);

  private:
    std::string m_root;
    std::string m_dvd;
    std::string m_avc;
};
