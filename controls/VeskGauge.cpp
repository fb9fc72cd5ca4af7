#include "VeskGauge.h"

#include <wx/dcbuffer.h>
#include <wx/gauge.h>
#include <wx/settings.h>

#include <algorithm>

namespace
{

constexpr int kPercentFontPoints = 9;
constexpr int kTextPixelsPerUnit = 5; // the text advances this far per unit of value
constexpr int kTextStartPixels = 5;   // the text's offset at value 0
constexpr int kTextRightStop = 35;    // the text stops this far short of the right end
constexpr int kTextTop = 1;           // the text's top, from the gauge's top
constexpr int kTextRightMargin = 3;   // the text never comes closer to the right end
constexpr int kBestWidth = 200;
constexpr double kCornerRadius = 2.0;
constexpr int kBarTopLightness = 135; // percent of the selection colour's lightness at the bar's top
constexpr int kBestHeight = 16;

} // namespace

wxBEGIN_EVENT_TABLE(VeskGauge, wxControl) EVT_PAINT(VeskGauge::OnPaint) wxEND_EVENT_TABLE()

    VeskGauge::VeskGauge(wxWindow* parent, int id, int range, wxPoint const& pos, wxSize const& size,
                         long style)
    : wxControl(parent, id, pos, size, (style & ~wxGA_VERTICAL) | wxBORDER_NONE, wxDefaultValidator,
                wxGaugeNameStr),
      m_nRange(std::max(range, 1))
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(wxFont(kPercentFontPoints, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    if (size != wxDefaultSize) SetInitialSize(size);
}

void VeskGauge::SetValue(int value)
{
    value = std::clamp(value, 0, m_nRange);
    if (value == m_nValue) return;
    m_nValue = value;
    Refresh(false);
}

void VeskGauge::SetRange(int range)
{
    m_nRange = std::max(range, 1);
    m_nValue = std::min(m_nValue, m_nRange);
    Refresh(false);
}

int VeskGauge::TextOffsetX(int value, int width)
{
    int const offset = kTextPixelsPerUnit * value + kTextStartPixels;
    return offset < width - kTextRightStop ? offset : width - kTextRightStop;
}

wxString VeskGauge::PercentText(int value)
{
    return wxString::Format("%u %%", static_cast<unsigned>(std::max(value, 0)));
}

void VeskGauge::Render(wxDC& dc)
{
    wxSize const size = GetClientSize();
    wxWindow* back = GetParent() ? GetParent() : this;
    dc.SetBackground(wxBrush(back->GetBackgroundColour()));
    dc.Clear();
    // The trough, then the filled part as a gradient of the selection colour.
    wxColour const highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.DrawRoundedRectangle(wxRect(size), kCornerRadius);
    int const filled = static_cast<int>(static_cast<long long>(size.x - 2) * m_nValue / m_nRange);
    if (filled > 0) {
        wxRect const bar(1, 1, filled, size.y - 2);
        dc.GradientFillLinear(bar, highlight.ChangeLightness(kBarTopLightness), highlight, wxSOUTH);
    }
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);
    wxString const text = PercentText(m_nValue);
    // Wider fonts than the skins were made for would run past the end: keep the text inside.
    int const x =
        std::min(TextOffsetX(m_nValue, size.x), size.x - kTextRightMargin - dc.GetTextExtent(text).x);
    dc.DrawText(text, std::max(x, 0), kTextTop);
}

void VeskGauge::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

wxSize VeskGauge::DoGetBestSize() const
{
    return wxSize(kBestWidth, kBestHeight);
}
