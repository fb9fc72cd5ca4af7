/*
 * Formats log messages and hands them to one process-wide handler held in an atomic pointer, which
 * starts as a function that does nothing. The level functions and lg_log collect their arguments
 * and meet in lg_logv, which makes the text and calls the handler. Messages of the mjpegtools
 * library join the same path through from_mjpeg once lg_route_mjpeg_log has run.
 */
#include "jpeg2yuv/lg_log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern "C" {
#include <mjpeg_logging.h>
}

namespace
{

constexpr int MJPEG_ALL_LEVELS = 2;    // the library's verbosity that lets debug messages through
constexpr size_t IDENTIFIER_SIZE = 16; // bytes, with the terminating zero

void default_handler(int, const char*) {}

// Never null: lg_set_handler swaps a null for default_handler, so lg_logv can call it unchecked.
std::atomic<lg_handler_t> g_handler{default_handler};

std::mutex g_default_mutex; // the default handler's set-up below
int g_verbosity = 1;
char g_identifier[IDENTIFIER_SIZE] = {};
bool g_identifier_set = false;

void from_mjpeg(log_level_t level, const char message[])
{
    // The library's text is already finished, so it goes in as an argument; a "%" in it would
    // otherwise be read as a conversion.
    lg_log(level, "%s", message);
}

} // namespace

void lg_logv(int level, const char* format, va_list args)
{
    // vsnprintf cuts a longer text to 1023 characters and still ends it with a zero.
    char buffer[LG_MESSAGE_MAX + 1];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    g_handler.load()(level, buffer);
}

void lg_log(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    lg_logv(level, format, args);
    va_end(args);
}

#define LG_LEVEL_FUNCTION(name, level)                                                                       \
    void name(const char* format, ...)                                                                       \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        lg_logv(level, format, args);                                                                        \
        va_end(args);                                                                                        \
    }

LG_LEVEL_FUNCTION(lg_debug, LG_DEBUG)
LG_LEVEL_FUNCTION(lg_info, LG_INFO)
LG_LEVEL_FUNCTION(lg_warn, LG_WARN)
LG_LEVEL_FUNCTION(lg_error, LG_ERROR)

#undef LG_LEVEL_FUNCTION

void lg_error_exit1(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    lg_logv(LG_ERROR, format, args);
    va_end(args);
    std::exit(1);
}

lg_handler_t lg_set_handler(lg_handler_t handler)
{
    return g_handler.exchange(handler ? handler : default_handler);
}

int default_handler_verbosity(int level)
{
    std::lock_guard<std::mutex> lock(g_default_mutex);
    int previous = g_verbosity;
    // Level 1 gives verbosity 2, for example. The value returned is a verbosity, not a level: to
    // restore a returned 1, pass 3 - 1 = 2.
    g_verbosity = 3 - level;
    return previous;
}

int default_handler_identifier(const char* text)
{
    std::lock_guard<std::mutex> lock(g_default_mutex);
    if (!text) {
        g_identifier_set = false;
        g_identifier[0] = '\0';
        return 0;
    }
    const char* slash = std::strrchr(text, '/');
    const char* name = slash ? slash + 1 : text;
    std::snprintf(g_identifier, sizeof g_identifier, "%s", name);
    g_identifier_set = true;
    return 0;
}

void lg_route_mjpeg_log()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mjpeg_log_set_handler(from_mjpeg);
        mjpeg_default_handler_verbosity(MJPEG_ALL_LEVELS);
    });
}
