// The column header above the tree-list's item area: native header buttons, column operations,
// border dragging to resize a column, and the header's list events.
#pragma once

#include "treelist/TreeListColumnInfo.h"
#include "treelist/TreeListDefs.h"

#include <wx/cursor.h>
#include <wx/window.h>

#include <memory>

class wxListEvent;

namespace QUORVANE
{

class wxTreeListHeaderWindow : public wxWindow
{
  public:
    wxTreeListHeaderWindow();
    wxTreeListHeaderWindow(wxWindow* parent, wxWindowID id, wxTreeListMainWindow* owner,
                           wxPoint const& pos = wxDefaultPosition, wxSize const& size = wxDefaultSize,
                           long style = 0, wxString const& name = "wxtreelistctrlcolumntitles");
    ~wxTreeListHeaderWindow() override;

    void AddColumn(wxTreeListColumnInfo const& column);
    // Only 0 <= index < count; appending is AddColumn's job.
    void InsertColumn(int index, wxTreeListColumnInfo const& column);
    void RemoveColumn(int index);
    void RemoveAllColumns();
    void SetColumn(int index, wxTreeListColumnInfo const& column);
    // The stored description, or the invalid one outside the columns.
    wxTreeListColumnInfo const& GetColumn(int index) const;
    wxTreeListColumnInfo& GetColumn(int index);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    void SetColumnWidth(int index, int width);
    int GetColumnWidth(int index) const; // -1 outside the columns
    void SetColumnText(int index, wxString const& text);
    wxString GetColumnText(int index) const; // "" outside the columns
    int GetColumnAlignment(int index) const; // 0 outside the columns
    bool IsColumnShown(int index) const;     // true outside the columns
    bool IsColumnEditable(int index) const;  // false outside the columns
    // Sum of all column widths, hidden columns included.
    int GetWidth() const { return m_total_col_width; }
    void SetHeaderFont(wxFont const& font) { SetFont(font); }

    // Shifts `dc` so the header scrolls horizontally with the items.
    void AdjustDC(wxDC& dc) const;
    // Draws the header into `dc`; the paint handler calls it.
    void Render(wxDC& dc);

    bool IsResizing() const { return m_isDragging; }
    // Logical x of the border being dragged.
    int GetResizeX() const { return m_currentX; }
    bool m_dirty = false;

  private:
    void OnPaint(wxPaintEvent& event);
    void OnErase(wxEraseEvent&) {}
    void OnMouse(wxMouseEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    // Shows or hides the resize line across header and items (drawn in their paint handlers).
    void DrawCurrent();
    void SendListEvent(wxEventType type, wxPoint const& pos);
    void ColumnsChanged();
    void EndResize();

    wxTreeListMainWindow* m_owner = nullptr;
    wxCursor const* m_currentCursor = nullptr;
    std::unique_ptr<wxCursor> m_resizeCursor;
    bool m_isDragging = false;
    int m_column = -1;
    int m_currentX = 0;
    int m_minX = 0;
    wxArrayTreeListColumnInfo m_columns;
    int m_total_col_width = 0;

    wxDECLARE_DYNAMIC_CLASS(wxTreeListHeaderWindow);
    wxDECLARE_EVENT_TABLE();
};

} // namespace QUORVANE
