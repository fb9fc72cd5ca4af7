#include "App.h"

#include "AppPref.h"
#include "DetachableThread.h"
#include "ROZUderConfig.h"
#include "Language.h"
#include "MainDialog.h"
#include "MessageBox.h"
#include "ModalLoops.h"
#include "QuitSignals.h"
#include "Settings.h"
#include "SingleInstance.h"
#include "Skin.h"
#include "StartupLanguage.h"
#include "dvdSimpleProject.h"

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/intl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// g_MainDC measures text on the GUI thread only: a memory context over a small picture.
constexpr int kMainDCSize = 16; // pixels

void TellSettingsUnsaved(wxString const& file)
{
    if (!g_language) return;
    vesk_ShowMessageBox(wxTheApp->GetTopWindow(),
                        lang_FillConversion(g_language->GetString(txt::kSettingsUnsaved), file));
}

// Adds the line to the end of the log file, never through a link.
void AppendToLog(char const* log, char const* line)
{
    if (log[0] == '\0') return;
    int const fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    (void)!::write(fd, line, std::strlen(line));
    ::close(fd);
}

} // namespace

void app_StartServices(char const* exePath)
{
    // A file-size limit makes a write fail (EFBIG), which a run reports as it reports a full disk,
    // instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // FFmpeg 5 registers its formats and codecs itself. The toolkit has the BMP handler already;
    // a handler added twice is logged at every start.
    for (wxImageHandler* handler :
         std::initializer_list<wxImageHandler*>{new wxPNGHandler, new wxJPEGHandler, new wxICOHandler,
                                                new wxGIFHandler, new wxBMPHandler}) {
        if (wxImage::FindHandler(handler->GetType()))
            delete handler;
        else
            wxImage::AddHandler(handler);
    }

    g_pref = new CAppPref(exePath);
    // The store shows no window: its notice is shown from the GUI thread's queue.
    g_pref->SetUnsavedHandler([](wxString const& file) {
        if (wxTheApp) wxTheApp->CallAfter([file] { TellSettingsUnsaved(file); });
    });
    wxString language = settings::Language();
    if (startup_IsLanguageUnset(language)) {
        // The first start's choice holds for the session whether or not it could be saved.
        language = startup_DefaultLanguage(wxLocale::GetLanguageName(wxLocale::GetSystemLanguage()));
        settings::SetLanguage(language);
    }
    g_language = new KVXLanguage;
    g_language->Init(g_pref->GetAppLangDir(), language);
    InitAppInfo(AppLangCode(g_language->GetLanguage()));
    g_skinMgr = new CSkinMgr;
    CROZUderConfig::g_config.GetTempDirectory();
    // What a run killed outright left behind; a folder another run holds is left alone.
    dvdSimpleProject::CleanStaleWorkFolder(CROZUderConfig::g_config.GetAvcDirectory().c_str());
}

CMainDialog* ShowMainDialog()
{
    auto* window = new CMainDialog(nullptr, ID_MAIN_DIALOG, g_pref->GetAppInfo()->m_strProductTitle,
                                   wxDefaultPosition, wxSize(60, 6), wxBORDER_NONE | wxFRAME_SHAPED);
    if (!g_MainDC) {
        static wxBitmap canvas(kMainDCSize, kMainDCSize);
        g_MainDC = new wxMemoryDC(canvas);
    }
    window->Show(true);
    return window;
}

int GetUpdateInfo()
{
    return 0;
}

void app_QuitOnSignal()
{
    modal_RefuseFromNowOn();
    if (auto* window = dynamic_cast<CMainDialog*>(wxTheApp->GetTopWindow())) {
        window->QuitNow();
        return;
    }
    if (!modal_EndAll({}, [] { wxTheApp->ExitMainLoop(); })) wxTheApp->ExitMainLoop();
}

void app_EndUnfinishedWork(int code)
{
    constexpr auto kStoppedWithin = std::chrono::milliseconds(300);
    if (CDetachableThread::WaitUnfinished(kStoppedWithin)) return;
    std::fflush(nullptr);
    // The private folders go (at_quick_exit), no destructor runs.
    std::quick_exit(app_QuitSignal() ? 128 + app_QuitSignal() : code);
}

int MyApp::OnRun()
{
    int const code = wxApp::OnRun();
    app_EndUnfinishedWork(code);
    return code;
}

bool MyApp::OnInit()
{
    modal_Follow();
    app_WatchQuitSignals([](int) { app_QuitOnSignal(); });
    app_StartServices(nullptr);
    if (instance_RunsAlone()) AppendToLog(gpcbLOG_FILE_NAME_UI, kInstanceAloneNotice);
    ShowMainDialog();
    if (int const fd = instance_ListenSocket(); fd >= 0) {
        app_WatchDescriptor(fd, [] {
            if (!instance_TakeRequests()) return;
            if (auto* window = dynamic_cast<CMainDialog*>(wxTheApp->GetTopWindow())) window->BringToFront();
        });
    }
    return true;
}
