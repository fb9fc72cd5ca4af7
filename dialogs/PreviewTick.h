// The position ticks that a preview's per-picture callback posts to its window.
#pragma once

#include <optional>

class wxCusterEvent;
class wxEvtHandler;

// A tick value meaning the preview has reached its end.
constexpr int PREVIEW_TICK_END = -2;

// The main window's tick: nothing when len is 0; PREVIEW_TICK_END when pos >= len; else
// pos x sliderMax / len truncated, or 0 when that equals oldpos (which takes every new value).
std::optional<int> MainPreviewTick(double pos, double len, int sliderMax, int& oldpos);

// The clip editor's tick: as MainPreviewTick on a scale of 10000, but the end only when pos > len.
std::optional<int> ClipPreviewTick(double pos, double len, int& oldpos);

// Posts the custom event id with the tick value, stamped with the current preview serial, to
// receiver (nothing for a null receiver). While a tick of that id waits to be taken, later ticks
// only update the value it will deliver, so a slow window never falls behind the pictures; once
// one is taken, the next is queued only after the event loop has gone idle, so a window slower
// than the pictures still paints and takes input. The end always gets an event of its own. Any
// thread.
void PostPreviewTick(wxEvtHandler* receiver, int id, int value);

// Whether a tick event was posted by the current preview (older previews' ticks are dropped).
bool IsCurrentPreviewTick(long serial);

// The tick a tick event delivers: nothing when an older preview posted it; else PREVIEW_TICK_END,
// or the newest position posted since the last take (0 when none moved). The next tick is queued
// at the application's next idle event. GUI thread.
std::optional<int> TakePreviewTick(wxCusterEvent const& event);
