#include "PreviewTick.h"

#include "CusterEvent.h"
#include "PlayViewThread.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/weakref.h>

#include <map>
#include <utility>
#include <mutex>

namespace
{

// The tick of an id that waits in its receiver's queue, or was taken and waits for the event
// loop to go idle before the next may be queued.
struct PendingTick {
    long serial = -1;
    bool queued = false;
    bool taken = false;
    bool again = false; // a picture came while taken
    int value = 0; // the newest position posted since the last take; 0 when none moved
};

std::mutex g_pendingLock;
std::map<int, PendingTick> g_pending;

// The receivers of taken ticks, by id; GUI thread only.
std::map<int, wxWeakRef<wxEvtHandler>> g_takers;

void Queue(wxEvtHandler* receiver, int id, int value, long serial)
{
    wxCusterEvent event(wxEVT_COMMAND_CUSTEREVENT, id);
    event.SetInt(value);
    event.SetExtraLong(serial);
    event.SetEventObject(receiver);
    wxQueueEvent(receiver, event.Clone());
}

// Once the loop has handled what waits (a slow window may take longer than a picture lasts), the
// next tick may be queued: now if a picture came meanwhile, else by the next picture.
void OnIdle(wxIdleEvent& event)
{
    event.Skip();
    for (auto& [id, receiver] : g_takers) {
        std::unique_lock lock(g_pendingLock);
        PendingTick& pending = g_pending[id];
        if (!pending.taken) continue;
        pending.taken = false;
        pending.queued = pending.again && receiver;
        pending.again = false;
        if (!pending.queued) continue;
        long const serial = pending.serial;
        lock.unlock();
        Queue(receiver.get(), id, 0, serial);
    }
}

constexpr double CLIP_TICK_SCALE = 10000.0; // the clip slider's ten-thousandths

std::optional<int> Tick(double pos, double len, double scale, bool ended, int& oldpos)
{
    if (len == 0.0) return std::nullopt;
    if (ended) return PREVIEW_TICK_END;
    int const tick = static_cast<int>(pos * scale / len);
    if (tick == oldpos) return 0;
    oldpos = tick;
    return tick;
}

} // namespace

std::optional<int> MainPreviewTick(double pos, double len, int sliderMax, int& oldpos)
{
    return Tick(pos, len, sliderMax, pos >= len, oldpos);
}

std::optional<int> ClipPreviewTick(double pos, double len, int& oldpos)
{
    return Tick(pos, len, CLIP_TICK_SCALE, pos > len, oldpos);
}

void PostPreviewTick(wxEvtHandler* receiver, int id, int value)
{
    if (!receiver) return;
    long const serial = CPlayViewThread::CurrentSerial();
    if (value != PREVIEW_TICK_END) {
        std::lock_guard lock(g_pendingLock);
        PendingTick& pending = g_pending[id];
        if (pending.serial != serial) pending = PendingTick{serial};
        if (value != 0) pending.value = value;
        if (pending.taken) pending.again = true;
        if (pending.queued) return;
        pending.queued = true;
    }
    Queue(receiver, id, value, serial);
}

bool IsCurrentPreviewTick(long serial)
{
    return serial == CPlayViewThread::CurrentSerial();
}

std::optional<int> TakePreviewTick(wxCusterEvent const& event)
{
    long const serial = event.GetExtraLong();
    if (!IsCurrentPreviewTick(serial)) return std::nullopt;
    if (event.GetInt() == PREVIEW_TICK_END) return PREVIEW_TICK_END;
    std::lock_guard lock(g_pendingLock);
    PendingTick& pending = g_pending[event.GetId()];
    if (pending.serial != serial || !pending.queued || pending.taken)
        return event.GetInt(); // not posted here
    auto* receiver = wxDynamicCast(event.GetEventObject(), wxEvtHandler);
    if (wxAppConsole::GetInstance() && receiver) {
        static wxWeakRef<wxEvtHandler> boundTo; // the application whose idle events re-arm
        if (boundTo.get() != wxAppConsole::GetInstance()) {
            wxAppConsole::GetInstance()->Bind(wxEVT_IDLE, OnIdle);
            boundTo = wxAppConsole::GetInstance();
        }
        g_takers[event.GetId()] = receiver;
        pending.taken = true;
    } else {
        pending.queued = false;
    }
    return std::exchange(pending.value, 0);
}
