/*
 * Runs a small modal dialog that holds a disc job until a recheck succeeds or the user gives up.
 * The dialog knows nothing of the job: it hands a cleared text block to a callback, which fills it
 * from the worker, and copies the texts into its labels. The callback's return value steers the
 * loop: 0 ends it with result 0, which RunWaitDialog reports as true, and 1 leaves the dialog open
 * with fresh texts. Cancelling ends the loop with -1, so it is reported as false.
 */
#include "WaitDlg.h"

#include "DiscTexts.h"
#include "ROZUderWorker.h"
#include "AButton.h"
#include "DialogSkin.h"
#include "DiscSkin.h"
#include "SkinFont.h"

#include <wx/dcbuffer.h>
#include <wx/stattext.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

constexpr char kSection[] = "PopUp";
constexpr char kAcceptedKinds[] = "DVD-R/RW, DVD+R/RW";
constexpr char kUnknown[] = "N/A";
constexpr int kTicksPerRetry = 16;
constexpr int kFirstFill = -1;
constexpr int kDefaultFontSize = 80; // points x 7

// These values index m_texts, the initial texts in CreateChildren and the rows of kTexts, so the
// three orders must stay the same. A new text needs a row in each place and a larger kTextCount.
enum TextIndex {
    kStatus,
    kNeedLabel,
    kNeedValue,
    kCurLabel,
    kCurValue,
    kSizeLabel,
    kSizeValue,
    kLeftLabel,
    kLeftValue,
    kWait
};

DialogSkin const kSkin(kSection);

int Skin(char const* key, int def)
{
    return kSkin.Int(key, def);
}

// One static text: its position keys, default position and text.
struct TextSpec {
    char const* keyX;
    char const* keyY;
    int x, y;
};
constexpr TextSpec kTexts[CWaitDlg::kTextCount] = {
    {"WaitDlgTextDiscInputX", "WaitDlgTextDiscInputY", 70, 20},
    {"WaitDlgTextDiscKindNeedNX", "WaitDlgTextDiscKindNeedNY", 70, 80},
    {"WaitDlgTextDiscKindNeedVX", "WaitDlgTextDiscKindNeedVY", 320, 80},
    {"WaitDlgTextDiscKindCurNX", "WaitDlgTextDiscKindCurNY", 70, 105},
    {"WaitDlgTextDiscKindCurVX", "WaitDlgTextDiscKindCurVY", 320, 105},
    {"WaitDlgTextSizeNeedNX", "WaitDlgTextSizeNeedNY", 70, 130},
    {"WaitDlgTextSizeNeedVX", "WaitDlgTextSizeNeedVY", 320, 130},
    {"WaitDlgTextSizeLeftNX", "WaitDlgTextSizeLeftNY", 70, 155},
    {"WaitDlgTextSizeLeftVX", "WaitDlgTextSizeLeftVY", 320, 155},
    {"WaitDlgTextWaitNX", "WaitDlgTextWaitNY", 70, 155},
};

// Fills one block field with UTF-8. A text longer than the field is cut to 255 bytes, so the
// terminating zero fits in.
void Put(char (&field)[kWaitTextBytes], wxString const& text)
{
    std::snprintf(field, sizeof field, "%s", static_cast<char const*>(text.utf8_str()));
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CWaitDlg, wxDialog)
    EVT_BUTTON(ID_WAITDLG_CANCEL, CWaitDlg::OnCancel)
    EVT_BUTTON(ID_WAITDLG_RETRY, CWaitDlg::OnRetry)
    EVT_TIMER(ID_WAITDLG_TIMER, CWaitDlg::OnTimer)
    EVT_PAINT(CWaitDlg::OnPaint)
    EVT_CHAR_HOOK(CWaitDlg::OnCharHook)
wxEND_EVENT_TABLE()
    // clang-format on

    CWaitDlg::CWaitDlg(wxWindow* parent, wxString& imagePath, wxFont& font, WaitDlgCallBackFn callback,
                       void* context, wxString sizeText)
    : wxDialog(parent, ID_WAITDLG, DiscDialogText(txt::kWaitTitle), wxDefaultPosition,
               wxSize(Skin("WaitDlgSizeW", 440), Skin("WaitDlgSizeH", 260)),
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU),
      m_timer(this, ID_WAITDLG_TIMER), m_imagePath(imagePath), m_sizeText(std::move(sizeText)),
      m_context(context), m_callback(callback)
{
    // wxAutoBufferedPaintDC in OnPaint requires this style. OnPaint then has to fill the whole
    // background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_background.LoadFile(m_imagePath, wxBITMAP_TYPE_PNG);
    DiscFixClientSize(this, wxSize(Skin("WaitDlgSizeW", 440), Skin("WaitDlgSizeH", 260)));
    CreateChildren();
    // The labels exist from CreateChildren on, so the font can be set no earlier.
    for (wxStaticText* text : m_texts)
        text->SetFont(font);
}

CWaitDlg::~CWaitDlg()
{
    m_timer.Stop();
}

void CWaitDlg::CreateChildren()
{
    wxString const initial[kTextCount] = {DiscDialogText(txt::kWaitChecking),
                                          DiscDialogText(txt::kWaitDiscNeeded),
                                          kAcceptedKinds,
                                          DiscDialogText(txt::kWaitDiscInDrive),
                                          kUnknown,
                                          DiscDialogText(txt::kWaitSpaceNeeded),
                                          m_sizeText,
                                          DiscDialogText(txt::kWaitSpaceLeft),
                                          kUnknown,
                                          DiscDialogText(txt::kWaitText)};
    for (int i = 0; i < kTextCount; ++i) {
        m_texts[i] =
            new wxStaticText(this, wxID_ANY, initial[i],
                             wxPoint(Skin(kTexts[i].keyX, kTexts[i].x), Skin(kTexts[i].keyY, kTexts[i].y)));
    }
    m_retry = MakeButton(ID_WAITDLG_RETRY, "WaitDlgRetryBtn", wxPoint(10, 190), wxSize(65, 20), "waitretry",
                         DiscText(txt::kRetry));
    m_cancel = MakeButton(ID_WAITDLG_CANCEL, "WaitDlgCancelBtn", wxPoint(360, 190), wxSize(65, 20),
                          "waitcancel", DiscText(txt::kWaitCancel));
    SetEscapeId(ID_WAITDLG_CANCEL);
    // The first fill goes through OnRetry too, marked by -1 so that the callback reads the
    // worker's state without checking the drive. It runs inside the constructor, before any modal
    // loop, and needs m_callback, m_context and all ten labels to be in place.
    wxCommandEvent first(wxEVT_BUTTON, ID_WAITDLG_RETRY);
    first.SetInt(kFirstFill);
    OnRetry(first);
    Centre(wxBOTH);
    Update();
}

AButton* CWaitDlg::MakeButton(int id, char const* keyStem, wxPoint defPos, wxSize defSize,
                              char const* pictures, wxString const& label)
{
    std::string const stem = keyStem;
    wxPoint const pos(Skin((stem + "X").c_str(), defPos.x), Skin((stem + "Y").c_str(), defPos.y));
    wxSize const size(Skin((stem + "W").c_str(), defSize.x), Skin((stem + "H").c_str(), defSize.y));
    auto* button = new AButton(this, id, pos, size, true, nullptr);
    DialogSkin::ShowStemButton(button, wxString("/") + pictures);
    button->SetLabel(label);
    wxSize const text = button->GetTextExtent(label);
    wxSize const face = button->GetSize();
    // Centres the label on the button: a 35 x 14 text on a 65 x 20 face starts at (15, 3).
    button->SetFontPos((face.x - text.x) / 2, (face.y - text.y) / 2);
    return button;
}

void CWaitDlg::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    // Escape is turned into the Cancel button's event, so it reaches OnCancel through the event
    // table like a click.
    wxCommandEvent cancel(wxEVT_BUTTON, ID_WAITDLG_CANCEL);
    cancel.SetEventObject(this);
    ProcessWindowEvent(cancel);
}

void CWaitDlg::OnCancel(wxCommandEvent& /*event*/)
{
    if (IsModal()) EndModal(-1);
}

void CWaitDlg::OnRetry(wxCommandEvent& event)
{
    if (!m_callback) return;
    WAITDLGCBACK block;
    std::memset(&block, 0, sizeof block);
    block.retry = event.GetInt() == kFirstFill ? 0 : 1;
    // On 0 the block is not read, so the callback may leave it partly filled. On 1 the five value
    // texts are replaced, and a field left empty clears its label.
    if (m_callback(m_context, &block) == 0) {
        if (IsModal()) EndModal(0);
        return;
    }
    m_texts[kNeedValue]->SetLabel(wxString::FromUTF8(block.needKinds));
    m_texts[kCurValue]->SetLabel(wxString::FromUTF8(block.curKind));
    m_texts[kSizeValue]->SetLabel(wxString::FromUTF8(block.sizeNeed));
    m_texts[kLeftValue]->SetLabel(wxString::FromUTF8(block.sizeLeft));
    m_texts[kStatus]->SetLabel(wxString::FromUTF8(block.status));
}

void CWaitDlg::OnPaint(wxPaintEvent& /*event*/)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    if (m_background.IsOk()) dc.DrawBitmap(m_background, 0, 0, true);
}

void CWaitDlg::OnTimer(wxTimerEvent& /*event*/)
{
    if (--m_ticks > 0) return;
    m_ticks = kTicksPerRetry - 1;
    wxCommandEvent retry(wxEVT_BUTTON, ID_WAITDLG_RETRY);
    retry.SetInt(0);
    OnRetry(retry);
}

int WaitDlgCallBack(void* context, WAITDLGCBACK* block)
{
    if (!block) return 1;
    Put(block->needKinds, kAcceptedKinds);
    Put(block->curKind, kUnknown);
    Put(block->sizeLeft, kUnknown);
    auto* pair = static_cast<WaitDlgContext*>(context);
    if (!pair || !pair->worker) return 1;
    CROZUderWorker& worker = *pair->worker;
    int result = 0;
    if (block->retry) {
        worker.m_retried = true;
        result = worker.RefreshDVDDstAsyn(true, false);
    }
    // The media is read after the recheck, so the text names the disc found now and not the one
    // before it.
    Put(block->curKind, DiscMediaName(worker.Media()));
    Put(block->sizeNeed, DiscSizeText(worker.m_bytesToBurn));
    // A refresh result of 1 closes the dialog. On a first fill the result stays 0, so that call
    // keeps the dialog open whatever disc is in the drive.
    if (result == 1) return 0;
    Put(block->sizeLeft, DiscSizeText(worker.FreeBytes()));
    Put(block->status, worker.StatusText());
    return 1;
}

bool RunWaitDialog(CROZUderWorker& worker, bool flag)
{
    wxString image = DialogSkin::Picture("/waitdlg.png");
    wxFont font = skin_Font(kSection, SkinFontKeys{"", kDefaultFontSize});
    // The dialog keeps a bare pointer to this context. Both live on this stack frame until the
    // modal loop has ended.
    WaitDlgContext context{&worker, flag};
    CWaitDlg dialog(dynamic_cast<wxWindow*>(worker.BoundWindow()), image, font, WaitDlgCallBack, &context,
                    DiscSizeText(worker.m_bytesToBurn));
    return dialog.ShowModal() == 0;
}
