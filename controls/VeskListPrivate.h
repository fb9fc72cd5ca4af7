// The parts of QUORVANE::wxVeskListCtrl: its items, columns, item area, column header and rename
// editor. Only the control's own sources and tests include this. GUI thread only.
#pragma once

#include "VeskListCtrl.h"
#include "VeskListSelection.h"

#include <wx/brush.h>
#include <wx/overlay.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <memory>
#include <vector>

namespace QUORVANE
{

constexpr long kNone = -1;      // no item (current, last clicked, ...)
constexpr int kScrollUnit = 15; // pixels per scroll unit of the flow layouts
constexpr int kDragMotions = 3; // motion events with a button down that start a drag
constexpr int kRenameDelayMs = 100;

// The text as it shows in width pixels in the DC's font: whole when it fits, else cut at its end and
// closed with "...", ".." or "." (its first character always stays).
wxString FitText(wxDC& dc, wxString const& text, int width);

// One sub-item: text, image, data, own colours and font.
class wxListItemData
{
  public:
    explicit wxListItemData(bool withRect) : m_rect(withRect ? new wxRect : nullptr) {}
    wxListItemData(wxListItemData const& other);
    wxListItemData& operator=(wxListItemData const& other);

    void SetItem(wxListItem const& info);
    void GetItem(wxListItem& info) const;
    bool HasText() const { return !m_text.empty(); }
    bool HasImage() const { return m_image != -1; }
    wxString GetTextForMeasuring() const { return m_text.empty() ? wxString("H") : m_text; }
    wxListItemAttr* GetAttr() const { return m_attr.get(); }
    wxListItemAttr& Attr();

    int m_image = -1;
    long m_data = 0;
    std::unique_ptr<wxRect> m_rect; // absent in report mode
    std::unique_ptr<wxListItemAttr> m_attr;
    wxString m_text;
};

// One item (a line): its sub-items, geometry and selection.
class wxListLineData
{
  public:
    // The four rectangles of an item outside report mode, in logical coordinates.
    struct GeometryInfo {
        wxRect m_rectAll;       // the whole cell: the item's size in the layout
        wxRect m_rectLabel;     // where the text is drawn, clipped to it
        wxRect m_rectIcon;      // the image and its margin; the image at the top-left corner
        wxRect m_rectHighlight; // filled with the selection or background brush
        wxString m_label;       // the text as drawn: cut to the label's width with an ellipsis
        // Widens the cell to w and centres the other rectangles in it.
        void ExtendWidth(int w);
    };

    wxListLineData(wxListMainWindow* owner, size_t columns);

    long GetMode() const;
    bool InReportView() const { return GetMode() == wxLC_REPORT; }

    void SetItem(int col, wxListItem const& info);
    void GetItem(int col, wxListItem& info) const;
    wxString GetText(int col) const;
    void SetText(int col, wxString const& text);
    int GetImage(int col = 0) const;
    void SetImage(int col, int image);
    bool HasImage() const { return GetImage() != -1; }
    bool HasText() const { return !GetText(0).empty(); }
    wxListItemAttr* GetAttr() const
    {
        if (m_virtualAttr) return m_virtualAttr;
        return m_items.empty() ? nullptr : m_items[0].GetAttr();
    }
    bool IsHighlighted() const { return m_highlighted; }
    // Sets the flag; true when it changed.
    bool Highlight(bool on);

    void CalculateSize(wxDC* dc, int spacing);
    void SetPosition(int x, int y, int spacing);
    void Draw(wxDC* dc);
    void DrawInReportMode(wxDC* dc, wxRect const& rect, wxRect const& rectHL, bool highlighted);
    // Sets the text colour and font; true (with a brush set) when a background is wanted.
    bool SetAttributes(wxDC* dc, wxListItemAttr const* attr, bool highlighted);
    // Draws text in width pixels, cut as FitText cuts it.
    void DrawTextFormatted(wxDC* dc, wxString const& text, int col, int x, int y, int width);

    std::vector<wxListItemData> m_items; // one outside report mode, else one per column
    std::unique_ptr<GeometryInfo> m_gi;  // absent in report mode
    bool m_highlighted = false;
    wxListMainWindow* m_owner;
    wxListItemAttr* m_virtualAttr = nullptr; // the owner's, in a virtual list's placeholder
};

// One column of report mode.
class wxListHeaderData : public wxObject
{
  public:
    explicit wxListHeaderData(wxListItem const& info) { SetItem(info); }
    void SetItem(wxListItem const& info);
    void GetItem(wxListItem& info) const;
    // A negative width becomes 80, one below 10 becomes 10.
    void SetWidth(int w);
    int GetWidth() const { return m_width; }
    int GetFormat() const { return m_format; }
    int GetImage() const { return m_image; }
    bool HasImage() const { return m_image != -1; }
    wxString const& GetText() const { return m_text; }
    // True on the column's rectangle, all four edges included.
    bool IsHit(int x, int y) const;

    long m_mask = 0;
    int m_image = -1;
    wxString m_text;
    int m_format = wxLIST_FORMAT_LEFT;
    int m_width = 0;
    int m_xpos = 0, m_ypos = 0, m_height = 0;
};

// The widest item of a column, for autosizing.
struct ColWidthInfo {
    int nMaxWidth = 0;
    bool bNeedsUpdate = false;
};

class wxListTextCtrl;

class wxListRenameTimer : public wxTimer
{
  public:
    explicit wxListRenameTimer(wxListMainWindow* owner) : m_owner(owner) {}
    void Notify() override;

  private:
    wxListMainWindow* m_owner;
};

// The item area: items, columns, selection, layout, painting and input.
class wxListMainWindow : public wxScrolled<wxWindow>
{
  public:
    wxListMainWindow(wxVeskListCtrl* parent, wxWindowID id, wxPoint const& pos, wxSize const& size,
                     long style);
    ~wxListMainWindow() override;

    wxVeskListCtrl* GetListCtrl() const { return m_listCtrl; }
    long GetMode() const { return m_listCtrl->GetWindowStyleFlag() & wxLC_MASK_TYPE; }
    bool InReportView() const { return HasFlag(wxLC_REPORT); }
    bool IsSingleSel() const { return HasFlag(wxLC_SINGLE_SEL); }
    bool HasFlag(long flag) const { return (m_listCtrl->GetWindowStyleFlag() & flag) != 0; }
    bool HasHeader() const { return InReportView() && !HasFlag(wxLC_NO_HEADER); }
    bool IsVirtual() const { return HasFlag(wxLC_VIRTUAL); }
    size_t GetItemCount() const { return IsVirtual() ? m_countVirt : m_lines.size(); }
    bool IsEmpty() const { return GetItemCount() == 0; }
    bool IsValid(long line) const { return line >= 0 && static_cast<size_t>(line) < GetItemCount(); }
    // A virtual list answers its placeholder, filled from the control's OnGetItem* calls: valid
    // until the next call.
    wxListLineData* GetLine(size_t n) const;
    // Virtual style only.
    void SetItemCount(long count);
    wxListSelectionStore const& GetSelectionStore() const { return m_selStore; }
    bool HasCurrent() const { return m_current != kNone; }
    long GetCurrent() const { return m_current; }
    bool IsDirty() const { return m_dirty; }
    void SetDirty() { m_dirty = true; }

    // Items.
    void InsertItem(wxListItem& info);
    void DeleteItem(long item);
    void DeleteAllItems();
    void DoDeleteAllItems();
    void DeleteEverything();
    void SetItem(wxListItem& info);
    void GetItem(wxListItem& info) const;
    void SortItems(wxListCtrlCompare cmp, wxIntPtr data);

    // Columns (report mode).
    void InsertColumn(long col, wxListItem const& info);
    void DeleteColumn(int col);
    void SetColumn(int col, wxListItem const& info);
    void GetColumn(int col, wxListItem& info) const;
    void SetColumnWidth(int col, int width);
    int GetColumnWidth(int col) const;
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    wxListHeaderData const& GetColumnData(int col) const { return m_columns[col]; }
    int GetHeaderWidth() const;
    int GetTextLength(wxString const& text) const;
    int GetItemWidthWithImage(wxListItemData const& item) const;

    // Layout and geometry.
    void RecalculatePositions(bool noRefresh = false);
    int GetLineHeight() const;
    int GetCountPerPage() const;
    wxRect GetLineRect(size_t line) const;
    wxRect GetLineLabelRect(size_t line) const;
    wxRect GetLineIconRect(size_t line) const;
    wxRect GetLineHighlightRect(size_t line) const;
    void GetItemRect(long item, wxRect& rect);
    wxRect GetViewRect() const;
    long HitTest(int x, int y, int& flags) const;
    long HitTestLine(size_t line, int x, int y) const;
    long FindItem(wxPoint const& pt);
    void EnsureVisible(long item);
    void MoveToItem(long line);
    void GetVisibleLinesRange(long* from, long* to);
    void ResetVisibleLinesRange() { m_lineFrom = m_lineTo = kNone; }
    int GetLinesPerPage() const { return m_linesPerPage; }
    // The scroll geometry of the last layout, in scroll units.
    wxSize GetScrollUnits() const { return m_scrollUnits; }
    int GetSpacing() const;
    void SetItemSpacing(int spacing, bool isSmall);
    int GetItemSpacing(bool isSmall) const { return isSmall ? m_small_spacing : m_normal_spacing; }
    void SetImageList(wxImageList* list, int which);
    void GetImageSize(int index, int& w, int& h) const;
    void DrawImage(int index, wxDC* dc, int x, int y);

    // Repaints.
    void RefreshLine(size_t line);
    void RefreshLines(size_t from, size_t to);
    void RefreshAfter(size_t line);
    void RefreshSelected();
    void RefreshAll();
    void FreezeArea();
    void ThawArea();

    // Selection.
    bool IsHighlighted(size_t line) const;
    bool HighlightLine(size_t line, bool on = true);
    void ReverseHighlight(size_t line);
    void HighlightLines(size_t from, size_t to, bool on = true);
    void HighlightAll(bool on);
    void ChangeCurrent(long line);
    void UpdateCurrent();
    void SetItemState(long item, long state, long stateMask);
    long GetItemState(long item, long stateMask) const;
    long GetNextItem(long item, int geometry, int state) const;
    int GetSelectedItemCount() const;

    // Renaming.
    void EditLabel(long item);
    void OnRenameTimer();
    bool OnRenameAccept(size_t item, wxString const& value);
    void OnRenameCancelled(size_t item);

    // Sends a list event for line through the control; false when the owner vetoed it.
    bool SendNotify(long line, wxEventType type, wxPoint const& point = wxDefaultPosition);

    bool SetFont(wxFont const& font) override;
    wxWindow* GetMainWindowOfCompositeControl() override { return GetParent(); }

    // Draws what OnPaint shows on a context prepared for scrolling; with exposed (window
    // coordinates) report lines outside it are left out.
    void Render(wxDC& dc, wxRegion const* exposed = nullptr);

    // Window events.
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    // Layout state read by the items.
    wxImageList* m_small_image_list = nullptr;
    wxImageList* m_normal_image_list = nullptr;
    bool m_hasFocus = false;
    std::unique_ptr<wxBrush> m_highlightBrush;
    std::unique_ptr<wxBrush> m_highlightUnfocusedBrush;

  private:
    void OnArrowChar(long newCurrent, wxKeyEvent const& event);
    void SetItemStateAll(long state, long stateMask);
    void SetScrollGeometry(int ppuX, int ppuY, int unitsX, int unitsY, int posX, int posY);
    void SendCacheHint(long from, long to);
    bool IsBeingTornDown() const;

    wxVeskListCtrl* m_listCtrl;
    std::vector<std::unique_ptr<wxListLineData>> m_lines;
    std::vector<wxListHeaderData> m_columns;
    std::vector<ColWidthInfo> m_aColWidths;
    long m_current = kNone;
    int m_linesPerPage = 0;
    bool m_dirty = true;
    int m_small_spacing = 30;
    int m_normal_spacing = 40;
    bool m_lastOnSame = false;
    std::unique_ptr<wxListRenameTimer> m_renameTimer;
    int m_dragCount = 0;
    wxPoint m_dragStart;
    long m_lineLastClicked = kNone;
    long m_lineBeforeLastClicked = kNone;
    long m_lineSelectSingleOnUp = kNone;
    mutable int m_lineHeight = 0;
    mutable int m_headerWidth = 0;
    long m_lineFrom = kNone;
    long m_lineTo = kNone;
    int m_lineRangeViewY = 0;        // the vertical scroll position the visible range was computed at
    size_t m_countVirt = 0;          // the rows of a virtual list
    wxListSelectionStore m_selStore; // the selection of a virtual list
    mutable std::unique_ptr<wxListLineData> m_virtualLine; // the placeholder of a virtual list
    size_t m_freezeCount = 0;
    wxSize m_scrollUnits;

    wxDECLARE_EVENT_TABLE();
};

// The column header of report mode, with dividers the user drags to resize columns.
class wxListHeaderWindow : public wxWindow
{
  public:
    wxListHeaderWindow(wxWindow* parent, wxListMainWindow* owner, wxPoint const& pos, wxSize const& size);
    ~wxListHeaderWindow() override;

    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty = true) { m_dirty = dirty; }
    bool IsDragging() const { return m_isDragging; }
    void Render(wxDC& dc);

    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

  private:
    void DrawCurrent();
    void EraseCurrent();
    void AdjustDC(wxDC& dc);
    // False when the owner vetoed the event.
    bool SendListEvent(wxEventType type, wxPoint const& pos);
    void EndDrag();

    wxListMainWindow* m_owner;
    wxCursor const* m_currentCursor = nullptr;
    std::unique_ptr<wxCursor> m_resizeCursor;
    bool m_isDragging = false;
    int m_column = -1;
    int m_currentX = 0; // divider x while dragging, in the area's logical x
    int m_minX = 0;     // left edge of the column being resized
    bool m_dirty = false;
    wxOverlay m_overlay; // the divider line while dragging
    bool m_lineShown = false;

    wxDECLARE_EVENT_TABLE();
};

// The in-place rename editor over an item's label.
class wxListTextCtrl : public wxTextCtrl
{
  public:
    wxListTextCtrl(wxListMainWindow* owner, size_t item);
    size_t GetItem() const { return m_itemEdited; }

  private:
    void OnChar(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    bool AcceptChanges();
    void Finish();

    wxListMainWindow* m_owner;
    wxString m_startValue;
    size_t m_itemEdited;
    bool m_finished = false;
    bool m_aboutToFinish = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace QUORVANE
