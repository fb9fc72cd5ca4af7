// The main window's menu editor, menu-template strip, preferences, help, feedback and about
// commands.
#include "MainDialog.h"
#include "MainDialogShared.h"

#include <wx/stattext.h>

#include "AboutDlg.h"
#include "AppPref.h"
#include "Language.h"
#include "ListDataTile.h"
#include "MenuEditDialog.h"
#include "MenuTpl.h"
#include "PreferencesDialog.h"
#include "Settings.h"
#include "Skin.h"
#include "StaticLink.h"
#include "TitleRules.h"
#include "VeskListCtrl.h"

#include <wx/filename.h>
#include <wx/listbase.h>

#include <memory>
#include <optional>

using namespace main_dialog;

namespace
{

constexpr int kTemplateNameSize = 1024;
wxPoint const kMenuEditorPosition(20, 20);
wxSize const kMenuEditorSize(50, 50); // the editor sizes itself from the skin

wxString TemplateFolder()
{
    return g_pref ? g_pref->GetAppMenuTplDir() : wxString();
}

// Links the feedback command may open: web pages and mail addresses, nothing that a handler
// would run or read from disk.
bool IsOpenableLink(wxString const& link)
{
    for (wxUniChar c : link)
        if (c <= ' ' || c == 0x7F) return false;
    for (char const* scheme : {"http://", "https://", "mailto:"}) {
        wxString const prefix(scheme);
        if (link.length() > prefix.length() && link.Left(prefix.length()).IsSameAs(prefix, false))
            return true;
    }
    return false;
}

} // namespace

double CMainDialog::MenuUnits()
{
    if (!m_bMenuOn) return 0;
    VideoFormat const format =
        titles_Framing(wxString(), settings::VideoFormat(), settings::AspectRatio()).videoFormat;
    std::string const path = m_strTemplatePath.utf8_string();
    std::string const key = path + (format == VIDEO_FORMAT_NTSC ? "\nNTSC" : "\nPAL");
    if (key != m_menuButtonsKey) {
        CMenuTpl tpl;
        SELFDEF_MENU_STYLE style;
        m_menuButtons =
            tpl.LoadMenu(path.c_str(), "", format, false, &style, false) ? tpl.GetVideoButtonCount() : 0;
        m_menuButtonsKey = key;
    }
    std::size_t const titles = GetTitleRows().size();
    if (m_menuButtons <= 0 || titles == 0) return 0;
    std::size_t const pages = (titles + std::size_t(m_menuButtons) - 1) / std::size_t(m_menuButtons);
    uint64_t const musicMs = MenuMusicMilliseconds();
    // Without music nothing is held past the page's own pictures; unmeasured, the most.
    dvdSimpleProject::HeldPicture const* const measure = MenuPageMeasure();
    uint64_t const held = measure && musicMs > 0 ? measure->bytes : 0;
    uint64_t const own = measure ? measure->ownVideoBytes : 0;
    // As the run takes them (SetParameters): without moving thumbnails the menu is a still.
    int const seconds = settings::VideoMiniature() ? settings::DurationSeconds() : 0;
    return CalcGByteSize(pages * dvdSimpleProject::MenuPageBytes(seconds, musicMs, format, held, own));
}

dvdSimpleProject::HeldPicture const* CMainDialog::MenuPageMeasure()
{
    std::string const key = MenuPictureKey();
    if (key.empty() || key == m_menuHeldPictureKey) {
        m_pPictureJob.reset(); // a measure of another page is of no use
        return key.empty() || m_menuHeldPicture.key.empty() ? nullptr : &m_menuHeldPicture;
    }
    // Measured as the music's length has it, and never from the title records the run's thread
    // uses: the run hands its own measure back.
    if (m_pMusicJob || m_bBurning) return nullptr;
    // The measure runs the menu encoder for a second or so: never on this thread.
    if (!m_pPictureJob || m_pPictureJob->Key() != key)
        m_pPictureJob =
            std::make_unique<CMenuPictureJob>(MenuPictureProject(), key, [handOff = m_titlesHandOff, this] {
                handOff.Post([this] {
                    std::optional<dvdSimpleProject::HeldPicture> const measure =
                        m_pPictureJob ? m_pPictureJob->TakeMeasure() : std::nullopt;
                    if (!measure) return; // a later job's, or taken already
                    std::string const measured = m_pPictureJob->Key();
                    m_pPictureJob.reset();
                    OnMenuPictureMeasured(measured, *measure);
                });
            });
    return nullptr;
}

uint64_t CMainDialog::MenuHeldPictureBytes()
{
    dvdSimpleProject::HeldPicture const* const measure = MenuPageMeasure();
    return measure ? measure->bytes : 0;
}

bool CMainDialog::IsMeasuringMenu()
{
    if (MenuUnits() == 0) return false; // no page
    if (m_pMusicJob) return true;
    std::string const key = MenuPictureKey();
    return !key.empty() && key != m_menuHeldPictureKey;
}

void CMainDialog::OnMenuPictureMeasured(std::string const& key, dvdSimpleProject::HeldPicture const& measure)
{
    // A measure that failed is not made again for the same page: the bar counts the most.
    m_menuHeldPictureKey = key;
    m_menuHeldPicture = measure;
    RefreshRect(wxRect(m_ptGauge, m_bmpCapacity.IsOk() ? m_bmpCapacity.GetSize() : wxSize()));
}

std::string CMainDialog::MenuPictureKey()
{
    std::vector<wxTreeItemId> const rows = GetTitleRows();
    if (!m_bMenuOn || m_menuButtons <= 0 || rows.empty()) return {};
    dvdSimpleProject settings;
    SetMenuParameters(settings);
    std::string key;
    auto add = [&key](std::string const& part) { key += part + '\n'; };
    add(settings.m_cmdFolder.c_str());
    add(settings.m_menuTplPath.c_str());
    add(settings.m_menuTitle.c_str());
    add(std::to_string(settings.m_customFontOn) + ':' + std::to_string(settings.m_customFontColour));
    // The picture's path, size and time: a picture changed on disc draws anew.
    add(settings.m_customBgOn ? dvdSimpleProject::MusicLength::KeyOf(settings.m_customBgPath.c_str()) : "");
    add(std::to_string(settings.m_videoFormat) + '/' + std::to_string(settings.m_wideScreen) + '/' +
        std::to_string(settings.m_menuVideoSeconds));
    // More pages than one show the first page's "next" button.
    add(std::to_string(rows.size() > std::size_t(m_menuButtons)));
    // A page with music is measured held past its own pictures.
    add(MenuMusicMilliseconds() > 0 ? "held" : "");
    for (std::size_t i = 0; i < std::min(rows.size(), std::size_t(m_menuButtons)); ++i)
        if (ListDataTile const* data = GetRowData(rows[i]); data && data->m_pTitle)
            add(std::string(data->m_pTitle->filePath.c_str()) + '@' +
                std::to_string(data->m_pTitle->titlePicStart));
    return key;
}

std::unique_ptr<dvdSimpleProject> CMainDialog::MenuPictureProject()
{
    auto project = std::make_unique<dvdSimpleProject>();
    SetMenuParameters(*project);
    project->SetMenuMusicLength(m_menuMusicLength);
    // Copies: this thread goes on changing the rows' records.
    for (wxTreeItemId const& row : GetTitleRows())
        if (ListDataTile const* data = GetRowData(row); data && data->m_pTitle) {
            TitleFile* const copy = new TitleFile(*data->m_pTitle);
            project->AddTitle(copy);
            copy->Release();
        }
    return project;
}

uint64_t CMainDialog::MenuMusicMilliseconds()
{
    // The path as the run's project takes it, so that the project can use the length measured.
    std::string const path = m_bMusicOn ? m_strMusicPath.utf8_string() : std::string();
    // A FIFO or a device plays as a missing music: silence.
    std::string const key = path.empty() ? std::string() : dvdSimpleProject::MusicLength::KeyOf(path.c_str());
    if (key.empty() || key == m_menuMusicLength.key) {
        m_pMusicJob.reset(); // a measure of another music is of no use
        return key.empty() ? 0 : m_menuMusicLength.ms;
    }
    // Counting the packets of a long song takes a while: never on this thread.
    if (!m_pMusicJob || m_pMusicJob->Key() != key)
        m_pMusicJob = std::make_unique<CMusicLengthJob>(path, key, [handOff = m_titlesHandOff, this] {
            handOff.Post([this] { OnMenuMusicMeasured(); });
        });
    return 0;
}

void CMainDialog::OnMenuMusicMeasured()
{
    std::optional<dvdSimpleProject::MusicLength> const length =
        m_pMusicJob ? m_pMusicJob->TakeLength() : std::nullopt;
    if (!length) return; // a later job's, or taken already
    m_pMusicJob.reset();
    if (!length->key.empty()) m_menuMusicLength = *length;
    RefreshRect(wxRect(m_ptGauge, m_bmpCapacity.IsOk() ? m_bmpCapacity.GetSize() : wxSize()));
}

void CMainDialog::SetMenuName(wxString name)
{
    if (m_pStaticMenuText) m_pStaticMenuText->SetLabel(name);
}

void CMainDialog::OnEditMenu(wxCommandEvent&)
{
    StopPreview();
    CMenuEditDialog dialog(this, -1, Text(txt::kMenuEditorTitle), kMenuEditorPosition, kMenuEditorSize,
                           wxDEFAULT_DIALOG_STYLE, m_nTemplateIndex);
    dialog.SetMenus(m_bMenuOn, m_strTemplatePath, m_bMusicOn, m_strMusicPath, m_strMenuTitle, m_bFontColourOn,
                    m_nFontColour, m_bBackgroundOn, m_strBackgroundPath);
    if (RunModal(dialog) != wxID_OK) return;

    // The strip picture is missing when the editor could draw nothing: the old preview stays.
    wxBitmap const& strip = dialog.GetStripBitmap();
    auto takePreview = [&] {
        if (strip.IsOk() && m_nMenuViewWidth > 0 && m_nMenuViewHeight > 0)
            m_bmpMenuPreview = wxBitmap(
                strip.ConvertToImage().Scale(m_nMenuViewWidth, m_nMenuViewHeight, wxIMAGE_QUALITY_HIGH));
    };
    m_bMenuOn = dialog.IsMenuOn();
    if (!m_bMenuOn) {
        m_strTemplatePath = TemplateFolder() + MENU_NONE_PICTURE;
        SetMenuName(m_sNoMenuTitle);
        takePreview();
    } else {
        m_strTemplatePath = dialog.GetTemplatePath();
        char name[kTemplateNameSize] = {};
        std::unique_ptr<wxImage> preview(CMenuTpl::GetPreviewImage(
            TemplateFolder(), m_strTemplatePath.utf8_str(), name, kTemplateNameSize, nullptr, 0));
        if (preview) {
            takePreview();
            SetMenuName(wxString::FromUTF8(name));
        }
    }
    m_bMusicOn = dialog.IsMusicOn();
    if (m_bMusicOn) m_strMusicPath = dialog.GetMusicPath();
    m_strMenuTitle = dialog.GetMenuTitle();
    m_bFontColourOn = dialog.IsColourOn();
    if (m_bFontColourOn) m_nFontColour = dialog.GetColour();
    m_bBackgroundOn = dialog.IsPictureOn();
    if (m_bBackgroundOn) m_strBackgroundPath = dialog.GetPicturePath();
    Refresh(true);
}

void CMainDialog::OnSelectTmpMenu(wxListEvent& event)
{
    long const index = event.GetIndex();
    ApplyShape();
    Refresh(true);
    if (m_pTemplateList) m_pTemplateList->Hide();
    m_nTemplateIndex = static_cast<int>(index);
    wxString const folder = TemplateFolder();
    bool const menuOn = index > 0 && index < static_cast<long>(m_arrTemplateNames.size());
    wxString const path = menuOn ? folder + MENU_FOLDER + m_arrTemplateNames[index] + MENU_EXTENSION
                                 : folder + MENU_NONE_PICTURE;
    m_bMenuOn = menuOn;
    if (path != m_strTemplatePath) m_bBackgroundOn = m_bMusicOn = m_bFontColourOn = false;
    m_strTemplatePath = path;
    std::unique_ptr<wxImage> picture;
    wxString label = m_sNoMenuTitle;
    if (!menuOn) {
        picture = std::make_unique<wxImage>();
        if (!wxFileName::FileExists(path) || !picture->LoadFile(path, wxBITMAP_TYPE_ANY)) picture.reset();
    } else {
        char name[kTemplateNameSize] = {};
        picture.reset(
            CMenuTpl::GetPreviewImage(folder, path.utf8_str(), name, kTemplateNameSize, nullptr, 0));
        label = wxString::FromUTF8(name);
    }
    if (picture && picture->IsOk() && m_nMenuViewWidth > 0 && m_nMenuViewHeight > 0) {
        m_bmpMenuPreview =
            wxBitmap(picture->Scale(m_nMenuViewWidth, m_nMenuViewHeight, wxIMAGE_QUALITY_HIGH));
        SetMenuName(label);
    }
    Refresh(true);
}

void CMainDialog::OnSettingsPreferences(wxCommandEvent&)
{
    // A dialog of this command alone, released whatever ends its modal loop.
    CPreferencesDialog dialog(this, -1, Text(txt::kPrefGeneral), wxDefaultPosition, wxDefaultSize,
                              wxDEFAULT_DIALOG_STYLE);
    RunModal(dialog);
}

void CMainDialog::OnMenuHelp(wxCommandEvent&)
{
    if (!g_pref) return;
    wxString const name = g_pref->GetAppInfo()->m_strHtmlHelp;
    if (name.empty()) return;
    wxFileName page(g_pref->GetAppResourcesDir() + "/" + name);
    page.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    if (!page.FileExists()) return;
    LaunchBrowser(wxFileName::FileNameToURL(page));
}

void CMainDialog::OnMenuFeedBack(wxCommandEvent&)
{
    if (!g_pref) return;
    wxString const link = g_pref->GetAppInfo()->m_strFeedBack;
    if (!IsOpenableLink(link)) return;
    LaunchBrowser(link);
}

void CMainDialog::OnAbout(wxCommandEvent&)
{
    wxString const picture = (g_skinInfo ? g_skinInfo->m_strSkinPath : wxString()) + "/aboutdlg.png";
    CAboutDlg dialog(this, picture, m_fontDialog);
    RunModal(dialog);
}
