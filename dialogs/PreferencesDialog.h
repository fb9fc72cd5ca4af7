// The preferences: three pages (General, Video, Menu) switched by skinned page buttons. Every
// control writes its setting (Settings.h) the moment it changes; a new language (20001) and a
// new quality, video format or aspect (20002: the sizes are estimated again) are posted to the
// parent window. No OK or Cancel: the close box ends it. GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>

class AButton;
class wxCheckBox;
class wxChoice;
class wxRadioBox;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;
namespace settings
{
struct Key;
}

enum {
    ID_PREF_QUALITY = 10081,
    ID_PREF_DELETE_TEMP = 10084,
    ID_PREF_SKIP_MENU = 10085,
    ID_PREF_ADD_CHAPTER = 10086,
    ID_PREF_MINIATURE = 10087,
    ID_PREF_PAGE_GENERAL = 10088,
    ID_PREF_PAGE_VIDEO = 10089,
    ID_PREF_PAGE_MENU = 10090,
    ID_PREF_CHANGE_TEMP = 10091,
    ID_PREF_LANGUAGE = 10092,
    ID_PREF_FORMAT = 10094,
    ID_PREF_ASPECT = 10095,
    ID_PREF_RESIZE = 10096,
    ID_PREF_CHAPTER_MINUTES = 10097,
    ID_PREF_DURATION = 10098,
    ID_PREF_TEMP_TEXT = 10099,
};

class CPreferencesDialog : public wxDialog
{
  public:
    enum Page { PAGE_GENERAL = 0, PAGE_VIDEO = 1, PAGE_MENU = 2 };

    CPreferencesDialog() = default; // for the run-time class information; Create makes the window

    CPreferencesDialog(wxWindow* parent, int id, wxString const& title,
                       wxPoint const& pos = wxDefaultPosition, wxSize const& size = wxDefaultSize,
                       long style = wxDEFAULT_DIALOG_STYLE);

    // Makes the toolkit dialog and its controls; false (nothing built) when the dialog cannot be
    // made.
    bool Create(wxWindow* parent, int id, wxString const& title, wxPoint const& pos, wxSize const& size,
                long style);
    // Builds every control (the language choice only once) from the skin and the stored
    // settings, sizes and centres the dialog and shows the General page.
    void Init_Contorl();

    int GetCurrentPage() const { return m_nCurrentPage; }

    void OnPaint(wxPaintEvent& event);
    void ShowGeneral(wxCommandEvent& event);
    void ShowSet(wxCommandEvent& event);
    void ShowMenu(wxCommandEvent& event);
    void OnSelectTmp(wxCommandEvent& event);
    void SelectLang(wxCommandEvent& event);
    void SetFormat(wxCommandEvent& event);
    void SetRation(wxCommandEvent& event);
    void SetMethod(wxCommandEvent& event);
    void SetcapterMibutes(wxSpinEvent& event);
    void SetVideotime(wxCommandEvent& event);
    void DeleteTemp(wxCommandEvent& event);
    void SkipMenu(wxCommandEvent& event);
    void AddChapter(wxCommandEvent& event);
    void Miniature(wxCommandEvent& event);
    void QMax(wxCommandEvent& event);

    // The controls, for the window's tests.
    wxRadioBox* m_pQuality = nullptr;
    wxCheckBox *m_pDeleteTemp = nullptr, *m_pSkipMenu = nullptr, *m_pAddChapter = nullptr,
               *m_pMiniature = nullptr;
    AButton *m_pBtnGeneral = nullptr, *m_pBtnVideo = nullptr, *m_pBtnMenu = nullptr, *m_pBtnTmp = nullptr;
    wxChoice* m_pLanguage = nullptr;
    wxChoice *m_pFormat = nullptr, *m_pAspect = nullptr, *m_pResize = nullptr;
    wxSpinCtrl* m_pChapterMinutes = nullptr;
    wxChoice* m_pDuration = nullptr;
    wxStaticText *m_pStaticLanguage = nullptr, *m_pStaticTemp = nullptr, *m_pStaticFormat = nullptr,
                 *m_pStaticAspect = nullptr, *m_pStaticResize = nullptr, *m_pStaticEvery = nullptr,
                 *m_pStaticMinutes = nullptr, *m_pStaticDuration = nullptr, *m_pStaticSecond = nullptr;
    wxTextCtrl* m_pTempText = nullptr;

  private:
    // Page buttons, shown controls, title, size; then a full repaint.
    void ShowPage(Page page);
    // Stores "1" or "0" for the box under key.
    void StoreCheck(wxCheckBox* box, settings::Key const& key);

    int m_nCurrentPage = PAGE_GENERAL;

    // What OnPaint draws, read from the skin once: the top picture and the pages' separators.
    struct Line {
        wxPoint from, to;
    };
    static constexpr int kVideoLines = 3;
    wxBitmap m_bmpTop;
    Line m_generalLine;
    Line m_videoLines[kVideoLines];

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CPreferencesDialog);
    wxDECLARE_EVENT_TABLE();
};
