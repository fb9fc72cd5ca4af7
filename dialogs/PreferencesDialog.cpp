/*
 * Shows the program's settings on three pages of one window and stores each change at once, so
 * there is nothing to confirm or undo. Init_Contorl makes the controls of all pages together and
 * loads the stored values; ShowPage then only shows and hides them. Changing the language destroys
 * and rebuilds every control except the language box. Changes of format, aspect ratio, quality and
 * language are also reported to the parent window, if there is one.
 */
#include "PreferencesDialog.h"

#include "AButton.h"
#include "AppInfo.h"
#include "CusterEvent.h"
#include "DialogPrompts.h"
#include "DialogSkin.h"
#include "Language.h"
#include "Settings.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <unistd.h>

namespace
{

constexpr char kSection[] = "Preferences";
constexpr char kFolderMessage[] = "Floder";
constexpr char kMessageCaption[] = "Message";
constexpr int kChapterMinutesMin = 1;
constexpr int kChapterMinutesMax = 120;
constexpr int kDurationMax = 20; // seconds of the longest miniature choice
constexpr int kQualityItems = 3;
// The words written to the settings, in the order of the radio buttons. They are not translated,
// so a stored quality stays valid when the language changes.
constexpr char const* kQualityWords[kQualityItems] = {"High", "Medium", "Low"};
wxColour const kSeparatorColour(192, 192, 192);

wxString Text(unsigned long id)
{
    return g_language ? g_language->GetString(id) : wxString();
}

// The entry equal to the stored text; none when no entry is.
void SelectStored(wxChoice* box, settings::Key const& key)
{
    // The comparison respects case. FindString gives -1 when nothing matches, and SetSelection
    // takes -1 as no selection, so an unknown stored text needs no branch of its own.
    int index = box->FindString(settings::Text(key), true);
    box->SetSelection(index);
}

wxArrayString Choices(std::initializer_list<char const*> texts)
{
    wxArrayString choices;
    for (char const* text : texts)
        choices.Add(text);
    return choices;
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CPreferencesDialog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CPreferencesDialog, wxDialog)
    EVT_PAINT(CPreferencesDialog::OnPaint)
    EVT_BUTTON(ID_PREF_PAGE_GENERAL, CPreferencesDialog::ShowGeneral)
    EVT_BUTTON(ID_PREF_PAGE_VIDEO, CPreferencesDialog::ShowSet)
    EVT_BUTTON(ID_PREF_PAGE_MENU, CPreferencesDialog::ShowMenu)
    EVT_BUTTON(ID_PREF_CHANGE_TEMP, CPreferencesDialog::OnSelectTmp)
    EVT_CHOICE(ID_PREF_LANGUAGE, CPreferencesDialog::SelectLang)
    EVT_CHOICE(ID_PREF_FORMAT, CPreferencesDialog::SetFormat)
    EVT_CHOICE(ID_PREF_ASPECT, CPreferencesDialog::SetRation)
    EVT_CHOICE(ID_PREF_RESIZE, CPreferencesDialog::SetMethod)
    EVT_SPINCTRL(ID_PREF_CHAPTER_MINUTES, CPreferencesDialog::SetcapterMibutes)
    EVT_CHOICE(ID_PREF_DURATION, CPreferencesDialog::SetVideotime)
    EVT_CHECKBOX(ID_PREF_DELETE_TEMP, CPreferencesDialog::DeleteTemp)
    EVT_CHECKBOX(ID_PREF_SKIP_MENU, CPreferencesDialog::SkipMenu)
    EVT_CHECKBOX(ID_PREF_ADD_CHAPTER, CPreferencesDialog::AddChapter)
    EVT_CHECKBOX(ID_PREF_MINIATURE, CPreferencesDialog::Miniature)
    EVT_RADIOBOX(ID_PREF_QUALITY, CPreferencesDialog::QMax)
wxEND_EVENT_TABLE()
    // clang-format on

    CPreferencesDialog::CPreferencesDialog(wxWindow* parent, int id, wxString const& title,
                                           wxPoint const& pos, wxSize const& size, long style)
{
    // Has to be null before Create, because Init_Contorl makes the language box only when this
    // pointer is null.
    m_pLanguage = nullptr;
    // Set here because Init_Contorl leaves the current page alone, while OnPaint reads it to
    // choose the lines.
    m_nCurrentPage = PAGE_GENERAL;
    Create(parent, id, title, pos, size, style);
}

bool CPreferencesDialog::Create(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                                wxSize const& size, long style)
{
    // Chosen before the window is created; the buffered paint DC in OnPaint depends on it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxDialog::Create(parent, id, title, pos, size, style)) return false;
    Init_Contorl();
    return true;
}

// Runs once from Create and again from SelectLang after each change of language. It assigns every
// control pointer anew except m_pLanguage, so on a later run the old controls must already be
// destroyed, or they would stay in the window beneath the new ones. Values come from the settings,
// which is why a rebuild loses nothing.
void CPreferencesDialog::Init_Contorl()
{
    DialogSkin skin(kSection);
    wxFont const font = skin.Font("Preferences_");
    SetClientSize(skin.Int("Preferences_Dlg_Width_1"), skin.Int("Preferences_Dlg_Height_1"));
    CentreOnParent(wxBOTH);

    auto button = [&](wxString const& stem, int id, wxString const& picture, wxString const& selected) {
        wxRect r = skin.Rect(stem);
        auto* b = new AButton(this, id, r.GetPosition(), r.GetSize(), true, nullptr);
        DialogSkin::ShowButton(b, DialogSkin::Picture(picture), DialogSkin::Picture(picture),
                               DialogSkin::Picture(selected), DialogSkin::Picture(picture));
        return b;
    };
    // Makes a page button, deriving file names and skin keys from its arguments. The name
    // "s_video" gives "/s_video.png" and "/s_video_sel.png", and the position "Video" gives the
    // keys Video_Pos_x and Video_Pos_y for the label.
    auto page = [&](wxString const& stem, int id, wxString const& name, unsigned long label,
                    char const* pos) {
        AButton* b = button(stem, id, "/" + name + ".png", "/" + name + "_sel.png");
        b->SetLabel(Text(label));
        b->SetFontPos(skin.Int(wxString(pos) + "_Pos_x"), skin.Int(wxString(pos) + "_Pos_y"));
        return b;
    };
    auto label = [&](wxString const& stem, unsigned long text) {
        wxRect r = skin.Rect(stem);
        auto* l = new wxStaticText(this, wxID_ANY, Text(text), r.GetPosition(), r.GetSize());
        l->SetFont(font);
        return l;
    };
    auto check = [&](wxString const& stem, int id, unsigned long text) {
        auto* box = new wxCheckBox(this, id, Text(text), skin.Position(stem));
        box->SetFont(font);
        return box;
    };
    // A choice from a fixed list: no text of its own can be typed.
    auto choice = [&](wxString const& stem, int id, wxArrayString const& choices) {
        wxRect r = skin.Rect(stem);
        return new wxChoice(this, id, r.GetPosition(), r.GetSize(), choices);
    };

    m_pBtnGeneral = page("Button_Ceneral", ID_PREF_PAGE_GENERAL, "s_general", txt::kPrefGeneral, "General");
    wxRect tmp = skin.Rect("TextCtrl_Tmp");
    // Read-only, so the folder can change only through OnSelectTmp, which tests access to it
    // first.
    m_pTempText = new wxTextCtrl(this, ID_PREF_TEMP_TEXT, settings::Temp(), tmp.GetPosition(), tmp.GetSize(),
                                 wxTE_READONLY);
    m_pDeleteTemp = check("ChickBox_DelTmp", ID_PREF_DELETE_TEMP, txt::kPrefDeleteTemp);
    m_pBtnVideo = page("Button_Video", ID_PREF_PAGE_VIDEO, "s_video", txt::kPrefVideo, "Video");
    m_pStaticLanguage = label("StaticText_Languagep", txt::kPrefLanguage);
    m_pStaticTemp = label("StaticText_Temp", txt::kPrefTemp);
    m_pBtnMenu = page("Button_Menu", ID_PREF_PAGE_MENU, "s_menu", txt::kPrefMenu, "Menu");
    wxRect change = skin.Rect("Button_Tmp");
    m_pBtnTmp = new AButton(this, ID_PREF_CHANGE_TEMP, change.GetPosition(), change.GetSize(), true, nullptr);
    DialogSkin::ShowStemButton(m_pBtnTmp, "/chgdir");
    // On a rebuild the box still exists, since SelectLang runs inside this box's own event and
    // must not destroy it. It keeps its entries and selection.
    if (!m_pLanguage) {
        wxArrayString languages;
        for (std::size_t i = 0; g_language && i < g_language->GetLanguageCount(); ++i)
            languages.Add(g_language->GetLanguageString(i));
        m_pLanguage = choice("ComboBox_LanguageP", ID_PREF_LANGUAGE, languages);
        // The language in use, which the stored name may not be (the fallback is "english").
        int index = g_language ? m_pLanguage->FindString(g_language->GetLanguage(), false) : wxNOT_FOUND;
        // With no match the first language is shown. An empty list keeps wxNOT_FOUND, since there
        // is no entry 0 to select.
        if (index == wxNOT_FOUND && !languages.empty()) index = 0;
        m_pLanguage->SetSelection(index);
    }
    // These texts are not labels only: the handlers store the selected text and SelectStored looks
    // for it again. Translating or rewording one would leave settings stored earlier without a
    // matching entry.
    m_pFormat = choice("ComboBox_Format", ID_PREF_FORMAT, Choices({"NTSC", "PAL"}));
    m_pAspect = choice("ComboBox_Ratio", ID_PREF_ASPECT, Choices({"4:3", "16:9"}));
    m_pResize =
        choice("ComboBox_Resize", ID_PREF_RESIZE, Choices({"Letterbox", "Pan and Scan", "Full Screen"}));
    m_pChapterMinutes =
        new wxSpinCtrl(this, ID_PREF_CHAPTER_MINUTES, settings::Text(settings::kChapterMinutes),
                       skin.Position("ComboBox_ChapterTime"), wxDefaultSize, wxSP_ARROW_KEYS);
    // Limits what SetcapterMibutes can store to 1 to 120 minutes, so the chapter interval cannot
    // become zero.
    m_pChapterMinutes->SetRange(kChapterMinutesMin, kChapterMinutesMax);
    wxArrayString seconds;
    // Counts down from 20 to 0, which makes 21 entries with "20" first. The setting is stored and
    // found by its text, so position 0 does not mean zero seconds.
    for (int s = kDurationMax; s >= 0; --s)
        seconds.Add(wxString::Format("%d", s));
    m_pDuration = choice("ComboBox_VideoDuration", ID_PREF_DURATION, seconds);
    m_pStaticFormat = label("StaticText_Format", txt::kPrefFormat);
    m_pStaticAspect = label("StaticText_Ratio", txt::kPrefAspect);
    m_pStaticResize = label("StaticText_Resize", txt::kPrefResize);
    m_pStaticEvery = label("StaticText_EveryVideo", txt::kPrefEvery);
    m_pStaticMinutes = label("StaticText_MinutesVideo", txt::kPrefMinutes);
    m_pStaticDuration = label("StaticText_VedioDuraton", txt::kPrefDuration);
    m_pStaticSecond = label("StaticText_Second", txt::kPrefSeconds);
    m_pSkipMenu = check("ChickBox_SkipMenu", ID_PREF_SKIP_MENU, txt::kPrefSkipMenu);
    m_pAddChapter = check("ChickBox_AddCaption", ID_PREF_ADD_CHAPTER, txt::kPrefAddChapter);
    m_pMiniature = check("ChickBox_Miniature", ID_PREF_MINIATURE, txt::kPrefMiniature);
    // Must stay in the order of kQualityWords, because the item number chosen here is used as the
    // index into that table.
    wxString const qualities[kQualityItems] = {Text(txt::kPrefQualityHigh), Text(txt::kPrefQualityMedium),
                                               Text(txt::kPrefQualityLow)};
    // Three columns for three items put the buttons in a single row.
    m_pQuality =
        new wxRadioBox(this, ID_PREF_QUALITY, Text(txt::kPrefQuality), skin.Position("Radio_Quality"),
                       wxDefaultSize, kQualityItems, qualities, kQualityItems, wxRA_SPECIFY_COLS);
    m_pQuality->SetFont(font);

    // What OnPaint draws.
    wxImage const top = DialogSkin::LoadPicture("/setting-topbg.png");
    if (top.IsOk()) m_bmpTop = wxBitmap(top);
    // Reads the two end points of a separator from four skin keys.
    auto line = [&](wxString const& x1, wxString const& y1, wxString const& x2, wxString const& y2) {
        return Line{wxPoint(skin.Int(x1), skin.Int(y1)), wxPoint(skin.Int(x2), skin.Int(y2))};
    };
    m_generalLine = line("General_Line_x1", "General_Line_y1", "General_Line_x2", "General_Line_y2");
    for (int n = 0; n < kVideoLines; ++n) {
        // Skin keys count from 1. For n = 0 the end points are Video_Line_x1_1, Video_Line_y1_1
        // and Video_Line_x1_2, Video_Line_y1_2.
        wxString const x = wxString::Format("Video_Line_x%d", n + 1),
                       y = wxString::Format("Video_Line_y%d", n + 1);
        m_videoLines[n] = line(x + "_1", y + "_1", x + "_2", y + "_2");
    }

    // The stored settings.
    m_pDeleteTemp->SetValue(settings::DeleteTemp());
    SelectStored(m_pFormat, settings::kVideoFormat);
    SelectStored(m_pAspect, settings::kAspectRatio);
    SelectStored(m_pResize, settings::kResizeMethod);
    wxString const quality = settings::VideoQuality();
    // A stored word that is not in the table leaves item 0, so "High" is shown; "Low" gives item
    // 2.
    int item = 0;
    for (int i = 0; i < kQualityItems; ++i)
        if (quality == kQualityWords[i]) item = i;
    m_pQuality->SetSelection(item);
    m_pSkipMenu->SetValue(settings::SkipMenu());
    m_pAddChapter->SetValue(settings::AddChapter());
    m_pMiniature->SetValue(settings::VideoMiniature());
    SelectStored(m_pDuration, settings::kDurationSeconds);

    // The General page; the current page stays as it is.
    m_pBtnGeneral->PushDown();
    m_pBtnVideo->PopUp();
    m_pBtnMenu->PopUp();
    // Hides what belongs to the Video and Menu pages; the General controls are visible from the
    // start. A control added to one of those pages has to be listed both here and in ShowPage, or
    // it would show on the General page when the dialog opens.
    for (wxWindow* window : std::initializer_list<wxWindow*>{
             m_pFormat, m_pAspect, m_pResize, m_pChapterMinutes, m_pStaticFormat, m_pStaticAspect,
             m_pStaticResize, m_pStaticEvery, m_pStaticMinutes, m_pSkipMenu, m_pAddChapter, m_pQuality,
             m_pDuration, m_pStaticDuration, m_pStaticSecond, m_pMiniature})
        window->Hide();
}

// Switches the page by showing one group of controls and hiding the other two. The page value also
// serves as index into the buttons and titles below, so both arrays must follow the order of the
// Page values, starting at 0.
void CPreferencesDialog::ShowPage(Page page)
{
    DialogSkin skin(kSection);
    AButton* buttons[] = {m_pBtnGeneral, m_pBtnVideo, m_pBtnMenu};
    // Leaves exactly one button pressed, so the three work like tabs.
    for (int i = 0; i < 3; ++i)
        if (i == page)
            buttons[i]->PushDown();
        else
            buttons[i]->PopUp();
    // Each control that depends on the page stands in one of the three groups. The page buttons
    // are in none, which keeps them visible throughout.
    std::initializer_list<wxWindow*> const general{m_pTempText,   m_pDeleteTemp, m_pStaticLanguage,
                                                   m_pStaticTemp, m_pBtnTmp,     m_pLanguage};
    std::initializer_list<wxWindow*> const video{m_pFormat,         m_pAspect,       m_pResize,
                                                 m_pChapterMinutes, m_pStaticFormat, m_pStaticAspect,
                                                 m_pStaticResize,   m_pStaticEvery,  m_pStaticMinutes,
                                                 m_pSkipMenu,       m_pAddChapter,   m_pQuality};
    std::initializer_list<wxWindow*> const menu{m_pDuration, m_pStaticDuration, m_pStaticSecond,
                                                m_pMiniature};
    for (wxWindow* window : general)
        window->Show(page == PAGE_GENERAL);
    for (wxWindow* window : video)
        window->Show(page == PAGE_VIDEO);
    for (wxWindow* window : menu)
        window->Show(page == PAGE_MENU);
    unsigned long const titles[] = {txt::kPrefGeneral, txt::kPrefVideo, txt::kPrefMenu};
    SetTitle(Text(titles[page]));
    // Must be set before the repaint, since OnPaint chooses the separator lines by it.
    m_nCurrentPage = page;
    // The Video page has a window size of its own; the other two share the size that Init_Contorl
    // sets at the start.
    if (page == PAGE_VIDEO)
        SetClientSize(skin.Int("Preferences_Dlg_Width"), skin.Int("Preferences_Dlg_Height"));
    else
        SetClientSize(skin.Int("Preferences_Dlg_Width_1"), skin.Int("Preferences_Dlg_Height_1"));
    // Without a full repaint the lines of the page just left could remain on the window.
    Refresh(true);
}

void CPreferencesDialog::ShowGeneral(wxCommandEvent&)
{
    ShowPage(PAGE_GENERAL);
}

void CPreferencesDialog::ShowSet(wxCommandEvent&)
{
    ShowPage(PAGE_VIDEO);
}

void CPreferencesDialog::ShowMenu(wxCommandEvent&)
{
    ShowPage(PAGE_MENU);
}

// Draws what is not a control: the picture at the top and the separators of the current page. The
// General page has one line, the Video page kVideoLines of them, and the Menu page none.
void CPreferencesDialog::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    if (m_bmpTop.IsOk()) dc.DrawBitmap(m_bmpTop, 0, 0, false);
    dc.SetPen(wxPen(kSeparatorColour, 1, wxPENSTYLE_SOLID));
    if (m_nCurrentPage == PAGE_GENERAL) {
        dc.DrawLine(m_generalLine.from, m_generalLine.to);
    } else if (m_nCurrentPage == PAGE_VIDEO) {
        for (Line const& line : m_videoLines)
            dc.DrawLine(line.from, line.to);
    }
}

void CPreferencesDialog::OnSelectTmp(wxCommandEvent&)
{
    wxString const path = dialog_Prompts().chooseFolder(this, kFolderMessage);
    // An empty path means no folder was chosen, and the old one stays.
    if (path.empty()) return;
    // A temporary folder needs all three rights: write and search to create and open files in it,
    // read to list them. If one is missing the user is told, and neither the setting nor the text
    // box changes.
    if (access(path.fn_str(), R_OK | W_OK | X_OK) != 0) {
        dialog_Prompts().showMessage(this, Text(txt::kFolderRefused), kMessageCaption);
        return;
    }
    settings::SetTemp(path);
    m_pTempText->ChangeValue(path);
}

// The order matters. The name is stored and g_language switched first, because Init_Contorl reads
// every label through Text; the old controls go next, and only then are new ones made.
void CPreferencesDialog::SelectLang(wxCommandEvent&)
{
    wxString const name = m_pLanguage->GetStringSelection();
    settings::SetLanguage(name);
    if (g_language) g_language->SetLanguage(name);
    InitAppInfo(AppLangCode(name));
    // Every control but the language choice is made anew in the new language.
    wxWindowList children = GetChildren();
    for (wxWindow* child : children)
        if (child != m_pLanguage) child->Destroy();
    // Until this call the other control members point at destroyed windows, so nothing may use
    // them in between.
    Init_Contorl();
    // Matches what Init_Contorl has just shown, the General controls with their button pressed.
    m_nCurrentPage = PAGE_GENERAL;
    SetTitle(Text(txt::kPrefGeneral));
    // Comes after the switch, so the parent finds the new language in place when it handles the
    // event.
    if (GetParent()) vesk_PostCusterEvent(GetParent(), CUSTER_LANGUAGE_CHANGED);
    Refresh(true);
}

void CPreferencesDialog::SetFormat(wxCommandEvent&)
{
    settings::SetVideoFormat(m_pFormat->GetStringSelection());
    // The titles' sizes follow the frame they are coded in, as they follow the quality.
    if (GetParent()) vesk_PostCusterEvent(GetParent(), CUSTER_QUALITY_CHANGED);
}

// Reports the same event as a change of format or quality, so the parent needs one handler for all
// three.
void CPreferencesDialog::SetRation(wxCommandEvent&)
{
    settings::SetAspectRatio(m_pAspect->GetStringSelection());
    if (GetParent()) vesk_PostCusterEvent(GetParent(), CUSTER_QUALITY_CHANGED);
}

// Only stored; unlike the format and the aspect ratio, a change of resize method is not reported
// to the parent.
void CPreferencesDialog::SetMethod(wxCommandEvent&)
{
    settings::SetResizeMethod(m_pResize->GetStringSelection());
}

void CPreferencesDialog::SetcapterMibutes(wxSpinEvent&)
{
    settings::SetChapterMinutes(m_pChapterMinutes->GetValue());
}

// Stores the number as text, in the form SelectStored searches for when the dialog is built again.
void CPreferencesDialog::SetVideotime(wxCommandEvent&)
{
    settings::SetText(settings::kDurationSeconds, m_pDuration->GetStringSelection());
}

// Shared by the four check box handlers below, which differ only in the box and the key.
void CPreferencesDialog::StoreCheck(wxCheckBox* box, settings::Key const& key)
{
    settings::SetFlag(key, box->GetValue());
}

void CPreferencesDialog::DeleteTemp(wxCommandEvent&)
{
    StoreCheck(m_pDeleteTemp, settings::kDeleteTemp);
}

void CPreferencesDialog::SkipMenu(wxCommandEvent&)
{
    StoreCheck(m_pSkipMenu, settings::kSkipMenu);
}

void CPreferencesDialog::AddChapter(wxCommandEvent&)
{
    StoreCheck(m_pAddChapter, settings::kAddChapter);
}

void CPreferencesDialog::Miniature(wxCommandEvent&)
{
    StoreCheck(m_pMiniature, settings::kVideoMiniature);
}

// Turns the button's position into the stored word, so item 1 is saved as "Medium" whatever its
// label says in the current language.
void CPreferencesDialog::QMax(wxCommandEvent&)
{
    int const item = m_pQuality->GetSelection();
    // GetSelection gives -1 when no button is chosen, which must not reach the table as an index.
    if (item < 0 || item >= kQualityItems) return;
    settings::SetVideoQuality(kQualityWords[item]);
    if (GetParent()) vesk_PostCusterEvent(GetParent(), CUSTER_QUALITY_CHANGED);
}
