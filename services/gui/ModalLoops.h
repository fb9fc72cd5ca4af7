// The modal loops that run on the GUI thread: every dialog inside its ShowModal (the program's own,
// the toolkit's message and log boxes, its choosers) and the toolkit's assertion box, so that the
// program's end can close them all without a user. GUI thread only.
#pragma once

#include <functional>
#include <vector>

class wxDialog;

// Starts following the dialogs that enter ShowModal; call before the first one shows (further
// calls do nothing).
void modal_Follow();

// The dialogs whose modal loop runs now, in the order they came (not one that another hook
// answered without showing).
std::vector<wxDialog*> modal_OpenDialogs();

// Ends every modal loop that runs now but those of the dialogs in `keep`, each as its Cancel ends
// it (an assertion box as its Continue). Open menus are cancelled first, a popup's loop returning
// once the current event has been handled. False when no dialog or box was left to wait for; else
// `then` is posted once the last of them has returned (after an earlier call's, still waiting).
bool modal_EndAll(std::vector<wxDialog*> const& keep, std::function<void()> then);

// For the program's end: from now on a dialog that enters ShowModal returns wxID_CANCEL at once,
// and a failed assertion is written to standard error instead of showing its box.
void modal_RefuseFromNowOn();
