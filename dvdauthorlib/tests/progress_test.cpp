// Progress bookkeeping through a recording sink, the relay of the tools' percentages, and the
// weights of the burn share.
#include "ToolWrappers.h"
#include "dvdSimpleProject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Feeds fixed percentages into dvdSimpleProject and checks the positions it stores and the calls
// its sink gets. A task weighs a share of the overall bar, and its subtasks weigh shares of the
// task bar. A tool's percentage enters through CGenProgress::progress, becomes the task position
// c, and c gives the total T = finished weights + task weight x c / 100, with fractions dropped.
// The sink logs progress calls as text in the order they arrive, so a test can check order as well
// as values.
class RecordingSink : public IdvdGenerateSink
{
  public:
    std::vector<std::string> calls;

    // The text must not be null here, since it is appended to a std::string; the test that passes
    // null labels runs without a sink.
    void SetTaskInfo(char const* text) override { calls.push_back(std::string("task ") + text); }
    void SetTotalPos(int percent) override { calls.push_back("total " + std::to_string(percent)); }
    void SetCurrentTaskInfo(char const* text) override { calls.push_back(std::string("sub ") + text); }
    void SetCurrentPos(int percent) override { calls.push_back("current " + std::to_string(percent)); }
    // Questions get a refusing answer and leave no entry in the log.
    int ShowMsgBoxYesNo(char const*) override { return kAnswerNo; }
    int ShowMsgBoxRetryIgnoreCancel(char const*) override { return kAnswerCancel; }

    // Hands over the log and leaves it empty, so the next expectation sees only the calls made
    // since this one.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

using Calls = std::vector<std::string>;

} // namespace

TEST(Progress, SetBurnPercent)
{
    // What the burn leaves is split 20 : 5 : 45 between authoring, menus and conversion, each
    // rounded down. Burn 50 leaves 50: 50 x 20 / 70 = 14, 50 x 5 / 70 = 3, 50 x 45 / 70 = 32,
    // which add up to 49, not 50. Shares outside 0 to 100 count as the nearest limit, so -10 gives
    // the row of 0 and 130 that of 100.
    struct {
        int burn, author, menus, convert;
    } const cases[] = {
        {30, 20, 5, 45}, {0, 28, 7, 64}, {100, 0, 0, 0}, {50, 14, 3, 32}, {-10, 28, 7, 64}, {130, 0, 0, 0},
    };
    for (auto const& c : cases) {
        dvdSimpleProject project;
        project.SetBurnPercent(c.burn);
        EXPECT_EQ(project.m_authorWeight, c.author) << c.burn;
        EXPECT_EQ(project.m_menuWeight, c.menus) << c.burn;
        EXPECT_EQ(project.m_convertWeight, c.convert) << c.burn;
    }
}

// The converter codes a title again from its start: the task bar shows that pass from the title's
// start, while the overall bar keeps what it showed.
TEST(Progress, ATitleCodedAgainShowsThePassUnderWay)
{
    RecordingSink sink;
    dvdSimpleProject project;
    project.m_sink = &sink;
    project.ResetProgress();
    project.newTask(50, 0, "Converting");
    project.newSubTask(50, "Title 1 of 2");
    project.newSubTask(50, "Title 2 of 2");
    CGenProgress relay(0, 100, &project);
    CGenProgress::progress(100, &relay); // the first pass at its end
    sink.take();
    CGenProgress::progress(0, &relay); // a pass again
    CGenProgress::progress(40, &relay);
    // The second title starts at 50, so 40 % of it is 50 + 50 x 40 / 100 = 70. The total would be
    // 25 and then 35, below the 50 already shown, so no total call is made.
    EXPECT_EQ(sink.take(), (Calls{"current 50", "current 70"}));
    EXPECT_EQ(project.m_totalPos, 50);
}

TEST(Progress, ConversionOfTwoTitles)
{
    RecordingSink sink;
    dvdSimpleProject project;
    project.m_sink = &sink;
    project.ResetProgress();

    project.newTask(45, 0, "Converting");
    EXPECT_EQ(sink.take(), (Calls{"task Converting", "total 0", "current 0"}));

    // Titles of 60 and 30 seconds weigh 60 x 100 / 90 and 30 x 100 / 90.
    project.newSubTask(66, "Title 1 of 2");
    EXPECT_EQ(sink.take(), (Calls{"sub Title 1 of 2", "total 0", "current 0"}));

    CGenProgress relay(0, 100, &project);
    CGenProgress::progress(50, &relay);
    // c = 66 x 50 / 100 = 33, and T = 45 x 33 / 100 = 14.85, cut to 14.
    EXPECT_EQ(project.m_taskPos, 33);
    EXPECT_EQ(project.m_totalPos, 14);
    EXPECT_EQ(sink.take(), (Calls{"total 14", "current 33"}));
    CGenProgress::progress(50, &relay); // the same value again: dropped
    EXPECT_TRUE(sink.take().empty());
    CGenProgress::progress(51, &relay); // c 33 again, T unchanged: only the task bar
    EXPECT_EQ(sink.take(), (Calls{"current 33"}));

    project.newSubTask(33, "Title 2 of 2");
    EXPECT_EQ(project.m_taskPos, 66);
    // The second title starts where the first one's weight ends, at 66, even though the relay last
    // reported 51 %: T = 45 x 66 / 100 = 29.
    EXPECT_EQ(project.m_totalPos, 29);
    EXPECT_EQ(sink.take(), (Calls{"sub Title 2 of 2", "total 29", "current 66"}));

    // The rounded weights 66 and 33 reach only 99, so the task is set to 100 directly to fill its
    // bar.
    project.taskProgress(100);
    EXPECT_EQ(project.m_totalPos, 45);
    EXPECT_EQ(sink.take(), (Calls{"total 45", "current 100"}));

    // The next task counts the finished one whole.
    project.newTask(5, 0, "Menus");
    EXPECT_EQ(project.m_doneWeight, 45);
    EXPECT_EQ(sink.take(), (Calls{"task Menus", "total 45", "current 0"}));
}

TEST(Progress, RelayBaseAndScale)
{
    RecordingSink sink;
    dvdSimpleProject project;
    project.m_sink = &sink;
    project.newTask(100, 0, "x");
    project.newSubTask(100, "y");
    sink.take();

    CGenProgress page(0, 80, &project); // a menu page's tools fill 80 % of it
    CGenProgress::progress(50, &page);
    EXPECT_EQ(page.last, 40);
    EXPECT_EQ(project.m_taskPos, 40);

    // The second argument is a scale, not an end position: 60 + 37 x 100 / 100 = 97. The caller
    // has to choose a scale that fits the room left above the base.
    CGenProgress range(60, 100, &project); // second clip range after 60 % of the title
    CGenProgress::progress(37, &range);
    EXPECT_EQ(range.last, 97);
    EXPECT_EQ(project.m_taskPos, 97);

    CGenProgress::progress(10, nullptr); // no context: nothing
    // A relay without a project ignores the value altogether; even its last stays 0.
    CGenProgress orphan;
    CGenProgress::progress(10, &orphan);
    EXPECT_EQ(orphan.last, 0);
}

TEST(Progress, TotalNeverFallsExceptByTaskProgress)
{
    dvdSimpleProject project;
    project.newTask(45, 0, "conv");
    project.newSubTask(50, "a");
    project.subProgress(100); // c 50, T 22
    EXPECT_EQ(project.m_totalPos, 22);
    project.taskProgress(10);
    EXPECT_EQ(project.m_totalPos, 4); // may lower
    project.subProgress(0);
    EXPECT_EQ(project.m_totalPos, 4);
    // The cap applies to the task position, not to the percentage: 200 % of a subtask weighing 50
    // reaches 100, where a percentage cut to 100 would have stopped short of it.
    project.subProgress(200); // capped at 100 %
    EXPECT_EQ(project.m_taskPos, 100);
    EXPECT_EQ(project.m_totalPos, 45);
    project.subProgress(0);
    EXPECT_EQ(project.m_totalPos, 45); // never below its previous value
    // GetTotalPos is no plain getter: it recomputes the total, stores it and may lower it. The
    // checks above therefore read m_totalPos directly.
    EXPECT_EQ(project.GetTotalPos(), 0);
    EXPECT_EQ(project.m_totalPos, 0); // recomputed from c = 0
}

TEST(Progress, TotalIsCappedAt100)
{
    dvdSimpleProject project;
    project.newTask(90, 0, "a");
    project.newTask(90, 0, "b");
    EXPECT_EQ(project.m_totalPos, 90);
    project.taskProgress(50);
    // 90 finished + 90 x 50 / 100 = 135, shown as 100.
    EXPECT_EQ(project.m_totalPos, 100);
    project.newTask(10, 0, "c");
    EXPECT_EQ(project.m_totalPos, 100);
}

TEST(Progress, WholeRunTotals)
{
    // The totals are the sums of the three rounded weights, 45 + 5 + 20 = 70 and 64 + 7 + 28 = 99;
    // the remainder of the bar is left to the burn.
    struct {
        int burn, total;
    } const cases[] = {{30, 70}, {0, 99}, {100, 0}};
    for (auto const& c : cases) {
        RecordingSink sink;
        dvdSimpleProject project;
        project.SetBurnPercent(c.burn);
        project.m_sink = &sink;
        project.ResetProgress();
        project.newTask(project.m_convertWeight, 0, "convert");
        project.newSubTask(100, "title");
        project.taskProgress(100);
        project.newTask(project.m_menuWeight, 0, "menus");
        project.newSubTask(100, "page");
        project.taskProgress(100);
        project.newTask(project.m_authorWeight, 0, "author");
        project.newSubTask(100, "author");
        sink.take();
        // No further task follows to count the last one as finished, so this call brings both bars
        // to their end.
        project.allTaskEnd();
        EXPECT_EQ(project.m_totalPos, c.total) << c.burn;
        EXPECT_EQ(sink.take(), (Calls{"total " + std::to_string(c.total), "current 100"})) << c.burn;
    }
}

TEST(Progress, NoSinkNoCalls)
{
    dvdSimpleProject project;
    project.newTask(45, 0, nullptr);
    project.newSubTask(50, nullptr);
    project.subProgress(50);
    project.taskProgress(50);
    project.allTaskEnd();
    // The only task weighs 45, yet the end shows 70, the total of a burn share of 30. allTaskEnd
    // thus does not add up the tasks that were run.
    EXPECT_EQ(project.m_totalPos, 70);
}

TEST(Progress, AbortFlag)
{
    dvdSimpleProject project;
    EXPECT_FALSE(project.IsAborted());
    project.Abort();
    EXPECT_TRUE(project.IsAborted());
    EXPECT_EQ(project.m_abort.load(), 1);
}

TEST(Progress, ForwardingSink)
{
    // Target does not derive from the sink interface; the template forwards to members of the same
    // names. The answers 3 and 1 differ, so a mixed-up forward would show.
    struct Target {
        std::vector<std::string> seen;
        void SetTaskInfo(char const* t) { seen.push_back(t); }
        void SetTotalPos(int p) { seen.push_back(std::to_string(p)); }
        void SetCurrentTaskInfo(char const* t) { seen.push_back(t); }
        void SetCurrentPos(int p) { seen.push_back(std::to_string(p)); }
        int ShowMsgBoxYesNo(char const*) { return 3; }
        int ShowMsgBoxRetryIgnoreCancel(char const*) { return 1; }
    } target;
    tSimpleGeSink<Target> sink(&target);
    // Calls go through the base pointer, as the project makes them, so the virtual overrides are
    // what is tested.
    IdvdGenerateSink* generic = &sink;
    generic->SetTaskInfo("a");
    generic->SetTotalPos(1);
    generic->SetCurrentTaskInfo("b");
    generic->SetCurrentPos(2);
    EXPECT_EQ(generic->ShowMsgBoxYesNo("q"), 3);
    EXPECT_EQ(generic->ShowMsgBoxRetryIgnoreCancel("q"), 1);
    EXPECT_EQ(target.seen, (std::vector<std::string>{"a", "1", "b", "2"}));
}

TEST(Progress, RelayIsTheWrappersCallback)
{
    dvdSimpleProject project;
    CGenProgress relay(0, 100, &project);
    // Compiles only while the relay's static function keeps the signature the tool wrappers
    // expect.
    dvdProgressFunc callback = &CGenProgress::progress;
    project.newTask(100, 0, "author");
    project.newSubTask(100, "author");
    callback(42, &relay);
    EXPECT_EQ(project.m_taskPos, 42);

    // Wrappers of a run belong to the project, which deletes them (never started ones too).
    project.AddHelper(new VobMplex(callback, &relay));
    project.AddHelper(new dvdAuthor(callback, &relay, 0));
    // The relay is declared after the project and so is destroyed before it; clearing here deletes
    // the wrappers while the relay they were given still exists.
    project.clearHelper();
}
