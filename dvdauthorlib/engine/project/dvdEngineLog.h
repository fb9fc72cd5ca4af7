// Diagnostics of the authoring engine: one line of text on standard error.
#pragma once

// Formats into a 1024-byte buffer (a longer message is cut) and writes it to standard error as
// text, so a "%" in a path that was passed as an argument is printed as it stands. Any thread.
void dvdErrMsg(char const* format, ...) __attribute__((format(printf, 1, 2)));
