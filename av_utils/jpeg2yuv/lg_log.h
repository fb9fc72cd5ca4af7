// Levelled log messages for the still converter and the YUV4MPEG2 library.
//
// Every message goes to one replaceable handler; the default handler discards it. The
// YUV4MPEG2 library's own log calls are routed here as well (lg_route_mjpeg_log), so nothing of
// the media engine prints on its own.
#pragma once

#include <cstdarg>

enum lg_level_e {
    LG_DEBUG = 1,
    LG_INFO = 2,
    LG_WARN = 3,
    LG_ERROR = 4,
};

constexpr int LG_MESSAGE_MAX = 1023; // characters of a message that reach the handler

// Receives the level and the finished, zero-ended text. Called on the thread that logged.
typedef void (*lg_handler_t)(int level, const char* message);

void lg_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void lg_info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void lg_warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void lg_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void lg_log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void lg_logv(int level, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

// A level-4 message, then the process ends with status 1. Only for code that expects it of the
// log; the media engine itself never calls it.
[[noreturn]] void lg_error_exit1(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs a handler (null restores the default one); returns the previous handler.
lg_handler_t lg_set_handler(lg_handler_t handler);

// Set-up of the default handler: verbosity becomes 3 - level; returns the previous verbosity.
int default_handler_verbosity(int level);

// Set-up of the default handler: keeps the text after its last "/" (at most 15 characters) as the
// identifier; null clears it. Returns 0.
int default_handler_identifier(const char* text);

// Sends the YUV4MPEG2 library's messages (all levels) to the current handler. Idempotent.
void lg_route_mjpeg_log();
