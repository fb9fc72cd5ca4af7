// Plays one file to its end into a preview-sized picture, copying every refreshed picture out as
// a preview window does, and prints the CPU time used and the pictures shown and late.
//   player_bench FILE [WIDTH HEIGHT]
#include "player/avplayer.h"
#include "player/player_state.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace
{

constexpr int DEFAULT_WIDTH = 352, DEFAULT_HEIGHT = 288; // the preview window's picture
constexpr double END_MARGIN_S = 0.05;                    // the end counts as reached this close

struct preview {
    int width, height;
    std::vector<unsigned char> rgb; // the window's copy, red, green, blue
};

// As the preview window: copy the picture under the lock, swapping blue and red.
void on_refresh(void* arg)
{
    auto* view = static_cast<preview*>(arg);
    unsigned char* pixels = avp_lock();
    if (pixels) {
        int pitch = (view->width * 3 + 3) & ~3;
        for (int y = 0; y < view->height; ++y) {
            const unsigned char* in = pixels + static_cast<long>(y) * pitch;
            unsigned char* out = view->rgb.data() + static_cast<long>(y) * view->width * 3;
            for (int x = 0; x < view->width; ++x, in += 3, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        }
    }
    avp_unlock();
}

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        fprintf(stderr, "usage: %s FILE [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    preview view{DEFAULT_WIDTH, DEFAULT_HEIGHT, {}};
    if (argc == 4) {
        view.width = std::atoi(argv[2]);
        view.height = std::atoi(argv[3]);
    }
    view.rgb.resize(static_cast<size_t>(view.width) * view.height * 3);
    if (!avp_init(view.width, view.height)) return 1;

    double cpu_start = cpu_seconds();
    auto wall_start = std::chrono::steady_clock::now();
    if (!avp_open(argv[1])) return 1;
    std::thread loop([&view] { avp_run(on_refresh, &view); });

    double length = 0;
    for (int waited_ms = 0;; waited_ms += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        length = avp_get_length();
        if (length > 0 && avp_get_cur_pos() >= length - END_MARGIN_S) break;
        if (waited_ms > 1000 * (2 * length + 5)) {
            fprintf(stderr, "the end was not reached\n");
            break;
        }
    }
    // The last picture is due one interval before the sound ends.
    for (int waited_ms = 0; waited_ms < 500 && cur_stream->pictures_shown < cur_stream->pictures_decoded;
         waited_ms += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int shown = cur_stream->pictures_shown, decoded = cur_stream->pictures_decoded;
    int late = cur_stream->pictures_late;
    avp_stop();
    loop.join();
    double cpu = cpu_seconds() - cpu_start;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    avp_deinit();

    printf("video seconds:          %8.2f\n", length);
    printf("wall seconds:           %8.2f\n", wall);
    printf("CPU seconds:            %8.2f\n", cpu);
    printf("CPU per video second:   %8.3f\n", length > 0 ? cpu / length : 0.0);
    printf("pictures decoded:       %8d\n", decoded);
    printf("pictures shown:         %8d\n", shown);
    printf("pictures late:          %8d\n", late);
    return 0;
}
