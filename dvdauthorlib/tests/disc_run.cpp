/*
 * Sets up and reports authoring runs for tests against the tools of a bundle. UseBundle replaces
 * the global preferences and language tables, and MirrorBundle gives a run a bundle folder of its
 * own. FillProject copies the settings into a project, opens the sources on several threads and
 * adds the titles in the given order once all threads have ended. PrintingSink turns a run's
 * reports into lines, under one lock shared by all its instances.
 */
#include "disc_run.h"

#include <sys/stat.h>

#include "AppPref.h"
#include "KVXRedirect.h"
#include "Language.h"

#include <wx/image.h>

#include "media.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

namespace disc_test
{

namespace
{

// Shared by all sinks rather than held in each, so that lines of two sinks on one stream cannot
// mix.
std::mutex g_printLock;
constexpr unsigned kOpenThreads = 8; // as many as the main window opens at once

} // namespace

void UseBundle(std::string const& bundle, std::string const& language)
{
    static std::once_flag once;
    std::call_once(once, [] { wxInitAllImageHandlers(); });
    // Each suite brings a bundle of its own; the settings and texts follow the newest.
    static std::string current;
    // The line break keeps the two parts apart, so that "ab" with "c" differs from "a" with "bc".
    // A null g_pref forces a rebuild even for an unchanged pair.
    std::string const wanted = bundle + '\n' + language;
    if (wanted == current && g_pref) return;
    current = wanted;
    delete g_language;
    delete g_pref;
    // Needed before the language table is filled, as Init is given the folder these preferences
    // name.
    g_pref = new CAppPref((bundle + "/Contents/MacOS/Palodrem").c_str());
    g_language = new KVXLanguage();
    g_language->Init(g_pref->GetAppLangDir(), wxString::FromUTF8(language));
}

bool MirrorBundle(std::string const& source, std::string const& dest)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (char const* folder : {"/Contents/MacOS", "/Contents/Resources"}) {
        fs::create_directories(dest + folder, error);
        if (error) return false;
        for (auto const& entry : fs::directory_iterator(source + folder, error)) {
            std::string const name = entry.path().filename().string();
            std::string const target = dest + folder + "/" + name;
            // Copied, since a write through a link would change the source's own file. Both calls
            // fail on a name that exists already, so dest must not hold these entries yet.
            if (name == "config.ini")
                fs::copy_file(entry.path(), target, error);
            else
                fs::create_symlink(entry.path(), target, error);
            if (error) return false;
        }
        // A folder that cannot be listed gives an empty loop, and just this check notices it.
        if (error) return false;
    }
    return true;
}

bool MakeSilence(std::string const& path, int seconds)
{
    return std::filesystem::exists(path) || testsupport::make_silence(path, seconds);
}

bool FillProject(dvdSimpleProject& project, std::string const& bundle, DiscSettings const& settings,
                 std::vector<std::string> const& sources, std::string& error)
{
    std::error_code ignored;
    std::filesystem::create_directories(settings.dvd, ignored);
    std::filesystem::create_directories(settings.work, ignored);
    for (std::string const& folder : {settings.dvd, settings.work}) // the user's private folders
        chmod(folder.c_str(), 0700);
    if (!MakeSilence(settings.silence, 30)) {
        error = "cannot make the silence file " + settings.silence;
        return false;
    }
    project.m_videoFormat = settings.format;
    project.m_wideScreen = settings.wide ? 1 : 0;
    project.SetVideoQuality(settings.quality);
    project.m_silenceFile = settings.silence.c_str();
    project.SetCmdFolder((bundle + "/Contents/MacOS").c_str());
    if (!project.SetTempFolder(settings.work.c_str()) || !project.SetDvdFolder(settings.dvd.c_str())) {
        error = "unusable work or DVD folder";
        return false;
    }
    project.m_menuOn = settings.menuTemplate.empty() ? 0 : 1;
    project.m_skipMenu = settings.skipMenu ? 1 : 0;
    project.m_chapterMinutes = settings.chapterMinutes;
    if (!settings.menuTemplate.empty()) {
        project.SetMenuTplPath(settings.menuTemplate.c_str());
        project.SetMenuTitle(settings.menuTitle.c_str());
    }
    // Opened side by side, as the main window's add does; added in the given order.
    std::vector<TitleFile*> titles(sources.size(), nullptr);
    std::string const extractor = bundle + "/Contents/MacOS/extractpic";
    std::atomic<size_t> next{0};
    std::vector<std::thread> openers;
    // hardware_concurrency may answer 0, which counts as 1 here. On 16 cores with 3 sources this
    // gives 8, and the loop then starts 3 threads; with no sources it starts none.
    unsigned const threads = std::min<unsigned>(kOpenThreads, std::max(1u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < std::min<size_t>(threads, sources.size()); ++t)
        openers.emplace_back([&] {
            // The atomic counter hands out each index once, so each thread writes slots no other
            // touches and the vector needs no lock.
            for (size_t i; (i = next++) < sources.size();)
                titles[i] = dvdSimpleProject::OpenTitleWithExtractor(
                    extractor.c_str(), sources[i].c_str(), dvdSimpleProject::kTitleOpenTimeLimit, nullptr,
                    {settings.format, settings.wide ? 1 : 0, settings.zoom});
        });
    for (std::thread& opener : openers)
        opener.join();
    bool ok = true;
    // Walks the sources in their given order, so the reason names the first refused one by
    // position, not by time. Titles before it stay in the project; later ones are released without
    // being added.
    for (size_t i = 0; i < titles.size(); ++i) {
        TitleFile* title = titles[i];
        if (!title) {
            if (ok) error = "the engine refused " + sources[i];
            ok = false;
            continue;
        }
        if (ok) {
            title->zoomMode = settings.zoom;
            dvdSimpleProject::SetChapterDurationInTitle(title, settings.chapterMinutes);
            project.AddTitle(title);
        }
        title->Release();
    }
    return ok;
}

void PrintingSink::SetTaskInfo(char const* text)
{
    std::lock_guard<std::mutex> hold(g_printLock);
    fprintf(m_out, "stage: %s\n", text ? text : "");
    fflush(m_out);
}

void PrintingSink::SetTotalPos(int percent)
{
    std::lock_guard<std::mutex> hold(g_printLock);
    // As the last value starts at -1, a first report of 0 is printed, while a repeat of the same
    // percentage is dropped.
    if (!m_progress || percent == m_lastTotal) return;
    m_lastTotal = percent;
    fprintf(m_out, "total: %d%%\n", percent);
    fflush(m_out);
}

void PrintingSink::SetCurrentTaskInfo(char const* text)
{
    std::lock_guard<std::mutex> hold(g_printLock);
    fprintf(m_out, "  step: %s\n", text ? text : "");
    fflush(m_out);
}

void PrintingSink::SetCurrentPos(int) {}

int PrintingSink::ShowMsgBoxYesNo(char const* text)
{
    std::lock_guard<std::mutex> hold(g_printLock);
    ++m_questions;
    fprintf(m_out, "question (answered no): %s\n", text ? text : "");
    return 4;
}

int PrintingSink::ShowMsgBoxRetryIgnoreCancel(char const* text)
{
    std::lock_guard<std::mutex> hold(g_printLock);
    ++m_questions;
    fprintf(m_out, "question (answered cancel): %s\n", text ? text : "");
    return 2;
}

} // namespace disc_test
