/*
 * Announces an action in a modal dialog with a countdown and a cancel button. The modal result
 * tells the caller how it ended: 0 when the countdown ran out, -1 when the button was pressed.
 * Create builds the window, then lays out the controls from the skin and starts the timer last.
 * From then on each tick rewrites the time label from the shared seconds counter until it reaches
 * zero. Both endings go through EndModal, so the dialog has to be run with ShowModal.
 */
#include "AfterDoneActionDialog.h"

#include "DialogSkin.h"
#include "DiscTexts.h"
#include "Language.h"
#include "MessageBox.h"
#include "SkinFont.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/timer.h>

namespace
{

constexpr char kSection[] = "ActionDialog";
constexpr int kDefaultFontSize = 85;
constexpr int kEndedByCountdown = 0;
constexpr int kEndedByButton = -1;

DialogSkin const kSkin(kSection);

wxPoint Pos(wxString const& stem)
{
    return kSkin.Position(stem);
}

wxSize Size(wxString const& stem)
{
    return kSkin.Rect(stem).GetSize();
}

} // namespace

wxIMPLEMENT_ABSTRACT_CLASS(CAfterDoneActionDialog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CAfterDoneActionDialog, wxDialog)
    EVT_PAINT(CAfterDoneActionDialog::OnPaint)
    EVT_BUTTON(ID_ACTION_YES, CAfterDoneActionDialog::OnYes)
    EVT_BUTTON(ID_ACTION_EXIT, CAfterDoneActionDialog::OnNo)
    EVT_TIMER(ID_ACTION_TIMER, CAfterDoneActionDialog::SetActionTime)
wxEND_EVENT_TABLE()
    // clang-format on

    CAfterDoneActionDialog::CAfterDoneActionDialog() = default;

CAfterDoneActionDialog::CAfterDoneActionDialog(wxWindow* parent, int id, wxString const& title,
                                               wxPoint const& pos, wxSize const& size, long style, int action)
    : m_nAction(action)
{
    // The action is stored before this call because the announcement is chosen while the controls
    // are built.
    Create(parent, id, title, pos, size, style);
}

CAfterDoneActionDialog::~CAfterDoneActionDialog()
{
    if (m_pTimer) m_pTimer->Stop();
    // The timer is not a child window, so wxWidgets does not delete it along with the controls.
    delete m_pTimer;
}

bool CAfterDoneActionDialog::Create(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                                    wxSize const& size, long style)
{
    if (!wxDialog::Create(parent, id, title, pos, size, style, "dialog")) return false;
    Init_Contorl();
    return true;
}

wxString CAfterDoneActionDialog::LeftTimeText(int seconds)
{
    return lang_FillConversion(DiscText(txt::kAfterDoneSecondsLeft), wxString::Format("%d", seconds));
}

void CAfterDoneActionDialog::Init_Contorl()
{
    // The skin's positions are those of the content area, whatever the window manager adds.
    SetClientSize(Size("ActionDialog"));
    // Centring uses the current size, so it has to follow the resize.
    CentreOnParent(wxBOTH);
    SetBackgroundColour(DialogSkin::BodyColour());
    m_nLeftSeconds = kCountdownSeconds;

    // An action other than 1 or 2 leaves the announcement empty, yet the countdown still runs.
    wxString announcement;
    if (m_nAction == 1) announcement = DiscText(txt::kAfterDoneAnnounce1);
    if (m_nAction == 2) announcement = DiscText(txt::kAfterDoneAnnounce2);
    m_pMessageText = new wxStaticText(this, wxID_ANY, vesk_MessageBoxText(announcement), Pos("Message_Text"),
                                      Size("Message_Text"), 0);
    m_pMessageText->SetFont(skin_Font(kSection, SkinFontKeys{"Message_", kDefaultFontSize, "FontItalic"}));
    m_pLeftTimeText = new wxStaticText(this, wxID_ANY, LeftTimeText(m_nLeftSeconds), Pos("Message_LeftTime"),
                                       Size("Message_LeftTime"), 0);
    m_pExitButton = new wxButton(this, ID_ACTION_EXIT, DiscText(txt::kCancel), Pos("Button_Exit"),
                                 Size("Button_Exit"), 0, wxDefaultValidator);
    // Owner and id together route the ticks to SetActionTime through the event table.
    m_pTimer = new wxTimer(this, ID_ACTION_TIMER);
    m_pTimer->Start(kTickMs);
}

void CAfterDoneActionDialog::OnPaint(wxPaintEvent&)
{
    // A paint handler must create a paint DC even when it draws nothing; otherwise the region
    // stays invalid and some platforms keep sending paint events.
    wxPaintDC dc(this);
}

void CAfterDoneActionDialog::OnYes(wxCommandEvent&) {}

void CAfterDoneActionDialog::OnNo(wxCommandEvent&)
{
    EndModal(kEndedByButton);
}

void CAfterDoneActionDialog::SetActionTime(wxTimerEvent&)
{
    // The label is written before the decrement, so the first tick repeats the starting value:
    // from 3, the ticks show 3, 2, 1, 0 and the fourth one closes the dialog.
    m_pLeftTimeText->SetLabel(LeftTimeText(m_nLeftSeconds));
    if (m_nLeftSeconds == 0) {
        m_pTimer->Stop();
        EndModal(kEndedByCountdown);
    }
    --m_nLeftSeconds;
}
