/*
 * Tells the user that a folder's volume lacks room and returns the choice as the modal result. The
 * constructor stores the text number, folder and size, creates the window, and then builds the
 * label and buttons from those members. It measures no free space itself: checking again is up to
 * the caller.
 */
#include "TmpFolderWarnDialog.h"

#include "DiscTexts.h"
#include "Language.h"
#include "MessageBox.h"
#include "dvdEngineText.h"

#include <wx/button.h>
#include <wx/stattext.h>

namespace
{

constexpr int kWidth = 400; // pixels
constexpr int kHeight = 200;
wxPoint const kLabelPos{10, 20};
wxSize const kLabelSize{350, 130};
constexpr int kButtonTop = 140;
wxSize const kButtonSize{100, 20};
constexpr int kYesLeft = 50;
constexpr int kNoLeft = 250;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CTmpFolderWarnDialog, wxDialog)
    EVT_BUTTON(ID_TMPWARN_YES, CTmpFolderWarnDialog::OnYes)
    EVT_BUTTON(ID_TMPWARN_NO, CTmpFolderWarnDialog::OnNo)
wxEND_EVENT_TABLE()
    // clang-format on

    CTmpFolderWarnDialog::CTmpFolderWarnDialog(wxWindow* parent, int id, wxString const& title,
                                               wxPoint const& pos, wxSize const& size, long style,
                                               unsigned long text, wxString const& folder, int requiredMB)
    : m_text(text), m_folder(folder), m_requiredMB(requiredMB)
{
    Create(parent, id, title, pos, size, style);
    CreateControls();
}

// The folder and the size are passed in the order in which the text must take them. The UTF-8
// buffer is a temporary that lives until the whole expression ends, so its pointer stays valid
// during the formatting.
wxString CTmpFolderWarnDialog::MessageText(unsigned long text, wxString const& folder, int requiredMB)
{
    // The engine's formatting takes the conversions the language table gives the text.
    return vesk_MessageBoxText(
        wxString::FromUTF8(dvdEngineFormat(text, folder.utf8_str().data(), requiredMB)));
}

wxString CTmpFolderWarnDialog::Message() const
{
    return m_label->GetLabel();
}

void CTmpFolderWarnDialog::CreateControls()
{
    m_label =
        new wxStaticText(this, wxID_ANY, MessageText(m_text, m_folder, m_requiredMB), kLabelPos, kLabelSize);
    // The button with the "yes" id is labelled with the retry text, and the "no" one below with
    // the cancel text.
    m_yes =
        new wxButton(this, ID_TMPWARN_YES, DiscText(txt::kRetry), wxPoint(kYesLeft, kButtonTop), kButtonSize);
    m_no =
        new wxButton(this, ID_TMPWARN_NO, DiscText(txt::kCancel), wxPoint(kNoLeft, kButtonTop), kButtonSize);
    SetClientSize(kWidth, kHeight);
    Centre();
}

void CTmpFolderWarnDialog::OnYes(wxCommandEvent&)
{
    EndModal(TMPWARN_CHECK_AGAIN);
}

void CTmpFolderWarnDialog::OnNo(wxCommandEvent&)
{
    // Closing the window by its frame gives wxID_CANCEL instead, so a caller that tests only for
    // this value misses that case.
    EndModal(TMPWARN_GIVE_UP);
}
