#include "AboutDlg.h"

#include "AppPref.h"
#include "Language.h"
#include "SkinKeys.h"
#include "StaticLink.h"

#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <algorithm>

namespace
{

constexpr int kAboutDialogId = 111;
constexpr char kSkinSection[] = "PopUp";
constexpr int kRightMargin = 16; // pixels kept free right of the copyright line
constexpr int kLineGap = 6;      // pixels between a wrapped copyright line and the link

// The about dialog's keys of section "PopUp", with their defaults (pixels).
struct AboutKey {
    char const* key;
    int def;
};
constexpr AboutKey kSizeW{"AboutDlgSizeW", 430}, kSizeH{"AboutDlgSizeH", 250};
constexpr AboutKey kVersionX{"AboutDlgVersionX", 10}, kVersionY{"AboutDlgVersionY", 135};
constexpr AboutKey kCompanyX{"AboutDlgCompanyX", 10}, kCompanyY{"AboutDlgCompanyY", 155};
constexpr AboutKey kLinkX{"AboutDlgCompanylnkX", 10}, kLinkY{"AboutDlgCompanyLnkY", 175};

// Falls back to a static empty record when there is no preference store, so the returned reference
// stays valid and the texts are merely blank.
_AppInfo const& Info()
{
    static _AppInfo const empty;
    return g_pref ? *g_pref->GetAppInfo() : empty;
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CAboutDlg, wxDialog)
    EVT_PAINT(CAboutDlg::OnPaint)
wxEND_EVENT_TABLE()
    // clang-format on

    CAboutDlg::CAboutDlg(wxWindow* parent, wxString const& picture, wxFont const& font)
{
    _AppInfo const& info = Info();
    SkinKeys const skin;
    auto key = [&skin](AboutKey const& k) { return skin.GetInt(k.key, k.def, kSkinSection); };
    wxString title =
        (g_language ? g_language->GetString(txt::kAboutTitle) : wxString()) + " " + info.m_strProductTitle;
    // The base is default-constructed and created only here, because title and size must be worked
    // out first; the child controls need the window to exist.
    Create(parent, kAboutDialogId, title, wxDefaultPosition, wxSize(key(kSizeW), key(kSizeH)),
           wxDEFAULT_DIALOG_STYLE, "dialog");
    m_strPicture = picture;
    wxImage image;
    // Testing for the file first keeps a missing picture from being reported as a load error; the
    // bitmap then stays invalid and OnPaint skips it.
    if (wxFileName::FileExists(picture) && image.LoadFile(picture, wxBITMAP_TYPE_PNG))
        m_bmpPicture = wxBitmap(image);
    m_pLink = new CStaticLink(this, wxID_ANY, info.m_strCompanyName, info.m_strCompanyUrl, false);
    m_pVersionText = new wxStaticText(this, wxID_ANY, info.m_strProductTitle + " " + info.m_strProductVersion,
                                      wxPoint(key(kVersionX), key(kVersionY)), wxDefaultSize, 0);
    m_pVersionText->SetFont(font);
    m_pCompanyText = new wxStaticText(this, wxID_ANY, info.m_strCopyRight,
                                      wxPoint(key(kCompanyX), key(kCompanyY)), wxDefaultSize, 0);
    m_pCompanyText->SetFont(font);
    // A long line wraps inside the dialog; the link then goes below it.
    m_pCompanyText->Wrap(GetClientSize().x - key(kCompanyX) - kRightMargin);
    // Must follow SetFont and Wrap, since both change the height that the link's position is
    // computed from.
    m_pCompanyText->SetSize(m_pCompanyText->GetBestSize());
    // The skin's position is a minimum. With the defaults, a text 34 pixels high at y 155 has its
    // bottom at 188, so the link goes to 194 instead of 175; one 13 pixels high ends at 167 and
    // leaves it at 175.
    int linkY = std::max(key(kLinkY), m_pCompanyText->GetRect().GetBottom() + kLineGap);
    m_pLink->Move(key(kLinkX), linkY);
    wxFont underlined = font;
    underlined.SetUnderlined(true);
    m_pLink->SetFont(underlined);
    // Measured again because the new font changes the space the text needs.
    m_pLink->SetSize(m_pLink->GetBestSize());
    CentreOnParent(wxBOTH);
    Update();
}

void CAboutDlg::OnPaint(wxPaintEvent&)
{
    // The paint context must be made even without a picture: it marks the region as painted, else
    // paint events could keep coming.
    wxPaintDC dc(this);
    if (m_bmpPicture.IsOk()) dc.DrawBitmap(m_bmpPicture, 0, 0, true);
}
