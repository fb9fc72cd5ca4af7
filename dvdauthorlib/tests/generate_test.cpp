// The generation driver over fake tools: its results, the description it hands to the authoring
// tool, the progress the sink receives, the free-space question and aborts.
#include "dvdSimpleProject.h"

#include "menu_fixtures.h"
#include "run_fixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace run_test;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace
{

// A hanging fake tool runs this long unless it is killed.
constexpr char kHang[] = "exec sleep 300";
// An abort that kills the tool ends the run well before the tool would end, however loaded the
// machine; one that waited for the tool would take its whole 300 s.
constexpr auto kAbortLimit = std::chrono::seconds(60);

bool Contains(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

// A fake tool that tells the test its process id through a named pipe, then runs `rest`.
// "read x < GO" in `rest` makes the tool wait, without starting a program, for Release.
struct ToolSignal {
    explicit ToolSignal(FakeRun& run) : fifo(run.tools.Root() + "/started"), go(run.tools.Root() + "/go")
    {
        ::mkfifo(fifo.c_str(), 0600);
        ::mkfifo(go.c_str(), 0600);
    }
    std::string Body(std::string rest) const
    {
        if (auto at = rest.find("GO"); at != std::string::npos) rest.replace(at, 2, "'" + go + "'");
        return "echo $$ > '" + fifo + "'\n" + rest;
    }
    // Blocks until the tool has started; its process id.
    pid_t WaitStarted() const
    {
        std::ifstream in(fifo);
        long pid = 0;
        in >> pid;
        return static_cast<pid_t>(pid);
    }
    void Release() const { std::ofstream(go) << "go\n"; }
    std::string fifo, go;
};

bool Gone(pid_t pid)
{
    return ::kill(pid, 0) == -1 && errno == ESRCH;
}

// Turns the run's menu on: one second, from a small template of four buttons.
void UseAMenu(FakeRun& run)
{
    std::string const tpl = run.tools.Root() + "/template";
    fs::create_directory(tpl);
    menu_test::WriteTemplate(tpl, 4, true);
    run.project.SetMenuTplPath(tpl.c_str());
    run.project.m_menuOn = 1;
    run.project.m_menuVideoSeconds = 1;
}

} // namespace

TEST(Generate, NoTitlesReturnsAtOnceWithoutTheSink)
{
    FakeRun run;
    EXPECT_EQ(Generate(run), -1);
    EXPECT_TRUE(run.sink.Calls().empty());
    EXPECT_FALSE(run.tools.Ran("ctt"));
}

TEST(Generate, BuildsTheFolderReportingEveryStep)
{
    FakeRun run;
    run.Add({"sixty.avi", 60});
    run.Add({"thirty.avi", 30});
    ASSERT_EQ(Generate(run), 0);
    std::string const T = run.work;

    EXPECT_EQ(run.Runs("dvdburner"), (Strings{"-o|" + run.dvd + "|-x|" + T + "/author.xml"}));
    EXPECT_EQ(
        run.AuthorSeen(),
        "<dvdauthor jumppad='1'><titleset><titles><video format='pal' widescreen='nopanscan' aspect='4:3'/>"
        "<pgc><vob file='title0_01_00.vob'/><post>jump title 2;</post></pgc>"
        "<pgc><vob file='title0_02_00.vob'/><post>call vmgm menu 1;</post></pgc>"
        "</titles></titleset><vmgm><menus><video format='pal'/><pgc><post>jump titleset 1 title 1;</post>"
        "</pgc></menus></vmgm></dvdauthor>");
    EXPECT_TRUE(Exists(run.dvd + "/VIDEO_TS/VIDEO_TS.IFO"));
    EXPECT_TRUE(Names(T).empty()); // VOBs, description and work files removed
    EXPECT_TRUE(run.project.m_deleteList.empty());

    // Weights 45 / 5 / 20: the titles share the conversion 66 : 33; the fake converter reports
    // half of each title.
    EXPECT_EQ(run.sink.Calls(), (Strings{"task:Converting videos",
                                         "total:0",
                                         "pos:0",
                                         "sub:Converting title 1 of 2",
                                         "total:0",
                                         "pos:0",
                                         "total:14",
                                         "pos:33",
                                         "sub:Converting title 2 of 2",
                                         "total:29",
                                         "pos:66",
                                         "total:36",
                                         "pos:82",
                                         "total:45",
                                         "pos:100",
                                         "total:45",
                                         "pos:100",
                                         "task:Creating menus",
                                         "total:45",
                                         "pos:0",
                                         "total:50",
                                         "pos:100",
                                         "task:Authoring the DVD",
                                         "total:50",
                                         "pos:0",
                                         "sub:Authoring the DVD",
                                         "total:50",
                                         "pos:0",
                                         "total:70",
                                         "pos:100"}));
}

TEST(Generate, JumppadUpTo30TitlesAnd10800Seconds)
{
    struct Case {
        int titles;
        int seconds;     // of each title
        int lastSeconds; // of the last one
        char const* root;
    } const cases[] = {
        {30, 360, 360, "<dvdauthor jumppad='1'>"},
        {30, 360, 361, "<dvdauthor jumppad='0'>"},
        {30, 1, 1, "<dvdauthor jumppad='1'>"},
        {31, 1, 1, "<dvdauthor jumppad='0'>"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.titles << " titles, last " << c.lastSeconds << " s");
        FakeRun run;
        for (int i = 0; i < c.titles; ++i)
            run.Add({"t" + std::to_string(i) + ".avi", i + 1 == c.titles ? c.lastSeconds : c.seconds});
        ASSERT_EQ(Generate(run), 0);
        EXPECT_TRUE(run.AuthorSeen().starts_with(c.root));
        std::string const noMenu = Contains(c.root, "'1'") ? "jump titleset 1 title 1;" : "jump title 1;";
        EXPECT_TRUE(Contains(run.AuthorSeen(), "<pgc><post>" + noMenu + "</post></pgc></menus>"));
    }
}

// The run that is not let check again fails saying why: the question without it.
TEST(Generate, AsksAgainWhileTheDvdVolumeIsTooSmall)
{
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes twice, then no" : "no");
        FakeRun run;
        run.Add({"a.avi"});
        // More than the volume holds (sparse): a file of the run's own, and one of somebody else's
        // in the same folder, which is not the run's to count.
        std::string const big = run.work + "/title0_09_00.vob", foreign = run.work + "/big.bin";
        constexpr long long kBigBytes = 1LL << 40;
        run.sink.onTask = [&](std::string const& task) {
            if (task != "Authoring the DVD") return;
            for (std::string const& path : {big, foreign}) {
                int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
                ASSERT_EQ(::ftruncate(fd, kBigBytes), 0);
                ::close(fd);
            }
        };
        // Yes measures the volume again (the needed size stays): asked once more each time.
        if (yes) run.sink.yesNoAnswers = {3, 3};
        int const result = Generate(run);
        fs::remove(big);
        fs::remove(foreign);
        Strings const questions = run.sink.Questions();
        ASSERT_EQ(questions.size(), yes ? 3u : 1u);
        // The needed MiB: the big file, the VOB and the description.
        EXPECT_TRUE(
            questions[0].starts_with("yesno:The volume of " + run.dvd + " has too little free space.\\n" +
                                     std::to_string(kBigBytes >> 20) + " MB are needed. Check again?"))
            << questions[0];
        EXPECT_EQ(result, -20);
        EXPECT_EQ(run.project.FailureReason(),
                  "Creating the DVD failed.\\nThe volume of " + run.dvd +
                      " has too little free space: " + std::to_string(kBigBytes >> 20) + " MB are needed.");
        EXPECT_FALSE(run.tools.Ran("dvdburner"));
    }
}

TEST(Generate, UnknownFreeSpaceIsReportedAndTheRunGoesOn)
{
    FakeRun run;
    run.Add({"a.avi"});
    run.sink.onTask = [&](std::string const& task) {
        if (task == "Authoring the DVD") fs::remove_all(run.dvd); // the volume cannot be asked
    };
    std::string errors;
    EXPECT_EQ(Generate(run, &errors), 0); // the fake authoring tool makes the folder again
    EXPECT_TRUE(
        Contains(errors, "run in : Generate -- The free space of " + run.dvd + " is unknown; going on."))
        << errors;
    EXPECT_TRUE(run.sink.Questions().empty());
}

// A failed step or authoring tool fails the run and leaves nothing of it. Where the tool said why,
// its line is the run's failure as the user is told it, and the authoring tool's error lines are
// in the program's output: dvdauthor's first "ERR:" line, else the authoring tool's own line.
TEST(Generate, FailuresOfTheStepsAndTheAuthoringTool)
{
    std::string const peakRate = "ctt: the video of /w/title0_01_00.vob.m2v exceeds the DVD's peak rate";
    struct Case {
        char const* name;
        char const* source;
        std::string burnerBody; // "-": the default fake; "": none
        int result;
        std::string failure = {}; // FailureReason after "Creating the DVD failed.\n"
        std::string cttBody = {}; // replaces the fake converter's
    } const cases[] = {
        {"the titles step fails", "bad.avi", "-", -18},
        {"the only title's converter says why: with the title's source", "a.avi", "-", -18,
         "This title could not be converted:\\nSOURCE\\nThe video of /w/title0_01_00.vob.m2v exceeds the "
         "DVD's peak rate.",
         "echo \"" + peakRate + "\" >&2; exit 3"},
        {"the converter's ffmpeg fails: no more than the failure", "a.avi", "-", -18, "",
         "echo 'ctt: ffmpeg failed' >&2; exit 3"},
        {"the authoring tool fails", "a.avi",
         "mkdir -p \"$2/VIDEO_TS\" \"$2/AUDIO_TS\"; printf part > \"$2/VIDEO_TS/VTS_01_1.VOB\"; exit 3", -20},
        {"dvdauthor says why", "a.avi",
         "mkdir -p \"$2/VIDEO_TS\"; echo 'STAT: Processing title0_01_00.vob...' >&2\n"
         "echo 'ERR:  Cannot open VOB file title0_01_00.vob' >&2; echo 'ERR:  second' >&2\n"
         "echo 'dvdburner: dvdauthor failed' >&2; exit 3",
         -20, "ERR:  Cannot open VOB file title0_01_00.vob"},
        {"the authoring tool says why", "a.avi",
         "echo \"dvdburner: cannot read $4\" >&2; echo 'dvdburner: dvdauthor failed' >&2; exit 3", -20,
         "dvdburner: cannot read AUTHOR"},
        {"the authoring tool cannot be started", "a.avi", "", -20},
        {"the DVD folder is gone afterwards", "a.avi", "rm -rf \"$2\"", -20},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRun run;
        run.Add({c.source});
        if (c.burnerBody.empty())
            fs::remove(run.tools.Folder() + "/dvdburner");
        else if (c.burnerBody != "-")
            run.tools.Write("dvdburner", c.burnerBody);
        if (!c.cttBody.empty()) run.tools.Write("ctt", c.cttBody);
        std::string errors;
        EXPECT_EQ(Generate(run, &errors), c.result);
        std::string failure = c.failure;
        if (size_t const at = failure.find("AUTHOR"); at != std::string::npos)
            failure.replace(at, 6, run.work + "/author.xml");
        if (size_t const at = failure.find("SOURCE"); at != std::string::npos)
            failure.replace(at, 6, run.SourcePath(c.source));
        EXPECT_EQ(run.project.FailureReason(),
                  failure.empty() ? "" : "Creating the DVD failed.\\n" + failure);
        if (failure.starts_with("ERR:")) {
            EXPECT_TRUE(Contains(errors, failure + "\nERR:  second\ndvdburner: dvdauthor failed\n"))
                << errors;
            EXPECT_FALSE(Contains(errors, "STAT:")) << errors;
        }
        // Nothing of the failed run is left: no work file, no DVD file.
        EXPECT_EQ(Names(run.work), Strings{});
        EXPECT_EQ(Names(run.dvd), Strings{});
    }
}

// A title whose converter said why it failed is asked about with that reason; going on without
// it makes the disc of the others, no ends the run with the title's source and the reason.
TEST(Generate, AFailedTitleIsAskedAboutWithTheConvertersReason)
{
    for (int answer : {kAnswerYes, kAnswerNo}) {
        SCOPED_TRACE(answer);
        FakeRun run;
        run.Add({"bad.avi"});
        run.Add({"a.avi"});
        run.tools.Write(
            "ctt",
            "case \"$3\" in *bad*) echo 'ctt: the video of /w/x.m2v exceeds the DVD'\"'\"'s peak rate' "
            ">&2; exit 3;; esac\n"
            "for a in \"$@\"; do case \"$a\" in *.m2v|*.ac3) printf data > \"$a\";; esac; done");
        run.sink.yesNoAnswers = {answer};
        EXPECT_EQ(Generate(run), answer == kAnswerYes ? 0 : -18);
        std::string const reason = "The video of /w/x.m2v exceeds the DVD's peak rate";
        EXPECT_EQ(run.sink.Questions(),
                  Strings{"yesno:This title could not be converted:\\n" + run.SourcePath("bad.avi") + "\\n" +
                          reason + ".\\nGo on without it?"});
        EXPECT_EQ(run.project.FailureReason(),
                  answer == kAnswerYes ? ""
                                       : "Creating the DVD failed.\\nThis title could not be converted:\\n" +
                                             run.SourcePath("bad.avi") + "\\n" + reason + ".");
    }
}

// Titles that cannot fit are refused before anything converts: when their sound and menus alone
// overflow the disc, or when even half the estimate of their video, shrunk as far as the
// requantiser goes, still does. The refusal is the run's failure, as the burn command words it;
// a disc just large enough, or titles whose video can still be shrunk to fit, go on.
TEST(Generate, TitlesThatCannotFitAreRefusedFirst)
{
    std::string const cannot = "The titles cannot be made to fit on the disc: ";
    auto sound = [&](char const* taken, char const* disc) {
        return cannot + "their sound, the menus and the room kept free take " + taken + " MB of its " + disc +
               " MB.";
    };
    auto shrunk = [&](char const* least, char const* disc) {
        return cannot + "shrunk as far as they can be, they take at least " + least + " MB of its " + disc +
               " MB.";
    };
    struct Case {
        int capacityMB;
        int titles, seconds; // each
        std::string refusal; // empty: the run goes on
    } const cases[] = {
        {150, 1, 10, sound("200", "150")},
        {200, 1, 10, sound("200", "200")},
        {201, 1, 10, {}},
        // 360 MB of sound and room kept free, and 7.8 MB of shrunk video.
        {367, 1, 10000, shrunk("368", "367")},
        {368, 1, 10000, {}},
        {299, 99, 60, shrunk("300", "299")},
        {4700, 7, 7200, {}}, // far beyond the disc, but the video may shrink enough
        {4700, 32, 9000, sound("4808", "4700")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.capacityMB);
        FakeRun run;
        for (int i = 0; i < c.titles; ++i)
            run.Add({"t" + std::to_string(i) + ".avi", c.seconds});
        run.project.m_discCapacityMB = c.capacityMB;
        bool const refused = !c.refusal.empty();
        EXPECT_EQ(run.project.TitlesCannotFit(), refused);
        EXPECT_EQ(run.project.CannotFitText(), c.refusal);
        std::string errors;
        EXPECT_EQ(Generate(run, &errors), refused ? -18 : 0);
        EXPECT_EQ(run.tools.Ran("ctt"), !refused);
        EXPECT_EQ(run.project.FailureReason(), refused ? "Creating the DVD failed.\\n" + c.refusal : "");
        EXPECT_EQ(Contains(errors, "run in : GenerateTitles -- " + cannot), refused) << errors;
    }
}

// A title cut into more ranges than a DVD title has cells cannot be authored: the run is refused
// before anything converts, naming it. One range fewer is no refusal.
TEST(Generate, TitlesOfMoreRangesThanCellsAreRefusedFirst)
{
    FakeRun run;
    run.Add({"whole.avi"});
    std::vector<std::pair<unsigned, unsigned>> cut;
    for (unsigned i = 0; i < 255; ++i)
        cut.push_back({2 * i, 2 * i + 1});
    TitleFile* const title = run.Add({"cut.avi", 600, true, true, cut}, true);
    EXPECT_EQ(run.project.TooManyRangesText(), "");

    title->AddSegment(510, 511);
    std::string const refusal =
        run.SourcePath("cut.avi") +
        " is cut into 256 clip ranges, more than the 255 a DVD title holds. Remove some of them in Edit Video.";
    EXPECT_EQ(run.project.TooManyRangesText(), refusal);
    std::string errors;
    EXPECT_EQ(Generate(run, &errors), -18);
    EXPECT_FALSE(run.tools.Ran("ctt"));
    EXPECT_EQ(run.project.FailureReason(), "Creating the DVD failed.\\n" + refusal);
    title->Release();
}

// Titles whose estimate let them through but that are still too big once made fail the run with
// that reason, never as made: after the requantiser fell short, or when the authoring tool's
// folder is bigger than the disc. A requantiser that shrinks enough makes the disc.
TEST(Generate, TitlesStillTooBigWhenMadeFailTheRun)
{
    struct Case {
        char const* what;
        char const* tool; // replaced by `body`
        std::string body;
        int result;
        std::string failure;
        char const* logged;
    } const cases[] = {
        {"shrunk enough", "dvdcompress", "truncate -s 500000 \"$5\"", 0, "", nullptr},
        {"shrunk too little", "dvdcompress", "truncate -s 289999996 \"$5\"", -18,
         "Creating the DVD failed.\\nThe titles cannot be made to fit on the disc: they take 290 MB of its "
         "201 MB.",
         "run in : GenerateTitlesCompress -- The titles cannot be made to fit on the disc: shrunk, they take "
         "290 MB of the disc's 201 MB."},
        {"made too big", "dvdburner",
         "mkdir -p \"$2/VIDEO_TS\" && truncate -s 250000000 \"$2/VIDEO_TS/VTS_01_1.VOB\"", -20,
         "Creating the DVD failed.\\nThe titles cannot be made to fit on the disc: they take 250 MB of its "
         "201 MB.",
         "run in : Generate -- "},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRun run;
        run.Add({"a.avi"});
        run.project.m_discCapacityMB = 201; // 200 MB of it kept free: the video is shrunk
        run.tools.Write("ctt", "for a in \"$@\"; do case \"$a\" in *.m2v) truncate -s 300000000 \"$a\";; "
                               "*.ac3) printf data > \"$a\";; esac; done");
        run.tools.Write(c.tool, c.body);
        std::string errors;
        EXPECT_EQ(Generate(run, &errors), c.result);
        EXPECT_TRUE(run.tools.Ran("dvdcompress"));
        EXPECT_EQ(run.project.FailureReason(), c.failure);
        if (c.logged) {
            EXPECT_TRUE(Contains(errors, c.logged)) << errors;
        }
        if (c.result != 0) {
            EXPECT_EQ(Names(run.work), Strings{});
            EXPECT_FALSE(Exists(run.dvd + "/VIDEO_TS"));
        } else {
            EXPECT_TRUE(Exists(run.dvd + "/VIDEO_TS/VIDEO_TS.IFO"));
        }
    }
}

// What a run says of a folder a tool's output did not fit in: no room left, or, at a file-size
// limit, which no room made lifts, that the folder cannot hold a file that large.
namespace
{
std::string RoomText(bool dvdFolder, std::string const& folder, std::string const& reason)
{
    std::string const kind = dvdFolder ? "DVD" : "work";
    if (reason == "File too large")
        return "The " + kind + " folder " + folder + " cannot hold a file that large: " + reason + ".";
    return "No room is left in the " + kind + " folder " + folder + ": " + reason + ".";
}
} // namespace

// A tool that meets a file-size limit (a FAT32 stick, ulimit -f): the question, the log line and
// the run's failure say that the folder cannot hold a file that large, with the system's reason; a
// title's question still offers to go on without it, the authoring asks nothing.
TEST(Generate, AFileSizeLimitSaysTheFolderCannotHoldAFileThatLarge)
{
    struct Case {
        char const* what;
        bool dvdFolder;
        char const* tool;
        char const* body;
        char const* step;
        int titles, result;
    } const cases[] = {
        {"a title's conversion", false, "ctt", "echo 'ctt: x.m2v: File too large' >&2; exit 3",
         "GenerateTitleM2vAc3File", 2, -18},
        {"the authoring", true, "dvdburner",
         "mkdir -p \"$2/VIDEO_TS\"; echo \"dvdburner: $2/VIDEO_TS/VTS_01_1.VOB: File too large\" >&2; exit 3",
         "Generate", 1, -20},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRun run;
        for (char const* name : {"a.avi", "b.avi"})
            if (run.project.m_titles.size() < static_cast<size_t>(c.titles)) run.Add({name});
        run.tools.Write(c.tool, c.body);
        run.sink.yesNoAnswers = {kAnswerNo};
        std::string errors;
        EXPECT_EQ(Generate(run, &errors), c.result);
        std::string const room = RoomText(c.dvdFolder, c.dvdFolder ? run.dvd : run.work, "File too large");
        EXPECT_EQ(run.sink.Questions(),
                  c.dvdFolder ? Strings{}
                              : Strings{"yesno:This title could not be converted:\\n" +
                                        run.SourcePath("a.avi") + "\\n" + room + "\\nGo on without it?"});
        EXPECT_TRUE(Contains(errors, "run in : " + std::string(c.step) + " -- " + room)) << errors;
        EXPECT_EQ(run.project.FailureReason(), "Creating the DVD failed.\\n" + room);
    }
}

// A folder too small for what a tool writes into it, a small volume of its own (or a file-size
// limit where this test may not mount one): the question and the log name the folder and the
// reason, and so does the failure of a run that this ends (NoRoomFailure), with or without a
// question before. A full DVD folder is asked about again, and once the user made room the
// authoring is run again over the titles already made; under a file-size limit, which no room
// made lifts, the run fails at once.
TEST(Generate, AFullFolderIsNamedWithTheReason)
{
    // What the fake tools write into a full folder: more than it holds.
    auto fill = [](int bytes) {
        return "head -c " + std::to_string(bytes) + " /dev/zero > \"$a\" || exit 1";
    };
    constexpr unsigned long long kSmall = 64 * 1024;
    struct Case {
        char const* what;
        bool dvdFolder;   // the DVD folder is the small one, else the work folder
        char const* tool; // the fake that fills it
        std::string body; // its body
        char const* step; // the step of the log line
        int answer;       // the answer to the question; 0: none is asked
        int result;       // of the run
        int titles = 2;
        bool menu = false;
        int capacityMB = 4700;
        unsigned long long volumeBytes = kSmall;
    } const cases[] = {
        {"converting", false, "ctt",
         "for a in \"$@\"; do case \"$a\" in *.m2v) " + fill(300000) + ";; esac; done",
         "GenerateTitleM2vAc3File", kAnswerNo, -18},
        {"multiplexing", false, "dvdmaker",
         "while [ $# -gt 0 ]; do if [ \"$1\" = -o ]; then a=\"$2\"; " + fill(300000) + "; fi; shift; done",
         "GenerateTitleVob", kAnswerNo, -18},
        {"converting the only title", false, "ctt",
         "for a in \"$@\"; do case \"$a\" in *.m2v) " + fill(300000) + ";; esac; done",
         "GenerateTitlesConvert", 0, -18, 1},
        // The video is shrunk to fit a disc of 201 MB, 200 MB of which are kept free.
        {"requantising", false, "dvdcompress", "a=\"$5\"; " + fill(3000000), "GenerateTitlesCompress", 0, -18,
         1, false, 201, 2000000},
        {"the menu's sound", false, "ctt",
         "for a in \"$@\"; do case \"$a\" in *menu_0_silence.ac3) " + fill(300000) +
             ";; *.m2v|*.ac3) printf data > \"$a\";; esac; done",
         "GenerateMenu", 0, -17, 1, true},
        {"authoring, given up", true, "dvdburner",
         "a=\"$2/VIDEO_TS/VTS_01_1.VOB\"; mkdir -p \"$2/VIDEO_TS\"; " + fill(300000), "Generate", kAnswerNo,
         -20},
        {"authoring, room made", true, "dvdburner",
         "mkdir -p \"$2/VIDEO_TS\"; a=\"$2/VIDEO_TS/VTS_01_1.VOB\"\n"
         "if [ -e \"$0.roomy\" ]; then : > \"$2/VIDEO_TS/VIDEO_TS.IFO\"; else " +
             fill(300000) + "; fi",
         "Generate", kAnswerYes, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRun run;
        for (char const* name : {"a.avi", "b.avi"})
            if (run.project.m_titles.size() < static_cast<size_t>(c.titles)) run.Add({name});
        run.project.m_discCapacityMB = c.capacityMB;
        if (c.capacityMB < 4700) // a video that needs shrinking
            run.tools.Write("ctt",
                            "for a in \"$@\"; do case \"$a\" in *.m2v) head -c 1200000 /dev/zero > \"$a\";; "
                            "*.ac3) printf data > \"$a\";; esac; done");
        if (c.menu) UseAMenu(run);
        run.tools.Write(c.tool, c.body);
        std::string const folder = c.dvdFolder ? run.dvd : run.work;
        std::string const report = run.tools.Root() + "/report";
        int const code = testsupport::in_small_volume(folder, c.volumeBytes, [&](std::string const& reason) {
            bool const limited = c.dvdFolder && reason == std::strerror(EFBIG);
            int const answer = limited ? 0 : c.answer, expected = limited ? -20 : c.result;
            run.sink.yesNoAnswers = {answer};
            run.sink.onQuestion = [&](std::string const&) {
                testsupport::write_file(run.tools.Folder() + "/" + c.tool + ".roomy", "");
            };
            std::string errors;
            int const result = Generate(run, &errors);
            Strings const questions = run.sink.Questions();
            std::string const asked = questions.empty() ? std::string() : questions[0];
            std::string const failure = run.project.NoRoomFailure();
            testsupport::write_file(report, "result " + std::to_string(result) + "\n" + asked + "\n" +
                                                failure + "\n" + errors);
            std::string const room = RoomText(c.dvdFolder, folder, reason);
            std::string const question = c.dvdFolder ? "yesno:" + room + "\\nMake room, then try again?"
                                                     : "yesno:This title could not be converted:\\n" +
                                                           run.SourcePath("a.avi") + "\\n" + room +
                                                           "\\nGo on without it?";
            std::string const line = "run in : " + std::string(c.step) + " -- " + room;
            if (result != expected) return 1;
            if (answer ? questions.size() != 1 || asked != question : !questions.empty()) return 2;
            if (errors.find(line) == std::string::npos) return 3;
            size_t authorings = 0; // each run's command line is in the log
            for (size_t at = errors.find("dvdburner\" -o"); at != std::string::npos;
                 at = errors.find("dvdburner\" -o", at + 1))
                ++authorings;
            if (c.dvdFolder && authorings != (answer == kAnswerYes ? 2u : 1u)) return 4;
            if (c.dvdFolder && Exists(folder + "/VIDEO_TS/VTS_01_1.VOB")) return 5;
            if (failure != (result != 0 ? "Creating the DVD failed.\\n" + room : std::string())) return 6;
            // A sound without room fails no page: the page fails for want of room itself.
            if (c.menu &&
                errors.find("Run in : GenerateMenu -- Start generate menu m2v failed.") == std::string::npos)
                return 7;
            return 0;
        });
        EXPECT_EQ(code, 0)
            << "1: result; 2: question; 3: log line; 4: authoring runs; 5: a cut VOB left; 6: the failure; "
               "7: the page's own failure\n"
            << testsupport::read_file(report);
    }
}

// An abort in each step that runs a tool, while the tool has written part of its output: the run
// leaves neither work files nor DVD files, and keeps what else lies in the DVD folder.
TEST(Generate, AbortInEachStepLeavesNothingOfTheRun)
{
    std::string const writeOutputs =
        "for a in \"$@\"; do case \"$a\" in *.m2v) head -c 2000000 /dev/zero > \"$a\";; "
        "*.ac3) printf data > \"$a\";; esac; done\n";
    struct Case {
        char const* step;
        char const* tool;   // the tool that hangs
        std::string before; // what it writes before it hangs
        int capacityMB;     // 201 makes the 2 MB of video overflow the disc
        bool menus = false;
    } const cases[] = {
        {"conversion", "ctt", writeOutputs, 4700},
        {"requantising", "dvdcompress", "printf part > \"$5\"\n", 201},
        // The subpicture muxer, the menu page's last tool: every other work file of the page exists.
        {"menus", "dvdmux", "printf part > \"$4\"\n", 4700, true},
        {"authoring", "dvdburner",
         "mkdir -p \"$2/VIDEO_TS\" && head -c 100000 /dev/zero > \"$2/VIDEO_TS/VTS_01_1.VOB\"\n", 4700},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.step);
        FakeRun run;
        run.Add({"a.avi", 10, false});
        std::ofstream(run.dvd + "/notes.txt") << "mine";
        run.project.m_discCapacityMB = c.capacityMB;
        if (std::string(c.tool) != "ctt") run.tools.Write("ctt", writeOutputs);
        if (c.menus) {
            UseAMenu(run);
            run.tools.Write("dvdencoder",
                            "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && printf m2v > \"$2\"; shift; done\n");
        }
        ToolSignal started(run);
        run.tools.Write(c.tool, c.before + started.Body(kHang));
        auto result =
            std::async(std::launch::async, [&run] { return run.project.Generate(&run.sink, nullptr); });
        pid_t const tool = started.WaitStarted();
        ASSERT_GT(tool, 0);
        run.project.Abort();
        ASSERT_EQ(result.wait_for(kAbortLimit), std::future_status::ready);
        EXPECT_NE(result.get(), 0);
        EXPECT_EQ(Names(run.work), Strings{});
        EXPECT_EQ(Names(run.dvd), Strings{"notes.txt"});
    }
}

TEST(Generate, AbortWhileConvertingKillsTheConverter)
{
    FakeRun run;
    run.Add({"a.avi"});
    ToolSignal started(run);
    run.tools.Write("ctt", started.Body(kHang));
    auto result = std::async(std::launch::async, [&run] { return run.project.Generate(&run.sink, nullptr); });
    pid_t const tool = started.WaitStarted();
    ASSERT_GT(tool, 0);
    run.project.Abort();
    ASSERT_EQ(result.wait_for(kAbortLimit), std::future_status::ready);
    EXPECT_EQ(result.get(), -18);
    EXPECT_TRUE(Gone(tool));
    EXPECT_TRUE(run.sink.Questions().empty());
    EXPECT_FALSE(run.tools.Ran("dvdmaker"));
}

TEST(Generate, AbortWhileAuthoringKillsTheAuthoringTool)
{
    FakeRun run;
    run.Add({"a.avi"});
    ToolSignal started(run);
    run.tools.Write("dvdburner", started.Body(kHang));
    auto result = std::async(std::launch::async, [&run] { return run.project.Generate(&run.sink, nullptr); });
    pid_t const tool = started.WaitStarted();
    run.project.Abort();
    ASSERT_EQ(result.wait_for(kAbortLimit), std::future_status::ready);
    EXPECT_EQ(result.get(), -20);
    EXPECT_TRUE(Gone(tool));
}

TEST(Generate, AbortAfterTheAuthoringToolSucceeded)
{
    // The tool ends right after the abort, before the wait's next look at the flag (every 100 ms
    // from the start): it succeeded, yet the run was aborted. Should the machine be so slow that
    // the wait sees the flag first, the tool is killed (-20) and the case is tried again.
    int result = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        FakeRun run;
        run.Add({"a.avi"});
        ToolSignal started(run);
        run.tools.Write("dvdburner", started.Body("read x < GO"));
        auto future =
            std::async(std::launch::async, [&run] { return run.project.Generate(&run.sink, nullptr); });
        started.WaitStarted();
        run.project.Abort();
        started.Release();
        result = future.get();
        if (result != -20) break;
    }
    EXPECT_EQ(result, -23);
}
