// A text that acts as a link: underlined, a hand pointer over it, and a left click opens its
// address with the desktop's handler. GUI thread only.
#pragma once

#include <wx/generic/stattextg.h>

#include <functional>

// Opens one address with the desktop's handler (one argument, never through a shell).
// True when the handler could be started.
bool LaunchBrowser(wxString const& url);

// What LaunchBrowser calls; tests put a recorder here. An empty function restores the default.
typedef std::function<bool(wxString const& url)> BrowserLauncher;
void SetBrowserLauncher(BrowserLauncher launcher);

// Derived from the generic label so that it has a window of its own and gets enter and leave.
class CStaticLink : public wxGenericStaticText
{
  public:
    // An empty url becomes the label; a web address gets "http://" unless it already starts with
    // "http://" or "https://" (any case). A mail address is opened with "mailto:" in front.
    CStaticLink(wxWindow* parent, int id, wxString label, wxString url, bool isMail,
                wxPoint pos = wxDefaultPosition);

    wxString const& GetUrl() const { return m_strUrl; }
    bool IsMail() const { return m_bMail; }
    // The address a click opens.
    wxString GetTarget() const;

    // The stored form of an address (see the constructor).
    static wxString CompleteUrl(wxString const& label, wxString const& url, bool isMail);

    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnErase(wxEraseEvent& event);

  private:
    wxString m_strUrl;
    bool m_bMail;

    wxDECLARE_EVENT_TABLE();
};
