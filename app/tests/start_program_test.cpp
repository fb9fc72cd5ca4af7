// The program itself, started as a user starts it, from a bundle of its own.
#include "AppInfo.h"
#include "ChildProcess.h"
#include "IniFile.h"
#include "app_fixture.h"
#include "testsupport.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// The program with a private runtime folder of its own, so that no other copy of it counts.
std::vector<std::string> WithRuntime(std::string const& runtime, std::string const& program)
{
    return {"env", "XDG_RUNTIME_DIR=" + runtime, program};
}

bool WaitForFile(std::string const& path, std::chrono::seconds limit)
{
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

using testsupport::kUnprivilegedUser;
constexpr auto kWindowLimit = std::chrono::seconds(30);
constexpr auto kPollPeriod = std::chrono::milliseconds(20);

// What is at a path, as lstat and the bytes of a regular file tell it.
struct PathState {
    bool exists = false;
    mode_t mode = 0;
    off_t size = 0;
    ino_t inode = 0;
    uid_t owner = 0;
    std::string bytes;
    std::vector<std::string> names; // of a folder, sorted

    bool operator==(PathState const&) const = default;
};

PathState StateOf(std::string const& path)
{
    PathState state;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return state;
    state = {true, st.st_mode, S_ISDIR(st.st_mode) ? 0 : st.st_size, st.st_ino, st.st_uid, {}, {}};
    if (S_ISREG(st.st_mode)) state.bytes = testsupport::read_file(path);
    if (S_ISDIR(st.st_mode)) {
        state.names = testsupport::list_folder(path);
        std::sort(state.names.begin(), state.names.end());
    }
    return state;
}

// Everything under folder becomes the unprivileged user's, links themselves and not their targets.
void GiveToUnprivilegedUser(std::string const& folder)
{
    ASSERT_EQ(0, lchown(folder.c_str(), kUnprivilegedUser, kUnprivilegedUser));
    for (fs::directory_entry const& entry : fs::recursive_directory_iterator(folder))
        ASSERT_EQ(0, lchown(entry.path().c_str(), kUnprivilegedUser, kUnprivilegedUser)) << entry.path();
}

// A settings file of the table in a bundle of its own, and the program started over it.
struct SettingsStart {
    std::unique_ptr<AppBundle> bundle;
    std::string folder, file, log;
    PathState folderBefore, fileBefore;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point started;
};

// Starts the program with its home in the bundle, standard output and error into start.log; as
// root it runs as the unprivileged user, for whom modes hold, with a copy of the display's key.
// Given rootTemp, root starts it as root itself (temporary folder rootTemp) over the home that is
// the unprivileged user's all the same.
void StartOver(SettingsStart& start, std::string const& rootTemp = "")
{
    std::string const root = start.bundle->root();
    std::string const runtime = root + "/runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    std::vector<std::string> environment = {
        "HOME=" + root,
        "XDG_CONFIG_HOME=" + root + "/config",
        "XDG_STATE_HOME=" + root + "/state",
        "XDG_CACHE_HOME=" + root + "/cache",
        "XDG_DATA_HOME=" + root + "/data",
        "XDG_RUNTIME_DIR=" + runtime,
    };
    std::vector<std::string> argv = {start.bundle->exePath()};
    if (geteuid() == 0) {
        if (char const* key = std::getenv("XAUTHORITY"); key && *key) {
            fs::copy_file(key, root + "/Xauthority", fs::copy_options::overwrite_existing);
            environment.push_back("XAUTHORITY=" + root + "/Xauthority");
        }
        GiveToUnprivilegedUser(root);
        if (rootTemp.empty())
            argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
        else
            environment.push_back("TMPDIR=" + rootTemp);
    }
    start.folderBefore = StateOf(start.folder);
    start.fileBefore = StateOf(start.file);
    start.log = root + "/start.log";
    int const log = open(start.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(log, 0);
    ChildStreams streams;
    streams.out = streams.err = log;
    SpawnOptions options;
    options.environment = environment;
    start.started = std::chrono::steady_clock::now();
    start.pid = SpawnChild(argv, streams, options);
    close(log);
    ASSERT_GT(start.pid, 0);
}

// Waits until the program shows its main window and, when told is set, its own notice beside it.
// Every window it shows must be its own, titled with the product title: the toolkit names its
// boxes otherwise. "" when all came; else what went wrong.
std::string WaitForWindows(SettingsStart const& start, bool told, unsigned long& main)
{
    std::string const title = APP_PRODUCT_TITLE;
    // The starts run side by side: each is looked at once at least, whatever the time.
    for (bool first = true; first || std::chrono::steady_clock::now() - start.started < kWindowLimit;
         first = false) {
        int status = 0;
        if (waitpid(start.pid, &status, WNOHANG) == start.pid) return "ended with " + std::to_string(status);
        bool notice = false;
        main = 0;
        for (wxtest::ScreenWindow const& shown : wxtest::ShownWindowsOf(start.pid)) {
            if (shown.title != title) return "a box of the toolkit: \"" + shown.title + "\"";
            if (shown.dialog)
                notice = true;
            else
                main = shown.id;
        }
        if (main != 0 && notice == told) return "";
        if (notice && !told) return "a notice came";
        std::this_thread::sleep_for(kPollPeriod);
    }
    return main == 0 ? "no main window" : "no notice";
}

// Sends the quit signal and waits for the end, with no event on the display meanwhile.
std::optional<int> QuitBySignal(pid_t pid)
{
    ::kill(pid, SIGTERM);
    return WaitChildWithin(pid, kQuitWaitLimit);
}

// The paths under folder that are not the unprivileged user's.
std::vector<std::string> NotTheUsers(std::string const& folder)
{
    std::vector<std::string> paths;
    for (fs::directory_entry const& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st;
        if (lstat(entry.path().c_str(), &st) != 0 || st.st_uid != kUnprivilegedUser)
            paths.push_back(entry.path().string());
    }
    return paths;
}

std::size_t Count(std::string const& text, std::string const& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); !part.empty() && at != std::string::npos;
         at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

// Settings files a user may have: each start shows the main window within seconds with no box of
// the toolkit, logs once why a file was passed over, tells once when the settings cannot be
// saved, ends by its quit signal, and leaves the user's file and folder as they were.
TEST(StartProgram, OddSettingsFilesNeitherStopTheStartNorAreWrittenOver)
{
    std::string const settings = "[DVDConfig]\nlanguage=English\nvideoformat=PAL\naspectration=16:9\n";
    struct Case {
        char const* name;
        std::function<void(std::string const& file)> make;
        char const* logged; // a part of the one log line it gives ("" none)
        bool told;          // the program's own notice that the settings cannot be saved
        fs::perms folder = fs::perms::owner_all;
    } const cases[] = {
        {"folder", [](std::string const& f) { fs::create_directory(f); }, "is a folder", true},
        {"fifo", [](std::string const& f) { ASSERT_EQ(0, mkfifo(f.c_str(), 0600)); }, "is a FIFO", true},
        {"device link", [](std::string const& f) { fs::create_symlink("/dev/zero", f); }, "is a device",
         true},
        {"big file",
         [&](std::string const& f) {
             testsupport::write_file(f, settings);
             fs::resize_file(f, INI_MAX_BYTES + 1);
         },
         "larger than", true},
        {"junk lines",
         [&](std::string const& f) {
             testsupport::write_file(f, settings + std::string("\xFF\xFE\0junk\n", 8) + "=" +
                                            std::string(200000, 'x') + "\n\xC3\x28=1\n");
         },
         "do not parse", false},
        {"empty key", [&](std::string const& f) { testsupport::write_file(f, settings + "=====\n"); },
         "do not parse", false},
        {"unknown language",
         [](std::string const& f) { testsupport::write_file(f, "[DVDConfig]\nlanguage=Klingon\n"); }, "",
         false},
        {"unreadable",
         [&](std::string const& f) {
             testsupport::write_file(f, settings);
             fs::permissions(f, fs::perms::none);
         },
         "Permission denied", true},
        // The first start's language cannot be saved: it holds for the session all the same.
        {"read-only folder",
         [](std::string const& f) { testsupport::write_file(f, "[DVDConfig]\nlanguage=Undifined\n"); },
         "cannot be saved", true, fs::perms::owner_read | fs::perms::owner_exec},
    };

    // The starts run side by side.
    std::vector<SettingsStart> starts(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SettingsStart& start = starts[i];
        start.bundle = std::make_unique<AppBundle>("Undifined"); // a first start saves its language
        fs::copy_file(fs::path(PALODREM_TEST_BUNDLE_DIR) / "Contents/MacOS/Palodrem",
                      start.bundle->exePath());
        start.file = start.bundle->config();
        start.folder = fs::path(start.file).parent_path();
        fs::create_directories(start.folder);
        cases[i].make(start.file);
        fs::permissions(start.folder, cases[i].folder);
        StartOver(start);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Case const& c = cases[i];
        SettingsStart& start = starts[i];
        if (start.pid <= 0) continue;
        unsigned long main = 0;
        EXPECT_EQ("", WaitForWindows(start, c.told, main)) << c.name;
        std::optional<int> const ended = QuitBySignal(start.pid);
        EXPECT_TRUE(ended && WIFEXITED(*ended) && WEXITSTATUS(*ended) == 128 + SIGTERM)
            << c.name << ": " << ended.value_or(-1);

        std::string const log = testsupport::read_file(start.log);
        if (*c.logged) {
            EXPECT_EQ(1u, Count(log, c.logged)) << c.name << ":\n" << log;
        }
        EXPECT_EQ(0u, Count(log, "assert")) << c.name << ":\n" << log;
        EXPECT_EQ(0u, Count(log, "Error:")) << c.name << ":\n" << log;
        EXPECT_TRUE(start.fileBefore == StateOf(start.file)) << c.name;
        EXPECT_TRUE(start.folderBefore == StateOf(start.folder)) << c.name;
        fs::permissions(start.folder, fs::perms::owner_all); // the bundle's folder can go
    }
}

// Root started with the user's HOME and desktop folders: the window comes, the program tells once
// that the settings cannot be saved, and leaves the user's file as it was and nothing of root's in
// that home (no settings, state, cache or session folder). The user's next start reads their
// settings and saves its language as a first start does.
TEST(StartProgram, AStartAsRootWithTheUsersHomeLeavesTheirSettingsTheirs)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root can start with another account's home";
    SettingsStart start;
    start.bundle = std::make_unique<AppBundle>("Undifined");
    fs::copy_file(fs::path(PALODREM_TEST_BUNDLE_DIR) / "Contents/MacOS/Palodrem", start.bundle->exePath());
    start.file = start.bundle->config();
    start.folder = fs::path(start.file).parent_path();
    testsupport::write_file_in_tree(start.file, "[DVDConfig]\nlanguage=Undifined\nvideoformat=PAL\n");
    testsupport::TempDir rootTemp;
    for (bool const asRoot : {true, false}) {
        SCOPED_TRACE(asRoot ? "root" : "the user");
        StartOver(start, asRoot ? rootTemp.path() : "");
        ASSERT_GT(start.pid, 0);
        unsigned long main = 0;
        EXPECT_EQ("", WaitForWindows(start, asRoot, main));
        std::optional<int> const ended = QuitBySignal(start.pid);
        EXPECT_TRUE(ended && WIFEXITED(*ended) && WEXITSTATUS(*ended) == 128 + SIGTERM) << ended.value_or(-1);
        std::string const log = testsupport::read_file(start.log);
        EXPECT_EQ(asRoot ? 1u : 0u, Count(log, "cannot be saved")) << log;
        std::vector<std::string> others = NotTheUsers(start.bundle->root());
        std::erase(others, start.log); // the test's own
        EXPECT_EQ(std::vector<std::string>{}, others);
        if (asRoot) {
            EXPECT_TRUE(start.fileBefore == StateOf(start.file));
        }
    }
    EXPECT_NE("Undifined", IniValue(start.file, "DVDConfig", "language"));
    EXPECT_EQ("PAL", IniValue(start.file, "DVDConfig", "videoformat"));
    for (char const* folder : {"/state/palodrem", "/cache/palodrem/dvd", "/runtime/palodrem"})
        EXPECT_TRUE(fs::is_directory(start.bundle->root() + folder)) << folder;
}

TEST(StartProgram, FirstStartWritesItsLanguageOnceAndShowsTheWindow)
{
    AppBundle bundle("Undifined");
    fs::copy_file(fs::path(PALODREM_TEST_BUNDLE_DIR) / "Contents/MacOS/Palodrem", bundle.exePath());
    setenv("PALODREM_EXIT_AFTER_FIRST_PAINT", "1", 1);
    setenv("LANG", "ja_JP.UTF-8", 1);
    setenv("LANGUAGE", "ja_JP", 1);
    std::string const runtime = bundle.root() + "/runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    ASSERT_EQ(0, testsupport::run_program(WithRuntime(runtime, bundle.exePath())));
    std::string first = IniValue(bundle.config(), "DVDConfig", "language");
    EXPECT_TRUE(first == "Japanese" || first == "English") << first; // as far as the system's locales allow
    EXPECT_EQ(first, IniValue(bundle.config(), "DVDConfig", "Language"));
    EXPECT_TRUE(fs::is_directory(bundle.root() + "/cache/palodrem/dvd"));

    // A second start keeps the stored choice.
    testsupport::write_file(bundle.config(),
                            std::regex_replace(testsupport::read_file(bundle.config()),
                                               std::regex("language=[^\n]*"), "language=Deutsch"));
    ASSERT_EQ(0, testsupport::run_program(WithRuntime(runtime, bundle.exePath())));
    EXPECT_EQ("Deutsch", IniValue(bundle.config(), "DVDConfig", "language"));
    unsetenv("PALODREM_EXIT_AFTER_FIRST_PAINT");
}

// Where a start finds its runtime folder: the session's, or without one the user's own folder in
// a temporary folder (a private one of the test's: the shared one, another one, or one where
// another account made that folder first).
enum class Runtime { kSession, kTemporary, kOtherTemporary, kOtherAccounts };

// How the user's folders lie for both starts.
enum class Layout {
    kPrivateHome,         // the test's own
    kStateIsAFile,        // XDG_STATE_HOME names a plain file
    kStateParentReadOnly, // no XDG_STATE_HOME, and ~/.local/state cannot be written (0500)
    kLinkedState,         // the state folder is a link to a folder of the user's own
    kStateIsTheSettings,  // the state folder is a link to the settings folder: one lock file
    kFullDisk,            // the state folder's volume is full: no folder can be made there
};

struct TwoStarts {
    char const* name;
    Runtime first, second;
    bool talk; // the second reaches the first: the same runtime folder
    Layout layout = Layout::kPrivateHome;
    // The layout's variables are the session's: a start without its runtime folder (ssh, env -i)
    // has the desktop's defaults.
    bool sessionOnly = false;
};

void PrintTo(TwoStarts const& starts, std::ostream* out)
{
    *out << starts.name;
}

namespace
{

constexpr char kAloneNotice[] =
    "No folder of this user can hold Palodrem's lock: a start from another session "
    "will not find this one and opens a window of its own.\n";

// The program over the bundle, in the runtime folder, with the layout's arguments of env.
std::vector<std::string> StartIn(AppBundle const& bundle, Runtime runtime,
                                 std::vector<std::string> const& layout)
{
    std::string const uid = std::to_string(::getuid());
    std::string const folder = bundle.root() + (runtime == Runtime::kSession          ? "/runtime"
                                                : runtime == Runtime::kTemporary      ? "/temp"
                                                : runtime == Runtime::kOtherTemporary ? "/temp2"
                                                                                      : "/taken");
    if (!fs::exists(folder)) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        if (runtime == Runtime::kOtherAccounts) {
            std::string const taken = folder + "/palodrem-" + uid;
            fs::create_directory(taken);
            fs::permissions(taken, fs::perms::owner_all);
            if (::chown(taken.c_str(), kUnprivilegedUser, kUnprivilegedUser) != 0) return {};
        }
    }
    // env takes the names to unset before the values to set.
    std::vector<std::string> argv = {"env"}, values;
    if (runtime != Runtime::kSession) argv.insert(argv.end(), {"-u", "XDG_RUNTIME_DIR"});
    for (std::size_t i = 0; i < layout.size(); ++i)
        if (layout[i] == "-u")
            argv.insert(argv.end(), {"-u", layout[++i]});
        else
            values.push_back(layout[i]);
    argv.push_back(runtime == Runtime::kSession ? "XDG_RUNTIME_DIR=" + folder : "TMPDIR=" + folder);
    argv.insert(argv.end(), values.begin(), values.end());
    argv.push_back(bundle.exePath());
    return argv;
}

// The two starts of c, each over its layout (env's arguments): only the first opens a window; the
// second raises it, or says why it cannot, and exits. A signal ends the first, and then a start
// like the second opens its window. What went wrong, a line each; "" nothing.
std::string StartTwice(TwoStarts const& c, AppBundle const& bundle,
                       std::vector<std::string> const& sessionLayout,
                       std::vector<std::string> const& otherLayout)
{
    std::string failures;
    auto check = [&failures](bool ok, std::string const& what) {
        if (!ok) failures += what + "\n";
        return ok;
    };
    std::string const uid = std::to_string(::getuid());
    auto startIn = [&](Runtime runtime) {
        return StartIn(bundle, runtime, runtime == Runtime::kSession ? sessionLayout : otherLayout);
    };
    std::vector<std::string> const first = startIn(c.first), second = startIn(c.second);
    if (!check(!first.empty() && !second.empty(), "no runtime folders")) return failures;
    std::string const socket =
        bundle.root() + (c.first == Runtime::kSession ? "/runtime/palodrem" : "/temp/palodrem-" + uid) +
        "/instance.sock";

    std::string const firstLog = bundle.root() + "/first.log", secondLog = bundle.root() + "/second.log";
    int const firstErr = open(firstLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_t const firstPid = SpawnChild(first, ChildStreams{-1, -1, firstErr});
    close(firstErr);
    if (!check(firstPid > 0, "the first start did not start")) return failures;
    if (check(WaitForFile(socket, std::chrono::seconds(60)), "the first start does not listen")) {
        // A second start that opened its window would run on: it is killed at the limit.
        int const err = open(secondLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_t const secondPid = SpawnChild(second, ChildStreams{-1, -1, err});
        close(err);
        std::optional<int> const answered = WaitChildWithin(secondPid, std::chrono::seconds(60));
        check(secondPid > 0 && answered && WIFEXITED(*answered) && WEXITSTATUS(*answered) == 0,
              "the second start ran on");
        std::string const said = testsupport::read_file(secondLog);
        if (c.talk)
            check(said.empty(), "the first start did not answer: " + said);
        else
            check(said ==
                      "Palodrem runs already for this user, in another session: its window cannot be brought "
                      "to the front from here.\n",
                  "the second start said: " + said);
        int status = 0;
        check(::waitpid(firstPid, &status, WNOHANG) == 0, "the first start ended");
    }

    // SIGTERM ends it as its own quit does, within a second, with the signal's exit status.
    testsupport::SignalledEnd const end = testsupport::signal_and_time_end(firstPid, SIGTERM, kQuitWaitLimit);
    std::optional<int> const ended = end.status;
    if (!check(ended.has_value(), "the first start did not end")) return failures;
    check(end.own() < kQuitWithin, "the first start ended late: " + end.figures());
    check(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 128 + SIGTERM,
          "the first start ended with " + std::to_string(*ended));
    check(testsupport::read_file(firstLog).find(kAloneNotice) == std::string::npos,
          "the first start ran alone");

    // The first's locks went with it.
    std::vector<std::string> again = second;
    again.insert(again.end() - 1, "PALODREM_EXIT_AFTER_FIRST_PAINT=1");
    testsupport::RunResult const after = testsupport::run_capture(again);
    check(after.exitCode == 0, "a later start ended with " + std::to_string(after.exitCode));
    check(after.err.find("runs already") == std::string::npos &&
              after.err.find(kAloneNotice) == std::string::npos,
          "a later start said: " + after.err);
    return failures;
}

// Fills the volume mounted at folder (a tmpfs): no byte is left, and no file or folder can be
// made, as on a full disk. True when a new folder is then refused.
bool FillVolume(std::string const& folder)
{
    int const fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::string const block(1 << 16, '\0');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
    struct statvfs volume;
    if (statvfs(folder.c_str(), &volume) != 0) return false;
    std::string const inodes = "nr_inodes=" + std::to_string(volume.f_files - volume.f_ffree);
    if (mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV, inodes.c_str()) != 0)
        return false;
    return mkdir((folder + "/probe").c_str(), 0700) != 0 && errno == ENOSPC;
}

} // namespace

class StartProgramTwice : public ::testing::TestWithParam<TwoStarts>
{
};

// Only the first start opens a window: a second one with the first's runtime folder raises it and
// exits; one that cannot reach it (another folder, or none) exits all the same and says why,
// however the user's folders lie. A signal ends the first, and then a start like the second opens
// its window.
TEST_P(StartProgramTwice, OnlyTheFirstOpensAWindowAndASignalEndsIt)
{
    TwoStarts const& c = GetParam();
    if (c.second == Runtime::kOtherAccounts && ::geteuid() != 0) GTEST_SKIP() << "needs another account";
    AppBundle bundle;
    fs::copy_file(fs::path(PALODREM_TEST_BUNDLE_DIR) / "Contents/MacOS/Palodrem", bundle.exePath());
    std::string const root = bundle.root();
    std::vector<std::string> layout; // env's arguments for the starts
    switch (c.layout) {
    case Layout::kPrivateHome:
        break;
    case Layout::kStateIsAFile:
        testsupport::write_file(root + "/state-file", "");
        layout = {"XDG_STATE_HOME=" + root + "/state-file"};
        break;
    case Layout::kStateParentReadOnly:
        fs::create_directories(root + "/.local/state");
        fs::permissions(root + "/.local/state", fs::perms::owner_read | fs::perms::owner_exec);
        layout = {"-u", "XDG_STATE_HOME"};
        break;
    case Layout::kLinkedState:
        fs::create_directories(root + "/dotfiles/state");
        fs::create_directories(root + "/state");
        fs::create_symlink("../dotfiles/state", root + "/state/palodrem");
        break;
    case Layout::kStateIsTheSettings:
        fs::create_directories(root + "/config/palodrem");
        fs::create_directories(root + "/state");
        fs::create_symlink("../config/palodrem", root + "/state/palodrem");
        break;
    case Layout::kFullDisk:
        fs::create_directory(root + "/full");
        layout = {"XDG_STATE_HOME=" + root + "/full"};
        break;
    }
    // Without the session's variables the state folder is the one in the home.
    std::vector<std::string> const otherLayout =
        c.sessionOnly ? std::vector<std::string>{"-u", "XDG_STATE_HOME"} : layout;
    if (c.layout != Layout::kFullDisk) {
        EXPECT_EQ("", StartTwice(c, bundle, layout, otherLayout));
        if (c.layout == Layout::kLinkedState) {
            EXPECT_TRUE(fs::is_regular_file(root + "/dotfiles/state/instance.lock"));
        }
        return;
    }
    // The starts see the volume in the child's own namespace; what went wrong is told in a file.
    std::string const told = root + "/failures.txt";
    int const code = testsupport::in_small_volume(root + "/full", 1 << 20, [&](std::string const& reason) {
        if (reason != "No space left on device") return 125;
        std::string const failures =
            FillVolume(root + "/full") ? StartTwice(c, bundle, layout, otherLayout) : "no full volume";
        testsupport::write_file(told, failures);
        return failures.empty() ? 0 : 1;
    });
    if (code == 125) GTEST_SKIP() << "no volume of its own can be mounted here";
    EXPECT_EQ(0, code) << testsupport::read_file(told);
}

INSTANTIATE_TEST_SUITE_P(
    Runtime, StartProgramTwice,
    ::testing::Values(TwoStarts{"SessionFolder", Runtime::kSession, Runtime::kSession, true},
                      TwoStarts{"NoSessionFolder", Runtime::kTemporary, Runtime::kTemporary, true},
                      TwoStarts{"SessionThenNone", Runtime::kSession, Runtime::kOtherTemporary, false},
                      TwoStarts{"NoneThenSession", Runtime::kTemporary, Runtime::kSession, false},
                      TwoStarts{"FolderOfAnotherAccount", Runtime::kSession, Runtime::kOtherAccounts, false},
                      TwoStarts{"StateVariableOnlyInTheSessionFirst", Runtime::kSession,
                                Runtime::kOtherTemporary, false, Layout::kPrivateHome, true},
                      TwoStarts{"StateVariableOnlyInTheSessionSecond", Runtime::kTemporary, Runtime::kSession,
                                false, Layout::kPrivateHome, true},
                      TwoStarts{"StateVariableNamesAFile", Runtime::kSession, Runtime::kOtherTemporary, false,
                                Layout::kStateIsAFile},
                      TwoStarts{"StateVariableNamesAFileInTheSessionFirst", Runtime::kSession,
                                Runtime::kOtherTemporary, false, Layout::kStateIsAFile, true},
                      TwoStarts{"StateVariableNamesAFileInTheSessionSecond", Runtime::kTemporary,
                                Runtime::kSession, false, Layout::kStateIsAFile, true},
                      TwoStarts{"StateParentReadOnly", Runtime::kTemporary, Runtime::kSession, false,
                                Layout::kStateParentReadOnly},
                      TwoStarts{"StateFolderLinkedToTheUsersOwn", Runtime::kSession, Runtime::kOtherTemporary,
                                false, Layout::kLinkedState},
                      TwoStarts{"StateFolderLinkedToTheSettingsFolder", Runtime::kTemporary,
                                Runtime::kOtherTemporary, false, Layout::kStateIsTheSettings},
                      TwoStarts{"FullDisk", Runtime::kTemporary, Runtime::kSession, false, Layout::kFullDisk},
                      TwoStarts{"FullDiskInTheSessionFirst", Runtime::kSession, Runtime::kTemporary, false,
                                Layout::kFullDisk, true}),
    [](auto const& info) { return info.param.name; });

// Where no folder of the user's can hold a lock (here each lock's place is taken by a folder, as
// a file system without locks refuses them), a start runs all the same and says once, on
// standard error and in its log, that a start from another session will not find it.
TEST(StartProgram, AStartWithNoFolderForItsLockSaysSoOnceAndRuns)
{
    AppBundle bundle;
    fs::copy_file(fs::path(PALODREM_TEST_BUNDLE_DIR) / "Contents/MacOS/Palodrem", bundle.exePath());
    std::string const root = bundle.root();
    for (char const* lock : {"/.local/state/palodrem/instance.lock", "/.config/palodrem/instance.lock",
                             "/.cache/palodrem/instance.lock", "/.palodrem-instance.lock"})
        fs::create_directories(root + lock);
    std::vector<std::string> start = StartIn(
        bundle, Runtime::kSession, {"-u", "XDG_STATE_HOME", "-u", "XDG_CONFIG_HOME", "-u", "XDG_CACHE_HOME"});
    start.insert(start.end() - 1, "PALODREM_EXIT_AFTER_FIRST_PAINT=1");
    testsupport::RunResult const run = testsupport::run_capture(start);
    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ(1u, Count(run.err, kAloneNotice)) << run.err;
    EXPECT_EQ(kAloneNotice, testsupport::read_file(root + "/.local/state/palodrem/Palodrem_ui_0.log"));
}

namespace
{

// A quit signal that comes before the program has its handler (here: sent at once, while the
// start holds it back as a launcher's mask would) ends it as its own quit does, with the signal's
// status, and takes its lock and socket with it: the next start is the first again.
TEST(StartProgram, AQuitSignalBeforeTheHandlerIsAQuit)
{
    AppBundle bundle;
    fs::copy_file(fs::path(PALODREM_TEST_BUNDLE_DIR) / "Contents/MacOS/Palodrem", bundle.exePath());
    std::vector<std::string> const start = StartIn(bundle, Runtime::kSession, {});
    ASSERT_FALSE(start.empty());
    // The spawn core gives its children no mask: this start gets one.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &term);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> argv;
    for (std::string const& word : start)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int const spawned = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    ASSERT_EQ(0, spawned);
    ::kill(pid, SIGTERM);
    std::optional<int> const ended = WaitChildWithin(pid, kWindowLimit);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(ended) << "the signal was never handled";
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 128 + SIGTERM) << *ended;

    std::vector<std::string> again = start;
    again.insert(again.end() - 1, "PALODREM_EXIT_AFTER_FIRST_PAINT=1");
    testsupport::RunResult const after = testsupport::run_capture(again);
    EXPECT_EQ(0, after.exitCode);
    EXPECT_EQ(std::string::npos, after.err.find("runs already")) << after.err;
}

} // namespace
