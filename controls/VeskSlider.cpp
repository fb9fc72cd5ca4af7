/*
 * Shows a movable thumb and the marked ranges on a track, sized by its skin pictures. The
 * constructors load the pictures through Create, which also fixes the window size. After that the
 * thumb pixel m_nPos is the shared state: SetValue and OnMouseEvent write it, tell the parent
 * through PostRangeState and ask for a repaint, which reaches Render by way of OnPaint. A range
 * takes two calls in order: AddSelStartPos notes the start, then AddSelEndPos combines it with the
 * end and puts it in m_listSelRange.
 */
#include "VeskSlider.h"

#include "SkinImage.h"

#include "CusterEvent.h"
#include "Skin.h"

#include <wx/dcclient.h>

#include <algorithm>
#include <cstdint>

wxBEGIN_EVENT_TABLE(VeskSlider, wxWindow) EVT_PAINT(VeskSlider::OnPaint)
    EVT_MOUSE_EVENTS(VeskSlider::OnMouseEvent) wxEND_EVENT_TABLE()

        namespace
{

    constexpr int kValueScale = 10000; // SetValue's unit: ten-thousandths of the width

    wxString CurrentSkinFolder()
    {
        return g_skinInfo ? g_skinInfo->m_strSkinPath : wxString();
    }

    // A picture that failed to load is skipped, because wxDC must not be given an invalid bitmap.
    void DrawIfOk(wxDC & dc, wxBitmap const& bitmap, int x, int y, bool useMask)
    {
        if (bitmap.IsOk()) dc.DrawBitmap(bitmap, x, y, useMask);
    }

} // namespace

VeskSlider::VeskSlider(wxWindow* parent, int id, wxPoint const& pos, wxSize const& size)
    : wxWindow(parent, id, pos, size, 0, wxPanelNameStr)
{
    Create(CurrentSkinFolder(), size);
}

VeskSlider::VeskSlider(wxWindow* parent, int id, wxPoint const& pos, wxSize const& size,
                       wxString const& skinFolder)
    : wxWindow(parent, id, pos, size, 0, wxPanelNameStr)
{
    Create(skinFolder, size);
}

void VeskSlider::Create(wxString const& folder, wxSize const& size)
{
    m_thumb = LoadSkinBitmap(folder + "/sliderblock.png");
    m_track = LoadSkinBitmap(folder + "/sliderfore.png");
    m_beginMark = LoadSkinBitmap(folder + "/cut-begin.png");
    m_endMark = LoadSkinBitmap(folder + "/cut-end.png");
    m_spacer = LoadSkinBitmap(folder + "/snap.png");
    m_fill = LoadSkinBitmap(folder + "/sliderfore-y.png");
    m_pendingMark = LoadSkinBitmap(folder + "/cut-begin-x.png");

    int const beginW = SkinBitmapWidth(m_beginMark);
    int const natural = SkinBitmapWidth(m_track) + beginW + SkinBitmapWidth(m_endMark);
    int width = natural;
    // A negative width such as wxDefaultSize's -1, or one at or above the natural width, gives the
    // natural width: the slider can shrink but never stretches. With a 400 pixel track and 6 pixel
    // marks, natural is 412; asking for 300 cuts the track to 300 - 12 = 288.
    if (size.x >= 0 && size.x < natural) {
        width = size.x;
        int const cut = size.x - 2 * beginW;
        if (cut > 0 && m_track.IsOk())
            m_track = m_track.GetSubBitmap(wxRect(0, 0, cut, m_track.GetHeight()));
        else
            m_track = wxBitmap(); // no room for the track
    }
    // The height comes from the pictures alone; the caller's size.y is ignored.
    int const height = SkinBitmapHeight(m_thumb) + SkinBitmapHeight(m_beginMark) + SkinBitmapHeight(m_spacer);
    SetSize(width, height);
    m_nPos = beginW;
}

void VeskSlider::PostRangeState()
{
    vesk_PostCusterEvent(GetParent(), CUSTER_CLIP_RANGE_STATE,
                         m_bOpen && m_nPos > m_nPendingMarkPos ? 1 : -1);
}

void VeskSlider::SetValue(int value)
{
    int const width = Width();
    // The product is taken in 64 bits, since a large value times the width could overflow an int.
    // Value 5000 on 412 pixels gives 206.
    std::int64_t const pos = static_cast<std::int64_t>(value) * width / kValueScale;
    // std::clamp needs its lower bound not above the upper one, hence the max with 0.
    m_nPos = static_cast<int>(std::clamp<std::int64_t>(pos, 0, std::max(width, 0)));
    PostRangeState();
    Refresh(true);
}

void VeskSlider::AddSelStartPos(int start)
{
    m_nPendingStart = start;
    m_nPendingMarkPos = m_nPos;
    m_bOpen = true;
    Refresh(true);
}

void VeskSlider::AddSelEndPos(int endX, wxString label, int startTime, int endTime)
{
    // The pending start keeps its value here, so Render goes on drawing the pending mark; the next
    // AddSelStartPos replaces it.
    SelRangeListClose(m_listSelRange, SelRange{m_nPendingStart, endX, label, startTime, endTime});
    m_bOpen = false;
    Refresh(true);
}

void VeskSlider::DeleteList(bool all, int index)
{
    if (all) {
        m_listSelRange.clear();
        m_nPendingStart = 0;
        m_nPendingMarkPos = 0;
        m_bOpen = false;
    } else {
        if (index < 0) return;
        SelRangeListErase(m_listSelRange, index);
    }
    Refresh(true);
}

void VeskSlider::GetStartEndTime(int index, int* start, int* end, wxString& label)
{
    SelRange const* range = SelRangeListAt(m_listSelRange, index);
    if (!range) return;
    if (start) *start = range->startTime;
    if (end) *end = range->endTime;
    label = range->label;
}

void VeskSlider::Render(wxDC& dc)
{
    int const beginW = SkinBitmapWidth(m_beginMark);
    int const fillW = SkinBitmapWidth(m_fill);
    int const spacerH = SkinBitmapHeight(m_spacer);
    int const trackY = SkinBitmapHeight(m_thumb) / 4 + spacerH;
    int const markY = trackY + SkinBitmapHeight(m_track);

    DrawIfOk(dc, m_track, beginW, trackY, false);
    for (SelRange const& range : m_listSelRange) {
        if (fillW > 0 && m_fill.IsOk()) {
            // Whole tiles only: a 10 pixel range with a 4 pixel tile gets 2. A range whose end
            // lies before its start gives a negative count and no tiles.
            int const tiles = (range.endX - range.startX) / fillW;
            for (int i = 0; i < tiles; ++i)
                dc.DrawBitmap(m_fill, range.startX + beginW + i * fillW, trackY, false);
        }
        DrawIfOk(dc, m_beginMark, range.startX, markY, true);
        DrawIfOk(dc, m_endMark, range.endX + fillW, markY, true);
    }
    if (m_nPendingStart > 0) DrawIfOk(dc, m_pendingMark, m_nPendingMarkPos, markY, true);

    if (m_nPos == 0) m_nPos = beginW;
    int x = m_nPos;
    int const thumbW = SkinBitmapWidth(m_thumb);
    // Just the drawn x is pulled back, not m_nPos: at width 412 with a 12 pixel thumb, position
    // 405 is drawn at 400 and still reported as 405.
    if (Width() <= x + thumbW) x = Width() - thumbW;
    DrawIfOk(dc, m_thumb, x, spacerH, true);
}

void VeskSlider::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Render(dc);
}

void VeskSlider::OnMouseEvent(wxMouseEvent& event)
{
    if (event.LeftDown() || (event.Dragging() && event.ButtonIsDown(wxMOUSE_BTN_ANY))) {
        // The pointer may run past either end while a button is held: keep the thumb on the slider.
        int const width = Width();
        m_nPos = width > 0 ? std::clamp(event.GetX(), 0, width - 1) : 0;
        PostRangeState();
        vesk_PostCusterEvent(GetParent(), CUSTER_CLIP_SLIDER_DRAG, m_nPos);
        Refresh(true);
    } else if (event.LeftUp()) {
        // A dragged position is at least 0, so the parent can tell -1 from it.
        vesk_PostCusterEvent(GetParent(), CUSTER_CLIP_SLIDER_DRAG, -1);
    }
    event.Skip();
}
