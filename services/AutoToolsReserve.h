// The file helpers that nothing in the program calls yet, kept for their callers to come (see
// AutoToolsReserve.cpp). They follow the conventions of AutoTools.h.
#pragma once

#include "AutoTools.h"

#include <cstddef>
#include <sys/types.h>

struct utsname;

constexpr int AUTO_INI_BUFFER = 1024 * 1024; // bytes of an INI file read by AutoOpenIniFile
constexpr int AUTO_PLIST_MAX = 1024 * 1024;  // bytes of an Info.plist read

// Sets the scratch folder; null or empty sets "/tmp" and returns -1.
int AutoToolsInit(char const* folder);

// Copies a file, into the destination when it is a folder (mode 0600, no shell); 0 or -1.
int AutoCopyFile(char const* source, char const* destination);
// The file's mode word (type bits and permissions: 0x4000 folder, 0x8000 regular file), or -1.
int AutoJudgePathType(char const* path);
// Turns a to z into A to Z in place; 0 or -1.
int AutoStrUpr(char* text);
// The device of the file system mounted exactly at path, else the path itself; 0 or -1.
int AutoPathToBlockDev(char const* path, char* device, std::size_t deviceSize = AUTO_PATH_MAX);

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
