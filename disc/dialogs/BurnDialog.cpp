/*
 * Takes a source and a drive from the user, runs the burn through the worker and shows its
 * progress. Create builds the controls from the layout's ids and skin names; AcceptSource then
 * unlocks the start button, and OnBurn checks the source, has the disc checked and starts the job.
 * Progress and failure come back through SetProgressValue and OnFailed, which both end in Finish.
 * m_bBurning is true from a successful start to the end of the job and decides whether closing
 * first asks to stop it.
 */
#include "BurnDialog.h"

#include "AButton.h"
#include "AppInfo.h"
#include "DialogSkin.h"
#include "DiscTexts.h"
#include "MessageBox.h"
#include "ROZUderWorker.h"
#include "SkinFont.h"
#include "VeskGauge.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

constexpr int kStartButtonHeight = 20; // whatever the skin holds
constexpr int kDefaultFontSize = 85;
constexpr int kGaugeRange = 100;
constexpr int kDonePercent = 100;
constexpr int kSecondsPerHour = 3600, kSecondsPerMinute = 60;
constexpr char kQuestionCaption[] = "message";
constexpr char kInitialField[] = " "; // what the source and label fields hold at first

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CBurnDialogBase, wxDialog)
    EVT_PAINT(CBurnDialogBase::OnPaint)
    EVT_CLOSE(CBurnDialogBase::OnCloseEvent)
    EVT_BUTTON(wxID_CANCEL, CBurnDialogBase::OnCancel) // Escape: the stop question too
wxEND_EVENT_TABLE()
    // clang-format on

    CBurnDialogBase::CBurnDialogBase(Layout const& layout, CROZUderWorker* worker)
    : m_pWorker(worker), m_layout(layout)
{
    m_stopWatch.Start();
}

CBurnDialogBase::~CBurnDialogBase() = default; // the controls go with the window

bool CBurnDialogBase::Create(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                             wxSize const& size, long style)
{
    if (!wxDialog::Create(parent, id, title, pos, size, style, "dialog")) return false;
    Init_Contorl();
    // Bound at run time because these ids come from the layout and cannot stand in the static
    // event table.
    Bind(wxEVT_BUTTON, &CBurnDialogBase::OnBurn, this, m_layout.startId);
    Bind(wxEVT_BUTTON, &CBurnDialogBase::OnOpenTmp, this, m_layout.chooseId);
    return true;
}

void CBurnDialogBase::Init_Contorl()
{
    wxString const section = m_layout.section;
    // The lambdas below refer to this skin and section, so both must outlive them; they are used
    // only within this method.
    DialogSkin const skin(section);
    auto pos = [&](char const* stem) { return skin.Position(stem); };
    auto size = [&](char const* stem) { return skin.Rect(stem).GetSize(); };
    auto text = [&](char const* stem, wxString const& label) {
        return new wxStaticText(this, wxID_ANY, label, pos(stem), size(stem));
    };

    // The skin's positions are those of the content area, whatever the window manager adds.
    SetClientSize(wxSize(skin.Int(section + "_Width"), skin.Int(section + "_Height")));
    Centre(wxBOTH);
    SetBackgroundColour(DialogSkin::BodyColour());
    wxFont const font = skin_Font(section, SkinFontKeys{section + "_", kDefaultFontSize});

    m_pGauge = new VeskGauge(this, wxID_ANY, kGaugeRange, pos(m_layout.gauge), size(m_layout.gauge),
                             wxGA_HORIZONTAL);
    m_pGauge->SetValue(0);
    m_pChooseButton = new AButton(this, m_layout.chooseId, pos(m_layout.chooseButton),
                                  size(m_layout.chooseButton), true, nullptr);
    DialogSkin::ShowStemButton(m_pChooseButton, "/chgdir");
    m_pSourceCaption = text(m_layout.sourceCaption, DiscText(m_layout.sourceCaptionText));
    m_pSizeText = text(m_layout.sizeText, SizeText(DiscText(m_layout.sizeCaptionText), 0));
    m_pFreeText = text(m_layout.freeText, SizeText(DiscText(txt::kBurnFree), 0));
    m_pElapsedText = text(m_layout.elapsedText, DiscText(txt::kBurnElapsed));
    m_pSourceField =
        new wxTextCtrl(this, wxID_ANY, kInitialField, pos(m_layout.sourceField), size(m_layout.sourceField));
    // Without a label caption in the layout neither label control is made, which is why the loops
    // over the controls test for null.
    if (m_layout.labelCaption) {
        m_pLabelCaption = text(m_layout.labelCaption, DiscText(txt::kBurnLabelCaption));
        m_pLabelField = new wxTextCtrl(this, wxID_ANY, kInitialField, pos(m_layout.labelField),
                                       size(m_layout.labelField));
    }
    m_pDriveCaption = text(m_layout.driveCaption, DiscText(txt::kBurnDriveCaption));
    m_pStartButton =
        new wxButton(this, m_layout.startId, DiscText(txt::kStartButton), pos(m_layout.startButton),
                     wxSize(size(m_layout.startButton).x, kStartButtonHeight));
    // Stays disabled until AcceptSource has a source to burn.
    m_pStartButton->Enable(false);
    // One blank entry fills the box until SetCdromValues brings the drives.
    wxString const empty[] = {wxString()};
    m_pDriveBox = new wxComboBox(this, wxID_ANY, "", pos(m_layout.driveBox), size(m_layout.driveBox), 1,
                                 empty, wxCB_DROPDOWN | wxCB_READONLY);

    for (wxStaticText* t :
         {m_pSourceCaption, m_pSizeText, m_pFreeText, m_pElapsedText, m_pLabelCaption, m_pDriveCaption})
        if (t) t->SetFont(font);
}

double CBurnDialogBase::CalcGByteSize(unsigned long long bytes)
{
    return DiscGByteSize(bytes);
}

wxString CBurnDialogBase::SizeText(wxString const& caption, unsigned long long bytes)
{
    // 8,500,000,000 bytes give 7.92 after the caption, and 0 bytes give 0.00.
    return caption + wxString::Format("%4.2fGB", CalcGByteSize(bytes));
}

wxString CBurnDialogBase::ElapsedTime(long seconds)
{
    // 3725 seconds give "01:02:05": 3725 / 3600 is 1, 62 % 60 is 2 and 3725 % 60 is 5. From 100
    // hours on the first part simply grows wider.
    return wxString::Format("%02ld:%02ld:%02ld", seconds / kSecondsPerHour,
                            seconds / kSecondsPerMinute % kSecondsPerMinute, seconds % kSecondsPerMinute);
}

void CBurnDialogBase::ShowSize(unsigned long long bytes)
{
    m_pSizeText->SetLabel(SizeText(DiscText(m_layout.sizeCaptionText), bytes));
}

void CBurnDialogBase::AcceptSource(wxString const& path, unsigned long long bytes)
{
    m_pSourceField->SetValue(path);
    m_pSourceField->SetInsertionPointEnd(); // the end of a long path is its name
    // Gives the worker the size at once; OnBurn replaces it with a new measurement.
    m_pWorker->m_bytesToBurn = bytes;
    ShowSize(bytes);
    m_pStartButton->Enable(true);
}

void CBurnDialogBase::OnOpenTmp(wxCommandEvent&)
{
    ChooseSource();
}

void CBurnDialogBase::OnBurn(wxCommandEvent&)
{
    // Guards against a second start while a job runs, whatever state the button is in.
    if (m_bBurning) return;
    wxString const path = m_pSourceField->GetValue();
    // The field may have been edited since the choice: check and measure what it holds now.
    unsigned long long bytes = 0;
    // A refused source leaves the dialog open and the worker's job unchanged.
    if (!CheckSource(path, &bytes)) return;
    // Must be set before the disc check, which compares this size with the free bytes of the disc.
    m_pWorker->m_bytesToBurn = bytes;
    ShowSize(bytes);
    m_burnLabel = VolumeLabel(path);
    m_pWorker->m_source = std::string(path.fn_str());
    m_pWorker->m_sourceIsImage = SourceIsImage();

    // The wait dialog opens only when the first check does not accept the disc. In waiting mode an
    // empty drive gives 0 without a question, so the user is led straight to the wait; cancelling
    // it closes this dialog without a burn.
    if (m_pWorker->RefreshDVDDstAsyn(true, true) != 1 && !m_pWorker->CreateWaitDialog(true)) {
        Finish();
        return;
    }
    if (!m_pWorker->StartBurnProcess(m_burnLabel.c_str())) {
        // No thread runs at this point and m_bBurning is still false, so only the message and the
        // closing remain.
        OnFailed();
        return;
    }
    m_bBurning = true;
    // Restarts the count from 0, so the time spent on choosing and on waiting for a disc is left
    // out.
    m_stopWatch.Start(0);
    // The inputs are locked for the whole job and not enabled again here, as every end of the job
    // closes the dialog.
    for (wxWindow* control : {static_cast<wxWindow*>(m_pStartButton), static_cast<wxWindow*>(m_pSourceField),
                              static_cast<wxWindow*>(m_pLabelField), static_cast<wxWindow*>(m_pDriveBox)})
        if (control) control->Enable(false);
    m_pChooseButton->Enable(false);
}

void CBurnDialogBase::SetProgressValue(int percent)
{
    m_pGauge->SetValue(percent);
    bool const done = percent == kDonePercent;
    // The elapsed time stops when the success arrives, not when the message is read.
    if (done) m_stopWatch.Pause();
    // The stop watch counts milliseconds. It is read after the pause, so the label keeps the final
    // time while the message is open.
    m_pElapsedText->SetLabel(DiscText(txt::kBurnElapsed) + ElapsedTime(m_stopWatch.Time() / 1000));
    if (!done) return;
    // Cleared before the message, whose modal loop still handles events: closing the dialog then
    // must not ask to stop a finished job.
    m_bBurning = false;
    CMessageBox(nullptr, DiscText(txt::kBurnDone), APP_PRODUCT_TITLE, wxOK).ShowModal();
    Finish();
}

void CBurnDialogBase::OnFailed()
{
    m_bBurning = false;
    // The worker's reason, when there is one, goes on a second line under the general text.
    wxString const reason = m_pWorker->FailureReason();
    CMessageBox(nullptr,
                reason.empty() ? wxString(kBurnFailedText) : wxString(kBurnFailedText) + "\n" + reason,
                APP_PRODUCT_TITLE, wxOK)
        .ShowModal();
    Finish();
}

void CBurnDialogBase::OnCancel(wxCommandEvent&)
{
    // The event is not skipped, so the standard cancel handling of wxDialog does not close the
    // window when the user chooses to go on burning.
    if (ForceClose()) Finish();
}

void CBurnDialogBase::OnCloseEvent(wxCloseEvent&)
{
    // Closing the window takes the same path as Escape. The close event is neither skipped nor
    // answered with Destroy, so the window object lives on after Finish.
    wxCommandEvent event;
    OnCancel(event);
}

void CBurnDialogBase::OnPaint(wxPaintEvent&)
{
    // A paint handler must create a wxPaintDC even when it draws nothing; otherwise the area stays
    // invalid and some platforms send paint events without end.
    wxPaintDC dc(this);
}

int CBurnDialogBase::ForceClose()
{
    if (!m_bBurning) return 1;
    // The job goes on while the question is open; only a yes stops it. 0 tells the caller to keep
    // the dialog.
    if (vesk_ShowMessageBox(this, DiscText(txt::kAskStopBurn), kQuestionCaption, wxYES_NO) != wxID_YES)
        return 0;
    // Returns after the burn thread has ended, so the dialog does not close over a running job.
    m_pWorker->EndBurnProcess();
    return 1;
}

void CBurnDialogBase::StopJob()
{
    // Stops without asking, unlike ForceClose.
    if (m_bBurning) m_pWorker->EndBurnProcess();
}

void CBurnDialogBase::SetCdromValues(wxArrayString const& drives)
{
    // An empty list leaves the box and the shown free size as they were.
    if (drives.empty()) return;
    m_pDriveBox->Clear();
    m_pDriveBox->Append(drives);
    // The box shows the drive the burn goes to: the worker's, or, where the worker has none of
    // these (the dialog came before the first drive list), the first one, chosen in the worker.
    int const chosen = m_pDriveBox->FindString(wxString::FromUTF8(m_pWorker->DriveName()), true);
    // During a burn the worker's destination is left alone, even if its drive is missing from the
    // new list.
    if (chosen == wxNOT_FOUND && !m_bBurning) m_pWorker->SetDstInfo(kChooseDrive, drives[0].utf8_str());
    m_pDriveBox->SetSelection(chosen == wxNOT_FOUND ? 0 : chosen);
    // Read after the possible SetDstInfo above, so it belongs to the drive now shown.
    m_pFreeText->SetLabel(SizeText(DiscText(txt::kBurnFree), m_pWorker->FreeBytes()));
}

void CBurnDialogBase::Finish()
{
    // EndModal is valid only for a dialog shown with ShowModal; one shown otherwise is hidden. The
    // code is wxID_CANCEL after a success too, so callers cannot tell the outcome from it.
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}
