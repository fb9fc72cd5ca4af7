// File and system utilities. Every function checks its arguments, writes a one-line diagnostic
// (beginning and ending with a line feed) to standard error on failure and returns 0 or -1.
// Paths are zero-ended texts; path buffers hold AUTO_PATH_MAX characters.
#pragma once

#include <cstddef>
#include <sys/types.h>

struct utsname;

constexpr std::size_t AUTO_PATH_MAX = 512;   // characters of a path buffer, with its NUL
constexpr int AUTO_INI_BUFFER = 1024 * 1024; // bytes of an INI file read by AutoOpenIniFile
constexpr int AUTO_PLIST_MAX = 1024 * 1024;  // bytes of an Info.plist read

// Sets the scratch folder; null or empty sets "/tmp" and returns -1.
int AutoToolsInit(char const* folder);
// The scratch folder set by AutoToolsInit (empty before).
char const* AutoToolsGetScratchDir();

// One read of at most length bytes (a link is not followed); *count = bytes read. 0 when at least
// one byte was read.
int AutoReadFile(char const* path, void* buffer, int length, int* count);
// Creates or truncates the file (mode 0600, a link is not followed) and writes all length bytes;
// 0 only when all were written.
int AutoWriteFile(char const* path, void const* buffer, int length);
// Copies a file, into the destination when it is a folder (mode 0600, no shell); 0 or -1.
int AutoCopyFile(char const* source, char const* destination);
// The file's size in bytes; 0 or -1.
int AutoGetFileSize(char const* path, unsigned long long* size);
// The file's mode word (type bits and permissions: 0x4000 folder, 0x8000 regular file), or -1.
int AutoJudgePathType(char const* path);
// True when path names an existing folder (symbolic links followed); false for null or "".
bool AutoIsDirectory(char const* path);
// Creates every missing folder up to the path's last separator (mode 0700); 0 when they all exist.
int AutoCreateFileDir(char const* path);
// Removes the folder and everything below it; symbolic links are removed as links, never
// followed. 0 or -1.
int AutoRmDirectory(char const* folder);
// Turns a to z into A to Z in place; 0 or -1.
int AutoStrUpr(char* text);
// The device of the file system mounted exactly at path, else the path itself; 0 or -1.
int AutoPathToBlockDev(char const* path, char* device, std::size_t deviceSize = AUTO_PATH_MAX);
// Bytes available to an unprivileged user on the volume that holds path; 0 or -1 (*bytes unchanged).
int AutoFreeSpaceByPath(char const* path, unsigned long long* bytes);
// Disk usage of the file or tree at path in bytes (whole KiB, hard links once, links not
// followed), as du reports it; 0 or -1.
int AutoGetPathSize(char const* path, unsigned long long* bytes);

// An INI file read into memory, one zero-ended text per line.
struct AutoIniFile {
    char path[AUTO_PATH_MAX];
    char* text;    // AUTO_INI_BUFFER bytes, zero-filled, every line feed replaced by a zero
    int lineCount; // line feeds found
};
// The file read into a new handle, or null.
AutoIniFile* AutoOpenIniFile(char const* path);
// Frees the handle; -1 for null.
int AutoCloseIniFile(AutoIniFile* handle);
// The value of key in the section that begins with the section text (normally "[name]"),
// copied into value (at most valueSize - 1 bytes); 0 or -1.
int AutoReadIniValue(AutoIniFile* handle, char const* section, char const* key, char* value,
                     std::size_t valueSize = AUTO_PATH_MAX);

// The executable of an application bundle, from its Contents/Info.plist; falls back to
// bundle/Contents/MacOS/<last component of bundle>. 0 once a path was written, -1 for bad arguments.
int AutoGetMacExeNameByDir(char const* bundle, char* out, std::size_t outSize = AUTO_PATH_MAX);
// Fills the record from the system; 0, or -1 when uname fails.
int AutoUName(struct utsname* record);
// The folder the program was started from: program path cut at its last "/" (relative paths
// are taken from the current folder); 0 or -1.
int AutoGetExecPath(char const* program, char* folder, std::size_t folderSize = AUTO_PATH_MAX);
// Starts the command line (split into arguments, no shell) in a process group of its own;
// stores the child's id. 0 or -1.
int AutoFork(char const* commandLine, pid_t* pid);

// Converts a zero-ended text to UTF-8: text that is valid UTF-8 already (the file names of this
// platform) is copied, other text is decoded as Simplified Chinese (GB18030). 0 or -1 (too small).
int AutoToolsMacLocalToUTF8(char const* text, char* buffer, int bufferSize);
// Converts lengthBytes / 2 UTF-16 units in host byte order to zero-ended UTF-8; 0 or -1.
int AutoToolsUnicodeToUTF8(unsigned short const* chars, int lengthBytes, char* buffer, int bufferSize);
