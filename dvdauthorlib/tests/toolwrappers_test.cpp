/*
 * Runs the wrappers of the DVD command-line tools against fake tools, and checks the command
 * lines, the rules for success, the cutting of output into pieces and the reaction to an abort.
 * Most tests take the same path: write a fake tool, with a shell body where its behaviour matters,
 * call Start with its folder, call WaitEnd, then read the verdict and the arguments the fake tool
 * recorded. Start returns 1 once the tool runs, and the results are read only after WaitEnd. Tests
 * share no changing state, since each builds its own fake tools and flags.
 */
#include "ChildProcess.h"
#include "MediaConvertor.h"
#include "ToolWrappers.h"

#include "fake_tools.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

namespace
{

constexpr auto kAbortBound = 1000ms; // the 100 ms poll plus kill and reap, of the program's own time

// The muxer wrapper looks for this text at the start of a standard error line, and more text may
// follow it. It excuses some failing exit codes, as the cases of MuxerSuccessRules show.
constexpr char kUnderRun[] = "**ERROR: [mplex] MUX STATUS: Frame data under-runs detected!";

// Keeps what a wrapper's progress callback received; passed as its context.
struct ProgressLog {
    // Guards values, which grows on the reader thread while the test runs on another. The hook
    // below is read without the lock, so it has to be set before the tool starts.
    std::mutex lock;
    std::vector<int> values;
    std::function<void(int)> onValue; // runs on the reader thread
};

void RecordProgress(int percent, CGenProgress* context)
{
    // The context is really the ProgressLog that AsContext disguised, so this callback may only be
    // paired with a context made there.
    auto* log = reinterpret_cast<ProgressLog*>(context);
    {
        std::lock_guard<std::mutex> g(log->lock);
        log->values.push_back(percent);
    }
    // The hook runs after the lock is released. The mutex is not recursive, so a hook that looked
    // at values under the lock would otherwise block itself.
    if (log->onValue) log->onValue(percent);
}

CGenProgress* AsContext(ProgressLog* log)
{
    // No CGenProgress object exists behind this pointer. It may be passed along and cast back, but
    // using it as a CGenProgress would be undefined behaviour.
    return reinterpret_cast<CGenProgress*>(log);
}

// ---- command lines ----------------------------------------------------------------------------

struct CommandCase {
    char const* name;
    // File name of the fake tool, used both to write it and to read back the arguments it got.
    char const* tool;
    // Starts the wrapper with paths in the folder `r` and the tools folder `t`.
    std::function<std::unique_ptr<dvdAuthorHelpBaseClass>(std::string const& t, std::string const& r, int*)>
        start;
    // The line expected on standard error. Its `t` arrives already escaped for double quotes,
    // while `r` is put in as it is.
    std::function<std::string(std::string const& t, std::string const& r)> echo;
    // The arguments as the tool must receive them, after the shell has removed the quotes.
    std::function<Args(std::string const& r)> args;
};

TEST(ToolWrappers, BuildEchoAndRunTheirCommandLines)
{
    CommandCase const cases[] = {
        {"muxer", "dvdmaker",
         [](auto& t, auto& r, int* started) {
             // The caller gives the paths and the rate; the -f 8 and -S 0 in the expected line
             // come from the wrapper itself.
             auto w = std::make_unique<VobMplex>(nullptr, nullptr);
             *started = w->Start(t.c_str(), (r + "/t.vob").c_str(), (r + "/t.m2v").c_str(),
                                 (r + "/t.ac3").c_str(), 25000);
             return w;
         },
         [](auto& t, auto& r) {
             return "\"" + t + "/dvdmaker\" -f 8 -r 25000 -S 0 -o \"" + r + "/t.vob\" \"" + r +
                    "/t.m2v\" \"" + r + "/t.ac3\"";
         },
         [](auto& r) {
             return Args{"-f", "8", "-r", "25000", "-S", "0", "-o", r + "/t.vob", r + "/t.m2v", r + "/t.ac3"};
         }},
        {"subpicture muxer", "dvdmux",
         [](auto& t, auto& r, int* started) {
             // Start takes the XML file before the two streams, but on the command line it goes
             // last.
             auto w = std::make_unique<VobSpumux>(nullptr, nullptr);
             *started = w->Start(t.c_str(), (r + "/m_spu.xml").c_str(), (r + "/in.vob").c_str(),
                                 (r + "/out.vob").c_str());
             return w;
         },
         [](auto& t, auto& r) {
             return "\"" + t + "/dvdmux\" -i \"" + r + "/in.vob\" -o \"" + r + "/out.vob\" \"" + r +
                    "/m_spu.xml\"";
         },
         [](auto& r) {
             return Args{"-i", r + "/in.vob", "-o", r + "/out.vob", r + "/m_spu.xml"};
         }},
        {"authoring tool, folder with trailing slash", "dvdburner",
         [](auto& t, auto& r, int* started) {
             // The trailing slash has to go: "/dvd/" is passed on as "/dvd", the same as in the
             // next case. The number 4321 given to the constructor must not appear on the command
             // line.
             auto w = std::make_unique<dvdAuthor>(nullptr, nullptr, 4321u);
             *started = w->Start(t.c_str(), (r + "/dvd/").c_str(), (r + "/author.xml").c_str());
             return w;
         },
         [](auto& t, auto& r) {
             return "\"" + t + "/dvdburner\" -o \"" + r + "/dvd\" -x \"" + r + "/author.xml\"";
         },
         [](auto& r) {
             return Args{"-o", r + "/dvd", "-x", r + "/author.xml"};
         }},
        {"authoring tool, folder without slash", "dvdburner",
         [](auto& t, auto& r, int* started) {
             auto w = std::make_unique<dvdAuthor>(nullptr, nullptr, 0u);
             *started = w->Start(t.c_str(), (r + "/dvd").c_str(), (r + "/author.xml").c_str());
             return w;
         },
         [](auto& t, auto& r) {
             return "\"" + t + "/dvdburner\" -o \"" + r + "/dvd\" -x \"" + r + "/author.xml\"";
         },
         [](auto& r) {
             return Args{"-o", r + "/dvd", "-x", r + "/author.xml"};
         }},
        {"requantiser", "dvdcompress",
         [](auto& t, auto& r, int* started) {
             // The factor and the size are handed over as text, and the wrapper puts its own 3
             // between them.
             auto w = std::make_unique<M2VRequantiser>(nullptr, nullptr);
             *started =
                 w->Start(t.c_str(), (r + "/in.m2v").c_str(), (r + "/out.m2v").c_str(), "1.5", "123456");
             return w;
         },
         [](auto& t, auto& r) {
             return "\"" + t + "/dvdcompress\" 1.5 3 123456 \"" + r + "/in.m2v\" \"" + r + "/out.m2v\"";
         },
         [](auto& r) {
             return Args{"1.5", "3", "123456", r + "/in.m2v", r + "/out.m2v"};
         }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases use dvdburner, so each case gets its own folder and cannot read arguments
        // recorded by the one before.
        FakeTools tools;
        tools.Write(c.tool);
        int started = 0;
        testing::internal::CaptureStderr();
        auto wrapper = c.start(tools.Folder(), tools.Root(), &started);
        // The capture covers only Start, which prints the command line. It ends before the ASSERT,
        // because an early return would leave it open and the next capture would then fail.
        std::string const echoed = testing::internal::GetCapturedStderr();
        ASSERT_EQ(started, 1);
        // The tool records its arguments while it runs, so both the verdict and the arguments have
        // to wait for its end.
        wrapper->WaitEnd(nullptr);
        EXPECT_TRUE(wrapper->IsSucceed());
        // The tools folder stands inside double quotes in the printed line and so needs the
        // matching escapes. The two line ends leave a blank line after the command.
        EXPECT_EQ(echoed, c.echo(KVXEscapeQuoted(tools.Folder()), tools.Root()) + "\n\n");
        EXPECT_EQ(tools.Args(c.tool), c.args(tools.Root()));
    }
}

TEST(ToolWrappers, PathsReachTheToolUnchanged)
{
    FakeTools tools;
    tools.Write("dvdmaker");
    tools.Write("dvdburner");
    // Each of these characters means something to a shell: unescaped, the blanks would split the
    // path, $HOME and the backquotes would be expanded, and the semicolon, bar and ampersand would
    // end the command.
    std::string const odd = tools.Root() + "/a b \"q\" 'single' $HOME \\ back`x`;|&";
    VobMplex muxer(nullptr, nullptr);
    // The audio path ends in a backslash, which would swallow the closing quote if it were not
    // escaped.
    ASSERT_EQ(muxer.Start(tools.Folder().c_str(), (odd + ".vob").c_str(), (odd + ".m2v").c_str(),
                          (odd + "\\").c_str(), 9000),
              1);
    muxer.WaitEnd(nullptr);
    EXPECT_EQ(tools.Args("dvdmaker"),
              (Args{"-f", "8", "-r", "9000", "-S", "0", "-o", odd + ".vob", odd + ".m2v", odd + "\\"}));

    dvdAuthor author(nullptr, nullptr, 0);
    // The slash is removed from the end of the folder before quoting, so the tool gets exactly the
    // odd name.
    ASSERT_EQ(author.Start(tools.Folder().c_str(), (odd + "/").c_str(), (odd + ".xml").c_str()), 1);
    author.WaitEnd(nullptr);
    EXPECT_EQ(tools.Args("dvdburner"), (Args{"-o", odd, "-x", odd + ".xml"}));
}

TEST(ToolWrappers, RequantiserNumbersStayOneArgumentEach)
{
    FakeTools tools;
    tools.Write("dvdcompress");
    M2VRequantiser requantiser(nullptr, nullptr);
    // Factor and size are texts from the caller, so they need quoting like the paths: "1.5 -x"
    // must not turn into a number and an extra option.
    ASSERT_EQ(requantiser.Start(tools.Folder().c_str(), "in", "out", "1.5 -x", "12\"3"), 1);
    requantiser.WaitEnd(nullptr);
    EXPECT_EQ(tools.Args("dvdcompress"), (Args{"1.5 -x", "3", "12\"3", "in", "out"}));
}

TEST(ToolWrappers, RequantiserTextsIgnoreTheLocale)
{
    auto check = [](void*) {
        // One decimal is kept. 1.25 is exact in binary and lies halfway, so it goes to the even
        // digit and gives 1.2, while 1.46 goes up to 1.5.
        EXPECT_EQ(M2VRequantiser::FactorText(1.25), "1.2");
        EXPECT_EQ(M2VRequantiser::FactorText(1.46), "1.5");
        // 5368709120 is above 4294967295, so a size cut to 32 bits would show here.
        EXPECT_EQ(M2VRequantiser::SizeText(5368709120ull), "5368709120");
    };
    check(nullptr);
    // German numbers use a decimal comma, so a text that followed the locale would read "1,2". The
    // check has already run in the current locale, so a skip loses only this second half.
    if (!WithGermanNumbers(check, nullptr)) GTEST_SKIP() << "no German locale could be made";
}

// ---- success rules ----------------------------------------------------------------------------

TEST(ToolWrappers, MuxerSuccessRules)
{
    // Single quotes keep the shell from touching the asterisks and brackets, and the redirection
    // matters because the wrapper ignores this line on standard output.
    std::string const underRun = std::string("echo '") + kUnderRun + "' >&2; ";
    struct Case {
        char const* name;
        std::string body;
        bool succeed;
        // Set by an error line other than the under-run one. It is only a note: with exit code 0
        // the tool still succeeds.
        int errorSeen;
        // Set by the under-run line whatever the exit code. Success after a failing code needs
        // more than this flag: codes 1 and 2 pass, but 3 fails, and so does a tool killed by a
        // signal, which has no exit code.
        int ignorable;
    } const cases[] = {
        {"exit 0", "exit 0", true, 0, 0},
        {"exit 1", "exit 1", false, 0, 0},
        {"exit 3 after the under-run line", underRun + "exit 3", false, 0, 1},
        {"exit 1 after the under-run line", underRun + "exit 1", true, 0, 1},
        {"under-run line with more text", std::string("echo '") + kUnderRun + " (12 times)' >&2; exit 2",
         true, 0, 1},
        {"under-run line on standard output", std::string("echo '") + kUnderRun + "'; exit 1", false, 0, 0},
        {"under-run line not at the start", std::string("echo ' ") + kUnderRun + "' >&2; exit 1", false, 0,
         0},
        {"killed after the under-run line", underRun + "kill -9 $$", false, 0, 1},
        {"another error line, exit 1", "echo '**ERROR: [mplex] no input' >&2; exit 1", false, 1, 0},
        {"another error line, exit 0", "echo '**ERROR: [mplex] no input' >&2; exit 0", true, 1, 0},
        {"both error lines, CRLF ends",
         std::string("printf '**ERROR: x\\r\\n") + kUnderRun + "\\r\\n' >&2; exit 1", true, 1, 1},
    };
    // In the last case both lines end in CRLF, and the carriage return must not spoil the match:
    // each flag is set once and exit code 1 is excused.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTools tools;
        tools.Write("dvdmaker", c.body);
        VobMplex muxer(nullptr, nullptr);
        ASSERT_EQ(muxer.Start(tools.Folder().c_str(), "o.vob", "v.m2v", "a.ac3", 25000), 1);
        muxer.WaitEnd(nullptr);
        EXPECT_EQ(muxer.IsSucceed(), c.succeed);
        EXPECT_EQ(muxer.IsErrorSeen(), c.errorSeen);
        EXPECT_EQ(muxer.IsIgnorableError(), c.ignorable);
    }
}

// A line telling of a write without room, on either stream, fails the tool whatever its exit code
// or the muxer's harmless under-runs: the output is cut. The error number is kept for the reason.
// Only the system's form of the message counts: the words in a source's name or tags, as ffmpeg
// echoes them, fail nothing.
TEST(ToolWrappers, AWriteWithoutRoomFailsTheTool)
{
    struct Case {
        char const* tool;
        std::string body;
        // The expected error number, or 0 where the line must not count. The bodies with 0 here
        // all end with exit code 0, so those tools must succeed.
        int noRoomError;
    } const cases[] = {
        {"dvdmux", "echo 'Error writing trailer of file:x.m2v: No space left on device' >&2; exit 0", ENOSPC},
        {"dvdmux", "echo 'dvdmux: out.vob: No space left on device'; exit 0", ENOSPC},
        {"dvdmux", "echo 'av_interleaved_write_frame(): Disk quota exceeded' >&2; exit 0", EDQUOT},
        {"dvdmux", "echo 'Error closing file x.m2v: File too large ' >&2; exit 0", EFBIG},
        {"dvdmaker",
         std::string("echo '") + kUnderRun + "' >&2; echo 'x: No space left on device' >&2; exit 1", ENOSPC},
        // After a progress line ended by a carriage return alone.
        {"dvdmux",
         "printf 'frame=   25 fps=0.0\rError writing trailer of x.m2v: No space left on device\n' >&2",
         ENOSPC},
        {"dvdmux", "echo 'No space left' >&2; exit 0", 0},
        {"dvdmux", "echo \"Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/media/File too large.mp4':\" >&2", 0},
        {"dvdmux", "echo \"Input #0, avi, from '/media/x: File too large':\" >&2", 0},
        {"dvdmux", "echo '    title           : No space left on device' >&2", 0},
        {"dvdmux", "echo '                    : Disk quota exceeded' >&2", 0},
        {"dvdmux", "echo 'No space left on device' >&2", 0},
        {"dvdmux", "echo 'x: No space left on device.mp4: Invalid data found when processing input' >&2", 0},
    };
    // The cases that count have the system's message after a colon and a blank, at the end of the
    // line, where a trailing blank does no harm. The message alone, a colon with blanks before it
    // as in a list of tags, or further text such as "':" or ".mp4" after the message does not
    // count.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.body);
        FakeTools tools;
        tools.Write(c.tool, c.body);
        std::unique_ptr<dvdAuthorHelpBaseClass> tool;
        if (std::string(c.tool) == "dvdmaker") {
            auto* muxer = new VobMplex(nullptr, nullptr);
            // The base pointer takes ownership before the ASSERT, which may leave the test early.
            // The plain pointer is kept because Start has different parameters in each wrapper and
            // is called on the concrete type.
            tool.reset(muxer);
            ASSERT_EQ(muxer->Start(tools.Folder().c_str(), "o.vob", "v.m2v", "a.ac3", 25000), 1);
        } else {
            auto* spumux = new VobSpumux(nullptr, nullptr);
            tool.reset(spumux);
            ASSERT_EQ(spumux->Start(tools.Folder().c_str(), "m.xml", "in.vob", "out.vob"), 1);
        }
        tool->WaitEnd(nullptr);
        EXPECT_EQ(tool->NoRoomError(), c.noRoomError);
        // In the muxer case the exit code 1 would be excused by the under-run line, so its failure
        // comes from the write error alone.
        EXPECT_EQ(tool->IsSucceed(), c.noRoomError == 0);
    }
    EXPECT_STREQ(dvdAuthorHelpBaseClass::NoRoomReason(ENOSPC), "No space left on device");
    // An error number that has nothing to do with room gives a null pointer, so a caller has to
    // check before using the text.
    EXPECT_EQ(dvdAuthorHelpBaseClass::NoRoomReason(EIO), nullptr);
}

TEST(ToolWrappers, OtherToolsFollowTheExitCode)
{
    // For this tool the exit code alone decides. The under-run line does not excuse exit code 1
    // and is not noted as an error either, while a line starting with "ERR:" is.
    struct Case {
        std::string body;
        bool succeed;
        int errorSeen;
    } const cases[] = {
        {"exit 0", true, 0},
        {"exit 3", false, 0},
        {"exit 1", false, 0},
        {"echo 'ERR: picture missing' >&2; exit 0", true, 1},            // noted only
        {std::string("echo '") + kUnderRun + "' >&2; exit 1", false, 0}, // harmless for the muxer only
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.body);
        FakeTools tools;
        tools.Write("dvdmux", c.body);
        VobSpumux spumux(nullptr, nullptr);
        ASSERT_EQ(spumux.Start(tools.Folder().c_str(), "m.xml", "in.vob", "out.vob"), 1);
        spumux.WaitEnd(nullptr);
        EXPECT_EQ(spumux.IsSucceed(), c.succeed);
        EXPECT_EQ(spumux.IsErrorSeen(), c.errorSeen);
    }
}

TEST(ToolWrappers, NothingStartedIsNoSuccess)
{
    VobMplex fresh(nullptr, nullptr);
    testsupport::Stopwatch const before;
    std::atomic<int> abort{1};
    // Without a child there is nothing to wait for or to kill, so WaitEnd must come back whether
    // the abort flag is raised or no flag is given.
    fresh.WaitEnd(&abort);
    fresh.WaitEnd(nullptr);
    testsupport::Took const took = before.took();
    // The bound is half the 100 ms poll, so even a single sleep of the waiting loop would be
    // noticed.
    EXPECT_LT(took.own(), 50ms) << took.figures();
    EXPECT_FALSE(fresh.IsSucceed());

    FakeTools tools; // no tool written: the program is missing
    dvdAuthor author(nullptr, nullptr, 0);
    // A missing program makes Start return 0. WaitEnd may still be called, and the exit code then
    // reads -1, the same value as for a killed tool.
    EXPECT_EQ(author.Start(tools.Folder().c_str(), "dvd", "author.xml"), 0);
    author.WaitEnd(nullptr);
    EXPECT_EQ(author.GetExitCode(), -1);
    EXPECT_FALSE(author.IsSucceed());
}

TEST(ToolWrappers, LongAndOddPathsReachTheToolWhole)
{
    // The tools folder and the paths each hold blanks, quote marks and a backslash, and each is
    // longer than a 1024-character command line.
    std::string const odd = "a b \"q\" 'single' \\ x";
    std::string deep;
    // Each of the five folders adds a slash, the 20 characters of the odd name and 200 letters, so
    // 221 characters, and 1105 in all. One folder name is 220 characters long, below the usual
    // limit of 255.
    for (char c : std::string("defgh"))
        deep += "/" + odd + std::string(200, c);
    FakeTools tools(odd + deep);
    // Makes sure the test still tests what it claims: with a shorter folder it would pass without
    // reaching the length in question.
    ASSERT_GT(tools.Folder().size(), 1024u);
    for (char const* tool : {"dvdmaker", "ctt", "dvdcompress", "dvdburner"})
        tools.Write(tool);
    std::string const path = tools.Root() + deep + "/" + odd;

    VobMplex muxer(nullptr, nullptr);
    testing::internal::CaptureStderr();
    int const started = muxer.Start(tools.Folder().c_str(), (path + ".vob").c_str(), (path + ".m2v").c_str(),
                                    (path + ".ac3").c_str(), 25000);
    std::string const echoed = testing::internal::GetCapturedStderr();
    ASSERT_EQ(started, 1);
    muxer.WaitEnd(nullptr);
    EXPECT_TRUE(muxer.IsSucceed());
    // The escaped form is for comparing the printed line, where the path stands in double quotes.
    // The arguments are compared with the plain path.
    std::string const q = KVXEscapeQuoted(path);
    EXPECT_EQ(echoed, "\"" + KVXEscapeQuoted(tools.Folder()) + "/dvdmaker\" -f 8 -r 25000 -S 0 -o \"" + q +
                          ".vob\" \"" + q + ".m2v\" \"" + q + ".ac3\"\n\n");
    EXPECT_EQ(tools.Args("dvdmaker"),
              (Args{"-f", "8", "-r", "25000", "-S", "0", "-o", path + ".vob", path + ".m2v", path + ".ac3"}));

    // The converter's tool path stands outside quotes.
    av_info_s info{};
    info.v_width = 720;
    info.v_height = 576;
    // One audio stream is declared, and the checks below look for both the video and the audio
    // output among the arguments.
    info.audio_number = 1;
    MediaConvertor convertor(nullptr, nullptr);
    testing::internal::CaptureStderr();
    int const converting =
        convertor.Start(tools.Folder().c_str(), (path + ".avi").c_str(), (path + ".m2v").c_str(),
                        (path + ".ac3").c_str(), 0, &info, VIDEO_ZOOM_FULLSCREEN, 3145728, 0, 1, 31, 0, 0);
    std::string const line = testing::internal::GetCapturedStderr();
    ASSERT_EQ(converting, 1);
    convertor.WaitEnd(nullptr);
    EXPECT_TRUE(convertor.IsSucceed());
    // The folder is therefore escaped as a bare word, unlike the source path, which stays in
    // quotes. Searching backwards from position 0 can match only at the start, so this compares
    // just the beginning of the line.
    EXPECT_EQ(line.rfind(KVXEscapeWord(tools.Folder()) + "/ctt -y -i \"" + q + ".avi\" ", 0), 0u) << line;
    Args const converted = tools.Args("ctt");
    // Must be an ASSERT, since the next line reads index 2: the arguments begin with -y, -i and
    // the source path.
    ASSERT_GE(converted.size(), 4u);
    EXPECT_EQ(converted[2], path + ".avi");
    EXPECT_NE(std::find(converted.begin(), converted.end(), path + ".m2v"), converted.end());
    EXPECT_NE(std::find(converted.begin(), converted.end(), path + ".ac3"), converted.end());
    EXPECT_EQ(converted.back(), "-@");

    M2VRequantiser requantiser(nullptr, nullptr);
    ASSERT_EQ(requantiser.Start(tools.Folder().c_str(), (path + ".in").c_str(), (path + ".out").c_str(),
                                "1.5", "99"),
              1);
    requantiser.WaitEnd(nullptr);
    EXPECT_EQ(tools.Args("dvdcompress"), (Args{"1.5", "3", "99", path + ".in", path + ".out"}));

    dvdAuthor author(nullptr, nullptr, 0);
    ASSERT_EQ(author.Start(tools.Folder().c_str(), (path + "/").c_str(), (tools.Root() + "/a.xml").c_str()),
              1);
    author.WaitEnd(nullptr);
    EXPECT_EQ(tools.Args("dvdburner"), (Args{"-o", path, "-x", tools.Root() + "/a.xml"}));

    // No object and no WaitEnd are needed: the tool has finished when this returns. The 1500
    // milliseconds reach it as "1.500" seconds, and its arguments replace those recorded by the
    // conversion above.
    EXPECT_EQ(MediaConvertor::MakeSilence(tools.Folder().c_str(), (path + ".silence").c_str(),
                                          (path + ".quiet").c_str(), 1500, nullptr),
              1);
    EXPECT_EQ(tools.Args("ctt"), (Args{"-loop", "-t", "1.500", "-y", "-i", path + ".silence", "-f", "ac3",
                                       "-ac", "2", "-r", "25", "-ar", "48000", path + ".quiet", "-@"}));
}

// ---- pieces -----------------------------------------------------------------------------------

class PieceRecorder : public dvdAuthorHelpBaseClass
{
  public:
    // The child is stopped here, while the lists and the overrides still exist. Once the base
    // destructor runs, a virtual call no longer reaches this class.
    ~PieceRecorder() override { StopChild(); }
    // Enters through the overload with one parameter, which cuts the line and calls the virtual
    // overload with two parameters for each piece. The overrides below would hide the first
    // overload, hence the using declarations.
    void DeliverOut(wxString const& line) { OnChildStdOutWrite(line); }
    void DeliverErr(wxString const& line) { OnChildStdErrWrite(line); }
    Args out, err;

  protected:
    using dvdAuthorHelpBaseClass::OnChildStdErrWrite;
    using dvdAuthorHelpBaseClass::OnChildStdOutWrite;
    void OnChildStdOutWrite(wxString const& piece, int) override { out.push_back(piece.utf8_string()); }
    void OnChildStdErrWrite(wxString const& piece, int) override { err.push_back(piece.utf8_string()); }
};

TEST(ToolWrappers, LinesAreCutIntoPiecesAtLineEnds)
{
    // Carriage returns and line feeds both end a piece, and empty pieces are dropped. So
    // "\na\r\n\rb\n" gives just "a" and "b", and a line of carriage returns gives nothing.
    struct Case {
        char const* line;
        Args pieces;
    } const cases[] = {
        {"plain", {"plain"}},         {"first\rsecond", {"first", "second"}}, {"\r\r\r", {}}, {"", {}},
        {"\na\r\n\rb\n", {"a", "b"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line);
        // A new recorder for each case keeps pieces of earlier lines out of the lists.
        PieceRecorder recorder;
        recorder.DeliverOut(wxString::FromUTF8(c.line));
        recorder.DeliverErr(wxString::FromUTF8(c.line));
        EXPECT_EQ(recorder.out, c.pieces);
        EXPECT_EQ(recorder.err, c.pieces);
    }
}

// ---- abort ------------------------------------------------------------------------------------

TEST(ToolWrappers, AbortKillsTheSleepingTool)
{
    // The fake converter reports once and then sleeps; its report raises the abort flag, so the
    // flag is set while the tool is known to be running.
    FakeTools tools;
    // The sleep is far longer than the allowed second, so a tool that was left to finish would
    // break the bound.
    tools.Write("ctt", "echo '|Time>>> 1'; sleep 30");
    std::atomic<int> abort{0};
    std::optional<testsupport::Stopwatch> aborted;
    // Declared before the convertor and so destroyed after it, because the reader thread may use
    // the log as long as the child is being read.
    ProgressLog log;
    log.onValue = [&](int) {
        // The clock starts before the flag is raised, so the whole reaction is measured. The
        // atomic store that follows also makes the stopwatch visible to the thread that sees the
        // flag.
        aborted.emplace();
        abort = 1;
    };
    MediaConvertor convertor(RecordProgress, AsContext(&log));
    // Set before Start, since the report can arrive as soon as the tool runs.
    convertor.SetTotalSeconds(100);
    ASSERT_EQ(convertor.Start(tools.Folder().c_str(), "in.avi", "out.m2v", "out.ac3", 0, nullptr,
                              VIDEO_ZOOM_LETTERBOX, 3145728, 0, 1, 31, 0, 0),
              1);
    convertor.WaitEnd(&abort);
    // If the report never came, the tool would end by itself with the flag still 0 and no
    // stopwatch. These two checks stop the test before the empty optional is used.
    ASSERT_EQ(abort.load(), 1);
    ASSERT_TRUE(aborted);
    testsupport::Took const took = aborted->took();
    EXPECT_LT(took.own(), kAbortBound) << took.figures();
    // After an abort WaitEnd returns only when the child is gone, and the exit code of -1 keeps
    // the run from counting as a success.
    EXPECT_EQ(convertor.IsChildRunning(), 0);
    EXPECT_EQ(convertor.GetExitCode(), -1);
    EXPECT_FALSE(convertor.IsSucceed());
}

TEST(ToolWrappers, AbortAlreadySetKillsAtOnce)
{
    FakeTools tools;
    tools.Write("dvdburner", "sleep 30");
    std::atomic<int> abort{1};
    dvdAuthor author(nullptr, nullptr, 0);
    // A raised flag does not hold back Start, which is not given it; the tool runs until WaitEnd
    // looks at the flag.
    ASSERT_EQ(author.Start(tools.Folder().c_str(), "dvd", "author.xml"), 1);
    // Started after Start, so only the kill and the reaping are timed and not the launch.
    testsupport::Stopwatch const before;
    author.WaitEnd(&abort);
    testsupport::Took const took = before.took();
    EXPECT_LT(took.own(), kAbortBound) << took.figures();
    EXPECT_FALSE(author.IsSucceed());
}

} // namespace
