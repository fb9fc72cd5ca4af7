// The preview player's inside: the state record of one player and the functions of its threads.
// Only the player's own files and its tests include this header; hosts use avplayer.h.
#pragma once

#include "av2picture/av2picture.h"
#include "player/packet_queue.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

constexpr int64_t AUDIO_QUEUE_LIMIT_BYTES = 5 * 16 * 1024;  // audio queue counts as full above this
constexpr int64_t VIDEO_QUEUE_LIMIT_BYTES = 5 * 256 * 1024; // video queue counts as full above this
constexpr int AUDIO_BUFFER_BYTES = 288000;                  // decoded samples waiting for the output
constexpr int AUDIO_SILENCE_BYTES = 1024;                   // silence handed out per starved refill
constexpr int AUDIO_OUTPUT_FRAMES = 1024;                   // sample frames per output buffer
constexpr int AUDIO_MAX_CHANNELS = 2;                       // more channels are mixed down to stereo
constexpr int SAMPLE_RING_SAMPLES = 131072;                 // recent samples kept for the sound picture
constexpr int FILE_NAME_MAX = 1023;                         // characters of the path kept
constexpr int READ_WAIT_MS = 10;                 // read thread's wait while a queue is full or at the end
constexpr int READ_RETRY_MS = 100;               // read thread's wait after a failed read
constexpr int PAUSED_POLL_MS = 10;               // video thread's step while paused
constexpr int FIRST_REFRESH_MS = 100;            // first refresh after open, and while no stream is open
constexpr int SOUND_REFRESH_MS = 40;             // refresh of the sound picture
constexpr int PICTURE_POLL_MS = 1;               // refresh while no decoded picture waits
constexpr double MIN_REFRESH_S = 0.010;          // a picture's refresh never comes sooner than this
constexpr double FIRST_FRAME_DELAY_S = 0.04;     // assumed picture interval before two were shown
constexpr double MAX_FRAME_GAP_S = 1.0;          // picture-time steps at or above this are gaps
constexpr double STALL_REBASE_S = 0.1;           // a frame timer further behind is moved to now
constexpr double SYNC_THRESHOLD_MIN_S = 0.01;    // smallest difference to the audio clock corrected
constexpr double NOSYNC_THRESHOLD_S = 10.0;      // differences at or above this are not corrected
constexpr int64_t SOUND_START_WAIT_US = 1000000; // the sound waits at most this for the first picture

// The three user events of the player, numbered from the first event SDL_RegisterEvents gave.
// Each carries the player's serial in its code, so a stopped player's events reach no later one.
enum player_event { PLAYER_EVENT_REFRESH = 0, PLAYER_EVENT_QUIT = 1, PLAYER_EVENT_COUNT = 2 };

// The one-picture queue between the video thread and the refresh step.
struct picture_slot {
    AVFrame* frame = nullptr;       // YUV 4:2:0 picture at the decoder's size; owned by the video thread
                                    // while the queue is empty, by the loop thread while it is full
    double pts = 0;                 // presentation time, seconds on the file's time line
    AVRational sample_aspect{0, 1}; // pixel aspect of the picture, 0/1 when unknown
    int turn = 0;                   // clockwise degrees (0, 90, 180, 270) that show the picture upright
    int seek_serial = 0;            // the seek the picture comes after (see player_state::seek_serial)
};

struct player_state {
    uint32_t serial = 0; // tags this player's events and timers
    std::thread read_tid;
    std::thread video_tid;

    std::atomic<int> abort_request{0}; // 1 asks every player thread to end
    std::atomic<int> paused{0};        // 1 while paused
    int last_paused = 0;               // read thread: the paused state last passed to the demuxer
    std::mutex seek_mutex;             // guards the seek request
    bool seek_req = false;             // a seek waits to be served
    int seek_flags = 0;                // flags for the demuxer's seek
    int64_t seek_pos = 0;              // microseconds on the file's time line: the last target asked for
    int seek_serial = 0;               // seeks asked for, counted (under seek_mutex)
    std::atomic<int> flush_serial{0};  // read thread: the seek whose flush markers were queued last
    std::atomic<int> landed_serial{0}; // the last seek whose picture (a file without video: its
                                       // sound) was shown; below seek_serial while one is under way
    std::atomic<int64_t> skip_until_us{0}; // decoders drop what lies before this after a flush

    AVFormatContext* ic = nullptr;         // the open file; read thread (and the video thread it joins)
    std::atomic<int64_t> start_time_us{0}; // the file's first timestamp, 0 when it has none
    std::atomic<int64_t> duration_us{0};   // the container's duration, 0 while not open or unknown
    int64_t given_duration_us = 0;         // the host's length of the file (avp_open), 0 when none

    // Audio: the read thread opens and closes it, the sound callback uses it in between.
    std::atomic<int> audio_stream{-1}; // index of the open audio stream, -1 when none
    AVStream* audio_st = nullptr;
    AVCodecContext* audio_ctx = nullptr;
    SwrContext* swr = nullptr;
    AVChannelLayout swr_in_layout{};
    int swr_in_format = -1;
    int swr_in_rate = 0;
    SDL_AudioDeviceID audio_dev = 0;
    std::atomic<int> audio_out_rate{0};      // sample frames per second of the sound output
    std::atomic<int> audio_out_channels{0};  // 1 or 2
    std::atomic<double> audio_clock{0};      // seconds: end of the last decoded audio
    std::atomic<int64_t> audio_opened_at{0}; // wall-clock microseconds the sound output started
    std::atomic<int> streams_opened{0};      // 1 once the read thread has opened its streams
    bool sound_started = false; // sound callback: the first picture is on display, the file has no
                                // video, or SOUND_START_WAIT_US have passed
    packet_queue audioq;
    alignas(16) uint8_t audio_buf[AUDIO_BUFFER_BYTES];
    std::atomic<unsigned> audio_buf_size{0}; // bytes of valid data in audio_buf
    std::atomic<int> audio_buf_index{0};     // bytes of audio_buf already handed out
    AVPacket* audio_pkt = nullptr;
    AVFrame* audio_frame = nullptr;
    bool audio_skipping = false;   // after a flush: dropping samples before skip_until_us
    double audio_dropped_end = 0;  // seconds: the end of the last sound dropped while skipping
    bool audio_need_packet = true; // the decoder has nothing more to give without a packet
    int audio_seek_serial = 0;     // sound callback: the seek of the last flush taken
    std::atomic<bool> audio_ended{false}; // the sound track has given its last sound (until a seek)

    std::atomic<int> show_audio{0}; // 1 when the file has no video stream: the sound is drawn
    std::mutex sample_ring_mutex;
    int16_t sample_ring[SAMPLE_RING_SAMPLES] = {};
    int sample_ring_index = 0;
    int last_start = 0; // loop thread: ring position the sound picture started at last time

    // Video timing: the loop thread's, but pausing (host thread) moves the frame timer.
    std::atomic<double> frame_timer{0}; // wall-clock seconds at which the last picture was due
    double last_frame_time = 0;         // presentation time of the last shown picture
    double last_frame_delay = 0;        // seconds between the last two shown pictures
    std::atomic<double> video_clock{0}; // video thread: time of the last decoded picture, advanced
    std::atomic<int> video_stream{-1};  // index of the open video stream, -1 when none
    AVStream* video_st = nullptr;
    AVCodecContext* video_ctx = nullptr;
    packet_queue videoq;
    std::atomic<double> video_current_pts{0};       // time of the picture on display
    std::atomic<int64_t> video_current_pts_time{0}; // wall-clock microseconds it was set; 0 never
    SwsContext* video_convert = nullptr;            // video thread: decoder format to YUV 4:2:0
    bool video_skipping = false;                    // after a flush: dropping pictures before skip_until_us
    av_landing_t video_landing{};                   // video thread: the pictures before skip_until_us
    AVFrame* video_passed = nullptr; // video thread: the last picture dropped while skipping, shown
                                     // when the stream ends before the target
    double video_passed_pts = 0;     // its presentation time
    int video_seek_serial = 0;       // video thread: the seek of the last flush taken

    std::atomic<SDL_TimerID> refresh_timer{0}; // the pending one-shot refresh timer

    picture_slot pictq;
    int pictq_size = 0; // 0 or 1, under pictq_mutex
    std::mutex pictq_mutex;
    std::condition_variable pictq_cond;
    SwsContext* display_convert = nullptr; // loop thread: picture to the surface's rectangle
    std::vector<uint8_t> display_unturned; // loop thread: a turned picture, scaled before its turn

    char filename[FILE_NAME_MAX + 1] = {};
    int width = 0, height = 0; // the surface's size when the player was made
    int xleft = 0, ytop = 0;   // origin of the display area on the surface

    // Counters for tests and the benchmark.
    std::atomic<int> refreshes{0};        // refresh steps run
    std::atomic<int> pictures_decoded{0}; // pictures handed to the picture queue
    std::atomic<int> pictures_shown{0};   // pictures displayed
    std::atomic<int> pictures_late{0};    // pictures displayed behind their time
};

// Module state (avplayer.cpp).
extern SDL_Surface* screen;
extern player_state* cur_stream;
extern std::atomic<int> exit_event_loop;
extern std::mutex surface_mutex;                 // held while the surface is drawn or copied
extern uint32_t player_event_base;               // first of the player's registered user events
extern std::atomic<int64_t> audio_callback_time; // wall-clock microseconds of the last sound callback
extern std::atomic<double> shown_picture_pos;    // seconds from the file's start of the picture drawn last
                                                 // into the surface (set with it, under surface_mutex);
                                                 // below 0 while the player has drawn none

// Posts one of the player's events, tagged with its serial. Result: 1 posted, 0 or less not.
int push_player_event(uint32_t serial, player_event kind);

// Read thread and streams (read_thread.cpp).
// Makes the player for filename and starts its read thread; given_duration_us as avp_open's
// length_us. Result: the player, or null.
player_state* stream_open(const char* filename, int64_t given_duration_us = 0);
// Thread body of the read thread. Result: 0, or -1 when the file could not be opened or played.
int decode_thread(player_state* is);
// Result: 0, or -1 when the index is out of range or the stream's output or decoder cannot open.
int stream_component_open(player_state* is, int stream_index);
// Closes one open stream; an index out of range or of a closed stream does nothing.
void stream_component_close(player_state* is, int stream_index);
// Records a seek request (microseconds on the file's time line); one still waiting to be served
// takes the new target instead.
void stream_seek(player_state* is, int64_t pos_us, int rel);
// Marks the seek of that serial (and every one before it) as landed.
void note_seek_landed(player_state* is, int serial);
// Demuxer interrupt hook (opaque = the player). Result: 1 when the player aborts, else 0.
int decode_interrupt_cb(void* opaque);

// Video thread and display (video_thread.cpp, refresh.cpp).
int video_thread(player_state* is); // Result: 0.
void event_loop(player_state* is, void (*callback)(void*), void* arg);
void schedule_refresh(player_state* is, int delay_ms);
void video_refresh_timer(player_state* is);
void video_image_display(player_state* is);
void video_audio_display(player_state* is);
void toggle_pause(player_state* is);
// Tears a player down after its loop has ended; frees it.
void do_exit(player_state* is);

// Audio (audio_output.cpp).
void sdl_audio_callback(void* opaque, Uint8* stream, int len);
double get_audio_clock(player_state* is);
double get_video_clock(player_state* is);
double get_master_clock(player_state* is);

// Wall clock in microseconds.
int64_t now_us();
