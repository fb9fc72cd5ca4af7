// Media fixtures of the tests, made at test time by ffmpeg from its lavfi sources, and what
// ffprobe reads back of a media file.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport
{

// Runs "ffmpeg -nostdin -hide_banner -loglevel error -y ARGS..." (the output file is among the
// arguments); true when it exited 0.
bool run_ffmpeg(std::vector<std::string> const& args);

// A clip of a lavfi picture source, and a 440 Hz tone as long when it has sound. The setters
// name what differs from the defaults: make_clip(path, Clip().sized("64x48").lasting(3)).
struct Clip {
    std::string picture = "testsrc2"; // lavfi source with its own options ("color=c=white")
    std::string size = "320x240";
    std::string rate = "25"; // frames per second ("30000/1001")
    int seconds = 1;
    std::string soundCodec; // "" no sound
    // The encoding: H.264 in yuv420p by default; use "-c:v", "mpeg4" for AVI.
    std::vector<std::string> codec = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    std::vector<std::string> extra; // further output options: filters ("-vf", ...), a GOP

    Clip& of(std::string source) { return picture = std::move(source), *this; }
    Clip& sized(std::string wxh) { return size = std::move(wxh), *this; }
    Clip& at(std::string fps) { return rate = std::move(fps), *this; }
    Clip& lasting(int s) { return seconds = s, *this; }
    Clip& with_sound(std::string audioCodec = "aac") { return soundCodec = std::move(audioCodec), *this; }
    Clip& encoded(std::vector<std::string> options) { return codec = std::move(options), *this; }
    Clip& plus(std::vector<std::string> options) { return extra = std::move(options), *this; }
};
// Writes the clip to path (its container from the name); true on success.
bool make_clip(std::string const& path, Clip const& clip);

// The seek fixture: 320x240 at 25 fps for 8 s, red until second 4 and blue from there, with its
// only key frame at 0, so that a seek which draws from the key frame before its second shows red
// at second 5. H.264 with B-frames; with mpeg4, MPEG-4 part 2 with B-frames (for AVI, whose
// packets carry no presentation times). No sound.
Clip red_then_blue(bool mpeg4 = false);

// Silent stereo 48 kHz AC-3 of the given length; true on success.
bool make_silence(std::string const& path, double seconds);

// A PAL DVD-Video folder made by ffmpeg (-target pal-dvd at the video bit rate, "1000k") and
// dvdauthor: one title of the moving test picture and a tone for each length in seconds; true
// on success.
bool make_dvd_folder(std::string const& folder, std::vector<int> const& titleSeconds,
                     std::string const& videoBitRate = "1000k");

// A readme of a licence's length (8,500 characters): more than one picture of text where FFmpeg
// draws it (as it opens ".txt" and ".nfo" files).
std::string readme_text();

// One entry of the first selected stream ("width", "r_frame_rate"; stream "v:0", "a"), as
// ffprobe prints it; "" when missing or ffprobe refuses the file.
std::string probe_entry(std::string const& file, std::string const& stream, std::string const& entry);

// The first video stream as ffprobe sees it: "WIDTHxHEIGHT codec", "no video" when it has none,
// "" when ffprobe refuses the file.
std::string probe_video(std::string const& file);

// The distances (in frames) between the I-pictures of the first video stream, the first
// picture's group included; empty when ffprobe reads no pictures.
std::vector<int> gop_lengths(std::string const& file);

// The bytes of each coded picture of the first video stream with the headers before it, in
// decoding order, as ffprobe reads its packets (an elementary stream or a VOB); empty when
// ffprobe reads none.
std::vector<long long> picture_sizes(std::string const& file);

// The peak bit rate of a video stream over its decoder buffer: the least rate at which a buffer of
// bufferBits, filled at that rate (never above full) from startFrames frame intervals before the
// first picture, holds each picture whole when it is decoded, fps pictures a second. Infinite
// when a picture is larger than the buffer.
double peak_bit_rate(std::vector<long long> const& pictureBytes, double fps, double bufferBits,
                     int startFrames);

// A raw H.264 stream that takes seconds to count and little room: `copies` copies, end to end (one
// stream), of 20 minutes of a plain 16x16 picture at 25 fps (30,000 pictures of about 9 bytes a
// copy; 40 copies are 11 MB, 1.2 million pictures, 13:20 hours). True on success.
bool make_long_raw_stream(std::string const& path, int copies);

// How many of this process's descriptors are open on the file (0 when none or it is missing).
int open_descriptors_on(std::string const& path);

// Playlists that name other media files, made in `folder`: an ffconcat file and an HLS playlist
// (.m3u8) each naming a FIFO in the folder that no writer opens (the FIFO `fifo` is made when
// missing), `outside` (a regular media file elsewhere, by its absolute path; the ffconcat file
// names it through a link beside it, which it takes as a file of its own folder) and a network
// address; `extension` ends the playlists' names besides their own (".ffconcat" or ".m3u8"
// comes last). What each names is in `names`.
struct Playlist {
    std::string path;
    std::string names;
};
std::vector<Playlist> make_playlists(std::string const& folder, std::string const& fifo,
                                     std::string const& outside, std::string const& extension);

// Watches for a wait on FIFOs that no writer opens: once `limit` has passed while it lives, it
// opens each for writing (and closes it) over and over, so that whatever waits to read one goes on
// (and reads its end). Released() tells whether a reader was found waiting.
class FifoWatch
{
  public:
    FifoWatch(std::vector<std::string> fifos, std::chrono::milliseconds limit);
    ~FifoWatch();
    FifoWatch(FifoWatch const&) = delete;
    FifoWatch& operator=(FifoWatch const&) = delete;
    bool Released() const { return m_released.load(); }

  private:
    std::vector<std::string> const m_fifos;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_ended = false; // m_lock
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

} // namespace testsupport
