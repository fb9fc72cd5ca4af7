// The authoring tool: dvdauthor -o DVD_FOLDER -x XML, on a private copy of the XML made fit for
// dvdauthor (see rewriteAuthoringXml). dvdauthor runs in our working folder: names in the XML are
// relative to it.
#include "dvdburner_args.h"
#include "toolcommon.h"
#include "UserDirs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace
{

// The private copy, removed at every end, also when we are told to stop.
char g_copyPath[4096];
char g_copyFolder[4096];

void removeCopy()
{
    if (g_copyPath[0]) unlink(g_copyPath);
    if (g_copyFolder[0]) rmdir(g_copyFolder);
    g_copyPath[0] = g_copyFolder[0] = 0;
}

// dvdauthor while it runs; a stop kills it, and the run then removes what it wrote.
volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_stopped = 0;

void onStopSignal(int)
{
    g_stopped = 1;
    if (g_child > 0) {
        kill(g_child, SIGKILL);
        return;
    }
    removeCopy();
    _exit(tools::kExitFailure);
}

// Renames every file of the private VIDEO_TS into the DVD folder's VIDEO_TS (made when missing;
// never through a link). False with a message when there is none or one cannot be moved.
bool moveVideoTs(const tools::PrivateFolder& made, const std::string& dvdFolder)
{
    std::string const videoTs = dvdFolder + "/VIDEO_TS";
    DIR* dir = opendir((made.path() + "/VIDEO_TS").c_str());
    if (!dir) return false;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(dir);
    struct stat st;
    // The user's folders, made as any program saves a user's files (the umask decides who else may
    // read them), never writable by other accounts.
    if (!MakeOutputFolder(videoTs) &&
        (errno != EEXIST || lstat(videoTs.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        tools::report("dvdburner", videoTs + " is no folder");
        return false;
    }
    for (const std::string& name : names)
        if (!made.moveTo("VIDEO_TS/" + name, videoTs + "/" + name)) return false;
    // The empty AUDIO_TS dvdauthor makes beside it, unless the folder has one (or anything of
    // that name: the rename then fails and replaces nothing).
    // It gets its mode before it is moved in, so no other account can write it there.
    std::string const audioTs = made.path() + "/AUDIO_TS";
    if (lstat(audioTs.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !SetOutputFolderMode(audioTs)) {
        tools::report("dvdburner", dvdFolder + "/AUDIO_TS cannot be given its mode: " + std::strerror(errno));
        return false;
    }
    rename(audioTs.c_str(), (dvdFolder + "/AUDIO_TS").c_str());
    return true;
}

// The error number of dvdauthor's line "ERR:  Error N -- REASON -- WHAT" of a system call that
// failed; 0 for any other line, and for N 0: a write that came short, which it words so.
int dvdauthorSystemError(std::string_view line)
{
    constexpr std::string_view kPrefix = "ERR:  Error ";
    if (!line.starts_with(kPrefix)) return 0;
    line.remove_prefix(kPrefix.size());
    size_t const digits = line.find(" -- ");
    if (digits == std::string_view::npos) return 0;
    std::optional<long long> const number = tools::parseDecimalInteger(line.substr(0, digits));
    return number && *number < 4096 ? static_cast<int>(*number) : 0;
}

// The largest regular file in the folder or its subfolders (links not followed), when larger than
// *bytes: the one whose write came short.
void findLargestFile(const std::string& folder, std::string* largest, off_t* bytes)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        std::string const path = folder + "/" + entry->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            findLargestFile(path, largest, bytes);
        } else if (S_ISREG(st.st_mode) && st.st_size > *bytes) {
            *largest = path;
            *bytes = st.st_size;
        }
    }
    closedir(dir);
}

// The error a write into the folder meets now (0: a megabyte more fits): the reason of a write
// that dvdauthor tells of without one. The write goes on from the end of the largest file
// dvdauthor wrote there, so that a file-size limit shows as well as a full volume.
int writeErrorIn(const std::string& folder)
{
    std::string path;
    off_t bytes = -1;
    findLargestFile(folder, &path, &bytes);
    int fd = path.empty() ? -1 : open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        path = folder + "/.probe-XXXXXX";
        fd = mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0) return errno;
        unlink(path.c_str());
    }
    int error = tools::writeErrorAtEnd(fd);
    if (close(fd) != 0 && error == 0) error = errno;
    return error;
}

std::string privateTempRoot()
{
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* dir = getenv(name);
        struct stat st;
        if (dir && dir[0] == '/' && stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && access(dir, W_OK) == 0)
            return dir;
    }
    return "/tmp";
}

// Writes the text to a new file in a new 0700 folder; false when it could not.
bool writePrivateCopy(const std::string& text)
{
    std::string folder = privateTempRoot() + "/dvdburner-XXXXXX";
    std::string file = folder + "/author-XXXXXX.xml";
    if (file.size() >= sizeof g_copyPath || !mkdtemp(folder.data())) return false;
    memcpy(g_copyFolder, folder.c_str(), folder.size() + 1);
    file.replace(0, folder.size(), folder);
    int fd = mkstemps(file.data(), 4);
    if (fd < 0) return false;
    memcpy(g_copyPath, file.c_str(), file.size() + 1);
    bool const written = tools::writeAll(fd, text.data(), text.size());
    return close(fd) == 0 && written;
}

int run(const dvdburner::Job& job)
{
    std::ifstream in(job.xml, std::ios::binary);
    if (!in) {
        tools::report("dvdburner", "cannot read " + job.xml);
        return tools::kExitFailure;
    }
    std::ostringstream xml;
    xml << in.rdbuf();
    if (!writePrivateCopy(dvdburner::rewriteAuthoringXml(xml.str()))) {
        tools::report("dvdburner", "cannot write a copy of " + job.xml);
        return tools::kExitFailure;
    }
    // dvdauthor reads the copy from its standard input; the copy's name is gone before it starts,
    // so an abort that kills us (SIGKILL to the group) leaves nothing behind.
    int copy = open(g_copyPath, O_RDONLY | O_CLOEXEC);
    removeCopy();
    if (copy < 0) {
        tools::report("dvdburner", "cannot read the copy of " + job.xml);
        return tools::kExitFailure;
    }
    // dvdauthor opens the DVD files by name, following a link that sits there: it writes into a
    // private folder beside VIDEO_TS, whose files are then renamed into VIDEO_TS.
    bool const madeDvdFolder = MakeOutputFolder(job.dvdFolder);
    if (!madeDvdFolder && errno != EEXIST) {
        tools::report("dvdburner", "cannot make " + job.dvdFolder + ": " + strerror(errno));
        close(copy);
        return tools::kExitFailure;
    }
    tools::PrivateFolder made(job.dvdFolder);
    // A failed run leaves no DVD folder it made itself, when it is empty again.
    auto fail = [&] {
        made.remove();
        if (madeDvdFolder) rmdir(job.dvdFolder.c_str());
        return tools::kExitFailure;
    };
    if (made.path().empty()) {
        tools::report("dvdburner",
                      "cannot make a private folder in " + job.dvdFolder + ": " + strerror(errno));
        close(copy);
        return fail();
    }
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) {
        tools::report("dvdburner", "cannot make a pipe");
        close(copy);
        return fail();
    }
    pid_t pid =
        tools::spawnChild({"dvdauthor", "-o", made.path(), "-x", "/dev/stdin"}, {copy, -1, errors[1]});
    close(copy);
    close(errors[1]);
    g_child = pid;
    int systemError = 0; // of dvdauthor's failed system call, as it names it
    tools::forEachLine(errors[0], [&](std::string_view line) {
        if (systemError == 0) systemError = dvdauthorSystemError(line);
        tools::passLine(line);
    });
    close(errors[0]);
    int status = pid < 0 ? -1 : tools::waitChild(pid);
    g_child = 0;
    if (status != 0 || g_stopped || !moveVideoTs(made, job.dvdFolder)) {
        // The reason in the system's words: dvdauthor's own, or where it gives none (a write that
        // came short) what a write of ours meets while dvdauthor's files still fill the volume.
        if (!g_stopped && systemError == 0) systemError = writeErrorIn(made.path());
        if (!g_stopped && systemError != 0)
            tools::report("dvdburner", job.dvdFolder + ": " + strerror(systemError));
        tools::report("dvdburner", "dvdauthor failed");
        return fail();
    }
    return tools::kExitSuccess;
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<dvdburner::Job> job = tools::jobFromArguments("dvdburner", argc, argv, dvdburner::parse);
    if (!job) return tools::kExitFailure;
    struct sigaction stop = {};
    stop.sa_handler = onStopSignal;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signalNumber, &stop, nullptr);
    // A write past a file-size limit fails with its reason instead of ending us (and dvdauthor).
    signal(SIGXFSZ, SIG_IGN);
    int result = run(*job);
    removeCopy();
    return result;
}
