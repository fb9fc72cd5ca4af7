// The main window: a shaped, skinned frame with the title list, the destination and disc choices,
// the preview, the menu preview and its own window buttons. One instance, made by ShowMainDialog.
//
// MainDialog.cpp: construction, shape, painting, dragging, minimising, closing.
// MainDialogLayout.cpp: the controls at their skin positions, the menus and the language.
// MainDialogEvents.cpp: the event table.
// MainDialogTitles.cpp, MainDialogDestination.cpp, MainDialogBurn.cpp, MainDialogBurnDialogs.cpp,
// MainDialogEdit.cpp, MainDialogMenu.cpp, MainDialogPreview.cpp: the title list, the destination
// and capacity bar, the burn command, the burn menu's utilities, the clip editor, the menu editor
// and the other menu commands, the preview.
//
// Its state is private; the tests reach it through CMainDialog::TestView.
#pragma once

#include "ForceClose.h"
#include "GuiHandOff.h"
#include "ModalCloseRoute.h"
#include "MenuPictureJob.h"
#include "MusicLengthJob.h"
#include "TitleOpenJob.h"
#include "TitleRatesJob.h"
#include "dvdSimpleProject.h"

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/treebase.h>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AButton;
class CPlayViewThread;
class CPrompter;
class CROZUderWorker;
class ListDataTile;
class TitleFile;
class wxComboBox;
class wxCusterEvent;
class wxDialog;
class wxImageList;
class wxListEvent;
class wxMenu;
class wxMenuBar;
class wxSlider;
class wxStaticText;
class wxTextCtrl;
class wxTreeEvent;
class wxUpdateUIEvent;
namespace QUORVANE
{
class wxTreeListCtrl;
class wxVeskListCtrl;
} // namespace QUORVANE

// Window and control ids.
enum {
    ID_MAIN_DIALOG = 131,
    ID_TITLE_LIST = 10000,
    ID_BUTTON_EDIT = 10001,
    ID_BUTTON_DELETE = 10002,
    ID_BUTTON_CLEAR = 10003,
    ID_BUTTON_UP = 10004,
    ID_BUTTON_DOWN = 10005,
    ID_BUTTON_ADDFILE = 10006,
    ID_BUTTON_BURN = 10007,
    ID_BUTTON_MODEL = 10008,
    ID_HIDE_COLUMN = 10009, // carried by nothing
    ID_STATIC_DST = 10011,
    ID_STATIC_DVDNAME = 10012,
    ID_COMBO_DST = 10013,
    ID_TEXT_DVDNAME = 10014,
    ID_COMBO_SIZE = 10015,
    ID_STATIC_MENU = 10017,
    ID_STATIC_MENUTEXT = 10018,
    ID_BUTTON_MENUEDIT = 10019,
    ID_BUTTON_ADDFOLDER = 10020,
    ID_SLIDER = 10021,
    ID_BUTTON_STARTVIEW = 10022,
    ID_BUTTON_STOPVIEW = 10023,
    ID_BUTTON_NEXT = 10024,
    ID_BUTTON_PREVIOUS = 10025,
    ID_STATIC_MEDIETIME = 10026,
    ID_MENU_ADDFILE = 10028,
    ID_MENU_ADDFOLDER = 10029,
    ID_MENU_UP = 10030,
    ID_MENU_DOWN = 10031,
    ID_MENU_REMOVE = 10032,
    ID_MENU_CLEAR = 10033,
    ID_MENU_SELECTALL = 10034,
    ID_MENU_INVERT = 10035,
    ID_MENU_BURN = 10036,
    ID_MENU_LANGUAGE = 10037,
    ID_MENU_HELP = 10045,
    ID_MENU_FEEDBACK = 10048,
    ID_MENU_EDIT = 10049,
    ID_MENU_BURNISO = 10050,
    ID_MENU_BURNFOLDER = 10051,
    ID_BUTTON_MIN = 10086,
    ID_BUTTON_CLOSE = 10087,
    ID_TEMPLATE_LIST = 10088,
    ID_LANGUAGE_FIRST = 20053, // the routed range starts here; items are 20054 + index
    ID_LANGUAGE_ITEM0 = 20054,
};

class CMainDialog : public wxFrame
{
  public:
    static wxString const m_sNoMenuTitle; // "No Menu"

    CMainDialog();
    CMainDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos, wxSize const& size,
                long style);
    ~CMainDialog() override;

    // Makes the native frame, then the skin, the controls, the shape; centres the window. False
    // when the frame cannot be made.
    bool Create(wxWindow* parent, int id, wxString const& title, wxPoint const& pos, wxSize const& size,
                long style);

    // Runs a modal dialog of this window. When the window was asked to close meanwhile, it is
    // destroyed after the dialog's modal loop has returned. Returns the dialog's result.
    int RunModal(wxDialog& dialog);
    bool IsClosePending() const { return m_bClosePending; }
    // The program is told to end (a signal): the running generation or disc job stops as its
    // Cancel stops it, without a question, and the window closes. A message box open then is
    // ended as its Escape ends it.
    void QuitNow();
    // A later start of the program asked for this window.
    void BringToFront();

    // The rows in list order (the disc's title order), the selected ones, and a row's data (null
    // for a row without it). A row's label text is its zoom mode.
    std::vector<wxTreeItemId> GetTitleRows() const;
    std::vector<wxTreeItemId> GetSelectedRows() const;
    ListDataTile* GetRowData(wxTreeItemId const& row) const;
    // The files are being opened as titles (an add runs; its rows arrive in order).
    bool IsAddingTitles() const { return m_pAddJob != nullptr; }
    // Titles are being measured again for the framing their rows now ask (RemeasureTitles).
    bool IsMeasuringTitles() const { return m_pRatesJob != nullptr; }
    // The menu music's length is being measured (MenuMusicMilliseconds).
    bool IsMeasuringMusic() const { return m_pMusicJob != nullptr; }
    // Adds the paths as titles, as the add commands do after their dialog.
    void StartAddingTitles(wxArrayString const& paths);

    // Bytes in the window's size unit, 2^30 / 1000 bytes.
    static double CalcGByteSize(unsigned long long bytes);
    // A title's estimated size at the quality, in those units.
    static double TitleUnits(_VIDEO_QUALITY quality, TitleFile* title);
    // The menus' estimate with the menu chosen now, in those units: 0 with "No Menu" or without
    // pages; else the pages the titles make of the template's video buttons, each as
    // dvdSimpleProject::MenuPageBytes counts it with the standard, the moving thumbnails, the
    // music chosen and the held picture as measured off this thread (MenuHeldPictureBytes)
    // (MenuEditDialog.cpp, MainDialogMenu.cpp).
    double MenuUnits();
    // The menu music's length in ms as it is known without reading the file on this thread: 0 with
    // the music off or no regular file, else what was measured for the file as it is now, or 0
    // while its measure (m_pMusicJob, started here when none runs for it) is under way.
    uint64_t MenuMusicMilliseconds();
    // The first menu page's measure (dvdSimpleProject::MenuHeldPictureBytes) made off this thread
    // for the menu, music and titles chosen now; null (the bar counts the most) while the music's
    // length or the page is measured, or when the measure failed. The page's measure
    // (m_pPictureJob) is started here once the music's length is known and none runs for it;
    // during a run none is, and the run's own measure comes back.
    dvdSimpleProject::HeldPicture const* MenuPageMeasure();
    // Its held I-picture's bytes; 0 when there is none.
    uint64_t MenuHeldPictureBytes();
    // Whether the menus' figure waits for a measure of the music or the page (the bar says so).
    bool IsMeasuringMenu();
    // What the disc takes by the window's estimates: the titles' and the menus'.
    double DiscUnits() { return m_dTotalMB + MenuUnits(); }
    // The capacity bar's text for `total` units: the figure, and while the menu is being measured
    // (IsMeasuringMenu) a word that it is.
    wxString CapacityText(double total);

    // Set, the next paint composes the whole window even while the preview refreshes; nothing
    // calls these.
    void SetCommandflag(bool on) { m_bCommandflag = on; }
    bool GetCommandflag() const { return m_bCommandflag; }

    // The questions and choosers of the window (null: the standard ones).
    CPrompter& Prompter();
    void SetPrompter(CPrompter* prompter) { m_pPrompter = prompter; }
    // How the add opens a file (null: the bundle's picture extractor and the engine's probe).
    void SetTitleOpener(CTitleOpenJob::Opener opener) { m_titleOpener = std::move(opener); }
    // The free bytes of the volume that holds a folder; false when they cannot be measured
    // (counted as none). Null: the file system's answer.
    using FreeSpaceMeasure = std::function<bool(std::string const& folder, unsigned long long& bytes)>;
    void SetFreeSpaceMeasure(FreeSpaceMeasure measure) { m_freeSpaceMeasure = std::move(measure); }

    // What the window holds, for its tests: defined by them (app/tests/main_dialog_view.h).
    class TestView;

  private:
    // ---- Construction, shape, painting, dragging, closing (MainDialog.cpp)
    void Init();
    bool InitSkin();
    // The four pictures (normal, hover, pressed, disabled) handed to the button, which is shown.
    void LoadButtons(AButton* button, wxString normal, wxString hover, wxString pressed, wxString disabled);
    // Cuts the window's shape from the background and the menu bar's band.
    void ApplyShape();
    // The background composition: background, capacity bar, menu preview, preview picture, title.
    void OnErase(wxDC& dc);
    // Start-up work the first paint does not show (the template strip, the drive scan): right
    // after the first paint, or after kStartupWaitMs when the window is not painted by then.
    void FinishStartup();
    // The window manager's close and the close button go to the open dialogs while only this
    // window's own RunModal loops are open.
    bool ClosingIsRouted();

    void OnPaint(wxPaintEvent& event);
    void OnEraseEvent(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMinDialog(wxCommandEvent& event);
    void OnCloseDialog(wxCommandEvent& event);
    void OnCloseEvent(wxCloseEvent& event);
    void CloseUnasked();
    void testfu(wxActivateEvent& event) { event.Skip(); }
    void LeftDown(wxMouseEvent& event);
    void LeftUp(wxMouseEvent& event);
    void Motton(wxMouseEvent& event);
    void Leave(wxMouseEvent& event);

    // ---- Controls, menus and language (MainDialogLayout.cpp)
    void Init_Contorl();
    void RecreateList(int left, int top, int width, int height);
    // The Path column takes the width of the list that the other shown columns leave.
    void FitPathColumn();
    void BuildMenuBar();
    // The edit menu's items, as the menu bar and the title list's context menu show them.
    static void AppendEditItems(wxMenu& menu);
    void FillTemplateStrip();
    // A skinned button of the control table at the rectangle of stem, with pictures picture1..4.
    AButton* MakeButton(wxString const& stem, int id, wxString const& picture, bool windowButton = false);
    // The skin's pictures stem1..4 as the button's normal, hover, disabled and pressed pictures.
    void LoadButtonSet(AButton* button, wxString const& stem);
    void SetFonts() {}
    // Relabels every control and menu in the current language; the language item named `name`
    // carries the check mark.
    void SetFontsFromIni(wxString name);
    // Moves the controls to the positions of the current skin file (its language variant).
    void ReSetCortlPos();
    void OnLanguageSelection(wxCommandEvent& event);
    void OnChangelang(wxCusterEvent& event);

    // ---- Title list (MainDialogTitles.cpp)
    // "videoquality" of the preferences: Medium, Low, and High for anything else.
    _VIDEO_QUALITY GetVideoQuality();
    void OnTitlesOpened();
    void AppendTitleRow(TitleFile* title, wxImage const& thumbnail, wxString const& path);
    // How a run frames the row's title: the settings' standard and shape, the row's zoom mode.
    TitleFraming RowFraming(wxTreeItemId const& row) const;
    // Measures again, off this thread, the titles whose coding rates were measured for another
    // framing than their rows now ask (a title the trial could not measure when it was added stays
    // unmeasured); a measure still under way for an earlier framing is given up. Their estimates
    // follow as the measures come (OnTitleRatesMeasured); one that fails keeps the rates the title
    // had, which the next call measures again.
    void RemeasureTitles();
    void OnTitleRatesMeasured();
    // Takes the menu music's measured length and redraws the capacity bar with it.
    void OnMenuMusicMeasured();
    // Takes the page's measure for the MenuPictureKey `key` (the window's job's or the run's) and
    // redraws the capacity bar with it.
    void OnMenuPictureMeasured(std::string const& key, dvdSimpleProject::HeldPicture const& measure);
    // What the page's measure is made of: the menu's settings, whether music plays, and the first
    // page's titles (MenuPictureProject); empty without a menu page.
    std::string MenuPictureKey();
    // A project of the run's menu settings and its own copies of the titles, for the measure.
    std::unique_ptr<dvdSimpleProject> MenuPictureProject();
    void HideCutMarkerColumn();
    bool ListShowsRows() const;
    std::vector<bool> RowSelection() const;
    // The context menu of the list (the edit menu's items).
    std::unique_ptr<wxMenu> BuildTitleContextMenu() const;

    void OnAddFiles(wxCommandEvent& event);
    void OnMenuAddFile(wxCommandEvent& event);
    void OnAddFolder(wxCommandEvent& event);
    void OnMenuAddFiles(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnDeleteAll(wxCommandEvent& event);
    void OnSelect(wxTreeEvent& event);
    void OnMenuSelectAll(wxCommandEvent& event);
    void OnMenuInvert(wxCommandEvent& event);
    void OnUp(wxCommandEvent& event);
    void OnDown(wxCommandEvent& event);
    void OnShowCloumn(wxCommandEvent& event);
    void OnHideCloumn(wxCommandEvent& event);
    void OnBeginDrag(wxListEvent& event);
    void OnEndDrag(wxListEvent& event);
    void RightDown(wxMouseEvent& event);
    void OnUpdateMenuSelectAll(wxUpdateUIEvent& event);
    void OnUpdateMenuClear(wxUpdateUIEvent& event);
    void OnUpdateButtonClear(wxUpdateUIEvent& event);
    void OnUpdateMenuInvert(wxUpdateUIEvent& event);
    void OnUpdateButtonRemove(wxUpdateUIEvent& event);
    void OnUpdateButtonEdit(wxUpdateUIEvent& event);
    void OnUpdateButtonUp(wxUpdateUIEvent& event);
    void OnUpdateButtonDown(wxUpdateUIEvent& event);

    // ---- Destination, disc size and capacity bar (MainDialogDestination.cpp)
    // Draws the capacity bar's columns for the total (units of CalcGByteSize), the disc size's
    // marker and the "%dMB" text; the bar's frame is drawn before.
    void SetSizeProgress(double total, wxDC& dc);
    // Rebuilds the destination list (a chosen path stays in front) and starts a drive scan.
    // 0, or -1 without a worker.
    int RefreshDst();
    bool IsDstChoiceBusy() const;
    int FirstWriterIndex() const;
    // The destination entries: the chosen path (when there is one), the writers, folder, image.
    void FillDstChoices(wxArrayString const& writers);
    void ShowDstChoices(wxString const& text);
    void RestoreDstText();
    void ChooseDstFolder();
    void ChooseDstImage();
    void PutDstPathInFront(wxString const& path, int mode);
    // Around a run to the chosen folder: the folder the choice made is made again when it is gone
    // (the reason when it cannot be, else ""), and removed after the run when the run left it
    // empty.
    std::string RemakeDstFolder();
    void RemoveEmptyDstFolder();
    // The user chose another destination: the folder the choice made goes while it is empty.
    void LeaveMadeDstFolder();
    // Notes the folder the choice made as it is now; removes it when it is still that folder and
    // empty.
    void NoteMadeDstFolder();
    void RemoveMadeDstFolder();
    // Whether the run goes into the folder the choice made.
    bool RunsIntoMadeDstFolder() const;
    // Hands the destination box's text to the worker with the destination kind.
    void HandDstToWorker();

    void OnProcMsgCdromInfo(wxCusterEvent& event);
    void OnProcMsgBurn(wxCusterEvent& event);
    void SelectDis(wxCommandEvent& event);
    void OnDstChange(wxCommandEvent& event);
    void SelectSize(wxCommandEvent& event);

    // ---- The burn command (MainDialogBurn.cpp)
    // Copies the "DVDConfig" settings and the menu choices into the project.
    void SetParameters();
    // The part of it the menus are drawn from: the tools folder, the menu choices, the standard
    // and its frame rate, the shape and the thumbnails' seconds.
    void SetMenuParameters(dvdSimpleProject& project) const;
    // The free-space check of a run for the folder: true once the volume that holds it has twice
    // the estimate free, false when the user gave up. The free-space dialog says `text`
    // (txt::kFreeSpaceNeeded or txt::kEngineFreeSpace) naming `shown`, the folder or image whose
    // volume is short.
    bool CheckFreeSpace(std::string const& folder, unsigned long text, wxString const& shown);
    // Checks that a run can start, makes sure of the room it needs, fills the project and shows
    // the progress dialog of the run.
    void OnBurn(wxCommandEvent& event);
    void OnMenuBurn(wxCommandEvent& event);
    // Estimates every title's size again (the quality changed).
    void OnQuality(wxCusterEvent& event);
    void OnUpdateButtonBurn(wxUpdateUIEvent& event);
    void OnUpdateSettingsPreferences(wxUpdateUIEvent& event);

    // ---- The burn menu's folder and image burns (MainDialogBurnDialogs.cpp)
    // The burn dialog of the class, stored in member while its modal loop runs.
    template <class Dialog> void RunBurnDialog(unsigned long title, CForceClosable*& member);
    // Open the burn-image and the burn-folder dialog modally with the writers of the last scan.
    void OnBurnIso(wxCommandEvent& event);
    void OnBurnFolder(wxCommandEvent& event);

    // ---- The clip editor (MainDialogEdit.cpp)
    // For the topmost selected title: only OK changes the row, its kept ranges, its cut marker,
    // its thumbnail and the size total.
    void OnEditMedia(wxCommandEvent& event);
    void OnMenuEdit(wxCommandEvent& event); // the same as OnEditMedia

    // ---- The menu editor, template strip, preferences, help and about (MainDialogMenu.cpp)
    void OnEditMenu(wxCommandEvent& event);
    void OnSelectTmpMenu(wxListEvent& event);
    void OnSettingsPreferences(wxCommandEvent& event);
    void OnMenuHelp(wxCommandEvent& event);
    void OnMenuFeedBack(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void SetMenuName(wxString name);

    // ---- Preview (MainDialogPreview.cpp)
    // The player's callback after every picture, on the preview thread: posts the tick.
    static void staticPlayView(void* window);
    // Stops a playing preview.
    void StopPreview();
    // Starts a preview of the row's title; the slider range stays.
    void StartPreviewOf(wxTreeItemId const& row);
    // Stops the preview, then previews the next (or previous) row when there is one.
    void StepPreview(bool next);
    // The play button shows pause while playing.
    void ShowPlaySet(bool playing);
    void ShowView(int&) {}
    void OnPlayView(wxCommandEvent& event);
    void OnBnClickedStop(wxCommandEvent& event);
    void OnBnClickedNext(wxCommandEvent& event);
    void OnBnClickedPrevious(wxCommandEvent& event);
    void OnSlider(wxScrollEvent& event);
    void OnProcMsgPlayView(wxCusterEvent& event);
    void OnUpdateButtonStartView(wxUpdateUIEvent& event);
    void OnUpdateButtonStopView(wxUpdateUIEvent& event);
    void OnUpdateSlider(wxUpdateUIEvent& event);
    void OnUpdateButtonNext(wxUpdateUIEvent& event);
    void OnUpdateButtonPrevious(wxUpdateUIEvent& event);

    // ---- State
    // The project of the runs: the settings are copied and the titles replaced before each run.
    dvdSimpleProject m_project;
    CROZUderWorker* m_pWorker = nullptr; // the disc-job worker, owned
    CPrompter* m_pPrompter = nullptr;
    CTitleOpenJob::Opener m_titleOpener;
    FreeSpaceMeasure m_freeSpaceMeasure;

    // The menu choices the menu editor changes and the burn copies into the project.
    bool m_bMenuOn = false, m_bMusicOn = false, m_bBackgroundOn = false, m_bFontColourOn = false;
    wxString m_strTemplatePath;
    wxString m_strMusicPath;
    wxString m_strBackgroundPath;
    unsigned long m_nFontColour = 0xFFFFFF; // 0x00RRGGBB, white until the user chooses a colour
    wxString m_strMenuTitle;
    int m_nTemplateIndex = -1; // the strip's chosen template
    // What MenuUnits reads of the chosen template (its video buttons at a standard) and music,
    // read again only when they change.
    std::string m_menuButtonsKey; // the template's path and the standard counted last
    int m_menuButtons = 0;
    dvdSimpleProject::MusicLength m_menuMusicLength; // as last measured off this thread
    std::unique_ptr<CMusicLengthJob> m_pMusicJob;    // the music's length being measured
    // The held picture's bytes as last measured off this thread, and the MenuPictureKey they were
    // measured for.
    dvdSimpleProject::HeldPicture m_menuHeldPicture;
    std::string m_menuHeldPictureKey;
    std::unique_ptr<CMenuPictureJob> m_pPictureJob; // the held picture being measured
    wxArrayString m_arrTemplateNames;
    wxArrayString m_arrTemplateTitles;

    // The titles' size estimate (units of CalcGByteSize) and the disc size: true for 4.7 GB.
    double m_dTotalMB = 0;
    bool m_bD5 = true;

    // The add that runs (MainDialogTitles.cpp).
    std::unique_ptr<CTitleOpenJob> m_pAddJob;
    CGuiHandOff m_titlesHandOff{this}; // the add's and the measures' threads to the window; closed with it
    std::unique_ptr<CTitleRatesJob> m_pRatesJob; // the titles measured again
    wxArrayString m_arrAddPaths, m_arrAddFailures;
    _VIDEO_QUALITY m_nAddQuality = VIDEO_QUALITY_HIGH;
    wxString m_strAddZoomMode; // "resizemethod" of the preferences when the add started
    int m_nAddCount = 0;

    // The destination.
    int m_nDstMode = 0;           // the destination kind: 0 a writer, 1 a folder, 2 an image
    int m_nDstDriveIndex = 0;     // the entry shown again when a folder or image choice is cancelled
    bool m_bDstPathEntry = false; // a chosen folder or image path is the list's first entry
    wxString m_strDstPath;        // that path
    int m_nDstPathMode = 0;       // and its kind (1 or 2)
    // The folder the choice made for the disc's name: made again for a run when a failed run
    // removed it empty. Empty when the chosen folder was there before.
    wxString m_strMadeDstFolder;
    // That folder as it was made (or made again), so that only it is ever removed; false once
    // it is gone.
    bool m_bMadeDstFolderThere = false;
    dev_t m_madeDstFolderDevice = 0;
    ino_t m_madeDstFolderInode = 0;
    wxString m_strDstWriter;      // the writer chosen last (the first listed one by default)
    wxArrayString m_arrDstChoices;

    // The preview.
    CPlayViewThread* m_pPlayViewThread = nullptr;
    wxTreeItemId m_itemPlayView; // the row of the current or last preview
    int m_nSliderMax = 0;        // ten times the seconds of the title last started with play
    bool m_bTmpPause = false;    // a thumb drag paused the player
    bool m_bPreviewOn = false;
    bool m_bPreviewPaused = false;

    // The jobs' dialogs while they are open (a run's progress, the burn-image and burn-folder
    // dialogs, the preferences) and the flag of a run.
    CForceClosable* m_pBurnFolderDlg = nullptr;
    CForceClosable* m_pBurnIsoDlg = nullptr;
    CForceClosable* m_pPreferencesDlg = nullptr;
    CForceClosable* m_pProgressDlg = nullptr;
    bool m_bBurning = false;

    // Painting: the skin's pictures, the preview pictures and the skin positions, read when the
    // window is built.
    wxBitmap m_bmpBackground;
    wxImage m_imgBackground;
    wxBitmap m_bmpCapacity, m_bmp4700, m_bmp8500, m_bmpCapacityNor, m_bmpCapacityOver;
    wxBitmap m_bmpMenuPreview;
    wxBitmap m_bmpPlayView;
    // The capacity bar's columns as last drawn, for that column count and capacity column.
    wxBitmap m_bmpColumns;
    int m_nColumnsCount = -1, m_nColumnsCapacity = -1;
    bool m_bPlayViewRefresh = false; // the next paint draws only the background under the preview
    bool m_bCommandflag = false;
    wxFont m_fontDialog;
    wxFont m_fontTitle; // the product title drawn in the header
    wxPoint m_ptGauge, m_ptSizeMarker, m_ptTitle;
    wxSize m_szRegion;
    int m_nPlayViewLeft = 0, m_nPlayViewTop = 0, m_nPlayViewWidth = 0, m_nPlayViewHeight = 0;
    int m_nMenuViewLeft = 0, m_nMenuViewTop = 0, m_nMenuViewWidth = 0, m_nMenuViewHeight = 0;

    // Dragging.
    bool m_bDragging = false;
    wxPoint m_dragOffset; // the grab point: mouse minus window position, screen coordinates

    // Controls (Init_Contorl).
    QUORVANE::wxTreeListCtrl* m_pTitleList = nullptr;
    wxTreeItemId m_idTitleRoot; // the title list's hidden root: every row is its child
    QUORVANE::wxVeskListCtrl* m_pTemplateList = nullptr;
    wxImageList* m_pTitleImages = nullptr;
    wxImageList* m_pTemplateImages = nullptr;
    AButton *m_pBtnEdit = nullptr, *m_pBtnDelete = nullptr, *m_pBtnClear = nullptr, *m_pBtnUp = nullptr,
            *m_pBtnDown = nullptr, *m_pBtnAddFile = nullptr, *m_pBtnBurn = nullptr, *m_pBtnModel = nullptr;
    AButton *m_pBtnClose = nullptr, *m_pBtnMin = nullptr, *m_pBtnMax = nullptr;
    wxStaticText *m_pStaticDst = nullptr, *m_pStaticDVDName = nullptr;
    wxComboBox *m_pComboDst = nullptr, *m_pComboSize = nullptr;
    wxTextCtrl* m_pTextDVDName = nullptr;
    wxStaticText *m_pStaticMenu = nullptr, *m_pStaticMenuText = nullptr;
    AButton *m_pBtnMenuEdit = nullptr, *m_pBtnAddFolder = nullptr;
    wxSlider* m_pSlider = nullptr;
    AButton *m_pBtnStartView = nullptr, *m_pBtnStopView = nullptr, *m_pBtnPrevious = nullptr,
            *m_pBtnNext = nullptr;
    wxStaticText* m_pStaticMedieTime = nullptr;
    wxMenu *m_pMenuAdd = nullptr, *m_pMenuEdit = nullptr, *m_pMenuBurn = nullptr, *m_pMenuSetting = nullptr,
           *m_pMenuHelp = nullptr;
    wxMenu* m_pMenuLanguage = nullptr;
    wxMenuBar* m_pMenuBar = nullptr;

    // Start-up and closing.
    wxTimer m_startupTimer;
    bool m_bPainted = false;
    bool m_bStartupFinished = false; // the work after the first paint has run (FinishStartup)
    wxDialog* m_pModalDialog = nullptr;
    std::vector<wxDialog*> m_modalDialogs; // every loop of RunModal on the stack, innermost last
    // The window manager's close and the close button while one of those loops runs.
    std::unique_ptr<CModalCloseRoute> m_pCloseRoute;
    bool m_bClosePending = false;
    bool m_bQuitNow = false; // the close asks nothing: the jobs are stopped already

    wxDECLARE_EVENT_TABLE();
};

extern wxDC* g_MainDC;
// When this environment variable is set, the main window closes after its first paint.
extern char const MAIN_EXIT_AFTER_FIRST_PAINT[];
