// What AutoTools.cpp and AutoToolsReserve.cpp share; no other file includes it.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

struct stat;

namespace autotools
{

constexpr mode_t kFileMode = 0600; // files the helpers create

// Writes a diagnostic to standard error.
void Note(char const* format, ...) __attribute__((format(printf, 1, 2)));
// True for null and "".
bool Empty(char const* text);
// Copies text into a buffer of size bytes; false (buffer untouched) when it does not fit.
bool CopyOut(std::string const& text, char* out, std::size_t size);
// The path without one trailing "/" (the root stays "/").
std::string WithoutTrailingSlash(char const* path);
// The status record of path (links followed); false after the message the size and type
// lookups share.
bool StatPath(char const* path, struct stat* st);
// Writes all length bytes, retrying on EINTR; 0 or -1.
int WriteAll(int fd, char const* data, std::size_t length);

} // namespace autotools
