/*
 * Holds one row of the tree and answers questions about it by walking the parent and child links
 * recursively. The geometry that HitTest and GetSize read (m_x, m_y, m_textX, m_width, and the row
 * height got from the window) is not worked out here: the item area's layout and paint passes
 * write it, so a layout has to run before either call. The column setters ask the owner for the
 * main column and the column count, and without an owner they cannot grow their storage. Deleting
 * an item takes its client data, its own attributes and its whole subtree with it.
 */
#include "treelist/TreeListItem.h"

#include "treelist/TreeListCtrl.h"

namespace QUORVANE
{

wxTreeListItem::wxTreeListItem(wxTreeListMainWindow* owner, wxTreeListItem* parent,
                               wxArrayString const& texts, int image, int selImage, wxTreeItemData* data)
    : m_owner(owner), m_texts(texts), m_data(data), m_parent(parent)
{
    m_images[wxTreeItemIcon_Normal] = static_cast<short>(image);
    m_images[wxTreeItemIcon_Selected] = static_cast<short>(selImage);
    // -1 marks a state without its own image; GetCurrentImage then uses the normal one.
    m_images[wxTreeItemIcon_Expanded] = -1;
    m_images[wxTreeItemIcon_SelectedExpanded] = -1;
}

wxTreeListItem::~wxTreeListItem()
{
    delete m_data;
    if (m_ownsAttr) delete m_attr;
    // Null means that no delete events go out. When the subtree was already emptied through
    // DeleteChildren(owner), this finds no children left.
    DeleteChildren(nullptr);
}

void wxTreeListItem::DeleteChildren(wxTreeListMainWindow* owner)
{
    // Take the children out first so nothing reaches them through this item while they go.
    wxArrayTreeListItems children;
    children.swap(m_children);
    for (wxTreeListItem* child : children) {
        // The event goes out while the child still has its data and its own children, so parents
        // are announced before their descendants.
        if (owner) owner->SendDeleteEvent(child);
        // Clears the grandchildren with the owner passed along. Left to the destructor, which
        // passes null, they would go without an event.
        child->DeleteChildren(owner);
        delete child;
    }
}

wxString wxTreeListItem::GetText(int column) const
{
    if (m_texts.IsEmpty()) return wxEmptyString;
    if (m_owner && m_owner->IsFlagSet(wxTR_VIRTUAL_TEXT) && m_owner->GetOwner())
        return m_owner->GetOwner()->OnGetItemText(m_data, column);
    if (column < 0 || column >= static_cast<int>(m_texts.GetCount())) return wxEmptyString;
    return m_texts[column];
}

void wxTreeListItem::SetText(int column, wxString const& text)
{
    if (column < 0) return;
    if (column >= static_cast<int>(m_texts.GetCount())) {
        int const count = m_owner ? m_owner->GetColumnCount() : 0;
        if (column >= count) return;
        // Pads to the full column count at once: setting column 2 of 5 on an item with one text
        // leaves five entries, four of them besides the first starting empty.
        while (static_cast<int>(m_texts.GetCount()) < count)
            m_texts.Add(wxEmptyString);
    }
    m_texts[column] = text;
}

void wxTreeListItem::SetText(wxString const& text)
{
    if (m_texts.IsEmpty())
        m_texts.Add(text);
    else
        m_texts[0] = text;
}

int wxTreeListItem::GetImage(int column, wxTreeItemIcon which) const
{
    // Only the main column has an image per state, so `which` has no effect for the others.
    // Without an owner no column counts as the main one.
    if (m_owner && column == m_owner->GetMainColumn()) return m_images[which];
    if (column < 0 || column >= static_cast<int>(m_colImages.size())) return -1;
    return m_colImages[column];
}

void wxTreeListItem::SetImage(int column, int image, wxTreeItemIcon which)
{
    if (m_owner && column == m_owner->GetMainColumn()) {
        m_images[which] = static_cast<short>(image);
        return;
    }
    if (column < 0) return;
    if (column >= static_cast<int>(m_colImages.size())) {
        int const count = m_owner ? m_owner->GetColumnCount() : 0;
        if (column >= count) return;
        // New slots get -1, so columns that were skipped over read as having no image.
        m_colImages.resize(count, -1);
    }
    m_colImages[column] = static_cast<short>(image);
}

int wxTreeListItem::GetCurrentImage() const
{
    int image;
    if (m_collapsed)
        image = m_highlighted ? m_images[wxTreeItemIcon_Selected] : m_images[wxTreeItemIcon_Normal];
    else
        image = m_highlighted ? m_images[wxTreeItemIcon_SelectedExpanded] : m_images[wxTreeItemIcon_Expanded];
    // The fallback goes straight to the normal image: an expanded, highlighted item with no image
    // for that state does not try the plain selected one.
    return image == -1 ? m_images[wxTreeItemIcon_Normal] : image;
}

int wxTreeListItem::GetChildrenCount(bool recursive) const
{
    int count = static_cast<int>(m_children.size());
    if (recursive)
        for (wxTreeListItem const* child : m_children)
            count += child->GetChildrenCount(true);
    return count;
}

void wxTreeListItem::GetSize(int& width, int& height, wxTreeListMainWindow const* owner) const
{
    // Both values are only raised, so the caller must initialise them; the item area starts from
    // 0.
    width = std::max(width, m_x + m_width);
    height = std::max(height, m_y + owner->GetLineHeight(this));
    if (m_collapsed) return;
    for (wxTreeListItem const* child : m_children)
        child->GetSize(width, height, owner);
}

bool wxTreeListItem::IsUnder(wxTreeListItem const* other) const
{
    // Walks up from this item to the root. A null `other` gives false, since the loop ends before
    // comparing against null.
    for (wxTreeListItem const* item = this; item; item = item->m_parent)
        if (item == other) return true;
    return false;
}

wxTreeItemAttr* wxTreeListItem::Attr()
{
    // Until this has run, GetAttributes returns null and painting uses the window's colours.
    if (!m_attr) {
        m_attr = new wxTreeItemAttr;
        m_ownsAttr = true;
    }
    return m_attr;
}

wxString wxTreeListItem::GetLabelText() const
{
    return m_labelText.IsEmpty() ? wxString(kZoomLetterbox) : m_labelText;
}

wxTreeListItem* wxTreeListItem::HitTest(wxPoint const& point, wxTreeListMainWindow const* owner, int& flags,
                                        int& column, int level)
{
    // The hidden root has no row of its own.
    if (owner->IsFlagSet(wxTR_HIDE_ROOT) && level < 1) {
        for (wxTreeListItem* child : m_children)
            if (wxTreeListItem* hit = child->HitTest(point, owner, flags, column, level + 1)) return hit;
        return nullptr;
    }

    // Reset for each row visited, so a search that fails after reaching a row ends with no flags
    // and column -1.
    flags = 0;
    column = -1;
    wxTreeListHeaderWindow const* header = owner->GetOwner()->GetHeaderWindow();
    if (point.x > header->GetWidth()) return nullptr;

    int const h = owner->GetLineHeight(this);
    if (point.y < m_y || point.y > m_y + h) {
        // Rows under a collapsed item are not laid out and may hold old coordinates, so they must
        // not be tested.
        if (m_collapsed) return nullptr;
        for (wxTreeListItem* child : m_children)
            if (wxTreeListItem* hit = child->HitTest(point, owner, flags, column, level + 1)) return hit;
        return nullptr;
    }

    int const mainColumn = owner->GetMainColumn();
    // With m_y 40 and h 20 the middle is 50: y 49 is the upper part, y 50 the lower.
    int const middle = m_y + h / 2;
    flags |= point.y < middle ? wxTREE_HITTEST_ONITEMUPPERPART : wxTREE_HITTEST_ONITEMLOWERPART;

    if (HasPlus() && owner->HasButtons()) {
        // m_x is the button's centre, so the box starts half a button to its left: m_x 30 and
        // width 9 give 26 to 35, both ends included.
        int const bx = m_x - owner->m_btnWidth2;
        int const by = middle - owner->m_btnHeight2;
        if (point.x >= bx && point.x <= bx + owner->m_btnWidth && point.y >= by &&
            point.y <= by + owner->m_btnHeight) {
            flags |= wxTREE_HITTEST_ONITEMBUTTON;
            column = mainColumn;
            return this;
        }
    }
    if (owner->m_imgWidth > 0) {
        int const ix = m_textX - owner->m_imgWidth - kTreeListMarginPx;
        int const iy = middle - owner->m_imgHeight2;
        if (point.x >= ix && point.x <= m_textX - kTreeListMarginPx && point.y >= iy &&
            point.y <= iy + owner->m_imgHeight) {
            flags |= wxTREE_HITTEST_ONITEMICON;
            column = mainColumn;
            return this;
        }
    }
    if (point.x >= 0 && point.x <= m_width) {
        flags |= wxTREE_HITTEST_ONITEMLABEL;
        column = mainColumn;
        return this;
    }

    // This flag stays set in the results below, and the column stays -1 unless one of the other
    // columns is matched.
    flags |= wxTREE_HITTEST_ONITEMINDENT;
    if (point.x < m_x) return this;
    int mainRight = 0;
    for (int i = 0; i <= mainColumn; ++i)
        mainRight += header->GetColumnWidth(i);
    if (point.x > m_textX + m_width && point.x <= mainRight) {
        flags |= wxTREE_HITTEST_ONITEMRIGHT;
        return this;
    }
    int left = 0;
    for (int i = 0; i < header->GetColumnCount(); ++i) {
        // A hidden column takes no room, so `left` must not advance for it.
        if (!header->IsColumnShown(i)) continue;
        int const right = left + header->GetColumnWidth(i);
        // The right edge is excluded so that a shared border belongs to one column: with widths
        // 100 and 50, x 100 falls in the second.
        if (i != mainColumn && point.x >= left && point.x < right) {
            flags |= wxTREE_HITTEST_INCOLUMN;
            column = i;
            return this;
        }
        left = right;
    }
    return this;
}

} // namespace QUORVANE
