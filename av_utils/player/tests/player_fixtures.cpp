/*
 * Builds the media clips the player tests play and runs the player for them. Each clip function
 * hands make_media its ffmpeg arguments on the first call and returns the kept path afterwards. A
 * preview_host takes a test through init, open, run and stop in that order; its loop thread calls
 * on_refresh, which records what is shown while the test thread polls those records through
 * wait_until. The player behind it is process-wide (cur_stream), so one host must be stopped
 * before the next is built.
 */
#include "player_fixtures.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace player_test
{

namespace
{

// The sound output of the tests: no device, paced like one.
[[maybe_unused]] const bool kDummyAudio = [] { return setenv("SDL_AUDIODRIVER", "dummy", 1) == 0; }();

// The name alone is the key: a second call with the same name and other arguments gets the first
// clip. An empty result is kept too and not tried again. The returned reference stays good because
// map nodes do not move.
const std::string& cached(const std::string& name, const std::vector<std::string>& args)
{
    static std::map<std::string, std::string> made;
    auto it = made.find(name);
    if (it == made.end()) it = made.emplace(name, media_test::make_media(name, args)).first;
    return it->second;
}

} // namespace

std::string clip_3s()
{
    return cached("clip3s.mp4",
                  {"-f",      "lavfi",    "-i",       "testsrc2=size=320x240:rate=25:duration=3",
                   "-f",      "lavfi",    "-i",       "sine=frequency=440:sample_rate=44100:duration=3",
                   "-ac",     "2",        "-c:v",     "libx264",
                   "-preset", "veryfast", "-bf",      "2",
                   "-g",      "10",       "-pix_fmt", "yuv420p",
                   "-c:a",    "aac",      "-shortest"});
}

std::string stereo_sound()
{
    return cached("stereo.mpg", {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100:duration=2",
                                 "-ac", "2", "-c:a", "mp2", "-f", "mpeg"});
}

std::string six_channels()
{
    return cached("six.mka", {"-f", "lavfi", "-i", "sine=frequency=500:sample_rate=48000:duration=1", "-ac",
                              "6", "-c:a", "ac3"});
}

std::string many_streams()
{
    std::string srt = media_test::temp_dir() + "/subs.srt";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // ffmpeg reads it.
    std::ofstream(srt) << "1\n00:00:00,000 --> 00:00:01,500\nfirst line\n\n";
    // The -map order fixes the stream numbers: video 0, mono sound 1, stereo sound 2, subtitles 3.
    // -ac:a:1 widens the second sound stream only.
    return cached("many.mkv", {"-f",   "lavfi", "-i",      "testsrc2=size=160x120:rate=25:duration=2",
                               "-f",   "lavfi", "-i",      "sine=frequency=440:duration=2",
                               "-f",   "lavfi", "-i",      "sine=frequency=880:duration=2",
                               "-i",   srt,     "-map",    "0:v",
                               "-map", "1:a",   "-map",    "2:a",
                               "-map", "3:s",   "-ac:a:1", "2",
                               "-c:v", "mpeg4", "-c:a",    "mp2",
                               "-c:s", "srt"});
}

std::string ten_hours()
{
    return cached("tenhours.ts", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=3", "-f",
                                  "lavfi", "-i", "sine=duration=3", "-c:v", "mpeg2video", "-q:v", "4", "-c:a",
                                  "mp2", "-output_ts_offset", "36000", "-f", "mpegts"});
}

std::string raw_stream()
{
    return cached("raw.h264", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3", "-c:v", "libx264",
                               "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-f", "h264"});
}

std::string short_sound()
{
    // Without -shortest the pictures run on for 3 s after the sound ends.
    return cached("short_sound.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4", "-f",
                                      "lavfi", "-i", "sine=duration=1", "-c:v", "libx264", "-preset",
                                      "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
}

std::string damaged()
{
    static const std::string path = [] {
        std::string whole =
            cached("whole.ts", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=3", "-f",
                                "lavfi", "-i", "sine=duration=3", "-c:v", "libx264", "-preset", "veryfast",
                                "-c:a", "aac", "-f", "mpegts"});
        if (whole.empty()) return std::string();
        std::string bytes = testsupport::read_file(whole);
        // For example, 300000 bytes are cut to 180000, and the junk then covers bytes 60000 to
        // 63999. The pattern depends on the index alone, so the damage is the same for the same
        // input.
        bytes.resize(bytes.size() * 6 / 10);
        for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 4000; ++i)
            bytes[i] = static_cast<char>(i * 7919 % 251);
        std::string out = media_test::temp_dir() + "/damaged.ts";
        testsupport::write_file(out, bytes);
        return out;
    }();
    return path;
}

// The condition is tested before the clock, so it runs at least once, and a success after the last
// sleep still counts.
bool wait_until(const std::function<bool()>& cond, double timeout_s)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

preview_host::preview_host(int width, int height)
{
    avp_init(width, height);
}

preview_host::~preview_host()
{
    stop();
}

int preview_host::open(const std::string& path, int64_t length_us)
{
    return avp_open(path.c_str(), length_us);
}

// Call once per host: assigning over a thread that is still joinable terminates the program.
void preview_host::run()
{
    m_loop = std::thread([this] {
        avp_run(on_refresh, this);
        m_ended = true;
    });
}

// The loop must be told to stop before the join, which would otherwise wait on it, and deinit
// comes only once the thread is gone. The flag makes the destructor harmless after an explicit
// stop.
void preview_host::stop()
{
    if (m_stopped) return;
    m_stopped = true;
    avp_stop();
    if (m_loop.joinable()) m_loop.join();
    avp_deinit();
}

void preview_host::on_refresh(void* self)
{
    auto* host = static_cast<preview_host*>(self);
    const int shown = cur_stream ? cur_stream->pictures_shown.load() : 0;
    {
        std::lock_guard lock(host->m_shownLock);
        host->m_shown.push_back(cur_stream ? cur_stream->video_current_pts.load() : 0.0);
        // At most one time is added per callback; if two pictures came between callbacks, the next
        // callback adds the second.
        if (shown > static_cast<int>(host->m_pictureTimes.size()))
            host->m_pictureTimes.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
    }
    // Counted after the push, so a test that reads n callbacks finds at least n entries in
    // shown().
    host->m_callbacks++;
    if (shown == host->m_stallAfter) {
        // Cleared first, as later callbacks can see the same picture count and would stall again.
        // The lock is already released, so tests can read during the sleep.
        host->m_stallAfter = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(host->m_stallMs)); // the stall itself
    }
}

} // namespace player_test
