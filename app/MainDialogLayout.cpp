// The main window's controls at their skin positions, its menus and its language.
#include "MainDialog.h"
#include "MainDialogShared.h"

#include "AButton.h"
#include "AppPref.h"
#include "CusterEvent.h"
#include "Language.h"
#include "MenuTpl.h"
#include "Settings.h"
#include "Skin.h"
#include "SkinFont.h"
#include "SkinKeys.h"
#include "VeskListCtrl.h"
#include "treelist/TreeListCtrl.h"

#include <wx/combobox.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

using namespace main_dialog;

namespace
{

// Defaults of the three key families of the layout.
constexpr int kControlDefaultLeft = 0, kControlDefaultTop = 0, kControlDefaultWidth = 420,
              kControlDefaultHeight = 306;
// With no keys in the skin a window button becomes a square of 365 by 365 at (300, 365), because
// one default serves both width and height.
constexpr int kWindowButtonDefaultLeft = 300, kWindowButtonDefaultTop = 365, kWindowButtonDefaultSize = 365;
constexpr int kColumnDefaultWidth = 420;
// Only the width a column is created with: RecreateList then gives the leading columns their skin
// widths, and FitPathColumn sets the last one.
constexpr int kColumnPathWidth = 100;
constexpr int kColumnPathMinWidth = 24; // below this the list scrolls sideways to the Path column
// Counts the two leading columns without a heading as well, so the column indexes run from 0 to 6.
constexpr int kTitleColumns = 7;
constexpr int kHeadedColumnFirst = 2;                            // the first column with a heading
constexpr int kCutMarkerWidth = 40, kCutMarkerHeight = 30;       // pixels
constexpr int kTemplateIconWidth = 80, kTemplateIconHeight = 60; // pixels
// Characters, the closing zero included, that a template's caption may take in FillTemplateStrip.
constexpr int kCaptionBufferSize = 1024;
constexpr int kTitleFontPoints = 15;
constexpr int kSliderRange = 100;
// Begins with a slash because it is appended directly to the template folder's path.
constexpr char kNoMenuPicture[] = "/menus/000_nonemenu.jpg";

// The skin file of the layout being built or moved, read once for all its keys.
SkinKeys const* g_layoutKeys = nullptr;

// Looks a key up in the LayoutScope's keys when one is alive, otherwise in the "Main" section of
// the skin reader; with neither, the caller's default is the answer.
int SkinInt(wxString const& key, int def)
{
    if (g_layoutKeys) return g_layoutKeys->GetInt(key, def);
    return g_skinInfo ? g_skinInfo->GetInt(key, def, "Main") : def;
}

// Makes the skin file's keys available to SkinInt while it lives.
class LayoutScope
{
  public:
    // m_keys is built before this body runs, so the pointer handed out refers to a complete
    // object.
    LayoutScope() { g_layoutKeys = &m_keys; }
    // The pointer goes back to null, not to an earlier value: scopes must not be nested, or the
    // inner one would end the outer one's keys too.
    ~LayoutScope() { g_layoutKeys = nullptr; }

  private:
    SkinKeys m_keys;
};

// Builds a control's rectangle from four keys with capitalised endings. For "ListCtrl" these are
// ListCtrl_Left, ListCtrl_Top, ListCtrl_Width and ListCtrl_Height; if none is present the result
// is (0, 0) with 420 by 306.
wxRect ControlRect(wxString const& stem)
{
    return wxRect(SkinInt(stem + "_Left", kControlDefaultLeft), SkinInt(stem + "_Top", kControlDefaultTop),
                  SkinInt(stem + "_Width", kControlDefaultWidth),
                  SkinInt(stem + "_Height", kControlDefaultHeight));
}

// The same for the window buttons and the template strip, with lower-case endings. The height is
// read under "_higth", and DrawingRect reads it under "_heigth": the skin's keys must use exactly
// these spellings, as a key that isn't found silently gives the default.
wxRect WindowButtonRect(wxString const& stem)
{
    return wxRect(SkinInt(stem + "_left", kWindowButtonDefaultLeft), SkinInt(stem + "_top", kWindowButtonDefaultTop),
                  SkinInt(stem + "_width", kWindowButtonDefaultSize),
                  SkinInt(stem + "_higth", kWindowButtonDefaultSize));
}

// For rectangles the window paints into. These have no common default, so the caller passes one,
// and each missing key falls back to its own part of it.
wxRect DrawingRect(wxString const& stem, wxRect const& def)
{
    return wxRect(SkinInt(stem + "_left", def.x), SkinInt(stem + "_top", def.y),
                  SkinInt(stem + "_width", def.width), SkinInt(stem + "_heigth", def.height));
}

// Needs g_skinInfo for the folder; without it the result is just "/" and the name, which is why
// Init_Contorl creates the reader before it loads a picture.
wxString SkinPicture(wxString const& name)
{
    return (g_skinInfo ? g_skinInfo->m_strSkinPath : wxString()) + "/" + name;
}

// Returns an invalid bitmap when the file is missing or cannot be read. Callers test IsOk() before
// drawing or scaling, so a skin may lack a picture.
wxBitmap LoadPng(wxString const& name)
{
    wxBitmap bitmap;
    // Tested first, because LoadFile on a missing file would make wxWidgets log an error.
    if (wxFileName::FileExists(SkinPicture(name))) bitmap.LoadFile(SkinPicture(name), wxBITMAP_TYPE_PNG);
    return bitmap;
}

// The menu items whose text is a language text, with that text's id.
struct MenuText {
    int id;
    unsigned long text;
};
// SetFontsFromIni walks this table and finds the items by id, so an item that should follow a
// language change needs a row here. Preferences and About have none and keep the text they were
// created with.
MenuText const kMenuItemTexts[] = {
    {ID_MENU_ADDFILE, txt::kMenuAddFiles},  {ID_MENU_ADDFOLDER, txt::kMenuAddFolder},
    {ID_MENU_EDIT, txt::kMenuEdit},         {ID_MENU_UP, txt::kMenuMoveUp},
    {ID_MENU_DOWN, txt::kMenuMoveDown},     {ID_MENU_REMOVE, txt::kMenuRemove},
    {ID_MENU_CLEAR, txt::kMenuRemoveAll},   {ID_MENU_SELECTALL, txt::kMenuSelectAll},
    {ID_MENU_INVERT, txt::kMenuInvert},     {ID_MENU_BURN, txt::kMenuCreateDvd},
    {ID_MENU_BURNISO, txt::kMenuBurnImage}, {ID_MENU_BURNFOLDER, txt::kMenuBurnFolder},
    {ID_MENU_LANGUAGE, txt::kMenuLanguage}, {ID_MENU_HELP, txt::kMenuHelp},
    {ID_MENU_FEEDBACK, txt::kMenuFeedback},
};
// The titles of the five menus, in menu-bar order.
unsigned long const kMenuTitleTexts[] = {txt::kMenuTitleAdd, txt::kMenuEdit, txt::kMenuTitleBurn,
                                         txt::kMenuTitleSettings, txt::kMenuHelp};
// The headings of the columns from kHeadedColumnFirst on.
unsigned long const kColumnTexts[] = {txt::kColumnName, txt::kColumnSize, txt::kColumnFit,
                                      txt::kColumnDuration, txt::kColumnPath};
// Headings are indexed by column - kHeadedColumnFirst, so 7 columns less 2 without a heading need
// exactly 5 texts. A new column without its text stops the build here instead of reading past the
// array.
static_assert(std::size(kColumnTexts) == kTitleColumns - kHeadedColumnFirst);

} // namespace

// Creates a skinned button as a child of the window. windowButton selects the key family:
// lower-case endings with the 300/365 defaults, or the capitalised ones of ordinary controls.
AButton* CMainDialog::MakeButton(wxString const& stem, int id, wxString const& picture, bool windowButton)
{
    wxRect r = windowButton ? WindowButtonRect(stem) : ControlRect(stem);
    auto* button = new AButton(this, id, r.GetPosition(), r.GetSize(), true, nullptr);
    LoadButtonSet(button, picture);
    return button;
}

// The pictures are numbered in the skin but passed in the order 1, 2, 4, 3: "edit" gives
// edit1.png, edit2.png, edit4.png and edit3.png. Keep that order when changing the call.
void CMainDialog::LoadButtonSet(AButton* button, wxString const& stem)
{
    LoadButtons(button, SkinPicture(stem + "1.png"), SkinPicture(stem + "2.png"), SkinPicture(stem + "4.png"),
                SkinPicture(stem + "3.png"));
}

// Builds the title list with its columns, hidden root and handlers. It reads column widths through
// SkinInt, so it is best run inside a LayoutScope, and it leaves the images to the caller, who
// attaches them once the image list exists.
void CMainDialog::RecreateList(int left, int top, int width, int height)
{
    m_pTitleList =
        new QUORVANE::wxTreeListCtrl(this, ID_TITLE_LIST, wxPoint(left, top), wxSize(width, height),
                                     wxTR_MULTIPLE | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT, false, false,
                                     true, wxDefaultValidator, "treelistctrl");
    m_pTitleList->SetFont(skin_Font("Main"));
    for (int column = 0; column < kTitleColumns; ++column) {
        // The first two columns get an empty heading; column 2 takes kColumnTexts[0].
        wxString heading =
            column >= kHeadedColumnFirst ? Text(kColumnTexts[column - kHeadedColumnFirst]) : "";
        m_pTitleList->AddColumn(heading, kColumnPathWidth, wxALIGN_LEFT);
    }
    // wxTR_HIDE_ROOT keeps this item out of sight, so its empty text never shows.
    m_idTitleRoot = m_pTitleList->AddRoot("");
    // Stops before the last column: Path keeps its left alignment, and its width is whatever the
    // others leave over.
    for (int column = 0; column < kTitleColumns - 1; ++column) {
        m_pTitleList->SetColumnAlignment(column, wxALIGN_CENTER);
        m_pTitleList->SetColumnWidth(
            column, SkinInt(wxString::Format("ListCtrl_Column_Width_%d", column), kColumnDefaultWidth));
    }
    m_pTitleList->EnableMacStyle(true);
    // The item area narrows when its scroll bar comes, without a size event of its own.
    m_pTitleList->GetMainWindow()->Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        // Cheap enough for idle time, since it changes the list only when the computed width
        // differs. Skip() then lets the other idle handlers run as well.
        FitPathColumn();
        event.Skip();
    });
    // A zoom mode chosen in a row's box: the list writes it into the row (its own handler, after
    // this one), then the row's title is measured again for it.
    m_pTitleList->GetMainWindow()->GetZoomBox()->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& event) {
        // Without Skip() the list's own handler would not run and the row would keep its old mode.
        // CallAfter puts the measuring off until this event is finished, when the row already
        // holds the new one.
        event.Skip();
        CallAfter([this] { RemeasureTitles(); });
    });
    // Gives Path its real width at once instead of leaving it at 100 until the first idle event.
    FitPathColumn();
}

// Gives Path the room the shown columns leave. With an item area of 800 and 600 used, it gets 800
// - 2 - 600 = 198 pixels; with 790 used, only 8 would remain, so it gets the minimum of 24 and the
// list scrolls.
void CMainDialog::FitPathColumn()
{
    if (!m_pTitleList) return;
    // Hidden columns are left out of the sum, so hiding one widens Path by that column's width.
    int used = 0;
    for (int column = 0; column < kPathColumn; ++column)
        if (m_pTitleList->IsColumnShown(column)) used += m_pTitleList->GetColumnWidth(column);
    // The item area is two pixels wider than the columns (the list's own scroll rule).
    int const left = m_pTitleList->GetMainWindow()->GetClientSize().x - 2 - used;
    int const width = std::max(left, kColumnPathMinWidth);
    // Set only on a real change: this runs at each idle event, and setting the same width again
    // would ask for needless layout and repainting.
    if (m_pTitleList->GetColumnWidth(kPathColumn) != width) m_pTitleList->SetColumnWidth(kPathColumn, width);
}

// Builds the whole window once, in an order that matters: the skin reader before the keys and
// pictures, the list before its images, the menu view's rectangle before the picture scaled to it.
// The template strip is created empty here and filled later by FillTemplateStrip.
void CMainDialog::Init_Contorl()
{
    // 1. The skin reader over the current skin folder.
    if (!g_skinInfo) g_skinInfo = new CSkinInfo(g_skinMgr ? g_skinMgr->m_strCurSkinPath : wxString());
    // Lives to the end of the function, so RecreateList, MakeButton and the rectangle helpers all
    // read from the same keys.
    LayoutScope layout;
    // 2. The capacity pictures.
    m_bmpCapacity = LoadPng("capacity.png");
    // This picture's width also goes into the column calculation of SetSizeProgress, for either
    // disc size.
    m_bmp4700 = LoadPng("4700.png");
    m_bmp8500 = LoadPng("8500.png");
    // One-column tiles for the bar: ColumnsBitmap draws columns up to the capacity with the first
    // and those beyond it with the second.
    m_bmpCapacityNor = LoadPng("capacity_nor.png");
    m_bmpCapacityOver = LoadPng("capacity_over.png");
    // 3. The window's size (its client area: the menu bar lies above it).
    SetClientSize(SkinInt("MainDialog_Width", 0), SkinInt("MainDialog_Height", 0));
    // 4. The cut marker.
    wxBitmap cutMarker = LoadPng("cuted.png");
    // 5. The title list.
    wxRect list = ControlRect("ListCtrl");
    RecreateList(list.x, list.y, list.width, list.height);
    // 6. The controls of rows 2 to 24.
    m_pBtnEdit = MakeButton("Button_Edit", ID_BUTTON_EDIT, "edit");
    m_pBtnDelete = MakeButton("Button_Delete", ID_BUTTON_DELETE, "del");
    m_pBtnClear = MakeButton("Button_Clear", ID_BUTTON_CLEAR, "clear");
    m_pBtnUp = MakeButton("Button_Up", ID_BUTTON_UP, "up");
    m_pBtnDown = MakeButton("Button_Down", ID_BUTTON_DOWN, "down");
    m_pBtnAddFile = MakeButton("Button_AddFile", ID_BUTTON_ADDFILE, "addvideo");
    m_pBtnBurn = MakeButton("Button_Burn", ID_BUTTON_BURN, "burn");
    m_pBtnModel = MakeButton("Button_Model", ID_BUTTON_MODEL, "normalview");
    wxRect r = ControlRect("Static_Dst");
    m_pStaticDst =
        new wxStaticText(this, ID_STATIC_DST, Text(txt::kDestinationLabel), r.GetPosition(), r.GetSize());
    r = ControlRect("Static_DVDName");
    m_pStaticDVDName =
        new wxStaticText(this, ID_STATIC_DVDNAME, Text(txt::kDiscNameLabel), r.GetPosition(), r.GetSize());
    m_arrDstChoices.Clear();
    // The empty entry stands in the writers' place until the first scan; SelectDis treats it as a
    // writer without a name.
    m_arrDstChoices.Add("");
    // The folder and image entries must stay the last two, in this order: SetFontsFromIni removes
    // the last two and adds them again in the new language.
    m_arrDstChoices.Add(Text(txt::kFolderEntry));
    m_arrDstChoices.Add(Text(txt::kImageEntry));
    r = ControlRect("ComboBox_Dst");
    m_pComboDst = new wxComboBox(this, ID_COMBO_DST, "", r.GetPosition(), r.GetSize(), m_arrDstChoices,
                                 wxCB_DROPDOWN | wxCB_READONLY);
    r = ControlRect("ComboBox_Size");
    wxArrayString sizes;
    sizes.Add("D5 4.7G");
    // SelectSize compares the box's text with this exact entry and takes anything else as D5, so
    // the text here and kD9Entry must change together.
    sizes.Add("D9 8.5G");
    m_pComboSize = new wxComboBox(this, ID_COMBO_SIZE, sizes[0], r.GetPosition(), r.GetSize(), sizes,
                                  wxCB_DROPDOWN | wxCB_READONLY);
    r = ControlRect("Text_DVDName");
    // The user may clear the field; SetParameters then falls back to this same default name.
    m_pTextDVDName = new wxTextCtrl(this, ID_TEXT_DVDNAME, kDefaultDiscName, r.GetPosition(), r.GetSize());
    r = ControlRect("Static_Menu");
    m_pStaticMenu =
        new wxStaticText(this, ID_STATIC_MENU, Text(txt::kMenuLabel), r.GetPosition(), r.GetSize());
    r = ControlRect("Static_MenuText");
    m_pStaticMenuText =
        new wxStaticText(this, ID_STATIC_MENUTEXT, m_sNoMenuTitle, r.GetPosition(), r.GetSize());
    m_pBtnMenuEdit = MakeButton("Button_MenuEdit", ID_BUTTON_MENUEDIT, "editmenu");
    m_pBtnMenuEdit->SetLabel(Text(txt::kEditMenuButton));
    m_pBtnMenuEdit->SetFontPos(SkinInt("ButtonMenu_FontPos_X", 0), SkinInt("ButtonMenu_FontPos_Y", 0));
    m_pBtnAddFolder = MakeButton("Button_AddFolder", ID_BUTTON_ADDFOLDER, "addfolder");
    r = ControlRect("Slider");
    m_pSlider =
        new wxSlider(this, ID_SLIDER, 0, 0, kSliderRange, r.GetPosition(), r.GetSize(), wxSL_HORIZONTAL);
    m_pBtnStartView = MakeButton("Button_StartView", ID_BUTTON_STARTVIEW, "play");
    m_pBtnStopView = MakeButton("Button_StopView", ID_BUTTON_STOPVIEW, "stop");
    m_pBtnPrevious = MakeButton("Button_Previous", ID_BUTTON_PREVIOUS, "previous");
    m_pBtnNext = MakeButton("Button_Next", ID_BUTTON_NEXT, "next");
    r = ControlRect("Static_MedieTime");
    m_pStaticMedieTime =
        new wxStaticText(this, ID_STATIC_MEDIETIME, "00:00:00", r.GetPosition(), r.GetSize());
    // There is no title yet, so play and stop start out disabled.
    m_pBtnStartView->Enable(false);
    m_pBtnStopView->Enable(false);
    // 7. The menu bar.
    BuildMenuBar();
    // 8. The dialog font.
    m_fontDialog = skin_Font("PopUp");
    m_fontTitle = wxFont(kTitleFontPoints, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    // 9. The background and the shape.
    m_szRegion = wxSize(SkinInt("MainDialog_Width_Region", 0), SkinInt("MainDialog_Height_Region", 0));
    wxString background = SkinPicture("bg.png");
    // Loaded as an image first and converted to a bitmap only on success; a missing or unreadable
    // file leaves the bitmap untouched.
    if (wxFileName::FileExists(background) && m_imgBackground.LoadFile(background, wxBITMAP_TYPE_ANY))
        m_bmpBackground = wxBitmap(m_imgBackground);
    ApplyShape();
    // 10. The window buttons.
    m_pBtnClose = MakeButton("closebutton", ID_BUTTON_CLOSE, "close", true);
    m_pBtnMin = MakeButton("minbutton", ID_BUTTON_MIN, "minimize", true);
    wxRect max = WindowButtonRect("maxbutton");
    // Has no command id of its own, and all four of its pictures are the same file, so it looks
    // alike in each state.
    m_pBtnMax = new AButton(this, wxID_ANY, max.GetPosition(), max.GetSize(), true, nullptr);
    wxString maxPicture = SkinPicture("minimize3.png");
    LoadButtons(m_pBtnMax, maxPicture, maxPicture, maxPicture, maxPicture);
    // 11. The menu-template strip.
    wxRect strip = WindowButtonRect("ListMenu");
    m_pTemplateList =
        new QUORVANE::wxVeskListCtrl(this, ID_TEMPLATE_LIST, strip.GetPosition(), strip.GetSize(), wxLC_ICON,
                                     wxDefaultValidator, "ListCtrl");
    // 12. The menu preview rectangle.
    wxRect menuView = DrawingRect("MenuViewWindow", wxRect(300, 365, 365, 365));
    // Kept as plain numbers in the window's client coordinates; the no-menu picture below is
    // scaled to this width and height.
    m_nMenuViewLeft = menuView.x;
    m_nMenuViewTop = menuView.y;
    m_nMenuViewWidth = menuView.width;
    m_nMenuViewHeight = menuView.height;
    // 13. The strip's templates come after the first paint (FinishStartup).
    // 14. The title list's images: the cut marker is image 0.
    m_pTitleImages = new wxImageList(kCutMarkerWidth, kCutMarkerHeight, true);
    // Has to be the first image added, since OnEditMedia marks a cut title with image 0. An image
    // list holds pictures of one size, hence the scaling to exactly 40 by 30.
    if (cutMarker.IsOk()) {
        wxImage exact = cutMarker.ConvertToImage().Scale(kCutMarkerWidth, kCutMarkerHeight);
        m_pTitleImages->Add(wxBitmap(exact));
    }
    // The window keeps its own pointer to the list: OnEditMedia adds title pictures to it later
    // and gives the row the index of the last one.
    m_pTitleList->SetImageList(m_pTitleImages);
    // Origin of the capacity bar's columns; the size text is drawn 20 pixels right of it and 2
    // below.
    m_ptGauge = wxPoint(SkinInt("VeskGauge_Gauge_Left", 0), SkinInt("VeskGauge_Gauge_Top", 0));
    // One position for both markers: SetSizeProgress draws the 4700 or the 8500 picture here, by
    // the chosen disc size.
    m_ptSizeMarker = wxPoint(SkinInt("BITMAP_SIZE48_Left", 0), SkinInt("BITMAP_SIZE48_Top", 0));
    m_ptTitle = wxPoint(SkinInt("Title_Left", 0), SkinInt("Title_Top", 0));
    // 15. The preview rectangle.
    wxRect play = DrawingRect("PlayViewWindow", wxRect(0, 0, 420, 306));
    m_nPlayViewLeft = play.x;
    m_nPlayViewTop = play.y;
    m_nPlayViewWidth = play.width;
    m_nPlayViewHeight = play.height;
    // 16. The menu preview picture.
    wxString noMenu = (g_pref ? g_pref->GetAppMenuTplDir() : wxString()) + kNoMenuPicture;
    wxImage noMenuImage;
    // The sizes come from the skin and might be zero or negative, which wxImage::Scale does not
    // accept, so they are checked before scaling.
    if (wxFileName::FileExists(noMenu) && noMenuImage.LoadFile(noMenu, wxBITMAP_TYPE_ANY) &&
        m_nMenuViewWidth > 0 && m_nMenuViewHeight > 0)
        m_bmpMenuPreview =
            wxBitmap(noMenuImage.Scale(m_nMenuViewWidth, m_nMenuViewHeight, wxIMAGE_QUALITY_HIGH));
}

// Creates the five menus and fills the language submenu from the languages found. The order of the
// menus is relied on elsewhere: kMenuTitleTexts names them by position, and OnLanguageSelection
// looks for Settings at index 3.
void CMainDialog::BuildMenuBar()
{
    m_pMenuAdd = new wxMenu;
    m_pMenuAdd->Append(ID_MENU_ADDFILE, Text(txt::kMenuAddFiles));
    m_pMenuAdd->Append(ID_MENU_ADDFOLDER, Text(txt::kMenuAddFolder));
    m_pMenuEdit = new wxMenu;
    AppendEditItems(*m_pMenuEdit);
    m_pMenuBurn = new wxMenu;
    m_pMenuBurn->Append(ID_MENU_BURN, Text(txt::kMenuCreateDvd));
    m_pMenuBurn->AppendSeparator();
    m_pMenuBurn->Append(ID_MENU_BURNISO, Text(txt::kMenuBurnImage));
    m_pMenuBurn->Append(ID_MENU_BURNFOLDER, Text(txt::kMenuBurnFolder));

    m_pMenuLanguage = new wxMenu;
    wxString const stored = settings::Language();
    // Without a language object the submenu stays empty and the rest of the bar is still built.
    std::size_t count = g_language ? g_language->GetLanguageCount() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        wxString name = g_language->GetLanguageString(i);
        // The id carries the language's index: the third language gets ID_LANGUAGE_ITEM0 + 2.
        // SetFontsFromIni computes the same id to move the check mark.
        m_pMenuLanguage->AppendCheckItem(ID_LANGUAGE_ITEM0 + static_cast<int>(i), name);
        // These are independent check items, not a radio group, so the mark is set or cleared for
        // each one by comparing names.
        m_pMenuLanguage->Check(ID_LANGUAGE_ITEM0 + static_cast<int>(i), name == stored);
    }
    // Every language found has its handler, however many there are.
    Bind(wxEVT_MENU, &CMainDialog::OnLanguageSelection, this, ID_LANGUAGE_FIRST,
         ID_LANGUAGE_ITEM0 + static_cast<int>(count));
    // Preferences sits where this desktop's programs keep them: in Settings, above the language.
    m_pMenuSetting = new wxMenu;
    m_pMenuSetting->Append(wxID_PREFERENCES, "Preferences...");
    // AppendSubMenu takes its own id; give it the one the relabelling looks for.
    m_pMenuSetting->AppendSubMenu(m_pMenuLanguage, Text(txt::kMenuLanguage))->SetId(ID_MENU_LANGUAGE);

    m_pMenuHelp = new wxMenu;
    m_pMenuHelp->Append(ID_MENU_HELP, Text(txt::kMenuHelp));
    m_pMenuHelp->AppendSeparator();
    m_pMenuHelp->Append(ID_MENU_FEEDBACK, Text(txt::kMenuFeedback));
    m_pMenuHelp->Append(wxID_ABOUT,
                        "About " + (g_pref ? g_pref->GetAppInfo()->m_strProductTitle : wxString()));

    m_pMenuBar = new wxMenuBar;
    // Must match kMenuTitleTexts entry for entry, as the titles are taken by the same index.
    wxMenu* menus[] = {m_pMenuAdd, m_pMenuEdit, m_pMenuBurn, m_pMenuSetting, m_pMenuHelp};
    for (std::size_t i = 0; i < std::size(menus); ++i)
        m_pMenuBar->Append(menus[i], Text(kMenuTitleTexts[i]));
    // From here the frame owns the bar, and the bar its menus; the member pointers only refer to
    // them.
    SetMenuBar(m_pMenuBar);
}

// Fills whichever menu it is given with the editing commands. Items in the menu bar are relabelled
// later through their ids.
void CMainDialog::AppendEditItems(wxMenu& menu)
{
    menu.Append(ID_MENU_EDIT, Text(txt::kMenuEdit));
    menu.AppendSeparator();
    menu.Append(ID_MENU_UP, Text(txt::kMenuMoveUp));
    menu.Append(ID_MENU_DOWN, Text(txt::kMenuMoveDown));
    menu.AppendSeparator();
    menu.Append(ID_MENU_REMOVE, Text(txt::kMenuRemove));
    menu.Append(ID_MENU_CLEAR, Text(txt::kMenuRemoveAll));
    menu.AppendSeparator();
    menu.Append(ID_MENU_SELECTALL, Text(txt::kMenuSelectAll));
    menu.Append(ID_MENU_INVERT, Text(txt::kMenuInvert));
}

// Fills three parallel lists: pictures, titles and file names. Entry i of the strip shows picture
// i and title i, so they have to be added in step. Entry 0 is "no menu", and the templates follow
// from 1.
void CMainDialog::FillTemplateStrip()
{
    m_pTemplateImages = new wxImageList(kTemplateIconWidth, kTemplateIconHeight, true);
    wxString tplDir = g_pref ? g_pref->GetAppMenuTplDir() : wxString();
    wxImage none;
    wxString nonePath = tplDir + kNoMenuPicture;
    if (wxFileName::FileExists(nonePath) && none.LoadFile(nonePath, wxBITMAP_TYPE_ANY))
        m_pTemplateImages->Add(wxBitmap(none.Scale(kTemplateIconWidth, kTemplateIconHeight)));
    m_pTemplateList->SetImageList(m_pTemplateImages, wxIMAGE_LIST_NORMAL);
    m_arrTemplateTitles.Clear();
    m_arrTemplateNames.Clear();
    m_arrTemplateTitles.Add(m_sNoMenuTitle);
    // The empty name is what tells the "no menu" entry from a template.
    m_arrTemplateNames.Add("");

    wxString menus = tplDir + "/menus";
    wxDir dir;
    if (wxDir::Exists(menus) && dir.Open(menus)) {
        wxString name;
        // wxDir returns files in the order the file system gives them, so the strip's order is not
        // sorted. Only plain files ending in .menu are taken.
        for (bool more = dir.GetFirst(&name, "*.menu", wxDIR_FILES); more; more = dir.GetNext(&name)) {
            wxString path = menus + "/" + name;
            // Zeroed for each template, so a caption left unwritten reads as empty text and not as
            // the previous one.
            char caption[kCaptionBufferSize] = {};
            wxImage* preview =
                CMenuTpl::GetPreviewImage(tplDir, path.utf8_str(), caption, kCaptionBufferSize, nullptr, 0);
            // A template without a preview is left out of all three lists, which keeps their
            // indexes together.
            if (!preview) continue;
            m_pTemplateImages->Add(wxBitmap(preview->Scale(kTemplateIconWidth, kTemplateIconHeight)));
            m_arrTemplateTitles.Add(wxString::FromUTF8(caption));
            // The file name without folder and extension: "blue.menu" is kept as "blue".
            m_arrTemplateNames.Add(wxFileName(path).GetName());
            // The preview belongs to this loop; the strip has its own scaled copy by now.
            delete preview;
        }
    }
    for (int i = 0;
         i < m_pTemplateImages->GetImageCount() && i < static_cast<int>(m_arrTemplateTitles.size()); ++i)
        m_pTemplateList->InsertItem(i, m_arrTemplateTitles[i], i);
    // The strip stays hidden after filling until something shows it.
    m_pTemplateList->Hide();
}

// Puts the current language's texts on the controls and menus. The parameter only decides which
// language item is checked; the texts come from the language already set, so OnLanguageSelection
// switches g_language before calling this.
void CMainDialog::SetFontsFromIni(wxString name)
{
    // 1. Labels.
    m_pStaticMenu->SetLabel(Text(txt::kMenuLabel));
    m_pStaticDVDName->SetLabel(Text(txt::kDiscNameLabel));
    m_pStaticDst->SetLabel(Text(txt::kDestinationLabel));
    m_pBtnMenuEdit->SetLabel(Text(txt::kEditMenuButton));
    // 2. The destination entries: the drives stay, the folder and image entries are relabelled.
    wxArrayString choices = m_arrDstChoices;
    // Stays at "not found" when the list lacks its two closing entries, and the box is then shown
    // empty.
    int kept = wxNOT_FOUND;
    if (choices.size() >= 2) {
        // Read before Set(), which replaces the entries and drops the selection.
        kept = m_pComboDst->GetSelection();
        // With one writer, folder and image, the size is 3 and entries 1 and 2 go; the writer at 0
        // remains.
        choices.RemoveAt(choices.size() - 2, 2);
    }
    choices.Add(Text(txt::kFolderEntry));
    choices.Add(Text(txt::kImageEntry));
    m_arrDstChoices = choices;
    m_pComboDst->Set(m_arrDstChoices);
    if (kept == wxNOT_FOUND || kept >= static_cast<int>(m_arrDstChoices.size())) {
        m_pComboDst->SetValue("");
    } else {
        // The number and order of entries are unchanged, so the old index still means the same
        // choice, now in the new language.
        m_pComboDst->SetSelection(kept);
    }
    // 3. The column headings.
    for (int column = kHeadedColumnFirst; column < kTitleColumns; ++column) {
        m_pTitleList->SetColumnText(column, Text(kColumnTexts[column - kHeadedColumnFirst]));
    }
    // 4. The menus.
    for (std::size_t i = 0; i < std::size(kMenuTitleTexts); ++i)
        m_pMenuBar->SetMenuLabel(i, Text(kMenuTitleTexts[i]));
    // FindItem also searches submenus, which is how the language submenu's own entry is reached,
    // through the id BuildMenuBar gave it. An id that isn't in the bar is passed over.
    for (MenuText const& item : kMenuItemTexts)
        if (wxMenuItem* found = m_pMenuBar->FindItem(item.id)) found->SetItemLabel(Text(item.text));
    // 5. The check mark.
    std::size_t count = g_language ? g_language->GetLanguageCount() : 0;
    // Goes through all the languages, so the old mark is cleared in the same pass that sets the
    // new one.
    for (std::size_t i = 0; i < count; ++i)
        m_pMenuLanguage->Check(ID_LANGUAGE_ITEM0 + static_cast<int>(i),
                               g_language->GetLanguageString(i) == name);
    // 6. Everything again.
    Refresh(true);
}

// Lays the controls out again from the skin after a language change. It opens its own LayoutScope,
// so the skin file is read afresh and not taken from the values of the start.
void CMainDialog::ReSetCortlPos()
{
    LayoutScope layout;
    // Position only, for controls that keep the size they were created with.
    auto move = [](wxWindow* control, wxString const& stem) {
        control->Move(ControlRect(stem).GetPosition());
    };
    // Position and size, for controls whose size must return to the skin's values.
    auto place = [](wxWindow* control, wxString const& stem) {
        wxRect r = ControlRect(stem);
        control->Move(r.GetPosition());
        control->SetSize(r.GetSize());
    };
    move(m_pBtnDelete, "Button_Delete");
    move(m_pBtnClear, "Button_Clear");
    move(m_pBtnUp, "Button_Up");
    move(m_pBtnDown, "Button_Down");
    move(m_pBtnAddFile, "Button_AddFile");
    move(m_pBtnBurn, "Button_Burn");
    move(m_pBtnModel, "Button_Model");
    place(m_pStaticDst, "Static_Dst");
    m_pStaticDst->SetLabel(Text(txt::kDestinationLabel));
    place(m_pStaticDVDName, "Static_DVDName");
    m_pStaticDVDName->SetLabel(Text(txt::kDiscNameLabel));
    place(m_pComboDst, "ComboBox_Dst");
    place(m_pComboSize, "ComboBox_Size");
    place(m_pTextDVDName, "Text_DVDName");
    place(m_pStaticMenu, "Static_Menu");
    place(m_pStaticMenuText, "Static_MenuText");
    place(m_pBtnMenuEdit, "Button_MenuEdit");
    m_pBtnMenuEdit->SetFontPos(SkinInt("ButtonMenu_FontPos_X", 0), SkinInt("ButtonMenu_FontPos_Y", 0));
    place(m_pBtnAddFolder, "Button_AddFolder");
    move(m_pSlider, "Slider");
    move(m_pBtnStartView, "Button_StartView");
    move(m_pBtnStopView, "Button_StopView");
    move(m_pBtnPrevious, "Button_Previous");
    move(m_pBtnNext, "Button_Next");
    move(m_pStaticMedieTime, "Static_MedieTime");
    // Returns the columns to the skin's widths, so widths the user dragged are lost here; Path is
    // then fitted to what remains.
    for (int column = 0; column < kTitleColumns - 1; ++column)
        m_pTitleList->SetColumnWidth(
            column, SkinInt(wxString::Format("ListCtrl_Column_Width_%d", column), kColumnDefaultWidth));
    FitPathColumn();
}

// Runs a language choice through in order: switch the texts, store the choice, renew the
// application's information, relabel, then lay out again.
void CMainDialog::OnLanguageSelection(wxCommandEvent& event)
{
    // Settings is the fourth menu, so a bar with fewer than four has no index 3 to ask.
    if (event.GetId() == 0 || !m_pMenuBar || m_pMenuBar->GetMenuCount() < 4) return;
    // The language items sit in a submenu of Settings, which FindItem searches too. The handler is
    // bound to a range of ids, so one without an item gives null and is ignored below.
    wxMenuItem* item = m_pMenuBar->GetMenu(3)->FindItem(event.GetId());
    if (!item || !g_language || !g_pref) return;
    // BuildMenuBar used the language's name as the item's label, so the label can serve as the
    // name to switch to.
    wxString name = item->GetItemLabelText();
    g_language->SetLanguage(name);
    // Stores what the language object reports after the switch, not the clicked text.
    settings::SetLanguage(g_language->GetLanguage());
    InitAppInfo(AppLangCode(g_language->GetLanguage()));
    // Relabelling comes before the layout, because a static text may resize itself to a new label
    // and must then get its skin rectangle back.
    SetFontsFromIni(name);
    ReSetCortlPos();
}

// Only brings the window up to date with the stored language. It neither switches nor stores one,
// so whoever sends the event must have done both before.
void CMainDialog::OnChangelang(wxCusterEvent&)
{
    SetFontsFromIni(settings::Language());
    ReSetCortlPos();
}
