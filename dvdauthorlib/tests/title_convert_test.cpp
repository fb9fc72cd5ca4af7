// The titles step over fake tools: command lines, work files, the questions and the numbering
// they leave, and the requantising rule.
#include "ChildProcess.h"
#include "dvdAuthorXml.h"
#include "dvdSimpleProject.h"

#include "run_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <tuple>
#include <unistd.h>

using namespace run_test;
using Strings = std::vector<std::string>;

namespace
{

// Runs the titles step as a run would: sink stored, progress reset. The "titles" text, or "" for
// null; the diagnostics in *errors.
std::string RunTitles(FakeRun& run, std::string* errors = nullptr)
{
    run.project.m_sink = &run.sink;
    run.project.ResetProgress();
    testing::internal::CaptureStderr();
    xmlnode_t* titles = run.project.GenerateTitles();
    std::string const stderrText = testing::internal::GetCapturedStderr();
    if (errors) *errors = stderrText;
    if (!titles) return "";
    std::string text = xmlnode2str(titles);
    xmlnode_free(titles);
    return text;
}

Strings TitleNames(dvdSimpleProject const& project)
{
    Strings names;
    for (TitleFile const* title : project.m_titles)
        names.push_back(title->filePath.c_str());
    return names;
}

Strings Lines(std::string const& text)
{
    Strings lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool HasLine(std::string const& text, std::string const& line)
{
    Strings const lines = Lines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(TitlesStep, CommandLinesWorkFilesAndProgramChains)
{
    FakeRun run;
    run.project.m_sideBySide = 1; // the converter's runs are checked in their order
    run.project.m_chapterMinutes = 60;
    TitleFile* whole = run.Add({"one.avi", 10, true}, true);
    whole->converted = 0; // left from an earlier run: set again at the start of this one
    run.Add({"two.avi", 10, false, true, {{0, 4}, {6, 10}}});

    std::string errors;
    std::string const titles = RunTitles(run, &errors);
    std::string const T = run.work, ctt = KVXEscapeWord(run.tools.Folder()) + "/ctt",
                      tools = KVXEscapeQuoted(run.tools.Folder());

    // Converter: the whole title, then each range with its start and length.
    EXPECT_TRUE(
        HasLine(errors, ctt + " -y -i \"" + run.SourcePath("one.avi") +
                            "\" -f mpeg1video -vcodec mpeg2video -b 10485760 -r 25  -s 720x576  -aspect 4:3 "
                            "-qmin 1 -qmax 31 -qscale 2 \"" +
                            T + "/title0_01_00.vob.m2v\" -f ac3 -ac 2 -r 25 -ar 48000 -ab 128k \"" + T +
                            "/title0_01_00.vob.ac3\" -@"))
        << errors;
    // Each range of the silent title gets silence of its length, the silence file repeated.
    Strings const converted = run.Runs("ctt");
    ASSERT_EQ(converted.size(), 5u);
    EXPECT_NE(converted[1].find("|" + T + "/title0_02_01.vob.m2v|-ss|00:00:00|-t|4|-@"), std::string::npos);
    EXPECT_EQ(converted[2], "-loop|-t|4.000|-y|-i|" + run.silence + "|-f|ac3|-ac|2|-r|25|-ar|48000|" + T +
                                "/title0_02_01.vob.ac3|-@");
    EXPECT_NE(converted[3].find("|" + T + "/title0_02_02.vob.m2v|-ss|00:00:06|-t|4|-@"), std::string::npos);
    EXPECT_NE(converted[4].find("|" + T + "/title0_02_02.vob.ac3|-@"), std::string::npos);

    // Muxer: rate 25000; the silent title gets its silence.
    std::string const mux = "\"" + tools + "/dvdmaker\" -f 8 -r 25000 -S 0 -o \"";
    EXPECT_TRUE(HasLine(errors, mux + T + "/title0_01_00.vob\" \"" + T + "/title0_01_00.vob.m2v\" \"" + T +
                                    "/title0_01_00.vob.ac3\""));
    EXPECT_TRUE(HasLine(errors, mux + T + "/title0_02_01.vob\" \"" + T + "/title0_02_01.vob.m2v\" \"" + T +
                                    "/title0_02_01.vob.ac3\""));
    EXPECT_TRUE(HasLine(errors, mux + T + "/title0_02_02.vob\" \"" + T + "/title0_02_02.vob.m2v\" \"" + T +
                                    "/title0_02_02.vob.ac3\""));

    EXPECT_EQ(titles, "<titles><video format='pal' widescreen='nopanscan' aspect='4:3'/>"
                      "<pgc><vob file='title0_01_00.vob' chapters='60:00'/><post>jump title 2;</post></pgc>"
                      "<pgc><vob file='title0_02_01.vob' chapters='60:00'/><vob file='title0_02_02.vob' "
                      "chapters='60:00'/><post>call vmgm menu 1;</post></pgc></titles>");

    // Video and audio are gone once muxed; the VOBs wait for the authoring tool.
    EXPECT_EQ(Names(T), (Strings{"title0_01_00.vob", "title0_02_01.vob", "title0_02_02.vob"}));
    EXPECT_TRUE(Exists(run.silence));
    EXPECT_EQ(run.project.m_deleteList,
              (Strings{T + "/title0_01_00.vob", T + "/title0_02_01.vob", T + "/title0_02_02.vob"}));

    auto const& pieces = run.project.m_convertedFiles;
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(std::make_tuple(pieces[0]->titleNumber, pieces[0]->segmentNumber, pieces[0]->noAudio),
              std::make_tuple(0, -1, 0));
    EXPECT_EQ(std::make_tuple(pieces[2]->titleNumber, pieces[2]->segmentNumber, pieces[2]->noAudio),
              std::make_tuple(1, 1, 0));
    EXPECT_EQ(pieces[2]->audioFilePath.c_str(), T + "/title0_02_02.vob.ac3");
    EXPECT_EQ(whole->converted, 1);
    whole->Release();
}

TEST(TitlesStep, QuestionsAndTheNumberingTheyLeave)
{
    struct Case {
        char const* name;
        std::vector<Source> sources;
        std::deque<int> retryAnswers, yesNoAnswers;
        int createOnQuestion; // the missing source appears at this question (from 1), 0 never
        bool succeeds;
        Strings questions; // with @ standing for the source path in question
        char const* asked; // that source's name
        Strings vobs;      // the work folder afterwards (on success)
        Strings remaining; // names of the titles left in the list (on success)
        char const* error; // a diagnostic line expected
        std::string failure = {}; // FailureReason, with @ for the source path
    } const cases[] = {
        {"missing source ignored",
         {{"a.avi"}, {"b.avi", 10, true, false}, {"c.avi"}},
         {0},
         {},
         0,
         true,
         {"retry:The source file cannot be found:\\n@"},
         "b.avi",
         {"title0_01_00.vob", "title0_03_00.vob"},
         {"a.avi", "c.avi"},
         ""},
        {"retry asks again until the file is there",
         {{"a.avi"}, {"b.avi", 10, true, false}},
         {1, 1},
         {},
         2,
         true,
         {"retry:The source file cannot be found:\\n@", "retry:The source file cannot be found:\\n@"},
         "b.avi",
         {"title0_01_00.vob", "title0_02_00.vob"},
         {"a.avi", "b.avi"},
         ""},
        {"missing source cancelled",
         {{"a.avi"}, {"b.avi", 10, true, false}, {"c.avi"}},
         {2},
         {},
         0,
         false,
         {"retry:The source file cannot be found:\\n@"},
         "b.avi",
         {},
         {},
         "run in : GenerateTitlesConvert -- Source file is not exist.",
         "Creating the DVD failed.\\nThese source files could not be found:\\n@"},
        {"failed title, go on without it",
         {{"a.avi"}, {"bad.avi"}, {"c.avi"}},
         {},
         {3},
         0,
         true,
         {"yesno:This title could not be converted:\\n@\\nGo on without it?"},
         "bad.avi",
         {"title0_01_00.vob", "title0_03_00.vob"},
         {"a.avi", "c.avi"},
         "run in : GenerateTitleM2vAc3File -- @ convert error."},
        {"failed title, stop",
         {{"a.avi"}, {"bad.avi"}},
         {},
         {4},
         0,
         false,
         {"yesno:This title could not be converted:\\n@\\nGo on without it?"},
         "bad.avi",
         {},
         {},
         "run in : GenerateTitlesConvert -- Convert @ failed."},
        {"the only title fails: no question",
         {{"bad.avi"}},
         {},
         {},
         0,
         false,
         {},
         "bad.avi",
         {},
         {},
         "run in : GenerateTitlesConvert -- All file convert failed."},
        {"every title ignored leaves no program chain",
         {{"a.avi", 10, true, false}},
         {0},
         {},
         0,
         false,
         {"retry:The source file cannot be found:\\n@"},
         "a.avi",
         {},
         {},
         "run in : GenerateTitlesXML -- No title was made.",
         "Creating the DVD failed.\\nThese source files could not be found:\\n@"},
        // The earlier range's piece and files go with the title, so no program chain is left for
        // a title that is no longer in the list.
        {"a later range fails, go on without the title",
         {{"a.avi"}, {"lateflop.avi", 10, true, true, {{0, 2}, {5, 7}}}, {"c.avi"}},
         {},
         {3},
         0,
         true,
         {"yesno:This title could not be converted:\\n@\\nGo on without it?"},
         "lateflop.avi",
         {"title0_01_00.vob", "title0_03_00.vob"},
         {"a.avi", "c.avi"},
         "run in : GenerateTitleM2vAc3File_Sub -- Converting the 1 segment of @ failed."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRun run;
        std::vector<TitleFile*> kept;
        for (Source const& source : c.sources)
            kept.push_back(run.Add(source, true));
        std::string const asked = run.SourcePath(c.asked);
        run.sink.retryAnswers = c.retryAnswers;
        run.sink.yesNoAnswers = c.yesNoAnswers;
        int questionNumber = 0;
        run.sink.onQuestion = [&](std::string const&) {
            if (++questionNumber == c.createOnQuestion) std::ofstream(asked) << "source";
        };

        std::string errors;
        std::string const titles = RunTitles(run, &errors);
        auto withPath = [&asked](std::string text) {
            if (auto at = text.find('@'); at != std::string::npos) text.replace(at, 1, asked);
            return text;
        };
        Strings expectedQuestions;
        for (std::string const& question : c.questions)
            expectedQuestions.push_back(withPath(question));
        EXPECT_EQ(run.sink.Questions(), expectedQuestions);
        if (*c.error) {
            EXPECT_TRUE(HasLine(errors, withPath(c.error))) << errors;
        }
        EXPECT_EQ(!titles.empty(), c.succeeds) << errors;
        EXPECT_EQ(run.project.FailureReason(), withPath(c.failure));
        if (c.succeeds) {
            EXPECT_EQ(Names(run.work), c.vobs);
            Strings remaining;
            for (std::string const& name : c.remaining)
                remaining.push_back(run.SourcePath(name));
            EXPECT_EQ(TitleNames(run.project), remaining);
            EXPECT_TRUE(run.project.m_droppedTitles.empty());
            // One program chain per title left in the list.
            size_t chains = 0;
            for (size_t at = titles.find("<post>"); at != std::string::npos;
                 at = titles.find("<post>", at + 1))
                ++chains;
            EXPECT_EQ(chains, c.remaining.size());
        }
        for (size_t i = 0; i < kept.size(); ++i) {
            bool const givenUp = c.succeeds && std::find(c.remaining.begin(), c.remaining.end(),
                                                         c.sources[i].name) == c.remaining.end();
            if (givenUp) {
                EXPECT_EQ(kept[i]->converted, 0) << c.sources[i].name;
            }
            kept[i]->Release();
        }
    }
}

// A run left without titles says which sources could not be found, one a line, also when the last
// title failed without a reason of its own; a reason of the converter's names that title instead.
TEST(TitlesStep, ARunLeftWithoutTitlesNamesTheSourcesNotFound)
{
    struct Case {
        char const* name;
        std::vector<Source> sources;
        char const* cttFailure; // the fake converter's line for "bad" sources; null: none
        Strings failureNames;   // the sources the failure names, in order
        bool notFound;          // as sources that could not be found
    } const cases[] = {
        {"every source missing",
         {{"a.avi", 10, true, false}, {"b.avi", 10, true, false}},
         nullptr,
         {"a.avi", "b.avi"},
         true},
        {"one missing, the other fails", {{"a.avi", 10, true, false}, {"bad.avi"}}, nullptr, {"a.avi"}, true},
        {"one missing, the other fails saying why",
         {{"a.avi", 10, true, false}, {"bad.avi"}},
         "ctt: nothing was written to /w/title0_02_00.vob.m2v",
         {"bad.avi"},
         false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRun run;
        for (Source const& source : c.sources)
            run.Add(source);
        if (c.cttFailure)
            run.tools.Write("ctt", std::string("case \"$3\" in *bad*) echo '") + c.cttFailure +
                                       "' >&2; exit 3;; esac");
        run.sink.retryAnswers = {0, 0}; // ignore
        EXPECT_EQ(RunTitles(run), "");
        std::string names;
        for (std::string const& name : c.failureNames)
            names += "\\n" + run.SourcePath(name);
        EXPECT_EQ(run.project.FailureReason(),
                  c.notFound ? "Creating the DVD failed.\\nThese source files could not be found:" + names
                             : "Creating the DVD failed.\\nThis title could not be converted:" + names +
                                   "\\nNothing was written to /w/title0_02_00.vob.m2v.");
    }
}

// A title whose pieces the muxer cannot make into VOBs is a failed title: going on leaves it out
// (its VOBs too) and keeps the others; a no, or no other title left, ends the step.
TEST(TitlesStep, AFailedMultiplexIsAFailedTitle)
{
    char const* const question = "yesno:This title could not be converted:\\n@\\nGo on without it?";
    struct Case {
        char const* name;
        std::vector<Source> sources; // the muxer fails on the second title's (last) VOB
        std::deque<int> answers;
        Strings questions;
        Strings remaining; // names of the titles left; none: the step fails
        char const* error;
    } const cases[] = {
        {"go on without it", {{"a.avi"}, {"b.avi"}, {"c.avi"}}, {3}, {question}, {"a.avi", "c.avi"}, ""},
        {"go on without a title of ranges",
         {{"a.avi"}, {"b.avi", 10, true, true, {{0, 2}, {5, 7}}}},
         {3},
         {question},
         {"a.avi"},
         ""},
        {"stop",
         {{"a.avi"}, {"b.avi"}},
         {4},
         {question},
         {},
         "run in : GenerateTitlesXML -- Convert @ failed."},
        {"no other title left: no question",
         {{"a.avi", 10, true, false}, {"b.avi"}},
         {},
         {"retry:The source file cannot be found:\\n" + std::string("@a")},
         {},
         "run in : GenerateTitlesXML -- All file convert failed."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRun run;
        run.tools.Write("dvdmaker",
                        "case \"$*\" in *title0_02_00.vob*|*title0_02_02.vob*) exit 3;; esac\n"
                        "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && printf vob > \"$2\"; shift; done\n");
        for (Source const& source : c.sources)
            run.Add(source);
        run.sink.yesNoAnswers = c.answers;
        run.sink.retryAnswers = {0};
        std::string errors;
        std::string const titles = RunTitles(run, &errors);
        auto withPath = [&run](std::string text) {
            if (auto at = text.find("@a"); at != std::string::npos)
                text.replace(at, 2, run.SourcePath("a.avi"));
            else if (at = text.find('@'); at != std::string::npos)
                text.replace(at, 1, run.SourcePath("b.avi"));
            return text;
        };
        Strings expected;
        for (std::string const& q : c.questions)
            expected.push_back(withPath(q));
        EXPECT_EQ(run.sink.Questions(), expected);
        if (*c.error) {
            EXPECT_TRUE(HasLine(errors, withPath(c.error))) << errors;
        }
        EXPECT_EQ(titles.empty(), c.remaining.empty()) << errors;
        if (c.remaining.empty()) continue;
        Strings remaining, vobs;
        for (std::string const& name : c.remaining)
            remaining.push_back(run.SourcePath(name));
        EXPECT_EQ(TitleNames(run.project), remaining);
        for (std::string const& name : Names(run.work))
            if (name.find("title0_02_") == 0) vobs.push_back(name);
        EXPECT_EQ(vobs, Strings{}); // nothing of the title left out stays
        EXPECT_EQ(titles.find("title0_02_"), std::string::npos) << titles;
    }
}

TEST(TitlesStep, ProgramChainsFollowTheTitlesThatStay)
{
    // Title 2 of 3 dropped: the pieces keep their list positions (files title0_01, title0_03),
    // the chains jump 1 to 2, and title 3 is second in the list afterwards.
    FakeRun run;
    run.Add({"a.avi"});
    run.Add({"b.avi", 10, true, false});
    run.Add({"c.avi"});
    run.sink.retryAnswers = {0};
    std::string const titles = RunTitles(run);
    std::string const T = run.work;
    EXPECT_EQ(titles, "<titles><video format='pal' widescreen='nopanscan' aspect='4:3'/>"
                      "<pgc><vob file='title0_01_00.vob'/><post>jump title 2;</post></pgc>"
                      "<pgc><vob file='title0_03_00.vob'/><post>call vmgm menu 1;</post></pgc></titles>");
    ASSERT_EQ(run.project.m_titles.size(), 2u);
    EXPECT_STREQ(run.project.m_titles[1]->filePath.c_str(), run.SourcePath("c.avi").c_str());
}

TEST(TitlesStep, ZeroSecondsDoNotDivideByZero)
{
    // A sub-second clip and a one-frame still: no whole second anywhere.
    FakeRun run;
    run.Add({"clip.avi", 0});
    run.Add({"still.avi", 0, true, true, {{3, 3}}});
    EXPECT_FALSE(RunTitles(run).empty());
    Strings const calls = run.sink.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "sub:Converting title 2 of 2"), calls.end());
}

// ---- requantising -------------------------------------------------------------------------------

namespace
{

void Sparse(std::string const& path, long long bytes)
{
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, bytes), 0);
    ::close(fd);
}

} // namespace

TEST(TitlesStep, RequantisesOnlyWhenTheDiscOverflows)
{
    constexpr long long G = 1000000000;
    struct File {
        char const* name;
        long long bytes;
    };
    struct Case {
        char const* name;
        std::vector<File> files; // sparse files in the work folder
        bool toolFails;
        int result;
        Strings runs; // requantiser arguments, with T for the work folder
        char const* error;
    } const cases[] = {
        {"over by 100 MB",
         {{"title0_01_00.vob.m2v", 4 * G}, {"title0_01_00.vob.ac3", 600000000}},
         false,
         1,
         {"1.1|3|4000000000|T/title0_01_00.vob_temp.m2v|T/title0_01_00.vob.m2v"},
         ""},
        {"exactly full",
         {{"title0_01_00.vob.m2v", 4 * G}, {"title0_01_00.vob.ac3", 500000000}},
         false,
         1,
         {"1.1|3|4000000000|T/title0_01_00.vob_temp.m2v|T/title0_01_00.vob.m2v"},
         ""},
        {"one byte to spare",
         {{"title0_01_00.vob.m2v", 4 * G}, {"title0_01_00.vob.ac3", 499999999}},
         false,
         1,
         {},
         ""},
        {"factor from the video share",
         {{"title0_01_00.vob.m2v", 2 * G}, {"title0_01_00.vob.ac3", 2600000000}},
         false,
         1,
         {"1.2|3|2000000000|T/title0_01_00.vob_temp.m2v|T/title0_01_00.vob.m2v"},
         ""},
        // Every video listed before the first is moved: each is shrunk exactly once.
        {"sizes below and above 10^9 bytes",
         {{"title0_01_00.vob.m2v", 123456789}, {"title0_02_00.vob.m2v", 4500000000}},
         false,
         1,
         {"1.1|3|0123456789|T/title0_01_00.vob_temp.m2v|T/title0_01_00.vob.m2v",
          "1.1|3|4500000000|T/title0_02_00.vob_temp.m2v|T/title0_02_00.vob.m2v"},
         ""},
        // Files of the work folder that are not the run's count for nothing and are never shrunk.
        {"other files of the folder",
         {{"title0_01_00.vob.m2v", 2 * G}, {"holiday.m2v", 4 * G}, {"holiday.mkv", 3 * G}},
         false,
         1,
         {},
         ""},
        {"other files beside an overflow",
         {{"title0_01_00.vob.m2v", 4 * G}, {"title0_01_00.vob.ac3", 600000000}, {"holiday.m2v", 4 * G}},
         false,
         1,
         {"1.1|3|4000000000|T/title0_01_00.vob_temp.m2v|T/title0_01_00.vob.m2v"},
         ""},
        {"cannot be made to fit",
         {{"title0_01_00.vob.m2v", 100000000}, {"title0_01_00.vob.ac3", 4500000000}},
         false,
         0,
         {},
         "run in : GenerateTitlesCompress -- The titles cannot be made to fit on the disc."},
        {"requantiser fails",
         {{"title0_01_00.vob.m2v", 4 * G}, {"title0_01_00.vob.ac3", 600000000}},
         true,
         0,
         {"1.1|3|4000000000|T/title0_01_00.vob_temp.m2v|T/title0_01_00.vob.m2v"},
         "run in : GenerateTitlesCompress -- dvdcompress error"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRun run;
        if (c.toolFails)
            run.tools.Write("dvdcompress", "for a in \"$@\"; do printf '%s|' \"$a\" >> \"$0.runs\"; done; "
                                           "echo >> \"$0.runs\"; exit 3");
        for (File const& file : c.files)
            Sparse(run.work + "/" + file.name, file.bytes);
        testing::internal::CaptureStderr();
        EXPECT_EQ(run.project.GenerateTitlesCompress(), c.result);
        std::string const errors = testing::internal::GetCapturedStderr();
        Strings expected;
        for (std::string runArgs : c.runs) {
            for (size_t at = runArgs.find("|T/"); at != std::string::npos; at = runArgs.find("|T/", at + 1))
                runArgs.replace(at + 1, 1, run.work);
            expected.push_back(runArgs);
        }
        EXPECT_EQ(run.Runs("dvdcompress"), expected);
        if (*c.error) {
            EXPECT_TRUE(HasLine(errors, c.error)) << errors;
        }
        if (c.result == 1) {
            Strings names;
            for (File const& file : c.files)
                names.push_back(file.name);
            std::sort(names.begin(), names.end());
            EXPECT_EQ(Names(run.work), names); // the "_temp.m2v" files are gone
        }
    }
}
