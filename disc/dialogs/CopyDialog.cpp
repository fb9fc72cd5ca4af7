/*
 * Builds the copy window from its skin section and paints the parts that are not controls. Create
 * makes the window and then runs Init_Contorl, which adds the gauges, buttons and text and starts
 * a one-second timer. Each tick invalidates only the picture's rectangle, and OnPaint then redraws
 * background, picture and captions. The picture, its position and the dialog's font are set once
 * in Init_Contorl and read by every paint.
 */
#include "CopyDialog.h"

#include "AButton.h"
#include "DialogSkin.h"
#include "DiscSkin.h"
#include "DiscTexts.h"
#include "VeskGauge.h"

#include <wx/dcbuffer.h>
#include <wx/stattext.h>

namespace
{

constexpr char kSection[] = "CopyDialog";
// 85 / 7 is about 12 points.
constexpr int kDefaultFontSize = 85; // points x 7
constexpr int kImageTickMs = 1000;
constexpr int kGaugeRange = 100;
DialogSkin const kSkin(kSection);

int Skin(char const* key, int def)
{
    return kSkin.Int(key, def);
}

} // namespace

wxIMPLEMENT_ABSTRACT_CLASS(CCopyDialog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CCopyDialog, wxDialog)
    EVT_PAINT(CCopyDialog::OnPaint)
    EVT_TIMER(ID_COPYDLG_TIMER, CCopyDialog::OnImageTime)
wxEND_EVENT_TABLE()
    // clang-format on

    CCopyDialog::CCopyDialog(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                             wxSize const& size, long style)
{
    // A constructor cannot return Create's result. When the window is not made, Init_Contorl does
    // not run and the control pointers stay null.
    Create(parent, id, title, pos, size, style);
}

CCopyDialog::~CCopyDialog()
{
    // Stopped first, so no tick is sent to a dialog that is being torn down.
    m_timer.Stop();
}

bool CCopyDialog::Create(wxWindow* parent, int id, wxString const& title, wxPoint const& pos,
                         wxSize const& size, long style)
{
    if (!wxDialog::Create(parent, id, title, pos, size, style)) return false;
    Init_Contorl();
    return true;
}

void CCopyDialog::Init_Contorl()
{
    // wxAutoBufferedPaintDC in OnPaint requires this style; it also stops the system from erasing
    // the background before each paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(DialogSkin::BodyColour());
    wxFont const font = kSkin.Font("CopyDialog_", kDefaultFontSize);
    wxFont const createFont = kSkin.Font("CopyDialog_Create", kDefaultFontSize);
    // OnPaint draws the captions with GetFont(), so this call sets their font as well.
    SetFont(font);
    m_animation.LoadFile(DialogSkin::Picture("/copynow.gif"), wxBITMAP_TYPE_GIF);
    // Both coordinates of the picture come from CopyImage_Left unless the skin has a top.
    int const imageLeft = Skin("CopyImage_Left", 0);
    // With CopyImage_Left 20 and no CopyImage_Top the picture goes to (20, 20).
    m_animationPos = wxPoint(imageLeft, Skin("CopyImage_Top", imageLeft));
    DiscFixClientSize(this, wxSize(Skin("CopyDialog_Width", 0), Skin("CopyDialog_Height", 0)));
    // The id must match the EVT_TIMER entry, or the ticks would not reach OnImageTime.
    m_timer.SetOwner(this, ID_COPYDLG_TIMER);
    m_timer.Start(kImageTickMs);

    wxRect r = kSkin.Rect("Gauage1");
    m_gauge1 = new VeskGauge(this, wxID_ANY, kGaugeRange, r.GetPosition(), r.GetSize(), wxGA_HORIZONTAL);
    r = kSkin.Rect("Gauage2");
    m_gauge2 = new VeskGauge(this, wxID_ANY, kGaugeRange, r.GetPosition(), r.GetSize(), wxGA_HORIZONTAL);

    // One picture serves all four states of both buttons, so their look does not change on hover
    // or press.
    wxString const picture = DialogSkin::Picture("/editvideo.png");
    r = kSkin.Rect("Button_NextDisk");
    m_nextDisc = new AButton(this, ID_COPYDLG_NEXTDISC, r.GetPosition(), r.GetSize(), true, nullptr);
    DialogSkin::ShowButton(m_nextDisc, picture, picture, picture, picture);
    m_nextDisc->SetFont(font);
    m_nextDisc->SetLabel(DiscText(txt::kCopyNextDisc));
    m_nextDisc->SetFontPos(Skin("ButtonText_NextDisk_Left", 0), Skin("ButtonText_NextDisk_Top", 0));

    r = kSkin.Rect("Button_Finish");
    m_finish = new AButton(this, ID_COPYDLG_FINISH, r.GetPosition(), r.GetSize(), true, nullptr);
    DialogSkin::ShowButton(m_finish, picture, picture, picture, picture);
    m_finish->SetFont(font);
    m_finish->SetLabel(DiscText(txt::kFinish));
    // Both coordinates of the label come from ButtonText_Finish_Left unless the skin has a top.
    int const labelLeft = Skin("ButtonText_Finish_Left", 0);
    // As with the picture, a left of 30 and no top puts the label at (30, 30).
    m_finish->SetFontPos(labelLeft, Skin("ButtonText_Finish_Top", labelLeft));

    r = kSkin.Rect("CreateText");
    m_creating = new wxStaticText(this, wxID_ANY, DiscText(txt::kCopyWorking), r.GetPosition(), r.GetSize());
    m_creating->SetFont(createFont);
}

wxRect CCopyDialog::AnimationRect() const
{
    if (!m_animation.IsOk()) return wxRect();
    return wxRect(m_animationPos, m_animation.GetSize());
}

void CCopyDialog::OnPaint(wxPaintEvent& /*event*/)
{
    // Everything is drawn into a buffer and copied to the screen when dc goes out of scope, so the
    // Clear below is not seen as a flash.
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    if (m_animation.IsOk()) dc.DrawBitmap(m_animation, m_animationPos, true);
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    struct Caption {
        unsigned long text;
        char const* left;
        char const* top;
    };
    // These captions are painted, not child windows, so a changed text or position shows only
    // after a repaint. A key missing from the skin puts its coordinate at 0.
    for (Caption const c : {Caption{txt::kCopyElapsed, "ELAPSEDTIME_Left", "ELAPSEDTIME_Top"},
                            Caption{txt::kCopyReading, "Gauage1Text_Left", "Gauage1Text_Top"},
                            Caption{txt::kCopyWriting, "Gauage2Text_Left", "Gauage2Text_Top"}})
        dc.DrawText(DiscText(c.text), Skin(c.left, 0), Skin(c.top, 0));
}

void CCopyDialog::OnImageTime(wxTimerEvent& /*event*/)
{
    // False skips the background erase, because OnPaint clears the area itself.
    if (m_animation.IsOk()) RefreshRect(AnimationRect(), false);
}
