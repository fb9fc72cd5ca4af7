/*
 * Lets the user pick a menu template, title, colour, picture and music, and keeps the choices in
 * member fields that the caller reads once the dialog has closed. The constructor places the
 * controls from skin values, fills the list with the templates it can preview and applies the
 * first entry; SetMenus then lays the caller's choices over that. Changes to the look go through
 * m_project, which returns a menu picture that TakePreview scales into the bitmaps used by OnPaint
 * and the caller. The title is drawn on the project's last background, so RefreshMenuPreview has
 * to run before RefreshTitle.
 */
#include "MenuEditDialog.h"

#include "AButton.h"
#include "AppPref.h"
#include "DialogPrompts.h"
#include "DialogSkin.h"
#include "Language.h"
#include "MenuTpl.h"
#include "VeskListCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>

char const MENU_NONE_PICTURE[] = "/menus/000_nonemenu.jpg";
char const MENU_FOLDER[] = "/menus/";
char const MENU_EXTENSION[] = ".menu";
char const MENU_MUSIC_WILDCARD[] =
    "Music Files(*.mp3,*.wma,*.ac3)|*.mp3;*.wma;*.ac3|3GPP2 Files(*.3g2)|*.3g2|3GPP Files(*.3gp)|*.3gp|"
    "AAC Files(*.aac)|*.aac|Raw AC3 Files(*.ac3)|*.ac3|MPEG-4 Audio Files(*.m4a)|*.m4a|"
    "Monkey's Audio Files(*.ape)|*.ape|WAV Files(*.wav,*.au)|*.au;*.wav|FLAC Files(*.flac)|*.flac|"
    "MP2 Files(*.mp2)|*.mp2";
char const MENU_PICTURE_WILDCARD[] = "Image Files(*.png,*.jpg,*.bmp)|*.png;*.jpg;*.bmp";

namespace
{

constexpr char kSection[] = "MENUEDIT";
constexpr char kNoMenuLabel[] = "no menu";
constexpr char kChooserMessage[] = "open";
constexpr int kNameBufferSize = 1024;
constexpr int kPushButtonHeight = 20;

wxString Text(unsigned long id)
{
    return g_language ? g_language->GetString(id) : wxString();
}

// Empty when there are no preferences. A path built from it would then start at the root, as
// "/menus" does, so InitWithIconItems tests for the empty folder before it scans.
wxString TemplateFolder()
{
    return g_pref ? g_pref->GetAppMenuTplDir() : wxString();
}

// 0x00RRGGBB of a colour.
unsigned long PackColour(wxColour const& colour)
{
    // Red 255, green 128 and blue 0 give 0xFF0000 | 0x8000 | 0, which is 0xFF8000.
    return (static_cast<unsigned long>(colour.Red()) << 16) |
           (static_cast<unsigned long>(colour.Green()) << 8) | colour.Blue();
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CMenuEditDialog, wxDialog)
    EVT_PAINT(CMenuEditDialog::OnPaint)
    EVT_LIST_ITEM_SELECTED(ID_MENUEDIT_LIST, CMenuEditDialog::OnSelect)
    EVT_TEXT(ID_MENUEDIT_TEXT_TITLE, CMenuEditDialog::OnTopicTextChange)
    EVT_BUTTON(ID_MENUEDIT_BUTTON_MUSIC, CMenuEditDialog::OnSelectMusic)
    EVT_BUTTON(ID_MENUEDIT_BUTTON_PICTURE, CMenuEditDialog::OnSelectPic)
    EVT_BUTTON(ID_MENUEDIT_BUTTON_COLOUR, CMenuEditDialog::OnSetFont)
    EVT_BUTTON(ID_MENUEDIT_OK, CMenuEditDialog::OnOk)
    EVT_BUTTON(ID_MENUEDIT_CANCEL, CMenuEditDialog::OnExit)
    EVT_CHECKBOX(ID_MENUEDIT_CHECK_MUSIC, CMenuEditDialog::OnCheckMusic)
    EVT_CHECKBOX(ID_MENUEDIT_CHECK_PICTURE, CMenuEditDialog::OnCheckPic)
    EVT_UPDATE_UI(ID_MENUEDIT_BUTTON_MUSIC, CMenuEditDialog::OnUpdateButtonMusic)
    EVT_UPDATE_UI(ID_MENUEDIT_BUTTON_PICTURE, CMenuEditDialog::OnUpdateButtonPicture)
wxEND_EVENT_TABLE()
    // clang-format on

    CMenuEditDialog::CMenuEditDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                                     wxSize const& size, long style, int firstIndex)
{
    // The style is set before the window is created, and wxAutoBufferedPaintDC in OnPaint depends
    // on it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // After a failed Create the control pointers stay null, so the destructor and EnableCtrol test
    // them before use.
    if (!Create(parent, id, title, pos, size, style)) return;
    Init_Contorl();
    InitWithIconItems();
    ChooseEntry(firstIndex == -1 ? 0 : firstIndex);
}

CMenuEditDialog::~CMenuEditDialog()
{
    // SetImageList does not hand over ownership, and the list control outlives this body because
    // the base class destroys the children. The list must therefore let go of the images before
    // they are deleted.
    if (m_pList) m_pList->SetImageList(nullptr, wxIMAGE_LIST_NORMAL);
    delete m_pImages;
}

void CMenuEditDialog::Init_Contorl()
{
    DialogSkin skin(kSection);
    wxFont const font = skin.Font("Menu_");
    SetClientSize(skin.Int("MenuEditDialog_Width"), skin.Int("MenuEditDialog_Height"));
    CentreOnParent(wxBOTH);
    // Without a skin entry the area is empty. The width and height tests before each scaling to
    // this area rely on that, as an image cannot be scaled to zero size.
    m_rcPreview = skin.Rect("MenuView", wxRect(0, 0, 0, 0));

    auto skinned = [&](wxString const& stem, int id) {
        wxRect r = skin.Rect(stem);
        auto* button = new AButton(this, id, r.GetPosition(), r.GetSize(), true, nullptr);
        DialogSkin::ShowStemButton(button, "/chgdir");
        return button;
    };
    auto text = [&](wxString const& stem, int id) {
        wxRect r = skin.Rect(stem);
        return new wxTextCtrl(this, id, " ", r.GetPosition(), r.GetSize());
    };
    auto check = [&](wxString const& stem, int id, unsigned long label) {
        auto* box = new wxCheckBox(this, id, Text(label), skin.Position(stem));
        box->SetFont(font);
        return box;
    };
    auto caption = [&](wxString const& stem, unsigned long label) {
        wxRect r = skin.Rect(stem);
        auto* text = new wxStaticText(this, wxID_ANY, Text(label), r.GetPosition(), r.GetSize());
        text->SetFont(font);
        return text;
    };
    auto push = [&](wxString const& stem, int id, unsigned long label) {
        wxRect r = skin.Rect(stem);
        // Only the position and width come from the skin; the height is fixed.
        return new wxButton(this, id, Text(label), r.GetPosition(), wxSize(r.width, kPushButtonHeight));
    };

    m_pCheckMusic = check("CheckBox_Music", ID_MENUEDIT_CHECK_MUSIC, txt::kMenuEditorMusic);
    m_pBtnMusic = skinned("Button_Music", ID_MENUEDIT_BUTTON_MUSIC);
    m_pTextMusic = text("Text_Music", ID_MENUEDIT_TEXT_MUSIC);
    // The path boxes only display. They are filled by the file choosers and SetMenus, so the text
    // shown and the stored path change together.
    m_pTextMusic->Enable(false);
    m_pCheckPicture = check("CheckBox_Picture", ID_MENUEDIT_CHECK_PICTURE, txt::kMenuEditorPicture);
    m_pBtnPicture = skinned("Button_Picture", ID_MENUEDIT_BUTTON_PICTURE);
    m_pTextPicture = text("Text_Picture", ID_MENUEDIT_TEXT_PICTURE);
    m_pTextPicture->Enable(false);
    m_pTextTopic = text("Text_Topic", ID_MENUEDIT_TEXT_TITLE);
    // Stays disabled until EnableCtrol finds a menu chosen.
    m_pTextTopic->Enable(false);
    m_pStaticTopic = caption("Static_Topic", txt::kMenuEditorTitleCaption);
    m_pStaticChooseMenu = caption("Static_ChooseMenu", txt::kMenuEditorTemplates);
    m_pBtnColour = skinned("Button_Topic", ID_MENUEDIT_BUTTON_COLOUR);
    m_pBtnOk = push("Button_Ok", ID_MENUEDIT_OK, txt::kOk);
    m_pBtnCancel = push("Button_Cancel", ID_MENUEDIT_CANCEL, txt::kCancel);
    wxRect list = skin.Rect("List_Mennu");
    m_pList = new QUORVANE::wxVeskListCtrl(this, ID_MENUEDIT_LIST, list.GetPosition(), list.GetSize(),
                                           wxLC_ICON, wxDefaultValidator, "ListCtrl");

    wxImage const background = DialogSkin::LoadPicture("/background_edit.png");
    if (background.IsOk()) m_bmpBackground = wxBitmap(background);
}

// Builds three parallel sequences, the images, labels and stems, in which one index means the same
// entry. Index 0 is the no-menu entry with an empty stem; templates follow from 1. Anything added
// to one sequence must be added to the other two, or ChooseEntry would pick the wrong template.
void CMenuEditDialog::InitWithIconItems()
{
    wxString const folder = TemplateFolder();
    m_pImages = new wxImageList(kMenuIconWidth, kMenuIconHeight, true);
    m_arrLabels.Clear();
    m_arrStems.Clear();
    std::vector<wxString> labels;

    wxImage none;
    wxString const nonePath = folder + MENU_NONE_PICTURE;
    // When the picture is missing or unreadable, a bitmap of the same size takes its place. Image
    // 0 must exist, or every template would show the picture of its neighbour.
    if (wxFileName::FileExists(nonePath) && none.LoadFile(nonePath, wxBITMAP_TYPE_ANY))
        m_pImages->Add(wxBitmap(none.Scale(kMenuIconWidth, kMenuIconHeight, wxIMAGE_QUALITY_HIGH)));
    else
        m_pImages->Add(wxBitmap(kMenuIconWidth, kMenuIconHeight));
    m_arrLabels.Add(kNoMenuLabel);
    m_arrStems.Add(wxString());

    // In name order, so that the list reads the same on every file system.
    wxArrayString files;
    wxString const menus = folder + "/menus";
    if (!folder.empty() && wxDir::Exists(menus)) {
        wxDir dir(menus);
        wxString name;
        // Folders are listed as well as files, so a template may be either as long as its name
        // ends in the extension.
        for (bool more = dir.GetFirst(&name, wxString("*") + MENU_EXTENSION, wxDIR_FILES | wxDIR_DIRS); more;
             more = dir.GetNext(&name))
            files.Add(name);
    }
    files.Sort();
    for (wxString const& name : files) {
        wxString const path = menus + "/" + name;
        // Cleared anew for each template, so a name left unset shows as empty and not as the name
        // of the one before.
        char templateName[kNameBufferSize] = {};
        std::unique_ptr<wxImage> preview(
            CMenuTpl::GetPreviewImage(folder, path.utf8_str(), templateName, kNameBufferSize, nullptr, 0));
        // Skipped before anything is added, which keeps the sequences in step. With a, b and c
        // where b gives no picture, the entries are 0 no menu, 1 a and 2 c.
        if (!preview || !preview->IsOk()) continue;
        m_pImages->Add(wxBitmap(preview->Scale(kMenuIconWidth, kMenuIconHeight, wxIMAGE_QUALITY_HIGH)));
        m_arrLabels.Add(wxString::FromUTF8(templateName));
        // Drops the extension only, so "blue.menu" is kept as "blue". ChooseEntry puts the folder
        // and extension back, and SetMenus searches for this form.
        m_arrStems.Add(wxFileName(name).GetName());
    }

    // The list only borrows the images; m_pImages stays owned by the dialog and is deleted in the
    // destructor.
    m_pList->SetImageList(m_pImages, wxIMAGE_LIST_NORMAL);
    for (size_t i = 0; i < m_arrLabels.size(); ++i)
        m_pList->InsertItem(static_cast<long>(i), m_arrLabels[i], static_cast<int>(i));
}

void CMenuEditDialog::OnSelect(wxListEvent& event)
{
    ChooseEntry(event.GetIndex());
}

// The one place where a list position becomes state. It sets the flag and path first, because both
// the preview and the enabling of the controls read them.
void CMenuEditDialog::ChooseEntry(long index)
{
    if (index <= 0 || index >= static_cast<long>(m_arrStems.size())) {
        // Any index beyond the list counts as the no-menu entry.
        m_bMenuOn = false;
        m_strTemplatePath.clear();
    } else {
        m_bMenuOn = true;
        // With the stem "blue" this gives the template folder followed by "/menus/blue.menu".
        m_strTemplatePath = TemplateFolder() + MENU_FOLDER + m_arrStems[index] + MENU_EXTENSION;
    }
    RefreshMenuPreview();
    EnableCtrol();
}

void CMenuEditDialog::EnableCtrol()
{
    for (wxWindow* window :
         std::initializer_list<wxWindow*>{m_pCheckMusic, m_pCheckPicture, m_pBtnColour, m_pTextTopic})
        if (window) window->Enable(m_bMenuOn);
}

// Copies each value only when its flag is on, and otherwise leaves the field and control as they
// were. The background is drawn from the new template, picture and colour before the title goes on
// top.
void CMenuEditDialog::SetMenus(bool menuOn, wxString templatePath, bool musicOn, wxString musicPath,
                               wxString title, bool colourOn, unsigned long colour, bool pictureOn,
                               wxString picturePath)
{
    // Selects and focuses an entry. The state mask names both bits, so other state bits of the
    // item are left alone.
    auto mark = [&](long index) {
        wxListItem item;
        item.SetId(index);
        item.SetMask(wxLIST_MASK_STATE);
        item.SetState(wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        item.SetStateMask(wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_pList->SetItem(item);
    };
    m_bMenuOn = menuOn;
    if (!m_bMenuOn) {
        mark(0);
    } else {
        m_strTemplatePath = templatePath;
        // Templates are matched by stem alone, so the folder in the caller's path does not matter
        // for finding the entry.
        wxString const stem = wxFileName(templatePath).GetName();
        int const index = m_arrStems.Index(stem);
        // Index gives -1 for no match, and 0 is the empty stem of the no-menu entry, which an
        // empty path would find. Neither is a template, so neither is marked.
        if (index > 0) mark(index);
    }
    m_bMusicOn = musicOn;
    if (m_bMusicOn) {
        m_pCheckMusic->SetValue(true);
        m_strMusicPath = musicPath;
        m_pTextMusic->ChangeValue(musicPath);
    }
    m_bColourOn = colourOn;
    if (m_bColourOn) m_nColour = colour;
    m_bPictureOn = pictureOn;
    if (m_bPictureOn) {
        m_pCheckPicture->SetValue(true);
        m_strPicturePath = picturePath;
        m_pTextPicture->ChangeValue(picturePath);
    }
    // Must follow the assignments above, since it hands the picture and colour fields to the
    // project.
    RefreshMenuPreview();
    if (m_bMenuOn) {
        m_strTitle = title;
        if (!title.empty()) {
            // ChangeValue sends no text event, so OnTopicTextChange does not run and the title is
            // drawn once, by the call below.
            m_pTextTopic->ChangeValue(title);
            RefreshTitle();
        }
    }
}

void CMenuEditDialog::TakePreview(wxImage const& menu)
{
    // Scaling fills the target size exactly and does not keep the proportions of the menu picture.
    m_bmpStrip = wxBitmap(menu.Scale(kMenuStripWidth, kMenuStripHeight, wxIMAGE_QUALITY_HIGH));
    // The view comes from the whole menu picture, not the strip, so that it stays sharp.
    if (m_rcPreview.width > 0 && m_rcPreview.height > 0)
        m_bmpView = wxBitmap(menu.Scale(m_rcPreview.width, m_rcPreview.height, wxIMAGE_QUALITY_HIGH));
    else
        m_bmpView = wxBitmap();
    Refresh(true);
}

// Without a menu the preview is a fixed picture from the template folder and the project is not
// touched. With one, the project receives all current choices again and draws a new background.
// Each failure returns before the bitmaps are changed.
void CMenuEditDialog::RefreshMenuPreview()
{
    if (!m_bMenuOn) {
        wxImage none;
        wxString const path = TemplateFolder() + MENU_NONE_PICTURE;
        // Testing for the file first avoids the error wxImage logs when asked to load a missing
        // one.
        if (!wxFileName::FileExists(path) || !none.LoadFile(path, wxBITMAP_TYPE_ANY)) return;
        if (m_rcPreview.width > 0 && m_rcPreview.height > 0) {
            wxImage view = none.Scale(m_rcPreview.width, m_rcPreview.height, wxIMAGE_QUALITY_HIGH);
            m_bmpView = wxBitmap(view);
            m_bmpStrip = wxBitmap(view.Scale(kMenuStripWidth, kMenuStripHeight, wxIMAGE_QUALITY_HIGH));
        } else {
            m_bmpView = wxBitmap();
            m_bmpStrip = wxBitmap(none.Scale(kMenuStripWidth, kMenuStripHeight, wxIMAGE_QUALITY_HIGH));
        }
        Refresh(true);
        return;
    }
    // All three settings are passed on each call, including flags that are off, so a picture or
    // colour chosen earlier does not linger in the project.
    m_project.SetMenuTplPath(m_strTemplatePath.utf8_str());
    m_project.SetMenuBackPictureCustom(m_bPictureOn, m_strPicturePath.utf8_str());
    m_project.SetMenuFontCustom(m_bColourOn, m_nColour, kMenuTitleFontSize);
    // The project hands over a new image, which is freed here on each way out.
    std::unique_ptr<wxImage> menu(m_project.create_sefdef_bg());
    if (!menu || !menu->IsOk()) return;
    TakePreview(*menu);
}

// Draws only the title anew on the background the project already holds, so typing does not load
// the template again for each letter.
void CMenuEditDialog::RefreshTitle()
{
    std::unique_ptr<wxImage> menu(m_project.RefreshMenuTitle(m_strTitle.utf8_str()));
    if (!menu || !menu->IsOk()) return;
    TakePreview(*menu);
}

void CMenuEditDialog::OnTopicTextChange(wxCommandEvent&)
{
    m_strTitle = m_pTextTopic->GetValue();
    RefreshTitle();
}

void CMenuEditDialog::OnSetFont(wxCommandEvent&)
{
    // No colour, or an invalid one, means nothing was chosen, and the earlier colour stays in
    // force.
    std::optional<wxColour> colour = dialog_Prompts().chooseColour(this);
    if (!colour || !colour->IsOk()) return;
    m_bColourOn = true;
    m_nColour = PackColour(*colour);
    RefreshMenuPreview();
}

void CMenuEditDialog::OnSelectMusic(wxCommandEvent&)
{
    wxString path = dialog_Prompts().chooseFile(this, kChooserMessage, MENU_MUSIC_WILDCARD);
    // An empty path means no file was chosen; the earlier music is kept.
    if (path.empty()) return;
    m_pTextMusic->ChangeValue(path);
    m_strMusicPath = path;
    m_bMusicOn = true;
}

void CMenuEditDialog::OnSelectPic(wxCommandEvent&)
{
    wxString path = dialog_Prompts().chooseFile(this, kChooserMessage, MENU_PICTURE_WILDCARD);
    if (path.empty()) return;
    m_pTextPicture->ChangeValue(path);
    m_bPictureOn = true;
    m_strPicturePath = path;
    // Runs after the flag and path are set, because the project is given both from the fields.
    RefreshMenuPreview();
}

// Unticking forgets the file. Ticking alone changes no choice: m_bMusicOn turns true only once a
// file is picked, so a ticked box without a file still counts as no music.
void CMenuEditDialog::OnCheckMusic(wxCommandEvent&)
{
    if (m_pCheckMusic->GetValue() || m_strMusicPath.empty()) return;
    m_pTextMusic->ChangeValue(wxString());
    m_strMusicPath.clear();
    m_bMusicOn = false;
}

void CMenuEditDialog::OnCheckPic(wxCommandEvent&)
{
    if (m_pCheckPicture->GetValue() || m_strPicturePath.empty()) return;
    m_pTextPicture->ChangeValue(wxString());
    m_strPicturePath.clear();
    m_bPictureOn = false;
    // Draws the template's background again, now without the user's picture.
    RefreshMenuPreview();
}

// wxWidgets sends this event repeatedly while idle, so the button follows the box even when
// SetMenus ticks it in code, where no check box event is sent.
void CMenuEditDialog::OnUpdateButtonMusic(wxUpdateUIEvent& event)
{
    event.Enable(m_pCheckMusic && m_pCheckMusic->GetValue());
}

void CMenuEditDialog::OnUpdateButtonPicture(wxUpdateUIEvent& event)
{
    event.Enable(m_pCheckPicture && m_pCheckPicture->GetValue());
}

void CMenuEditDialog::OnOk(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

// The fields keep what was changed even on cancel; only the returned code tells the caller not to
// take them over.
void CMenuEditDialog::OnExit(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

// Paints from back to front: plain colour, skin picture, then the preview. Bitmaps that were never
// made are invalid and are skipped, which leaves the plain colour showing.
void CMenuEditDialog::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    if (m_bmpBackground.IsOk()) dc.DrawBitmap(m_bmpBackground, 0, 0, false);
    if (m_bmpView.IsOk()) dc.DrawBitmap(m_bmpView, m_rcPreview.x, m_rcPreview.y, false);
}
