/*
 * Makes the inputs of the menu tests on disk and gives them the means to check what comes out.
 * WriteTemplate paints one-colour PNGs and writes a Menu.xml that places them with the same
 * position functions the tests use for their expected coordinates, so layout and expectations move
 * together. In the other direction, a Yuv4mpeg is loaded once and then asked for single pixels,
 * which Near compares within a tolerance. RecordingSink keeps its reports behind one mutex, so
 * they can arrive on one thread and be read on another.
 */
#include "menu_fixtures.h"

#include "project_fixtures.h"
#include "ximage.h"

#include "media.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace menu_test
{

// Buttons fill rows of three: index 4 is column 1 of row 1, so left is 40 + 160 = 200 and top is
// 60 + 140 = 200. Index 9 would get top 480, which is kNavTop, so templates with navigation
// buttons have room for nine.
int VideoButtonLeft(int index)
{
    return 40 + (index % 3) * 160;
}

int VideoButtonTop(int index)
{
    return 60 + (index / 3) * 140;
}

int NavButtonLeft(int index)
{
    return 40 + index * 160;
}

namespace
{

// A 32-bit picture of one colour whose columns from `transparentFromX` on are fully transparent.
void SavePicture(std::string const& path, int w, int h, unsigned long colour, int transparentFromX)
{
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rows[(static_cast<size_t>(y) * w + x) * 4];
            // The kit colour has red in its low byte, while the 32-bit rows are stored blue,
            // green, red, alpha: 0x0080FF becomes 00 80 FF.
            p[0] = (colour >> 16) & 0xFF;
            p[1] = (colour >> 8) & 0xFF;
            p[2] = colour & 0xFF;
            // Passing the picture's own width keeps it fully opaque, since x never reaches it.
            p[3] = x >= transparentFromX ? 0 : 255;
        }
    CxImage image;
    image.CreateFromArray(rows.data(), w, h, 32, w * 4, true);
    image.Save(path.c_str(), CXIMAGE_FORMAT_PNG);
}

} // namespace

void WriteTemplate(std::string const& folder, int videoButtons, bool withNav)
{
    SavePicture(folder + "/bg.png", 720, 576, kKitBackground, 720);
    SavePicture(folder + "/btn.png", kButtonWidth, kButtonHeight, kKitButton, kTransparentFromX);
    SavePicture(folder + "/nav.png", kNavWidth, kNavHeight, kKitNav, kNavWidth);
    std::ostringstream xml;
    xml << "<MENU name=\"Test\"><PAL><BACKGROUND file=\"bg.png\"/>"
        << "<TITLE_A align=\"center\" x=\"360\" y=\"10\" fontsize=\"30\" clr=\"255,255,255\" "
           "effect=\"shadow\"/>"
        << "<VIDEOBTS>";
    for (int i = 0; i < videoButtons; ++i)
        xml << "<BUTTON name=\"v" << i << "\" file=\"btn.png\" left=\"" << VideoButtonLeft(i) << "\" top=\""
            << VideoButtonTop(i) << "\" showvideo=\"1\" video=\"1\" v_left=\"" << kVideoLeft << "\" v_top=\""
            << kVideoTop << "\" v_right=\"" << kVideoRight << "\" v_bottom=\"" << kVideoBottom << "\"/>";
    xml << "</VIDEOBTS><NAVBTS>";
    if (withNav) {
        // Paired by index with the hides below; both need one entry per navigation button.
        char const* const actions[] = {"premenu", "PLAY", "nextmenu"};
        char const* const hides[] = {"first", "", "last"};
        for (int i = 0; i < 3; ++i)
            xml << "<BUTTON name=\"n" << i << "\" file=\"nav.png\" left=\"" << NavButtonLeft(i) << "\" top=\""
                << kNavTop << "\" action=\"" << actions[i] << "\" autohide=\"" << hides[i] << "\"/>";
    }
    xml << "</NAVBTS></PAL></MENU>";
    project_test::write_file(folder + "/Menu.xml", xml.str());
}

bool MakeSolidClip(std::string const& colour, int seconds, std::string const& output)
{
    return testsupport::make_clip(output, testsupport::Clip()
                                              .of("color=c=" + colour)
                                              .sized("64x48")
                                              .lasting(seconds)
                                              .encoded({"-c:v", "mpeg4", "-q:v", "2"}));
}

// Frames are appended, so load into a fresh object. A header with no frames after it still
// succeeds.
bool Yuv4mpeg::Load(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!std::getline(in, header) || header.rfind("YUV4MPEG2 ", 0) != 0) return false;
    std::istringstream fields(header);
    std::string field;
    while (fields >> field) {
        if (field[0] == 'W') width = std::stoi(field.substr(1));
        if (field[0] == 'H') height = std::stoi(field.substr(1));
    }
    if (width <= 0 || height <= 0) return false;
    // Assumes 8-bit 4:2:0: a full Y plane plus U and V at a quarter each, so 64 x 48 takes 4608
    // bytes.
    const size_t bytes = static_cast<size_t>(width) * height * 3 / 2;
    std::string frameHeader;
    while (std::getline(in, frameHeader)) {
        // Only the start is compared, because a frame line may carry parameters after the word.
        if (frameHeader.rfind("FRAME", 0) != 0) return false;
        std::vector<uint8_t> frame(bytes);
        if (!in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(bytes)))
            return false;
        frames.push_back(std::move(frame));
    }
    return true;
}

// An n past the end throws from at(); x and y are not checked.
unsigned long Yuv4mpeg::Rgb(size_t n, int x, int y) const
{
    const std::vector<uint8_t>& f = frames.at(n);
    const size_t luma = static_cast<size_t>(width) * height;
    const double Y = f[static_cast<size_t>(y) * width + x];
    // Each 2 x 2 block shares one chroma sample: at width 64, pixel (5, 3) uses 1 * 32 + 2 = 34.
    const size_t c = static_cast<size_t>(y / 2) * (width / 2) + x / 2;
    const double U = f[luma + c] - 128.0;
    const double V = f[luma + luma / 4 + c] - 128.0;
    // Clamping comes first so that rounding gives at most 255 and no channel spills into its
    // neighbour when packed.
    auto clamp = [](double v) { return static_cast<unsigned long>(std::clamp(v, 0.0, 255.0) + 0.5); };
    return clamp(Y + 1.402 * V) << 16 | clamp(Y - 0.344 * U - 0.714 * V) << 8 | clamp(Y + 1.772 * U);
}

bool Near(unsigned long a, unsigned long b, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        // Subtracted as signed numbers, as an unsigned difference below zero would wrap.
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

void RecordingSink::SetTaskInfo(char const* text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A null text is recorded as an empty entry, so the number of calls still shows.
    m_tasks.emplace_back(text ? text : "");
}

void RecordingSink::SetTotalPos(int) {}

void RecordingSink::SetCurrentTaskInfo(char const* text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_subTasks.emplace_back(text ? text : "");
}

void RecordingSink::SetCurrentPos(int percent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_current = percent;
}

// Returns a copy made under the lock, which stays valid while further reports come in.
std::vector<std::string> RecordingSink::Tasks()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tasks;
}

std::vector<std::string> RecordingSink::SubTasks()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_subTasks;
}

int RecordingSink::LastCurrentPos()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_current;
}

} // namespace menu_test
