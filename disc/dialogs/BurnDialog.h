// What the burn-folder and burn-image dialogs share: the layout from their skin section, the
// size and free-space texts, the start of the burn on the disc-job worker, its progress and
// elapsed time, and the stop question. Each opening burns at most once: success, failure, a stop
// or a given-up disc wait end the modal loop with wxID_CANCEL, and the opener destroys the
// dialog. GUI thread only; the burn thread reaches the dialog through the bound window (the main
// window), which hands the burn's progress and failure on.
#pragma once

#include "ForceClose.h"

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/stopwatch.h>

#include <cstdint>
#include <string>

class AButton;
class CROZUderWorker;
class VeskGauge;
class wxButton;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;

// Shown when the burn thread reports a failure (a fixed text, not a language text).
inline constexpr char kBurnFailedText[] = "burn failed!";

class CBurnDialogBase : public wxDialog, public CForceClosable
{
  public:
    // The skin names, ids and captions of one of the two dialogs. A null label caption means the
    // dialog has no label field (the image carries its own).
    struct Layout {
        char const* section;
        int chooseId, startId;
        unsigned long sourceCaptionText, sizeCaptionText;
        char const* gauge;
        char const* chooseButton;
        char const* sourceCaption;
        char const* sizeText;
        char const* freeText;
        char const* elapsedText;
        char const* sourceField;
        char const* labelCaption;
        char const* labelField;
        char const* driveCaption;
        char const* startButton;
        char const* driveBox;
    };

    ~CBurnDialogBase() override;

    // Fills the drive box with the writers' display names and the free text from the worker's
    // destination disc; the box shows that drive, or, when the worker has none of them, the first,
    // which then becomes the worker's destination (not during a burn). An empty list changes
    // nothing.
    void SetCdromValues(wxArrayString const& drives) override;
    // The burn's percent, 0 to 100; 100 reports success and closes the dialog.
    void SetProgressValue(int percent) override;
    // Reports a failed burn and closes the dialog.
    void OnFailed() override;
    // Asked when the main window closes: 1 when it may close (no burn, or the user stopped it),
    // 0 when it must stay open.
    int ForceClose() override;
    void StopJob() override;

    // bytes / 2^30; a non-zero count below 0.01 gives 0.01, 0 gives 0.
    static double CalcGByteSize(unsigned long long bytes);
    // caption followed by the size's figure written "%4.2fGB".
    static wxString SizeText(wxString const& caption, unsigned long long bytes);
    // Whole seconds written "%02d:%02d:%02d", the hours not wrapped.
    static wxString ElapsedTime(long seconds);

    bool IsBurning() const { return m_bBurning; }
    VeskGauge* Gauge() const { return m_pGauge; }
    AButton* ChooseButton() const { return m_pChooseButton; }
    wxButton* StartButton() const { return m_pStartButton; }
    wxTextCtrl* SourceField() const { return m_pSourceField; }
    wxTextCtrl* LabelField() const { return m_pLabelField; }
    wxComboBox* DriveBox() const { return m_pDriveBox; }
    wxStaticText* SizeLabel() const { return m_pSizeText; }
    wxStaticText* FreeLabel() const { return m_pFreeText; }
    wxStaticText* ElapsedLabel() const { return m_pElapsedText; }
    // The volume label of the last burn started (UTF-8).
    std::string const& BurnLabel() const { return m_burnLabel; }
    Layout const& GetLayout() const { return m_layout; }

  protected:
    CBurnDialogBase(Layout const& layout, CROZUderWorker* worker);
    // Makes the dialog window (window name "dialog") and its controls; false when the window
    // cannot be made.
    bool Create(wxWindow* parent, int id, wxString const& title, wxPoint const& pos, wxSize const& size,
                long style);
    void Init_Contorl();

    void OnOpenTmp(wxCommandEvent& event);
    void OnBurn(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnCloseEvent(wxCloseEvent& event);
    void OnPaint(wxPaintEvent& event);

    // Shows the chooser (again, as the dialog's rules say); an accepted source goes through
    // AcceptSource. Nothing changes when the user cancels.
    virtual void ChooseSource() = 0;
    // The source as the field now holds it, checked and measured again before the burn: false,
    // after telling the user, when it cannot be burned.
    virtual bool CheckSource(wxString const& path, unsigned long long* bytes) = 0;
    // The volume label of the burn (UTF-8).
    virtual std::string VolumeLabel(wxString const& path) = 0;
    virtual bool SourceIsImage() const = 0;

    // Puts the path in the source field, shows and stores its size and enables the start.
    void AcceptSource(wxString const& path, unsigned long long bytes);
    // Ends the modal loop with wxID_CANCEL (hides the dialog when it is not modal).
    void Finish();

    CROZUderWorker* m_pWorker; // owned by the opener

  private:
    void ShowSize(unsigned long long bytes);

    Layout m_layout;
    AButton* m_pChooseButton = nullptr;
    wxButton* m_pStartButton = nullptr;
    wxTextCtrl* m_pSourceField = nullptr;
    wxTextCtrl* m_pLabelField = nullptr;
    wxComboBox* m_pDriveBox = nullptr;
    VeskGauge* m_pGauge = nullptr;
    wxStaticText* m_pSourceCaption = nullptr;
    wxStaticText* m_pLabelCaption = nullptr;
    wxStaticText* m_pDriveCaption = nullptr;
    wxStaticText* m_pSizeText = nullptr;
    wxStaticText* m_pFreeText = nullptr;
    wxStaticText* m_pElapsedText = nullptr;
    bool m_bBurning = false;
    wxStopWatch m_stopWatch;
    std::string m_burnLabel;

    wxDECLARE_EVENT_TABLE();
};
