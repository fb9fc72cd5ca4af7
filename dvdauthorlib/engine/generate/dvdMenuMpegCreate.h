// The menu video of one menu page: every frame is the page's still with the titles' moving
// thumbnails in their video windows, written as a YUV4MPEG2 file and then encoded to MPEG-2 by
// the menu encoder "dvdencoder".
//
// Use, on one thread at a time: construct, Open, AddVideo for each thumbnail, AddImage for the
// still, Generate; when Generate returned 1, WaitEnd and IsSucceed of the base class; then
// destroy. Made and destroyed within one page; builders of other pages may run side by side.
#pragma once

#include "ToolWrappers.h"
#include "av2picture/av2picture.h"
#include "jpeg2yuv/y4m.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CxImage;
class TitleFile;
struct av_input_s;

class dvdMenuMpegCreate final : public dvdAuthorHelpBaseClass
{
  public:
    dvdMenuMpegCreate(); // no progress callback of its own; 5 seconds; no sources, no frame
    // Stops the encoder, closes every source and frees the frame.
    ~dvdMenuMpegCreate() override;

    // Frame size in pixels (even, at least 2 each), menu length in seconds (0 gives one frame)
    // and frame rate. 0 when the frame was allocated; -1 for a bad size or rate, or no memory.
    int Open(int width, int height, int seconds, y4m_ratio_t frameRate);

    // The video lasts at least `milliseconds` (its sound's length): after its own frames the
    // encoder holds the last picture until then. 0 (the default): its own frames alone.
    void SetLeastMilliseconds(uint64_t milliseconds) { m_leastMs = milliseconds; }

    // Draws the picture into the frame at once, its top-left corner at (left, top), scaled to
    // right - left by bottom - top; a right or bottom below 1 reaches to the frame's edge. A
    // picture that cannot be encoded or decoded draws nothing.
    void AddImage(CxImage* picture, int left, int top, int right, int bottom);

    // Adds the media file as a thumbnail playing in the window (left, top) to (right, bottom),
    // rounded inwards to even pixels, from second `startSecond`, for `secondsToMove` seconds;
    // afterwards it stands on its last picture. The picture is shown as the titles show it (its
    // pixel shape applied, turned upright), scaled whole into the window of the 4:3 menu with
    // black bars. A file that cannot be opened adds nothing. Its reads are interrupted as av_open's.
    void AddVideo(char const* file, int left, int top, int right, int bottom, int startSecond,
                  int secondsToMove, int (*interrupted)(void*) = nullptr, void* opaque = nullptr);

    // Writes every frame to yuvPath, reporting 0 to 100 through progress (may be null) with its
    // context, then starts the encoder to write outPath. The abort flag (may be null) is read once
    // per frame. The encoder gets "-hold N" after the output when the last picture is to be held
    // N frames more (SetLeastMilliseconds). 1 when the encoder was started; 0 when the YUV4MPEG2
    // file could not be written, the run was aborted, or the encoder could not be started.
    // `titles` is not used.
    int Generate(char const* toolsFolder, char const* yuvPath, char const* outPath, dvdProgressFunc progress,
                 CGenProgress* context, std::atomic<int> const* abortFlag,
                 std::vector<TitleFile*> const& titles);

    // Seconds of the video of a still menu (0 seconds): one unchanging picture, which the menu's
    // program chain loops (a single frame is more than the muxer can carry).
    static constexpr int kStillSeconds = 1;
    // Frames Generate writes for seconds at numerator / denominator frames per second:
    // ceil((numerator x seconds + 1) / denominator).
    static int FrameCount(int seconds, y4m_ratio_t frameRate);
    // Frames of the last picture the encoder adds to `written` frames so that the video lasts
    // `milliseconds` and a frame more, as FrameCount counts a length: 0 when they already do.
    static int64_t HeldFrames(int64_t written, uint64_t milliseconds, y4m_ratio_t frameRate);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetSeconds() const { return m_seconds; }
    size_t GetSourceCount() const { return m_sources.size(); }
    // The frame as it stands (Y, U, V planes); null planes before Open.
    av_picture_t const& GetFrame() const { return m_frame; }

  protected:
    using dvdAuthorHelpBaseClass::OnChildStdErrWrite;
    using dvdAuthorHelpBaseClass::OnChildStdOutWrite;
    // The encoder's lines are ignored.
    void OnChildStdOutWrite(wxString const&, int) override {}
    void OnChildStdErrWrite(wxString const&, int) override {}

  private:
    struct Source {
        av_input_s* input; // owned, closed by the destructor
        int secondsToMove; // the title's title-picture seconds
    };

    int m_width = 0;
    int m_height = 0;
    int m_seconds = 5;
    int m_rateNum = 25;
    int m_rateDen = 1;
    uint64_t m_leastMs = 0;
    std::vector<Source> m_sources;
    std::vector<uint8_t> m_frameBlock; // Y plane, then U and V planes, one block
    av_picture_t m_frame{};
};
