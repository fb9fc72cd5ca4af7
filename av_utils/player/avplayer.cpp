// The avp_ interface over the one player of the process.
#include "player/avplayer.h"

#include "player/player_state.h"
#include "player/snapshot.h"

#include <cstdio>

SDL_Surface* screen = nullptr;
player_state* cur_stream = nullptr;
std::atomic<int> exit_event_loop{0};
// Guards the surface and its pixels: avp_init and avp_deinit replace it under this lock, and
// avp_lock keeps the lock for its caller until avp_unlock.
std::mutex surface_mutex;
uint32_t player_event_base = 0;
std::atomic<int64_t> audio_callback_time{0};
std::atomic<double> shown_picture_pos{-1};

namespace
{

constexpr Uint32 MEDIA_LAYER_SERVICES = SDL_INIT_AUDIO | SDL_INIT_TIMER | SDL_INIT_EVENTS;

int bVolume = 1;

// Guards cur_stream and the loop's running state: avp_stop waits on loop_done until avp_run has
// returned, and the control functions use the player only while they hold it.
std::mutex state_mutex;
std::condition_variable loop_done;
bool loop_running = false;
// Set by avp_stop and cleared by avp_open, so no new loop starts on a player that is being
// stopped.
bool stop_requested = false;

bool register_events()
{
    // The base outlives avp_deinit, so a later avp_init uses the same event numbers instead of
    // taking a second range.
    if (player_event_base != 0) return true;
    Uint32 first = SDL_RegisterEvents(PLAYER_EVENT_COUNT);
    if (first == static_cast<Uint32>(-1)) return false;
    player_event_base = first;
    return true;
}

} // namespace

int push_player_event(uint32_t serial, player_event kind)
{
    SDL_Event event{};
    event.type = player_event_base + kind;
    event.user.code = static_cast<Sint32>(serial);
    return SDL_PushEvent(&event);
}

SDL_Surface* avp_init(int width, int height)
{
    // Has to precede SDL_Init, which would otherwise install handlers that turn SIGINT and SIGTERM
    // into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(MEDIA_LAYER_SERVICES) < 0 || !register_events()) {
        fprintf(stderr, "Could not initialize SDL - %s\n", SDL_GetError());
        return nullptr;
    }
    std::lock_guard lock(surface_mutex);
    SDL_FreeSurface(screen);
    screen = width > 0 && height > 0
                 ? SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_BGR24)
                 : nullptr;
    if (!screen) fprintf(stderr, "CreateRGBSurface failed: %s", SDL_GetError());
    return screen;
}

int avp_open(const char* path, int64_t length_us)
{
    if (!path || !screen) return 0;
    std::lock_guard lock(state_mutex);
    if (cur_stream) return 0;
    shown_picture_pos = -1;
    cur_stream = stream_open(path, length_us > 0 ? length_us : 0);
    stop_requested = false;
    return cur_stream ? 1 : 0;
}

int avp_run(void (*callback)(void*), void* arg)
{
    player_state* is;
    {
        std::lock_guard lock(state_mutex);
        is = cur_stream;
        if (!is || stop_requested) return 1;
        // Reset under the same lock as the stop_requested test: a stop comes either before the
        // test and is seen, or after this line, and its 1 is not overwritten.
        exit_event_loop = 0;
        loop_running = true;
    }
    // Runs without state_mutex, so the control functions and avp_stop can work during playback.
    event_loop(is, callback, arg);
    std::lock_guard lock(state_mutex);
    loop_running = false;
    loop_done.notify_all();
    return 1;
}

int avp_stop()
{
    player_state* is;
    {
        std::unique_lock lock(state_mutex);
        is = cur_stream;
        if (!is) return 1;
        stop_requested = true;
        exit_event_loop = 1;
        push_player_event(is->serial, PLAYER_EVENT_QUIT);
        // The wait releases state_mutex, which avp_run needs to clear loop_running. Calling
        // avp_stop from the loop's own callback would therefore wait forever.
        loop_done.wait(lock, [] { return !loop_running; });
        cur_stream = nullptr;
    }
    // cur_stream is already null and the loop has returned, so the control functions can no longer
    // reach this player and the lock need not be held.
    do_exit(is);
    shown_picture_pos = -1;
    return 1;
}

int avp_deinit()
{
    {
        std::lock_guard lock(surface_mutex);
        SDL_FreeSurface(screen);
        screen = nullptr;
    }
    if (SDL_WasInit(MEDIA_LAYER_SERVICES)) {
        // Queued player events are dropped while the event queue still exists; the range includes
        // both ends, hence the - 1.
        if (player_event_base != 0)
            SDL_FlushEvents(player_event_base, player_event_base + PLAYER_EVENT_COUNT - 1);
        SDL_Quit();
    }
    return 1;
}

int avp_toggle_pause()
{
    std::lock_guard lock(state_mutex);
    if (cur_stream) toggle_pause(cur_stream);
    return 1;
}

double avp_get_cur_pos()
{
    std::lock_guard lock(state_mutex);
    if (!cur_stream) return 0.0;
    // Positions count from the file's start time: a clock of 12.5 s with start_time_us 2000000
    // gives 10.5, and a clock before the start gives 0.
    double pos = get_master_clock(cur_stream) - static_cast<double>(cur_stream->start_time_us) / AV_TIME_BASE;
    return pos > 0 ? pos : 0.0;
}

void avp_set_cur_pos(double pos)
{
    std::lock_guard lock(state_mutex);
    if (!cur_stream) return;
    stream_seek(cur_stream, static_cast<int64_t>(pos * AV_TIME_BASE) + cur_stream->start_time_us, 0);
}

double avp_get_shown_pos()
{
    // Negative means that no picture position is known; the master clock's position then stands
    // in.
    double const shown = shown_picture_pos;
    return shown >= 0 ? shown : avp_get_cur_pos();
}

double avp_get_target_pos()
{
    {
        std::lock_guard lock(state_mutex);
        if (!cur_stream) return 0.0;
        player_state* is = cur_stream;
        std::lock_guard seek(is->seek_mutex);
        // While the latest seek has not landed, its target is the answer, so the position does not
        // fall back to the old place in between.
        if (is->landed_serial < is->seek_serial) {
            double const pos = static_cast<double>(is->seek_pos - is->start_time_us) / AV_TIME_BASE;
            return pos > 0 ? pos : 0.0;
        }
    }
    // Called after both locks are released, because avp_get_shown_pos may take state_mutex itself
    // and that mutex is not recursive.
    return avp_get_shown_pos();
}

double avp_get_length()
{
    std::lock_guard lock(state_mutex);
    if (!cur_stream) return 0.0;
    return static_cast<double>(cur_stream->duration_us / AV_TIME_BASE);
}

namespace
{

// This thread holds the picture lock through avp_lock: only then may avp_unlock release it.
thread_local bool holds_surface = false;

} // namespace

unsigned char* avp_lock()
{
    // Locks do not nest: after two calls on one thread, a single avp_unlock releases the picture.
    if (holds_surface) return static_cast<unsigned char*>(screen->pixels); // taken already
    surface_mutex.lock();
    if (!screen) {
        surface_mutex.unlock();
        return nullptr;
    }
    holds_surface = true;
    return static_cast<unsigned char*>(screen->pixels);
}

void avp_unlock()
{
    // Does nothing on a thread that holds no lock, also after avp_lock gave null, since a
    // std::mutex may be unlocked only by its owner.
    if (!holds_surface) return;
    holds_surface = false;
    surface_mutex.unlock();
}

int avp_capture(const char* path)
{
    return capture_a_picture(path);
}

void avp_volumon(int on)
{
    bVolume = on;
}
