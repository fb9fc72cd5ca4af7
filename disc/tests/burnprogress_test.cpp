// The burn progress estimate, driven through its channel with a fake clock: each case is a list
// of steps at given seconds (an information message, a progress message, or a read of the
// estimate with the figure expected).
#include "BurnProgress.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using namespace discproto;

// Decimal, not 2^30.
constexpr std::uint64_t kGB = 1000000000ULL;

// One line of a case's script. What a and b mean depends on op, and expect matters just for 'r'.
struct Step {
    std::uint64_t at; // seconds on the fake clock
    char op;          // 'i' information of type a, 'p' progress (a total, b done), 'r' read, expect
    std::uint64_t a = 0, b = 0;
    int expect = 0;
};

// A job and the steps played against it, in order. The name also becomes the test's name.
struct Case {
    std::string name;
    ROZUDERPRGCTX context;
    std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Failures then print the name instead of raw bytes.
void PrintTo(Case const& c, std::ostream* os)
{
    *os << c.name;
}

// Sets the four fields the cases vary and leaves the others, such as mode, at their defaults.
ROZUDERPRGCTX Job(std::uint32_t kind, std::uint32_t media, std::uint64_t freeBytes, std::uint64_t bytes)
{
    ROZUDERPRGCTX c;
    c.destinationKind = kind;
    c.media = media;
    c.freeBytes = freeBytes;
    c.bytesToBurn = bytes;
    return c;
}

Step Info(std::uint64_t at, std::uint32_t type)
{
    return {at, 'i', type};
}
Step Prog(std::uint64_t at, std::uint64_t total, std::uint64_t done)
{
    return {at, 'p', total, done};
}
// The two zeros fill a and b, which a read does not use, to reach expect.
Step Read(std::uint64_t at, int expect)
{
    return {at, 'r', 0, 0, expect};
}

// On DVD-RW preparing takes 45 seconds a percent and stops at 2. In the two-file case the second
// file's 0.5 GB is added to the first's 1 GB: 1.5 of 4 GB of the 98 percent that a fully written
// DVD+R reaches is 36.75, read as 36. In the dual-layer case closing climbs from 54 to 99 in 490
// seconds, from 600 to 1090; halfway, at 845, 22.5 of the 45 percent are added and 76 is read.
std::vector<Case> Cases()
{
    // Image jobs stay at 0 until progress arrives, however late the read, and then follow the
    // bytes: 1000 of 2000 gives 50, and the closing message does not move it. 5000 bytes of a 1000
    // byte job stop at 99. Names may hold just letters, digits and underscores, and must differ.
    return {
        {"DvdRwPreparesNinetySecondsForTwoPercent",
         Job(kDestinationDisc, kMediaDvdRW, kSingleLayerBytes, 4 * kGB),
         {Read(0, 0), Read(44, 0), Read(45, 1), Read(89, 1), Read(90, 2), Read(200, 2), Prog(201, 4 * kGB, 0),
          Read(202, 1)}}, // the first progress replaces the stored percent
        {"BurnBeginsEndsPreparingAtOnce",
         Job(kDestinationDisc, kMediaDvdRW, kSingleLayerBytes, 4 * kGB),
         {Read(10, 0), Info(11, kInfoBurnBegins), Read(12, 2), Read(100, 2)}},
        {"SecondFileAddsToTheFirst",
         Job(kDestinationDisc, kMediaDvdPlusR, kSingleLayerBytes, 4 * kGB),
         {Info(1, kInfoBurnBegins), Info(2, kInfoSourceFile), Prog(3, 1 * kGB, 1 * kGB), Read(4, 24),
          Info(5, kInfoSourceFile), Prog(6, 3 * kGB, 500000000), Read(7, 36)}},
        {"DualLayerClosingTimeComesFromTheJobSoFar",
         Job(kDestinationDisc, kMediaDvdPlusRDL, kDualLayerBytes, 4250000000ULL),
         {Info(1, kInfoBurnBegins), Info(2, kInfoSourceFile), Prog(500, 4250000000ULL, 4250000000ULL),
          Read(501, 54), Info(600, kInfoCloseBegins), Read(600, 54), Read(845, 76), Read(1089, 98),
          Read(1090, 99), Read(5000, 99)}},
        {"ProgressBeforeAnyByteGivesOne",
         Job(kDestinationImage, 0, 0, 1000),
         {Read(0, 0), Prog(1, 1000, 0), Read(2, 1)}},
        {"MoreBytesThanTheJobGiveNinetyNine",
         Job(kDestinationImage, 0, 0, 1000),
         {Prog(1, 5000, 5000), Read(2, 99)}},
        {"InformationDuringPreparingOrClosingKeepsThePhase",
         Job(kDestinationDisc, kMediaDvdPlusR, kSingleLayerBytes, 1000),
         {Info(1, kInfoSourceFile), Info(2, 1234), Read(15, 0), Read(30, 1), Prog(31, 1000, 1000),
          Read(32, 98), Info(40, kInfoCloseBegins), Info(41, kInfoSourceFile), Read(45, 98), Read(50, 99)}},
        {"ImageJobNeverPrepares",
         Job(kDestinationImage, 0, 0, 2000),
         {Read(100, 0), Prog(101, 2000, 1000), Read(102, 50), Info(103, kInfoCloseBegins), Read(500, 50)}},
        // Zero guards: none of these may divide by zero or wrap.
        {"ZeroByteJobKeepsTheStoredPercent",
         Job(kDestinationImage, 0, 0, 0),
         {Prog(1, 0, 0), Read(2, 0), Prog(3, 10, 10), Read(4, 0)}},
        {"DualLayerWithoutFreeBytesHasNoClosingShare",
         Job(kDestinationDisc, kMediaDvdRDL, 0, 4 * kGB),
         {Info(1, kInfoBurnBegins), Prog(2, 4 * kGB, 2 * kGB), Read(3, 49), Info(9, kInfoCloseBegins),
          Read(100, 49)}},
        {"DualLayerFullerThanTheJobHasNoClosingShare",
         Job(kDestinationDisc, kMediaDvdPlusRDL, 4 * kGB, 5 * kGB),
         {Info(1, kInfoBurnBegins), Prog(2, 5 * kGB, 5 * kGB), Read(3, 99), Info(9, kInfoCloseBegins),
          Read(100, 99)}},
    };
}

class BurnProgressTable : public ::testing::TestWithParam<Case>
{
  protected:
    void SetUp() override
    {
        // The clock is static and shared by the process. The lambda reads m_now at each call, so a
        // test moves time by assigning to it.
        CProgressMgr::SetClock([this] { return m_now; });
    }
    // The lambda holds this fixture's address, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override { CProgressMgr::SetClock(nullptr); }
    std::uint64_t m_now = 0;
};

} // namespace

TEST_P(BurnProgressTable, FollowsTheSteps)
{
    Case const& c = GetParam();
    // One block serves the whole case, so a value written by one step stays there until a later
    // step overwrites it.
    auto shared = std::make_unique<ROZUDERSHRMEM>();
    m_now = 0;
    ROZUDERPRGCHANNEL* channel = ROZUderProgressOpen(&c.context);
    ASSERT_NE(nullptr, channel);
    for (Step const& s : c.steps) {
        // Time moves before the call, so the channel handles the step at the step's own second.
        m_now = s.at;
        // Adding a char to a std::string appends the letter itself, so a failure reads like "step
        // at 45 r".
        SCOPED_TRACE("step at " + std::to_string(s.at) + " " + s.op);
        if (s.op == 'i') {
            // The message goes into the shared block first and the channel is called afterwards,
            // since the call takes its data from there.
            Put32(shared.get(), kOffInfoType, static_cast<std::uint32_t>(s.a));
            EXPECT_EQ(0, ROZUderProgressOnInfo(channel, shared.get()));
        } else if (s.op == 'p') {
            Put64(shared.get(), kOffObjectTotal, s.a);
            // Done counts the bytes of the current file, not of the job; the two-file case relies
            // on this.
            Put64(shared.get(), kOffObjectDone, s.b);
            EXPECT_EQ(0, ROZUderProgressOnProg(channel, shared.get()));
        } else {
            // Starts at -1 so that a read which leaves it unwritten cannot pass for an expected 0.
            int percent = -1;
            EXPECT_EQ(0, ROZUderProgressGetCurProgress(channel, &percent));
            EXPECT_EQ(s.expect, percent);
        }
    }
    EXPECT_EQ(0, ROZUderProgressClose(channel));
}

// The generator takes the name from the case, so the test list shows it instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Cases, BurnProgressTable, ::testing::ValuesIn(Cases()),
                         [](auto const& info) { return info.param.name; });

// A refused open returns null, while the other calls answer -1 for a null argument.
TEST(BurnProgress, BadArgumentsAreRefused)
{
    EXPECT_EQ(nullptr, ROZUderProgressOpen(nullptr));
    ROZUDERPRGCTX copy;
    copy.mode = 0; // a copy job: nothing opens one
    EXPECT_EQ(nullptr, ROZUderProgressOpen(&copy));
    auto shared = std::make_unique<ROZUDERSHRMEM>();
    int percent = 0;
    EXPECT_EQ(-1, ROZUderProgressOnInfo(nullptr, shared.get()));
    EXPECT_EQ(-1, ROZUderProgressOnProg(nullptr, shared.get()));
    EXPECT_EQ(-1, ROZUderProgressGetCurProgress(nullptr, &percent));
    EXPECT_EQ(-1, ROZUderProgressClose(nullptr));
    // A default context describes a job that can be opened, so the next two refusals come from the
    // null second argument and not from the channel.
    ROZUDERPRGCTX job;
    ROZUDERPRGCHANNEL* channel = ROZUderProgressOpen(&job);
    EXPECT_EQ(-1, ROZUderProgressOnInfo(channel, nullptr));
    EXPECT_EQ(-1, ROZUderProgressGetCurProgress(channel, nullptr));
    ROZUderProgressClose(channel);
}
