/*
 * Shows a frame sized by the skin, with a background picture and a fixed text painted behind an
 * icon list. Construction reads the skin, loads the picture and creates the list; painting then
 * works from the stored bitmap. Losing the focus is reported to the parent as a posted event, and
 * selecting an item has no effect.
 */
#include "TemplateDialog.h"

#include "CusterEvent.h"
#include "DialogSkin.h"

#include <wx/bitmap.h>
#include <wx/dcbuffer.h>
#include <wx/listctrl.h>

#include <cstdio>

namespace
{

constexpr char kSection[] = "TemplateMenu";
constexpr char kBackground[] = "/background.png";
constexpr char kPaintedText[] = "dddddd";
constexpr int kTextX = 10, kTextY = 10;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CTemplateDialog, wxFrame)
    EVT_LIST_ITEM_SELECTED(ID_TEMPLATE_DIALOG_LIST, CTemplateDialog::OnSelected)
    EVT_KILL_FOCUS(CTemplateDialog::OnMouseLeftClick)
    EVT_PAINT(CTemplateDialog::OnPaint)
    EVT_SIZE(CTemplateDialog::OnSize)
wxEND_EVENT_TABLE()
    // clang-format on

    CTemplateDialog::CTemplateDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                                     wxSize const& size, long style)
    : wxFrame(parent, id, title, pos, size, style)
{
    // Needed by the buffered DC in OnPaint, which clears the window itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Init_Contorl();
    SetFocus();
}

void CTemplateDialog::Init_Contorl()
{
    DialogSkin const skin(kSection);
    // The skin's size replaces the one given to the constructor.
    SetSize(wxSize(skin.Int("TemplateDialog_Width"), skin.Int("TemplateDialog_Height")));
    wxImage const background = DialogSkin::LoadPicture(kBackground);
    // When the picture does not load, the bitmap stays invalid and OnPaint shows the plain
    // background colour.
    if (background.IsOk()) m_bmpBackground = wxBitmap(background);
    m_pList = new wxListCtrl(this, ID_TEMPLATE_DIALOG_LIST, wxPoint(0, 0), wxDefaultSize, wxLC_ICON,
                             wxDefaultValidator, "listCtrl");
}

// The event is not skipped, so a selection ends here.
void CTemplateDialog::OnSelected(wxListEvent&) {}

void CTemplateDialog::OnSize(wxSizeEvent&)
{
    // Not skipped: a frame would stretch its only child, the list, over the whole window.
    Refresh();
}

// Focus events do not travel up from child windows, so this runs when the frame itself loses the
// focus, not when the list does.
void CTemplateDialog::OnMouseLeftClick(wxFocusEvent& event)
{
    std::puts("2222");
    vesk_PostCusterEvent(GetParent(), CUSTER_TEMPLATE_FOCUS_LOST);
    event.Skip();
}

void CTemplateDialog::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(GetBackgroundColour());
    dc.Clear();
    if (m_bmpBackground.IsOk()) dc.DrawBitmap(m_bmpBackground, 0, 0);
    dc.DrawText(kPaintedText, kTextX, kTextY);
}
