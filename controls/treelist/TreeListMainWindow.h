// The scrolled item area of the tree-list: owns the tree, the current item and the selection,
// inserts, deletes, walks, sorts and searches items, lays them out and paints them, handles the
// mouse and the keyboard, and carries the title list's zoom-mode box, row moving and stripes.
#pragma once

#include "treelist/TreeListDefs.h"
#include "treelist/TreeListItem.h"

#include <wx/brush.h>
#include <wx/combobox.h>
#include <wx/imaglist.h>
#include <wx/pen.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>

namespace QUORVANE
{

class wxTreeListMainWindow : public wxScrolled<wxWindow>
{
  public:
    wxTreeListMainWindow();
    wxTreeListMainWindow(wxTreeListCtrl* parent, wxWindowID id = -1, wxPoint const& pos = wxDefaultPosition,
                         wxSize const& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE,
                         bool tallRows = false, bool shiftedBackground = false, bool zoomBox = false,
                         wxValidator const& validator = wxDefaultValidator,
                         wxString const& name = "wxtreelistmainwindow");
    ~wxTreeListMainWindow() override;

    bool Create(wxTreeListCtrl* parent, wxWindowID id, wxPoint const& pos, wxSize const& size, long style,
                wxValidator const& validator, wxString const& name);

    // ---- items and their attributes
    // Refused (invalid id) when a root exists or there are no columns.
    wxTreeItemId AddRoot(wxString const& text, int image = -1, int selectedImage = -1,
                         wxTreeItemData* data = nullptr);
    wxTreeItemId AppendItem(wxTreeItemId const& parent, wxString const& text, int image = -1,
                            int selectedImage = -1, wxTreeItemData* data = nullptr);
    wxTreeItemId PrependItem(wxTreeItemId const& parent, wxString const& text, int image = -1,
                             int selectedImage = -1, wxTreeItemData* data = nullptr);
    wxTreeItemId InsertItem(wxTreeItemId const& parent, size_t index, wxString const& text, int image = -1,
                            int selectedImage = -1, wxTreeItemData* data = nullptr);
    // After `previous`, or first when `previous` is not a child of `parent`.
    wxTreeItemId InsertItem(wxTreeItemId const& parent, wxTreeItemId const& previous, wxString const& text,
                            int image = -1, int selectedImage = -1, wxTreeItemData* data = nullptr);
    void Delete(wxTreeItemId const& item);
    void DeleteChildren(wxTreeItemId const& item);
    void DeleteRoot();

    wxString GetItemText(wxTreeItemId const& item) const;
    wxString GetItemText(wxTreeItemId const& item, int column) const;
    void SetItemText(wxTreeItemId const& item, int column, wxString const& text);
    int GetItemImage(wxTreeItemId const& item, int column,
                     wxTreeItemIcon which = wxTreeItemIcon_Normal) const;
    void SetItemImage(wxTreeItemId const& item, int column, int image,
                      wxTreeItemIcon which = wxTreeItemIcon_Normal);
    wxTreeItemData* GetItemData(wxTreeItemId const& item) const;
    void SetItemData(wxTreeItemId const& item, wxTreeItemData* data);
    void SetItemHasChildren(wxTreeItemId const& item, bool has = true);
    void SetItemBold(wxTreeItemId const& item, bool bold = true);
    bool IsBold(wxTreeItemId const& item) const;
    void SetItemTextColour(wxTreeItemId const& item, wxColour const& colour);
    void SetItemBackgroundColour(wxTreeItemId const& item, wxColour const& colour);
    void SetItemFont(wxTreeItemId const& item, wxFont const& font);
    wxColour GetItemTextColour(wxTreeItemId const& item) const;
    wxColour GetItemBackgroundColour(wxTreeItemId const& item) const;
    wxFont GetItemFont(wxTreeItemId const& item) const;
    wxFont GetItemFont(wxTreeListItem const* item) const;
    virtual void SetItemHeight(wxTreeItemId const& item, int const& height);
    int GetItemHeight(wxTreeItemId const& item) const; // -1 for an invalid item

    bool IsExpanded(wxTreeItemId const& item) const;
    bool HasChildren(wxTreeItemId const& item) const;
    bool IsSelected(wxTreeItemId const& item) const;
    int GetCount() const; // all descendants of the root
    int GetChildrenCount(wxTreeItemId const& item, bool recursive = true) const;
    int GetColumnCount() const;
    void SetDragItem(wxTreeItemId const& item = wxTreeItemId());

    // ---- navigation (a cookie holds a child index)
    wxTreeItemId GetRootItem() const { return m_rootItem; }
    wxTreeItemId GetSelection() const { return m_selectItem; }
    wxTreeItemId GetCurrent() const { return m_curItem; }
    wxTreeItemId GetItemParent(wxTreeItemId const& item) const;
    wxTreeItemId GetFirstChild(wxTreeItemId const& item, wxTreeItemIdValue& cookie) const;
    wxTreeItemId GetNextChild(wxTreeItemId const& item, wxTreeItemIdValue& cookie) const;
    wxTreeItemId GetPrevChild(wxTreeItemId const& item, wxTreeItemIdValue& cookie) const;
    wxTreeItemId GetLastChild(wxTreeItemId const& item, wxTreeItemIdValue& cookie) const;
    wxTreeItemId GetNextSibling(wxTreeItemId const& item) const;
    wxTreeItemId GetPrevSibling(wxTreeItemId const& item) const;
    wxTreeItemId GetNext(wxTreeItemId const& item, bool fulltree = true) const;
    wxTreeItemId GetPrev(wxTreeItemId const& item, bool fulltree = true) const;
    wxTreeItemId GetFirstExpandedItem() const;
    wxTreeItemId GetNextExpanded(wxTreeItemId const& item) const;
    wxTreeItemId GetPrevExpanded(wxTreeItemId const& item) const;
    wxTreeItemId GetFirstVisibleItem(bool fullRow = false) const;
    wxTreeItemId GetNextVisible(wxTreeItemId const& item, bool fullRow = false) const;
    wxTreeItemId GetPrevVisible(wxTreeItemId const& item, bool fullRow = false) const;

    // ---- selection and expansion
    void SelectItem(wxTreeItemId const& item, wxTreeItemId const& lastItem = wxTreeItemId(),
                    bool unselectOthers = true);
    void SelectAll();
    void Unselect();
    void UnselectAll();
    // Fills `array` with the highlighted items in tree order; returns their count.
    size_t GetSelections(wxArrayTreeItemIds& array) const;
    void Expand(wxTreeItemId const& item);
    void Collapse(wxTreeItemId const& item);
    void CollapseAndReset(wxTreeItemId const& item) { Collapse(item); }
    void Toggle(wxTreeItemId const& item);
    void ExpandAll(wxTreeItemId const& item);

    // ---- sorting and searching
    void SortChildren(wxTreeItemId const& item);
    virtual int OnCompareItems(wxTreeItemId const& item1, wxTreeItemId const& item2);
    // Mode: kFindSiblings, else kFindVisible, else kFindExpanded, else the full tree; kFindPrefix
    // compares the text's length only; kFindNoCase ignores case. Wraps to the top at most once;
    // an invalid id when nothing matches.
    wxTreeItemId FindItem(wxTreeItemId const& item, wxString const& text, int mode = 0);
    void EditLabel(wxTreeItemId const&, int) {}

    // ---- layout and scrolling
    static constexpr int kDefaultIndentPx = kTreeListMinIndentPx;
    static constexpr int kDefaultLineSpacingPx = 4;
    // The line height for a character height, a line spacing and the heights of the first images
    // of the image lists.
    static int LineHeightFor(int charHeight, int lineSpacing, std::vector<int> const& imageHeights);
    // An item's own height for its content height (the larger of image and text).
    static int ItemHeightFor(int contentHeight);
    unsigned GetIndent() const { return m_indent; }
    void SetIndent(unsigned indent);
    unsigned GetLineSpacing() const { return m_linespacing; }
    void SetLineSpacing(unsigned spacing);
    int GetLineHeight() const { return m_lineHeight; }
    int GetLineHeight(wxTreeListItem const* item) const;
    void CalculatePositions();
    void AdjustMyScrollbars();
    void ScrollTo(wxTreeItemId const& item);
    void EnsureVisible(wxTreeItemId const& item);
    bool IsVisible(wxTreeItemId const& item, bool fullRow = false) const;
    bool GetBoundingRect(wxTreeItemId const& item, wxRect& rect, bool textOnly = false) const;
    int GetItemWidth(int column, wxTreeListItem* item);
    int GetBestColumnWidth(int column, wxTreeItemId parent = wxTreeItemId());
    bool IsDirty() const { return m_dirty; }
    void MarkDirty() { m_dirty = true; }
    // Lays out now when positions are out of date (what the idle handler does).
    void UpdatePositionsNow();
    void RefreshLine(wxTreeListItem* item);
    // Paints the items into `dc`, which must be prepared for scrolling (DoPrepareDC).
    void Render(wxDC& dc);

    // ---- hit testing
    // `point` in the item area's client coordinates; flags are wxTREE_HITTEST_* bits.
    wxTreeItemId HitTest(wxPoint const& point, int& flags, int& column);
    int GetCurrentColumn() const { return m_curColumn; }

    // ---- image lists
    wxImageList* GetImageList() const { return m_imageListNormal; }
    wxImageList* GetStateImageList() const { return m_imageListState; }
    wxImageList* GetButtonsImageList() const { return m_imageListButtons; }
    void SetImageList(wxImageList* imageList);
    void SetStateImageList(wxImageList* imageList);
    void SetButtonsImageList(wxImageList* imageList);
    void AssignImageList(wxImageList* imageList);
    void AssignStateImageList(wxImageList* imageList);
    void AssignButtonsImageList(wxImageList* imageList);
    void SetOurImageList(wxImageList* imageList);

    // ---- flags, fonts and colours
    long GetFlag() const { return m_flags; }
    void SetFlag(long flags) { m_flags = flags; }
    bool IsFlagSet(long flag) const { return (m_flags & flag) != 0; }
    void SetWindowStyleFlag(long style) override;
    bool SetFont(wxFont const& font) override;
    bool SetBackgroundColour(wxColour const& colour) override;
    bool SetForegroundColour(wxColour const& colour) override;
    void SetMainColumn(int column) { m_main_column = column; }
    int GetMainColumn() const { return m_main_column; }
    bool HasButtons() const;

    // ---- title-list additions
    // The zoom-mode box's rectangle over a cell: the cell's own, unless the box cannot be drawn
    // as low as the cell, then its least height centred on the cell.
    static wxRect ZoomBoxRect(wxRect const& cell, int leastHeight);
    void OnSelect();
    void OnMoveBox();
    void ReSizeBox();
    void MoveUp();
    void MoveDown();
    // The cell's rectangle in item-area window coordinates; empty for an invalid item or column.
    wxRect GetItemRect(wxTreeItemId const& item, int column);
    void EnableMacStyle(bool enable) { m_striped = enable; }
    bool IsStriped() const { return m_striped; }
    wxComboBox* GetZoomBox() const { return m_zoomModeBox; }
    int GetZoomColumn() const { return m_zoomColumn; }

    wxTreeListCtrl* GetOwner() const { return m_owner; }
    // Sends a tree event of the control unless the control or its parent is being destroyed;
    // true when a handler processed it.
    bool SendTreeEvent(wxEventType type, wxTreeListItem* item, wxTreeListItem* oldItem = nullptr,
                       wxTreeEvent* filled = nullptr);
    // The item's announcement before its deletion; also forgets every pointer to it.
    void SendDeleteEvent(wxTreeListItem* item);

    // Test hooks: the drag and find timers count as expired at once.
    void ExpireTimersForTest();

  private:
    friend class wxTreeListItem;
    friend class wxTreeListCtrl;

    void Init();
    bool OwnerAlive() const;
    wxTreeItemId DoInsertItem(wxTreeItemId const& parent, size_t index, wxString const& text, int image,
                              int selectedImage, wxTreeItemData* data);
    // Clears current, anchor, last selected and drag items that are `item` or lie under it.
    void ForgetItemsUnder(wxTreeListItem* item, bool includeItem);
    void UnselectAllChildren(wxTreeListItem* item);
    bool TagAllChildrenUntilLast(wxTreeListItem* crt, wxTreeListItem* last);
    bool TagNextChildren(wxTreeListItem* crt, wxTreeListItem* last);
    void FillArray(wxTreeListItem* item, wxArrayTreeItemIds& array) const;
    void HideZoomBox();
    // The single highlighted item, or null.
    wxTreeListItem* SingleSelection() const;
    int ZoomCellColumn() const;
    void MoveBoxToSelectedRow();
    void Move(bool up);
    int MainColumnStart() const;
    // Where the item's image (or text) starts in the main column, after its button and indent.
    int MainColumnContentX(wxTreeListItem const* item, int columnStart) const;
    int MainColumnTextX(wxTreeListItem const* item) const;

    void CalculateLineHeight();
    void CalculateSize(wxTreeListItem* item, wxDC& dc);
    void CalculateLevel(wxTreeListItem* item, wxDC& dc, int level, int& y, int xColStart);
    void RefreshSubtree(wxTreeListItem* item);
    void RefreshSelected();
    void RefreshSelectedUnder(wxTreeListItem* item);
    void PaintLevel(wxTreeListItem* item, wxDC& dc, int level, int& y, int xColStart);
    void PaintItem(wxTreeListItem* item, wxDC& dc);
    void PaintStripes(wxDC& dc, int stripeHeight);
    void PaintColumnLines(wxDC& dc);
    bool RowExposed(wxDC const& dc, int logicalY, int height) const;
    void UpdateButtonAndImageSizes();

    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void DoMouse(wxMouseEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnBoxSel(wxCommandEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void EndDrag(wxTreeListItem* hit, wxPoint const& pos, bool sendEvent);
    void ScrollWindow(int dx, int dy, wxRect const* rect = nullptr) override;

    bool m_striped = false;
    wxTreeListCtrl* m_owner = nullptr;
    int m_main_column = 0;
    wxFont m_normalFont;
    wxFont m_boldFont;
    wxTreeListItem* m_rootItem = nullptr;
    wxTreeListItem* m_curItem = nullptr;
    wxTreeListItem* m_shiftItem = nullptr;  // range anchor
    wxTreeListItem* m_selectItem = nullptr; // last selected item
    int m_curColumn = -1;
    int m_btnWidth = 0, m_btnWidth2 = 0, m_btnHeight = 0, m_btnHeight2 = 0;
    int m_imgWidth = 0, m_imgWidth2 = 0, m_imgHeight = 0, m_imgHeight2 = 0;
    unsigned m_indent = kDefaultIndentPx;
    int m_lineHeight = 10;
    unsigned m_linespacing = kDefaultLineSpacingPx;
    wxPen m_dottedPen;
    wxBrush m_hilightBrush;
    wxBrush m_hilightUnfocusedBrush;
    bool m_hasFocus = false;
    bool m_dirty = false;
    long m_flags = 0;
    bool m_ownsImageListNormal = false, m_ownsImageListState = false, m_ownsImageListButtons = false;
    bool m_isDragging = false;
    bool m_lastOnSame = false; // the left press selected the item already
    wxImageList* m_imageListNormal = nullptr;
    wxImageList* m_imageListState = nullptr;
    wxImageList* m_imageListButtons = nullptr;
    wxImageList* m_imageListOur = nullptr;
    int m_dragCount = 0;
    wxTimer m_dragTimer;
    wxTreeListItem* m_dragItem = nullptr;
    wxTimer m_findTimer;
    wxString m_findStr;
    bool m_inPaint = false;

    int m_zoomColumn = kTreeListZoomColumn;
    bool m_tallRows = false;
    bool m_shiftedBackground = false;
    bool m_zoomBox = false;
    wxComboBox* m_zoomModeBox = nullptr;

    wxDECLARE_DYNAMIC_CLASS(wxTreeListMainWindow);
    wxDECLARE_EVENT_TABLE();
};

} // namespace QUORVANE
