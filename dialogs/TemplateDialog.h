// The template chooser: a small frame holding an icon list that nothing fills; it tells its
// parent when it loses the focus. Nothing in the program opens it. GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/frame.h>

class wxListCtrl;
class wxListEvent;

enum {
    ID_TEMPLATE_DIALOG_LIST = 10066,
    CUSTER_TEMPLATE_FOCUS_LOST = 40000, // posted to the parent, no payload
};

class CTemplateDialog : public wxFrame
{
  public:
    CTemplateDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos, wxSize const& size,
                    long style);

    void Init_Contorl();
    wxListCtrl* List() const { return m_pList; }

    void OnSelected(wxListEvent& event);
    // Writes "2222" to standard output, posts 40000 to the parent (when there is one) and lets the
    // event go on.
    void OnMouseLeftClick(wxFocusEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

  private:
    wxListCtrl* m_pList = nullptr;
    wxBitmap m_bmpBackground; // the skin's background.png, when it loads

    wxDECLARE_EVENT_TABLE();
};
