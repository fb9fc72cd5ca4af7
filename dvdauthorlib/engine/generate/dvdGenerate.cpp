// The generation run: titles, menus, the authoring description and the authoring tool.
#include "dvdSimpleProject.h"

#include "AutoTools.h"
#include "TextIds.h"
#include "ToolWrappers.h"
#include "dvdAuthorXml.h"
#include "dvdEngineLog.h"
#include "dvdEngineText.h"
#include "dvdRunFolders.h"
#include "dvdWorkFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Results of a run.
constexpr int kGenerateNoTitles = -1;
constexpr int kGenerateMenusFailed = -17;
constexpr int kGenerateTitlesFailed = -18;
constexpr int kGenerateAuthoringFailed = -20;
constexpr int kGenerateAborted = -23;

constexpr unsigned int kBytesPerMiBShift = 20;

// Frees the trees of the description on every way out of the run.
struct DescriptionTrees {
    xmlnode_t* root = nullptr;
    xmlnode_t* titles = nullptr;
    xmlnode_t* menus = nullptr;
    ~DescriptionTrees()
    {
        // AuthorXmlAssemble copies titles and menus into the root, so the three trees stay
        // separate and each is freed once here. A tree that was not built yet is null and skipped.
        for (xmlnode_t* tree : {menus, titles, root})
            if (tree) xmlnode_free(tree);
    }
};

} // namespace

// Wraps GenerateRun with the claim on the run's folders and the clean-up after a failure. The
// locks are held in a local, so they outlive both the run and CleanUpFailedRun.
int dvdSimpleProject::Generate(IdvdGenerateSink* sink, void* reserved)
{
    m_authoringStarted = false;
    m_videoTsBefore = false;
    m_audioTsBefore = false;
    m_noRoomFailure.store(0);
    m_runFailure.clear();
    std::vector<std::unique_ptr<RunFolderLock>> locks;
    if (!m_titles.empty())
        if (int const refused = ClaimRunFolders(locks)) return refused; // nothing of the run exists yet
    int const result = GenerateRun(sink, reserved);
    // A run without titles has claimed no folders, so its result is left out: the clean-up deletes
    // files and may only touch claimed folders.
    if (result != 0 && result != kGenerateNoTitles) CleanUpFailedRun();
    return result;
}

void dvdSimpleProject::CleanUpFailedRun()
{
    DeleteTempFiles();
    if (!m_authoringStarted) return; // the DVD folder still holds what was there before the run
    // The files go first, since rmdir refuses a folder that still holds something. A folder that
    // was there before the run stays, even when it ends up empty.
    DeleteDvdFiles(m_dvdFolder.c_str());
    // Each only when empty.
    if (!m_videoTsBefore) rmdir((std::string(m_dvdFolder.c_str()) + "/VIDEO_TS").c_str());
    if (!m_audioTsBefore) rmdir((std::string(m_dvdFolder.c_str()) + "/AUDIO_TS").c_str());
}

int dvdSimpleProject::GenerateRun(IdvdGenerateSink* sink, void* /*reserved*/)
{
    if (m_menuOn) LoadMenu_selfdef();

    m_sink = sink;
    clearHelper();
    m_authorSizeMiB = 0;
    m_authorBytes = 0;
    m_deleteList.clear();

    // The rate is kept as a fraction because NTSC's 30000/1001, about 29.97 frames a second, has
    // no exact decimal value.
    if (m_videoFormat == VIDEO_FORMAT_NTSC) {
        m_frameRateNum = 30000;
        m_frameRateDen = 1001;
    } else {
        m_frameRateNum = 25;
        m_frameRateDen = 1;
    }
    m_abort.store(0, std::memory_order_relaxed);

    if (m_titles.empty()) return kGenerateNoTitles;

    // The titles' chapter lists are written here already: they settle the jumppad.
    for (TitleFile* title : m_titles)
        SetChapterDurationInTitle(title, m_chapterMinutes);
    m_jumppad = ComputeJumppad();
    ResetProgress();

    DescriptionTrees trees;
    trees.root = AuthorXmlNewRoot(m_jumppad);
    trees.titles = GenerateTitles();
    if (!trees.titles) return kGenerateTitlesFailed;
    trees.menus = GenerateMenus();
    if (!trees.menus) return kGenerateMenusFailed;
    AuthorXmlAssemble(trees.root, trees.titles, trees.menus, m_skipMenu);

    std::string const authorXml = workfiles::AuthorXml(m_tempFolder.c_str());
    // Cleared so that a failure that sets no errno, such as a tree that gives no text, is not
    // judged by a value left from an earlier call.
    errno = 0;
    if (AuthorXmlWrite(trees.root, authorXml.c_str()) != 0) {
        RunFailsForRoom(errno, "Generate", false);
        return kGenerateAuthoringFailed;
    }

    // Every dvdAuthor made below gets the address of this relay, so it is declared outside the
    // retry loop.
    CGenProgress relay(0, kFullPercent, this);
    std::string const authoringText = dvdEngineText(txt::kEngineAuthoring);
    newTask(m_authorWeight, 0, authoringText.c_str());
    newSubTask(kFullPercent, authoringText.c_str());
    // The description must stay until the tool has read it; DeleteToDeleteFile runs only after the
    // tool succeeded.
    AddToDeleteFile(authorXml.c_str());

    // Not deleted in this function: each dvdAuthor, a retry's included, is handed to AddHelper,
    // and clearHelper runs at the start of a run and after a success.
    auto* author = new dvdAuthor(CGenProgress::progress, &relay, static_cast<unsigned int>(m_authorSizeMiB));
    AddHelper(author);
    // Old disc files go before the free space is measured, so the room they took counts as free.
    DeleteDvdFiles(m_dvdFolder.c_str());

    // The size of the work files serves as the estimate of the room the disc's files will need.
    uint64_t const neededBytes = GetWorkFilesSizeInFolder(m_tempFolder.c_str(), "*.*");
    // Each yes measures the volume again, so the user can make room and go on. The loop ends when
    // the room suffices, the volume cannot be read or the user declines.
    for (;;) {
        unsigned long long freeBytes = 0;
        if (AutoFreeSpaceByPath(m_dvdFolder.c_str(), &freeBytes) != 0) {
            // An unreadable volume cannot be judged: let the authoring tool find out.
            dvdErrMsg("run in : Generate -- The free space of %s is unknown; going on.\n",
                      m_dvdFolder.c_str());
            break;
        }
        if (freeBytes >= neededBytes) break;
        int const neededMiB = static_cast<int>(neededBytes >> kBytesPerMiBShift);
        if (AskYesNo(dvdEngineFormat(txt::kEngineFreeSpace, m_dvdFolder.c_str(), neededMiB).c_str()) !=
            kAnswerYes) {
            KeepRunFailure(dvdEngineFormat(txt::kEngineDvdVolumeTooSmall, m_dvdFolder.c_str(), neededMiB));
            return kGenerateAuthoringFailed;
        }
    }

    // Both must be noted before the tool starts, as it may create these folders; CleanUpFailedRun
    // removes only those that were missing here. Setting m_authoringStarted afterwards lets that
    // clean-up reach into the DVD folder.
    m_videoTsBefore = AutoIsDirectory((std::string(m_dvdFolder.c_str()) + "/VIDEO_TS").c_str());
    m_audioTsBefore = AutoIsDirectory((std::string(m_dvdFolder.c_str()) + "/AUDIO_TS").c_str());
    m_authoringStarted = true;
    for (;;) {
        if (author->Start(m_cmdFolder.c_str(), m_dvdFolder.c_str(), authorXml.c_str()) != 1)
            return kGenerateAuthoringFailed;
        author->WaitEnd(&m_abort);
        // The abort is tested before the room question, so a user who stopped the run is not asked
        // to try again.
        if (author->IsSucceed() || IsAborted()) break;
        // A full DVD folder is worth another try once the user made room: the titles are made.
        int const noRoomError = ReportNoRoom(author->NoRoomError(), "Generate", true);
        if (!noRoomError) {
            if (std::string const line = author->FailureLine(); !line.empty()) KeepRunFailure(line);
            return kGenerateAuthoringFailed;
        }
        // A file-size limit holds however much room is made: nothing to try again.
        if (noRoomError == EFBIG || AskYesNo(dvdEngineFormat(txt::kEngineDvdNoRoom, m_dvdFolder.c_str(),
                                     dvdAuthorHelpBaseClass::NoRoomReason(noRoomError))
                         .c_str()) != kAnswerYes) {
            KeepNoRoomFailure(noRoomError, true);
            return kGenerateAuthoringFailed;
        }
        // What the failed attempt wrote is removed first, which gives its room back and lets the
        // next attempt start without leftovers. The retry gets a new dvdAuthor, so the earlier
        // result and failure line do not carry over.
        DeleteDvdFiles(m_dvdFolder.c_str());
        author = new dvdAuthor(CGenProgress::progress, &relay, static_cast<unsigned int>(m_authorSizeMiB));
        AddHelper(author);
    }
    if (!author->IsSucceed()) return kGenerateAuthoringFailed;
    if (IsAborted()) return kGenerateAborted;

    DeleteToDeleteFile();
    if (!AutoIsDirectory(m_dvdFolder.c_str())) return kGenerateAuthoringFailed;
    // The shrinking counts the menus by their estimate: a folder the disc cannot hold is never
    // made.
    std::string const videoTs = std::string(m_dvdFolder.c_str()) + "/VIDEO_TS";
    uint64_t const madeBytes = GetFilesSizeInFolder(videoTs.c_str(), "*");
    // The capacity is in millions of bytes: 4700 allows 4700000000, and a folder of exactly that
    // size still passes. A negative capacity is raised to 0 first, since converted to unsigned it
    // would become a huge limit that lets everything through.
    if (madeBytes > uint64_t(std::max(m_discCapacityMB, 0)) * kBytesPerMillion) {
        dvdErrMsg("run in : Generate -- %s takes %llu bytes, more than the disc's %d MB.\n", videoTs.c_str(),
                  static_cast<unsigned long long>(madeBytes), m_discCapacityMB);
        KeepRunFailure(TooBigText(madeBytes));
        // The nonzero result makes Generate call CleanUpFailedRun, which deletes the finished but
        // oversized disc files.
        return kGenerateAuthoringFailed;
    }

    allTaskEnd();
    clearHelper();
    DeleteTempFiles();
    return 0;
}
