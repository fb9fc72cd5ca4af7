/*
 * Hooks into wxWidgets' modal dialogs for the script's lifetime, recording each message box's text
 * and returning the next queued answer as its result.
 */
#include "wxmodal.h"

#include <wx/msgdlg.h>

namespace wxtest
{

MessageBoxScript::MessageBoxScript()
{
    Register();
}

MessageBoxScript::~MessageBoxScript()
{
    Unregister();
}

void MessageBoxScript::Push(Answer answer)
{
    m_answers.push_back(std::move(answer));
}

void MessageBoxScript::Reply(int code)
{
    Push([code](wxDialog*) { return code; });
}

int MessageBoxScript::Enter(wxDialog* dialog)
{
    auto* message = dynamic_cast<wxMessageDialogBase*>(dialog);
    if (!message) return wxID_NONE; // shown as usual
    m_messages.push_back(message->GetMessage());
    if (m_answers.empty()) {
        ++m_unexpected;
        return wxID_CANCEL;
    }
    // Dequeued before it runs, so an answer that itself opens a message box gets the next one.
    Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer(dialog);
}

} // namespace wxtest
