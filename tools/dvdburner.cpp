// The authoring tool: dvdauthor -o DVD_FOLDER -x XML, on a private copy of the XML made fit for
// dvdauthor (see rewriteAuthoringXml).
#include "dvdburner_args.h"
#include "toolcommon.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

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

void onStopSignal(int)
{
    removeCopy();
    _exit(tools::kExitFailure);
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
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    return close(fd) == 0 && written == text.size();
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
    pid_t pid = tools::spawnChild({"dvdauthor", "-o", job.dvdFolder, "-x", "/dev/stdin"}, {copy, -1, -1});
    close(copy);
    int status = pid < 0 ? -1 : tools::waitChild(pid);
    struct stat st;
    std::string videoTs = job.dvdFolder + "/VIDEO_TS";
    if (status != 0 || stat(videoTs.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        tools::report("dvdburner", "dvdauthor failed");
        return tools::kExitFailure;
    }
    return tools::kExitSuccess;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    std::optional<dvdburner::Job> job =
        dvdburner::parse(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!job) {
        tools::report("dvdburner", error);
        return tools::kExitFailure;
    }
    for (int stop : {SIGTERM, SIGINT, SIGHUP})
        signal(stop, onStopSignal);
    int result = run(*job);
    removeCopy();
    return result;
}
