#include "MainDialog.h"

#include "AButton.h"
#include "AppPref.h"
#include "DiscWindows.h"
#include "ListDataTile.h"
#include "ModalLoops.h"
#include "Prompter.h"
#include "ROZUderWorker.h"
#include "Skin.h"
#include "WindowShape.h"
#include "treelist/TreeListCtrl.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/dialog.h>
#include <wx/imaglist.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

wxDC* g_MainDC = nullptr;
char const MAIN_EXIT_AFTER_FIRST_PAINT[] = "PALODREM_EXIT_AFTER_FIRST_PAINT";
wxString const CMainDialog::m_sNoMenuTitle = "No Menu";

namespace
{

constexpr char kSkinFolderName[] = "/Default";
// The longest the start-up work waits for a first paint that does not come (a window started
// hidden or iconified).
constexpr int kStartupWaitMs = 3000;
// The title text's colour over the Default skin's header band.
wxColour const kTitleColour(238, 243, 250);

} // namespace

CMainDialog::CMainDialog()
{
    Init();
}

CMainDialog::CMainDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                         wxSize const& size, long style)
{
    Init();
    Create(parent, id, title, pos, size, style);
}

void CMainDialog::Init()
{
    m_bDragging = false;
    m_bPreviewOn = m_bPreviewPaused = false;
    m_bCommandflag = m_bPlayViewRefresh = false;
    m_bBurning = false;
    m_pProgressDlg = m_pBurnIsoDlg = m_pBurnFolderDlg = m_pPreferencesDlg = nullptr;
    m_nDstMode = 0;
    m_pWorker = new CROZUderWorker(DiscWindows());
    m_pWorker->InitParam(this, "gui.out");
    m_nTemplateIndex = -1;
    m_bMenuOn = m_bMusicOn = m_bBackgroundOn = m_bFontColourOn = false;
    m_bD5 = true;
    m_dTotalMB = 0;
}

bool CMainDialog::Create(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                         wxSize const& size, long style)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxFrame::Create(parent, id, title, pos, size, style, "frame")) return false;
    InitSkin();
    Init_Contorl();
    modal_Follow();
    m_pCloseRoute = std::make_unique<CModalCloseRoute>(
        this, m_pBtnClose, [this] { return ClosingIsRouted(); }, [this] { Close(false); });
    Centre(wxBOTH);
    m_startupTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { FinishStartup(); });
    m_startupTimer.StartOnce(kStartupWaitMs);
    return true;
}

void CMainDialog::FinishStartup()
{
    if (m_bStartupFinished) return;
    m_bStartupFinished = true;
    m_startupTimer.Stop();
    FillTemplateStrip();
    m_pWorker->StartCdrmInfo();
}

bool CMainDialog::InitSkin()
{
    if (!g_skinMgr || !g_pref) return false;
    return g_skinMgr->LoadSkin(g_pref->GetAppSkinDir() + kSkinFolderName);
}

void CMainDialog::LoadButtons(AButton* button, wxString normal, wxString hover, wxString pressed,
                              wxString disabled)
{
    button->SetImages(normal, hover, pressed, disabled);
    button->Show(true);
}

void CMainDialog::ApplyShape()
{
    int width = m_szRegion.x, height = m_szRegion.y;
    // The menu bar sits inside the frame above the client area: the shape keeps its band.
    // (The frame has no border: the difference between its size and its client size is the band.)
    int band = GetSize().y - GetClientSize().y;
    SetShape(shape_FromBackground(m_imgBackground, width, height, band, GetSize().x));
}

void CMainDialog::OnSize(wxSizeEvent& event)
{
    ApplyShape();
    event.Skip();
}

void CMainDialog::OnPaint(wxPaintEvent&)
{
    {
        wxAutoBufferedPaintDC dc(this);
        OnErase(dc);
    }
    if (!m_bPainted) {
        m_bPainted = true;
        CallAfter([this] { FinishStartup(); });
        // The start-up benchmark: the time of the first paint, then the end of the program.
        if (std::getenv(MAIN_EXIT_AFTER_FIRST_PAINT)) {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("first-paint %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
            std::fflush(stdout);
            CallAfter([this] { Close(true); });
        }
    }
}

void CMainDialog::OnEraseEvent(wxEraseEvent&)
{
    // The paint handler composes everything (buffered).
}

void CMainDialog::OnErase(wxDC& dc)
{
    if (m_bPlayViewRefresh && m_bPreviewOn && !m_bCommandflag) {
        if (m_bmpBackground.IsOk()) dc.DrawBitmap(m_bmpBackground, 0, 0, true);
        m_bPlayViewRefresh = false;
        return;
    }
    m_bCommandflag = false;
    m_bPlayViewRefresh = false;
    if (m_bmpBackground.IsOk()) dc.DrawBitmap(m_bmpBackground, 0, 0, true);
    if (m_bmpCapacity.IsOk()) dc.DrawBitmap(m_bmpCapacity, m_ptGauge, false);
    SetSizeProgress(DiscUnits(), dc);
    if (m_bmpMenuPreview.IsOk()) dc.DrawBitmap(m_bmpMenuPreview, m_nMenuViewLeft, m_nMenuViewTop, false);
    if (m_bPreviewOn && m_bmpPlayView.IsOk())
        dc.DrawBitmap(m_bmpPlayView, m_nPlayViewLeft, m_nPlayViewTop, false);
    if (m_fontTitle.IsOk()) dc.SetFont(m_fontTitle);
    dc.SetTextForeground(kTitleColour);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(g_pref ? g_pref->GetAppInfo()->m_strProductTitle : wxString(), m_ptTitle);
}

void CMainDialog::LeftDown(wxMouseEvent& event)
{
    m_bDragging = true;
    m_dragOffset = ClientToScreen(event.GetPosition()) - GetPosition();
}

void CMainDialog::Motton(wxMouseEvent& event)
{
    if (!m_bDragging) return;
    wxPoint mouse = ClientToScreen(event.GetPosition());
    Move(mouse - m_dragOffset);
}

void CMainDialog::LeftUp(wxMouseEvent&)
{
    m_bDragging = false;
}

void CMainDialog::Leave(wxMouseEvent&)
{
    m_bDragging = false;
}

void CMainDialog::OnMinDialog(wxCommandEvent&)
{
    Iconize(true);
}

void CMainDialog::OnCloseDialog(wxCommandEvent&)
{
    StopPreview();
    Close(false);
}

void CMainDialog::QuitNow()
{
    StopPreview();
    for (CForceClosable* job : {m_pProgressDlg, m_pBurnIsoDlg, m_pBurnFolderDlg})
        if (job) job->StopJob();
    m_bQuitNow = true;
    CloseUnasked();
}

void CMainDialog::CloseUnasked()
{
    // Every loop above this window's own RunModal ones ends unanswered (questions, the toolkit's
    // boxes and choosers, the dialogs' own dialogs); the close waits until they have returned and
    // then ends its own loops.
    std::vector<wxDialog*> own;
    for (wxDialog* open : modal_OpenDialogs()) {
        if (std::find(m_modalDialogs.begin(), m_modalDialogs.end(), open) == m_modalDialogs.end()) break;
        own.push_back(open);
    }
    wxWeakRef<CMainDialog> self(this);
    if (modal_EndAll(own, [self] {
            if (self) self->CloseUnasked();
        }))
        return;
    Close(true);
}

void CMainDialog::BringToFront()
{
    if (IsIconized()) Iconize(false);
    Show(true);
    Raise();
}

void CMainDialog::OnCloseEvent(wxCloseEvent& event)
{
    // After QuitNow the jobs are stopped already: nothing is asked.
    if (!m_bQuitNow) {
        if (m_bBurning && m_pProgressDlg && m_pProgressDlg->ForceClose() == 0) {
            event.Veto();
            return;
        }
        if (m_pBurnIsoDlg && m_pBurnIsoDlg->ForceClose() == 0) {
            event.Veto();
            return;
        }
        if (m_pBurnFolderDlg && m_pBurnFolderDlg->ForceClose() == 0) {
            event.Veto();
            return;
        }
    }
    // An add still opening files ends now, its count of a raw stream or its trial coding with it:
    // no title of it is kept, and the window goes without waiting for the file to be read
    // through. The titles' measures, the music's and the menu picture's still under way end with
    // it too.
    m_pAddJob.reset();
    m_pRatesJob.reset();
    m_pMusicJob.reset();
    m_pPictureJob.reset();
    if (m_pModalDialog) {
        // A modal loop still runs on the stack: end it, and go once it has returned.
        m_bClosePending = true;
        m_pModalDialog->EndModal(wxID_CANCEL);
        return;
    }
    Destroy();
}

// Only while this window's own dialogs are all that is open: a question on top (the close's
// own stop question among them) answers first.
bool CMainDialog::ClosingIsRouted()
{
    if (!m_pModalDialog || m_bClosePending || !m_pCloseRoute) return false;
    for (wxDialog* open : modal_OpenDialogs())
        if (std::find(m_modalDialogs.begin(), m_modalDialogs.end(), open) == m_modalDialogs.end()) return false;
    return true;
}

int CMainDialog::RunModal(wxDialog& dialog)
{
    wxDialog* outer = m_pModalDialog;
    m_pModalDialog = &dialog;
    m_modalDialogs.push_back(&dialog);
    int result = dialog.ShowModal();
    m_modalDialogs.pop_back();
    m_pModalDialog = outer;
    if (m_bClosePending) {
        if (outer) {
            outer->EndModal(wxID_CANCEL);
        } else {
            Destroy();
            // The deletion waits for idle processing, which only the toolkit's events start.
            wxWakeUpIdle();
        }
    }
    return result;
}

CMainDialog::~CMainDialog()
{
    m_pCloseRoute.reset();
    // The preview's thread posts to this window.
    StopPreview();
    m_titlesHandOff.Close();
    m_pAddJob.reset(); // its threads call back into this window
    m_pRatesJob.reset();
    m_pMusicJob.reset();
    m_pPictureJob.reset();
    delete m_pWorker;  // so do the worker's
    m_pWorker = nullptr;
    if (m_pTitleList) {
        m_pTitleList->DeleteRoot();
        m_pTitleList->Destroy();
        m_pTitleList = nullptr;
    }
    delete m_pTitleImages;
    delete m_pTemplateImages;
}
