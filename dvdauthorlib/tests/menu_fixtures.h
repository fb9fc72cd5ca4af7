// Fixtures of the menu tests: a small menu template folder, solid-colour clips made with ffmpeg,
// a YUV4MPEG2 reader and a sink that records what a run reports.
#pragma once

#include "dvdGenProgress.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace menu_test
{

// Kit colour values (red in the low byte).
constexpr unsigned long kKitRed = 0x0000FF, kKitGreen = 0x00FF00, kKitBlue = 0xFF0000;
constexpr unsigned long kKitBackground = 0x402010; // the template's background: red 0x10, blue 0x40
constexpr unsigned long kKitButton = 0x0080FF;     // orange
constexpr unsigned long kKitNav = 0x808080;

// Placement of the template's buttons (PAL canvas 720 x 576).
constexpr int kButtonWidth = 100, kButtonHeight = 80;
constexpr int kVideoLeft = 10, kVideoTop = 10, kVideoRight = 90, kVideoBottom = 70; // in the button
constexpr int kTransparentFromX = 95; // the button's columns 95 to 99 are fully transparent
constexpr int kNavWidth = 60, kNavHeight = 40;
int VideoButtonLeft(int index);
int VideoButtonTop(int index);
int NavButtonLeft(int index); // prev (premenu, hidden on the first page), play, next (nextmenu, last)
constexpr int kNavTop = 480;

// Writes a template folder: background bg.png, `videoButtons` video buttons btn.png with a video
// window, and with `withNav` the three navigation buttons nav.png; PAL only, title "shadow".
void WriteTemplate(std::string const& folder, int videoButtons, bool withNav);

// 64 x 48, 25 fps, MPEG-4 in AVI: `seconds` of one colour (an ffmpeg colour name).
bool MakeSolidClip(std::string const& colour, int seconds, std::string const& output);

// A YUV4MPEG2 file read whole.
struct Yuv4mpeg {
    std::string header; // the stream header line without its line feed
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> frames; // each Y, then U, then V plane
    bool Load(std::string const& path);
    // Full-range BT.601 back to red, green, blue of frame n's pixel (x, y), packed 0xRRGGBB.
    unsigned long Rgb(size_t n, int x, int y) const;
};

// Whether the colours (0xRRGGBB) differ by at most `tolerance` in each channel.
bool Near(unsigned long a, unsigned long b, int tolerance);

// Records what a run reports; the questions answer no / cancel.
class RecordingSink final : public IdvdGenerateSink
{
  public:
    void SetTaskInfo(char const* text) override;
    void SetTotalPos(int percent) override;
    void SetCurrentTaskInfo(char const* text) override;
    void SetCurrentPos(int percent) override;
    int ShowMsgBoxYesNo(char const*) override { return kAnswerNo; }
    int ShowMsgBoxRetryIgnoreCancel(char const*) override { return kAnswerCancel; }

    std::vector<std::string> Tasks();
    std::vector<std::string> SubTasks();
    int LastCurrentPos();

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_tasks, m_subTasks;
    int m_current = -1;
};

} // namespace menu_test
