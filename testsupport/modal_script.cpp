/*
 * Keeps a stack of the dialogs whose modal loops run and answers ShowModal calls from a queue of
 * steps. Enter picks the answer, Shown pushes the dialog when that answer is wxID_NONE, and Exit
 * takes it off again. EndWhenInnermost reads the stack to time its EndModal.
 */
#include "modal_script.h"

#include "wxtest.h"

#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace wxtest
{

int ModalScript::Shown(wxDialog* dialog, int code)
{
    if (code == wxID_NONE) m_open.push_back(dialog);
    return code;
}

void ModalScript::Exit(wxDialog* dialog)
{
    m_open.erase(std::remove(m_open.begin(), m_open.end(), dialog), m_open.end());
}

void ModalScript::EndWhenInnermost(wxDialog* dialog, int code)
{
    dialog->CallAfter([this, dialog, code] {
        // A dialog covered by another queues this check again; one that has already left the stack
        // is dropped.
        if (!m_open.empty() && m_open.back() == dialog)
            dialog->EndModal(code);
        else if (std::find(m_open.begin(), m_open.end(), dialog) != m_open.end())
            EndWhenInnermost(dialog, code);
    });
}

int ModalScript::Enter(wxDialog* dialog)
{
    for (wxDialog* through : m_through)
        if (through == dialog) return Shown(dialog, wxID_NONE);
    std::string name;
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
        name = box->GetMessage().utf8_string();
    else {
        int status = 0;
        char* plain = abi::__cxa_demangle(typeid(*dialog).name(), nullptr, nullptr, &status);
        name = "[" + std::string(status == 0 && plain ? plain : typeid(*dialog).name()) + "]";
        std::free(plain);
    }
    if (m_steps.empty()) {
        m_seen.push_back("unscripted: " + name);
        return wxID_CANCEL;
    }
    m_seen.push_back(name);
    // Off the queue before it runs, so that a dialog opened inside the step gets the following
    // step, not this one again.
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    return Shown(dialog, step(dialog));
}

ModalScript::Step ShowAndAct(std::function<void(wxDialog*)> act)
{
    return [act = std::move(act)](wxDialog* dialog) {
        WhenShown(dialog, [dialog, act] { act(dialog); });
        return wxID_NONE;
    };
}

} // namespace wxtest
