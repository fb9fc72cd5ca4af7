// The about dialog: the product title and version, the copyright line and a link to the maker's
// site, over the skin's about picture.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/font.h>
// Complete before the link's header: the generic label's header hides the native one.
#include <wx/stattext.h>

class CStaticLink;

class CAboutDlg : public wxDialog
{
  public:
    // Builds the dialog over parent from the application record and the "PopUp" keys of the skin,
    // centred on parent; picture: the background PNG, loaded here and drawn at every paint.
    CAboutDlg(wxWindow* parent, wxString const& picture, wxFont const& font);

    void OnPaint(wxPaintEvent& event);

    wxStaticText* m_pVersionText = nullptr;
    wxStaticText* m_pCompanyText = nullptr;
    CStaticLink* m_pLink = nullptr;
    wxString m_strPicture;
    wxBitmap m_bmpPicture; // the picture, invalid when it could not be loaded

  private:
    wxDECLARE_EVENT_TABLE();
};
