#include "FolderConfig.h"

#include "AppPref.h"

#include <cstdlib>
#include <sys/stat.h>

CROZUderConfig CROZUderConfig::g_config;

namespace
{

constexpr mode_t kFolderMode = 0700;
constexpr char kCacheName[] = "palodrem";

// Makes the folder when nothing of that name exists; a failure is left to the callers, which
// test the folders before they use them.
void MakeFolder(std::string const& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) mkdir(path.c_str(), kFolderMode);
}

} // namespace

std::string CROZUderConfig::RootFor(std::string const& stored)
{
    if (!stored.empty() && stored[0] == '/') return stored;
    char const* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') return std::string(cache) + "/" + kCacheName;
    char const* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "") + "/.cache/" + kCacheName;
}

std::string CROZUderConfig::GetTempDirectory()
{
    wxString stored = g_pref ? g_pref->GetString("temp", "DVDConfig", "") : wxString();
    m_root = RootFor(std::string(stored.utf8_str()));
    if (stored.empty() || stored[0] != '/') {
        // The per-user default and the cache folder above it.
        MakeFolder(m_root.substr(0, m_root.rfind('/')));
        MakeFolder(m_root);
    }
    MakeFolder(m_root + "/temp");
    MakeFolder(m_root + "/dvd");
    m_dvd = m_root + "/dvd/";
    m_avc = m_root + "/temp/";
    return m_root;
}
