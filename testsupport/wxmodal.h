// Scripted answers for the toolkit's message boxes that the code under test shows: while a
// MessageBoxScript lives, each message box takes the next answer instead of being shown. Other
// dialogs run as usual (the choosers have their own seam, services/gui/Choosers.h, since a GTK
// chooser that is not shown gives no path). GUI thread only.
#pragma once

#include <wx/modalhook.h>
#include <wx/string.h>

#include <deque>
#include <functional>
#include <vector>

class wxDialog;

namespace wxtest
{

class MessageBoxScript : public wxModalDialogHook
{
  public:
    // Takes the dialog and gives its result (wxID_OK, wxID_YES, ...).
    using Answer = std::function<int(wxDialog*)>;

    MessageBoxScript();
    ~MessageBoxScript() override;

    void Push(Answer answer);
    // A message box answered with the code.
    void Reply(int code);
    // The texts of the message boxes met so far, in order.
    std::vector<wxString> const& Messages() const { return m_messages; }
    // Message boxes met when no answer was left (each was cancelled).
    int Unexpected() const { return m_unexpected; }
    std::size_t Pending() const { return m_answers.size(); }

  protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

  private:
    std::deque<Answer> m_answers;
    std::vector<wxString> m_messages;
    int m_unexpected = 0;
};

} // namespace wxtest
