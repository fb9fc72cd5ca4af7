// The custom command event through which worker threads and dialogs report to windows.
// Worker threads post it with vesk_PostCusterEvent (wxQueueEvent); the handler runs on the GUI
// thread, events to one receiver in the order of posting.
#pragma once

#include <wx/event.h>

class wxCusterEvent;
wxDECLARE_EVENT(wxEVT_COMMAND_CUSTEREVENT, wxCusterEvent);

// The event ids: what the event says. "-" fields are left at 0 / empty.
enum {
    CUSTER_DRIVES_LISTED = 10084,     // drive scan done
    CUSTER_BURN_PROGRESS = 10085,     // int: percent 0..99, 101 done, -1 failed
    CUSTER_MAIN_PREVIEW_POS = 10090,  // int: new slider position, 0 unchanged, -2 past the end
    CUSTER_CLIP_PREVIEW_POS = 10091,  // int: position in 1/10000 of the length, 0 unchanged, -2 past the end
    CUSTER_CLIP_SLIDER_DRAG = 10092,  // int: thumb x modulo the slider width, -1 on release
    CUSTER_CLIP_RANGE_STATE = 20000,  // int: 1 open range with the thumb right of its start, else -1
    CUSTER_LANGUAGE_CHANGED = 20001,  // relabel
    CUSTER_QUALITY_CHANGED = 20002,   // estimate sizes again (quality, video format or aspect)
    CUSTER_GENERATE_QUESTION = 20008, // int: 0 yes/no, 1 retry/ignore/cancel; text: the question
    CUSTER_NEED_BLANK_DISC = 20050,   // make sure a blank disc is in the drive
};

class wxCusterEvent : public wxCommandEvent
{
  public:
    explicit wxCusterEvent(wxEventType type = wxEVT_NULL, int id = 0);
    wxCusterEvent(wxCusterEvent const& event);
    ~wxCusterEvent() override;

    // A heap copy with every command-event field; the text is copied into a buffer of its own.
    wxEvent* Clone() const override;

  private:
    wxDECLARE_DYNAMIC_CLASS(wxCusterEvent);
};

typedef void (wxEvtHandler::*wxCusterEventFunction)(wxCusterEvent&);
#define wxCusterEventHandler(func) wxEVENT_HANDLER_CAST(wxCusterEventFunction, func)
// Static event table entry for one id.
#define EVT_CUSTEREVENT(id, func) wx__DECLARE_EVT1(wxEVT_COMMAND_CUSTEREVENT, id, wxCusterEventHandler(func))

// Posts an event with the id, integer and text to receiver (from any thread); a null receiver
// posts nothing. The receiver's queue owns the copy; the caller's text is not referenced.
void vesk_PostCusterEvent(wxEvtHandler* receiver, int id, int value = 0, wxString const& text = wxString());
