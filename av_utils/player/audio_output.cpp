// The player's sound: the output's callback decodes the audio queue on demand, keeps the audio
// clock and the sample ring of the sound picture, and plays silence while paused or starved.
#include "player/player_state.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr int BYTES_PER_SAMPLE = 2; // signed 16-bit output

int bytes_per_second(player_state* is)
{
    return is->audio_out_rate * is->audio_out_channels * BYTES_PER_SAMPLE;
}

// (Re)makes the resampler when the decoded frames' format, rate or layout differs from its input.
bool ensure_resampler(player_state* is, const AVFrame* frame)
{
    if (is->swr && frame->format == is->swr_in_format && frame->sample_rate == is->swr_in_rate &&
        av_channel_layout_compare(&frame->ch_layout, &is->swr_in_layout) == 0)
        return true;
    swr_free(&is->swr);
    av_channel_layout_uninit(&is->swr_in_layout);
    AVChannelLayout in_layout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in_layout, frame->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&in_layout, &frame->ch_layout) < 0)
        return false;
    AVChannelLayout out_layout{};
    av_channel_layout_default(&out_layout, is->audio_out_channels);
    int ret = swr_alloc_set_opts2(&is->swr, &out_layout, AV_SAMPLE_FMT_S16, is->audio_out_rate, &in_layout,
                                  static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out_layout);
    if (ret < 0 || swr_init(is->swr) < 0) {
        swr_free(&is->swr);
        av_channel_layout_uninit(&in_layout);
        return false;
    }
    av_channel_layout_copy(&is->swr_in_layout, &frame->ch_layout);
    av_channel_layout_uninit(&in_layout);
    is->swr_in_format = frame->format;
    is->swr_in_rate = frame->sample_rate;
    return true;
}

int max_output_frames(player_state* is)
{
    return AUDIO_BUFFER_BYTES / (is->audio_out_channels * BYTES_PER_SAMPLE);
}

// Converts the decoded frame into audio_buf, at most its size (a longer frame's rest comes out
// with the next one). Result: bytes written, 0 when nothing came out, -1 on a conversion error.
int convert_frame(player_state* is, const AVFrame* frame)
{
    uint8_t* out[] = {is->audio_buf};
    int n = swr_convert(is->swr, out, max_output_frames(is),
                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (n < 0) return -1;
    return n * is->audio_out_channels * BYTES_PER_SAMPLE;
}

// After a seek, drops the samples before the seek target. bytes: the converted frame that starts
// at start_s. Result: the bytes kept, moved to the front of audio_buf.
int skip_to_target(player_state* is, int bytes, double start_s)
{
    if (!is->audio_skipping) return bytes;
    double target = static_cast<double>(is->skip_until_us) / AV_TIME_BASE;
    int frame_bytes = is->audio_out_channels * BYTES_PER_SAMPLE;
    double end_s = start_s + static_cast<double>(bytes) / bytes_per_second(is);
    if (end_s <= target) return 0;
    is->audio_skipping = false;
    if (start_s >= target) return bytes;
    int drop = static_cast<int>((target - start_s) * is->audio_out_rate) * frame_bytes;
    drop = std::min(drop, bytes);
    std::memmove(is->audio_buf, is->audio_buf + drop, static_cast<size_t>(bytes - drop));
    return bytes - drop;
}

// Sound and pictures start together: silence until the first picture is on display.
bool sound_may_start(player_state* is)
{
    if (!is->sound_started)
        is->sound_started = (is->streams_opened && (is->video_stream < 0 || is->pictures_shown > 0)) ||
                            now_us() - is->audio_opened_at > SOUND_START_WAIT_US;
    return is->sound_started;
}

// A seek under way (its flush marker waits, or its sound is being skipped) goes on while paused:
// the sound before its target is dropped and the clock moves there, so that the position follows
// the picture a paused seek shows.
bool seek_under_way(player_state* is)
{
    return is->audio_skipping || is->audioq.holds(PacketKind::Flush);
}

// A file without pictures has landed its seek once its sound stands at the target.
void sound_landed(player_state* is)
{
    if (is->video_stream < 0) note_seek_landed(is, is->audio_seek_serial);
}

bool may_decode(player_state* is)
{
    return !is->paused || seek_under_way(is);
}

// Decodes the next piece of sound into audio_buf and advances the audio clock.
// Result: the decoded byte count (> 0), or -1 when paused (no seek under way), aborted or the
// decoder gave nothing.
int audio_decode_frame(player_state* is)
{
    AVCodecContext* ctx = is->audio_ctx;
    AVFrame* frame = is->audio_frame;
    for (;;) {
        if (!may_decode(is) || is->audioq.aborted() || !sound_may_start(is)) return -1;
        if (!is->audio_need_packet) {
            int ret = avcodec_receive_frame(ctx, frame);
            if (ret == 0) {
                int bytes = ensure_resampler(is, frame) ? convert_frame(is, frame) : -1;
                int64_t pts = frame->best_effort_timestamp;
                double start_s = pts != AV_NOPTS_VALUE
                                     ? static_cast<double>(pts) * av_q2d(is->audio_st->time_base)
                                     : is->audio_clock.load();
                av_frame_unref(frame);
                if (bytes <= 0) continue;
                if (is->paused && !is->audio_skipping) continue; // from before the seek that waits
                if (pts == AV_NOPTS_VALUE) is->audio_skipping = false;
                int kept = skip_to_target(is, bytes, start_s);
                double end_s = start_s + static_cast<double>(bytes) / bytes_per_second(is);
                // The clock moves only with the sound that plays, or when a seek went past the end:
                // a seek does not sweep the position through the sound it drops.
                if (kept <= 0) {
                    is->audio_dropped_end = end_s;
                    continue;
                }
                is->audio_clock = end_s;
                sound_landed(is);
                return kept;
            }
            if (ret == AVERROR_EOF && is->audio_skipping) {
                is->audio_clock = is->audio_dropped_end;
                sound_landed(is);
            }
            if (ret == AVERROR_EOF) is->audio_ended = true;
            is->audio_need_packet = true; // EAGAIN, the end of the drained stream, or an error
        }
        AVPacket* pkt = is->audio_pkt;
        PacketKind kind;
        if (!may_decode(is)) return -1;
        if (is->audioq.get(pkt, &kind) < 0) return -1;
        switch (kind) {
        case PacketKind::Flush:
            is->audio_seek_serial = is->flush_serial;
            is->audio_ended = false;
            avcodec_flush_buffers(ctx);
            if (is->swr) swr_init(is->swr); // drops what the resampler holds
            is->audio_skipping = true;
            continue;
        case PacketKind::Drain:
            avcodec_send_packet(ctx, nullptr);
            break;
        case PacketKind::Data:
            avcodec_send_packet(ctx, pkt); // a damaged packet just yields nothing
            av_packet_unref(pkt);
            break;
        }
        is->audio_need_packet = false;
    }
}

void update_sample_ring(player_state* is, int bytes)
{
    std::lock_guard lock(is->sample_ring_mutex);
    const auto* samples = reinterpret_cast<const int16_t*>(is->audio_buf);
    int count = bytes / BYTES_PER_SAMPLE;
    while (count > 0) {
        int piece = std::min(count, SAMPLE_RING_SAMPLES - is->sample_ring_index);
        std::memcpy(is->sample_ring + is->sample_ring_index, samples,
                    static_cast<size_t>(piece) * BYTES_PER_SAMPLE);
        samples += piece;
        count -= piece;
        is->sample_ring_index = (is->sample_ring_index + piece) % SAMPLE_RING_SAMPLES;
    }
}

// Makes the first bytes of audio_buf, just decoded, the sound to hand out next.
void keep_decoded(player_state* is, int bytes)
{
    if (is->show_audio) update_sample_ring(is, bytes);
    is->audio_buf_size = static_cast<unsigned>(bytes);
    is->audio_buf_index = 0;
}

} // namespace

// Runs on the output's own thread.
void sdl_audio_callback(void* opaque, Uint8* stream, int len)
{
    auto* is = static_cast<player_state*>(opaque);
    audio_callback_time = now_us();
    if (is->paused) {
        std::memset(stream, 0, static_cast<size_t>(len));
        if (seek_under_way(is)) {
            // The sound left from before the seek is dropped; the sound it lands on waits for the
            // resume.
            is->audio_buf_index = static_cast<int>(is->audio_buf_size);
            int bytes = audio_decode_frame(is);
            if (bytes > 0) keep_decoded(is, bytes);
        }
        return;
    }
    while (len > 0) {
        if (is->audio_buf_index >= static_cast<int>(is->audio_buf_size)) {
            int bytes = audio_decode_frame(is);
            if (bytes > 0) {
                keep_decoded(is, bytes);
            } else {
                std::memset(is->audio_buf, 0, AUDIO_SILENCE_BYTES);
                is->audio_buf_size = AUDIO_SILENCE_BYTES;
                is->audio_buf_index = 0;
            }
        }
        int piece = std::min(static_cast<int>(is->audio_buf_size) - is->audio_buf_index, len);
        std::memcpy(stream, is->audio_buf + is->audio_buf_index, static_cast<size_t>(piece));
        len -= piece;
        stream += piece;
        is->audio_buf_index += piece;
    }
}

double get_audio_clock(player_state* is)
{
    double pts = is->audio_clock;
    int bps = bytes_per_second(is);
    int pending = static_cast<int>(is->audio_buf_size) - is->audio_buf_index;
    if (bps > 0) pts -= static_cast<double>(pending) / bps;
    return pts;
}

double get_video_clock(player_state* is)
{
    double pts = is->video_current_pts;
    int64_t set_at = is->video_current_pts_time;
    if (set_at != 0 && !is->paused) pts += static_cast<double>(now_us() - set_at) / 1e6;
    return pts;
}

double get_master_clock(player_state* is)
{
    // Past the end of a sound track shorter than the pictures, its clock stands at the sound's
    // end: the pictures go on by their own.
    bool const by_sound = is->audio_stream >= 0 && !(is->audio_ended && is->video_stream >= 0);
    return by_sound ? get_audio_clock(is) : get_video_clock(is);
}
