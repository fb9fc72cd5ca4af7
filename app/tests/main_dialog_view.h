// The main window's state as its tests reach it: the controls a user works, what the window
// shows and holds, and the steps a test calls on their own. References where a test arranges a
// case (a menu choice, a job's dialog, the disc size).
#pragma once

#include "MainDialog.h"

#include <wx/gdicmn.h>

class CMainDialog::TestView
{
  public:
    explicit TestView(CMainDialog* window) : w(*window) {}

    // Controls.
    QUORVANE::wxTreeListCtrl* TitleList() const { return w.m_pTitleList; }
    wxImageList* TitleImages() const { return w.m_pTitleImages; }
    QUORVANE::wxVeskListCtrl* TemplateList() const { return w.m_pTemplateList; }
    wxComboBox* DstBox() const { return w.m_pComboDst; }
    wxComboBox* SizeBox() const { return w.m_pComboSize; }
    wxTextCtrl* DiscNameText() const { return w.m_pTextDVDName; }
    wxStaticText* DstLabel() const { return w.m_pStaticDst; }
    wxStaticText* DiscNameLabel() const { return w.m_pStaticDVDName; }
    wxStaticText* MenuLabel() const { return w.m_pStaticMenuText; }
    wxStaticText* TimeLabel() const { return w.m_pStaticMedieTime; }
    wxSlider* Slider() const { return w.m_pSlider; }
    AButton* AddFileButton() const { return w.m_pBtnAddFile; }
    AButton* BurnButton() const { return w.m_pBtnBurn; }
    AButton* MenuEditButton() const { return w.m_pBtnMenuEdit; }
    AButton* StartViewButton() const { return w.m_pBtnStartView; }
    AButton* StopViewButton() const { return w.m_pBtnStopView; }
    AButton* CloseButton() const { return w.m_pBtnClose; }
    wxMenuBar* MenuBar() const { return w.m_pMenuBar; }
    wxMenu* LanguageMenu() const { return w.m_pMenuLanguage; }
    wxFont const& DialogFont() const { return w.m_fontDialog; }

    // The project, the worker and the destination.
    dvdSimpleProject& Project() const { return w.m_project; }
    CROZUderWorker* Worker() const { return w.m_pWorker; }
    int DstMode() const { return w.m_nDstMode; }
    wxArrayString& DstChoices() const { return w.m_arrDstChoices; }
    bool StartupFinished() const { return w.m_bStartupFinished; }

    // The size total and the disc size.
    double& TotalMB() const { return w.m_dTotalMB; }
    bool& D5() const { return w.m_bD5; }

    // The menu choices.
    bool& MenuOn() const { return w.m_bMenuOn; }
    bool& MusicOn() const { return w.m_bMusicOn; }
    bool& BackgroundOn() const { return w.m_bBackgroundOn; }
    bool& FontColourOn() const { return w.m_bFontColourOn; }
    wxString& TemplatePath() const { return w.m_strTemplatePath; }
    wxString& MusicPath() const { return w.m_strMusicPath; }
    wxString const& MenuTitle() const { return w.m_strMenuTitle; }
    unsigned long FontColour() const { return w.m_nFontColour; }
    int TemplateIndex() const { return w.m_nTemplateIndex; }
    wxArrayString const& TemplateNames() const { return w.m_arrTemplateNames; }
    wxArrayString const& TemplateTitles() const { return w.m_arrTemplateTitles; }
    wxBitmap& MenuPreview() const { return w.m_bmpMenuPreview; }
    wxSize MenuViewSize() const { return wxSize(w.m_nMenuViewWidth, w.m_nMenuViewHeight); }

    // The preview.
    bool PreviewOn() const { return w.m_bPreviewOn; }
    bool PreviewPaused() const { return w.m_bPreviewPaused; }
    bool ThumbPause() const { return w.m_bTmpPause; }
    int SliderMax() const { return w.m_nSliderMax; }
    wxTreeItemId PreviewRow() const { return w.m_itemPlayView; }
    wxRect PlayViewRect() const
    {
        return wxRect(w.m_nPlayViewLeft, w.m_nPlayViewTop, w.m_nPlayViewWidth, w.m_nPlayViewHeight);
    }

    // A run and the burn menu's dialogs.
    bool& Burning() const { return w.m_bBurning; }
    CForceClosable*& ProgressDlg() const { return w.m_pProgressDlg; }
    CForceClosable*& BurnIsoDlg() const { return w.m_pBurnIsoDlg; }
    CForceClosable*& BurnFolderDlg() const { return w.m_pBurnFolderDlg; }

    // The capacity bar's pictures and origin.
    wxBitmap const& CapacityFrame() const { return w.m_bmpCapacity; }
    wxBitmap const& Marker4700() const { return w.m_bmp4700; }
    wxBitmap const& CapacityNormal() const { return w.m_bmpCapacityNor; }
    wxBitmap const& CapacityOver() const { return w.m_bmpCapacityOver; }
    wxPoint GaugeOrigin() const { return w.m_ptGauge; }

    // Steps the commands take, called on their own.
    void SetParameters() const { w.SetParameters(); }
    int RefreshDst() const { return w.RefreshDst(); }
    _VIDEO_QUALITY GetVideoQuality() const { return w.GetVideoQuality(); }
    void SetSizeProgress(double total, wxDC& dc) const { w.SetSizeProgress(total, dc); }
    void ReSetCortlPos() const { w.ReSetCortlPos(); }

  private:
    CMainDialog& w;
};

// The view of the window.
inline CMainDialog::TestView View(CMainDialog* window)
{
    return CMainDialog::TestView(window);
}
