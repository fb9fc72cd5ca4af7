#include "ROZUderConfig.h"

#include "AutoTools.h"
#include "PrivateTemp.h"
#include "Settings.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CROZUderConfig CROZUderConfig::g_config;

namespace
{

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kRecordMode = 0600;
constexpr char kWorkName[] = "temp";
constexpr char kDvdName[] = "dvd";
// In the root: one line "NAME DEVICE INODE" for each subfolder this program made.
constexpr char kMadeRecord[] = "/.palodrem-made";

bool IsFolder(std::string const& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string RecordLine(std::string const& name, struct stat const& st)
{
    return name + " " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
}

// Makes root/name when no folder of that name is there, and records it as ours. Any failure is
// left to the callers.
void MakeSubfolder(std::string const& root, char const* name)
{
    std::string const path = root + "/" + name;
    if (IsFolder(path) || mkdir(path.c_str(), kFolderMode) != 0) return;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    std::string const record = root + kMadeRecord;
    int const fd = open(record.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, kRecordMode);
    if (fd < 0) return;
    std::string const line = RecordLine(name, st) + "\n";
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        std::fputs("\ncannot record a made work folder.\n", stderr);
    }
    close(fd);
}

} // namespace

std::string CROZUderConfig::RootFor(std::string const& stored)
{
    if (!stored.empty() && stored[0] == '/') return stored;
    return GetDefaultWorkDir();
}

std::string CROZUderConfig::GetTempDirectory()
{
    m_root = RootFor(settings::Temp().utf8_string());
    if (!m_root.empty()) {
        MakeSubfolder(m_root, kWorkName);
        MakeSubfolder(m_root, kDvdName);
    }
    // Without any root (no home folder) the subfolders stay empty rather than "/dvd/".
    m_dvd = m_root.empty() ? std::string() : m_root + "/" + kDvdName + "/";
    m_avc = m_root.empty() ? std::string() : m_root + "/" + kWorkName + "/";
    return m_root;
}

void CROZUderConfig::SetTempDirectory(char const* root)
{
    m_root = root ? root : "";
    settings::SetTemp(wxString::FromUTF8(m_root.c_str()));
}

bool CROZUderConfig::RemoveMadeFolder(std::string const& name)
{
    if (m_root.empty() || (name != kWorkName && name != kDvdName)) return false;
    std::string const path = m_root + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::ifstream record(m_root + kMadeRecord);
    std::string const wanted = RecordLine(name, st);
    bool ours = false;
    for (std::string line; std::getline(record, line);)
        ours = ours || line == wanted;
    return ours && AutoRmDirectory(path.c_str()) == 0;
}
