// The burn-image dialog: burns an existing ISO image file, unchanged, to the disc in the
// worker's destination drive; the volume label is read from the image when the burn starts.
#pragma once

#include "BurnDialog.h"

enum {
    ID_BURNISO_CHOOSE = 10105,
    ID_BURNISO_START = 10106,
};

// The image chooser's filter: ".iso" in any case (the chooser's patterns are case-sensitive).
inline constexpr char kIsoFilter[] = "ISO files(*.iso)|*.[iI][sS][oO]";
// Shown when the image field names no readable file at the start (a fixed text).
inline constexpr char kIsoUnreadableText[] = "The image file cannot be read.";

class CBurnIsoDialog : public CBurnDialogBase
{
  public:
    // As CBurnToolDialog's, with the title text txt::kBurnImageTitle.
    CBurnIsoDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos, wxSize const& size,
                   long style, CROZUderWorker* worker);

    static Layout const kLayout;

  protected:
    void ChooseSource() override;
    bool CheckSource(wxString const& path, unsigned long long* bytes) override;
    std::string VolumeLabel(wxString const& path) override;
    bool SourceIsImage() const override { return true; }

  private:
    wxDECLARE_ABSTRACT_CLASS(CBurnIsoDialog);
};
