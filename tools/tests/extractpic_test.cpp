// The picture extractor as the title opening runs it: extractpic VIDEO ANSWERFILE.
#include "media.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

const std::string kExtractpic = PALODREM_TEST_BUNDLE_DIR "/Contents/MacOS/extractpic";

class ExtractPic : public testing::Test
{
  protected:
    // A failed assertion here makes GoogleTest skip the test body, so no test runs with paths
    // built on an empty folder name.
    void SetUp() override
    {
        ASSERT_FALSE(tmp_.path().empty());
        dir_ = tmp_.path();
        answer_ = dir_ + "/answer";
    }

    static int run(std::vector<std::string> const& argv) { return testsupport::run_program(argv); }

    // Gives an empty string when the clip can't be made; callers assert on that before running the
    // tool.
    std::string make_video()
    {
        std::string path = dir_ + "/clip.mp4";
        return testsupport::make_clip(path, testsupport::Clip().sized("160x120")) ? path : std::string();
    }

    // A missing file reads as an empty string, so a removed answer and an emptied one look the
    // same here.
    std::string answer() const
    {
        std::ifstream in(answer_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // GoogleTest builds a new fixture for each test, so no answer file carries over from another
    // test.
    testsupport::TempDir tmp_{"extractpic-test"};
    std::string dir_;
    std::string answer_;
};

} // namespace

TEST_F(ExtractPic, AcceptsAVideo)
{
    std::string video = make_video();
    ASSERT_FALSE(video.empty());
    EXPECT_EQ(run({kExtractpic, video, answer_}), 0);
    EXPECT_EQ(answer(), "success"); // exactly, no line end
}

TEST_F(ExtractPic, RefusesWhatIsNotAVideo)
{
    // The video extension means that a refusal has to come from the content, not the name.
    std::string text = dir_ + "/notes.mp4";
    std::ofstream(text) << "not a video\n";
    std::string empty = dir_ + "/empty.avi";
    std::ofstream{empty};
    for (const std::string& input : {text, empty, dir_ + "/missing.mp4"}) {
        SCOPED_TRACE(input);
        // The temporary stream closes at the semicolon, so the text is on disk before the tool
        // starts.
        std::ofstream(answer_) << "success"; // a stale answer must not survive
        EXPECT_EQ(run({kExtractpic, input, answer_}), 1);
        EXPECT_NE(answer(), "success");
    }
}

TEST_F(ExtractPic, UsageErrorWritesNothing)
{
    std::string video = make_video();
    ASSERT_FALSE(video.empty());
    EXPECT_EQ(run({kExtractpic, video}), 2);
    // The parent folder doesn't exist, so even a good video gives 2, not the 1 of a refused input.
    EXPECT_EQ(run({kExtractpic, video, dir_ + "/no/such/folder"}), 2);
    EXPECT_FALSE(std::filesystem::exists(answer_));
}
