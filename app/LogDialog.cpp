/*
 * Shows a list of text lines under a heading in a dialog without buttons. Both ways of making it
 * end in Create, which builds the window and then has Init_Contorl fill it from m_arrLines, so the
 * lines must be set before Create. A key hook on the dialog handles closing.
 */
#include "LogDialog.h"

#include "Language.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

constexpr int kDialogWidth = 400, kDialogHeight = 450;  // pixels
constexpr int kTextLeft = 20, kTextTop = 30;            // pixels
constexpr int kTextWidth = 370, kTextHeight = 380;      // pixels
constexpr int kHeadingLeft = 20, kHeadingTop = 0;       // pixels
constexpr int kHeadingWidth = 400, kHeadingHeight = 20; // pixels

} // namespace

wxIMPLEMENT_CLASS(CLogDialog, wxDialog);

CLogDialog::CLogDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                       wxSize const& size, long style, wxArrayString lines)
    : m_arrLines(std::move(lines))
{
    // m_arrLines is already filled by the initializer list, as Create reads it while building the
    // text.
    Create(parent, id, title, pos, size, style);
}

bool CLogDialog::Create(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                        wxSize const& size, long style)
{
    if (!wxDialog::Create(parent, id, title, pos, size, style, "dialog")) return false;
    Init_Contorl();
    return true;
}

void CLogDialog::Init_Contorl()
{
    // Replaces the size and position given to Create; sizing comes first so that centring uses the
    // final size.
    SetSize(kDialogWidth, kDialogHeight);
    CentreOnParent(wxBOTH);
    m_pText = new wxTextCtrl(this, wxID_ANY, " ", wxPoint(kTextLeft, kTextTop),
                             wxSize(kTextWidth, kTextHeight), wxTE_MULTILINE, wxDefaultValidator, "text");
    m_pHeading = new wxStaticText(
        this, wxID_ANY, g_language ? g_language->GetString(txt::kNotAddedHeading) : wxString(),
        wxPoint(kHeadingLeft, kHeadingTop), wxSize(kHeadingWidth, kHeadingHeight), 0);
    // Appended after the initial " ", so the first line starts with a space.
    for (wxString const& line : m_arrLines)
        m_pText->AppendText(line + "\n");
    // The dialog has no button: Return and Escape close it, wherever the focus is.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        int const key = event.GetKeyCode();
        // Other keys are skipped on, so that the text control still gets them for moving and
        // copying.
        if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER && key != WXK_ESCAPE) {
            event.Skip();
            return;
        }
        // EndModal is valid only while ShowModal runs; a dialog shown modelessly has to be closed
        // instead.
        if (IsModal())
            EndModal(key == WXK_ESCAPE ? wxID_CANCEL : wxID_OK);
        else
            Close();
    });
}
