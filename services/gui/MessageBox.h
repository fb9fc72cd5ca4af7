// The common modal message box of the windows.
#pragma once

#include <wx/gdicmn.h>
#include <wx/msgdlg.h>
#include <wx/string.h>

class wxWindow;

// The text the box shows: every two-character sequence backslash, "n" becomes a line break,
// from left to right.
wxString vesk_MessageBoxText(wxString const& message);

// The box's caption, whatever the caller passes: the product title.
wxString vesk_MessageBoxCaption(wxString const& caption);

// A modal message box that the program lays out itself, so that the title bar shows the caption
// whole: GTK's own box leaves the caption "Message" out and is often narrower than its title.
// The style's wxOK or wxYES_NO buttons end it with wxID_OK, wxID_YES or wxID_NO (Yes is the
// default button, No with wxNO_DEFAULT); Escape or the window's close button with wxID_CANCEL.
class CMessageBox : public wxMessageDialogBase
{
  public:
    CMessageBox(wxWindow* parent, wxString const& message, wxString const& caption, long style = wxOK);

    // The least width of a box with this caption: the caption in a title bar's bold font and
    // the room of the title bar's buttons.
    static int MinWidthFor(wxWindow* box, wxString const& caption);

  private:
    void OnButton(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);
};

// Shows a modal message box over parent (may be null) with the text, the product title as its
// caption and the style (wxOK, wxYES_NO, ...); caption and position are not used. Returns the
// button pressed: wxID_OK, wxID_YES or wxID_NO. GUI thread only.
int vesk_ShowMessageBox(wxWindow* parent, wxString const& message, wxString const& caption = wxString(),
                        long style = wxOK, wxPoint const& position = wxDefaultPosition);
