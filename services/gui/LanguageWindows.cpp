// The window half of the language tables: labels of windows and menus from the loaded texts.
// GUI thread only.
#include "Language.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <algorithm>
#include <iterator>

namespace
{

// Menu ids whose labels the tables never replace.
constexpr int kFixedMenuFirst = 33006;
constexpr int kFixedMenuLast = 33020;
// Menu texts of the top menus 0..4 of a menu bar.
constexpr unsigned long kMenuBarTitles[] = {txt::kMenuBarAdd, txt::kMenuBarEdit, txt::kMenuBarBurn,
                                            txt::kMenuBarSettings, txt::kMenuBarHelp};

} // namespace

bool KVXLanguage::InitDialogStrings(wxWindow* window, long /*flag*/)
{
    if (window == nullptr) return true;
    if (window->GetId() >= 0) {
        wxString text = GetString(static_cast<unsigned long>(window->GetId()));
        if (!text.empty()) window->SetLabel(text);
    }
    for (wxWindow* child : window->GetChildren())
        InitDialogStrings(child);
    return true;
}

void KVXLanguage::SetLangMenu(wxMenu* menu, int, int)
{
    if (menu == nullptr) return;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        int id = item->GetId();
        if (id < 0) continue;
        if (item->GetSubMenu() != nullptr) SetLangMenu(item->GetSubMenu());
        wxString text = GetSubMenuItem(static_cast<unsigned long>(id));
        if (!text.empty() && (id < kFixedMenuFirst || id > kFixedMenuLast)) item->SetItemLabel(text);
    }
}

void KVXLanguage::SetMenuBar(wxMenuBar* menuBar)
{
    if (menuBar == nullptr) return;
    std::size_t count = std::min<std::size_t>(menuBar->GetMenuCount(), std::size(kMenuBarTitles));
    for (std::size_t i = 0; i < count; ++i) {
        wxString title = GetSubMenuItem(kMenuBarTitles[i]);
        if (!title.empty()) menuBar->SetMenuLabel(i, title);
        SetLangMenu(menuBar->GetMenu(i));
    }
}
