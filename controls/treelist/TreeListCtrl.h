// The tree-list control: a header over a scrolled item area, laid out together; nearly every
// operation is passed on to one of the two. Every mouse and key event that reaches the control or
// its item area is passed on to the control's parent window as well.
#pragma once

#include "treelist/TreeListHeaderWindow.h"
#include "treelist/TreeListMainWindow.h"

#include <wx/control.h>

namespace QUORVANE
{

// Keeps the layout state and creation flags itself and leaves columns to the header and rows to
// the item window. The inline forwards use the two window pointers without a null test,
// GetColumnCount apart, so a default-constructed object has to go through a successful Create
// before they are called. Derived classes change the behaviour through the three virtual functions
// that follow Create.
class wxTreeListCtrl : public wxControl
{
  public:
    // Leaves both child windows null and the three flags false, and Create must follow. Create has
    // no parameters for tall rows, the shifted background or the zoom box, so these can be asked
    // for only through the other constructor.
    wxTreeListCtrl() = default;
    wxTreeListCtrl(wxWindow* parent, wxWindowID id = -1, wxPoint const& pos = wxDefaultPosition,
                   wxSize const& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE, bool tallRows = false,
                   bool shiftedBackground = false, bool zoomBox = false,
                   wxValidator const& validator = wxDefaultValidator,
                   wxString const& name = "wxtreelistctrl");
    // The child windows are not deleted here: the toolkit destroys them in the base window's
    // destructor, after this one has run. That is why the item window's link back to the control
    // is cut first.
    ~wxTreeListCtrl() override;

    // False when the control window cannot be created.
    bool Create(wxWindow* parent, wxWindowID id = -1, wxPoint const& pos = wxDefaultPosition,
                wxSize const& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE,
                wxValidator const& validator = wxDefaultValidator, wxString const& name = "wxtreelistctrl");

    // An empty hook for derived classes; SetCheck does not call it itself.
    virtual void OnCheckStateChange(bool) {}
    // Asked for every item text while wxTR_VIRTUAL_TEXT is set.
    virtual wxString OnGetItemText(wxTreeItemData* item, long column) const;
    // <0, 0, >0 in byte order of the main-column texts.
    virtual int OnCompareItems(wxTreeItemId const& item1, wxTreeItemId const& item2);

    // ---- columns
    void AddColumn(wxTreeListColumnInfo const& column);
    // Packs its arguments into a column object and passes that to the overload above.
    void AddColumn(wxString const& text, int width = wxTreeListColumnInfo::kDefaultWidthPx,
                   int alignment = wxALIGN_LEFT, int image = -1, bool shown = true, bool editable = false);
    void InsertColumn(int index, wxTreeListColumnInfo const& column);
    void RemoveColumn(int index);
    void RemoveAllColumns();
    void SetColumn(int index, wxTreeListColumnInfo const& column);
    wxTreeListColumnInfo const& GetColumn(int index) const { return m_header_win->GetColumn(index); }
    // Gives write access to the header's own column. Changes made through the reference bypass the
    // setters, so no repaint follows, and adding or removing columns can leave the reference
    // dangling, because the columns are held by value in a vector.
    wxTreeListColumnInfo& GetColumn(int index) { return m_header_win->GetColumn(index); }
    void SetColumnWidth(int index, int width);
    int GetColumnWidth(int index) const { return m_header_win->GetColumnWidth(index); }
    void SetColumnText(int index, wxString const& text);
    wxString GetColumnText(int index) const { return m_header_win->GetColumnText(index); }
    // The image, shown, alignment and editable setters ignore an index outside the columns;
    // SetColumn and the width and text setters pass it on to the header unchecked.
    void SetColumnImage(int index, int image);
    int GetColumnImage(int index) const { return GetColumn(index).GetImage(); }
    void SetColumnShown(int index, bool shown = true);
    bool IsColumnShown(int index) const { return GetColumn(index).IsShown(); }
    void SetColumnAlignment(int index, int alignment);
    int GetColumnAlignment(int index) const { return GetColumn(index).GetAlignment(); }
    void SetColumnEditable(int index, bool editable = true);
    bool IsColumnEditable(int index) const { return GetColumn(index).IsEditable(); }
    // Also works before Create: without a header the count is 0, which makes the range-checked
    // setters return at once.
    int GetColumnCount() const { return m_header_win ? m_header_win->GetColumnCount() : 0; }
    void SetMainColumn(int column);
    int GetMainColumn() const { return m_main_win->GetMainColumn(); }

    // ---- header and layout
    void HideHeader(bool hide = true) { m_headerHidden = hide; }
    // HideHeader only sets a flag, and the windows change at the next layout, so call this after
    // it to see the effect at once.
    void DoHeaderLayout();
    // Needed after a change of the header's font. It lays out only if the measured height differs
    // from the stored one.
    void CalculateAndSetHeaderHeight();
    // After a layout this is the fixed header height, or 0 while hidden; the one-pixel gap below
    // the header is not included.
    int GetHeaderHeight() const { return m_headerHeight; }

    unsigned GetIndent() const { return m_main_win->GetIndent(); }
    void SetIndent(unsigned indent) { m_main_win->SetIndent(indent); }
    unsigned GetLineSpacing() const { return m_main_win->GetLineSpacing(); }
    void SetLineSpacing(unsigned spacing) { m_main_win->SetLineSpacing(spacing); }
    wxImageList* GetImageList() const { return m_main_win->GetImageList(); }
    wxImageList* GetStateImageList() const { return m_main_win->GetStateImageList(); }
    wxImageList* GetButtonsImageList() const { return m_main_win->GetButtonsImageList(); }
    // By the toolkit's convention a list passed to one of the Set functions still belongs to the
    // caller and has to outlive its use here.
    void SetImageList(wxImageList* list) { m_main_win->SetImageList(list); }
    void SetStateImageList(wxImageList* list) { m_main_win->SetStateImageList(list); }
    void SetButtonsImageList(wxImageList* list) { m_main_win->SetButtonsImageList(list); }
    // By the same convention the Assign functions take the list over, so pass one made with new
    // and do not delete it.
    void AssignImageList(wxImageList* list) { m_main_win->AssignImageList(list); }
    void AssignStateImageList(wxImageList* list) { m_main_win->AssignStateImageList(list); }
    void AssignButtonsImageList(wxImageList* list) { m_main_win->AssignButtonsImageList(list); }

    // Goes through the virtual function below, so both names give the joined style of the outer
    // control and the item window.
    long GetWindowStyle() const { return GetWindowStyleFlag(); }
    long GetWindowStyleFlag() const override;
    // Hides the toolkit's non-virtual function of this name rather than overriding it: a call
    // through a wxWindow pointer reaches the base version, which leaves the item window's style as
    // it was.
    void SetWindowStyle(long style);
    // The flag pair concerns the item window alone, unlike the window style, which covers both
    // windows.
    long GetFlag() const { return m_main_win->GetFlag(); }
    void SetFlag(long flags) { m_main_win->SetFlag(flags); }

    // ---- items
    wxTreeItemId AddRoot(wxString const& text, int image = -1, int selImage = -1,
                         wxTreeItemData* data = nullptr)
    {
        // By the toolkit's convention the tree takes over `data` and deletes it with the row, so
        // it must come from new. The same holds for the functions below that add a row.
        return m_main_win->AddRoot(text, image, selImage, data);
    }
    wxTreeItemId AppendItem(wxTreeItemId const& parent, wxString const& text, int image = -1,
                            int selImage = -1, wxTreeItemData* data = nullptr)
    {
        return m_main_win->AppendItem(parent, text, image, selImage, data);
    }
    wxTreeItemId PrependItem(wxTreeItemId const& parent, wxString const& text, int image = -1,
                             int selImage = -1, wxTreeItemData* data = nullptr)
    {
        return m_main_win->PrependItem(parent, text, image, selImage, data);
    }
    wxTreeItemId InsertItem(wxTreeItemId const& parent, wxTreeItemId const& previous, wxString const& text,
                            int image = -1, int selImage = -1, wxTreeItemData* data = nullptr)
    {
        return m_main_win->InsertItem(parent, previous, text, image, selImage, data);
    }
    // The second argument picks the overload: an id names the sibling to insert after, a number
    // gives the position among the children.
    wxTreeItemId InsertItem(wxTreeItemId const& parent, size_t index, wxString const& text, int image = -1,
                            int selImage = -1, wxTreeItemData* data = nullptr)
    {
        return m_main_win->InsertItem(parent, index, text, image, selImage, data);
    }
    // An id is only a pointer to the row object. One that is kept after its row was deleted still
    // says IsOk, but must not be used again; the same goes for the rows removed by the next two
    // functions.
    void Delete(wxTreeItemId const& item) { m_main_win->Delete(item); }
    void DeleteChildren(wxTreeItemId const& item) { m_main_win->DeleteChildren(item); }
    void DeleteRoot() { m_main_win->DeleteRoot(); }

    wxTreeItemId GetRootItem() const { return m_main_win->GetRootItem(); }
    wxTreeItemId GetSelection() const { return m_main_win->GetSelection(); }
    size_t GetSelections(wxArrayTreeItemIds& array) const { return m_main_win->GetSelections(array); }
    // With unselectOthers false the row joins the present selection instead of replacing it, which
    // is how a program selects several rows before Move.
    void SelectItem(wxTreeItemId const& item, wxTreeItemId const& last = wxTreeItemId(),
                    bool unselectOthers = true)
    {
        m_main_win->SelectItem(item, last, unselectOthers);
    }
    void Unselect() { m_main_win->Unselect(); }
    void UnselectAll() { m_main_win->UnselectAll(); }
    void SelectAll() { m_main_win->SelectAll(); }
    bool IsSelected(wxTreeItemId const& item) const { return m_main_win->IsSelected(item); }
    bool IsExpanded(wxTreeItemId const& item) const { return m_main_win->IsExpanded(item); }
    bool HasChildren(wxTreeItemId const& item) const { return m_main_win->HasChildren(item); }
    bool IsBold(wxTreeItemId const& item) const { return m_main_win->IsBold(item); }
    bool GetItemBold(wxTreeItemId const& item) const { return m_main_win->IsBold(item); }
    bool IsVisible(wxTreeItemId const& item, bool fullRow = false) const
    {
        return m_main_win->IsVisible(item, fullRow);
    }
    bool GetBoundingRect(wxTreeItemId const& item, wxRect& rect, bool textOnly = false) const
    {
        return m_main_win->GetBoundingRect(item, rect, textOnly);
    }
    void Expand(wxTreeItemId const& item) { m_main_win->Expand(item); }
    void Collapse(wxTreeItemId const& item) { m_main_win->Collapse(item); }
    void CollapseAndReset(wxTreeItemId const& item) { m_main_win->CollapseAndReset(item); }
    void Toggle(wxTreeItemId const& item) { m_main_win->Toggle(item); }
    void ExpandAll(wxTreeItemId const& item) { m_main_win->ExpandAll(item); }
    void EnsureVisible(wxTreeItemId const& item) { m_main_win->EnsureVisible(item); }
    void ScrollTo(wxTreeItemId const& item) { m_main_win->ScrollTo(item); }

    wxTreeItemId GetItemParent(wxTreeItemId const& item) const { return m_main_win->GetItemParent(item); }
    // The cookie holds the position of the walk: this call sets it, and the same variable then
    // goes to GetNextChild with the same parent. Use a separate cookie for each nested walk.
    wxTreeItemId GetFirstChild(wxTreeItemId const& item, wxTreeItemIdValue& cookie) const
    {
        return m_main_win->GetFirstChild(item, cookie);
    }
    wxTreeItemId GetNextChild(wxTreeItemId const& item, wxTreeItemIdValue& cookie) const
    {
        return m_main_win->GetNextChild(item, cookie);
    }
    wxTreeItemId GetPrevChild(wxTreeItemId const& item, wxTreeItemIdValue& cookie) const
    {
        return m_main_win->GetPrevChild(item, cookie);
    }
    wxTreeItemId GetLastChild(wxTreeItemId const& item, wxTreeItemIdValue& cookie) const
    {
        return m_main_win->GetLastChild(item, cookie);
    }
    wxTreeItemId GetNextSibling(wxTreeItemId const& item) const { return m_main_win->GetNextSibling(item); }
    wxTreeItemId GetPrevSibling(wxTreeItemId const& item) const { return m_main_win->GetPrevSibling(item); }
    // CheckAll and UnCheckAll step through the rows with this, starting from the root, until the
    // id is no longer valid.
    wxTreeItemId GetNext(wxTreeItemId const& item) const { return m_main_win->GetNext(item, true); }
    wxTreeItemId GetPrev(wxTreeItemId const& item) const { return m_main_win->GetPrev(item, true); }
    wxTreeItemId GetFirstVisibleItem(bool fullRow = false) const
    {
        return m_main_win->GetFirstVisibleItem(fullRow);
    }
    wxTreeItemId GetNextVisible(wxTreeItemId const& item, bool fullRow = false) const
    {
        return m_main_win->GetNextVisible(item, fullRow);
    }
    wxTreeItemId GetPrevVisible(wxTreeItemId const& item, bool fullRow = false) const
    {
        return m_main_win->GetPrevVisible(item, fullRow);
    }
    wxTreeItemId GetFirstExpandedItem() const { return m_main_win->GetFirstExpandedItem(); }
    wxTreeItemId GetNextExpanded(wxTreeItemId const& item) const { return m_main_win->GetNextExpanded(item); }
    wxTreeItemId GetPrevExpanded(wxTreeItemId const& item) const { return m_main_win->GetPrevExpanded(item); }
    int GetCount() const { return m_main_win->GetCount(); }
    // As in the toolkit's own tree, the default counts all descendants, and recursive false only
    // the direct children.
    int GetChildrenCount(wxTreeItemId const& item, bool recursive = true) const
    {
        return m_main_win->GetChildrenCount(item, recursive);
    }

    wxString GetItemText(wxTreeItemId const& item) const { return m_main_win->GetItemText(item); }
    wxString GetItemText(wxTreeItemId const& item, int column) const
    {
        return m_main_win->GetItemText(item, column);
    }
    void SetItemText(wxTreeItemId const& item, int column, wxString const& text)
    {
        m_main_win->SetItemText(item, column, text);
    }
    void SetItemText(wxTreeItemId const& item, wxString const& text)
    {
        // The main column is looked up at each call, so the text lands in whichever column is the
        // main one at that moment.
        m_main_win->SetItemText(item, GetMainColumn(), text);
    }
    int GetItemImage(wxTreeItemId const& item, int column, wxTreeItemIcon which = wxTreeItemIcon_Normal) const
    {
        return m_main_win->GetItemImage(item, column, which);
    }
    void SetItemImage(wxTreeItemId const& item, int column, int image,
                      wxTreeItemIcon which = wxTreeItemIcon_Normal)
    {
        m_main_win->SetItemImage(item, column, image, which);
    }
    wxTreeItemData* GetItemData(wxTreeItemId const& item) const { return m_main_win->GetItemData(item); }
    void SetItemData(wxTreeItemId const& item, wxTreeItemData* data) { m_main_win->SetItemData(item, data); }
    // As in the toolkit's own tree, this marks a row as expandable before it has any child rows,
    // so that they can be added when it is first expanded.
    void SetItemHasChildren(wxTreeItemId const& item, bool has = true)
    {
        m_main_win->SetItemHasChildren(item, has);
    }
    void SetItemBold(wxTreeItemId const& item, bool bold = true) { m_main_win->SetItemBold(item, bold); }
    wxColour GetItemTextColour(wxTreeItemId const& item) const { return m_main_win->GetItemTextColour(item); }
    wxColour GetItemBackgroundColour(wxTreeItemId const& item) const
    {
        return m_main_win->GetItemBackgroundColour(item);
    }
    wxFont GetItemFont(wxTreeItemId const& item) const { return m_main_win->GetItemFont(item); }
    void SetItemTextColour(wxTreeItemId const& item, wxColour const& c)
    {
        m_main_win->SetItemTextColour(item, c);
    }
    void SetItemBackgroundColour(wxTreeItemId const& item, wxColour const& c)
    {
        m_main_win->SetItemBackgroundColour(item, c);
    }
    void SetItemFont(wxTreeItemId const& item, wxFont const& font) { m_main_win->SetItemFont(item, font); }
    void SetDragItem(wxTreeItemId const& item = wxTreeItemId()) { m_main_win->SetDragItem(item); }
    void SortChildren(wxTreeItemId const& item) { m_main_win->SortChildren(item); }
    wxTreeItemId FindItem(wxTreeItemId const& item, wxString const& text, int mode = 0)
    {
        return m_main_win->FindItem(item, text, mode);
    }
    // `point` in the control's client coordinates.
    wxTreeItemId HitTest(wxPoint const& point, int& flags, int& column);
    // Does nothing, whatever the arguments: a call starts no edit and sends no event.
    void EditLabel(wxTreeItemId const&, int) {}

    // ---- title-list additions
    void SetItemHeight(wxTreeItemId const& item, int const& height)
    {
        m_main_win->SetItemHeight(item, height);
    }
    int GetItemHeight(wxTreeItemId const& item) const { return m_main_win->GetItemHeight(item); }
    // Gives one cell in the item window's coordinates, following the scroll position. With 100 px
    // columns the cell of column 3 starts at x 300, one pixel below the row's top; the main
    // column's cell starts 2 px in.
    wxRect GetItemRect(wxTreeItemId const& item, int column) { return m_main_win->GetItemRect(item, column); }
    // For the zoom box the label is the row's zoom mode: the box shows it for the selected row and
    // writes the user's choice back to it.
    void SetItemLabelText(wxTreeItemId const& item, wxString text);
    wxString GetItemLabelText(wxTreeItemId const& item) const;
    // Turns the striped background and the lines between columns on or off. The first and third
    // rows are tinted, the second is not, a selected row shows the selection colour instead, and
    // an empty list is striped too.
    void EnableMacStyle(bool enable) { m_main_win->EnableMacStyle(enable); }
    // Puts the zoom box over the zoom cell when exactly one row is selected and hides it
    // otherwise. Call it from the owner's selection-changed handler, and again after hiding a
    // column, so that the box covers the cell where it now is.
    void OnSelect() { m_main_win->OnSelect(); }
    void OnMoveBox() { m_main_win->OnMoveBox(); }
    // Call this after changing the zoom column's width: a column set to 140 px then gets a box 140
    // px wide.
    void ReSizeBox() { m_main_win->ReSizeBox(); }
    // Selected rows trade places with unselected neighbours only. With A B C D and B and D
    // selected, moving up gives B A D C. A selected block already at the edge stays whole: with A,
    // B and D selected, moving up gives A B D C.
    void Move(bool up) { up ? m_main_win->MoveUp() : m_main_win->MoveDown(); }
    // Sets the state and the main column's image together, so that the two stay in step.
    void SetCheck(wxTreeItemId const& item, bool checked);
    bool IsChecked(wxTreeItemId const& item) const;
    void CheckAll();
    void UnCheckAll();
    void SetImageFlag(wxTreeItemId const& item, int flag);
    void TagTopRoot(wxTreeItemId const& item);

    // Both windows belong to this control as its children. Callers only borrow the pointers, which
    // are null before Create.
    wxTreeListHeaderWindow* GetHeaderWindow() const { return m_header_win; }
    wxTreeListMainWindow* GetMainWindow() const { return m_main_win; }

    // These overrides pass the request on to the child windows, which cover the control. Each
    // tests the pointers, since the toolkit may call it before Create has made them.
    void SetFocus() override;
    void Refresh(bool erase = true, wxRect const* rect = nullptr) override;
    bool SetBackgroundColour(wxColour const& colour) override;
    bool SetForegroundColour(wxColour const& colour) override;
    bool SetFont(wxFont const& font) override;
    // By the toolkit's convention the window owns the target from here on, so it must come from
    // new.
    void SetDropTarget(wxDropTarget* target) override;

  protected:
    // Fixed at 200 by 200 px whatever the rows and columns are; sizers start from it when no other
    // size is given.
    wxSize DoGetBestSize() const override;

  private:
    // Friendship lets the two child windows use private members such as PassToParent.
    friend class wxTreeListMainWindow;
    friend class wxTreeListHeaderWindow;

    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    // Hands `event` to the parent window's handler; false while the control or its parent is
    // being destroyed.
    bool PassToParent(wxEvent& event);
    bool IsDying() const;

    // The item window is made first, so during Create there is a moment when m_main_win is set and
    // this is still null. Code that can run then has to test both.
    wxTreeListHeaderWindow* m_header_win = nullptr;
    wxTreeListMainWindow* m_main_win = nullptr;
    bool m_headerHidden = false;
    // Pixels given to the header at the last layout, 0 before the first one.
    // CalculateAndSetHeaderHeight stores the measured height here only until the layout sets the
    // final one.
    int m_headerHeight = 0;
    // This flag and the next two are stored so that Create can hand them to the item window.
    bool m_tallRows = false;
    bool m_shiftedBackground = false;
    bool m_zoomBox = false;

    static constexpr int kBestSizePx = 200;

    // Lets the toolkit create the control by class name, which needs the default constructor
    // above.
    wxDECLARE_DYNAMIC_CLASS(wxTreeListCtrl);
    wxDECLARE_EVENT_TABLE();
};

} // namespace QUORVANE
