// The program's own list control: items (a text, an image of an image list and the caller's
// integer each) shown as a flow of icons (icon, small icon and list modes) or as lines under a
// column header (report mode). The windows use the icon mode for their thumbnail strips.
// Its events (wxEVT_LIST_*) are sent synchronously: an owner's handler runs inside the operation
// that caused it and must not rely on the operation having finished. GUI thread only.
//
// With wxLC_VIRTUAL the control holds no items: the owner derives from it, sets the number of
// rows with SetItemCount and answers OnGetItemText, OnGetItemImage and OnGetItemAttr for the rows
// that are shown. A virtual list is always shown in report mode (its rows are lines, placed by
// their index), and wxEVT_LIST_CACHE_HINT tells the owner the rows a repaint is about to ask for.
#pragma once

#include <wx/control.h>
#include <wx/dnd.h>
#include <wx/imaglist.h>
#include <wx/listbase.h>

namespace QUORVANE
{

class wxListMainWindow;
class wxListHeaderWindow;

class wxVeskListCtrl : public wxControl
{
  public:
    wxVeskListCtrl();
    wxVeskListCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, wxPoint const& pos = wxDefaultPosition,
                   wxSize const& size = wxDefaultSize, long style = wxLC_ICON,
                   wxValidator const& validator = wxDefaultValidator, wxString const& name = "ListCtrl");
    ~wxVeskListCtrl() override;

    // False when the toolkit cannot make the window. Without a mode bit the list mode is used.
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, wxPoint const& pos = wxDefaultPosition,
                wxSize const& size = wxDefaultSize, long style = wxLC_ICON,
                wxValidator const& validator = wxDefaultValidator, wxString const& name = "ListCtrl");

    // which: wxIMAGE_LIST_NORMAL, _SMALL or _STATE. SetImageList does not take ownership.
    void SetImageList(wxImageList* imageList, int which);
    void AssignImageList(wxImageList* imageList, int which);
    wxImageList* GetImageList(int which) const;

    // Insertions answer the index used (an index past the end appends; a negative one inserts
    // nothing and is answered as it is). A virtual list inserts nothing and answers -1.
    long InsertItem(wxListItem& info);
    long InsertItem(long index, wxString const& label);
    long InsertItem(long index, int imageIndex);
    long InsertItem(long index, wxString const& label, int imageIndex);
    // False for an invalid index.
    bool DeleteItem(long item);
    bool DeleteAllItems();
    void ClearAll();
    int GetItemCount() const;

    bool GetItem(wxListItem& info) const;
    bool SetItem(wxListItem& info);
    bool SetItem(long item, int column, wxString const& label, int imageId = -1);
    wxString GetItemText(long item, int column = 0) const; // empty for an invalid index
    void SetItemText(long item, wxString const& text);
    long GetItemData(long item) const; // 0 for an invalid index
    bool SetItemData(long item, long data);
    bool SetItemImage(long item, int image, int selImage = -1);
    long GetItemState(long item, long stateMask) const;
    bool SetItemState(long item, long state, long stateMask);
    // The next item after item (-1: from the start) with the state bits; -1 when none.
    long GetNextItem(long item, int geometry = wxLIST_NEXT_ALL, int state = wxLIST_STATE_DONTCARE) const;
    int GetSelectedItemCount() const;
    wxFont GetItemFont(long item) const;
    wxColour GetItemBackgroundColour(long item) const;
    wxColour GetItemTextColour(long item) const;
    void SetItemFont(long item, wxFont const& font);
    void SetItemBackgroundColour(long item, wxColour const& colour);
    void SetItemTextColour(long item, wxColour const& colour);

    // In the control's coordinates; false (rect untouched) for an invalid index.
    bool GetItemRect(long item, wxRect& rect, int code = wxLIST_RECT_BOUNDS) const;
    bool GetItemPosition(long item, wxPoint& pos) const;
    bool SetItemPosition(long item, wxPoint const& pos); // not supported: false
    wxSize GetItemSpacing() const;
    int GetItemSpacing(bool isSmall) const;
    void SetItemSpacing(int spacing, bool isSmall = false);
    int GetCountPerPage() const;
    long GetTopItem() const;
    wxRect GetViewRect() const;

    // Exact, case-sensitive match of the first column from max(start, 0); -1 when none.
    long FindItem(long start, wxString const& text, bool partial = false);
    long FindItem(long start, wxUIntPtr data);
    // An estimate by height; -1 when no item is there.
    long FindItem(long start, wxPoint const& pt, int direction);
    // The item at a point of the item area, flags wxLIST_HITTEST_ONITEMICON / _ONITEMLABEL; -1: none.
    long HitTest(wxPoint const& point, int& flags, long* subItem = nullptr) const;
    // False for an invalid index.
    bool EnsureVisible(long item);
    void RefreshItem(long item);
    void RefreshItems(long from, long to);
    // cmp(data of a, data of b, sortData): negative, zero or positive.
    bool SortItems(wxListCtrlCompare cmp, wxIntPtr sortData);
    void EditLabel(long item);
    void Edit(long item) { EditLabel(item); }
    bool Arrange(int flag = wxLIST_ALIGN_DEFAULT);
    bool ScrollList(int dx, int dy);

    // Virtual lists: the number of rows; the rows from the new count on are deselected.
    void SetItemCount(long count);

    // Report mode.
    int GetColumnCount() const;
    bool GetColumn(int col, wxListItem& item) const;
    bool SetColumn(int col, wxListItem& item);
    int GetColumnWidth(int col) const; // 0 for a missing column
    // width: pixels, wxLIST_AUTOSIZE (-1, widest item) or wxLIST_AUTOSIZE_USEHEADER (-2, title).
    bool SetColumnWidth(int col, int width);
    // -1 outside report mode.
    long InsertColumn(long col, wxListItem& info);
    long InsertColumn(long col, wxString const& heading, int format = wxLIST_FORMAT_LEFT, int width = -1);
    bool DeleteColumn(int col);
    bool DeleteAllColumns();
    void ResizeReportView(bool showHeader);
    int GetHeaderHeight() const { return m_headerHeight; }
    bool HasHeader() const;

    // Changing the style empties the list.
    void SetSingleStyle(long style, bool add = true);
    void SetWindowStyleFlag(long style) override;

    wxColour GetTextColour() const { return GetForegroundColour(); }
    void SetTextColour(wxColour const& colour) { SetForegroundColour(colour); }
    // The item area's colours (the control's own stay as they were); invalid before Create.
    virtual wxColour GetBackgroundColour() const;
    virtual wxColour GetForegroundColour() const;
    bool SetBackgroundColour(wxColour const& colour) override;
    bool SetForegroundColour(wxColour const& colour) override;
    bool SetFont(wxFont const& font) override;
    bool SetCursor(wxCursor const& cursor) override;
#if wxUSE_DRAG_AND_DROP
    // Drops land on the item area: the target is set there.
    void SetDropTarget(wxDropTarget* dropTarget) override;
    wxDropTarget* GetDropTarget() const override;
#endif
    void SetFocus() override;
    void Refresh(bool eraseBackground = true, wxRect const* rect = nullptr) override;
    void OnInternalIdle() override;
    bool ShouldInheritColours() const override
    {
        return false;
    }
    wxVisualAttributes GetDefaultAttributes() const override
    {
        return GetClassDefaultAttributes(GetWindowVariant());
    }
    static wxVisualAttributes GetClassDefaultAttributes(wxWindowVariant variant = wxWINDOW_VARIANT_NORMAL);

    wxListMainWindow* GetMainWindow() const
    {
        return m_mainWin;
    }
    wxListHeaderWindow* GetHeaderWindow() const
    {
        return m_headerWin;
    }

  protected:
    // A virtual list's rows, asked for while they are painted, hit or edited; by default an
    // empty text, no image (-1) and no own colours (null; the owner keeps what it answers).
    virtual wxString OnGetItemText(long item, long column) const;
    virtual int OnGetItemImage(long item) const;
    virtual wxListItemAttr* OnGetItemAttr(long item) const;

    wxSize DoGetBestSize() const override;
    // The menu opens over the item area, at the same point of the control.
    bool DoPopupMenu(wxMenu* menu, int x, int y) override;
    void DoFreeze() override;
    void DoThaw() override;

  private:
    friend class wxListMainWindow;
    void Init();
    void CreateHeaderWindow();
    void CalculateAndSetHeaderHeight();
    void OnSize(wxSizeEvent& event);

    wxImageList* m_imageListNormal = nullptr;
    wxImageList* m_imageListSmall = nullptr;
    wxImageList* m_imageListState = nullptr;
    bool m_ownsImageListNormal = false;
    bool m_ownsImageListSmall = false;
    bool m_ownsImageListState = false;
    wxListHeaderWindow* m_headerWin = nullptr;
    wxListMainWindow* m_mainWin = nullptr;
    int m_headerHeight = 0;

    wxDECLARE_DYNAMIC_CLASS(wxVeskListCtrl);
    wxDECLARE_EVENT_TABLE();
};

} // namespace QUORVANE
