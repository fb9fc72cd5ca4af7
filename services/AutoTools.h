// File and system utilities. Every function checks its arguments, writes a one-line diagnostic
// (beginning and ending with a line feed) to standard error on failure and returns 0 or -1.
// Paths are zero-ended texts; path buffers hold AUTO_PATH_MAX characters. The helpers of this
// family that nothing calls yet are in AutoToolsReserve.h.
#pragma once

#include <cstddef>

constexpr std::size_t AUTO_PATH_MAX = 512; // characters of a path buffer, with its NUL

// One read of at most length bytes (a link is not followed); *count = bytes read. 0 when at least
// one byte was read.
int AutoReadFile(char const* path, void* buffer, int length, int* count);
// Creates or truncates the file (mode 0600, a link is not followed) and writes all length bytes;
// 0 only when all were written.
int AutoWriteFile(char const* path, void const* buffer, int length);
// The file's size in bytes; 0 or -1.
int AutoGetFileSize(char const* path, unsigned long long* size);
// True when path names an existing folder (symbolic links followed); false for null or "".
bool AutoIsDirectory(char const* path);
// Creates every missing folder up to the path's last separator (mode 0700); 0 when they all exist.
int AutoCreateFileDir(char const* path);
// Removes the folder and everything below it; symbolic links are removed as links, never
// followed. 0 or -1.
int AutoRmDirectory(char const* folder);
// Bytes available to an unprivileged user on the volume that holds path; 0 or -1 (*bytes unchanged).
int AutoFreeSpaceByPath(char const* path, unsigned long long* bytes);
// Disk usage of the file or tree at path in bytes (whole KiB, hard links once, links not
// followed), as du reports it; 0 or -1.
int AutoGetPathSize(char const* path, unsigned long long* bytes);

// Converts a zero-ended text to UTF-8: text that is valid UTF-8 already (the file names of this
// platform) is copied, other text is decoded as Simplified Chinese (GB18030). 0 or -1 (too small).
int AutoToolsMacLocalToUTF8(char const* text, char* buffer, int bufferSize);
// Converts lengthBytes / 2 UTF-16 units in host byte order to zero-ended UTF-8; 0 or -1.
int AutoToolsUnicodeToUTF8(unsigned short const* chars, int lengthBytes, char* buffer, int bufferSize);
