/*
 * Writes a menu video as a YUV4MPEG2 stream to a file descriptor through the y4m library. Start
 * opens the file and writes the header, PutFrame appends frames by the same stream description,
 * and End releases the descriptions and closes. A descriptor in m_fd marks a running output, and
 * all three steps test it. The generate_YUV_ functions pass their calls to one shared writer under
 * a mutex.
 */
#include "menusource/yuvwriter.h"

#include "jpeg2yuv/lg_log.h"

#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace
{

constexpr mode_t OUTPUT_MODE = 0600; // the file is a private work file

std::mutex g_output_mutex;
YuvWriter g_output;

} // namespace

YuvWriter::~YuvWriter()
{
    End();
}

int YuvWriter::Start(const y4m_stream_info_t* info, const char* path)
{
    if (!path || !*path || !info) return -1;
    lg_route_mjpeg_log();
    // Must come before the open, whose O_TRUNC would empty the file still being written if the
    // path is the same.
    if (m_fd >= 0) return -3;
    // Never through a link.
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, OUTPUT_MODE);
    if (fd < 0) return -2;
    y4m_init_stream_info(&m_streamInfo);
    y4m_init_frame_info(&m_frameInfo);
    y4m_si_set_width(&m_streamInfo, y4m_si_get_width(info));
    y4m_si_set_height(&m_streamInfo, y4m_si_get_height(info));
    y4m_si_set_interlace(&m_streamInfo, y4m_si_get_interlace(info));
    y4m_si_set_framerate(&m_streamInfo, y4m_si_get_framerate(info));
    y4m_si_set_sampleaspect(&m_streamInfo, y4m_si_get_sampleaspect(info));
    y4m_si_set_chroma(&m_streamInfo, Y4M_CHROMA_420JPEG);
    if (y4m_write_stream_header(fd, &m_streamInfo) != Y4M_OK) {
        y4m_fini_stream_info(&m_streamInfo);
        y4m_fini_frame_info(&m_frameInfo);
        close(fd);
        return -2;
    }
    // Set only once the header is written, so after a failed start End finds nothing to release.
    m_fd = fd;
    return 0;
}

int YuvWriter::PutFrame(const uint8_t* y, const uint8_t* u, const uint8_t* v)
{
    if (m_fd < 0 || !y || !u || !v) return -1;
    // The library's interface is not const-correct; it only reads the planes.
    uint8_t* const planes[3] = {const_cast<uint8_t*>(y), const_cast<uint8_t*>(u), const_cast<uint8_t*>(v)};
    return y4m_write_frame(m_fd, &m_streamInfo, &m_frameInfo, planes) == Y4M_OK ? 0 : -1;
}

int YuvWriter::End()
{
    if (m_fd < 0) return 0;
    y4m_fini_stream_info(&m_streamInfo);
    y4m_fini_frame_info(&m_frameInfo);
    int ret = close(m_fd);
    // Cleared even when close fails, so the destructor or a second End does not close the same
    // descriptor number again.
    m_fd = -1;
    return ret == 0 ? 0 : -1;
}

int generate_YUV_start(const y4m_stream_info_t* info, const char* path)
{
    std::lock_guard<std::mutex> lock(g_output_mutex);
    return g_output.Start(info, path);
}

int generate_YUV_put_frame(const uint8_t* y, const uint8_t* u, const uint8_t* v)
{
    std::lock_guard<std::mutex> lock(g_output_mutex);
    return g_output.PutFrame(y, u, v);
}

int generate_YUV_end()
{
    std::lock_guard<std::mutex> lock(g_output_mutex);
    return g_output.End();
}
