// The burn command: the checks before a run, the free-space loop, the settings and titles copied
// into the project, and the progress dialog of the run. Also the size estimate after a quality
// change and the enable states of the commands.
#include "MainDialog.h"
#include "MainDialogShared.h"

#include "AppPref.h"
#include "AutoTools.h"
#include "CusterEvent.h"
#include "DestinationRules.h"
#include "InsideFolder.h"
#include "Language.h"
#include "ListDataTile.h"
#include "MessageBox.h"
#include "ProgressDialog.h"
#include "ROZUderConfig.h"
#include "ROZUderWorker.h"
#include "Settings.h"
#include "TitleRules.h"
#include "TmpFolderWarnDialog.h"
#include "dvdEngineLog.h"
#include "dvdRunFolders.h"
#include "dvd_limits.h"
#include "treelist/TreeListCtrl.h"

#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/textctrl.h>

using namespace main_dialog;

namespace
{

constexpr double kBytesPerSizeUnit = 1073741824.0 / 1000.0; // the window's "MB"
constexpr double kRoomFactor = 2.0;                         // free space a run needs, times the estimate
constexpr int kMenuFontSize = 60;                           // points of the user's own menu title font
constexpr unsigned long kDefaultMenuColour = 0xFFFFFF;
char const kProductTitle[] = "Quorvane Palodrome";
std::string Utf8(wxString const& text)
{
    return text.utf8_string();
}

// The text up to its last "/", without it ("" when it holds none).
std::string ParentOf(std::string const& path)
{
    std::size_t const slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The progress dialog as the main window's close asks it.
class ProgressCloser : public CForceClosable
{
  public:
    explicit ProgressCloser(CProgressDialog& dialog) : m_dialog(dialog) {}
    int ForceClose() override { return m_dialog.ForceClose(); }
    void StopJob() override { m_dialog.StopRun(); }

  private:
    CProgressDialog& m_dialog;
};

} // namespace

void CMainDialog::OnMenuBurn(wxCommandEvent& event)
{
    OnBurn(event);
}

void CMainDialog::OnBurn(wxCommandEvent&)
{
    // A run takes the rows as they are now: never while an add is still bringing rows in.
    if (m_bBurning || !m_pWorker || IsAddingTitles()) return;
    StopPreview();
    auto fail = [&](unsigned long text, wxString const& value = wxString()) {
        wxString const message = g_language->GetString(text);
        vesk_ShowMessageBox(this, value.empty() ? message : lang_FillConversion(message, value), "", wxOK);
    };

    std::string const root = CROZUderConfig::g_config.GetTempDirectory();
    if (!AutoIsDirectory(root.c_str())) return fail(txt::kNoTempFolder);
    std::vector<wxTreeItemId> const rows = GetTitleRows();
    if (rows.empty()) return fail(txt::kNoTitles);
    if (rows.size() > static_cast<std::size_t>(dvd::kMaxTitles)) return fail(txt::kTooManyTitles);
    wxString const destination = m_pComboDst ? m_pComboDst->GetValue() : wxString();
    if (destination.empty()) return fail(txt::kNoDestination);
    // The burn dialogs' disc checks choose a drive in the worker: the run goes where this window
    // says.
    HandDstToWorker();

    std::string const dvd = CROZUderConfig::g_config.GetDvdDirectory();
    auto refuseFolder = [&](std::string const& problem) {
        dvdErrMsg("run in : OnBurn -- The folder cannot be used: %s.\n", problem.c_str());
        vesk_ShowMessageBox(this, dst_Refusal(g_language->GetString(txt::kFolderRefused), problem), "", wxOK);
    };
    if (std::string const problem = RemakeDstFolder(); !problem.empty()) return refuseFolder(problem);
    // A folder the run cannot write would only fail it after every conversion: refuse it now.
    std::string const runDvd = m_nDstMode == kChooseFolder ? m_pWorker->Destination() : dvd;
    for (std::string const& folder : {runDvd, CROZUderConfig::g_config.GetAvcDirectory()})
        if (std::string const problem = RunFolderProblem(folder.c_str()); !problem.empty())
            return refuseFolder(problem);
    // A run empties the work folder, which may have changed since a title's file was added.
    for (wxTreeItemId const& row : rows)
        if (wxString const path = m_pTitleList->GetItemText(row, kPathColumn);
            IsInsideFolder(std::string(path.fn_str()), CROZUderConfig::g_config.GetAvcDirectory()))
            return fail(txt::kSourceInWorkFolder, path);

    m_pWorker->m_bytesToBurn = static_cast<std::uint64_t>(DiscUnits() * kBytesPerSizeUnit);
    m_pWorker->m_source = dvd;
    m_pWorker->m_sourceIsImage = false;
    m_pWorker->m_singleLayer = m_bD5;
    if (m_nDstMode == kChooseDrive) {
        if (m_pWorker->RefreshDVDDstAsyn(false, true) == 0 && !m_pWorker->CreateWaitDialog(false)) return;
    } else if (!CheckFreeSpace(ParentOf(Utf8(destination)), txt::kEngineFreeSpace, destination)) {
        return; // the volume of the DVD folder or the image the run makes
    }
    // The "dvd" folder itself, beside the work folder: the same volume.
    std::string const work = CROZUderConfig::g_config.GetAvcDirectory();
    if (!CheckFreeSpace(ParentOf(dvd), txt::kFreeSpaceNeeded, wxString::FromUTF8(work))) return;

    SetParameters(); // the project's titles are removed there
    for (wxTreeItemId const& row : rows) {
        wxString const path = m_pTitleList->GetItemText(row, kPathColumn);
        if (!wxFileName::FileExists(path)) {
            wxString const text = lang_FillConversion(g_language->GetString(txt::kMissingFile), path);
            vesk_ShowMessageBox(this, text.AfterLast('/'), "", wxOK);
            return;
        }
        if (ListDataTile* data = GetRowData(row); data && data->m_pTitle) {
            data->m_pTitle->zoomMode = titles_ZoomMode(m_pTitleList->GetItemLabelText(row));
            // The engine keeps a title's chapter list when chapters are off; the record may still
            // hold the list of an earlier run of this window.
            if (m_project.m_chapterMinutes < 1) data->m_pTitle->chapters = "";
            m_project.AddTitle(data->m_pTitle);
        }
    }
    // Hours of converting would end in the same refusal: before any tool starts. The menus count
    // by the pages of the template, and their music and held picture as measured off this thread:
    // while a measure is still under way (or the picture's failed), the run itself refuses so
    // before it converts anything.
    if (m_project.m_menuOn) m_project.LoadMenu_selfdef();
    bool known = true;
    if (m_bMenuOn) {
        // Each measures again when what it measured changed.
        MenuMusicMilliseconds();
        known = !m_pMusicJob && MenuPageMeasure();
    }
    m_project.SetMenuMusicLength(m_menuMusicLength);
    m_project.SetMenuHeldPicture(m_menuHeldPicture);
    // The measures as they are: the page's own measure draws and encodes it for seconds.
    m_project.m_menuEstimateMeasures = false;
    std::string refusal = known ? m_project.MenuRefusalText() : std::string();
    if (refusal.empty() && known) refusal = m_project.CannotFitText();
    m_project.m_menuEstimateMeasures = true; // the run's thread measures the page
    if (!refusal.empty()) {
        vesk_ShowMessageBox(this, wxString::FromUTF8(refusal), "", wxOK);
        return;
    }

    // The run's thread reads the titles' rates, which a measure's result would change under it:
    // the measures still under way are made again after the run.
    m_pRatesJob.reset();
    m_pPictureJob.reset(); // the run measures the page itself, and hands its measure back
    m_project.SetMenuMeasuredHandler(
        [handOff = m_titlesHandOff, this, key = MenuPictureKey()](dvdSimpleProject::HeldPicture const& measure) {
            handOff.Post([this, key, measure] { OnMenuPictureMeasured(key, measure); });
        });
    CProgressDialog dialog(this, ID_PROGRESS_DIALOG, kProductTitle, wxDefaultPosition, wxDefaultSize,
                           wxDEFAULT_DIALOG_STYLE, m_pWorker);
    ProgressCloser closer(dialog);
    m_pProgressDlg = &closer;
    dialog.SetProject(&m_project);
    m_bBurning = true;
    RunModal(dialog);
    RemoveEmptyDstFolder();
    // Whatever ended the loop, the run is over: the worker reports here again.
    if (m_pWorker->BoundWindow() != this) m_pWorker->InitParam(this, "gui.out");
    m_bBurning = false;
    m_pProgressDlg = nullptr;
    if (IsClosePending()) return;
    RefreshDst();
    RemeasureTitles();
}

bool CMainDialog::CheckFreeSpace(std::string const& folder, unsigned long text, wxString const& shown)
{
    double const discUnits = DiscUnits();
    double const needed = kRoomFactor * discUnits * kBytesPerSizeUnit;
    for (;;) {
        unsigned long long bytes = 0; // an unmeasurable volume counts as full
        bool const measured = m_freeSpaceMeasure ? m_freeSpaceMeasure(folder, bytes)
                                                 : AutoFreeSpaceByPath(folder.c_str(), &bytes) == 0;
        if (measured && static_cast<double>(bytes) >= needed) return true;
        CTmpFolderWarnDialog dialog(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                    wxDEFAULT_DIALOG_STYLE, text, shown,
                                    static_cast<int>(kRoomFactor * discUnits));
        if (RunModal(dialog) != TMPWARN_CHECK_AGAIN || IsClosePending()) return false;
    }
}

void CMainDialog::SetParameters()
{
    std::string const bundle = g_pref ? std::string(g_pref->GetAppDir().fn_str()) : std::string();
    SetMenuParameters(m_project);
    std::string const dvd = m_nDstMode == kChooseFolder ? std::string(m_strDstPath.fn_str())
                                                        : CROZUderConfig::g_config.GetDvdDirectory();
    m_project.SetDvdFolder(dvd.c_str());
    m_project.SetTempFolder(CROZUderConfig::g_config.GetAvcDirectory().c_str());
    wxString const name = m_pTextDVDName ? m_pTextDVDName->GetValue() : wxString();
    m_project.m_volumeName = name.empty() ? kDefaultDiscName : Utf8(name).c_str();
    m_project.DeleteAllVideo();
    m_project.m_silenceFile = (bundle + "/Contents/Resources/MenuTpl/silence.ac3").c_str();
    m_project.m_chapterMinutes = settings::AddChapter() ? settings::ChapterMinutes() : 0;
    m_project.m_skipMenu = settings::SkipMenu() ? 1 : 0;
    m_project.SetVideoQuality(GetVideoQuality());
    m_project.m_discCapacityMB = m_bD5 ? kD5CapacityMB : kD9CapacityMB;
}

void CMainDialog::SetMenuParameters(dvdSimpleProject& project) const
{
    std::string const bundle = g_pref ? std::string(g_pref->GetAppDir().fn_str()) : std::string();
    // The engine escapes the paths of its command lines itself: plain paths.
    project.SetCmdFolder((bundle + "/Contents/MacOS").c_str());
    project.m_menuOn = m_bMenuOn ? 1 : 0;
    if (m_bMenuOn) {
        project.SetMenuTplPath(Utf8(m_strTemplatePath).c_str());
        project.SetMenuMusic(m_bMusicOn, m_bMusicOn ? Utf8(m_strMusicPath).c_str() : nullptr);
        project.SetMenuTitle(m_strMenuTitle.empty() ? nullptr : Utf8(m_strMenuTitle).c_str());
        project.SetMenuFontCustom(m_bFontColourOn, m_bFontColourOn ? m_nFontColour : kDefaultMenuColour,
                                  kMenuFontSize);
        project.SetMenuBackPictureCustom(m_bBackgroundOn,
                                         m_bBackgroundOn ? Utf8(m_strBackgroundPath).c_str() : nullptr);
    }
    // The disc's standard and shape, as the titles' estimates were measured for them; the frame
    // rate as the run sets it, which the menu's measure before the run keys on.
    TitleFraming const disc = titles_Framing(wxString(), settings::VideoFormat(), settings::AspectRatio());
    project.m_videoFormat = disc.videoFormat;
    bool const ntsc = disc.videoFormat == VIDEO_FORMAT_NTSC;
    project.m_frameRateNum = ntsc ? 30000 : 25;
    project.m_frameRateDen = ntsc ? 1001 : 1;
    // Moving thumbnails play `durationseconds`; without them the menu is a still (0 seconds),
    // whatever the run before had.
    project.m_animatedThumbnails = settings::VideoMiniature() ? 1 : 0;
    project.m_menuVideoSeconds = project.m_animatedThumbnails ? settings::DurationSeconds() : 0;
    project.m_wideScreen = disc.wideScreen;
}

void CMainDialog::OnQuality(wxCusterEvent&)
{
    m_dTotalMB = 0;
    _VIDEO_QUALITY const quality = GetVideoQuality();
    for (wxTreeItemId const& row : GetTitleRows())
        if (ListDataTile* data = GetRowData(row); data && data->m_pTitle)
            m_dTotalMB += TitleUnits(quality, data->m_pTitle);
    Refresh();
    // The standard or the shape may have changed with it.
    RemeasureTitles();
}

void CMainDialog::OnUpdateButtonBurn(wxUpdateUIEvent& event)
{
    event.Enable(!IsAddingTitles());
}

void CMainDialog::OnUpdateSettingsPreferences(wxUpdateUIEvent& event)
{
    event.Enable(true);
}
