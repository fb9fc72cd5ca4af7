// Progress bookkeeping of a run and the run's clean-up.
#include "dvdSimpleProject.h"
#include "dvdRunFolders.h"
#include "dvdWorkFiles.h"
#include "Heartbeat.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

int capped(int percent)
{
    return percent > kFullPercent ? kFullPercent : percent;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool hasDvdExtension(char const* ext)
{
    return strcmp(ext, "IFO") == 0 || strcmp(ext, "BUP") == 0 || strcmp(ext, "VOB") == 0;
}

// VIDEO_TS.IFO/BUP/VOB and VTS_nn_n.IFO/BUP/VOB, the files the authoring tool writes.
bool isDvdVideoFile(char const* name)
{
    std::string_view const view(name);
    if (view.starts_with("VIDEO_TS.")) return hasDvdExtension(name + 9);
    if (!view.starts_with("VTS_")) return false;
    char const* p = name + 4;
    if (!isDigit(p[0]) || !isDigit(p[1]) || p[2] != '_') return false;
    p += 3;
    if (!isDigit(*p)) return false;
    while (isDigit(*p))
        ++p;
    return *p == '.' && hasDvdExtension(p + 1);
}

// Opens a folder; -1 for an empty path, a missing folder or anything else.
int openFolder(char const* path)
{
    if (!path || !*path) return -1;
    return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

std::vector<std::string> namesIn(int folderFd)
{
    std::vector<std::string> names;
    int listFd = dup(folderFd);
    if (listFd < 0) return names;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return names;
    }
    while (dirent* entry = readdir(dir))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

// Removes the folder's entry and, when it is a folder, everything in it, following no link.
void removeTree(int folderFd, char const* name)
{
    int inner = openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) {
        unlinkat(folderFd, name, 0);
        heartbeat_Beat();
        return;
    }
    for (std::string const& each : namesIn(inner))
        removeTree(inner, each.c_str());
    close(inner);
    unlinkat(folderFd, name, AT_REMOVEDIR);
    heartbeat_Beat();
}

// Removes the entries directly in the folder whose names are wanted, whatever they are (links are
// removed, never followed), except folders: only the tools' private folders go, with their
// contents. The names are taken before the first removal, so each entry is removed at most once.
template <class Wanted> void removeFilesIn(int folderFd, Wanted&& wanted)
{
    for (std::string const& name : namesIn(folderFd)) {
        if (!wanted(name.c_str())) continue;
        struct stat st;
        if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(st.st_mode)) {
            unlinkat(folderFd, name.c_str(), 0);
            heartbeat_Beat();
        } else if (workfiles::IsToolFolder(name.c_str()))
            removeTree(folderFd, name.c_str());
    }
}

// Removes what the path names unless it is a folder; a link is removed, never followed.
void removeFile(char const* path)
{
    struct stat st;
    if (path && *path && lstat(path, &st) == 0 && !S_ISDIR(st.st_mode)) unlink(path);
}

} // namespace

void CGenProgress::progress(int percent, CGenProgress* relay)
{
    if (!relay || !relay->project) return;
    int value = static_cast<int>(((percent + relay->base) * relay->scale) / 100.0);
    if (value == relay->last) return;
    relay->last = value;
    relay->project->subProgress(value);
}

void CKeptProgress::progress(int percent, CGenProgress* relay)
{
    auto* kept = static_cast<CKeptProgress*>(relay);
    if (!kept || !kept->target) return;
    int value = static_cast<int>(((percent + kept->base) * kept->scale) / 100.0);
    if (value == kept->last) return;
    kept->last = value;
    kept->target->Set(value);
}

void dvdSimpleProject::SetBurnPercent(int burnPercent)
{
    // A share outside 0 to 100 would make the other weights negative or over the whole.
    int burn = std::clamp(burnPercent, 0, kFullPercent);
    int rest = kFullPercent - burn;
    m_burnWeight = burn;
    m_authorWeight = rest * 20 / 70;
    m_menuWeight = rest * 5 / 70;
    m_convertWeight = rest * 45 / 70;
}

int dvdSimpleProject::valueAt(int taskPercent) const
{
    return static_cast<int>(m_doneWeight + m_taskWeight * static_cast<double>(taskPercent) / 100.0);
}

void dvdSimpleProject::ResetProgress()
{
    m_totalPos = m_taskPos = m_taskWeight = m_subTaskWeight = m_doneWeight = m_subTaskBase = 0;
}

void dvdSimpleProject::newTask(int weight, int /*unused*/, char const* text)
{
    m_taskPos = 0;
    m_subTaskBase = 0;
    m_subTaskWeight = 0;
    m_doneWeight += m_taskWeight;
    m_taskWeight = weight;
    m_totalPos = capped(m_doneWeight);
    if (!m_sink) return;
    m_sink->SetTaskInfo(Text(text));
    m_sink->SetTotalPos(m_totalPos);
    m_sink->SetCurrentPos(0);
}

void dvdSimpleProject::newSubTask(int weight, char const* text)
{
    m_subTaskBase += m_subTaskWeight;
    m_subTaskWeight = weight;
    m_taskPos = capped(m_subTaskBase);
    m_totalPos = std::max(m_totalPos, capped(valueAt(m_taskPos)));
    if (!m_sink) return;
    m_sink->SetCurrentTaskInfo(Text(text));
    m_sink->SetTotalPos(m_totalPos);
    m_sink->SetCurrentPos(m_taskPos);
}

void dvdSimpleProject::subProgress(int percent)
{
    m_taskPos = capped(m_subTaskBase + (percent * m_subTaskWeight) / 100);
    int previous = m_totalPos;
    m_totalPos = std::max(m_totalPos, capped(valueAt(m_taskPos)));
    if (!m_sink) return;
    if (m_totalPos != previous) m_sink->SetTotalPos(m_totalPos);
    m_sink->SetCurrentPos(m_taskPos);
}

void dvdSimpleProject::taskProgress(int percent)
{
    m_taskPos = capped(percent);
    m_totalPos = capped(valueAt(m_taskPos));
    if (!m_sink) return;
    m_sink->SetTotalPos(m_totalPos);
    m_sink->SetCurrentPos(m_taskPos);
}

void dvdSimpleProject::allTaskEnd()
{
    m_taskPos = kFullPercent;
    m_totalPos = m_menuWeight + m_convertWeight + m_authorWeight;
    if (!m_sink) return;
    m_sink->SetTotalPos(m_totalPos);
    m_sink->SetCurrentPos(kFullPercent);
}

int dvdSimpleProject::GetTotalPos()
{
    m_totalPos = capped(valueAt(m_taskPos));
    return 0;
}

void dvdSimpleProject::AddToDeleteFile(char const* path)
{
    if (path && *path) m_deleteList.emplace_back(path);
}

void dvdSimpleProject::DeleteToDeleteFile()
{
    for (std::string const& path : m_deleteList)
        removeFile(path.c_str());
    m_deleteList.clear();
}

void dvdSimpleProject::DeleteTempFiles()
{
    int folderFd = openFolder(m_tempFolder.c_str());
    if (folderFd < 0) return;
    removeFilesIn(folderFd, workfiles::IsWorkFile);
    close(folderFd);
}

bool dvdSimpleProject::CleanStaleWorkFolder(char const* folder)
{
    if (!RunFolderProblem(folder).empty()) return false;
    RunFolderLock lock(folder);
    if (!lock.Held()) return false;
    int folderFd = openFolder(folder);
    if (folderFd < 0) return false;
    removeFilesIn(folderFd, workfiles::IsWorkFile);
    close(folderFd);
    return true;
}

bool dvdSimpleProject::DeleteDvdFiles(char const* folder)
{
    int folderFd = openFolder(folder);
    if (folderFd < 0) return false;
    int videoTsFd = openat(folderFd, "VIDEO_TS", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The run makes VIDEO_TS: anything else under that name (a link above all) goes, and so does
    // what a killed authoring tool left in its private folder.
    removeFilesIn(folderFd, [videoTsFd](char const* name) {
        return (videoTsFd < 0 && strcmp(name, "VIDEO_TS") == 0) || workfiles::IsToolFolder(name);
    });
    close(folderFd);
    if (videoTsFd < 0) return true;
    removeFilesIn(videoTsFd, isDvdVideoFile);
    close(videoTsFd);
    return true;
}

void dvdSimpleProject::DropTitle(int titleNumber)
{
    if (std::find(m_droppedTitles.begin(), m_droppedTitles.end(), titleNumber) == m_droppedTitles.end())
        m_droppedTitles.push_back(titleNumber);
    if (titleNumber >= 0 && static_cast<size_t>(titleNumber) < m_titles.size())
        m_titles[static_cast<size_t>(titleNumber)]->converted = 0;

    auto dropped = [titleNumber](std::unique_ptr<TitleVideoAudioFile> const& piece) {
        return piece->titleNumber == titleNumber;
    };
    for (auto const& piece : m_convertedFiles) {
        if (!dropped(piece)) continue;
        removeFile(piece->videoFilePath.c_str());
        if (!piece->noAudio) removeFile(piece->audioFilePath.c_str());
        removeFile(piece->vobFilePath.c_str());
    }
    m_convertedFiles.erase(std::remove_if(m_convertedFiles.begin(), m_convertedFiles.end(), dropped),
                           m_convertedFiles.end());

    // Also what a failed conversion of the title left behind.
    if (titleNumber < 0) return;
    int folderFd = openFolder(m_tempFolder.c_str());
    if (folderFd < 0) return;
    removeFilesIn(folderFd,
                  [titleNumber](char const* name) { return workfiles::IsTitleFile(name, titleNumber); });
    close(folderFd);
}
