// The file helpers that nothing in the program calls yet. The design lists them for callers to
// come (the help command is to find the program inside an application bundle with
// AutoGetMacExeNameByDir), so they are kept here, complete and tested; one that gains a caller
// moves to AutoTools.cpp.
#include "AutoToolsReserve.h"

#include "AutoToolsDetail.h"
#include "ChildProcess.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <mntent.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

using namespace autotools;

namespace
{

constexpr int kCopyChunk = 64 * 1024; // bytes read and written at a time by AutoCopyFile

char g_scratchDir[AUTO_PATH_MAX] = ""; // set by AutoToolsInit, empty before

} // namespace

// Even the failing call leaves a usable folder behind: a null, empty or overlong text stores
// "/tmp" before -1 is returned. The length test comes before the second strcpy and keeps it inside
// the array, since 511 characters and the NUL fill it exactly.
int AutoToolsInit(char const* folder)
{
    if (Empty(folder) || std::strlen(folder) >= AUTO_PATH_MAX) {
        std::strcpy(g_scratchDir, "/tmp");
        return -1;
    }
    std::strcpy(g_scratchDir, folder);
    return 0;
}

// Works in a fixed order: the source must be a regular file, the final destination name is
// settled, the two are compared, and only then is the destination opened, because opening it
// empties it. Both paths lose one trailing slash first, so the messages and the name taken from
// the source use the shortened form.
int AutoCopyFile(char const* source, char const* destination)
{
    if (Empty(source) || Empty(destination)) {
        Note("\ninvalid parameters for AutoCopyFile.\n");
        return -1;
    }
    std::string from = WithoutTrailingSlash(source);
    std::string to = WithoutTrailingSlash(destination);
    struct stat fromStat;
    if (stat(from.c_str(), &fromStat) != 0 || !S_ISREG(fromStat.st_mode)) {
        Note("\ncopy failed, %s is not a file.\n", from.c_str());
        return -1;
    }
    struct stat toStat;
    // A destination that is an existing folder receives the file under its own name: "/a/b.txt"
    // copied to "/out" becomes "/out/b.txt". A source without a slash is appended whole.
    if (stat(to.c_str(), &toStat) == 0 && S_ISDIR(toStat.st_mode)) {
        std::string::size_type slash = from.rfind('/');
        to += "/" + (slash == std::string::npos ? from : from.substr(slash + 1));
    }
    // Device and inode together identify a file, so this also catches a hard link or a symbolic
    // link to the source. It has to run before the open with O_TRUNC, which would empty the source
    // before a byte was read. A destination that does not exist yet fails the stat and passes.
    if (stat(to.c_str(), &toStat) == 0 && toStat.st_dev == fromStat.st_dev &&
        toStat.st_ino == fromStat.st_ino) {
        Note("\ncopy failed, %s and %s are the same file.\n", from.c_str(), to.c_str());
        return -1;
    }
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        Note("\ncopy failed, can not open %s.\n", from.c_str());
        return -1;
    }
    // The mode counts only when the file is created; an existing one keeps its permissions. From
    // here on the old content is gone, and a later failure returns -1 with whatever was written so
    // far left in place.
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
    if (out < 0) {
        close(in);
        Note("\ncopy failed, can not create %s.\n", to.c_str());
        return -1;
    }
    std::vector<char> chunk(kCopyChunk);
    int rc = 0;
    for (;;) {
        ssize_t n = read(in, chunk.data(), chunk.size());
        // A signal that interrupts the read is no error; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (n > 0 && WriteAll(out, chunk.data(), static_cast<std::size_t>(n)) != 0)) {
            rc = -1;
            break;
        }
        if (n == 0) break;
    }
    close(in);
    // Some file systems report a failed write only at close, so its result decides the outcome
    // too.
    if (close(out) != 0) rc = -1;
    if (rc != 0) Note("\ncopy failed from %s to %s.\n", from.c_str(), to.c_str());
    return rc;
}

// Links are followed, so a link to a folder yields the folder's mode. StatPath has already written
// the message when it fails.
int AutoJudgePathType(char const* path)
{
    if (Empty(path)) {
        Note("\ninvalid parameters for AutoGetJudgePathType( ).\n");
        return -1;
    }
    struct stat st;
    if (!StatPath(path, &st)) return -1;
    return static_cast<int>(st.st_mode);
}

// Only the 26 ASCII letters change. The bytes of a multibyte UTF-8 character lie outside a to z,
// so such text stays intact.
int AutoStrUpr(char* text)
{
    if (text == nullptr) {
        Note("\ninvalid parameter for AutoStrUpr.\n");
        return -1;
    }
    for (; *text != '\0'; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
    return 0;
}

// Looks for an entry whose mount folder equals the path as text; the first match ends the search.
// A folder inside a mounted volume is not a match: with a volume on "/mnt/usb", the path
// "/mnt/usb/" finds its device, while "/mnt/usb/docs" comes back as it was given.
int AutoPathToBlockDev(char const* path, char* device, std::size_t deviceSize)
{
    if (Empty(path) || device == nullptr || deviceSize == 0) {
        Note("\ninvalid paramters for AutoPathToBlockDev.\n");
        return -1;
    }
    std::string wanted = WithoutTrailingSlash(path);
    FILE* mounts = setmntent("/proc/self/mounts", "r");
    if (mounts == nullptr) {
        Note("\ncan not read the mount list in AutoPathToBlockDev.\n");
        return -1;
    }
    std::string result = path;
    struct mntent entry;
    char scratch[4096];
    while (getmntent_r(mounts, &entry, scratch, sizeof scratch) != nullptr) {
        if (wanted == entry.mnt_dir) {
            // The entry's texts live in the scratch array and are overwritten by the next read, so
            // the name is copied into the string.
            result = entry.mnt_fsname;
            break;
        }
    }
    endmntent(mounts);
    if (!CopyOut(result, device, deviceSize)) {
        Note("\ninvalid paramters for AutoPathToBlockDev.\n");
        return -1;
    }
    return 0;
}

// Reads the file in one piece and cuts it into lines in place; AutoReadIniValue later walks these.
// The caller owns the handle and gives it back to AutoCloseIniFile. An empty file yields null,
// because AutoReadFile succeeds only with at least one byte, and content beyond the buffer is not
// read.
AutoIniFile* AutoOpenIniFile(char const* path)
{
    if (Empty(path) || std::strlen(path) >= AUTO_PATH_MAX) {
        Note("\ninvalid parameter.\n");
        return nullptr;
    }
    auto* handle = static_cast<AutoIniFile*>(std::calloc(1, sizeof(AutoIniFile)));
    char* text = static_cast<char*>(std::calloc(AUTO_INI_BUFFER, 1));
    // Either allocation may have failed alone; free accepts null, so both are released without
    // asking which.
    if (handle == nullptr || text == nullptr) {
        std::free(handle);
        std::free(text);
        Note("\nmemory alloc failed.\n");
        return nullptr;
    }
    int count = 0;
    // One byte stays zero so that the last line is always ended.
    if (AutoReadFile(path, text, AUTO_INI_BUFFER - 1, &count) != 0) {
        std::free(handle);
        std::free(text);
        Note("\nopen & read ini file failed. filename: %s.\n", path);
        return nullptr;
    }
    std::strcpy(handle->path, path);
    handle->text = text;
    // The text "[a]\r\nk=v\n" becomes "[a]\r" and "k=v" with a lineCount of 2. The carriage return
    // stays in the line and is dealt with when a value is read. The count starts at zero because
    // calloc cleared the handle.
    for (int i = 0; i < count; ++i) {
        if (text[i] == '\n') {
            text[i] = '\0';
            ++handle->lineCount;
        }
    }
    return handle;
}

int AutoCloseIniFile(AutoIniFile* handle)
{
    if (handle == nullptr) {
        Note("\ninvalid paramter.\n");
        return -1;
    }
    // The text goes first, as its address is held in the handle.
    std::free(handle->text);
    std::free(handle);
    return 0;
}

namespace
{

// The carriage return is deliberately not a blank here; AutoReadIniValue tests for it separately.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

// Finds the first line that begins with the section text, then searches the lines below it for the
// key until one starts with "[". Both comparisons ignore ASCII case and start at the line's first
// character, so an indented key is not found. The first matching key wins over later duplicates.
int AutoReadIniValue(AutoIniFile* handle, char const* section, char const* key, char* value,
                     std::size_t valueSize)
{
    if (handle == nullptr || Empty(section) || Empty(key) || value == nullptr || valueSize == 0) {
        Note("\ninvalid parameter.\n");
        return -1;
    }
    // The lines follow each other, each ended by a zero; the last one ends before the buffer does.
    std::vector<char const*> lines;
    char const* p = handle->text;
    char const* end = handle->text + AUTO_INI_BUFFER - 1;
    // The bound is inclusive because text may follow the last line feed: two line feeds give up to
    // three lines.
    for (int i = 0; i <= handle->lineCount && p < end; ++i) {
        lines.push_back(p);
        p += std::strlen(p) + 1;
    }
    std::size_t sectionLength = std::strlen(section);
    std::size_t keyLength = std::strlen(key);
    std::size_t i = 0;
    while (i < lines.size() && strncasecmp(lines[i], section, sectionLength) != 0)
        ++i;
    if (i == lines.size()) {
        Note("\ncan not find main key: %s in %s ini file.\n", section, handle->path);
        return -1;
    }
    for (++i; i < lines.size() && lines[i][0] != '['; ++i) {
        char const* line = lines[i];
        if (line[0] == '\0' || strncasecmp(line, key, keyLength) != 0) continue;
        char const* q = line + keyLength;
        // The key must end here, otherwise it is only the start of a longer one: "port" must not
        // match "portal=1".
        if (*q != '\r' && *q != '\0' && !IsBlank(*q) && *q != '=') continue;
        while (IsBlank(*q))
            ++q;
        // A key without "=" ends the search with an error instead of moving on to a later line.
        if (*q != '=') {
            Note("\nbad format string in sub key: %s in main key: %s in %s ini file.\n", key, section,
                 handle->path);
            return -1;
        }
        ++q;
        while (IsBlank(*q))
            ++q;
        std::string text(q);
        // The leading blanks are gone already, so trimming can stop at one character: " a b \r"
        // ends as "a b". The one leftover to remove is a lone carriage return, from a line such as
        // "key=\r", which gives an empty value and still returns 0.
        while (text.size() > 1 && (IsBlank(text.back()) || text.back() == '\r'))
            text.pop_back();
        if (text == "\r") text.clear();
        if (!CopyOut(text, value, valueSize)) {
            Note("\nvalue of sub key: %s in main key: %s in %s ini file is too long.\n", key, section,
                 handle->path);
            return -1;
        }
        return 0;
    }
    Note("\ncan not find sub key: %s in main key: %s in %s ini file.\n", key, section, handle->path);
    return -1;
}

// Writes the fallback path first and replaces it only when the property list yields a usable name.
// That is why every later problem returns 0: out already holds a path. Only bad arguments or a
// buffer too small for the fallback give -1.
int AutoGetMacExeNameByDir(char const* bundle, char* out, std::size_t outSize)
{
    if (Empty(bundle) || out == nullptr) {
        Note("\ninvalid parameter.\n");
        return -1;
    }
    std::string folder(bundle);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string::size_type slash = folder.rfind('/');
    // The last component keeps its leading slash, so "/Apps/Foo.app/" gives
    // "/Apps/Foo.app/Contents/MacOS/Foo.app".
    std::string last = slash == std::string::npos ? "/" + folder : folder.substr(slash);
    if (!CopyOut(folder + "/Contents/MacOS" + last, out, outSize)) {
        Note("\ninvalid parameter.\n");
        return -1;
    }

    std::string plistPath = folder + "/Contents/Info.plist";
    std::vector<char> plist(AUTO_PLIST_MAX + 1, '\0');
    int count = 0;
    if (AutoReadFile(plistPath.c_str(), plist.data(), AUTO_PLIST_MAX, &count) != 0) {
        Note("\nwarning: can not get Info.plist file.\n");
        return 0;
    }
    std::string text(plist.data(), static_cast<std::size_t>(count));
    // A plain text search, not an XML parser: the value is expected on the line after the key's
    // line. From "<string>Foo</string>" the text between the first ">" and the next "<" is taken,
    // here "Foo".
    std::string::size_type keyAt = text.find("CFBundleExecutable");
    if (keyAt == std::string::npos) return 0;
    std::string::size_type lineEnd = text.find('\n', keyAt);
    if (lineEnd == std::string::npos) {
        Note("\nbad format of Info.plist\n");
        return 0;
    }
    std::string::size_type nextEnd = text.find('\n', lineEnd + 1);
    std::string line =
        text.substr(lineEnd + 1, nextEnd == std::string::npos ? std::string::npos : nextEnd - lineEnd - 1);
    std::string::size_type open = line.find('>');
    // Without a ">" the search is skipped, since npos + 1 wraps to 0 and would start again at the
    // front of the line.
    std::string::size_type close = open == std::string::npos ? open : line.find('<', open + 1);
    if (open == std::string::npos || close == std::string::npos) {
        Note("\nbad format of Info.plist\n");
        return 0;
    }
    std::string name = line.substr(open + 1, close - open - 1);
    while (!name.empty() && IsBlank(name.front()))
        name.erase(name.begin());
    while (!name.empty() && IsBlank(name.back()))
        name.pop_back();
    if (name.empty()) {
        Note("\ncan not get program name.\n");
        return 0;
    }
    // The name is a file inside Contents/MacOS: no other folder may be reached through it.
    if (name.find('/') != std::string::npos || name == "." || name == "..") {
        Note("\nbad format of Info.plist\n");
        return 0;
    }
    std::string found = folder + "/Contents/MacOS/" + name;
    // A name too long for the buffer leaves the fallback in place, and the result is still 0.
    if (found.size() + 1 <= outSize) CopyOut(found, out, outSize);
    return 0;
}

int AutoUName(struct utsname* record)
{
    if (record == nullptr) {
        Note("\ninvalid parameter.\n");
        return -1;
    }
    if (uname(record) != 0) {
        Note("\ncall uname failed.\n");
        return -1;
    }
    return 0;
}

// Works on the text alone: the program need not exist, PATH is not searched and ".." is not
// resolved. With the current folder "/home", "bin/run" gives "/home/bin" and a bare "run" gives
// "/home".
int AutoGetExecPath(char const* program, char* folder, std::size_t folderSize)
{
    if (program == nullptr || folder == nullptr) {
        Note("\ninvalid parameter.\n");
        return -1;
    }
    std::string full;
    if (program[0] == '/') {
        full = program;
    } else {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            Note("\ncall getcwd failed.\n");
            return -1;
        }
        full = std::string(cwd) + "/" + program;
    }
    // Either branch above puts at least one "/" into the text, so a cut is always found; a
    // backslash counts as a separator as well. For "/run" the cut is at 0 and one character is
    // kept, so the result is "/" and not an empty text.
    std::string::size_type cut = full.find_last_of("/\\");
    full.erase(cut == 0 ? 1 : cut);
    if (!CopyOut(full, folder, folderSize)) {
        Note("\ninvalid parameter.\n");
        return -1;
    }
    return 0;
}

// Success means that the program was really started, because SpawnChild returns only once the exec
// has succeeded or failed. The child is not waited for here; whoever receives the id has to do
// that, or the ended child stays in the process table.
int AutoFork(char const* commandLine, pid_t* pid)
{
    if (Empty(commandLine) || pid == nullptr) {
        Note("\ninvalid parameter.\n");
        return -1;
    }
    std::vector<std::string> args;
    // The split fails on a backslash with nothing after it, and a line of blanks alone splits into
    // no arguments; neither names a program to start.
    if (!KVXSplitCommandLine(commandLine, &args) || args.empty()) {
        Note("\ninvalid parameter.\n");
        return -1;
    }
    pid_t const child = SpawnChild(args);
    if (child < 0) {
        Note("\ncall posix_spawn failed.\n");
        return -1;
    }
    *pid = child;
    return 0;
}
