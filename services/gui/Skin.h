// The skin store: the current skin folder and reads of its skin.ini (or the current language's
// variant skin_<code>.ini when that exists). GUI thread only.
#pragma once

#include <wx/arrstr.h>
#include <wx/dynarray.h>
#include <wx/string.h>

#include <memory>

class SkinKeys;
class wxBitmap;

struct _SpacingInfo {
    int top;
    int bottom;
    int left;
    int right;
    int vSpacing;
    int hSpacing;
};

class CSkinInfo
{
  public:
    CSkinInfo();
    explicit CSkinInfo(wxString folder);
    virtual ~CSkinInfo();

    // When the folder exists: stores it and returns whether its skin names itself ("Name" of
    // section "Main"). A folder that does not exist changes nothing and gives false.
    bool Load(wxString folder);
    bool IsLoaded() const { return m_bLoaded; }

    wxString GetName();
    // (key, default, section): the key of section ("Main" when empty) as a decimal number;
    // the default when missing or no number.
    int GetInt(wxString key, int def, wxString section);
    wxString GetString(wxString key, wxString def, wxString section);
    // TopMargin, BottomMargin, LeftMargin, RightMargin, VSpacing, HSpacing of the section, each
    // defaulting to 2.
    void GetSpacingInfo(_SpacingInfo* info, wxString section);

    // The skin file reads come from: the language variant of skin.ini when it exists.
    wxString GetSkinFile() const;

    wxString m_strSkinPath; // the folder of the current skin, without a trailing "/"

  private:
    // The skin file read once; read again when the folder or the language variant changes.
    SkinKeys const& Keys();

    bool m_bLoaded = false;
    std::unique_ptr<SkinKeys> m_keys;
};

// A picture of the skin that is loaded again whenever the skin changes.
class CSkinItem
{
  public:
    CSkinItem();
    virtual ~CSkinItem();
    // Loads folder + "/" + name as a BMP file; an unusable picture gives a blank 100 x 100 bitmap
    // of the screen's depth. Always true. The item owns its bitmap.
    virtual bool LoadSkin(wxString const& folder);

    wxString m_strName;
    wxBitmap* m_pBitmap = nullptr;
};

WX_DEFINE_ARRAY_PTR(CSkinItem*, SkinItemArray);

class CSkinMgr
{
  public:
    CSkinMgr();
    virtual ~CSkinMgr();

    void SetSkinLibPath(wxString const& folder); // also unregisters all items
    void SetSkinPath() {}
    void Clear();
    // Adds every entry matching "<library>/*.*" (full paths) to the list; returns its size.
    int LoadSkinList();
    // The list entry at index; empty for an index beyond the list.
    wxString GetSkinPath(int index);

    bool AddItem(CSkinItem* item);    // false when that item is registered already
    int FindItem(CSkinItem* item);    // index, -1 when absent
    bool RemoveItem(CSkinItem* item); // false when it was not registered
    // Sets the current folder, then loads the items in order until one fails; true when all did.
    bool LoadSkin(wxString const& folder);

    wxArrayString m_arrSkinList;
    wxString m_strSkinLibPath;
    wxString m_strCurSkinPath; // the current skin folder, read by the main window
    SkinItemArray m_arrItems;
};

extern CSkinMgr* g_skinMgr;

// The body colour of the Default skin's windows (its generator's kBodyTop), for the dialogs that
// have no background picture; their skinned buttons are drawn over it. Red, green, blue.
inline constexpr unsigned char SKIN_BODY_COLOUR[3] = {236, 240, 245};
extern CSkinInfo* g_skinInfo;
