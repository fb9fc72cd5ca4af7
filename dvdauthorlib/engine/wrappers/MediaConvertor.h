// The converter wrapper: runs "ctt" once per title or clip range of a title, turning a source
// video into a DVD-compliant MPEG-2 video file and, when the source has sound, an AC-3 file.
#pragma once

#include "ToolWrappers.h"
#include "VideoZoomMode.h"

#include "av2picture/av2picture.h"

#include <atomic>
#include <cstdint>
#include <string>

class mstring;

class MediaConvertor final : public dvdAuthorHelpBaseClass
{
  public:
    MediaConvertor(dvdProgressFunc callback, CGenProgress* context);
    ~MediaConvertor() override;

    // Builds the converter's command line and starts it; 1 started, 0 not.
    //   videoFormat: 0 PAL (720x576, rate "25"), 1 NTSC (720x480, rate "29.9"), other 720x480 "25".
    //   info: the title's media record, or null (plain size options, no audio part).
    //   bitrate: the quality level (10485760, 6291456, 3145728 pick quantiser scales 2, 3, 5).
    //   wideScreen: non-zero for 16:9, else 4:3.
    //   clipStart, clipEnd: seconds of the source; clipEnd 0 converts the whole file, as does a
    //   clipEnd equal to clipStart. A clipEnd before clipStart is refused.
    // The total seconds, when still 0, become the record's duration in whole seconds.
    int Start(char const* toolsFolder, char const* sourceFile, char const* videoOutput,
              char const* audioOutput, int videoFormat, av_info_s const* info, VIDEO_ZOOM_MODE zoomMode,
              unsigned int bitrate, unsigned int wideScreen, int qmin, int qmax, unsigned int clipStart,
              unsigned int clipEnd);

    // The frame the converter makes of a video format (as Start takes it): its size as the size
    // options give it, its rate and its groups of pictures, as the converter reads the rate.
    struct Frame {
        int width; // pixels
        int height;
        int rateNum; // frames per second: rateNum / rateDen
        int rateDen;
        int gopFrames;        // pictures of a group, its I picture included
        char const* rateText; // the rate on the converter's command line
    };
    static Frame FrameOf(int videoFormat);

    // How the converter fits a source's picture into a target frame: scaled to scaledWidth x
    // scaledHeight, then the rows or columns it pads with black (Letterbox) or cuts off (Pan and
    // Scan) on each side, all 0 but on one axis at most.
    struct PictureFit {
        int scaledWidth;
        int scaledHeight;
        int padTop = 0, padBottom = 0, padLeft = 0, padRight = 0;
        int cropTop = 0, cropBottom = 0, cropLeft = 0, cropRight = 0;
    };
    // The fit into a target frame of width x height of the source's picture, as it is shown (its
    // pixel shape applied and turned upright), in the 4:3 or 16:9 display: padded (Letterbox) or
    // cut (Pan and Scan) to the display's shape, keeping the picture's own shape either way: Pan
    // and Scan scales the picture to fill the frame's height (width) and keeps its middle, as wide
    // (high) as the frame, a scaled side at most 4096. Scaled to the frame, neither padded nor
    // cut, for Full Screen, other modes, ratios within 0.02 of each other, 6 target lines or fewer
    // to pad or cut, and a record without a picture size (or none).
    static PictureFit FitPicture(int width, int height, av_info_s const* info, VIDEO_ZOOM_MODE zoomMode,
                                 unsigned int wideScreen);
    // Sets *out to the size options " -s WxH " of FitPicture, with its pad options (Letterbox) or
    // crop options (Pan and Scan).
    static void calResize(int width, int height, av_info_s const* info, VIDEO_ZOOM_MODE zoomMode,
                          unsigned int wideScreen, mstring* out);

    // Makes `output`, AC-3 stereo at 48 kHz lasting `milliseconds`, from the silence file repeated
    // as often as needed, with the converter; the wait ends early on the abort flag (may be null).
    // 1 made, 0 not (also after an abort); *noRoomError (when given) is the converter's
    // NoRoomError.
    static int MakeSilence(char const* toolsFolder, char const* silenceFile, char const* output,
                           uint64_t milliseconds, std::atomic<int> const* abortFlag,
                           int* noRoomError = nullptr);
    // Makes `output`, AC-3 stereo at 48 kHz, from the whole sound of `source` (the menu music)
    // with the converter; the wait and the results as for MakeSilence.
    static int MakeMenuAudio(char const* toolsFolder, char const* source, char const* output,
                             std::atomic<int> const* abortFlag, int* noRoomError = nullptr);

    // Denominator of the reported percentage. A caller converting a clip range sets the title's
    // total before Start, so that the percentage is title-wide.
    void SetTotalSeconds(unsigned int seconds) { m_totalSeconds = seconds; }
    unsigned int GetTotalSeconds() const { return m_totalSeconds.load(); }
    // The copy of the media record taken by Start (cleared when none was given).
    av_info_s const& GetMediaInfo() const { return m_info; }

  protected:
    using dvdAuthorHelpBaseClass::OnChildStdErrWrite;
    using dvdAuthorHelpBaseClass::OnChildStdOutWrite;
    // "|Time>>> SECONDS" lines become seconds x 100 / total seconds, passed to the callback.
    void OnChildStdOutWrite(wxString const& piece, int) override;
    // The converter's own first report ("ctt: REASON") is its failure line, REASON; but for its
    // report of a failed ffmpeg, which says no more than the failure.
    void OnChildStdErrWrite(wxString const& piece, int) override;

  private:
    // Runs the converter from `input` (the tool, its options and the input file) to `output`,
    // AC-3 stereo at 48 kHz, and waits for it as MakeSilence does.
    static int RunSoundCommand(std::string const& input, char const* output,
                               std::atomic<int> const* abortFlag, int* noRoomError);

    av_info_s m_info{};
    std::atomic<unsigned int> m_totalSeconds{0};
};
