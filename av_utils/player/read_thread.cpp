// The player's read thread: opens the file, chooses and opens its streams, demultiplexes packets
// into the decoders' queues and serves seek requests.
#include "player/player_state.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{

std::atomic<uint32_t> next_serial{1};

void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Decoder settings of the player: tolerant of damaged streams, no decoding threads.
AVCodecContext* open_decoder(AVStream* st)
{
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    if (avcodec_parameters_to_context(ctx, st->codecpar) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    ctx->pkt_timebase = st->time_base;
    ctx->workaround_bugs = 1;
    ctx->error_concealment = 3;
    ctx->thread_count = 1;
    if (avcodec_open2(ctx, codec, nullptr) < 0) avcodec_free_context(&ctx);
    return ctx;
}

int open_audio_output(player_state* is, AVCodecContext* ctx, int stream_index)
{
    int channels = ctx->ch_layout.nb_channels;
    if (channels > AUDIO_MAX_CHANNELS) channels = AUDIO_MAX_CHANNELS;
    if (channels < 1 || ctx->sample_rate < 1) return -1;

    SDL_AudioSpec wanted{};
    wanted.freq = ctx->sample_rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.silence = 0;
    wanted.samples = AUDIO_OUTPUT_FRAMES;
    wanted.callback = sdl_audio_callback;
    wanted.userdata = is;
    SDL_AudioSpec obtained{};
    // Every stream field the callback reads is set before the device is started below.
    is->audio_out_rate = wanted.freq;
    is->audio_out_channels = channels;
    is->audio_stream = stream_index;
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (dev == 0) {
        is->audio_stream = -1;
        fprintf(stderr, "SDL_OpenAudio: %s\n", SDL_GetError());
        return -1;
    }
    is->audio_dev = dev;
    return 0;
}

// Puts the packet into the queue of its stream; packets of the other streams are released.
void queue_packet(player_state* is, AVPacket* pkt)
{
    if (pkt->stream_index == is->audio_stream)
        is->audioq.put(pkt);
    else if (pkt->stream_index == is->video_stream)
        is->videoq.put(pkt);
    av_packet_unref(pkt);
}

void serve_seek(player_state* is, int64_t target_us, int serial)
{
    // From a key frame at or before the target; the decoders then skip up to the target itself.
    std::vector<AVPacket*> read;
    int ret = -1;
    if (is->video_stream >= 0 || is->audio_stream >= 0)
        ret = av_seek_key_frame(is->ic, is->video_stream, target_us, &read);
    if (ret >= 0) {
        // The queues are emptied first, so that no decoder takes an earlier seek's marker with
        // this seek's serial; then the target before its serial, so that a decoder that takes the
        // serial finds its target set; then the markers.
        if (is->audio_stream >= 0) is->audioq.flush();
        if (is->video_stream >= 0) is->videoq.flush();
        is->skip_until_us = target_us;
        is->flush_serial = serial;
        if (is->audio_stream >= 0) is->audioq.put_marker(PacketKind::Flush);
        if (is->video_stream >= 0) is->videoq.put_marker(PacketKind::Flush);
    } else {
        fprintf(stderr, "%s: error while seeking\n", is->ic->url);
        note_seek_landed(is, serial); // nothing will land: no seek is under way any more
    }
    for (AVPacket*& pkt : read) {
        if (ret >= 0) queue_packet(is, pkt);
        av_packet_free(&pkt);
    }
}

bool queues_full(player_state* is)
{
    return is->audioq.size_bytes() > AUDIO_QUEUE_LIMIT_BYTES ||
           is->videoq.size_bytes() > VIDEO_QUEUE_LIMIT_BYTES;
}

void drain_decoders(player_state* is)
{
    if (is->audio_stream >= 0) is->audioq.put_marker(PacketKind::Drain);
    if (is->video_stream >= 0) is->videoq.put_marker(PacketKind::Drain);
}

// Reads until the player aborts. The end of the input, or an input error, drains the decoders
// and waits: a seek still plays again from its target.
void read_loop(player_state* is, AVPacket* pkt)
{
    bool at_end = false;
    while (!is->abort_request) {
        if (is->paused != is->last_paused) {
            is->last_paused = is->paused;
            if (is->last_paused)
                av_read_pause(is->ic);
            else
                av_read_play(is->ic);
        }
        bool seek_pending;
        int64_t target_us = 0;
        int serial = 0;
        {
            std::lock_guard lock(is->seek_mutex);
            seek_pending = std::exchange(is->seek_req, false);
            target_us = is->seek_pos;
            serial = is->seek_serial;
        }
        if (seek_pending) {
            serve_seek(is, target_us, serial); // a request that comes meanwhile is served next
            at_end = false;
        }
        if (at_end || queues_full(is)) {
            sleep_ms(READ_WAIT_MS);
            continue;
        }
        int ret = av_read_frame(is->ic, pkt);
        if (ret < 0) {
            bool input_done =
                ret == AVERROR_EOF || (is->ic->pb && (avio_feof(is->ic->pb) || is->ic->pb->error));
            if (input_done) {
                drain_decoders(is);
                at_end = true;
            } else {
                sleep_ms(READ_RETRY_MS);
            }
            continue;
        }
        queue_packet(is, pkt);
    }
}

} // namespace

int64_t now_us()
{
    return av_gettime_relative();
}

int decode_interrupt_cb(void* opaque)
{
    return static_cast<player_state*>(opaque)->abort_request ? 1 : 0;
}

player_state* stream_open(const char* filename, int64_t given_duration_us)
{
    auto* is = new (std::nothrow) player_state;
    if (!is) return nullptr;
    is->serial = next_serial++;
    is->given_duration_us = given_duration_us;
    std::strncpy(is->filename, filename, FILE_NAME_MAX);
    if (screen) {
        is->width = screen->w;
        is->height = screen->h;
    }
    video_refresh_timer(is);
    try {
        is->read_tid = std::thread(decode_thread, is);
    } catch (const std::system_error&) {
        SDL_RemoveTimer(is->refresh_timer);
        delete is;
        return nullptr;
    }
    return is;
}

int decode_thread(player_state* is)
{
    int ret = -1;
    AVPacket* pkt = av_packet_alloc();
    // A FIFO or a device is not waited for, nor a file a playlist names.
    if (!pkt || av_open_input(&is->ic, is->filename, decode_interrupt_cb, is) < 0) goto end;
    if (avformat_find_stream_info(is->ic, nullptr) < 0) {
        if (!is->abort_request) fprintf(stderr, "%s: could not find codec parameters\n", is->filename);
        goto end;
    }
    if (is->ic->pb) is->ic->pb->eof_reached = 0;
    av_read_play(is->ic);
    {
        AVFormatContext* ic = is->ic;
        is->start_time_us = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
        // A raw stream states no length: its pictures tell it, as they tell its title's. A host
        // that has counted them already gives their length; a count of gigabytes is not repeated.
        int64_t duration = ic->duration > 0 ? ic->duration : 0;
        if (av_container_length_is_guessed(ic)) {
            if (is->given_duration_us > 0)
                duration = is->given_duration_us;
            else if (uint64_t const counted = av_counted_duration(is->filename, decode_interrupt_cb, is))
                duration = static_cast<int64_t>(counted);
        }
        is->duration_us = duration;

        int video_index = -1, audio_index = -1;
        for (unsigned i = 0; i < ic->nb_streams; ++i) {
            AVMediaType type = ic->streams[i]->codecpar->codec_type;
            if (type == AVMEDIA_TYPE_VIDEO && video_index < 0) video_index = static_cast<int>(i);
            if (type == AVMEDIA_TYPE_AUDIO && audio_index < 0) audio_index = static_cast<int>(i);
        }
        // Packets of the other streams are not needed: the demuxer may skip them.
        for (unsigned i = 0; i < ic->nb_streams; ++i)
            if (static_cast<int>(i) != video_index && static_cast<int>(i) != audio_index)
                ic->streams[i]->discard = AVDISCARD_ALL;

        if (video_index < 0) is->show_audio = 1;
        if (audio_index >= 0) stream_component_open(is, audio_index);
        if (video_index >= 0) stream_component_open(is, video_index);
        is->streams_opened = 1;
        if (is->audio_stream < 0 && is->video_stream < 0) {
            fprintf(stderr, "%s: could not open codecs\n", is->filename);
            goto end;
        }
    }
    read_loop(is, pkt);
    ret = 0;

end:
    if (is->audio_stream >= 0) stream_component_close(is, is->audio_stream);
    if (is->video_stream >= 0) stream_component_close(is, is->video_stream);
    av_close_input(&is->ic);
    is->duration_us = 0;
    av_packet_free(&pkt);
    if (ret != 0) push_player_event(is->serial, PLAYER_EVENT_QUIT);
    return ret;
}

int stream_component_open(player_state* is, int stream_index)
{
    AVFormatContext* ic = is->ic;
    if (stream_index < 0 || stream_index >= static_cast<int>(ic->nb_streams)) return -1;
    AVStream* st = ic->streams[stream_index];
    AVMediaType type = st->codecpar->codec_type;
    if (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO) return -1;
    AVCodecContext* ctx = open_decoder(st);
    if (!ctx) return -1;
    double start_s = static_cast<double>(is->start_time_us) / AV_TIME_BASE;

    if (type == AVMEDIA_TYPE_AUDIO) {
        is->audio_pkt = av_packet_alloc();
        is->audio_frame = av_frame_alloc();
        if (!is->audio_pkt || !is->audio_frame) {
            av_packet_free(&is->audio_pkt);
            av_frame_free(&is->audio_frame);
            avcodec_free_context(&ctx);
            return -1;
        }
        is->audio_st = st;
        is->audio_ctx = ctx;
        is->audio_buf_size = 0;
        is->audio_buf_index = 0;
        is->audio_clock = start_s;
        is->audio_need_packet = true;
        is->audioq.init();
        if (open_audio_output(is, ctx, stream_index) < 0) {
            is->audio_st = nullptr;
            is->audio_ctx = nullptr;
            av_packet_free(&is->audio_pkt);
            av_frame_free(&is->audio_frame);
            avcodec_free_context(&ctx);
            return -1;
        }
        is->audio_opened_at = now_us();
        SDL_PauseAudioDevice(is->audio_dev, 0);
        return 0;
    }

    is->video_st = st;
    is->video_ctx = ctx;
    is->last_frame_delay = FIRST_FRAME_DELAY_S;
    is->last_frame_time = start_s;
    is->frame_timer = static_cast<double>(now_us()) / 1e6;
    is->video_clock = start_s;
    is->video_current_pts = start_s;
    is->video_current_pts_time = now_us();
    is->videoq.init();
    is->video_stream = stream_index;
    try {
        is->video_tid = std::thread(video_thread, is);
    } catch (const std::system_error&) {
        is->video_stream = -1;
        is->video_st = nullptr;
        is->video_ctx = nullptr;
        avcodec_free_context(&ctx);
        return -1;
    }
    return 0;
}

void stream_component_close(player_state* is, int stream_index)
{
    if (!is->ic || stream_index < 0 || stream_index >= static_cast<int>(is->ic->nb_streams)) return;
    if (stream_index == is->audio_stream) {
        is->audioq.abort();
        SDL_CloseAudioDevice(is->audio_dev); // waits for a running callback
        is->audio_dev = 0;
        is->audioq.flush();
        avcodec_free_context(&is->audio_ctx);
        swr_free(&is->swr);
        av_channel_layout_uninit(&is->swr_in_layout);
        av_packet_free(&is->audio_pkt);
        av_frame_free(&is->audio_frame);
        is->audio_stream = -1;
        is->audio_st = nullptr;
    } else if (stream_index == is->video_stream) {
        is->videoq.abort();
        {
            std::lock_guard lock(is->pictq_mutex);
            is->pictq_cond.notify_all();
        }
        if (is->video_tid.joinable()) is->video_tid.join();
        is->videoq.flush();
        avcodec_free_context(&is->video_ctx);
        sws_freeContext(is->video_convert);
        is->video_convert = nullptr;
        is->video_stream = -1;
        is->video_st = nullptr;
    }
}

void stream_seek(player_state* is, int64_t pos_us, int rel)
{
    std::lock_guard lock(is->seek_mutex);
    is->seek_pos = pos_us;
    is->seek_flags = rel < 0 ? AVSEEK_FLAG_BACKWARD : 0;
    is->seek_req = true;
    ++is->seek_serial;
}

void note_seek_landed(player_state* is, int serial)
{
    int landed = is->landed_serial;
    while (landed < serial && !is->landed_serial.compare_exchange_weak(landed, serial)) {
    }
}
