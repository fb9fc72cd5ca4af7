// extractpic VIDEO ANSWERFILE
//
// Tells whether VIDEO can be used as a title: writes "success" (no line end) to ANSWERFILE when
// the video opens and its first picture decodes, "failed" otherwise. Exit code 0 on success,
// 1 when the video was refused, 2 on a usage error or when the answer cannot be written.
#include "av2picture/av2picture.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

namespace
{

bool decodes_a_picture(const char* video)
{
    av_to_picture_t* p_v2p = v2p_open(video);
    if (!p_v2p) return false;
    uint8_t* rgb = nullptr;
    bool ok = v2p_getbitmap(p_v2p, &rgb) == 0;
    std::free(rgb);
    v2p_close(p_v2p);
    return ok;
}

bool write_answer(const char* path, std::string_view answer)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const char* p = answer.data();
    size_t left = answer.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return (close(fd) == 0) && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: extractpic VIDEO ANSWERFILE\n");
        return 2;
    }
    std::signal(SIGXFSZ, SIG_IGN); // a file-size limit fails the write, which is reported
    av_log_set_level(AV_LOG_ERROR);
    av_register_formats();
    bool ok = decodes_a_picture(argv[1]);
    if (!write_answer(argv[2], ok ? "success" : "failed")) {
        std::fprintf(stderr, "extractpic: cannot write %s: %s\n", argv[2], std::strerror(errno));
        return 2;
    }
    return ok ? 0 : 1;
}
