// Items, sub-items and columns of the icon list: their data, measuring, placing and drawing.
#include "VeskListPrivate.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include <algorithm>

namespace QUORVANE
{

namespace
{

constexpr int kDefaultColumnWidth = 80; // a negative column width becomes this
constexpr int kMinColumnWidth = 10;
// CalculateSize adds these margins to the stored icon and label sizes, and SetPosition shifts by
// them again, so a change here moves both the measured cell and everything placed in it.
constexpr int kIconMargin = 4;  // around an icon in the icon modes, each side
constexpr int kLabelMargin = 2; // around a label, each side

} // namespace

// Returns the text unchanged when it fits, else its longest start with "...", then the first
// character with fewer dots, and at last the first character alone. A text of one character comes
// back even if it is wider than the width. Widths are measured with the font selected in the dc,
// so the caller sets that first.
wxString FitText(wxDC& dc, wxString const& text, int width)
{
    auto fits = [&](wxString const& shown) { return dc.GetTextExtent(shown).x <= width; };
    if (text.length() <= 1 || fits(text)) return text;
    wxString const ellipsis = "...";
    // The longest start that fits with the whole ellipsis: the widths grow with the length, so a
    // halving search measures a long text only a few times.
    size_t low = 1, high = text.length() - 1;
    // With 10 characters the search runs over 1 to 9 and tries 5 first: a fit raises low to 5, a
    // miss lowers high to 4. The middle is rounded up because low = mid would otherwise repeat
    // forever once high is low + 1.
    while (low < high) {
        size_t const mid = (low + high + 1) / 2;
        if (fits(text.Left(mid) + ellipsis))
            low = mid;
        else
            high = mid - 1;
    }
    // The search can end at low = 1 without having measured that length, so the result is tested
    // once more.
    if (fits(text.Left(low) + ellipsis)) return text.Left(low) + ellipsis;
    for (size_t dots = ellipsis.length() - 1; dots > 0; --dots)
        if (fits(text.Left(1) + ellipsis.Left(dots))) return text.Left(1) + ellipsis.Left(dots);
    return text.Left(1);
}

// --- wxListItemData ---

wxListItemData::wxListItemData(wxListItemData const& other)
    : m_image(other.m_image), m_data(other.m_data),
      m_rect(other.m_rect ? new wxRect(*other.m_rect) : nullptr),
      m_attr(other.m_attr ? new wxListItemAttr(*other.m_attr) : nullptr), m_text(other.m_text)
{
}

// The full copy, with its own rectangle and attributes, is made before anything here changes. The
// old values leave with the copy when it goes out of scope.
wxListItemData& wxListItemData::operator=(wxListItemData const& other)
{
    if (this != &other) {
        wxListItemData copy(other);
        std::swap(m_image, copy.m_image);
        std::swap(m_data, copy.m_data);
        std::swap(m_rect, copy.m_rect);
        std::swap(m_attr, copy.m_attr);
        std::swap(m_text, copy.m_text);
    }
    return *this;
}

// Creates the attributes on first use. A null m_attr means that the item has no colours or font of
// its own, so code that merely reads should not come through here.
wxListItemAttr& wxListItemData::Attr()
{
    if (!m_attr) m_attr.reset(new wxListItemAttr);
    return *m_attr;
}

// Takes over the text, image and data that the mask names and leaves the others as they were.
// Attributes do not depend on the mask: if the info has them, they replace the item's own as a
// whole. The state is not stored here.
void wxListItemData::SetItem(wxListItem const& info)
{
    long const mask = info.GetMask();
    if (mask & wxLIST_MASK_TEXT) m_text = info.GetText();
    if (mask & wxLIST_MASK_IMAGE) m_image = info.GetImage();
    if (mask & wxLIST_MASK_DATA) m_data = static_cast<long>(info.GetData());
    if (info.HasAttributes()) {
        wxListItemAttr const* attr = info.GetAttributes();
        Attr() = *attr;
    }
    if (m_rect) {
        m_rect->x = m_rect->y = m_rect->height = 0;
        m_rect->width = info.GetWidth();
    }
}

// An empty mask asks for text, image and data together, which is what SendNotify relies on.
// Colours and font are passed on one by one where they are set, so the others in info stay
// untouched.
void wxListItemData::GetItem(wxListItem& info) const
{
    long mask = info.GetMask();
    if (!mask) mask = wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE | wxLIST_MASK_DATA;
    if (mask & wxLIST_MASK_TEXT) info.SetText(m_text);
    if (mask & wxLIST_MASK_IMAGE) info.SetImage(m_image);
    if (mask & wxLIST_MASK_DATA) info.SetData(m_data);
    if (m_attr) {
        if (m_attr->HasTextColour()) info.SetTextColour(m_attr->GetTextColour());
        if (m_attr->HasBackgroundColour()) info.SetBackgroundColour(m_attr->GetBackgroundColour());
        if (m_attr->HasFont()) info.SetFont(m_attr->GetFont());
    }
}

// --- wxListLineData ---

wxListLineData::wxListLineData(wxListMainWindow* owner, size_t columns) : m_owner(owner)
{
    // A report line has at least one cell, so m_items[0] exists even before the first column. In
    // the other modes a line is one item plus a geometry record. A null m_gi marks a report line,
    // and measuring, placing and Draw return at once on it.
    bool const report = owner->InReportView();
    if (!report) m_gi.reset(new GeometryInfo);
    size_t const count = report ? std::max<size_t>(columns, 1) : 1;
    for (size_t i = 0; i < count; ++i)
        m_items.emplace_back(!report);
}

long wxListLineData::GetMode() const
{
    return m_owner->GetMode();
}

// A column out of range is ignored, as in the other cell accessors below: reading then gives an
// untouched info, an empty text or image -1.
void wxListLineData::SetItem(int col, wxListItem const& info)
{
    if (col >= 0 && static_cast<size_t>(col) < m_items.size()) m_items[col].SetItem(info);
}

void wxListLineData::GetItem(int col, wxListItem& info) const
{
    if (col >= 0 && static_cast<size_t>(col) < m_items.size()) m_items[col].GetItem(info);
}

wxString wxListLineData::GetText(int col) const
{
    return col >= 0 && static_cast<size_t>(col) < m_items.size() ? m_items[col].m_text : wxString();
}

void wxListLineData::SetText(int col, wxString const& text)
{
    if (col >= 0 && static_cast<size_t>(col) < m_items.size()) m_items[col].m_text = text;
}

int wxListLineData::GetImage(int col) const
{
    return col >= 0 && static_cast<size_t>(col) < m_items.size() ? m_items[col].m_image : -1;
}

void wxListLineData::SetImage(int col, int image)
{
    if (col >= 0 && static_cast<size_t>(col) < m_items.size()) m_items[col].m_image = image;
}

// Tells whether the state really changed, so that a caller can leave out a needless repaint.
bool wxListLineData::Highlight(bool on)
{
    if (on == m_highlighted) return false;
    m_highlighted = on;
    return true;
}

// Widens the cell and centres label, icon and highlight in it; the y values stay. It starts from
// m_rectAll.x, so SetPosition must have run before. With the cell at x 2, a width of 100 and a
// label 40 wide, the label moves to 2 + 30 = 32.
void wxListLineData::GeometryInfo::ExtendWidth(int w)
{
    m_rectAll.width = w;
    m_rectLabel.x = m_rectAll.x + (w - m_rectLabel.width) / 2;
    m_rectIcon.x = m_rectAll.x + (w - m_rectIcon.width) / 2;
    m_rectHighlight.x = m_rectAll.x + (w - m_rectHighlight.width) / 2;
}

// Works out sizes, which SetPosition then needs to place the parts. The text is measured with
// whatever font the caller selected in dc.
void wxListLineData::CalculateSize(wxDC* dc, int spacing)
{
    if (!m_gi) return;
    wxListItemData const& item = m_items[0];
    GeometryInfo& gi = *m_gi;
    switch (GetMode()) {
    case wxLC_ICON:
    case wxLC_SMALL_ICON: {
        gi.m_rectAll.width = spacing;
        wxCoord lw = 0, lh = 0;
        wxString const text = item.m_text;
        if (text.empty()) {
            gi.m_rectLabel.width = gi.m_rectLabel.height = 0;
            gi.m_label.clear();
        } else {
            dc->GetTextExtent(text, &lw, &lh);
            lw += 2 * kLabelMargin;
            lh += 2 * kLabelMargin;
            gi.m_rectAll.height = spacing;
            // The label is cut to the spacing. With a spacing of 40 and a text 60 wide, lw is 64,
            // the label rectangle becomes 40 and the text is fitted into 36.
            gi.m_rectLabel.width = std::min(lw, spacing);
            gi.m_rectLabel.height = lh;
            gi.m_label = FitText(*dc, text, gi.m_rectLabel.width - 2 * kLabelMargin);
        }
        if (item.HasImage()) {
            int w = 0, h = 0;
            m_owner->GetImageSize(item.m_image, w, h);
            gi.m_rectIcon.width = w + 2 * kIconMargin;
            gi.m_rectIcon.height = h + 2 * kIconMargin;
            if (gi.m_rectIcon.width > gi.m_rectAll.width) gi.m_rectAll.width = gi.m_rectIcon.width;
            // The height grows when icon and label do not fit together. For a spacing of 40, a 32
            // pixel icon and a 16 pixel text, 40 + 20 exceeds 36, so the cell becomes 64 high.
            // Without text lh is 0.
            if (gi.m_rectIcon.height + lh > gi.m_rectAll.height - kIconMargin)
                gi.m_rectAll.height = gi.m_rectIcon.height + lh + kIconMargin;
        }
        if (item.HasText())
            gi.m_rectHighlight.SetSize(gi.m_rectLabel.GetSize());
        else
            gi.m_rectHighlight.SetSize(gi.m_rectIcon.GetSize());
        break;
    }
    case wxLC_LIST: {
        wxCoord lw = 0, lh = 0;
        // In list mode the text is not shortened: the cell takes the width of the measured text,
        // and the image's width is added below.
        dc->GetTextExtent(item.GetTextForMeasuring(), &lw, &lh);
        lw += 2 * kLabelMargin;
        lh += 2 * kLabelMargin;
        gi.m_rectAll.width = gi.m_rectLabel.width = lw;
        gi.m_rectAll.height = gi.m_rectLabel.height = lh;
        gi.m_label = item.m_text;
        if (item.HasImage()) {
            int w = 0, h = 0;
            m_owner->GetImageSize(item.m_image, w, h);
            gi.m_rectIcon.width = w;
            gi.m_rectIcon.height = h;
            gi.m_rectAll.width += w + 2 * kLabelMargin;
            if (h > gi.m_rectAll.height) gi.m_rectAll.height = h;
        }
        gi.m_rectHighlight.SetSize(gi.m_rectAll.GetSize());
        break;
    }
    default:
        break;
    }
}

// Takes the cell's top left corner in unscrolled coordinates and places the parts by the sizes
// from CalculateSize, which must therefore be current.
void wxListLineData::SetPosition(int x, int y, int spacing)
{
    if (!m_gi) return;
    GeometryInfo& gi = *m_gi;
    wxListItemData const& item = m_items[0];
    switch (GetMode()) {
    case wxLC_ICON:
    case wxLC_SMALL_ICON:
        gi.m_rectAll.x = x;
        gi.m_rectAll.y = y;
        if (item.HasImage()) {
            // The icon rectangle's width includes both margins, so one margin is added to reach
            // the image itself. In a cell 60 wide with an icon rectangle of 40, the 32 pixel image
            // starts at x + 14 and leaves 14 on its right too.
            gi.m_rectIcon.x = x + kIconMargin + (gi.m_rectAll.width - gi.m_rectIcon.width) / 2;
            gi.m_rectIcon.y = y + kIconMargin;
        }
        if (item.HasText()) {
            if (gi.m_rectAll.width > spacing)
                gi.m_rectLabel.x = x + kLabelMargin;
            else
                gi.m_rectLabel.x = x + kLabelMargin + spacing / 2 - gi.m_rectLabel.width / 2;
            // The label is shifted by its margin because the text is drawn at its corner. The
            // highlight takes that shift back, so it ends exactly at the cell's lower edge with
            // the margin around the text.
            gi.m_rectLabel.y = y + gi.m_rectAll.height + kLabelMargin - gi.m_rectLabel.height;
            gi.m_rectHighlight.x = gi.m_rectLabel.x - kLabelMargin;
            gi.m_rectHighlight.y = gi.m_rectLabel.y - kLabelMargin;
        } else {
            gi.m_rectHighlight.x = gi.m_rectIcon.x - kIconMargin;
            gi.m_rectHighlight.y = gi.m_rectIcon.y - kIconMargin;
        }
        break;
    case wxLC_LIST:
        gi.m_rectAll.x = gi.m_rectHighlight.x = x;
        gi.m_rectAll.y = gi.m_rectHighlight.y = y;
        gi.m_rectLabel.y = y + kLabelMargin;
        if (item.HasImage()) {
            gi.m_rectIcon.x = x + kLabelMargin;
            gi.m_rectIcon.y = y + kLabelMargin;
            gi.m_rectLabel.x = x + gi.m_rectIcon.width + 6;
        } else {
            gi.m_rectLabel.x = x + kLabelMargin;
        }
        break;
    default:
        break;
    }
}

// Sets text colour, font and background for one item. The highlight colour goes before the item's
// own, and that before the list's. True means that brush and pen are ready for filling the
// background; on false they are unchanged and the caller must not draw the rectangle.
bool wxListLineData::SetAttributes(wxDC* dc, wxListItemAttr const* attr, bool highlighted)
{
    wxVeskListCtrl* list = m_owner->GetListCtrl();
    wxColour colText;
    if (highlighted)
        colText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    else if (attr && attr->HasTextColour())
        colText = attr->GetTextColour();
    else
        colText = list->GetForegroundColour();
    dc->SetTextForeground(colText);

    dc->SetFont(attr && attr->HasFont() ? attr->GetFont() : m_owner->GetFont());

    if (highlighted) {
        dc->SetBrush(m_owner->m_hasFocus ? *m_owner->m_highlightBrush : *m_owner->m_highlightUnfocusedBrush);
    } else if (attr && attr->HasBackgroundColour()) {
        dc->SetBrush(wxBrush(attr->GetBackgroundColour()));
    } else {
        return false;
    }
    dc->SetPen(*wxTRANSPARENT_PEN);
    return true;
}

// Draws background, image and text in that order, each over the one before, at the places of the
// last layout.
void wxListLineData::Draw(wxDC* dc)
{
    if (!m_gi) return;
    wxListItemData const& item = m_items[0];
    if (SetAttributes(dc, item.GetAttr(), m_highlighted)) dc->DrawRectangle(m_gi->m_rectHighlight);
    if (item.HasImage()) m_owner->DrawImage(item.m_image, dc, m_gi->m_rectIcon.x, m_gi->m_rectIcon.y);
    if (item.HasText()) {
        wxRect const& label = m_gi->m_rectLabel;
        // The label was fitted with the list's font, while an item may draw with a wider one of
        // its own.
        wxDCClipper clip(*dc, label);
        dc->DrawText(m_gi->m_label, label.x, label.y);
    }
}

// The highlight state is a parameter because all rows of a virtual list share one line object.
// Drawing stops at the smaller of cell count and column count.
void wxListLineData::DrawInReportMode(wxDC* dc, wxRect const& rect, wxRect const& rectHL, bool highlighted)
{
    if (SetAttributes(dc, GetAttr(), highlighted)) dc->DrawRectangle(rectHL);
    int x = rect.x + 1;
    int const y = rect.y + 2;
    for (size_t col = 0; col < m_items.size() && static_cast<int>(col) < m_owner->GetColumnCount(); ++col) {
        wxListItemData const& item = m_items[col];
        int width = m_owner->GetColumnWidth(static_cast<int>(col));
        int xCell = x;
        // The next column's start is fixed before the cell is drawn, so skipping a narrow cell
        // below does not shift the ones after it.
        x += width;
        if (item.HasImage()) {
            int ix = 0, iy = 0;
            m_owner->DrawImage(item.m_image, dc, xCell, y);
            m_owner->GetImageSize(item.m_image, ix, iy);
            // The same 5 pixel gap is counted in GetItemWidthWithImage. In a column of 80 with a
            // 16 pixel image the text keeps 80 - 21 - 8 = 51.
            xCell += ix + 5;
            width -= ix + 5;
        }
        if (width - 8 <= 0) continue;
        wxDCClipper clip(*dc, wxRect(xCell, y, width - 8, rect.height));
        if (item.HasText()) DrawTextFormatted(dc, item.m_text, static_cast<int>(col), xCell, y, width - 8);
    }
}

void wxListLineData::DrawTextFormatted(wxDC* dc, wxString const& text, int col, int x, int y, int width)
{
    wxCoord w = 0, h = 0;
    dc->GetTextExtent(text, &w, &h);
    // A text that is too wide is shortened and starts at the left, whatever the column's
    // alignment.
    if (w > width) {
        dc->DrawText(FitText(*dc, text, width), x, y);
        return;
    }
    int const format = col < m_owner->GetColumnCount() ? m_owner->GetColumnData(col).GetFormat()
                                                       : static_cast<int>(wxLIST_FORMAT_LEFT);
    if (format == wxLIST_FORMAT_RIGHT)
        x += width - w;
    else if (format == wxLIST_FORMAT_CENTRE)
        x += (width - w) / 2;
    dc->DrawText(text, x, y);
}

// --- wxListHeaderData ---

void wxListHeaderData::SetItem(wxListItem const& info)
{
    // The mask is kept for GetItem to hand back. Fields that it does not name keep their earlier
    // values.
    m_mask = info.GetMask();
    if (m_mask & wxLIST_MASK_TEXT) m_text = info.GetText();
    if (m_mask & wxLIST_MASK_IMAGE) m_image = info.GetImage();
    if (m_mask & wxLIST_MASK_FORMAT) m_format = info.GetAlign();
    if (m_mask & wxLIST_MASK_WIDTH) SetWidth(info.GetWidth());
}

void wxListHeaderData::GetItem(wxListItem& info) const
{
    info.SetMask(m_mask);
    info.SetText(m_text);
    info.SetImage(m_image);
    info.SetAlign(static_cast<wxListColumnFormat>(m_format));
    info.SetWidth(m_width);
}

// -1 becomes 80, 4 becomes 10 and 120 stays. The autosize constants are negative too, so a caller
// must turn them into a real width first or the column gets the default.
void wxListHeaderData::SetWidth(int w)
{
    m_width = w < 0 ? kDefaultColumnWidth : std::max(w, kMinColumnWidth);
}

// Both edges count as inside: a column at 10 with width 80 is hit from 10 to 90.
bool wxListHeaderData::IsHit(int x, int y) const
{
    return x >= m_xpos && x <= m_xpos + m_width && y >= m_ypos && y <= m_ypos + m_height;
}

} // namespace QUORVANE
