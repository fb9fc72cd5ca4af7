/*
 * Formats on the caller's stack and writes with one fputs; a formatting error prints nothing.
 */
#include "dvdEngineLog.h"

#include <cstdarg>
#include <cstdio>

void dvdErrMsg(char const* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (n < 0) return;
    fputs(message, stderr);
}
