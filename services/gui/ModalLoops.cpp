#include "ModalLoops.h"

#include "ToolkitSymbol.h"

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdio>
#include <utility>


namespace
{

struct ListCell { // a GList of GLib
    void* data;
    ListCell* next;
    ListCell* prev;
};

// Calls visit(window) for each of the toolkit's top-level windows.
template <class Visit> void ForEachToplevel(Visit visit)
{
    auto const toplevels = ToolkitSymbol<ListCell* (*)()>("gtk_window_list_toplevels");
    auto const freeList = ToolkitSymbol<void (*)(ListCell*)>("g_list_free");
    if (!toplevels || !freeList) return;
    ListCell* const windows = toplevels();
    for (ListCell* cell = windows; cell; cell = cell->next)
        visit(cell->data);
    freeList(windows);
}

constexpr int kGtkResponseCancel = -6;               // GTK_RESPONSE_CANCEL
constexpr int kAssertBoxContinue = 1;                // GTK_ASSERT_DIALOG_CONTINUE (wx/gtk/assertdlg_gtk.h)
constexpr char kAssertBoxType[] = "GtkAssertDialog"; // the toolkit's assertion box, run by gtk_dialog_run

template <class T> bool Contains(std::vector<T> const& list, T const& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A GTK dialog on screen, which gtk_dialog_run is running (the toolkit's native boxes).
bool IsShownGtkDialog(void* widget)
{
    auto const dialogType = ToolkitSymbol<unsigned long (*)()>("gtk_dialog_get_type");
    auto const isA = ToolkitSymbol<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
    auto const visible = ToolkitSymbol<int (*)(void*)>("gtk_widget_get_visible");
    return widget && dialogType && isA && visible && isA(widget, dialogType()) && visible(widget);
}

void Respond(void* gtkDialog, int response)
{
    if (auto const respond = ToolkitSymbol<void (*)(void*, int)>("gtk_dialog_response"))
        respond(gtkDialog, response);
}

// The menus on screen are cancelled as Escape cancels them, each from its outermost shell (a
// menu bar's, or a popup's own): a popup runs a loop of its own that no dialog hook sees, which
// returns once the current event is handled, and no menu is left to close over a deleted window.
void CancelMenus()
{
    auto const isA = ToolkitSymbol<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
    auto const menuType = ToolkitSymbol<unsigned long (*)()>("gtk_menu_get_type");
    auto const shellType = ToolkitSymbol<unsigned long (*)()>("gtk_menu_shell_get_type");
    auto const itemType = ToolkitSymbol<unsigned long (*)()>("gtk_menu_item_get_type");
    auto const child = ToolkitSymbol<void* (*)(void*)>("gtk_bin_get_child");
    auto const attachedTo = ToolkitSymbol<void* (*)(void*)>("gtk_menu_get_attach_widget");
    auto const parent = ToolkitSymbol<void* (*)(void*)>("gtk_widget_get_parent");
    auto const visible = ToolkitSymbol<int (*)(void*)>("gtk_widget_get_visible");
    auto const cancel = ToolkitSymbol<void (*)(void*)>("gtk_menu_shell_cancel");
    if (!isA || !menuType || !shellType || !itemType || !child || !attachedTo || !parent || !visible || !cancel)
        return;
    std::vector<void*> shells;
    ForEachToplevel([&](void* window) {
        // A menu's window holds the menu alone, and shows while the menu is up.
        void* shell = visible(window) ? child(window) : nullptr;
        if (!shell || !isA(shell, menuType())) return;
        // A submenu hangs from an item of the shell it opened from.
        while (isA(shell, menuType())) {
            void* const item = attachedTo(shell);
            void* const above = item && isA(item, itemType()) ? parent(item) : nullptr;
            if (!above || !isA(above, shellType())) break;
            shell = above;
        }
        if (!Contains(shells, shell)) shells.push_back(shell);
    });
    for (void* shell : shells)
        cancel(shell);
}

void QuietAssert(wxString const& file, int line, wxString const& func, wxString const& cond,
                 wxString const& msg)
{
    std::fprintf(stderr, "%s:%d: %s: assertion \"%s\" failed: %s\n", file.utf8_str().data(), line,
                 func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
}

class Follower : public wxModalDialogHook
{
  public:
    Follower() { Register(); }

    std::vector<wxWeakRef<wxDialog>> open; // in the order they came
    std::vector<wxDialog*> ending;         // ended, their ShowModal not returned yet
    std::vector<wxDialog*> endingLoops;    // those of them that run the toolkit's own loop
    // Dialogs of the toolkit's own loop to end, innermost first: such a loop only ends while it is
    // the innermost one (an EndModal below another is lost), so each waits for those above it.
    std::vector<wxWeakRef<wxDialog>> queued;
    std::vector<void*> endingBoxes;          // assertion boxes answered, not destroyed yet
    std::vector<std::function<void()>> then; // posted, in the order given, once all are empty
    bool refusing = false;

    void End(wxDialog* dialog)
    {
        if (dialog->IsModal()) {
            dialog->EndModal(wxID_CANCEL);
            endingLoops.push_back(dialog);
        } else {
            Respond(dialog->GetHandle(), kGtkResponseCancel); // a native box: ShowModal gives wxID_CANCEL
        }
        ending.push_back(dialog);
    }

    // Ends the next loop waiting once none above it is left.
    void EndNextLoop()
    {
        while (endingLoops.empty() && !queued.empty()) {
            wxWeakRef<wxDialog> const next = queued.front();
            queued.erase(queued.begin());
            if (next && next->IsModal()) End(next.get());
        }
    }

    // Posts the calls waiting once every loop that was to end has returned.
    void Returned()
    {
        if (!ending.empty() || !queued.empty() || !endingBoxes.empty()) return;
        for (auto& call : std::exchange(then, {}))
            if (call) wxTheApp->CallAfter(std::move(call));
    }

    bool IsQueued(wxDialog* dialog) const
    {
        return std::any_of(queued.begin(), queued.end(),
                           [dialog](auto const& q) { return q.get() == dialog; });
    }

    // The toolkit's assertion boxes on screen get Continue.
    void EndAssertBoxes();

  private:
    int Enter(wxDialog* dialog) override
    {
        if (refusing) return wxID_CANCEL;
        open.emplace_back(dialog);
        return wxID_NONE;
    }

    void Exit(wxDialog* dialog) override
    {
        // A chooser enters twice (its own ShowModal and the dialog's): the inner one goes first.
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            if (it->get() == dialog) {
                open.erase(std::next(it).base());
                break;
            }
        auto const it = std::find(ending.begin(), ending.end(), dialog);
        if (it == ending.end()) return;
        ending.erase(it);
        endingLoops.erase(std::remove(endingLoops.begin(), endingLoops.end(), dialog), endingLoops.end());
        EndNextLoop();
        Returned();
    }
};

// Lives as long as the program: the toolkit's list of hooks is let go at its exit.
Follower& TheFollower()
{
    static Follower* follower = new Follower;
    return *follower;
}

void OnAssertBoxGone(void* box, void*)
{
    Follower& follower = TheFollower();
    auto const it = std::find(follower.endingBoxes.begin(), follower.endingBoxes.end(), box);
    if (it == follower.endingBoxes.end()) return;
    follower.endingBoxes.erase(it);
    follower.Returned();
}

void Follower::EndAssertBoxes()
{
    auto const typeName = ToolkitSymbol<char const* (*)(void*)>("g_type_name_from_instance");
    auto const connect =
        ToolkitSymbol<unsigned long (*)(void*, char const*, void (*)(void*, void*), void*, void*, int)>(
            "g_signal_connect_data");
    if (!typeName || !connect) return;
    ForEachToplevel([&](void* window) {
        char const* type = typeName(window);
        if (!type || wxString(type) != kAssertBoxType || !IsShownGtkDialog(window) ||
            Contains(endingBoxes, window))
            return;
        // The toolkit destroys the box as soon as its loop has returned.
        connect(window, "destroy", OnAssertBoxGone, nullptr, nullptr, 0);
        endingBoxes.push_back(window);
        Respond(window, kAssertBoxContinue);
    });
}

} // namespace

void modal_Follow()
{
    TheFollower();
}

std::vector<wxDialog*> modal_OpenDialogs()
{
    std::vector<wxDialog*> open;
    for (auto const& dialog : TheFollower().open)
        if (dialog && (dialog->IsModal() || IsShownGtkDialog(dialog->GetHandle())))
            open.push_back(dialog.get());
    return open;
}

bool modal_EndAll(std::vector<wxDialog*> const& keep, std::function<void()> then)
{
    Follower& follower = TheFollower();
    CancelMenus();
    std::vector<wxDialog*> open = modal_OpenDialogs();
    // Innermost first, as a user would answer them; each loop returns once those above it have.
    // A loop ended before is no longer among them and lies below any that came since.
    std::reverse(open.begin(), open.end());
    bool loopAbove = false;
    for (wxDialog* dialog : open) {
        bool const loop = dialog->IsModal();
        if (!Contains(keep, dialog) && !Contains(follower.ending, dialog) && !follower.IsQueued(dialog)) {
            if (loop && loopAbove)
                follower.queued.emplace_back(dialog);
            else
                follower.End(dialog);
        }
        loopAbove = loopAbove || loop;
    }
    follower.EndAssertBoxes();
    if (follower.ending.empty() && follower.queued.empty() && follower.endingBoxes.empty()) return false;
    follower.then.push_back(std::move(then));
    return true;
}

void modal_RefuseFromNowOn()
{
    TheFollower().refusing = true;
    wxSetAssertHandler(QuietAssert);
}
