// The item data of one title-list row: the row's title record (the row holds one reference), the
// title picture chosen in the clip editor and the clip ranges as the editor's slider keeps them.
// The list deletes it with the row.
#pragma once

#include "SelRange.h"

#include <wx/string.h>
#include <wx/treebase.h>

class TitleFile;

class ListDataTile : public wxTreeItemData
{
  public:
    // Takes over the caller's reference on the title (none is added).
    explicit ListDataTile(TitleFile* title) : m_pTitle(title) {}
    // Releases the title.
    ~ListDataTile() override;
    ListDataTile(ListDataTile const&) = delete;
    ListDataTile& operator=(ListDataTile const&) = delete;

    TitleFile* m_pTitle;
    wxString m_szTitlePicture; // the clip editor's title picture; empty when none was chosen
    SelRangeList m_lstRanges;  // empty when the row is made
};
