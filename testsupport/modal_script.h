// Scripted answers for the modal dialogs of a window test: while a ModalScript lives, every
// dialog that enters ShowModal (message boxes, choosers, the program's own dialogs) is handed to
// the script's next step, which either ends it at once with a code (it is never shown) or lets it
// show and acts on it from inside its modal loop.
#pragma once

#include <wx/dialog.h>
#include <wx/modalhook.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace wxtest
{

class ModalScript : public wxModalDialogHook
{
  public:
    // A step gets the dialog and returns the code ShowModal gives back at once, or wxID_NONE to
    // show the dialog (the step may then CallAfter its own actions on it).
    using Step = std::function<int(wxDialog*)>;

    ModalScript() { Register(); }
    ~ModalScript() override { Unregister(); }

    void Add(Step step) { m_steps.push_back(std::move(step)); }
    // A step that answers with the code.
    void Answer(int code)
    {
        Add([code](wxDialog*) { return code; });
    }
    // Each dialog that came, in order: a message box as its message, any other dialog as its
    // class name in brackets ("[CWaitDlg]"). A dialog without a step left is ended with
    // wxID_CANCEL and listed with "unscripted: " in front.
    std::vector<std::string> const& Seen() const { return m_seen; }
    std::size_t StepsLeft() const { return m_steps.size(); }
    // The dialog shows as usual whenever it enters ShowModal, without a step and unlisted (the
    // window under test).
    void LetThrough(wxDialog* dialog) { m_through.push_back(dialog); }
    // Ends the shown dialog's modal loop with the code once no other dialog's loop runs inside it.
    // The toolkit ends the innermost loop whichever dialog is told to end: a step acting inside
    // another dialog's loop (which came first) would end that one instead.
    void EndWhenInnermost(wxDialog* dialog, int code);

  protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

  private:
    int Shown(wxDialog* dialog, int code);
    std::deque<Step> m_steps;
    std::vector<std::string> m_seen;
    std::vector<wxDialog*> m_through;
    std::vector<wxDialog*> m_open; // shown and in their loops, the innermost last
};

// A step that shows the dialog and runs `act` on it from inside its modal loop once it is on
// screen.
ModalScript::Step ShowAndAct(std::function<void(wxDialog*)> act);

} // namespace wxtest
