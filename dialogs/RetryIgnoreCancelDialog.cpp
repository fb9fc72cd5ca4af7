/*
 * Asks one question modally: the text is painted straight onto the window, and each of the three
 * buttons ends the modal loop with its own result code. The constructor creates the window before
 * the buttons, since they need it as their parent. The message is kept as it was passed in, and
 * its line breaks are made again at each paint.
 */
#include "RetryIgnoreCancelDialog.h"

#include "DiscTexts.h"
#include "MessageBox.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>

namespace
{

constexpr int kWidth = 400; // pixels
constexpr int kHeight = 150;
constexpr int kTextLeft = 20;
constexpr int kTextTop = 20;
constexpr int kButtonTop = 100;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 20;
constexpr int kRetryLeft = 20;
constexpr int kCancelLeft = 140;
constexpr int kIgnoreLeft = 240;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CRetryIgnoreCancelDialog, wxDialog)
    EVT_BUTTON(ID_RIC_RETRY, CRetryIgnoreCancelDialog::OnRetry)
    EVT_BUTTON(ID_RIC_CANCEL, CRetryIgnoreCancelDialog::OnNo)
    EVT_BUTTON(ID_RIC_IGNORE, CRetryIgnoreCancelDialog::OnIgnore)
    EVT_PAINT(CRetryIgnoreCancelDialog::OnPaint)
wxEND_EVENT_TABLE()
    // clang-format on

    CRetryIgnoreCancelDialog::CRetryIgnoreCancelDialog(wxWindow* parent, int id, wxString const& title,
                                                       wxPoint const& pos, wxSize const& size, long style,
                                                       wxString message)
    : m_message(std::move(message))
{
    // wxAutoBufferedPaintDC in OnPaint requires this style. With it nothing erases the window
    // beforehand, so OnPaint has to clear the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, title, pos, size, style);
    CreateControls();
}

void CRetryIgnoreCancelDialog::CreateControls()
{
    m_retry = new wxButton(this, ID_RIC_RETRY, DiscText(txt::kRetry), wxPoint(kRetryLeft, kButtonTop),
                           wxSize(kButtonWidth, kButtonHeight));
    m_cancel = new wxButton(this, ID_RIC_CANCEL, DiscText(txt::kCancel), wxPoint(kCancelLeft, kButtonTop),
                            wxSize(kButtonWidth, kButtonHeight));
    m_ignore = new wxButton(this, ID_RIC_IGNORE, DiscText(txt::kIgnore), wxPoint(kIgnoreLeft, kButtonTop),
                            wxSize(kButtonWidth, kButtonHeight));
    // Sets the area inside the frame, which the button positions are measured in, and so overrides
    // the size given to Create. Centring comes after it because it depends on the final size.
    SetClientSize(kWidth, kHeight);
    Centre();
}

wxString CRetryIgnoreCancelDialog::DisplayText() const
{
    return vesk_MessageBoxText(m_message);
}

void CRetryIgnoreCancelDialog::OnRetry(wxCommandEvent&)
{
    EndModal(RIC_RETRY);
}

void CRetryIgnoreCancelDialog::OnNo(wxCommandEvent&)
{
    EndModal(RIC_CANCEL);
}

void CRetryIgnoreCancelDialog::OnIgnore(wxCommandEvent&)
{
    // The value is 0, so a caller must compare the result with the constants and not test it as
    // true or false.
    EndModal(RIC_IGNORE);
}

void CRetryIgnoreCancelDialog::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    // DrawText starts a new line only at a line break and does not wrap.
    dc.DrawText(DisplayText(), kTextLeft, kTextTop);
}
