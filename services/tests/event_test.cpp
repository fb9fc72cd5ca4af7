/*
 * Checks that a custom event keeps its id, number and text when it is cloned, posted from another
 * thread, or routed by a static event table. In the threaded test a worker posts to a Receiver
 * while the main thread runs the event loop, and the handler stores what arrives and ends the
 * loop. The stored values are read only after the loop has returned, so they need no lock.
 */
#include "CusterEvent.h"

#include <gtest/gtest.h>

#include <wx/evtloop.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int kEventCount = 1000;
// Must differ from the id the worker posts, or the first event would end the loop.
constexpr int kStopId = 1;

// Borrows the loop, which has to outlive it. Bind is given no id, so events of every id reach
// OnEvent.
class Receiver : public wxEvtHandler
{
  public:
    explicit Receiver(wxEventLoopBase* loop) : m_loop(loop)
    {
        Bind(wxEVT_COMMAND_CUSTEREVENT, &Receiver::OnEvent, this);
    }
    void OnEvent(wxCusterEvent& event)
    {
        // A stop event short-circuits the test and is not counted. Exit only asks the loop to end,
        // so the 1000th event is still stored below.
        if (event.GetId() == kStopId || ++m_seen == kEventCount) m_loop->Exit();
        if (event.GetId() != kStopId) {
            m_ints.push_back(event.GetInt());
            m_texts.push_back(event.GetString().utf8_string());
        }
    }
    wxEventLoopBase* m_loop;
    int m_seen = 0;
    std::vector<int> m_ints;
    std::vector<std::string> m_texts;
};

} // namespace

TEST(CusterEvent, CloneCarriesIdIntAndItsOwnText)
{
    auto* original = new wxCusterEvent(wxEVT_COMMAND_CUSTEREVENT, CUSTER_GENERATE_QUESTION);
    original->SetInt(1);
    original->SetString(wxString::FromUTF8("Weiter ohne Titel? \xC3\xA4"));
    std::unique_ptr<wxEvent> clone(original->Clone());
    // With the original gone before the clone is read, a text shared by pointer would show up
    // here.
    delete original;
    auto* copy = dynamic_cast<wxCusterEvent*>(clone.get());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(CUSTER_GENERATE_QUESTION, copy->GetId());
    EXPECT_EQ(wxEVT_COMMAND_CUSTEREVENT, copy->GetEventType());
    EXPECT_EQ(1, copy->GetInt());
    EXPECT_EQ("Weiter ohne Titel? \xC3\xA4", copy->GetString().utf8_string());
    EXPECT_STREQ(L"wxCusterEvent", copy->GetClassInfo()->GetClassName());
    std::unique_ptr<wxObject> made(wxCusterEvent::wxCreateObject());
    EXPECT_EQ(0, static_cast<wxCusterEvent*>(made.get())->GetId());
    vesk_PostCusterEvent(nullptr, CUSTER_BURN_PROGRESS, 5); // no receiver: nothing happens
}

TEST(CusterEvent, ThousandEventsFromAWorkerArriveInOrderWithTheirTexts)
{
    // Declared first so that the library is shut down last, after the loop and the receiver.
    wxInitializer init;
    ASSERT_TRUE(init.IsOk());
    wxConsoleEventLoop loop;
    wxEventLoopActivator active(&loop);
    Receiver receiver(&loop);

    std::thread worker([&receiver] {
        for (int i = 0; i < kEventCount; ++i) {
            wxString text = wxString::FromUTF8("event " + std::to_string(i) + " \xC3\xBC");
            vesk_PostCusterEvent(&receiver, CUSTER_BURN_PROGRESS, i, text);
        } // each text dies right after posting
    });
    // A watchdog ends the loop should events go missing.
    std::mutex m;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        // The predicate also covers a finish that came before this wait began.
        if (!done.wait_for(lock, std::chrono::seconds(60), [&] { return finished; }))
            vesk_PostCusterEvent(&receiver, kStopId);
    });
    loop.Run();
    // After a watchdog stop the worker may still be posting to the receiver, so it must end before
    // the receiver does.
    worker.join();
    {
        std::lock_guard<std::mutex> lock(m);
        finished = true;
    }
    done.notify_one();
    watchdog.join();

    // An assertion, because the loop below indexes both vectors up to kEventCount.
    ASSERT_EQ(static_cast<std::size_t>(kEventCount), receiver.m_ints.size());
    for (int i = 0; i < kEventCount; ++i) {
        EXPECT_EQ(i, receiver.m_ints[i]);
        EXPECT_EQ("event " + std::to_string(i) + " \xC3\xBC", receiver.m_texts[i]);
    }
}

namespace
{

class TableWindow : public wxEvtHandler
{
  public:
    void OnDrives(wxCusterEvent& event) { m_got = event.GetId(); }
    int m_got = 0;
    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(TableWindow, wxEvtHandler) EVT_CUSTEREVENT(CUSTER_DRIVES_LISTED, TableWindow::OnDrives)
    wxEND_EVENT_TABLE()

} // namespace

TEST(CusterEvent, StaticTableRoutesBySingleId)
{
    TableWindow window;
    wxCusterEvent other(wxEVT_COMMAND_CUSTEREVENT, CUSTER_QUALITY_CHANGED);
    // ProcessEvent runs the handler before it returns, so m_got can be checked at once.
    window.ProcessEvent(other);
    EXPECT_EQ(0, window.m_got);
    wxCusterEvent drives(wxEVT_COMMAND_CUSTEREVENT, CUSTER_DRIVES_LISTED);
    window.ProcessEvent(drives);
    EXPECT_EQ(CUSTER_DRIVES_LISTED, window.m_got);
}
