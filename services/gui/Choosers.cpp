/*
 * Each chooser call looks up a start folder by key, gets an answer and stores the answer's folder
 * for the next call with that key. The answer comes from the hook when one is set, otherwise from
 * a wxWidgets dialog run by the caller's runner or by ShowModal. The single-file call goes through
 * the multi-file one and so behaves the same. The hook and the folder map are shared by the whole
 * process without a lock.
 */
#include "Choosers.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include <map>

namespace
{

ChooserHook g_hook;
std::map<wxString, wxString> g_lastFolders; // chooser key -> the folder last chosen in it

int Run(wxDialog& dialog, ChooserRunner const& run)
{
    return run ? run(dialog) : dialog.ShowModal();
}

void Remember(wxString const& key, ChooserKind kind, wxString const& chosen)
{
    // A cancelled chooser arrives here as an empty path and must leave the key's earlier folder in
    // place.
    if (chosen.empty()) return;
    // A file chooser's answer that is a folder (a save name typed as one) opens it next time.
    bool const isFolder = kind == CHOOSE_FOLDER || wxFileName::DirExists(chosen);
    wxString folder = isFolder ? chosen : wxFileName(chosen).GetPath();
    // Turns "/mnt/disc//" into "/mnt/disc"; the length test keeps the root "/" from becoming
    // empty.
    while (folder.length() > 1 && folder.EndsWith("/"))
        folder.RemoveLast();
    // An unreadable folder is not stored, so the key keeps the one it had.
    if (wxFileName::IsDirReadable(folder)) g_lastFolders[key] = folder;
}

} // namespace

wxString vesk_AnyCaseWildcard(wxString const& wildcard)
{
    wxString shown;
    bool pattern = false; // the parts alternate: description, pattern
    bool inBrackets = false;
    for (wxUniChar const c : wildcard) {
        if (c == '|') {
            pattern = !pattern;
            // A '[' left open ends with its part; carried over, it would keep the letters of the
            // next pattern from being expanded.
            inBrackets = false;
        } else if (pattern && !inBrackets && c == '[') {
            inBrackets = true;
        } else if (pattern && inBrackets && c == ']') {
            inBrackets = false;
        } else if (pattern && !inBrackets && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            char const letter = static_cast<char>(c.GetValue());
            char const lower = letter >= 'a' ? letter : static_cast<char>(letter - 'A' + 'a');
            // 'G' gives lower 'g' and so "[gG]". The continue then skips the plain copy below,
            // which would make it "[gG]G".
            shown << '[' << lower << static_cast<char>(lower - 'a' + 'A') << ']';
            continue;
        }
        shown << c;
    }
    return shown;
}

void vesk_SetChooserHook(ChooserHook hook)
{
    g_hook = std::move(hook);
}

void vesk_ForgetChooserFolders()
{
    g_lastFolders.clear();
}

wxString vesk_ChooserStart(wxString const& key)
{
    auto const last = g_lastFolders.find(key);
    // The folder may have gone since it was chosen, so it is tested at each start. The entry stays
    // in the map and counts again if the folder comes back.
    if (last != g_lastFolders.end() && wxFileName::DirExists(last->second)) return last->second;
    return wxFileName::GetHomeDir();
}

wxString vesk_ChooseFolder(wxWindow* parent, wxString const& key, wxString const& message, long style,
                           ChooserRunner const& run)
{
    wxString const start = vesk_ChooserStart(key);
    wxString path;
    if (g_hook) {
        path = g_hook({CHOOSE_FOLDER, message, start, wxString(), style, key, wxString()});
    } else {
        wxDirDialog chooser(parent, message, start, style);
        if (Run(chooser, run) == wxID_OK) path = chooser.GetPath();
    }
    Remember(key, CHOOSE_FOLDER, path);
    return path;
}

wxArrayString vesk_ChooseFiles(wxWindow* parent, wxString const& key, wxString const& message,
                               wxString const& name, wxString const& wildcard, long style,
                               ChooserRunner const& run)
{
    wxString const start = vesk_ChooserStart(key);
    wxArrayString paths;
    if (g_hook) {
        // The hook sees the wildcard as the caller wrote it, without letter classes, and can give
        // one path at most, even under wxFD_MULTIPLE.
        wxString const path = g_hook({CHOOSE_FILE, message, start, wildcard, style, key, name});
        if (!path.empty()) paths.Add(path);
    } else {
        // A save chooser adds its filter's extension to a name typed without one: never a class.
        wxFileDialog chooser(parent, message, start, name,
                             (style & wxFD_SAVE) ? wildcard : vesk_AnyCaseWildcard(wildcard), style);
        if (Run(chooser, run) == wxID_OK) {
            if (style & wxFD_MULTIPLE)
                chooser.GetPaths(paths);
            else
                paths.Add(chooser.GetPath());
        }
    }
    // With several files chosen, the first one decides the folder to remember.
    if (!paths.empty()) Remember(key, CHOOSE_FILE, paths[0]);
    return paths;
}

wxString vesk_ChooseFile(wxWindow* parent, wxString const& key, wxString const& message,
                         wxString const& wildcard, long style, ChooserRunner const& run)
{
    wxArrayString const paths = vesk_ChooseFiles(parent, key, message, wxString(), wildcard, style, run);
    return paths.empty() ? wxString() : paths[0];
}
