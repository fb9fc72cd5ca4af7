// The tool programs run against fake Debian tools (shell scripts found first on PATH) and, where
// cheap, the real ones: exit codes, redirections and refusals.
#include "fields.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <spawn.h>
#include <thread>

using namespace tooltest;

namespace
{

// A fake spumux: copies standard input to standard output, logs its arguments, prints an ERR: line
// when the XML mentions "missing" and exits with the code the XML's first line names (default 0).
const char* kFakeSpumux = "cat\n"
                          "echo \"$@\" > \"$(dirname \"$0\")/spumux.args\"\n"
                          "grep -q missing \"$1\" && echo 'ERR:  Unable to open image file missing.png' >&2\n"
                          "echo 'INFO: 1 subpictures' >&2\n"
                          "exit $(head -n1 \"$1\" | tr -cd 0-9)\n";

TEST(Dvdmux, RedirectsAndFailsOnErrorLines)
{
    TempDir dir;
    write_script(dir.file("spumux"), kFakeSpumux);
    write_file(dir.file("in.vob"), "menu vob bytes");
    struct Case {
        const char* what;
        std::string xml;
        int exitCode;
    } cases[] = {
        {"clean run", "0\n<subpictures/>", 0},
        {"ERR: line with exit 0", "0\n<subpictures image='missing.png'/>", 3},
        {"spumux fails", "2\n<subpictures/>", 3},
    };
    for (const Case& c : cases) {
        write_file(dir.file("page_spu.xml"), c.xml);
        RunResult r = run_capture({toolPath("dvdmux"), "-i", dir.file("in.vob"), "-o", dir.file("out.vob"),
                                   dir.file("page_spu.xml")},
                                  RunOptions::found_first(dir.path()));
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find("INFO: 1 subpictures"), std::string::npos)
            << c.what << ": spumux's lines pass on";
        if (c.exitCode == 0) {
            EXPECT_EQ(read_file(dir.file("out.vob")), "menu vob bytes") << c.what;
        }
    }
    EXPECT_EQ(read_file(dir.file("spumux.args")), dir.file("page_spu.xml") + "\n");
}

TEST(Dvdmux, RefusesSameFileAndMissingInput)
{
    TempDir dir;
    write_script(dir.file("spumux"), kFakeSpumux);
    write_file(dir.file("page_spu.xml"), "0\n");
    write_file(dir.file("in.vob"), "keep me");
    symlink(dir.file("in.vob").c_str(), dir.file("link.vob").c_str());
    for (const std::string& output : {dir.file("in.vob"), dir.file("link.vob")}) {
        RunResult r = run_capture(
            {toolPath("dvdmux"), "-i", dir.file("in.vob"), "-o", output, dir.file("page_spu.xml")},
            RunOptions::found_first(dir.path()));
        EXPECT_EQ(r.exitCode, 3) << output;
        EXPECT_EQ(read_file(dir.file("in.vob")), "keep me") << output;
    }
    RunResult r = run_capture(
        {toolPath("dvdmux"), "-i", dir.file("none.vob"), "-o", dir.file("out.vob"), dir.file("page_spu.xml")},
        RunOptions::found_first(dir.path()));
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(run_capture({toolPath("dvdmux"), "-i", dir.file("in.vob")}).exitCode, 0);
}

TEST(Dvdmaker, RunsMplexWithClampedRateAndUnchangedStderr)
{
    TempDir dir;
    // mplex's under-run report comes with exit code 1; both must reach the engine unchanged.
    write_script(dir.file("mplex"),
                 "echo \"$@\" > \"$(dirname \"$0\")/mplex.args\"\n"
                 "echo '**ERROR: [mplex] MUX STATUS: Frame data under-runs detected!' >&2\n"
                 "exit 1\n");
    RunResult r = run_capture({toolPath("dvdmaker"), "-f", "8", "-r", "25000", "-S", "0", "-o",
                               dir.file("t 1.vob"), dir.file("v.m2v"), dir.file("a.ac3")},
                              RunOptions::found_first(dir.path()));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "**ERROR: [mplex] MUX STATUS: Frame data under-runs detected!\n");
    // mplex writes into the file made by the muxer, its standard output.
    EXPECT_EQ(read_file(dir.file("mplex.args")),
              "-f 8 -r 10080 -S 0 -o /dev/stdout " + dir.file("v.m2v") + " " + dir.file("a.ac3") + "\n");
    EXPECT_EQ(access(dir.file("t 1.vob").c_str(), F_OK), 0);
}

TEST(Dvdmaker, CrashOfMplexIsAFailureWithAMessage)
{
    TempDir dir;
    write_script(dir.file("mplex"), "kill -SEGV $$\n");
    RunResult r = run_capture({toolPath("dvdmaker"), "-f", "8", "-r", "9000", "-S", "0", "-o",
                               dir.file("m.vob"), dir.file("v.m2v"), dir.file("a.ac3")},
                              RunOptions::found_first(dir.path()));
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("**ERROR: [dvdmaker] mplex crashed (signal 11, "), std::string::npos) << r.err;
}

class Dvdcompress : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A small MPEG-2 stream: ffmpeg -f lavfi -i testsrc -t 1 -c:v mpeg2video -b:v 8M
        ASSERT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-t", "1", "-c:v",
                                "mpeg2video", "-b:v", "8M", "-f", "mpeg2video", dir.file("in.m2v")}));
        struct stat st;
        ASSERT_EQ(stat(dir.file("in.m2v").c_str(), &st), 0);
        inputSize = st.st_size;
    }
    std::string sizeText() const { return "0" + std::to_string(inputSize); }
    TempDir dir;
    long long inputSize = 0;
};

TEST_F(Dvdcompress, RequantisesWithRealTool)
{
    RunResult r = run_capture(
        {toolPath("dvdcompress"), "1.5", "3", sizeText(), dir.file("in.m2v"), dir.file("out.m2v")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string out = read_file(dir.file("out.m2v"));
    ASSERT_GT(out.size(), 4u);
    EXPECT_EQ(out.substr(0, 4), std::string("\x00\x00\x01\xB3", 4));
    EXPECT_LT(static_cast<long long>(out.size()), inputSize);
    EXPECT_EQ(probe_entry(dir.file("out.m2v"), "v:0", "codec_name"), "mpeg2video");
}

// The converter's fields of a DV tape (bottom field first), shrunk: read back field by field
// (ffprobe's frame flags, ffmpeg's pictures), they still show the tape's counted moments one
// after the other, bottom field first.
TEST(DvdcompressFields, ShrunkFieldsKeepTheirOrder)
{
    TempDir dir;
    testsupport::FieldClip tape;
    tape.topFirst = false;
    tape.seconds = 1;
    tape.encoding = {"-c:v", "dvvideo", "-pix_fmt", "yuv420p"};
    tape.detail = "noise=alls=16:allf=t"; // grain that costs bits, so the shrink has some to take
    ASSERT_TRUE(testsupport::make_field_clip(dir.file("tape.dv"), tape));
    RunResult converted = run_capture({toolPath("ctt"), "-y", "-i", dir.file("tape.dv"), "-f", "mpeg1video",
                                       "-b", "8388608", "-r", "25", "-s", "720x576", "-qmin", "1", "-qmax",
                                       "31", "-qscale", "2", dir.file("in.m2v")});
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    const std::string size = std::to_string(read_file(dir.file("in.m2v")).size());
    RunResult shrunk =
        run_capture({toolPath("dvdcompress"), "1.5", "3", size, dir.file("in.m2v"), dir.file("out.m2v")});
    ASSERT_EQ(shrunk.exitCode, 0) << shrunk.err;
    EXPECT_LT(read_file(dir.file("out.m2v")).size(), read_file(dir.file("in.m2v")).size());

    const testsupport::ShownFields shown = testsupport::shown_fields(dir.file("out.m2v"));
    EXPECT_EQ(shown.frames, 25);
    EXPECT_EQ(shown.interlacedFrames, shown.frames);
    EXPECT_EQ(shown.topFirstFrames, 0);
    EXPECT_EQ(shown.fieldOrder, "bb");
    ASSERT_FALSE(shown.numbers.empty());
    EXPECT_EQ(shown.numbers.front(), 0);
    EXPECT_EQ(testsupport::number_steps(shown.numbers), std::vector<int>{1});
}

TEST_F(Dvdcompress, RefusesInputThatIsNoMpeg2VideoAndOutputThatIsEmpty)
{
    // A fake requantiser that writes nothing and exits 0, as M2VRequantiser does on bad input.
    write_script(dir.file("M2VRequantiser"), "echo ran > \"$(dirname \"$0\")/ran\"\nexit 0\n");
    write_file(dir.file("empty.m2v"), "");
    write_file(dir.file("text.m2v"), "not a video stream");
    for (const char* input : {"empty.m2v", "text.m2v", "none.m2v"}) {
        RunResult r =
            run_capture({toolPath("dvdcompress"), "1.5", "3", "0100", dir.file(input), dir.file("out.m2v")},
                        RunOptions::found_first(dir.path()));
        EXPECT_EQ(r.exitCode, 3) << input;
    }
    EXPECT_EQ(access(dir.file("ran").c_str(), F_OK), -1) << "the requantiser ran on bad input";

    RunResult r = run_capture(
        {toolPath("dvdcompress"), "1.5", "3", sizeText(), dir.file("in.m2v"), dir.file("out.m2v")},
        RunOptions::found_first(dir.path()));
    EXPECT_EQ(r.exitCode, 3) << "an empty output is a failure";
    EXPECT_EQ(access(dir.file("ran").c_str(), F_OK), 0);

    r = run_capture(
        {toolPath("dvdcompress"), "1.5", "3", sizeText(), dir.file("in.m2v"), dir.file("in.m2v")});
    EXPECT_EQ(r.exitCode, 3) << "input and output are one file";
    EXPECT_EQ(static_cast<long long>(read_file(dir.file("in.m2v")).size()), inputSize);
}

TEST(Dvdburner, RunsDvdauthorOnPrivateRepairedCopy)
{
    TempDir dir;
    // The fake dvdauthor saves the XML it is given and makes VIDEO_TS; exit code from $FAKE_EXIT.
    write_script(dir.file("dvdauthor"), "here=$(dirname \"$0\")\n"
                                        "echo \"$@\" > \"$here/dvdauthor.args\"\n"
                                        "cp \"$4\" \"$here/seen.xml\"\n"
                                        "mkdir -p \"$2/VIDEO_TS\"\n");
    write_file(dir.file("author.xml"),
               "<dvdauthor><titleset><titles><video format='pal' widescreen='nopanscan' "
               "aspect='4:3'/></titles></titleset></dvdauthor>");
    RunResult r = run_capture({toolPath("dvdburner"), "-o", dir.file("dvd"), "-x", dir.file("author.xml")},
                              RunOptions::found_first(dir.path()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(
        read_file(dir.file("seen.xml")),
        "<dvdauthor><titleset><titles><video format='pal' aspect='4:3'/></titles></titleset></dvdauthor>");
    EXPECT_NE(read_file(dir.file("author.xml")).find("nopanscan"), std::string::npos)
        << "the original is kept";
    // The copy reaches dvdauthor as its standard input: it has no name left that an abort could leave behind.
    // dvdauthor writes into a private folder in the DVD folder, gone once its files are in VIDEO_TS.
    std::string const args = read_file(dir.file("dvdauthor.args"));
    EXPECT_EQ(args.rfind("-o " + dir.file("dvd") + "/.palodrem-new-", 0), 0u) << args;
    EXPECT_EQ(args.substr(args.size() - 15), " -x /dev/stdin\n");
    EXPECT_EQ(run_capture({"find", dir.file("dvd")}).out,
              dir.file("dvd") + "\n" + dir.file("dvd") + "/VIDEO_TS\n");

    // A failed run removes the DVD folder it made, and keeps one that was there.
    write_script(dir.file("dvdauthor"), "echo 'ERR:  no such VOB' >&2\nexit 1\n");
    RunResult failed =
        run_capture({toolPath("dvdburner"), "-o", dir.file("dvd2"), "-x", dir.file("author.xml")},
                    RunOptions::found_first(dir.path()));
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_NE(failed.err.find("ERR:  no such VOB\n"), std::string::npos) << failed.err;
    EXPECT_EQ(run_capture({"find", dir.file("dvd2")}).out, "");
    EXPECT_EQ(run_capture({toolPath("dvdburner"), "-o", dir.file("dvd"), "-x", dir.file("author.xml")},
                          RunOptions::found_first(dir.path()))
                  .exitCode,
              3);
    EXPECT_EQ(run_capture({"find", dir.file("dvd")}).out,
              dir.file("dvd") + "\n" + dir.file("dvd") + "/VIDEO_TS\n");
    write_script(dir.file("dvdauthor"), "exit 0\n");
    EXPECT_EQ(run_capture({toolPath("dvdburner"), "-o", dir.file("dvd2"), "-x", dir.file("author.xml")},
                          RunOptions::found_first(dir.path()))
                  .exitCode,
              3)
        << "no VIDEO_TS made";
    EXPECT_EQ(run_capture({toolPath("dvdburner"), "-o", dir.file("dvd2"), "-x", dir.file("none.xml")},
                          RunOptions::found_first(dir.path()))
                  .exitCode,
              3);
}

// Each tool with a link to a victim file under its output name, planted before the tool starts
// (it removes the link) or by the fake Debian tool while it runs (the Debian tool does not open
// that name, or writes into a private folder renamed over the link): the link is never followed
// and the victim keeps its bytes.
TEST(ToolOutputs, LinksUnderTheOutputNameAreNotFollowed)
{
    TempDir dir;
    const std::string victim = dir.file("victim.txt");
    const std::string yuv = dir.file("in.yuv"), m2v = dir.file("in.m2v"), xml = dir.file("author.xml");
    write_file(yuv, "YUV4MPEG2 W720 H576 F25:1 It A4:3 C420jpeg\n");
    write_file(m2v, std::string("\x00\x00\x01\xb3", 4) + "video");
    write_file(xml, "<dvdauthor/>");
    // A sequence header, and its end (which the converter would add).
    const std::string made = std::string("\x00\x00\x01\xb3made\x00\x00\x01\xb7", 12);
    const std::string header = "printf '\\000\\000\\001\\263made\\000\\000\\001\\267'";
    struct Case {
        const char* tool;
        const char* debianTool;
        std::string body; // writes the output as the Debian tool does
        std::vector<std::string> args;
        std::string output;
        bool renamedIntoPlace; // a link planted while the Debian tool runs is replaced too
    } const cases[] = {
        {"ctt",
         "ffmpeg",
         "for a; do case \"$a\" in file:*.m2v) " + header + " > \"${a#file:}\";; esac; done",
         {"-y", "-i", m2v, "-r", "25", dir.file("title0_01_00.vob.m2v")},
         dir.file("title0_01_00.vob.m2v"),
         true},
        {"dvdencoder",
         "ffmpeg",
         header,
         {yuv, "-b", "3000", "-f", "3", "-o", dir.file("menu.m2v")},
         dir.file("menu.m2v"),
         false},
        {"dvdmaker",
         "mplex",
         header,
         {"-f", "8", "-r", "9000", "-S", "0", "-o", dir.file("t.vob"), m2v, m2v},
         dir.file("t.vob"),
         false},
        {"dvdmux",
         "spumux",
         "cat > /dev/null; " + header,
         {"-i", m2v, "-o", dir.file("menu.vob"), xml},
         dir.file("menu.vob"),
         false},
        {"dvdcompress",
         "M2VRequantiser",
         "cat > /dev/null; " + header,
         {"1.5", "3", "100", m2v, dir.file("small.m2v")},
         dir.file("small.m2v"),
         false},
        {"dvdburner",
         "dvdauthor",
         "mkdir \"$2/VIDEO_TS\"; " + header + " > \"$2/VIDEO_TS/VIDEO_TS.IFO\"",
         {"-o", dir.file("dvd"), "-x", xml},
         dir.file("dvd") + "/VIDEO_TS/VIDEO_TS.IFO",
         true},
    };
    ASSERT_EQ(mkdir(dir.file("dvd").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("dvd/VIDEO_TS").c_str(), 0700), 0);
    for (const Case& c : cases) {
        for (bool duringTheRun : {false, true}) {
            SCOPED_TRACE(std::string(c.tool) +
                         (duringTheRun ? ", planted during the run" : ", planted before"));
            write_file(victim, "VICTIM");
            unlink(c.output.c_str());
            std::string plant = "ln -sf '" + victim + "' '" + c.output + "'\n";
            if (!duringTheRun) {
                ASSERT_EQ(symlink(victim.c_str(), c.output.c_str()), 0);
            }
            write_script(dir.file(c.debianTool), (duringTheRun ? plant : "") + c.body + "\n");
            std::vector<std::string> argv = {toolPath(c.tool)};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            RunResult r = run_capture(argv, RunOptions::found_first(dir.path()));
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(read_file(victim), "VICTIM");
            if (duringTheRun && !c.renamedIntoPlace) continue; // the planted link stays, unfollowed
            struct stat st;
            ASSERT_EQ(lstat(c.output.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(read_file(c.output), made);
        }
    }
    // No private folder is left beside the outputs.
    EXPECT_EQ(run_capture({"find", dir.path(), "-name", ".palodrem-new-*"}).out, "");
}

TEST(Ctt, FailsOnBadSourceAndCommandLine)
{
    TempDir dir;
    write_file(dir.file("junk.mp4"), "this is not a video");
    RunResult r = run_capture({toolPath("ctt"), "-y", "-i", dir.file("junk.mp4"), "-f", "mpeg1video", "-b",
                               "6291456", "-r", "25", "-s", "720x576", dir.file("t.m2v"), "-@"});
    EXPECT_EQ(r.exitCode, 3);
    r = run_capture({toolPath("ctt"), "-y", "-i", dir.file("junk.mp4"), "-r", "24", dir.file("t.m2v")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("24"), std::string::npos);
}

TEST(Ctt, FfmpegDiesWithIt)
{
    TempDir dir;
    // ffmpeg blocks opening a FIFO that nobody writes.
    ASSERT_EQ(mkfifo(dir.file("never.fifo").c_str(), 0600), 0);
    std::string ctt = toolPath("ctt"), fifo = dir.file("never.fifo"), out = dir.file("t.m2v");
    std::vector<char*> argv = {ctt.data(),
                               const_cast<char*>("-y"),
                               const_cast<char*>("-i"),
                               fifo.data(),
                               const_cast<char*>("-r"),
                               const_cast<char*>("25"),
                               out.data(),
                               nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, ctt.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 1000 && children.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        children = childrenOf(pid);
    }
    ASSERT_EQ(children.size(), 1u);
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
    bool gone = false;
    for (int i = 0; i < 1000 && !gone; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        gone = isGone(children[0]);
    }
    if (!gone) kill(children[0], SIGKILL);
    EXPECT_TRUE(gone) << "ffmpeg outlived ctt";
}

} // namespace
