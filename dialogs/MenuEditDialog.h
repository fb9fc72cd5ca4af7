// The menu editor: the menu template, the title text and colour, a background picture and
// background music of the user's own, with a live preview drawn by a project of its own. The
// caller loads its choices with SetMenus, runs the dialog modally and reads them back after OK.
// GUI thread only.
#pragma once

#include "dvdSimpleProject.h"

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/dialog.h>

class AButton;
class wxButton;
class wxCheckBox;
class wxImageList;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;
namespace QUORVANE
{
class wxVeskListCtrl;
}

enum {
    ID_MENUEDIT_CHECK_MUSIC = 10054,
    ID_MENUEDIT_CHECK_PICTURE = 10055,
    ID_MENUEDIT_TEXT_MUSIC = 10056,
    ID_MENUEDIT_TEXT_PICTURE = 10057,
    ID_MENUEDIT_TEXT_TITLE = 10058,
    ID_MENUEDIT_BUTTON_MUSIC = 10059,
    ID_MENUEDIT_BUTTON_PICTURE = 10060,
    ID_MENUEDIT_BUTTON_COLOUR = 10061,
    ID_MENUEDIT_OK = 10063,
    ID_MENUEDIT_CANCEL = 10064,
    ID_MENUEDIT_LIST = 10065,
};

// Size of the strip picture the main window shows, and of the list's template pictures.
inline constexpr int kMenuStripWidth = 227;
inline constexpr int kMenuStripHeight = 171;
inline constexpr int kMenuIconWidth = 93;
inline constexpr int kMenuIconHeight = 70;
inline constexpr int kMenuTitleFontSize = 60; // pixels on the menu canvas

// The picture of the no-menu entry and the templates, relative to the menu template folder.
extern char const MENU_NONE_PICTURE[]; // "/menus/000_nonemenu.jpg"
extern char const MENU_FOLDER[];       // "/menus/"
extern char const MENU_EXTENSION[];    // ".menu"

// Wildcards of the music and background picture choosers.
extern char const MENU_MUSIC_WILDCARD[];
extern char const MENU_PICTURE_WILDCARD[];

class CMenuEditDialog : public wxDialog
{
  public:
    // firstIndex: the list entry chosen at start (-1 or 0: the no-menu entry).
    CMenuEditDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos, wxSize const& size,
                    long style, int firstIndex);
    ~CMenuEditDialog() override;

    // The caller's choices: menu on and its template (a ".menu" path), music, title, colour
    // (0x00RRGGBB), background picture. Marks the template's list entry (none when no stem
    // matches, menu on staying 1), refreshes the preview and draws the title when not empty.
    void SetMenus(bool menuOn, wxString templatePath, bool musicOn, wxString musicPath, wxString title,
                  bool colourOn, unsigned long colour, bool pictureOn, wxString picturePath);

    // The choices, read after OK.
    bool IsMenuOn() const { return m_bMenuOn; }
    wxString const& GetTemplatePath() const { return m_strTemplatePath; }
    bool IsMusicOn() const { return m_bMusicOn; }
    wxString const& GetMusicPath() const { return m_strMusicPath; }
    wxString const& GetMenuTitle() const { return m_strTitle; }
    bool IsColourOn() const { return m_bColourOn; }
    unsigned long GetColour() const { return m_nColour; }
    bool IsPictureOn() const { return m_bPictureOn; }
    wxString const& GetPicturePath() const { return m_strPicturePath; }
    // The preview at 227 x 171 (invalid when nothing could be drawn).
    wxBitmap const& GetStripBitmap() const { return m_bmpStrip; }
    // The preview at the size of the preview area, and that area.
    wxBitmap const& GetViewBitmap() const { return m_bmpView; }
    wxRect GetPreviewRect() const { return m_rcPreview; }

    // List entries: labels ("no menu", then each template's name) and stems ("", then each
    // template's file name without folder and extension).
    wxArrayString const& GetTemplateLabels() const { return m_arrLabels; }
    wxArrayString const& GetTemplateStems() const { return m_arrStems; }
    QUORVANE::wxVeskListCtrl* GetTemplateList() const { return m_pList; }

    void Init_Contorl();
    void InitWithIconItems();
    // Draws the preview again from the template, the background picture and the title style.
    // A template that cannot be drawn leaves the pictures as they were.
    void RefreshMenuPreview();
    // Enables the title box, the colour button and both check boxes exactly when menu on.
    void EnableCtrol();

    void OnPaint(wxPaintEvent& event);
    void OnSelect(wxListEvent& event);
    void OnTopicTextChange(wxCommandEvent& event);
    void OnSelectMusic(wxCommandEvent& event);
    void OnSelectPic(wxCommandEvent& event);
    void OnSetFont(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnCheckMusic(wxCommandEvent& event);
    void OnCheckPic(wxCommandEvent& event);
    void OnUpdateButtonMusic(wxUpdateUIEvent& event);
    void OnUpdateButtonPicture(wxUpdateUIEvent& event);

  private:
    // Applies list entry index: menu on and the template path, the preview, the controls.
    void ChooseEntry(long index);
    // The title of the title box drawn on the last preview background.
    void RefreshTitle();
    // Replaces both pictures by the menu picture scaled to 227 x 171 and to the preview area.
    void TakePreview(wxImage const& menu);

    QUORVANE::wxVeskListCtrl* m_pList = nullptr;
    wxImageList* m_pImages = nullptr;
    wxCheckBox *m_pCheckMusic = nullptr, *m_pCheckPicture = nullptr;
    AButton *m_pBtnMusic = nullptr, *m_pBtnPicture = nullptr, *m_pBtnColour = nullptr;
    wxButton *m_pBtnOk = nullptr, *m_pBtnCancel = nullptr;
    wxStaticText *m_pStaticTopic = nullptr, *m_pStaticChooseMenu = nullptr;
    wxTextCtrl *m_pTextMusic = nullptr, *m_pTextPicture = nullptr, *m_pTextTopic = nullptr;
    wxBitmap m_bmpView;
    wxBitmap m_bmpStrip;
    wxBitmap m_bmpBackground; // background_edit.png
    wxArrayString m_arrLabels;
    wxArrayString m_arrStems;
    bool m_bPictureOn = false;
    bool m_bMenuOn = false;
    bool m_bMusicOn = false;
    wxString m_strPicturePath, m_strMusicPath, m_strTemplatePath;
    bool m_bColourOn = false;
    unsigned long m_nColour = 0;
    wxString m_strTitle;
    dvdSimpleProject m_project;
    wxRect m_rcPreview;

    wxDECLARE_EVENT_TABLE();
};
