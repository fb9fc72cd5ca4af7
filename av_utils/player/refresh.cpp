// The player's event loop and refresh step: paces the decoded pictures against the master clock
// and draws them, or the sound picture, into the off-screen surface.
#include "av2picture/av2picture.h"
#include "player/display_geometry.h"
#include "player/player_state.h"

#include <cmath>
#include <cstdint>

namespace
{

Uint32 sdl_refresh_timer_cb(Uint32 /*interval*/, void* param)
{
    push_player_event(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(param)), PLAYER_EVENT_REFRESH);
    return 0; // one-shot
}

double now_s()
{
    return static_cast<double>(now_us()) / 1e6;
}

// The delay until the picture after this one, corrected against the audio clock.
double picture_delay(player_state* is, double pts)
{
    double delay = pts - is->last_frame_time;
    if (delay <= 0 || delay >= MAX_FRAME_GAP_S) delay = is->last_frame_delay;
    is->last_frame_delay = delay;
    is->last_frame_time = pts;
    if (is->audio_stream >= 0 && !is->audio_ended) {
        double diff = pts - get_master_clock(is);
        double threshold = delay > SYNC_THRESHOLD_MIN_S ? delay : SYNC_THRESHOLD_MIN_S;
        if (std::fabs(diff) < NOSYNC_THRESHOLD_S) {
            if (diff <= -threshold) {
                delay = 0;
                is->pictures_late++;
            } else if (diff >= threshold) {
                delay = 2 * delay;
            }
        }
    }
    return delay;
}

} // namespace

void schedule_refresh(player_state* is, int delay_ms)
{
    is->refresh_timer = SDL_AddTimer(static_cast<Uint32>(delay_ms), sdl_refresh_timer_cb,
                                     reinterpret_cast<void*>(static_cast<uintptr_t>(is->serial)));
}

void video_refresh_timer(player_state* is)
{
    is->refreshes++;
    if (is->video_stream >= 0) {
        int waiting;
        {
            std::lock_guard lock(is->pictq_mutex);
            waiting = is->pictq_size;
        }
        if (!waiting) {
            schedule_refresh(is, PICTURE_POLL_MS);
            return;
        }
        double pts = is->pictq.pts;
        is->video_current_pts = pts;
        is->video_current_pts_time = now_us();
        double delay = picture_delay(is, pts);
        const double now = now_s();
        double due = is->frame_timer;
        if (is->pictures_shown == 0) due = now; // the pictures are timed from the first one's display
        if (now - due > is->last_frame_delay && delay > 0) is->pictures_late++;
        // After a stall (of this loop, the decoder or the host) the pictures are timed from now:
        // catching up with the old timer would show the next ones in a burst.
        if (delay > 0 && now - due > STALL_REBASE_S) due = now;
        is->frame_timer = due + delay;
        double actual = is->frame_timer - now_s();
        schedule_refresh(is, actual < MIN_REFRESH_S ? static_cast<int>(MIN_REFRESH_S * 1000)
                                                    : static_cast<int>(actual * 1000 + 0.5));
        {
            std::lock_guard lock(surface_mutex);
            if (is->show_audio && is->audio_stream >= 0) {
                video_audio_display(is);
            } else {
                video_image_display(is);
                double const from_start = pts - static_cast<double>(is->start_time_us) / AV_TIME_BASE;
                shown_picture_pos = from_start > 0 ? from_start : 0.0;
            }
            note_seek_landed(is, is->pictq.seek_serial);
        }
        is->pictures_shown++;
        std::lock_guard lock(is->pictq_mutex);
        is->pictq_size = 0;
        is->pictq_cond.notify_all();
    } else if (is->audio_stream >= 0) {
        schedule_refresh(is, SOUND_REFRESH_MS);
        std::lock_guard lock(surface_mutex);
        video_audio_display(is);
    } else {
        schedule_refresh(is, FIRST_REFRESH_MS);
    }
}

void video_image_display(player_state* is)
{
    const AVFrame* f = is->pictq.frame;
    if (!f || !f->data[0] || !screen || is->abort_request) return;
    const AVRational& sar = is->pictq.sample_aspect;
    const int turn = is->pictq.turn;
    // A picture shown turned a quarter fits with its sides (and its pixel shape) swapped.
    const bool sideways = turn == 90 || turn == 270;
    display_rect r = sideways ? letterbox_rect(f->height, f->width, sar.den, sar.num, is->xleft, is->ytop,
                                               is->width, is->height)
                              : letterbox_rect(f->width, f->height, sar.num, sar.den, is->xleft, is->ytop,
                                               is->width, is->height);
    if (r.w < 1 || r.h < 1) return;
    const int scaled_w = sideways ? r.h : r.w;
    const int scaled_h = sideways ? r.w : r.h;
    is->display_convert =
        sws_getCachedContext(is->display_convert, f->width, f->height, AV_PIX_FMT_YUV420P, scaled_w, scaled_h,
                             AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!is->display_convert) return;
    auto* pixels = static_cast<uint8_t*>(screen->pixels);
    uint8_t* const at = pixels + static_cast<long>(r.y) * screen->pitch + static_cast<long>(r.x) * 3;
    if (turn == 0) {
        uint8_t* dst[4] = {at};
        int dst_linesize[4] = {screen->pitch};
        sws_scale(is->display_convert, f->data, f->linesize, 0, f->height, dst, dst_linesize);
        return;
    }
    const int row_bytes = scaled_w * 3;
    is->display_unturned.resize(static_cast<size_t>(row_bytes) * static_cast<size_t>(scaled_h));
    uint8_t* unturned[4] = {is->display_unturned.data()};
    int unturned_linesize[4] = {row_bytes};
    sws_scale(is->display_convert, f->data, f->linesize, 0, f->height, unturned, unturned_linesize);
    av_turn_pixels(is->display_unturned.data(), row_bytes, scaled_w, scaled_h, 3, at, screen->pitch, turn);
}

void video_audio_display(player_state* is)
{
    int channels = is->audio_out_channels;
    int rate = is->audio_out_rate;
    if (!screen || channels < 1 || is->abort_request) return;
    std::lock_guard lock(is->sample_ring_mutex);
    int start;
    if (!is->paused) {
        int delay = (static_cast<int>(is->audio_buf_size) - is->audio_buf_index) / (2 * channels);
        int64_t callback_time = audio_callback_time;
        if (callback_time != 0) {
            // While the sound plays, callbacks come one output buffer (about 21 ms) apart, so the
            // time since the last fits in 16 bits; reduced to them, a stale time (paused or ended
            // sound) moves the picture by at most 32 ms instead of back through the whole ring.
            auto since = static_cast<int16_t>(now_us() - callback_time);
            delay += static_cast<int>(static_cast<int64_t>(since) * rate / 1000000);
        }
        delay -= is->width / 2;
        if (delay < is->width) delay = is->width;
        start = (is->sample_ring_index - delay * channels) % SAMPLE_RING_SAMPLES;
        if (start < 0) start += SAMPLE_RING_SAMPLES;
        is->last_start = start;
    } else {
        start = is->last_start;
    }
    draw_sound_picture(static_cast<uint8_t*>(screen->pixels), screen->pitch, is->xleft, is->ytop, is->width,
                       is->height, is->sample_ring, SAMPLE_RING_SAMPLES, start, channels);
}

void event_loop(player_state* is, void (*callback)(void*), void* arg)
{
    const auto code = static_cast<Sint32>(is->serial);
    while (!exit_event_loop) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) {
            SDL_Delay(FIRST_REFRESH_MS);
            continue;
        }
        if (event.type == SDL_QUIT) return;
        if (event.type == player_event_base + PLAYER_EVENT_REFRESH && event.user.code == code) {
            SDL_RemoveTimer(is->refresh_timer); // fired: forget it
            video_refresh_timer(is);
            if (callback && arg) callback(arg);
        } else if (event.type == player_event_base + PLAYER_EVENT_QUIT && event.user.code == code) {
            return;
        }
    }
}

void toggle_pause(player_state* is)
{
    if (is->paused) {
        // The clock goes on from where it stopped; the next picture is timed from now.
        int64_t paused_at = is->video_current_pts_time;
        if (paused_at != 0)
            is->frame_timer = is->frame_timer + static_cast<double>(now_us() - paused_at) / 1e6;
        is->video_current_pts_time = now_us();
        is->paused = 0;
    } else {
        is->video_current_pts = get_video_clock(is);
        is->video_current_pts_time = now_us();
        is->paused = 1;
    }
}

void do_exit(player_state* is)
{
    is->abort_request = 1;
    if (is->read_tid.joinable()) is->read_tid.join();
    SDL_RemoveTimer(is->refresh_timer);
    SDL_FlushEvents(player_event_base, player_event_base + PLAYER_EVENT_COUNT - 1);
    av_frame_free(&is->pictq.frame);
    sws_freeContext(is->display_convert);
    delete is;
}
