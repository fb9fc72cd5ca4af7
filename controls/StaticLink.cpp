/*
 * Turns a text label into a clickable link and hands its address to a replaceable launcher. The
 * address is completed once, in the constructor; a click adds the mail prefix where needed and
 * passes the result to LaunchBrowser. That function prefers the launcher stored for the whole
 * process and asks the desktop when none is set.
 */
#include "StaticLink.h"

#include <wx/settings.h>
#include <wx/utils.h>

namespace
{

BrowserLauncher& Launcher()
{
    static BrowserLauncher launcher;
    return launcher;
}

bool StartsWithNoCase(wxString const& text, wxString const& prefix)
{
    // Left gives the whole text when it is shorter than the prefix, so a short address just
    // compares unequal.
    return text.Left(prefix.length()).IsSameAs(prefix, false);
}

} // namespace

bool LaunchBrowser(wxString const& url)
{
    if (Launcher()) return Launcher()(url);
    return wxLaunchDefaultBrowser(url);
}

void SetBrowserLauncher(BrowserLauncher launcher)
{
    Launcher() = std::move(launcher);
}

wxBEGIN_EVENT_TABLE(CStaticLink, wxGenericStaticText) EVT_LEFT_DOWN(CStaticLink::OnLeftDown)
    EVT_ENTER_WINDOW(CStaticLink::OnEnter) EVT_LEAVE_WINDOW(CStaticLink::OnLeave)
        EVT_ERASE_BACKGROUND(CStaticLink::OnErase) wxEND_EVENT_TABLE()

            CStaticLink::CStaticLink(wxWindow* parent, int id, wxString label, wxString url, bool isMail,
                                     wxPoint pos)
    : wxGenericStaticText(parent, id, label, pos, wxDefaultSize, 0, wxStaticTextNameStr),
      m_strUrl(CompleteUrl(label, url, isMail)), m_bMail(isMail)
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetUnderlined(true);
    SetFont(font);
    // Comes after SetFont so that the best size is measured with the underlined font.
    SetInitialSize(wxDefaultSize);
}

wxString CStaticLink::CompleteUrl(wxString const& label, wxString const& url, bool isMail)
{
    wxString address = url.empty() ? label : url;
    if (isMail || StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://"))
        return address;
    return "http://" + address;
}

wxString CStaticLink::GetTarget() const
{
    // The prefix is added here and not stored, so GetUrl keeps giving the bare mail address.
    return m_bMail ? "mailto:" + m_strUrl : m_strUrl;
}

void CStaticLink::OnEnter(wxMouseEvent&)
{
    SetCursor(wxCursor(wxCURSOR_HAND));
}

void CStaticLink::OnLeave(wxMouseEvent&)
{
    SetCursor(wxCursor(wxCURSOR_ARROW));
}

void CStaticLink::OnLeftDown(wxMouseEvent&)
{
    LaunchBrowser(GetTarget()); // a failure is not shown, as with any desktop link
}

void CStaticLink::OnErase(wxEraseEvent&)
{
    // The parent's painted background stays behind the text.
}
