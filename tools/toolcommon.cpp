/*
 * Runs child programs, moves their output, reads command lines and numbers, and puts output files
 * in place. The output of a child from spawnChild goes through forEachLine or copyStream, which
 * cut lines with the same reader. Argument takers answer with an empty string for yes and a reason
 * for no, which readArguments hands to its caller. The quit slots are state shared with the signal
 * handler: removeOnQuit fills one, forgetOnQuit frees it, and a signal removes the kept paths only
 * once handleQuitSignals has been called.
 */
#include "toolcommon.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// Every tool program, from its start: a file-size limit makes a write fail with EFBIG, which the
// tool reports as it reports a full disk, instead of killing it; what it runs inherits that.
struct IgnoreFileSizeSignal {
    // Runs at static initialisation, as the constructor of a global. writeErrorAtEnd counts on it:
    // with the default action its probe past a size limit would end the process instead of
    // returning EFBIG.
    IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }
} const g_ignoreFileSizeSignal;

} // namespace

namespace tools
{

void report(std::string_view tool, std::string_view message)
{
    std::string line;
    line.append(tool).append(": ").append(message).push_back('\n');
    fwrite(line.data(), 1, line.size(), stderr);
    fflush(stderr);
}

void passLine(std::string_view line)
{
    std::string copy(line);
    copy.push_back('\n');
    fwrite(copy.data(), 1, copy.size(), stderr);
    fflush(stderr);
}

std::string findProgram(std::string_view name)
{
    return FindProgram(name);
}

namespace
{

std::vector<char*> argvPointers(const std::vector<std::string>& argv)
{
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

pid_t spawnChild(const std::vector<std::string>& argv, const ChildStreams& streams)
{
    if (argv.empty()) return -1;
    if (findProgram(argv[0]).empty()) {
        report(argv[0], "not found");
        return -1;
    }
    // In our group, and handing on what the caller left without close-on-exec.
    pid_t pid = SpawnChild(argv, streams, SpawnOptions{false, true, {}});
    if (pid < 0) report(argv[0], strerror(errno));
    return pid;
}

int waitChild(pid_t pid)
{
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    // status means something only once waitpid has returned this pid, so that is tested first. A
    // child ended by SIGKILL gives -1, not a shell's 137.
    if (done != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void execProgram(const std::vector<std::string>& argv)
{
    if (argv.empty()) return;
    std::string program = findProgram(argv[0]);
    if (program.empty()) {
        report(argv[0], "not found");
        return;
    }
    std::vector<char*> pointers = argvPointers(argv);
    // An ignored signal stays ignored across exec, so without this the new program might not be
    // ended by a closed pipe.
    signal(SIGPIPE, SIG_DFL);
    execv(program.c_str(), pointers.data());
    report(argv[0], strerror(errno));
}

namespace
{

// The lines of a stream read piece by piece: line feeds and carriage returns end a line.
class LineReader
{
  public:
    // Reads once from fd (again after an interruption) and passes the lines now complete on;
    // false at the end of fd (or a read error), after the rest was passed on too.
    bool readSome(int fd, const std::function<void(std::string_view)>& onLine)
    {
        char buffer[4096];
        ssize_t got;
        do {
            got = read(fd, buffer, sizeof buffer);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            // A last line without a line end still counts; clearing it keeps a further call at the
            // end from passing it twice.
            if (!m_pending.empty()) onLine(m_pending);
            m_pending.clear();
            return false;
        }
        m_pending.append(buffer, static_cast<size_t>(got));
        size_t start = 0;
        while (true) {
            size_t end = m_pending.find_first_of("\r\n", start);
            if (end == std::string::npos) break;
            // For "ab\r\ncd" this passes "ab", skips the empty piece between \r and \n, and leaves
            // "cd" for the next read. The view points into m_pending, so onLine must copy what it
            // wants to keep.
            if (end > start) onLine(std::string_view(m_pending).substr(start, end - start));
            start = end + 1;
        }
        m_pending.erase(0, start);
        return true;
    }

  private:
    std::string m_pending;
};

constexpr size_t kCopyBytes = 1 << 16;

} // namespace

void forEachLine(int fd, const std::function<void(std::string_view)>& onLine)
{
    LineReader reader;
    while (reader.readSome(fd, onLine)) {
    }
}

// Serves both pipes from one poll loop, because a child blocked on one full pipe would never get
// to finish the other. `from` is closed here and must not be closed again by the caller; `lines`
// is left open.
int copyStream(int from, int to, int lines, const std::function<void(std::string_view)>& onLine)
{
    std::vector<char> buffer(kCopyBytes);
    LineReader reader;
    int error = 0;
    while (from >= 0 || lines >= 0) {
        // poll passes over a negative descriptor and sets its revents to 0, so a finished stream
        // needs no case of its own.
        pollfd fds[2] = {{from, POLLIN, 0}, {lines, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (lines >= 0 && fds[1].revents != 0 && !reader.readSome(lines, onLine)) lines = -1;
        if (from < 0 || fds[0].revents == 0) continue;
        ssize_t const got = read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got > 0 && writeAll(to, buffer.data(), static_cast<size_t>(got))) continue;
        // got is 0 at the plain end of the pipe; otherwise errno is still that of the failed read
        // or write, and must be saved before close can change it.
        if (got != 0) error = errno;
        close(from); // a writer still writing ends on the broken pipe
        from = -1;
    }
    if (from >= 0) close(from);
    if (lines >= 0) forEachLine(lines, onLine);
    return error;
}

namespace
{

// Takes args[i] (and its value, moving i past it); "" or why it is refused.
std::string takeArgument(const std::vector<std::string>& args, size_t& i, const ArgumentRules& rules)
{
    const std::string& arg = args[i];
    for (const ValueOption& option : rules.options) {
        if (option.name != arg) continue;
        // The next argument is taken whatever it looks like: in "-o -x" the value of -o is "-x".
        if (i + 1 < args.size()) return option.take(args[++i]);
        if (!rules.valueName.empty()) return "option " + arg + " needs " + std::string(rules.valueName);
        return "unexpected argument " + arg;
    }
    if (!rules.word) return "unexpected argument " + arg;
    if (!arg.empty() && arg[0] == '-') return "unknown option " + arg;
    return rules.word(arg);
}

} // namespace

bool readArguments(const std::vector<std::string>& args, const ArgumentRules& rules, std::string* error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        std::string refused = takeArgument(args, i, rules);
        if (!refused.empty()) {
            refuse(error, std::move(refused));
            return false;
        }
    }
    return true;
}

std::function<std::string(const std::string&)> storeIn(std::string* into)
{
    return [into](const std::string& value) {
        *into = value;
        return std::string();
    };
}

std::function<std::string(const std::string&)> storeOnce(std::string* into, std::string refusal)
{
    return [into, refusal = std::move(refusal)](const std::string& word) {
        // Emptiness is the only mark of a word already taken, so after an empty word another is
        // still accepted.
        if (!into->empty()) return refusal;
        *into = word;
        return std::string();
    };
}

std::nullopt_t refuse(std::string* error, std::string message)
{
    if (error) *error = std::move(message);
    return std::nullopt;
}

std::optional<long long> parseDecimalInteger(std::string_view text)
{
    long long value = 0;
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // Both tests are needed: "12k" parses as 12 but ends early, and 9223372036854775808 is out of
    // range.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> parseDecimalNumber(std::string_view text)
{
    double value = 0;
    if (text.empty() || text.front() == '+') return std::nullopt;
    auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The fixed format stops at the exponent of "1e3", which the end test then refuses; "inf" and
    // "nan" do parse and are caught by isfinite. A negative number passes, so its range is the
    // caller's concern.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string formatNumber(double value)
{
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string formatNumber(long long value)
{
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

namespace
{
constexpr int kDefaultIntraWeights[64] = {8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                                          19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                                          22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                                          26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};
constexpr int kDefaultInterWeight = 16;
constexpr int kMostWeight = 255;
} // namespace

std::string mpeg2Matrix(bool intra, int times)
{
    std::string text;
    for (int i = 0; i < 64; ++i) {
        int weight = intra ? kDefaultIntraWeights[i] : kDefaultInterWeight;
        // With times 2 the intra weights begin 8, 32, 38 and the inter weights are all 32; with
        // times 4 the last intra weight, 83, would be 332 and is held at 255.
        if (!intra || i != 0) weight *= times;
        text += (i ? "," : "") + formatNumber(static_cast<long long>(std::min(weight, kMostWeight)));
    }
    return text;
}

std::string asFileUrl(const std::string& path)
{
    return "file:" + path;
}

int createOutput(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        if (unlink(path.c_str()) != 0) return -1;
    }
    // O_EXCL makes the open fail when a new entry has appeared since the unlink; by then the old
    // file is gone.
    return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

namespace
{

// Removes the entry of the folder and, for a folder, everything in it; links are removed, never
// followed.
void removeEntry(int folderFd, const char* name)
{
    struct stat st;
    if (fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        unlinkat(folderFd, name, 0);
        return;
    }
    // Should the folder have been swapped for a link since the check, O_NOFOLLOW makes this fail
    // and the entry is left alone.
    int inner = openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) return;
    if (DIR* dir = fdopendir(inner)) {
        // Names are gathered first, since deleting entries while readdir walks the folder leaves
        // open which ones it still returns.
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir))
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        for (const std::string& each : names)
            removeEntry(dirfd(dir), each.c_str());
        closedir(dir);
    } else {
        close(inner);
    }
    unlinkat(folderFd, name, AT_REMOVEDIR);
}

} // namespace

PrivateFolder::PrivateFolder(const std::string& parent)
{
    std::string templ = (parent.empty() ? std::string(".") : parent) + "/" + kPrivateFolderPrefix + "XXXXXX";
    if (mkdtemp(templ.data())) m_path = templ;
}

PrivateFolder::~PrivateFolder()
{
    remove();
}

bool PrivateFolder::moveTo(const std::string& name, const std::string& target) const
{
    if (m_path.empty() || rename((m_path + "/" + name).c_str(), target.c_str()) != 0) {
        report("rename", "cannot put " + target + " in place: " + strerror(errno));
        return false;
    }
    return true;
}

void PrivateFolder::remove()
{
    if (m_path.empty()) return;
    removeEntry(AT_FDCWD, m_path.c_str());
    // An empty path makes a second call, such as the destructor's after an explicit remove, do
    // nothing.
    m_path.clear();
}

namespace
{

// The paths a quit signal removes: each complete before its slot is marked.
char g_quitPaths[kQuitPaths][PATH_MAX];
std::atomic<bool> g_quitPathKept[kQuitPaths];

void onQuitSignal(int signal)
{
    int const error = errno;
    removeQuitPaths();
    errno = error;
    ::signal(signal, SIG_DFL);
    // With the default action back in place the raised signal ends the process, so the parent sees
    // a death by signal and not an exit.
    raise(signal);
}

} // namespace

int removeOnQuit(const std::string& path)
{
    for (int slot = 0; slot < kQuitPaths; ++slot) {
        // The path needs room for its closing NUL too, so one of PATH_MAX bytes fits no slot and
        // the result is -1.
        if (g_quitPathKept[slot].load() || path.size() >= sizeof g_quitPaths[slot]) continue;
        memcpy(g_quitPaths[slot], path.c_str(), path.size() + 1);
        // Set last: a handler that runs during the copy must not see a half-written path as kept.
        g_quitPathKept[slot] = true;
        return slot;
    }
    return -1;
}

void forgetOnQuit(int slot)
{
    // Call this after the rename or removal: dropped earlier, the path would survive a signal that
    // comes in between.
    if (slot >= 0 && slot < kQuitPaths) g_quitPathKept[slot] = false;
}

void removeQuitPaths()
{
    // Two passes let a folder be emptied before its rmdir whatever slots they have. unlink fails
    // on a folder and rmdir on a file, so neither pass needs to know which it has.
    for (int slot = 0; slot < kQuitPaths; ++slot)
        if (g_quitPathKept[slot].load()) unlink(g_quitPaths[slot]);
    for (int slot = 0; slot < kQuitPaths; ++slot)
        if (g_quitPathKept[slot].load()) rmdir(g_quitPaths[slot]);
}

void handleQuitSignals()
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::signal(signal, onQuitSignal);
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isSameFile(const std::string& a, const std::string& b)
{
    struct stat first, second;
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
    // Inode numbers are unique only within a device. stat follows links, so a link and its target
    // are the same file.
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool isNonEmptyFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

bool beginsWithSequenceHeader(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool begins = beginsWithSequenceHeader(fd);
    close(fd);
    return begins;
}

bool writeAll(int fd, const void* data, size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t put = write(fd, next, size);
        if (put < 0 && errno == EINTR) continue;
        if (put == 0) errno = EIO; // never for a file, but the caller must have a reason
        if (put <= 0) return false;
        next += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

int writeErrorAtEnd(int fd)
{
    constexpr size_t kProbeBytes = 1 << 20;
    struct stat st;
    if (fstat(fd, &st) != 0) return errno;
    std::vector<char> const zeros(kProbeBytes);
    int error = 0;
    for (size_t done = 0; done < zeros.size() && error == 0;) {
        ssize_t const put =
            pwrite(fd, zeros.data() + done, zeros.size() - done, st.st_size + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0)
            error = put < 0 ? errno : EIO;
        else
            done += static_cast<size_t>(put);
    }
    // Some file systems tell of a full volume only when the data goes to it.
    if (error == 0 && fdatasync(fd) != 0) error = errno;
    // Runs after a failure as well, to cut off what part of the probe was written; the first error
    // found is the one kept.
    if (ftruncate(fd, st.st_size) != 0 && error == 0) error = errno;
    return error;
}

bool beginsWithSequenceHeader(int fd)
{
    static constexpr unsigned char kSequenceHeaderCode[4] = {0x00, 0x00, 0x01, 0xB3};
    unsigned char head[4];
    size_t have = 0;
    while (have < sizeof head) {
        // pread leaves the offset alone, so a caller may test a file it is in the midst of
        // reading.
        ssize_t got = pread(fd, head + have, sizeof head - have, static_cast<off_t>(have));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        have += static_cast<size_t>(got);
    }
    return have == sizeof head && memcmp(head, kSequenceHeaderCode, sizeof head) == 0;
}

} // namespace tools
