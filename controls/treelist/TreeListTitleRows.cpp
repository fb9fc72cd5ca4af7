// The title list's additions to the item area: the zoom-mode box, cell rectangles and row moving.
#include "treelist/TreeListCtrl.h"

namespace QUORVANE
{

namespace
{

wxTreeListItem* Item(wxTreeItemId const& id)
{
    return static_cast<wxTreeListItem*>(id.m_pItem);
}

} // namespace

wxRect wxTreeListMainWindow::ZoomBoxRect(wxRect const& cell, int leastHeight)
{
    // The toolkit draws its box no lower than its least height: a lower cell gets it centred.
    if (cell.height >= leastHeight) return cell;
    return wxRect(cell.x, cell.y - (leastHeight - cell.height) / 2, cell.width, leastHeight);
}

wxTreeListItem* wxTreeListMainWindow::SingleSelection() const
{
    wxArrayTreeItemIds selections;
    if (GetSelections(selections) != 1) return nullptr;
    return Item(selections[0]);
}

int wxTreeListMainWindow::ZoomCellColumn() const
{
    // With column 0 hidden the cell columns count from column 1.
    return m_owner->IsColumnShown(0) ? m_zoomColumn : m_zoomColumn - 1;
}

void wxTreeListMainWindow::HideZoomBox()
{
    if (m_zoomModeBox && m_zoomModeBox->IsShown()) {
        m_zoomModeBox->Hide();
        // The cell's own zoom-mode text shows again.
        Refresh();
    }
}

void wxTreeListMainWindow::OnSelect()
{
    if (!m_zoomBox || !m_zoomModeBox) return;
    wxTreeListItem* item = SingleSelection();
    if (!item) {
        HideZoomBox();
        return;
    }
    wxRect const rect = GetItemRect(wxTreeItemId(item), ZoomCellColumn());
    if (rect.width == 0) return;
    m_zoomModeBox->Clear();
    m_zoomModeBox->Append(kZoomLetterbox);
    m_zoomModeBox->Append(kZoomPanScan);
    m_zoomModeBox->Append(kZoomFullScreen);
    m_zoomModeBox->SetValue(item->GetLabelText());
    m_zoomModeBox->SetSize(ZoomBoxRect(rect, m_zoomModeBox->GetBestSize().y));
    m_zoomModeBox->Show();
}

void wxTreeListMainWindow::OnMoveBox()
{
    if (!m_zoomBox || !m_zoomModeBox) return;
    wxTreeListItem* item = SingleSelection();
    if (!item) return;
    wxRect const rect = GetItemRect(wxTreeItemId(item), ZoomCellColumn());
    m_zoomModeBox->Move(ZoomBoxRect(rect, m_zoomModeBox->GetSize().y).GetPosition());
}

void wxTreeListMainWindow::MoveBoxToSelectedRow()
{
    // What painting the selected row would do: keep the box on its row after layout and scrolling.
    if (m_zoomModeBox && m_zoomModeBox->IsShown()) OnMoveBox();
}

void wxTreeListMainWindow::ReSizeBox()
{
    if (!m_zoomModeBox) return;
    wxSize size = m_zoomModeBox->GetSize();
    size.x = m_owner->GetColumnWidth(m_zoomColumn);
    m_zoomModeBox->SetSize(size);
}

void wxTreeListMainWindow::OnBoxSel(wxCommandEvent&)
{
    if (wxTreeListItem* item = SingleSelection()) item->m_labelText = m_zoomModeBox->GetValue();
}

wxRect wxTreeListMainWindow::GetItemRect(wxTreeItemId const& itemId, int column)
{
    wxTreeListItem* item = Item(itemId);
    if (!item || column < 0 || column >= GetColumnCount()) return wxRect(0, 0, 0, 0);
    UpdatePositionsNow();
    wxTreeListHeaderWindow const* header = m_owner->GetHeaderWindow();
    int x = 0, width = 0;
    if (column == m_main_column) {
        x = item->m_textX - 2;
        width = std::min(item->m_width, header->GetWidth() - x);
    } else if (header->IsColumnShown(0)) {
        for (int i = 0; i < column; ++i)
            x += header->GetColumnWidth(i);
        width = header->GetColumnWidth(column);
    } else {
        for (int i = 1; i <= column; ++i)
            x += header->GetColumnWidth(i);
        width = header->GetColumnWidth(column + 1);
    }
    int const y = item->m_y + 1;
    int deviceX = 0, deviceY = 0;
    CalcScrolledPosition(x, y, &deviceX, &deviceY);
    return wxRect(deviceX, deviceY, width, item->m_height);
}

void wxTreeListMainWindow::Move(bool up)
{
    if (m_rootItem) {
        auto& rows = m_rootItem->GetChildren();
        int const count = static_cast<int>(rows.size());
        // A selected row only changes place with an unselected neighbour, so a block of selected
        // rows moves whole and a block at the edge stays.
        if (up) {
            for (int i = 1; i < count; ++i)
                if (rows[i]->IsSelected() && !rows[i - 1]->IsSelected()) {
                    std::swap(rows[i - 1], rows[i]);
                    m_selectItem = rows[i - 1];
                }
        } else {
            for (int i = count - 2; i >= 0; --i)
                if (rows[i]->IsSelected() && !rows[i + 1]->IsSelected()) {
                    std::swap(rows[i], rows[i + 1]);
                    m_selectItem = rows[i + 1];
                }
        }
        m_dirty = true;
    }
    OnSelect();
    Refresh();
}

void wxTreeListMainWindow::MoveUp()
{
    Move(true);
}

void wxTreeListMainWindow::MoveDown()
{
    Move(false);
}

} // namespace QUORVANE
