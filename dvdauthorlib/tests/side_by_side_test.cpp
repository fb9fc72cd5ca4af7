// Titles converted side by side over fake tools: the sink sees them in title order whatever order
// they end in, a failed title is given up as in a run of one title at a time, and an abort ends
// every running converter.
#include "dvdAuthorXml.h"
#include "dvdSimpleProject.h"

#include "run_fixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace run_test;
using Strings = std::vector<std::string>;

namespace
{

constexpr auto kAbortLimit = std::chrono::seconds(60);

// Appends the run's arguments as one line of ctt.runs, as the fixture's tools do.
constexpr char const* kLogRun =
    "for a in \"$@\"; do printf '%s|' \"$a\" >> \"$0.runs\"; done; echo >> \"$0.runs\"\n";

// A pipe the fake tools write lines into. Held open for reading and writing, so that neither a
// writer nor the reader ever waits for the other to open it, and the reader never sees its end.
class Signals
{
  public:
    explicit Signals(std::string path) : m_path(std::move(path))
    {
        ::mkfifo(m_path.c_str(), 0600);
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~Signals()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    std::string const& Path() const { return m_path; }
    // Blocks until the next line; without its line end.
    std::string ReadLine()
    {
        std::string line;
        char c = 0;
        while (::read(m_fd, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

  private:
    std::string m_path;
    int m_fd = -1;
};

// The sub-task texts and questions of the conversion step, in the order the sink got them.
Strings TitleMessages(RecordingSink const& sink)
{
    Strings messages;
    for (std::string const& call : sink.Calls())
        if (call.starts_with("sub:Converting") || call.starts_with("yesno:") || call.starts_with("retry:"))
            messages.push_back(call);
    return messages;
}

xmlnode_t* RunTitles(FakeRun& run)
{
    run.project.m_sink = &run.sink;
    run.project.ResetProgress();
    testing::internal::CaptureStderr();
    xmlnode_t* titles = run.project.GenerateTitles();
    testing::internal::GetCapturedStderr();
    return titles;
}

} // namespace

// The first title ends last: it waits until every later title's converter has ended (the failing
// ones too). Yet the sink sees "title N of M" rise and each question after its own title's text,
// and the work folder and the title list are what a run of one title at a time leaves.
TEST(SideBySide, TitlesReportInTitleOrder)
{
    Strings const goOnTwice = {"sub:Converting title 1 of 5", "sub:Converting title 2 of 5", "yesno:@1",
                               "sub:Converting title 3 of 5", "sub:Converting title 4 of 5", "yesno:@2",
                               "sub:Converting title 5 of 5"};
    struct Case {
        char const* name;
        int sideBySide;
        std::deque<int> answers; // to "go on without it?"
        bool succeeds;
        Strings messages; // @1 and @2 for the two failing sources
        Strings vobs;     // left in the work folder
    } const cases[] = {
        {"one at a time, go on twice",
         1,
         {3, 3},
         true,
         goOnTwice,
         {"title0_01_00.vob", "title0_03_00.vob", "title0_05_00.vob"}},
        {"side by side, go on twice",
         4,
         {3, 3},
         true,
         goOnTwice,
         {"title0_01_00.vob", "title0_03_00.vob", "title0_05_00.vob"}},
        {"side by side, stop at the first failure",
         4,
         {4},
         false,
         {"sub:Converting title 1 of 5", "sub:Converting title 2 of 5", "yesno:@1"},
         {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRun run;
        run.project.m_sideBySide = c.sideBySide;
        Signals ended(run.tools.Root() + "/ended");
        // Side by side the first title waits for the four after it.
        int const waits = c.sideBySide > 1 ? 4 : 0;
        run.tools.Write("ctt", std::string(kLogRun) + "case \"$3\" in *first*) exec 3<>'" + ended.Path() +
                                   "'; n=0; while [ $n -lt " + std::to_string(waits) +
                                   " ]; do read x <&3; n=$((n + 1)); done;; esac\n"
                                   "for a in \"$@\"; do case \"$a\" in *.m2v|*.ac3) printf data > \"$a\";; "
                                   "esac; done\n"
                                   "case \"$3\" in *first*) ;; *) echo x > '" +
                                   ended.Path() +
                                   "';; esac\n"
                                   "case \"$3\" in *bad*) exit 3;; esac\n");
        for (char const* name : {"first.avi", "bad1.avi", "c.avi", "bad2.avi", "e.avi"})
            run.Add({name});
        run.sink.yesNoAnswers = c.answers;

        xmlnode_t* titles = RunTitles(run);
        EXPECT_EQ(titles != nullptr, c.succeeds);
        if (titles) xmlnode_free(titles);

        Strings expected;
        for (std::string message : c.messages) {
            for (char const* failing : {"@1", "@2"}) {
                if (auto at = message.find(failing); at != std::string::npos)
                    message.replace(at, 2,
                                    "This title could not be converted:\\n" +
                                        run.SourcePath(failing[1] == '1' ? "bad1.avi" : "bad2.avi") +
                                        "\\nGo on without it?");
            }
            expected.push_back(message);
        }
        EXPECT_EQ(TitleMessages(run.sink), expected);
        if (!c.succeeds) continue;
        EXPECT_EQ(Names(run.work), c.vobs);
        ASSERT_EQ(run.project.m_titles.size(), 3u);
        EXPECT_STREQ(run.project.m_titles[2]->filePath.c_str(), run.SourcePath("e.avi").c_str());
    }
}

// A missing source holds back the titles after it until its question is answered: a retry that
// finds the file converts it in its place.
TEST(SideBySide, MissingSourceIsAskedInItsPlace)
{
    FakeRun run;
    run.project.m_sideBySide = 4;
    run.Add({"a.avi"});
    run.Add({"b.avi", 10, true, false});
    run.Add({"c.avi"});
    run.sink.retryAnswers = {1};
    std::string const missing = run.SourcePath("b.avi");
    run.sink.onQuestion = [&](std::string const&) {
        // Nothing after the missing title has started.
        EXPECT_EQ(run.Runs("ctt").size(), 1u);
        FILE* file = fopen(missing.c_str(), "w");
        if (file) fclose(file);
    };
    xmlnode_t* titles = RunTitles(run);
    ASSERT_NE(titles, nullptr);
    xmlnode_free(titles);
    EXPECT_EQ(TitleMessages(run.sink),
              (Strings{"sub:Converting title 1 of 3", "sub:Converting title 2 of 3",
                       "retry:The source file cannot be found:\\n" + missing, "sub:Converting title 3 of 3"}));
    EXPECT_EQ(Names(run.work), (Strings{"title0_01_00.vob", "title0_02_00.vob", "title0_03_00.vob"}));
}

// An abort while four converters run ends all four at once.
TEST(SideBySide, AbortEndsEveryRunningConverter)
{
    FakeRun run;
    run.project.m_sideBySide = 4;
    Signals started(run.tools.Root() + "/started");
    run.tools.Write("ctt", "echo $$ > '" + started.Path() + "'\nexec sleep 300\n");
    for (char const* name : {"a.avi", "b.avi", "c.avi", "d.avi", "e.avi"})
        run.Add({name});
    auto result = std::async(std::launch::async, [&run] { return run.project.Generate(&run.sink, nullptr); });
    std::set<pid_t> tools;
    while (tools.size() < 4)
        tools.insert(static_cast<pid_t>(std::stol(started.ReadLine())));
    run.project.Abort();
    ASSERT_EQ(result.wait_for(kAbortLimit), std::future_status::ready);
    EXPECT_EQ(result.get(), -18);
    for (pid_t tool : tools)
        EXPECT_TRUE(::kill(tool, 0) == -1 && errno == ESRCH) << tool;
    EXPECT_TRUE(run.sink.Questions().empty());
    EXPECT_EQ(Names(run.work), Strings{});
}

// A title the converter cuts into segments of its own runs alone.
TEST(SideBySide, LongTitleRunsAlone)
{
    FakeRun run;
    run.project.m_sideBySide = 4;
    Signals started(run.tools.Root() + "/started");
    // Each converter says when it starts and when it ends.
    run.tools.Write("ctt", "echo \"start $3\" > '" + started.Path() +
                               "'\nfor a in \"$@\"; do case \"$a\" in *.m2v|*.ac3) printf data > \"$a\";; "
                               "esac; done\necho \"end $3\" > '" +
                               started.Path() + "'\n");
    run.Add({"a.avi", 5});
    run.Add({"b.avi", 5});
    run.Add({"long.avi", 21});
    run.Add({"d.avi", 5});
    xmlnode_t* titles = RunTitles(run);
    ASSERT_NE(titles, nullptr);
    xmlnode_free(titles);
    Strings events;
    for (int i = 0; i < 8; ++i)
        events.push_back(started.ReadLine());
    std::string const longTitle = run.SourcePath("long.avi");
    auto at = [&events](std::string const& event) {
        return std::find(events.begin(), events.end(), event) - events.begin();
    };
    // Everything before it has ended when it starts, and nothing starts until it has ended.
    EXPECT_GT(at("start " + longTitle), at("end " + run.SourcePath("a.avi")));
    EXPECT_GT(at("start " + longTitle), at("end " + run.SourcePath("b.avi")));
    EXPECT_EQ(at("end " + longTitle), at("start " + longTitle) + 1);
    EXPECT_GT(at("start " + run.SourcePath("d.avi")), at("end " + longTitle));
}
