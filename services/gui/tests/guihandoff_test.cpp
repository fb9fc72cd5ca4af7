// The hand-off from threads to a window, in a console application: the test's own thread is the
// GUI thread and runs the queued calls whenever it pumps the queue.
#include "GuiHandOff.h"

#include "CusterEvent.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/thread.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace
{

struct WxEnvironment : ::testing::Environment {
    void SetUp() override { ASSERT_TRUE(wxInitialize()); }
    void TearDown() override { wxUninitialize(); }
};
::testing::Environment* const g_wx = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

// Runs the GUI thread's queue until done holds; false after the limit.
bool PumpUntil(std::function<bool()> const& done, std::chrono::seconds limit = std::chrono::seconds(10))
{
    auto const end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        std::this_thread::yield();
    }
    return true;
}

void Pump()
{
    wxAppConsole::GetInstance()->ProcessPendingEvents();
}

bool Ready(std::future<std::optional<int>> const& answer)
{
    return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

TEST(GuiHandOff, PostsRunOnTheGuiThreadInOrderWithTheWindowsEvents)
{
    wxEvtHandler window;
    CGuiHandOff const handOff(&window);
    std::vector<int> seen; // GUI thread only
    bool offThread = false;
    window.Bind(wxEVT_COMMAND_CUSTEREVENT, [&](wxCommandEvent& event) { seen.push_back(event.GetInt()); });
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) {
            if (i % 10 == 0) {
                vesk_PostCusterEvent(&window, 1, i);
                continue;
            }
            handOff.Post([&, i] {
                offThread = offThread || !wxThread::IsMain();
                seen.push_back(i);
            });
        }
    });
    ASSERT_TRUE(PumpUntil([&] { return seen.size() == 100; }));
    poster.join();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(i, seen[i]);
    EXPECT_FALSE(offThread);
}

TEST(GuiHandOff, PostsAreDroppedOnceTheWindowClosedItsHandOff)
{
    auto window = std::make_unique<wxEvtHandler>();
    CGuiHandOff const handOff(window.get());
    int runs = 0;
    std::thread([&] { handOff.Post([&] { ++runs; }); }).join();
    EXPECT_TRUE(handOff.IsOpen());
    handOff.Close(); // before the queued call runs
    EXPECT_FALSE(handOff.IsOpen());
    Pump();
    EXPECT_EQ(0, runs);

    // A thread's copy outlives the window: its posts touch nothing.
    window.reset();
    std::thread([copy = handOff, &runs] { copy.Post([&] { ++runs; }); }).join();
    Pump();
    EXPECT_EQ(0, runs);

    CGuiHandOff const none(nullptr); // closed from the start
    none.Post([&] { ++runs; });
    EXPECT_EQ(std::nullopt, none.Ask([] {}));
    EXPECT_EQ(0, runs);
}

// A question from a thread, delivered as a posted call; `gui` is what the GUI thread does once the
// call runs.
TEST(GuiHandOff, QuestionGetsTheAnswerOrNothingAfterAStop)
{
    struct Case {
        char const* what;
        bool stopFirst;
        std::function<void(CGuiHandOff const&)> gui;
        std::optional<int> expected;
    } const cases[] = {
        {"answered", false,
         [](CGuiHandOff const& h) {
             EXPECT_TRUE(h.Asking());
             EXPECT_TRUE(h.Answer(7));
             EXPECT_FALSE(h.Answer(8)); // one answer per question
             EXPECT_FALSE(h.Asking());
         },
         7},
        {"stopped while the GUI thread shows it", false,
         [](CGuiHandOff const& h) {
             h.Stop(); // as a stop from inside the question's modal loop
             EXPECT_FALSE(h.Asking());
             EXPECT_FALSE(h.Answer(7));
         },
         std::nullopt},
        {"answered, then stopped", false,
         [](CGuiHandOff const& h) {
             h.Answer(3);
             h.Stop();
         },
         3},
        {"stopped before it was asked", true, [](CGuiHandOff const&) { ADD_FAILURE() << "delivered"; },
         std::nullopt},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        wxEvtHandler window;
        CGuiHandOff const handOff(&window);
        if (c.stopFirst) handOff.Stop();
        auto answer = std::async(std::launch::async,
                                 [&] { return handOff.Ask([&] { handOff.Post([&] { c.gui(handOff); }); }); });
        bool const ended = PumpUntil([&] { return Ready(answer); });
        if (!ended) handOff.Stop(); // frees the asker, so that the failure does not hang
        ASSERT_TRUE(ended);
        EXPECT_EQ(c.expected, answer.get());
        handOff.Stop();
        EXPECT_EQ(std::nullopt, handOff.Ask([] { ADD_FAILURE() << "delivered after the stop"; }));
    }
}

// The window closes while the question's call still waits in its queue: the call is dropped and
// the asker is freed, no deadlock.
TEST(GuiHandOff, CloseFreesAQuestionNobodyWillAnswer)
{
    wxEvtHandler window;
    CGuiHandOff const handOff(&window);
    std::promise<void> delivered;
    bool shown = false;
    auto answer = std::async(std::launch::async, [&] {
        return handOff.Ask([&] {
            handOff.Post([&] { shown = true; });
            delivered.set_value();
        });
    });
    ASSERT_EQ(std::future_status::ready, delivered.get_future().wait_for(std::chrono::seconds(10)));
    handOff.Close(); // the queue was not run: the question's call still waits there
    bool const freed = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!freed) handOff.Stop();
    ASSERT_TRUE(freed);
    EXPECT_EQ(std::nullopt, answer.get());
    Pump();
    EXPECT_FALSE(shown);
}

// Two threads ask at once: the second waits for the first, each gets its own answer.
TEST(GuiHandOff, QuestionsOfTwoThreadsAreAnsweredInTurn)
{
    wxEvtHandler window;
    CGuiHandOff const handOff(&window);
    auto ask = [&](int id) {
        return std::async(std::launch::async, [&, id] {
            return handOff.Ask([&, id] { handOff.Post([&, id] { EXPECT_TRUE(handOff.Answer(id)); }); });
        });
    };
    auto first = ask(1);
    auto second = ask(2);
    bool const ended = PumpUntil([&] { return Ready(first) && Ready(second); });
    if (!ended) handOff.Stop();
    ASSERT_TRUE(ended);
    EXPECT_EQ(1, first.get());
    EXPECT_EQ(2, second.get());
}
