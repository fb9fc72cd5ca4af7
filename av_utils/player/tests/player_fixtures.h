// Clips for the player's tests, made with ffmpeg at test time, and a preview host that runs the
// player's loop on a thread of its own as the windows do.
#pragma once

#include "media_fixtures.h"
#include "player/avplayer.h"
#include "player/player_state.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace player_test
{

std::string clip_3s();      // 320x240, 25 fps, 3 s, H.264 with B-frames, GOP 10, stereo AAC, MP4
std::string stereo_sound(); // 2 s of stereo MP2 in MPEG-PS (its timestamps start after 0)
std::string six_channels(); // 1 s of 5.1 AC-3 in Matroska
std::string many_streams(); // Matroska: video, mono audio, stereo audio, a subtitle stream
std::string ten_hours();    // MPEG-TS starting at 10 hours: 320x240 MPEG-2 and MP2, 3 s
std::string damaged();      // MPEG-TS of 3 s, cut after 60 % with junk in its middle
std::string raw_stream();   // a bare H.264 stream of 3 s, 160x120 at 25 fps: no stated length
std::string short_sound();  // 4 s of 160x120 H.264 at 25 fps with AAC sound for its first second, MP4

// Polls cond every few milliseconds. Result: true once it holds, false after timeout_s.
bool wait_until(const std::function<bool()>& cond, double timeout_s = 10.0);

// A preview: avp_init and avp_open on construction, the loop on a thread of its own, counting
// callbacks and the picture time at each; stop() (also on destruction) stops, joins and deinits.
class preview_host
{
  public:
    preview_host(int width, int height);
    ~preview_host();
    int open(const std::string& path, int64_t length_us = 0); // avp_open's result
    void run();                        // starts the loop thread
    void stop();
    bool loop_ended() const { return m_ended; }
    int callbacks() const { return m_callbacks; }
    // The shown picture's time at each callback so far.
    std::vector<double> shown() const
    {
        std::lock_guard lock(m_shownLock);
        return m_shown;
    }
    player_state* player() const { return cur_stream; }
    // Holds the loop for ms in the callback after the picture-th picture: a stalled refresh.
    void stall_after(int picture, int ms)
    {
        m_stallAfter = picture;
        m_stallMs = ms;
    }
    // Steady-clock seconds at the callback after each picture shown so far.
    std::vector<double> picture_times() const
    {
        std::lock_guard lock(m_shownLock);
        return m_pictureTimes;
    }

  private:
    static void on_refresh(void* self);
    std::thread m_loop;
    std::atomic<int> m_callbacks{0};
    mutable std::mutex m_shownLock;
    std::vector<double> m_shown;
    std::vector<double> m_pictureTimes;
    std::atomic<int> m_stallAfter{-1};
    int m_stallMs = 0;
    std::atomic<bool> m_ended{false};
    bool m_stopped = false;
};

} // namespace player_test
