// The folders of a run over fake tools: which ones a run refuses before any tool starts, the
// sources it refuses there, the folders' locks against a second run, and the clean-up after a run
// that was killed outright.
#include "dvdSimpleProject.h"

#include "dvdRunFolders.h"
#include "run_fixtures.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace run_test;

namespace
{

using testsupport::kUnprivilegedUser;

bool NoToolRan(FakeRun const& run)
{
    for (char const* tool : {"ctt", "dvdmaker", "dvdcompress", "dvdburner"})
        if (!run.Runs(tool).empty()) return false;
    return true;
}

} // namespace

TEST(RunFolders, FoldersARunMayNotUseAreRefusedBeforeAnyTool)
{
    struct Case {
        char const* what;
        std::function<void(FakeRun&)> spoil;
        char const* reason;
    } const cases[] = {
        {"work folder is a link",
         [](FakeRun& run) {
             std::string const real = run.tools.Root() + "/real-work";
             mkdir(real.c_str(), 0700);
             testsupport::write_file(real + "/title0_01_00.vob", "keep");
             run.project.m_tempFolder = (run.tools.Root() + "/work-link").c_str();
             symlink(real.c_str(), run.project.m_tempFolder.c_str());
         },
         "is a link"},
        {"work folder others can write", [](FakeRun& run) { chmod(run.work.c_str(), 0777); },
         "can be written by other users"},
        {"DVD folder is a link",
         [](FakeRun& run) {
             run.project.m_dvdFolder = (run.tools.Root() + "/dvd-link").c_str();
             symlink(run.dvd.c_str(), run.project.m_dvdFolder.c_str());
         },
         "is a link"},
        {"DVD folder others can write", [](FakeRun& run) { chmod(run.dvd.c_str(), 0757); },
         "can be written by other users"},
        {"a file where the DVD folder should be",
         [](FakeRun& run) {
             run.project.m_dvdFolder = (run.tools.Root() + "/dvd-file").c_str();
             testsupport::write_file(run.project.m_dvdFolder.c_str(), "keep");
         },
         "is not a folder"},
        {"DVD folder missing",
         [](FakeRun& run) { run.project.m_dvdFolder = (run.tools.Root() + "/gone").c_str(); },
         "cannot be reached"},
        {"DVD folder of another user",
         [](FakeRun& run) {
             // Root gives the folder away; any other account meets root's own.
             if (geteuid() == 0) {
                 ASSERT_EQ(chown(run.dvd.c_str(), kUnprivilegedUser, kUnprivilegedUser), 0);
             } else {
                 run.project.m_dvdFolder = "/";
             }
         },
         "belongs to another user"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRun run;
        run.Add({"a.avi"});
        testsupport::write_file(run.dvd + "/notes.txt", "keep");
        c.spoil(run);
        std::string errors;
        EXPECT_EQ(Generate(run, &errors), -24);
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        EXPECT_TRUE(NoToolRan(run));
        EXPECT_TRUE(run.sink.Calls().empty());
        EXPECT_EQ(Names(run.dvd), std::vector<std::string>{"notes.txt"});
    }
}

// A DVD folder its group may write, as a umask of 002 makes it: refused for a group that is not the
// user's own, taken for the user's private group (root's "root" group, of root alone).
TEST(RunFolders, AFolderOnlyTheUsersPrivateGroupCanWriteIsTaken)
{
    if (geteuid() != 0) GTEST_SKIP() << "the groups of a folder are set as root";
    for (gid_t group : {gid_t(0), gid_t(kUnprivilegedUser)}) {
        SCOPED_TRACE(group);
        FakeRun run;
        run.Add({"a.avi"});
        ASSERT_EQ(chown(run.dvd.c_str(), 0, group), 0);
        ASSERT_EQ(chmod(run.dvd.c_str(), 0775), 0);
        std::string errors;
        EXPECT_EQ(Generate(run, &errors), group == 0 ? 0 : -24) << errors;
        EXPECT_EQ(errors.find("can be written by other users") != std::string::npos, group != 0) << errors;
    }
}

// A read-only DVD folder of the user's own. The run happens in a child; as root the child first
// becomes an unprivileged user that owns both folders, for whom the mode holds.
TEST(RunFolders, ReadOnlyDvdFolderIsRefusedBeforeAnyTool)
{
    FakeRun run;
    run.Add({"a.avi"});
    bool const root = geteuid() == 0;
    for (std::string const& folder : {run.tools.Root(), run.tools.Folder()})
        chmod(folder.c_str(), 0755); // the child reaches the folders and the tools' logs
    for (std::string const& folder : {run.work, run.dvd})
        if (root) {
            ASSERT_EQ(chown(folder.c_str(), kUnprivilegedUser, kUnprivilegedUser), 0);
        }
    ASSERT_EQ(chmod(run.dvd.c_str(), 0500), 0);
    int const code = testsupport::as_unprivileged([&] {
        std::string const problem = RunFolderProblem(run.dvd.c_str());
        if (problem.find("cannot be written") == std::string::npos) return 3;
        return run.project.Generate(&run.sink, nullptr) == -24 ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "1: not refused; 126: not the unprivileged user; 3: not found unwritable";
    EXPECT_TRUE(NoToolRan(run));
    chmod(run.dvd.c_str(), 0700);
}

// A folder that one run writes into, as its work or its DVD folder, is refused at once to a second
// run in either role; the first run goes on, and afterwards the folder is free again.
TEST(RunFolders, SecondRunOnAFolderInUseIsRefusedAtOnce)
{
    struct Case {
        char const* what;
        std::function<void(FakeRun const& first, FakeRun& second)> share;
        char const* refusal;
    } const cases[] = {
        {"the same work folder",
         [](FakeRun const& first, FakeRun& second) { second.project.m_tempFolder = first.work.c_str(); },
         "Another run is using the work folder "},
        {"the same DVD folder",
         [](FakeRun const& first, FakeRun& second) { second.project.m_dvdFolder = first.dvd.c_str(); },
         "Another run is using the DVD folder "},
        {"the first one's DVD folder as work folder",
         [](FakeRun const& first, FakeRun& second) { second.project.m_tempFolder = first.dvd.c_str(); },
         "Another run is using the work folder "},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRun first;
        first.Add({"a.avi"});
        std::string const started = first.tools.Root() + "/started", go = first.tools.Root() + "/go";
        ASSERT_EQ(mkfifo(started.c_str(), 0600), 0);
        ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
        // The first run's converter writes its outputs, then waits for the test.
        first.tools.Write(
            "ctt", "for a in \"$@\"; do case \"$a\" in *.m2v|*.ac3) printf data > \"$a\";; esac; done\n"
                   "echo started > '" +
                       started + "'\nread x < '" + go + "'\n");
        auto result =
            std::async(std::launch::async, [&first] { return first.project.Generate(&first.sink, nullptr); });
        std::ifstream(started).ignore(); // the converter runs

        FakeRun second;
        second.Add({"b.avi"});
        c.share(first, second);
        std::string errors;
        testsupport::Stopwatch const before;
        EXPECT_EQ(Generate(second, &errors), -25);
        testsupport::Took const took = before.took();
        EXPECT_LT(took.own(), std::chrono::seconds(5)) << took.figures();
        EXPECT_NE(errors.find(c.refusal), std::string::npos) << errors;
        EXPECT_TRUE(NoToolRan(second));
        EXPECT_TRUE(Exists(first.work + "/title0_01_00.vob.m2v")) << "the first run's files stay";
        EXPECT_EQ(Names(first.dvd), std::vector<std::string>{}) << "the locks leave nothing in the folder";

        std::ofstream(go) << "go\n";
        EXPECT_EQ(result.get(), 0);
        EXPECT_TRUE(Exists(first.dvd + "/VIDEO_TS/VIDEO_TS.IFO"));
        // Once it ended, the folder is free again.
        EXPECT_EQ(Generate(second), 0);
    }
}

// One folder as both the work and the DVD folder is locked once, by the run itself.
TEST(RunFolders, OneFolderForWorkFilesAndDiscIsTheRunsOwn)
{
    FakeRun run;
    run.Add({"a.avi"});
    run.project.m_dvdFolder = run.work.c_str();
    std::string errors;
    EXPECT_EQ(Generate(run, &errors), 0) << errors;
    EXPECT_TRUE(Exists(run.work + "/VIDEO_TS/VIDEO_TS.IFO"));
    EXPECT_EQ(Names(run.work), std::vector<std::string>{"VIDEO_TS"});
}

// A source in the work folder, at any depth or reached through a link, is refused before anything
// is touched: every run empties that folder of the names it makes. A user's files there whose
// names only look like the engine's outlive other runs and the start-up clean-up.
TEST(RunFolders, SourcesInTheWorkFolderAreRefusedAndUserFilesThereStay)
{
    struct Case {
        char const* what;
        std::string (*place)(FakeRun const& run); // makes the source, gives its path
        bool refused;
    } const cases[] = {
        {"in the work folder",
         [](FakeRun const& run) {
             testsupport::write_file(run.work + "/title0_01_00.vob", "source");
             return run.work + "/title0_01_00.vob";
         },
         true},
        {"below it",
         [](FakeRun const& run) {
             testsupport::write_file_in_tree(run.work + "/clips/holiday.mp4", "source");
             return run.work + "/clips/holiday.mp4";
         },
         true},
        {"a link to a file in it",
         [](FakeRun const& run) {
             testsupport::write_file(run.work + "/title0_01_00.vob", "source");
             symlink((run.work + "/title0_01_00.vob").c_str(), run.SourcePath("link.vob").c_str());
             return run.SourcePath("link.vob");
         },
         true},
        {"a folder whose name begins as the work folder's",
         [](FakeRun const& run) {
             testsupport::write_file_in_tree(run.work + "shop/holiday.mp4", "source");
             return run.work + "shop/holiday.mp4";
         },
         false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRun run;
        std::string const source = c.place(run);
        TitleFile* title = run.Add({"unused.avi"}, true);
        title->filePath = source.c_str();
        title->Release();
        std::string errors;
        EXPECT_EQ(Generate(run, &errors), c.refused ? -24 : 0);
        EXPECT_EQ(errors.find("run in : Generate -- The source " + source + " lies in the work folder " +
                              run.work + ", which every run empties.") != std::string::npos,
                  c.refused)
            << errors;
        EXPECT_EQ(NoToolRan(run), c.refused);
        EXPECT_EQ(testsupport::read_file(source), "source");
    }

    FakeRun run;
    run.Add({"a.avi"});
    for (char const* name : {"title0_holiday.mp4", "menu_0_plan.mp4"})
        testsupport::write_file(run.work + "/" + name, "mine");
    EXPECT_EQ(Generate(run), 0);
    EXPECT_TRUE(dvdSimpleProject::CleanStaleWorkFolder(run.work.c_str()));
    EXPECT_EQ(Names(run.work), (std::vector<std::string>{"menu_0_plan.mp4", "title0_holiday.mp4"}));
}

TEST(RunFolders, StaleWorkFilesGoOnlyWhenNoRunHoldsTheFolder)
{
    testsupport::TempDir dir;
    std::string const work = dir / "work";
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    auto plant = [&] {
        for (char const* name : {"title0_01_00.vob.m2v", "menu_0_01.vob", "author.xml", "holiday.mov"})
            testsupport::write_file(work + "/" + name, "x");
    };
    plant();

    // Another process holds the lock, as a running generation does; it ends without letting go,
    // as a killed run does.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t const holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(release[1]);
        RunFolderLock lock(work.c_str());
        char byte = lock.Held() ? 'y' : 'n';
        (void)!write(ready[1], &byte, 1);
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    EXPECT_FALSE(dvdSimpleProject::CleanStaleWorkFolder(work.c_str()));
    std::vector<std::string> const planted = {"author.xml", "holiday.mov", "menu_0_01.vob",
                                              "title0_01_00.vob.m2v"};
    EXPECT_EQ(Names(work), planted);
    close(release[1]);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_EQ(Names(work), planted) << "a killed holder leaves nothing of its lock";

    // No live lock: only the work files go.
    EXPECT_TRUE(dvdSimpleProject::CleanStaleWorkFolder(work.c_str()));
    EXPECT_EQ(Names(work), (std::vector<std::string>{"holiday.mov"}));
    for (int fd : {ready[0], ready[1], release[0]})
        close(fd);

    // A folder a run may not use is not touched.
    plant();
    ASSERT_EQ(chmod(work.c_str(), 0777), 0);
    EXPECT_FALSE(dvdSimpleProject::CleanStaleWorkFolder(work.c_str()));
    EXPECT_TRUE(Exists(work + "/author.xml"));
}

// The lock file that an earlier run left in its folder, where it was the lock, is taken over and
// removed by the next run there: it would go on a disc of that folder. While a run holds it, as
// one on a file system that locks no folders does, the folder is in use.
TEST(RunFolders, ALockFileLeftInTheDvdFolderGoesUnlessItIsHeld)
{
    for (bool const held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "left");
        FakeRun run;
        run.Add({"a.avi"});
        std::string const lockFile = run.dvd + "/.palodrem.lock";
        testsupport::write_file(lockFile, "");
        int const fd = open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        if (held) {
            ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        }
        std::string errors;
        EXPECT_EQ(Generate(run, &errors), held ? -25 : 0) << errors;
        EXPECT_EQ(Exists(lockFile), held);
        EXPECT_EQ(Exists(run.dvd + "/VIDEO_TS/VIDEO_TS.IFO"), !held);
        close(fd);
    }
}
