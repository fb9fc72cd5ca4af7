#include "ROZUderConfig.h"

#include "AutoTools.h"
#include "PrivateTemp.h"
#include "Settings.h"
#include "UserDirs.h"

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

std::string RecordLine(std::string const& name, struct stat const& st)
{
    return name + " " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
}

// Whether the root's record names a subfolder made by this program: with that identity, or with
// any when `identity` is null.
bool Recorded(std::string const& root, std::string const& name, struct stat const* identity)
{
    std::ifstream record(root + kMadeRecord);
    std::string const wanted = identity ? RecordLine(name, *identity) : name + " ";
    for (std::string line; std::getline(record, line);)
        if (identity ? line == wanted : line.rfind(wanted, 0) == 0) return true;
    return false;
}

// Makes root/name when no folder of that name is there, and records it as ours. What now holds a
// name this program made is made afresh when it cannot be used: a link is removed (never
// followed) and the folder made again; our folder that others may write gets its mode back.
// Anything else, and any failure, is left to the callers, which refuse what they cannot use.
// Nothing is made or removed in a root that only a privilege lets us write (root with another
// user's settings): its owner could not use or remove what we made.
void MakeSubfolder(std::string const& root, char const* name)
{
    std::string const path = root + "/" + name;
    struct stat st;
    bool const there = lstat(path.c_str(), &st) == 0;
    if (there && S_ISDIR(st.st_mode)) {
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && st.st_uid == geteuid() && Recorded(root, name, &st))
            chmod(path.c_str(), kFolderMode);
        return;
    }
    if (!MayMakeIn(root)) return;
    if (there && (!S_ISLNK(st.st_mode) || !Recorded(root, name, nullptr) || unlink(path.c_str()) != 0))
        return;
    if (mkdir(path.c_str(), kFolderMode) != 0) return;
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
    return Recorded(m_root, name, &st) && AutoRmDirectory(path.c_str()) == 0;
}
