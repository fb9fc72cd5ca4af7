/*
 * Plays real and broken files through CPlayViewThread and checks how a preview starts, stops and
 * fails. The fixture makes the target window and zeroes g_refreshes, which CountRefresh raises on
 * each callback. A test starts a thread and waits on that counter or on the thread's state. The
 * thread's owner is local to the test body, so the thread is stopped and deleted before TearDown
 * destroys the target.
 */
#include "PlayViewThread.h"
#include "player/avplayer.h"
#include "preview_fixture.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <atomic>
#include <memory>

namespace
{

std::atomic<int> g_refreshes{0};

void CountRefresh(void*)
{
    ++g_refreshes;
}

constexpr int kWidth = 160, kHeight = 120;

// Stops and deletes a preview thread also when a test fails early.
struct StopAndDelete {
    // Runs also after a test has called StopThread() itself, so a second stop has to be harmless.
    void operator()(CPlayViewThread* thread) const
    {
        thread->StopThread();
        delete thread;
    }
};
using Preview = std::unique_ptr<CPlayViewThread, StopAndDelete>;

class PlayViewThreadTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        preview_test::use_bundle();
        g_refreshes = 0;
        m_target = new wxFrame(nullptr, wxID_ANY, "target"); // the player calls back only with one
    }
    void TearDown() override { m_target->Destroy(); }
    // Starts a preview of file.
    Preview start(std::string const& file)
    {
        // Owned before Run(), so a failed start is cleaned up too.
        Preview thread(
            new CPlayViewThread(CountRefresh, m_target, wxString::FromUTF8(file), kWidth, kHeight));
        EXPECT_EQ(thread->Run(), wxTHREAD_NO_ERROR);
        return thread;
    }
    wxFrame* m_target = nullptr;
};

TEST_F(PlayViewThreadTest, StopReturnsOnceTheLoopHasEndedAndTheNextPreviewPlays)
{
    Preview thread = start(preview_test::counting_clip());
    ASSERT_TRUE(wxtest::WaitFor([] { return g_refreshes > 10; }));
    EXPECT_TRUE(thread->IsRunning());
    EXPECT_TRUE(thread->GetView(wxSize(kWidth, kHeight)).IsOk());
    thread->StopThread();
    EXPECT_FALSE(thread->IsRunning());
    EXPECT_FALSE(thread->IsAlive());
    EXPECT_EQ(avp_get_length(), 0.0); // no player left
    EXPECT_EQ(avp_lock(), nullptr);   // nor its picture
    thread.reset();                   // a second stop does nothing

    // Zeroed so that refreshes of the first preview can't satisfy the wait below.
    g_refreshes = 0;
    thread = start(preview_test::counting_clip());
    EXPECT_TRUE(wxtest::WaitFor([] { return g_refreshes > 5; }));
}

// A stop while the file is still being opened leaves no player loop behind.
TEST_F(PlayViewThreadTest, StopDuringOpenLeavesNoLoop)
{
    for (int i = 0; i < 5; ++i) {
        Preview thread = start(preview_test::counting_clip());
        thread->StopThread();
        EXPECT_FALSE(thread->IsRunning());
        EXPECT_EQ(avp_get_length(), 0.0);
    }
    // Taken after the last stop: a loop left behind would raise the count during the 300 ms wait.
    int const after = g_refreshes;
    wxtest::WaitFor([] { return false; }, 300);
    EXPECT_EQ(g_refreshes, after);
}

TEST_F(PlayViewThreadTest, UnplayableFileEndsQuietly)
{
    for (std::string const& file : {preview_test::text_file(), std::string("/nonexistent/clip.mp4")}) {
        SCOPED_TRACE(file);
        Preview thread = start(file);
        EXPECT_TRUE(wxtest::WaitFor([&] { return !thread->IsRunning(); }));
        thread->StopThread();
        EXPECT_EQ(g_refreshes, 0);
    }
}

TEST_F(PlayViewThreadTest, EachThreadIsANewSerial)
{
    // The serial is shared by the whole process, so only the step of one is checked.
    long const before = CPlayViewThread::CurrentSerial();
    Preview thread = start("/nonexistent/clip.mp4");
    EXPECT_EQ(CPlayViewThread::CurrentSerial(), before + 1);
    thread->StopThread();
    EXPECT_FALSE(thread->GetView(wxSize(kWidth, kHeight)).IsOk()); // no picture without a player
}

} // namespace
