// The destination (a writer, a folder or an image file), the disc size and the capacity bar.
//
// The destination box is read-only, and GTK sends no text event for such a box, not even for a
// program's change: every change of its text is handed to the worker explicitly (HandDstToWorker).
#include "MainDialog.h"
#include "MainDialogShared.h"

#include "AutoTools.h"
#include "BurnThreads.h"
#include "CusterEvent.h"
#include "DestinationRules.h"
#include "Language.h"
#include "Prompter.h"
#include "ROZUderWorker.h"
#include "UserDirs.h"

#include <wx/combobox.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

using namespace main_dialog;

namespace
{

constexpr char kSaveImageTitle[] = "Save As";
constexpr char kImageWildcard[] = "ISO files(*.iso)|*.iso";
constexpr char kD9Entry[] = "D9 8.5G";
constexpr int kSizeTextOffsetX = 20, kSizeTextOffsetY = 2; // pixels from the bar's origin
constexpr std::size_t kDateBufferSize = 16;

// "" when the user may read, write and enter the folder, else why not.
std::string UseProblem(wxString const& folder)
{
    std::string const path(folder.fn_str());
    if (access(path.c_str(), R_OK | W_OK | X_OK) == 0) return {};
    return path + ": " + std::strerror(errno);
}

// The user's DVD folder: "" when it was made, else why not.
std::string MakeProblem(std::string const& folder)
{
    if (MakeOutputFolder(folder)) return {};
    return folder + " cannot be made: " + std::strerror(errno);
}

// Today's local date as eight digits.
wxString Today()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[kDateBufferSize];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

// The bar's columns drawn once, transparent between and around them: column x at x.
wxBitmap ColumnsBitmap(CapacityColumns const& bar, wxBitmap const& normal, wxBitmap const& over)
{
    wxSize tile;
    for (wxBitmap const* column : {&normal, &over})
        if (column->IsOk()) tile.IncTo(column->GetSize());
    if (bar.count <= 0 || tile.x <= 0 || tile.y <= 0) return wxBitmap();
    wxImage clear(bar.count - 1 + tile.x, tile.y);
    clear.InitAlpha();
    std::fill_n(clear.GetAlpha(), clear.GetWidth() * clear.GetHeight(), wxIMAGE_ALPHA_TRANSPARENT);
    wxBitmap columns(clear);
    {
        wxMemoryDC dc(columns);
        for (int x = 0; x < bar.count; ++x) {
            wxBitmap const& column = x > bar.capacity ? over : normal;
            if (column.IsOk()) dc.DrawBitmap(column, x, 0, true);
        }
    }
    return columns;
}

} // namespace

bool CMainDialog::IsDstChoiceBusy() const
{
    return m_bBurning || m_pBurnFolderDlg || m_pBurnIsoDlg;
}

int CMainDialog::FirstWriterIndex() const
{
    return m_bDstPathEntry ? 1 : 0;
}

void CMainDialog::FillDstChoices(wxArrayString const& writers)
{
    m_arrDstChoices.Clear();
    if (m_bDstPathEntry) m_arrDstChoices.Add(m_strDstPath);
    for (wxString const& writer : writers)
        m_arrDstChoices.Add(writer);
    m_arrDstChoices.Add(Text(txt::kFolderEntry));
    m_arrDstChoices.Add(Text(txt::kImageEntry));
}

void CMainDialog::ShowDstChoices(wxString const& text)
{
    m_pComboDst->Set(m_arrDstChoices);
    int index = m_arrDstChoices.Index(text);
    if (index != wxNOT_FOUND)
        m_pComboDst->SetSelection(index);
    else
        m_pComboDst->SetValue(text);
}

void CMainDialog::OnProcMsgCdromInfo(wxCusterEvent&)
{
    if (!m_pWorker) return;
    wxArrayString writers = dst_WriterNames(m_pWorker->CopyDrives());
    FillDstChoices(writers);
    if (writers.empty()) {
        ShowDstChoices(m_nDstMode == kChooseDrive ? wxString() : m_strDstPath);
        return;
    }
    for (CForceClosable* dialog : {m_pBurnIsoDlg, m_pBurnFolderDlg})
        if (dialog) dialog->SetCdromValues(writers);
    if (m_nDstMode != kChooseDrive) {
        // A chosen folder or image stays the destination.
        ShowDstChoices(m_strDstPath);
        return;
    }
    // The chosen writer stays while it is listed; otherwise the first one is taken, unless a run
    // or a burn dialog uses the worker now.
    wxString writer = writers.Index(m_strDstWriter) != wxNOT_FOUND ? m_strDstWriter : writers[0];
    if (IsDstChoiceBusy() && writer != m_strDstWriter) writer = m_strDstWriter;
    m_nDstDriveIndex = m_arrDstChoices.Index(writer);
    if (m_nDstDriveIndex == wxNOT_FOUND) m_nDstDriveIndex = FirstWriterIndex();
    ShowDstChoices(writer);
    if (!IsDstChoiceBusy() && writer != m_strDstWriter) {
        m_strDstWriter = writer;
        HandDstToWorker();
    }
}

void CMainDialog::OnProcMsgBurn(wxCusterEvent& event)
{
    int progress = event.GetInt();
    for (CForceClosable* dialog : {m_pBurnIsoDlg, m_pBurnFolderDlg}) {
        if (!dialog) continue;
        if (progress == kBurnDone)
            dialog->SetProgressValue(100);
        else if (progress == kBurnFailed)
            dialog->OnFailed();
        else
            dialog->SetProgressValue(progress);
    }
}

int CMainDialog::RefreshDst()
{
    FillDstChoices(wxArrayString(1, &wxEmptyString));
    ShowDstChoices(m_nDstMode == kChooseDrive ? m_strDstWriter : m_strDstPath);
    if (!m_pWorker) return -1;
    m_pWorker->StartCdrmInfo();
    m_pWorker->m_confirmed = false;
    m_pWorker->m_retried = false;
    return 0;
}

void CMainDialog::SelectDis(wxCommandEvent&)
{
    int index = m_pComboDst->GetSelection();
    wxString entry =
        index >= 0 && index < static_cast<int>(m_arrDstChoices.size()) ? m_arrDstChoices[index] : wxString();
    if (entry == Text(txt::kFolderEntry))
        ChooseDstFolder();
    else if (entry == Text(txt::kImageEntry))
        ChooseDstImage();
    else if (m_bDstPathEntry && index == 0) {
        m_nDstMode = m_nDstPathMode;
        m_nDstDriveIndex = 0;
        RemakeDstFolder(); // a run says why when it cannot be
        HandDstToWorker();
    } else {
        // A writer, or the empty entry before the first scan.
        LeaveMadeDstFolder();
        m_nDstMode = kChooseDrive;
        m_nDstDriveIndex = index;
        m_strDstWriter = entry;
        HandDstToWorker();
    }
    m_bCommandflag = true;
}

void CMainDialog::RestoreDstText()
{
    if (m_nDstDriveIndex >= 0 && m_nDstDriveIndex < static_cast<int>(m_pComboDst->GetCount()))
        m_pComboDst->SetSelection(m_nDstDriveIndex);
    HandDstToWorker();
}

void CMainDialog::ChooseDstFolder()
{
    for (;;) {
        wxString parent = Prompter().ChooseFolder(this, Text(txt::kChooseFolder));
        if (parent.empty()) {
            RestoreDstText();
            return;
        }
        if (std::string const problem = UseProblem(parent); !problem.empty()) {
            Prompter().ShowMessage(this, dst_Refusal(Text(txt::kFolderRefused), problem), kMessageCaption);
            continue;
        }
        wxString discName = m_pTextDVDName->GetValue();
        wxString target;
        if (discName.empty()) {
            target = parent + "/" + dst_FreeName(parent, Today());
        } else {
            wxString name = dst_FolderName(discName);
            if (name.empty()) {
                Prompter().ShowMessage(this, Text(txt::kFolderRefused), kMessageCaption);
                continue;
            }
            target = parent + "/" + name;
            if (AutoIsDirectory(target.fn_str())) {
                if (!Prompter().AskYesNo(this, Text(txt::kUseExistingFolder))) continue;
                PutDstPathInFront(target, kChooseFolder);
                return;
            }
        }
        if (std::string const problem = MakeProblem(std::string(target.fn_str())); !problem.empty()) {
            Prompter().ShowMessage(this, dst_Refusal(Text(txt::kFolderRefused), problem), kMessageCaption);
            continue;
        }
        PutDstPathInFront(target, kChooseFolder);
        m_strMadeDstFolder = target;
        NoteMadeDstFolder();
        return;
    }
}

void CMainDialog::ChooseDstImage()
{
    for (;;) {
        wxString chosen =
            Prompter().ChooseSaveName(this, kSaveImageTitle, m_pTextDVDName->GetValue(), kImageWildcard);
        if (chosen.empty()) {
            RestoreDstText();
            return;
        }
        // A folder never becomes an image's name, nor does a name with nothing before its
        // extension: the chooser opens again, in the folder when its own name was given.
        wxString image = dst_ImagePath(chosen);
        if (image.empty() || wxDirExists(chosen) || wxDirExists(image)) continue;
        wxString folder = image.BeforeLast('/');
        if (std::string const problem = UseProblem(folder.empty() ? wxString("/") : folder); !problem.empty()) {
            Prompter().ShowMessage(this, dst_Refusal(Text(txt::kFolderRefused), problem), kMessageCaption);
            continue;
        }
        if (access(image.fn_str(), F_OK) == 0 && !Prompter().AskYesNo(this, Text(txt::kReplaceImage)))
            continue;
        PutDstPathInFront(image, kChooseImage);
        return;
    }
}

void CMainDialog::PutDstPathInFront(wxString const& path, int mode)
{
    // The folder made last is taken again when the user says yes to it as the folder that exists.
    if (path != m_strMadeDstFolder) {
        LeaveMadeDstFolder();
        m_strMadeDstFolder.clear();
    }
    if (m_bDstPathEntry && !m_arrDstChoices.empty()) m_arrDstChoices.RemoveAt(0);
    m_arrDstChoices.Insert(path, 0);
    m_bDstPathEntry = true;
    m_strDstPath = path;
    m_nDstPathMode = mode;
    m_nDstMode = mode;
    m_nDstDriveIndex = 0;
    ShowDstChoices(path);
    HandDstToWorker();
}

bool CMainDialog::RunsIntoMadeDstFolder() const
{
    return m_nDstMode == kChooseFolder && !m_strMadeDstFolder.empty() && m_strMadeDstFolder == m_strDstPath;
}

std::string CMainDialog::RemakeDstFolder()
{
    if (!RunsIntoMadeDstFolder()) return {};
    std::string const folder(m_strMadeDstFolder.fn_str());
    struct stat st;
    if (lstat(folder.c_str(), &st) == 0) return {}; // the run's own check looks at what is there
    std::string problem = MakeProblem(folder);
    if (problem.empty()) NoteMadeDstFolder();
    return problem;
}

void CMainDialog::NoteMadeDstFolder()
{
    struct stat st;
    m_bMadeDstFolderThere = lstat(m_strMadeDstFolder.fn_str(), &st) == 0 && S_ISDIR(st.st_mode);
    m_madeDstFolderDevice = st.st_dev;
    m_madeDstFolderInode = st.st_ino;
}

void CMainDialog::RemoveMadeDstFolder()
{
    if (!m_bMadeDstFolderThere) return;
    m_bMadeDstFolderThere = false;
    // A folder put under that name since (by the user, or another program) is not ours.
    struct stat st;
    if (lstat(m_strMadeDstFolder.fn_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_dev != m_madeDstFolderDevice || st.st_ino != m_madeDstFolderInode)
        return;
    if (rmdir(m_strMadeDstFolder.fn_str()) != 0) m_bMadeDstFolderThere = true; // only an empty folder goes
}

void CMainDialog::RemoveEmptyDstFolder()
{
    if (RunsIntoMadeDstFolder()) RemoveMadeDstFolder();
}

void CMainDialog::LeaveMadeDstFolder()
{
    if (!m_strMadeDstFolder.empty()) RemoveMadeDstFolder();
}

void CMainDialog::OnDstChange(wxCommandEvent&)
{
    HandDstToWorker();
}

void CMainDialog::HandDstToWorker()
{
    wxString text = m_pComboDst->GetValue();
    if (text.empty() || !m_pWorker) return;
    if (m_nDstMode == kChooseDrive)
        m_pWorker->SetDstInfo(kChooseDrive, text.utf8_str());
    else
        m_pWorker->SetDstInfo(m_nDstMode, text.fn_str());
}

void CMainDialog::SelectSize(wxCommandEvent&)
{
    m_bD5 = m_pComboSize->GetValue() != kD9Entry;
    m_bCommandflag = true;
    Refresh(true);
}

void CMainDialog::SetSizeProgress(double total, wxDC& dc)
{
    int barWidth = m_bmpCapacity.IsOk() ? m_bmpCapacity.GetWidth() : 0;
    int markerWidth = m_bmp4700.IsOk() ? m_bmp4700.GetWidth() : 0;
    CapacityColumns bar =
        dst_CapacityColumns(barWidth, markerWidth, m_bD5 ? kD5CapacityMB : kD9CapacityMB, total);
    if (bar.count != m_nColumnsCount || bar.capacity != m_nColumnsCapacity) {
        m_bmpColumns = ColumnsBitmap(bar, m_bmpCapacityNor, m_bmpCapacityOver);
        m_nColumnsCount = bar.count;
        m_nColumnsCapacity = bar.capacity;
    }
    if (m_bmpColumns.IsOk()) dc.DrawBitmap(m_bmpColumns, m_ptGauge, true);
    wxBitmap const& marker = m_bD5 ? m_bmp4700 : m_bmp8500;
    if (marker.IsOk()) dc.DrawBitmap(marker, m_ptSizeMarker, true);
    dc.DrawText(CapacityText(total), m_ptGauge + wxPoint(kSizeTextOffsetX, kSizeTextOffsetY));
}

wxString CMainDialog::CapacityText(double total)
{
    wxString text = wxString::Format("%dMB", static_cast<int>(total));
    if (IsMeasuringMenu()) text += "  " + Text(txt::kCapacityMeasuring);
    return text;
}
