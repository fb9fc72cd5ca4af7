/*
 * Carries an id, a number and a text to a receiver through its event queue, giving each event
 * separate text.
 */
#include "CusterEvent.h"

wxDEFINE_EVENT(wxEVT_COMMAND_CUSTEREVENT, wxCusterEvent);
wxIMPLEMENT_DYNAMIC_CLASS(wxCusterEvent, wxCommandEvent);

wxCusterEvent::wxCusterEvent(wxEventType type, int id) : wxCommandEvent(type, id) {}

wxCusterEvent::wxCusterEvent(wxCusterEvent const& event) : wxCommandEvent(event)
{
    // The base copy may share a reference-counted buffer, which two threads must not touch at
    // once.
    SetString(event.GetString().Clone());
}

wxCusterEvent::~wxCusterEvent() = default;

wxEvent* wxCusterEvent::Clone() const
{
    return new wxCusterEvent(*this);
}

void vesk_PostCusterEvent(wxEvtHandler* receiver, int id, int value, wxString const& text)
{
    if (receiver == nullptr) return;
    auto* event = new wxCusterEvent(wxEVT_COMMAND_CUSTEREVENT, id);
    event->SetInt(value);
    event->SetString(text.Clone());
    // The queue now owns the event and deletes it after handling; don't use it afterwards.
    wxQueueEvent(receiver, event);
}
