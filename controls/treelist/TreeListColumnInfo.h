// One column of the tree-list: header text, width, alignment, image, shown and editable flags.
#pragma once

#include <wx/object.h>
#include <wx/string.h>

#include <vector>

namespace QUORVANE
{

class wxTreeListColumnInfo : public wxObject
{
  public:
    explicit wxTreeListColumnInfo(wxString const& text = wxEmptyString, int width = kDefaultWidthPx,
                                  int alignment = 0, int image = -1, bool shown = true, bool editable = false)
        : m_text(text), m_width(width), m_alignment(alignment), m_image(image), m_shown(shown),
          m_editable(editable)
    {
    }

    static constexpr int kDefaultWidthPx = 100;

    wxString const& GetText() const { return m_text; }
    wxTreeListColumnInfo& SetText(wxString const& text)
    {
        m_text = text;
        return *this;
    }
    int GetWidth() const { return m_width; }
    wxTreeListColumnInfo& SetWidth(int width)
    {
        m_width = width;
        return *this;
    }
    // wxALIGN_LEFT, wxALIGN_RIGHT or wxALIGN_CENTER; governs header and cell text.
    int GetAlignment() const { return m_alignment; }
    wxTreeListColumnInfo& SetAlignment(int alignment)
    {
        m_alignment = alignment;
        return *this;
    }
    int GetImage() const { return m_image; }
    wxTreeListColumnInfo& SetImage(int image)
    {
        m_image = image;
        return *this;
    }
    int GetSelectedImage() const { return m_selectedImage; }
    bool IsShown() const { return m_shown; }
    wxTreeListColumnInfo& SetShown(bool shown)
    {
        m_shown = shown;
        return *this;
    }
    bool IsEditable() const { return m_editable; }
    wxTreeListColumnInfo& SetEditable(bool editable)
    {
        m_editable = editable;
        return *this;
    }

    // The description returned for any column index outside the columns.
    static wxTreeListColumnInfo const& Invalid();

  private:
    wxString m_text;
    int m_width;
    int m_alignment;
    int m_image;
    int m_selectedImage = -1;
    bool m_shown;
    bool m_editable;
};

// The header's columns, held by value.
using wxArrayTreeListColumnInfo = std::vector<wxTreeListColumnInfo>;

} // namespace QUORVANE
