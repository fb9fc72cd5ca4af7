// One row of the tree-list: a text per column, images, client data, state bits and the title-list
// additions (check state, tags, zoom-mode label).
#pragma once

#include "treelist/TreeListDefs.h"

#include <wx/arrstr.h>
#include <wx/gdicmn.h>
#include <wx/itemattr.h>
#include <wx/treebase.h>

#include <vector>

namespace QUORVANE
{

using wxTreeItemAttr = wxItemAttr;
using wxArrayTreeListItems = std::vector<wxTreeListItem*>;

class wxTreeListItem
{
  public:
    // The item owns `data` (deleted with the item) and stores its own id in it.
    wxTreeListItem(wxTreeListMainWindow* owner, wxTreeListItem* parent, wxArrayString const& texts, int image,
                   int selImage, wxTreeItemData* data);
    ~wxTreeListItem();
    wxTreeListItem(wxTreeListItem const&) = delete;
    wxTreeListItem& operator=(wxTreeListItem const&) = delete;

    // Empty when the item has no texts; with wxTR_VIRTUAL_TEXT the control supplies it; a
    // column beyond the stored texts reads as empty.
    wxString GetText(int column) const;
    // Fills the texts up to the column count first; a column not below it is ignored.
    void SetText(int column, wxString const& text);
    void SetText(wxString const& text);

    // Main column: the image of the state; other columns: the column image, -1 when none.
    int GetImage(int column, wxTreeItemIcon which = wxTreeItemIcon_Normal) const;
    void SetImage(int column, int image, wxTreeItemIcon which);
    // The image for the item's collapsed/expanded and highlighted state, falling back to normal.
    int GetCurrentImage() const;

    // Direct children, or all descendants when recursive.
    int GetChildrenCount(bool recursive = true) const;
    // Raises width and height to cover this item and its expanded descendants.
    void GetSize(int& width, int& height, wxTreeListMainWindow const* owner) const;
    // The item under `point` (logical coordinates) among this item and its expanded descendants.
    wxTreeListItem* HitTest(wxPoint const& point, wxTreeListMainWindow const* owner, int& flags, int& column,
                            int level);
    // Deletes all descendants; with an item area each one is announced first and forgotten by it.
    void DeleteChildren(wxTreeListMainWindow* owner);

    // The attributes, created on first use (then owned by the item).
    wxTreeItemAttr* Attr();
    wxTreeItemAttr* GetAttributes() const { return m_attr; }

    // The zoom-mode text; an empty one reads as "Letterbox".
    wxString GetLabelText() const;

    wxArrayTreeListItems& GetChildren() { return m_children; }
    wxArrayTreeListItems const& GetChildren() const { return m_children; }
    wxTreeListItem* GetItemParent() const { return m_parent; }
    wxTreeItemData* GetData() const { return m_data; }
    void SetData(wxTreeItemData* data) { m_data = data; }
    bool HasChildren() const { return !m_children.empty(); }
    bool HasPlus() const { return m_hasPlus || HasChildren(); }
    bool IsExpanded() const { return !m_collapsed; }
    bool IsSelected() const { return m_highlighted; }
    bool IsBold() const { return m_bold; }
    // True when this item is `other` or lies under it.
    bool IsUnder(wxTreeListItem const* other) const;

    // Title-list state, read and written directly by the item area.
    int m_checked = 0;
    int m_topRootTag = 0;
    int m_imageFlag = -1;

    int m_x = 0;      // logical x of the level (button centre)
    int m_y = 0;      // logical y of the row top
    int m_textX = 0;  // logical x where the main-column text starts
    int m_width = 0;  // width of the main-column content: image + text + 2
    int m_height = 0; // own row height
    bool m_collapsed = true;
    bool m_highlighted = false;
    bool m_hasPlus = false;
    bool m_bold = false;
    wxString m_labelText = kZoomLetterbox;

  private:
    wxTreeListMainWindow* m_owner;
    wxArrayString m_texts;
    wxTreeItemData* m_data;
    wxArrayTreeListItems m_children;
    wxTreeListItem* m_parent;
    wxTreeItemAttr* m_attr = nullptr;
    bool m_ownsAttr = false;
    short m_images[wxTreeItemIcon_Max];
    std::vector<short> m_colImages;
};

} // namespace QUORVANE
