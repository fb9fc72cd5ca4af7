// The title list's commands: adding files and folders as titles, removing, selecting and moving
// rows, the column-0 toggle, the context menu and the list commands' enable states.
#include "MainDialog.h"
#include "MainDialogShared.h"

#include "AButton.h"
#include "AppPref.h"
#include "InsideFolder.h"
#include "Language.h"
#include "ListDataTile.h"
#include "Prompter.h"
#include "ROZUderConfig.h"
#include "Settings.h"
#include "Skin.h"
#include "TitleOpenJob.h"
#include "TitleRules.h"
#include "dvdSimpleProject.h"
#include "treelist/TreeListCtrl.h"

#include <wx/imaglist.h>
#include <wx/listbase.h>
#include <wx/menu.h>

#include <algorithm>
#include <thread>

using namespace main_dialog;

namespace
{

constexpr int kAddFolderMode = 2;    // the event int of the folder add
constexpr unsigned kOpenThreads = 8; // titles opened or measured at the same time, at most
constexpr int kContextMenuDefaultWidth = 420, kContextMenuDefaultHeight = 306; // pixels
constexpr char kChooseFolderMessage[] = "Choose a folder";
constexpr char kOpenMessage[] = "open";

// Threads of the title jobs: about one per core.
unsigned TitleJobThreads()
{
    // hardware_concurrency may return 0 when the count is unknown, which still gives one thread; 4
    // cores give 4 threads and 16 give 8.
    return std::min(kOpenThreads, std::max(1u, std::thread::hardware_concurrency()));
}

// Decodes file name bytes with the file name converter, the reverse of fn_str(), so names outside
// ASCII survive the way into the list.
wxString FromPath(char const* path)
{
    return wxString(path, *wxConvFileName);
}

// Moves the paths that lie in the work folder, which every run empties of the names it makes,
// out of `paths` into `refused` as lines of the "Log" list that say so.
void RefuseWorkFolderFiles(wxArrayString& paths, wxArrayString& refused)
{
    CROZUderConfig::g_config.GetTempDirectory(); // the setting may have changed since the last run
    std::string const work = CROZUderConfig::g_config.GetAvcDirectory();
    wxArrayString kept;
    for (wxString const& path : paths) {
        // Every path ends up in exactly one of the two lists, and the kept ones stay in their
        // order.
        if (IsInsideFolder(std::string(path.fn_str()), work))
            refused.Add(lang_FillConversion(Text(txt::kSourceInWorkFolder), path));
        else
            kept.Add(path);
    }
    paths = kept;
}

} // namespace

// A prompter set in m_pPrompter takes the place of the standard one, which is created on first use
// and shared by later calls.
CPrompter& CMainDialog::Prompter()
{
    static CPrompter standard;
    return m_pPrompter ? *m_pPrompter : standard;
}

// Anything other than "Medium" or "Low", an empty setting included, counts as high quality.
_VIDEO_QUALITY CMainDialog::GetVideoQuality()
{
    wxString const quality = settings::VideoQuality();
    if (quality == "Medium") return VIDEO_QUALITY_MEDIUM;
    if (quality == "Low") return VIDEO_QUALITY_LOW;
    return VIDEO_QUALITY_HIGH;
}

double CMainDialog::CalcGByteSize(unsigned long long bytes)
{
    return titles_SizeUnits(bytes);
}

// A title's share of m_dTotalMB. It is added when the row is appended and taken off when the row
// is deleted, so both sides have to go through this method.
double CMainDialog::TitleUnits(_VIDEO_QUALITY quality, TitleFile* title)
{
    return CalcGByteSize(dvdSimpleProject::CaculateTitleSize(quality, title));
}

// Lists the root's direct children from top to bottom, and nothing while the list or its root does
// not exist yet. Callers rely on the order: OnMenuInvert matches these rows by index with
// RowSelection.
std::vector<wxTreeItemId> CMainDialog::GetTitleRows() const
{
    std::vector<wxTreeItemId> rows;
    if (!m_pTitleList || !m_idTitleRoot.IsOk()) return rows;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId row = m_pTitleList->GetFirstChild(m_idTitleRoot, cookie); row.IsOk();
         row = m_pTitleList->GetNextChild(m_idTitleRoot, cookie))
        rows.push_back(row);
    return rows;
}

// Null for an invalid row and for a row whose data is missing or of another type, so callers test
// the result before they use it.
ListDataTile* CMainDialog::GetRowData(wxTreeItemId const& row) const
{
    return row.IsOk() ? dynamic_cast<ListDataTile*>(m_pTitleList->GetItemData(row)) : nullptr;
}

std::vector<wxTreeItemId> CMainDialog::GetSelectedRows() const
{
    std::vector<wxTreeItemId> selected;
    for (wxTreeItemId const& row : GetTitleRows())
        if (m_pTitleList->IsSelected(row)) selected.push_back(row);
    return selected;
}

// ---------------------------------------------------------------- adding

void CMainDialog::OnMenuAddFile(wxCommandEvent& event)
{
    // The event's int tells OnAddFiles what to ask for: kAddFolderMode means a folder, any other
    // value means single files.
    event.SetInt(0);
    OnAddFiles(event);
}

void CMainDialog::OnAddFolder(wxCommandEvent& event)
{
    event.SetInt(kAddFolderMode);
    OnAddFiles(event);
}

void CMainDialog::OnMenuAddFiles(wxCommandEvent& event)
{
    OnAddFolder(event);
}

// Both ways of adding meet here: a folder is expanded to its files, or the files are chosen one by
// one. A cancelled or empty choice ends without starting a job.
void CMainDialog::OnAddFiles(wxCommandEvent& event)
{
    if (m_pAddJob) return; // one add at a time
    wxArrayString paths;
    if (event.GetInt() == kAddFolderMode) {
        wxString folder = Prompter().ChooseFolder(this, kChooseFolderMessage);
        if (folder.empty()) return;
        paths = titles_FolderFiles(folder);
    } else {
        paths = Prompter().ChooseFiles(this, kOpenMessage, titles_FileWildcard());
    }
    if (paths.empty()) return;
    StartAddingTitles(paths);
}

// Starts the job that opens the files and returns without waiting for it; OnTitlesOpened adds the
// rows as titles become ready. Quality and zoom mode are read once here, so all rows of one add
// share them.
void CMainDialog::StartAddingTitles(wxArrayString const& paths)
{
    m_arrAddPaths = paths;
    m_arrAddFailures.Clear();
    RefuseWorkFolderFiles(m_arrAddPaths, m_arrAddFailures);
    // With every path refused no job starts, and so OnTitlesOpened would never show the log; it is
    // shown here instead.
    if (m_arrAddPaths.empty()) {
        Prompter().ShowLog(this, m_arrAddFailures);
        return;
    }
    m_nAddQuality = GetVideoQuality();
    m_strAddZoomMode = settings::ResizeMethod();
    // The number of the next title, not of those added: starting at 1 and tested with > in
    // OnTitlesOpened, it lets exactly kMaxTitlesPerAdd rows in.
    m_nAddCount = 1;
    // Built in the order of m_arrAddPaths after the refusals, because the index that TakeNext
    // returns is used to look up the path there.
    std::vector<std::string> files;
    for (wxString const& path : m_arrAddPaths)
        files.emplace_back(path.fn_str());
    CTitleOpenJob::Opener opener = m_titleOpener;
    if (!opener) {
        std::string extractor =
            g_pref ? std::string(g_pref->GetAppDir().fn_str()) + "/Contents/MacOS/extractpic" : std::string();
        // Estimated as the rows will be converted: with the add's zoom mode.
        TitleFraming const framing =
            titles_Framing(m_strAddZoomMode, settings::VideoFormat(), settings::AspectRatio());
        // The extractor path and the framing are captured by value, since the job calls the opener
        // after this method has returned.
        opener = [extractor, framing](std::string const& path, std::atomic<bool> const& stop,
                                      std::string& reason) {
            return dvdSimpleProject::OpenTitleWithExtractor(extractor.c_str(), path.c_str(),
                                                            dvdSimpleProject::kTitleOpenTimeLimit, &stop,
                                                            framing, &reason);
        };
    }
    wxSize thumbnail = m_pTitleImages ? m_pTitleImages->GetSize() : wxSize(1, 1);
    // The job's callback only posts OnTitlesOpened through its own copy of the hand-off; the rows
    // themselves are touched in the posted call.
    m_pAddJob = std::make_unique<CTitleOpenJob>(
        std::move(files), opener, thumbnail,
        [handOff = m_titlesHandOff, this] { handOff.Post([this] { OnTitlesOpened(); }); }, TitleJobThreads());
}

// Runs whenever the job announces titles, possibly several times in one add. Each call takes what
// is ready, and the one that finds the job finished closes the add.
void CMainDialog::OnTitlesOpened()
{
    // A call posted earlier can arrive after the add has ended, and then there is no job left to
    // ask.
    if (!m_pAddJob) return;
    std::size_t index = 0;
    TitleFile* title = nullptr;
    wxImage thumbnail;
    std::string reason;
    bool added = false;
    while (m_pAddJob->TakeNext(index, title, thumbnail, reason)) {
        if (!title) {
            // The path, and why it is no title when the opener says so.
            m_arrAddFailures.Add(reason.empty() ? m_arrAddPaths[index]
                                                : m_arrAddPaths[index] + ": " + wxString::FromUTF8(reason));
            continue;
        }
        // If the limit were 3, the count would be 4 after the third row, and the fourth title
        // would end the add. The rows already added stay.
        if (m_nAddCount > kMaxTitlesPerAdd) {
            // The add ends here: no further file, no "Log", no refresh. The title gets no row.
            title->Release();
            // The job goes before the message is shown, so that a posted call handled while the
            // box is open finds no job and returns.
            m_pAddJob.reset();
            Prompter().ShowMessage(nullptr, Text(txt::kTooManyTitles), kMessageCaption);
            return;
        }
        AppendTitleRow(title, thumbnail, m_arrAddPaths[index]);
        ++m_nAddCount;
        added = true;
    }
    // New rows change the total size, so the capacity gauge is repainted at once; the whole window
    // waits until the add is complete.
    if (added) RefreshRect(wxRect(m_ptGauge, m_bmpCapacity.IsOk() ? m_bmpCapacity.GetSize() : wxSize()));
    if (!m_pAddJob->Finished()) return;
    m_pAddJob.reset();
    // The preferences may have changed the framing while the files were being opened.
    RemeasureTitles();
    // One list for the whole add: the paths refused at its start come first, then the files that
    // could not be opened.
    if (!m_arrAddFailures.empty()) Prompter().ShowLog(this, m_arrAddFailures);
    Refresh(true);
}

void CMainDialog::AppendTitleRow(TitleFile* title, wxImage const& thumbnail, wxString const& path)
{
    auto* data = new ListDataTile(title);
    // Stays -1 when there is no thumbnail or no image list, and the row then gets no picture.
    int image = -1;
    if (thumbnail.IsOk() && m_pTitleImages) image = m_pTitleImages->Add(wxBitmap(thumbnail));
    wxTreeItemId row = m_pTitleList->AppendItem(m_idTitleRoot, "");
    if (image >= 0) m_pTitleList->SetItemImage(row, kThumbnailColumn, image);
    m_pTitleList->SetItemText(row, kNameColumn, FromPath(title->fileTitle.c_str()));
    m_pTitleList->SetItemText(row, kPictureSizeColumn,
                              titles_PictureSizeText(title->avInfo.v_width, title->avInfo.v_height));
    // The zoom mode is stored in the row itself; RowFraming reads it back from there when the
    // title has to be measured again.
    m_pTitleList->SetItemLabelText(row, m_strAddZoomMode);
    m_pTitleList->SetItemText(row, kDurationColumn,
                              titles_DurationText(static_cast<std::int64_t>(title->avInfo.duration)));
    m_pTitleList->SetItemText(row, kPathColumn, path);
    m_pTitleList->SetItemData(row, data);
    // Uses the quality noted when the add started, not the setting of the moment.
    m_dTotalMB += TitleUnits(m_nAddQuality, title);
}

// ---------------------------------------------------------------- measuring again

TitleFraming CMainDialog::RowFraming(wxTreeItemId const& row) const
{
    // Joins the row's own zoom mode with the current video format and aspect ratio, so a change of
    // those two settings changes the framing of every row.
    return titles_Framing(m_pTitleList->GetItemLabelText(row), settings::VideoFormat(),
                          settings::AspectRatio());
}

// Starts measuring the titles whose rates belong to another framing than their row now has. The
// results come in through OnTitleRatesMeasured, and the old rates stay in use until then.
void CMainDialog::RemeasureTitles()
{
    if (m_bBurning) return; // the run reads the rates; after it
    std::vector<CTitleRatesJob::Request> requests;
    for (wxTreeItemId const& row : GetTitleRows()) {
        ListDataTile* data = GetRowData(row);
        if (!data || !data->m_pTitle) continue;
        TitleCodingRates const& rates = data->m_pTitle->codingRates;
        TitleFraming const framing = RowFraming(row);
        // Titles without a measured rate are passed over, as are those already measured for this
        // framing.
        if (rates.atFinest[0] > 0 && !(rates.framing == framing))
            requests.push_back({data->m_pTitle, framing});
    }
    // The former job is dropped even when nothing new is needed. If a setting goes from A to B and
    // back before B is measured, the rates still fit A, no request is made, and the work for B is
    // no longer wanted.
    m_pRatesJob.reset();
    if (requests.empty()) return;
    auto measure = [](std::string const& path, av_info_s const& info, TitleFraming const& framing,
                      std::atomic<bool> const& stop) {
        return dvdSimpleProject::MeasureFileCodingRates(path.c_str(), info, framing, &stop);
    };
    m_pRatesJob = std::make_unique<CTitleRatesJob>(
        requests, measure,
        [handOff = m_titlesHandOff, this] { handOff.Post([this] { OnTitleRatesMeasured(); }); },
        TitleJobThreads());
}

// Takes over the finished measurements and keeps m_dTotalMB in step with them.
void CMainDialog::OnTitleRatesMeasured()
{
    if (!m_pRatesJob) return;
    _VIDEO_QUALITY const quality = GetVideoQuality();
    std::vector<wxTreeItemId> const rows = GetTitleRows();
    bool changed = false;
    for (CTitleRatesJob::Result const& result : m_pRatesJob->TakeResults()) {
        // Only for a title still listed and still to be framed so.
        auto const row = std::find_if(rows.begin(), rows.end(), [&](wxTreeItemId const& candidate) {
            ListDataTile* data = GetRowData(candidate);
            return data && data->m_pTitle == result.title && RowFraming(candidate) == result.framing;
        });
        // A failed measure keeps the rates there are, for the framing they were measured for:
        // nearer than none, and the next ask measures the title again.
        if (row == rows.end() || !result.rates) continue;
        // The old share must come off before the rates change, since TitleUnits works from the
        // title's present state. With a total of 3000 and a title going from 1200 to 900, the
        // total passes through 1800 and ends at 2700.
        m_dTotalMB -= TitleUnits(quality, result.title);
        result.title->codingRates = *result.rates;
        m_dTotalMB += TitleUnits(quality, result.title);
        changed = true;
    }
    if (changed) RefreshRect(wxRect(m_ptGauge, m_bmpCapacity.IsOk() ? m_bmpCapacity.GetSize() : wxSize()));
    if (m_pRatesJob->Finished()) m_pRatesJob.reset();
}

// ---------------------------------------------------------------- removing

void CMainDialog::OnDelete(wxCommandEvent&)
{
    if (IsAddingTitles()) return; // the rows of the add are still coming
    // The preview may be playing one of the rows about to go, so it is stopped while they still
    // exist.
    StopPreview();
    // The selection is collected before the first deletion, so the list is not walked while it
    // shrinks.
    std::vector<wxTreeItemId> selected = GetSelectedRows();
    if (!selected.empty()) {
        _VIDEO_QUALITY quality = GetVideoQuality();
        for (wxTreeItemId const& row : selected) {
            ListDataTile* data = GetRowData(row);
            // Has to come before Delete, because the title is reached through the row's data.
            if (data && data->m_pTitle) m_dTotalMB -= TitleUnits(quality, data->m_pTitle);
            m_pTitleList->Delete(row);
        }
    }
    m_pBtnStartView->Enable(false);
    m_pBtnStopView->Enable(false);
    Refresh(true);
}

void CMainDialog::OnDeleteAll(wxCommandEvent&)
{
    if (IsAddingTitles()) return;
    StopPreview();
    m_pTitleList->DeleteChildren(m_idTitleRoot);
    m_pBtnStartView->Enable(false);
    m_pBtnStopView->Enable(false);
    // Set to zero rather than reduced title by title, which leaves no rounding remainder in the
    // empty list's total.
    m_dTotalMB = 0;
    Refresh(true);
}

// ---------------------------------------------------------------- selection

void CMainDialog::OnSelect(wxTreeEvent&)
{
    m_pTitleList->OnSelect();
    if (m_pTitleList->GetChildrenCount(m_idTitleRoot, false) > 0) {
        m_pBtnStartView->Enable(true);
        m_pBtnStopView->Enable(true);
    }
    // A change of selection ends the preview, so the play button then starts the newly selected
    // row instead of toggling the old one.
    StopPreview();
}

void CMainDialog::OnMenuSelectAll(wxCommandEvent&)
{
    m_pTitleList->SelectAll();
    m_pTitleList->SetFocus();
}

void CMainDialog::OnMenuInvert(wxCommandEvent&)
{
    std::vector<wxTreeItemId> rows = GetTitleRows();
    // Noted before UnselectAll wipes it. With rows 1 to 4 and only row 2 selected, rows 1, 3 and 4
    // end up selected.
    std::vector<bool> wasSelected = RowSelection();
    m_pTitleList->UnselectAll();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!wasSelected[i]) m_pTitleList->SelectItem(rows[i], wxTreeItemId(), false);
    m_pTitleList->SetFocus();
}

void CMainDialog::OnUp(wxCommandEvent&)
{
    // Rows of an add in progress are still being appended, so the order is left alone until it is
    // over.
    if (IsAddingTitles()) return;
    m_pTitleList->Move(true);
}

void CMainDialog::OnDown(wxCommandEvent&)
{
    if (IsAddingTitles()) return;
    m_pTitleList->Move(false);
}

// ---------------------------------------------------------------- columns and context menu

void CMainDialog::OnShowCloumn(wxCommandEvent&)
{
    // Toggles the column and swaps the button's picture with it: "normalview" while the column is
    // shown, "fileview" while it is hidden.
    if (m_pTitleList->IsColumnShown(kCutMarkerColumn))
        HideCutMarkerColumn();
    else {
        m_pTitleList->SetColumnShown(kCutMarkerColumn, true);
        FitPathColumn();
        LoadButtonSet(m_pBtnModel, "normalview");
        // OnSelect does not read its event, so an empty one is enough to refresh the list and stop
        // the preview.
        wxTreeEvent none;
        OnSelect(none);
    }
}

void CMainDialog::OnHideCloumn(wxCommandEvent&)
{
    HideCutMarkerColumn();
}

// Shared by the toggle and the separate hide command, so the column, the path column's width and
// the button's picture change together.
void CMainDialog::HideCutMarkerColumn()
{
    m_pTitleList->SetColumnShown(kCutMarkerColumn, false);
    FitPathColumn();
    LoadButtonSet(m_pBtnModel, "fileview");
    wxTreeEvent none;
    OnSelect(none);
}

void CMainDialog::OnBeginDrag(wxListEvent&)
{
    m_pTitleList->OnMoveBox();
}

void CMainDialog::OnEndDrag(wxListEvent&)
{
    // The path column is fitted first, so the boxes are moved and resized against the final column
    // widths.
    FitPathColumn();
    m_pTitleList->OnMoveBox();
    m_pTitleList->ReSizeBox();
}

void CMainDialog::RightDown(wxMouseEvent& event)
{
    int width = g_skinInfo ? g_skinInfo->GetInt("ListCtrl_Width", kContextMenuDefaultWidth, "Main")
                           : kContextMenuDefaultWidth;
    int height = g_skinInfo ? g_skinInfo->GetInt("ListCtrl_Height", kContextMenuDefaultHeight, "Main")
                            : kContextMenuDefaultHeight;
    wxPoint at = event.GetPosition();
    // The edges do not count: with the default size, x from 1 to 419 and y from 1 to 305 open the
    // menu.
    if (!(at.x > 0 && at.x < width && at.y > 0 && at.y < height)) return;
    std::unique_ptr<wxMenu> menu = BuildTitleContextMenu();
    // The menu's own loop runs until it closes, which a quit does first (modal_EndAll); the window
    // may be closing once it returns, so nothing that uses it follows.
    PopupMenu(menu.get());
}

// Only builds the menu and leaves showing it to RightDown; the caller owns the result and must
// keep it until the popup has closed.
std::unique_ptr<wxMenu> CMainDialog::BuildTitleContextMenu() const
{
    auto menu = std::make_unique<wxMenu>(Text(txt::kMenuEdit));
    AppendEditItems(*menu);
    return menu;
}

// ---------------------------------------------------------------- enable states

bool CMainDialog::ListShowsRows() const
{
    return m_pTitleList && m_pTitleList->GetFirstVisibleItem().IsOk();
}

void CMainDialog::OnUpdateMenuSelectAll(wxUpdateUIEvent& event)
{
    // Selecting changes no rows, so this stays available during an add, unlike clearing the list.
    event.Enable(ListShowsRows());
}

void CMainDialog::OnUpdateMenuClear(wxUpdateUIEvent& event)
{
    event.Enable(!IsAddingTitles() && ListShowsRows());
}

void CMainDialog::OnUpdateButtonClear(wxUpdateUIEvent& event)
{
    event.Enable(!IsAddingTitles() && ListShowsRows());
}

void CMainDialog::OnUpdateMenuInvert(wxUpdateUIEvent& event)
{
    event.Enable(ListShowsRows());
}

// The commands that change rows wait for the add in progress: its late rows would land in a
// list that has changed under it.
void CMainDialog::OnUpdateButtonRemove(wxUpdateUIEvent& event)
{
    event.Enable(!IsAddingTitles() && !GetSelectedRows().empty());
}

void CMainDialog::OnUpdateButtonEdit(wxUpdateUIEvent& event)
{
    event.Enable(!IsAddingTitles() && !GetSelectedRows().empty());
}

// One flag per row in the order of GetTitleRows, so index i here is row i there. The move rules
// get only these flags and need no access to the list control.
std::vector<bool> CMainDialog::RowSelection() const
{
    std::vector<bool> selected;
    for (wxTreeItemId const& row : GetTitleRows())
        selected.push_back(m_pTitleList->IsSelected(row));
    return selected;
}

void CMainDialog::OnUpdateButtonUp(wxUpdateUIEvent& event)
{
    // The rule looks at the whole selection pattern rather than at a single row, since several
    // rows can be selected.
    event.Enable(!IsAddingTitles() && titles_CanMoveUp(RowSelection()));
}

void CMainDialog::OnUpdateButtonDown(wxUpdateUIEvent& event)
{
    event.Enable(!IsAddingTitles() && titles_CanMoveDown(RowSelection()));
}
