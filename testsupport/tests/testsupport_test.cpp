// The shared test helpers: runs and their captured streams, clips read back by ffprobe.
#include "folder_test.h"
#include "media.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <future>
#include <unistd.h>

namespace
{

using testsupport::run_capture;
using testsupport::RunOptions;

class RunCapture : public testsupport::FolderTest
{
};

TEST_F(RunCapture, CollectsBothStreamsAndTheExitCode)
{
    // Standard input is /dev/null: cat ends at once instead of waiting for the terminal.
    testsupport::RunResult r = run_capture({"sh", "-c", "cat; echo out; echo err >&2; exit 3"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_EQ(testsupport::output_of({"sh", "-c", "echo partial; exit 1"}), "");

    // A large output cannot block the child.
    EXPECT_EQ(run_capture({"head", "-c", "1000000", "/dev/zero"}).out.size(), 1000000u);

    EXPECT_EQ(run_capture({"no-such-program-here"}).exitCode, -1);
    EXPECT_EQ(run_capture({"sh", "-c", "kill -KILL $$"}).exitCode, -1);
}

TEST_F(RunCapture, FolderAndPathPrefix)
{
    put("sub dir/marker", "");
    EXPECT_EQ(run_capture({"ls"}, RunOptions::in_folder(path("sub dir"))).out, "marker\n");

    // A fake "ls" in a folder put in front of PATH wins, also for the programs the child starts.
    testsupport::write_script(path("ls"), "echo fake\n");
    EXPECT_EQ(run_capture({"ls"}, RunOptions::found_first(folder())).out, "fake\n");
    EXPECT_EQ(run_capture({"sh", "-c", "ls"}, RunOptions::found_first(folder())).out, "fake\n");
    EXPECT_NE(run_capture({"ls", "/"}).out, "fake\n");
}

TEST_F(RunCapture, ClipsReadBackByFfprobe)
{
    std::string const clip = path("c.mp4");
    ASSERT_TRUE(testsupport::make_clip(
        clip, testsupport::Clip().sized("64x48").lasting(2).with_sound().plus({"-g", "10"})));
    EXPECT_EQ(testsupport::probe_video(clip), "64x48 h264");
    EXPECT_EQ(testsupport::probe_entry(clip, "a:0", "codec_name"), "aac");
    EXPECT_EQ(testsupport::gop_lengths(clip), (std::vector<int>{10, 10, 10, 10, 10}));

    ASSERT_TRUE(testsupport::make_silence(path("s.ac3"), 1));
    EXPECT_EQ(testsupport::probe_video(path("s.ac3")), "no video");
    EXPECT_EQ(testsupport::probe_video(path("missing.mp4")), "");
}

// A file of mode 0 cannot be opened on the thread that holds to the modes, even as root, and can
// again afterwards where root could before; a thread that was running already is not held.
TEST_F(RunCapture, FileModesHoldOnTheirThreadOnly)
{
    put("private", "x");
    ASSERT_EQ(chmod(path("private").c_str(), 0), 0);
    auto opens = [&] {
        int const fd = open(path("private").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) close(fd);
        return fd >= 0;
    };
    bool const root = opens();
    EXPECT_EQ(root, geteuid() == 0);
    std::promise<void> held;
    std::future<bool> elsewhere = std::async(std::launch::async, [&] {
        held.get_future().wait();
        return opens();
    });
    {
        testsupport::FileModesHold modes;
        EXPECT_FALSE(opens());
        held.set_value();
        EXPECT_EQ(elsewhere.get(), root);
    }
    EXPECT_EQ(opens(), root);
}

} // namespace
