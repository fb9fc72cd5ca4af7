#include "PreviewTick.h"

#include "CusterEvent.h"
#include "PlayViewThread.h"

namespace
{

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
    wxCusterEvent event(wxEVT_COMMAND_CUSTEREVENT, id);
    event.SetInt(value);
    event.SetExtraLong(CPlayViewThread::CurrentSerial());
    wxQueueEvent(receiver, event.Clone());
}

bool IsCurrentPreviewTick(long serial)
{
    return serial == CPlayViewThread::CurrentSerial();
}
