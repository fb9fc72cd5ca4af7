#include "menusource/yuvwriter.h"

#include "jpeg2yuv/lg_log.h"

#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace
{

constexpr mode_t OUTPUT_MODE = 0600; // the file is a private work file

struct yuv_output {
    int fd = -1; // -1 while no output is open
    y4m_stream_info_t streaminfo;
    y4m_frame_info_t frameinfo;
};

std::mutex g_output_mutex;
yuv_output g_output;

} // namespace

int generate_YUV_start(const y4m_stream_info_t* info, const char* path)
{
    if (!path || !*path || !info) return -1;
    lg_route_mjpeg_log();
    std::lock_guard<std::mutex> lock(g_output_mutex);
    if (g_output.fd >= 0) return -3;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                  OUTPUT_MODE); // never through a link
    if (fd < 0) return -2;
    y4m_init_stream_info(&g_output.streaminfo);
    y4m_init_frame_info(&g_output.frameinfo);
    y4m_si_set_width(&g_output.streaminfo, y4m_si_get_width(info));
    y4m_si_set_height(&g_output.streaminfo, y4m_si_get_height(info));
    y4m_si_set_interlace(&g_output.streaminfo, y4m_si_get_interlace(info));
    y4m_si_set_framerate(&g_output.streaminfo, y4m_si_get_framerate(info));
    y4m_si_set_sampleaspect(&g_output.streaminfo, y4m_si_get_sampleaspect(info));
    y4m_si_set_chroma(&g_output.streaminfo, Y4M_CHROMA_420JPEG);
    if (y4m_write_stream_header(fd, &g_output.streaminfo) != Y4M_OK) {
        y4m_fini_stream_info(&g_output.streaminfo);
        y4m_fini_frame_info(&g_output.frameinfo);
        close(fd);
        return -2;
    }
    g_output.fd = fd;
    return 0;
}

int generate_YUV_put_frame(const uint8_t* y, const uint8_t* u, const uint8_t* v)
{
    std::lock_guard<std::mutex> lock(g_output_mutex);
    if (g_output.fd < 0 || !y || !u || !v) return -1;
    // The library's interface is not const-correct; it only reads the planes.
    uint8_t* const planes[3] = {const_cast<uint8_t*>(y), const_cast<uint8_t*>(u), const_cast<uint8_t*>(v)};
    return y4m_write_frame(g_output.fd, &g_output.streaminfo, &g_output.frameinfo, planes) == Y4M_OK ? 0 : -1;
}

int generate_YUV_end()
{
    std::lock_guard<std::mutex> lock(g_output_mutex);
    if (g_output.fd < 0) return 0;
    y4m_fini_stream_info(&g_output.streaminfo);
    y4m_fini_frame_info(&g_output.frameinfo);
    int ret = close(g_output.fd);
    g_output.fd = -1;
    return ret == 0 ? 0 : -1;
}
