#include "PreviewTick.h"

#include "CusterEvent.h"
#include "PlayViewThread.h"

#include <map>
#include <utility>
#include <mutex>

namespace
{

// The tick of an id that waits in its receiver's queue.
struct PendingTick {
    long serial = -1;
    bool queued = false;
    int value = 0; // the newest position posted since the last take; 0 when none moved
};

std::mutex g_pendingLock;
std::map<int, PendingTick> g_pending;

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
        if (pending.queued) return;
        pending.queued = true;
    }
    wxCusterEvent event(wxEVT_COMMAND_CUSTEREVENT, id);
    event.SetInt(value);
    event.SetExtraLong(serial);
    wxQueueEvent(receiver, event.Clone());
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
    if (pending.serial != serial || !pending.queued) return event.GetInt(); // not posted here
    pending.queued = false;
    return std::exchange(pending.value, 0);
}
