// The player's video thread: decodes the video queue, times each picture and hands it to the
// refresh step through the one-picture queue.
#include "av2picture/av2picture.h"
#include "player/player_state.h"
#include "player/snapshot.h"

#include <chrono>

namespace
{

// Waits for room in the picture queue. Result: false when the video queue is aborted.
bool wait_for_room(player_state* is)
{
    std::unique_lock lock(is->pictq_mutex);
    is->pictq_cond.wait(lock, [is] { return is->pictq_size == 0 || is->videoq.aborted(); });
    return !is->videoq.aborted();
}

// Makes frame the waiting picture, as YUV 4:2:0 (a decoded YUV 4:2:0 picture is shared, not
// copied). Result: false when the picture is dropped (no memory, no conversion).
bool fill_slot(player_state* is, AVFrame* frame)
{
    AVFrame* slot = is->pictq.frame;
    if (frame->format == AV_PIX_FMT_YUV420P) {
        av_frame_unref(slot);
        return av_frame_ref(slot, frame) == 0;
    }
    if (slot->format != AV_PIX_FMT_YUV420P || slot->width != frame->width || slot->height != frame->height ||
        !av_frame_is_writable(slot)) {
        av_frame_unref(slot);
        slot->format = AV_PIX_FMT_YUV420P;
        slot->width = frame->width;
        slot->height = frame->height;
        if (av_frame_get_buffer(slot, 0) < 0) {
            av_frame_unref(slot);
            return false;
        }
    }
    is->video_convert = sws_getCachedContext(
        is->video_convert, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
        frame->width, frame->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!is->video_convert) return false;
    sws_scale(is->video_convert, frame->data, frame->linesize, 0, frame->height, slot->data, slot->linesize);
    return true;
}

// Result: -1 when the video queue was aborted, else 0 (also for a dropped picture).
int queue_picture(player_state* is, AVFrame* frame, double pts)
{
    if (!wait_for_room(is)) return -1;
    if (!fill_slot(is, frame)) return 0;
    update_current_picture(is->pictq.frame);
    is->pictq.pts = pts;
    is->pictq.sample_aspect = av_guess_sample_aspect_ratio(is->ic, is->video_st, frame);
    is->pictq.turn = av_stream_rotation(is->video_st);
    is->pictq.seek_serial = is->video_seek_serial;
    is->pictures_decoded++;
    std::lock_guard lock(is->pictq_mutex);
    is->pictq_size = 1;
    return 0;
}

// A seek under way (its flush marker waits, or its pictures are being skipped) goes on while
// paused, so that a paused player still shows the picture its seek lands on.
bool seek_under_way(player_state* is)
{
    return is->video_skipping || is->videoq.holds(PacketKind::Flush);
}

// Waits while the player is paused and no seek is under way.
void hold_while_paused(player_state* is)
{
    while (is->paused && !is->videoq.aborted() && !seek_under_way(is))
        std::this_thread::sleep_for(std::chrono::milliseconds(PAUSED_POLL_MS));
}

// Times a decoded picture and queues it; after a seek, drops (unconverted) the pictures before its
// target. Result: -1 when aborted, else 0.
int handle_picture(player_state* is, AVFrame* frame)
{
    AVRational rate = av_guess_frame_rate(is->ic, is->video_st, frame);
    double frame_delay = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : FIRST_FRAME_DELAY_S;
    int64_t ts = frame->best_effort_timestamp;
    // A picture at 0 has a time too: the first one of most files, and where a seek to the start
    // lands (taken as untimed, it showed the decoder's running clock).
    double pts = is->video_clock;
    if (ts != AV_NOPTS_VALUE) {
        pts = static_cast<double>(ts) * av_q2d(is->video_st->time_base);
        is->video_clock = pts;
    }
    is->video_clock = is->video_clock + frame_delay + frame->repeat_pict * frame_delay * 0.5;

    if (is->video_skipping) {
        if (av_landing_before(&is->video_landing, frame)) {
            av_frame_unref(is->video_passed);
            av_frame_ref(is->video_passed, frame);
            is->video_passed_pts = pts;
            return 0;
        }
        is->video_skipping = false;
        av_frame_unref(is->video_passed);
    } else {
        hold_while_paused(is);
        if (is->videoq.holds(PacketKind::Flush)) return 0; // from before a seek that waits
    }
    return queue_picture(is, frame, pts);
}

} // namespace

int video_thread(player_state* is)
{
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    is->pictq.frame = av_frame_alloc();
    is->video_passed = av_frame_alloc();
    if (!pkt || !frame || !is->pictq.frame || !is->video_passed) goto end;
    for (;;) {
        hold_while_paused(is);
        PacketKind kind;
        if (is->videoq.get(pkt, &kind) < 0) break;
        if (kind == PacketKind::Flush) {
            is->video_seek_serial = is->flush_serial; // before its target (serve_seek sets both)
            avcodec_flush_buffers(is->video_ctx);
            av_landing_start(&is->video_landing, is->ic, is->video_st, is->skip_until_us);
            av_frame_unref(is->video_passed);
            is->video_skipping = true;
            continue;
        }
        avcodec_send_packet(is->video_ctx, kind == PacketKind::Drain ? nullptr : pkt); // errors: no picture
        av_packet_unref(pkt);
        bool aborted = false;
        while (!aborted && avcodec_receive_frame(is->video_ctx, frame) == 0) {
            aborted = handle_picture(is, frame) < 0;
            av_frame_unref(frame);
        }
        // A seek past the last picture lands on it.
        if (!aborted && kind == PacketKind::Drain && is->video_skipping && is->video_passed->buf[0]) {
            is->video_skipping = false;
            aborted = queue_picture(is, is->video_passed, is->video_passed_pts) < 0;
            av_frame_unref(is->video_passed);
        }
        if (aborted) break;
    }
end:
    av_packet_free(&pkt);
    av_frame_free(&frame);
    av_frame_free(&is->video_passed);
    return 0;
}
