/*
 * Loads skin settings and item bitmaps from a folder. CSkinInfo answers reads by section and key
 * through one SkinKeys object, built at the first read and rebuilt when the language selects
 * another file. CSkinMgr lists the entries of a library folder and passes a chosen folder to its
 * registered CSkinItem objects, which load their own bitmaps.
 */
#include "Skin.h"

#include "Language.h"
#include "SkinKeys.h"

#include <wx/bitmap.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

CSkinMgr* g_skinMgr = nullptr;
CSkinInfo* g_skinInfo = nullptr;

namespace
{

constexpr int kDefaultSpacing = 2;
constexpr int kBlankBitmapSize = 100;

} // namespace

CSkinInfo::CSkinInfo() = default;

CSkinInfo::CSkinInfo(wxString folder)
{
    Load(folder);
}

CSkinInfo::~CSkinInfo() = default;

// A missing folder returns false and leaves the previous skin in place. A folder whose skin has no
// Name also returns false, yet its path and keys have already replaced the old ones.
bool CSkinInfo::Load(wxString folder)
{
    if (!wxDir::Exists(folder)) return false;
    // The length test keeps the root "/" whole; "/skins/blue//" becomes "/skins/blue".
    while (folder.length() > 1 && folder.EndsWith("/"))
        folder.RemoveLast();
    m_strSkinPath = folder;
    // Dropping the keys forces a fresh read even when the same folder is loaded again; GetName
    // below reads through the new path, so that is set first.
    m_keys.reset();
    m_bLoaded = !GetName().empty();
    return m_bLoaded;
}

wxString CSkinInfo::GetSkinFile() const
{
    wxString file = m_strSkinPath + "/skin.ini";
    if (g_language != nullptr) {
        wxString variant = KVXLanguage::GetLangFilename(g_language, file);
        if (variant != file && wxFileName::FileExists(variant)) return variant;
    }
    return file;
}

wxString CSkinInfo::GetName()
{
    return GetString("Name", "", "Main");
}

SkinKeys const& CSkinInfo::Keys()
{
    wxString const file = GetSkinFile();
    if (!m_keys || m_keys->File() != file) m_keys = std::make_unique<SkinKeys>(file);
    return *m_keys;
}

int CSkinInfo::GetInt(wxString key, int def, wxString section)
{
    return m_strSkinPath.empty() ? def : Keys().GetInt(key, def, section);
}

wxString CSkinInfo::GetString(wxString key, wxString def, wxString section)
{
    return m_strSkinPath.empty() ? def : Keys().GetString(key, def, section);
}

void CSkinInfo::GetSpacingInfo(_SpacingInfo* info, wxString section)
{
    if (info == nullptr) return;
    info->top = GetInt("TopMargin", kDefaultSpacing, section);
    info->bottom = GetInt("BottomMargin", kDefaultSpacing, section);
    info->left = GetInt("LeftMargin", kDefaultSpacing, section);
    info->right = GetInt("RightMargin", kDefaultSpacing, section);
    info->vSpacing = GetInt("VSpacing", kDefaultSpacing, section);
    info->hSpacing = GetInt("HSpacing", kDefaultSpacing, section);
}

CSkinItem::CSkinItem() = default;

CSkinItem::~CSkinItem()
{
    delete m_pBitmap;
}

// A bitmap that fails to load is replaced by a blank one of 100 by 100, so the result is true
// either way and the old bitmap is always replaced.
bool CSkinItem::LoadSkin(wxString const& folder)
{
    wxLogNull quiet;
    auto* bitmap = new wxBitmap();
    if (!bitmap->LoadFile(folder + "/" + m_strName, wxBITMAP_TYPE_BMP) || !bitmap->IsOk()) {
        delete bitmap;
        bitmap = new wxBitmap(kBlankBitmapSize, kBlankBitmapSize);
    }
    delete m_pBitmap;
    m_pBitmap = bitmap;
    return true;
}

CSkinMgr::CSkinMgr() = default;
CSkinMgr::~CSkinMgr() = default;

void CSkinMgr::SetSkinLibPath(wxString const& folder)
{
    m_strSkinLibPath = folder;
    // Registered items are dropped too, so AddItem must follow this call.
    m_arrItems.Clear();
}

void CSkinMgr::Clear()
{
    m_arrSkinList.Clear();
}

// Appends to the list, so a second call without Clear repeats the entries; plain files are listed
// along with folders.
int CSkinMgr::LoadSkinList()
{
    if (wxDir::Exists(m_strSkinLibPath)) {
        wxDir dir(m_strSkinLibPath);
        wxString name;
        for (bool more = dir.IsOpened() && dir.GetFirst(&name, "*.*", wxDIR_FILES | wxDIR_DIRS); more;
             more = dir.GetNext(&name))
            m_arrSkinList.Add(m_strSkinLibPath + "/" + name);
    }
    return static_cast<int>(m_arrSkinList.GetCount());
}

wxString CSkinMgr::GetSkinPath(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_arrSkinList.GetCount()) return wxString();
    return m_arrSkinList[index];
}

bool CSkinMgr::AddItem(CSkinItem* item)
{
    if (item == nullptr || FindItem(item) >= 0) return false;
    m_arrItems.Add(item);
    return true;
}

int CSkinMgr::FindItem(CSkinItem* item)
{
    return m_arrItems.Index(item);
}

bool CSkinMgr::RemoveItem(CSkinItem* item)
{
    int index = FindItem(item);
    if (index < 0) return false;
    m_arrItems.RemoveAt(static_cast<std::size_t>(index));
    return true;
}

// Stops at the first item that reports failure, with the new path kept and earlier items already
// changed.
bool CSkinMgr::LoadSkin(wxString const& folder)
{
    m_strCurSkinPath = folder;
    for (std::size_t i = 0; i < m_arrItems.GetCount(); ++i)
        if (!m_arrItems[i]->LoadSkin(folder)) return false;
    return true;
}
