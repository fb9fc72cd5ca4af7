/*
 * Makes media files for tests by running ffmpeg and dvdauthor, and measures files by parsing what
 * ffprobe prints. The makers of clips and discs report success as a bool, while the probing
 * functions return text or lists for the test to compare; picture_sizes yields the kind of list
 * peak_bit_rate works on. The functions keep no state between calls, apart from an environment
 * variable that make_dvd_folder sets for the whole process. FifoWatch is the one part with a
 * thread: it frees readers stuck on a fifo once a time limit has passed.
 */
#include "media.h"

#include "testsupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{

// Without -nostdin ffmpeg would read keys from the test's own input, and without -y it would not
// overwrite an existing file.
bool run_ffmpeg(std::vector<std::string> const& args)
{
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv) == 0;
}

bool make_clip(std::string const& path, Clip const& clip)
{
    std::string const seconds = std::to_string(clip.seconds);
    // The first option of a lavfi source follows "=", later ones ":". So "testsrc" becomes
    // "testsrc=size=..." and "color=c=red" becomes "color=c=red:size=...".
    std::string const separator = clip.picture.find('=') == std::string::npos ? "=" : ":";
    std::vector<std::string> args = {"-f", "lavfi", "-i",
                                     clip.picture + separator + "size=" + clip.size + ":rate=" + clip.rate +
                                         ":duration=" + seconds};
    bool const sound = !clip.soundCodec.empty();
    if (sound) args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + seconds});
    args.insert(args.end(), clip.codec.begin(), clip.codec.end());
    if (sound) args.insert(args.end(), {"-c:a", clip.soundCodec, "-shortest"});
    // The extra options come last, so they win over an equal option set earlier for the same
    // output.
    args.insert(args.end(), clip.extra.begin(), clip.extra.end());
    args.push_back(path);
    return run_ffmpeg(args);
}

// With no key frame at the change, reaching the blue half means decoding on from the red one, so a
// cut or seek that starts at the wrong picture shows in the colour.
Clip red_then_blue(bool mpeg4)
{
    constexpr char kBlueFromSecond4[] = "drawbox=x=0:y=0:w=iw:h=ih:color=blue:t=fill:enable='gte(t,4)'";
    Clip clip = Clip().of("color=c=red").lasting(8).plus({"-vf", kBlueFromSecond4});
    if (mpeg4) // a group as long as the clip, and no key frame at the change of colour
        return clip.encoded(
            {"-c:v", "mpeg4", "-q:v", "4", "-bf", "2", "-g", "1000", "-sc_threshold", "1000000000"});
    // scenecut=0 does for x264 what the high threshold does for mpeg4: the jump from red to blue
    // starts no new group.
    return clip.encoded({"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-x264-params",
                         "keyint=1000:min-keyint=1000:scenecut=0"});
}

std::string readme_text()
{
    std::string text;
    for (int line = 0; line < 100; ++line)
        text += "Permission is granted to use, copy and share this software, with or without changes.\n";
    return text;
}

bool make_silence(std::string const& path, double seconds)
{
    // The silent source never ends by itself; -t is what stops it.
    return run_ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", std::to_string(seconds),
                       "-c:a", "ac3", "-b:a", "128k", path});
}

// Each dvdauthor run with -t adds one title set to the folder, in the order of titleSeconds. A
// failure returns at once and leaves the title sets already written.
bool make_dvd_folder(std::string const& folder, std::vector<int> const& titleSeconds,
                     std::string const& videoBitRate)
{
    TempDir clips("palodrem-dvd");
    // dvdauthor inherits this from the process, and it stays set after the function returns.
    setenv("VIDEO_FORMAT", "PAL", 1); // dvdauthor's default standard
    for (size_t i = 0; i < titleSeconds.size(); ++i) {
        std::string const clip = clips.file("t" + std::to_string(i) + ".mpg");
        if (!run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i",
                         "sine=frequency=440:sample_rate=48000", "-t", std::to_string(titleSeconds[i]),
                         "-target", "pal-dvd", "-b:v", videoBitRate, clip}) ||
            !run_capture({"dvdauthor", "-o", folder, "-t", clip}).ok())
            return false;
    }
    // The disc's top-level table is written last because it is built from the title sets already
    // in the folder.
    return run_capture({"dvdauthor", "-o", folder, "-T"}).ok();
}

std::string probe_entry(std::string const& file, std::string const& stream, std::string const& entry)
{
    std::string const out = output_of({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                                       "stream=" + entry, "-of", "default=noprint_wrappers=1:nokey=1", file});
    // Only the first line counts, should ffprobe print the value more than once. Output without a
    // line break is returned whole.
    return out.substr(0, out.find('\n'));
}

std::string probe_video(std::string const& file)
{
    RunResult const probed =
        run_capture({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "stream=width,height,codec_name", "-of", "default=noprint_wrappers=1", file});
    // An empty answer means ffprobe failed; "no video" means it ran but gave no picture size.
    if (!probed.ok()) return "";
    std::string width, height, codec;
    std::istringstream lines(probed.out);
    for (std::string line; std::getline(lines, line);) {
        size_t const eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Values are matched by key because ffprobe prints them in its own order, not in the order
        // asked for.
        std::string const key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "width") width = value;
        if (key == "height") height = value;
        if (key == "codec_name") codec = value;
    }
    if (width.empty() || height.empty()) return "no video";
    return width + "x" + height + " " + codec;
}

std::vector<int> gop_lengths(std::string const& file)
{
    std::istringstream lines(output_of({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "frame=pict_type", "-of", "csv=p=0", file}));
    std::vector<int> lengths;
    for (std::string type; std::getline(lines, type);) {
        if (type.empty() || std::string("IPB").find(type[0]) == std::string::npos) continue;
        if (type[0] == 'I' || lengths.empty())
            lengths.push_back(1);
        else
            ++lengths.back();
    }
    return lengths;
}

// Packets are listed in stored order, which is the order a decoder's buffer gives them up, not the
// order they are shown.
std::vector<long long> picture_sizes(std::string const& file)
{
    std::istringstream lines(output_of({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "packet=size", "-of", "csv=p=0", file}));
    std::vector<long long> sizes;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) sizes.push_back(std::atoll(line.c_str()));
    return sizes;
}

// Finds by bisection the lowest fill rate at which a buffer of bufferBits never runs dry. It fills
// for startFrames frame times, then gives up one picture per frame. Two pictures of 1000 bytes at
// 25 fps, with a 16000-bit buffer and one start frame, need 200000 bits a second: 8000 bits per
// frame. startFrames must be above 0, or no rate can deliver the first picture.
double peak_bit_rate(std::vector<long long> const& pictureBytes, double fps, double bufferBits,
                     int startFrames)
{
    if (pictureBytes.empty()) return 0;
    // No rate helps a picture larger than the whole buffer, and the doubling below would never
    // end.
    if (8.0 * *std::max_element(pictureBytes.begin(), pictureBytes.end()) > bufferBits) return HUGE_VAL;
    auto holds = [&](double bitsPerSecond) {
        double fullness = std::min(bufferBits, bitsPerSecond * startFrames / fps);
        for (long long bytes : pictureBytes) {
            fullness -= 8.0 * static_cast<double>(bytes);
            if (fullness < 0) return false;
            // Filling stops at a full buffer, so a higher rate never does worse than a lower one;
            // the bisection depends on that.
            fullness = std::min(bufferBits, fullness + bitsPerSecond / fps);
        }
        return true;
    };
    // Fast enough, every picture finds a full buffer.
    double low = 0, high = bufferBits * fps;
    // Rounding can leave the starting rate a hair short when a picture exactly fills the buffer;
    // doubling covers that.
    while (!holds(high))
        high *= 2;
    constexpr double kPrecisionBitsPerSecond = 100;
    while (high - low > kPrecisionBitsPerSecond) {
        double const middle = (low + high) / 2;
        (holds(middle) ? high : low) = middle;
    }
    // `high` has passed the test throughout, so the result is a rate that works, at most 100 bits
    // a second above one that does not.
    return high;
}

// A raw H.264 stream has no header or index for the whole file, so copies written one after
// another form one longer stream. Each copy adds 20 minutes, and encoding happens only once.
bool make_long_raw_stream(std::string const& path, int copies)
{
    std::string const piece = path + ".piece";
    bool const made =
        run_ffmpeg({"-f", "lavfi", "-i", "color=c=gray:size=16x16:rate=25:duration=1200", "-c:v", "libx264",
                    "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-f", "h264", piece});
    std::ifstream in(piece, std::ios::binary);
    std::string const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(piece.c_str());
    if (!made || bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < copies; ++i)
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing first brings out write errors such as a full disk, which would otherwise surface
    // only after the result is returned.
    return static_cast<bool>(out.flush());
}

int open_descriptors_on(std::string const& path)
{
    std::error_code error;
    // The links in /proc/self/fd hold resolved paths, so the file's own path must be resolved
    // before comparing. A path that does not exist counts as 0.
    std::filesystem::path const file = std::filesystem::canonical(path, error);
    if (error) return 0;
    int count = 0;
    for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        // A descriptor may close during the walk; its link then reads as an empty path, which
        // matches nothing.
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) == file) ++count;
    }
    return count;
}

std::vector<Playlist> make_playlists(std::string const& folder, std::string const& fifo,
                                     std::string const& outside, std::string const& extension)
{
    namespace fs = std::filesystem;
    struct stat st;
    // The fifo is made only if nothing has that name yet, so later calls can share it.
    if (::stat(fifo.c_str(), &st) != 0) ::mkfifo(fifo.c_str(), 0600);
    std::string const linked = folder + "/outside" + fs::path(outside).extension().string();
    std::error_code ignored;
    // An old link goes first, because create_symlink fails on a name already taken.
    fs::remove(linked, ignored);
    fs::create_symlink(outside, linked, ignored);
    std::string const address = "http://127.0.0.1:9/song" + extension;
    // The concat list names the fifo and the link by bare file name, resolved beside the list, so
    // the fifo has to lie in `folder`. The HLS list uses the paths as given.
    struct Named {
        std::string what, asConcat, asHls;
    } const named[] = {
        {"fifo", fs::path(fifo).filename().string(), fifo},
        {"outside", fs::path(linked).filename().string(), outside},
        {"address", address, address},
    };
    std::vector<Playlist> lists;
    for (Named const& n : named) {
        std::string const concat = folder + "/" + n.what + extension + ".ffconcat";
        write_file(concat, "ffconcat version 1.0\nfile '" + n.asConcat + "'\n");
        lists.push_back({concat, n.asConcat});
        std::string const hls = folder + "/" + n.what + extension + ".m3u8";
        write_file(hls, "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n"
                        "#EXTINF:10.0,\n" +
                            n.asHls + "\n#EXT-X-ENDLIST\n");
        lists.push_back({hls, n.asHls});
    }
    return lists;
}

FifoWatch::FifoWatch(std::vector<std::string> fifos, std::chrono::milliseconds limit)
    : m_fifos(std::move(fifos))
{
    // The thread starts in the constructor's body, when every member it uses exists. It holds
    // `this`, so the object must stay where it is.
    m_thread = std::thread([this, limit] {
        std::unique_lock<std::mutex> hold(m_lock);
        // When the watch ends within the limit, no fifo is touched and m_released keeps its
        // initial value.
        if (m_wake.wait_for(hold, limit, [this] { return m_ended; })) return;
        while (!m_ended) {
            for (std::string const& fifo : m_fifos) {
                // Opens only while a reader waits; that reader then reads the end.
                int const fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                // With no reader waiting, a non-blocking open for writing fails at once, and the
                // next fifo is tried.
                if (fd < 0) continue;
                m_released.store(true);
                ::close(fd);
            }
            // The wait gives up the lock for 10 ms between rounds, which is when the destructor
            // can set m_ended.
            m_wake.wait_for(hold, std::chrono::milliseconds(10), [this] { return m_ended; });
        }
    });
}

FifoWatch::~FifoWatch()
{
    {
        // Setting the flag under the lock means the thread cannot miss it between testing m_ended
        // and going to sleep.
        std::lock_guard<std::mutex> hold(m_lock);
        m_ended = true;
    }
    m_wake.notify_all();
    // Joining is required: destroying a std::thread that is still joinable ends the program, and
    // this one uses the members.
    m_thread.join();
}

} // namespace testsupport
