// Where the muxer's VOB ends, on program streams built here byte by byte: the pictures' end from
// the last PTS and the fields of the pictures shown from it on, and the closing pack's clock moved
// there.
#include "dvdmaker_end.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

constexpr size_t kSector = 2048;
constexpr unsigned kFrame = 3, kTop = 1, kBottom = 2; // picture_structure
constexpr int kPal = 3, kNtsc = 4;                    // frame_rate_code

std::string bytes(std::initializer_list<int> list)
{
    std::string text;
    for (int b : list)
        text.push_back(static_cast<char>(b));
    return text;
}

std::string sequenceHeader(int frameRateCode)
{
    // 720x576, 4:3, the rate, then bit rate and buffer bits; its extension: main profile, interlaced
    return bytes({0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x20 | frameRateCode, 0xFF, 0xFF, 0xE0, 0x18}) +
           bytes({0, 0, 1, 0xB5, 0x14, 0x82, 0x00, 0x01, 0x00, 0x00});
}

std::string gopHeader()
{
    return bytes({0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x00});
}

struct Pic {
    unsigned reference;
    unsigned structure = kFrame;
    bool topFirst = false, repeatFirst = false;
    // Its own PTS, this many ticks after its group's first picture's.
    std::optional<long long> stampedAfter = std::nullopt;
};

// A picture header, its coding extension and a slice of filler.
std::string picture(Pic const& p)
{
    return bytes({0, 0, 1, 0x00, static_cast<int>(p.reference >> 2),
                  static_cast<int>((p.reference & 3) << 6 | 1 << 3), 0xFF, 0xF8}) +
           bytes({0, 0, 1, 0xB5, 0x8F, 0xFF, static_cast<int>(0xF0 | p.structure),
                  (p.topFirst ? 0x80 : 0) | (p.repeatFirst ? 0x02 : 0), 0x80}) +
           bytes({0, 0, 1, 0x01}) + std::string(40, '\x55');
}

std::string packHeader(long long scr)
{
    auto const at = [&](int shift, int count) { return static_cast<int>(scr >> shift & ((1 << count) - 1)); };
    return bytes({0, 0, 1, 0xBA, 0x44 | at(30, 3) << 3 | at(28, 2), at(20, 8),
                  at(15, 5) << 3 | 0x04 | at(13, 2), at(5, 8), at(0, 5) << 3 | 0x04, 0x01, 0x01, 0x89, 0xC3,
                  0xF8});
}

// The pack's bytes, a padding packet after them up to the sector's end.
std::string paddedTo(std::string sector)
{
    size_t const padding = kSector - sector.size() - 6;
    return sector + bytes({0, 0, 1, 0xBE, static_cast<int>(padding >> 8), static_cast<int>(padding & 0xFF)}) +
           std::string(padding, '\xFF');
}

// A pack of video: the bytes in one PES packet, with a PTS when given.
std::string videoPack(long long scr, std::string const& payload, std::optional<long long> pts = std::nullopt)
{
    std::string header = pts ? bytes({0x81, 0x80, 5}) : bytes({0x81, 0x00, 0});
    if (pts)
        header += bytes({0x21 | static_cast<int>(*pts >> 30 & 7) << 1, static_cast<int>(*pts >> 22 & 0xFF),
                         static_cast<int>((*pts >> 15 & 0x7F) << 1 | 1), static_cast<int>(*pts >> 7 & 0xFF),
                         static_cast<int>((*pts & 0x7F) << 1 | 1)});
    size_t const length = header.size() + payload.size();
    return paddedTo(packHeader(scr) +
                    bytes({0, 0, 1, 0xE0, static_cast<int>(length >> 8), static_cast<int>(length & 0xFF)}) +
                    header + payload);
}

// mplex's closing pack: padding, then the end code.
std::string closingPack(long long scr)
{
    std::string const header = packHeader(scr);
    size_t const padding = kSector - header.size() - 6 - 4;
    return header + bytes({0, 0, 1, 0xBE, static_cast<int>(padding >> 8), static_cast<int>(padding & 0xFF)}) +
           std::string(padding, '\xFF') + bytes({0, 0, 1, 0xB9});
}

constexpr long long kFirstPts = 9000;

struct EndCase {
    const char* name;
    int frameRateCode;
    std::vector<std::vector<Pic>> gops; // pictures in stream order; each group's first has a PTS
    long long shownTicks;               // from the last group's first picture to the pictures' end
    long long frameTicks;
};

// Each group in its own packs, its first picture stamped, a picture a pack.
std::string streamOf(EndCase const& c, long long* lastPts)
{
    std::string stream;
    long long pts = kFirstPts, scr = 0;
    for (std::vector<Pic> const& gop : c.gops) {
        *lastPts = pts;
        for (size_t i = 0; i < gop.size(); ++i, scr += 1000)
            stream +=
                i == 0 ? videoPack(scr, sequenceHeader(c.frameRateCode) + gopHeader() + picture(gop[i]), pts)
                       : videoPack(scr, picture(gop[i]),
                                   gop[i].stampedAfter ? std::optional(pts + *gop[i].stampedAfter)
                                                       : std::nullopt);
        pts += static_cast<long long>(gop.size()) * c.frameTicks;
    }
    return stream;
}

TEST(DvdmakerEnd, PicturesEndAfterTheFieldsOfThoseShownLast)
{
    const std::vector<EndCase> cases = {
        {"closed group: I P B B", kPal, {{{0}, {3}, {1}, {2}}, {{0}, {3}, {1}, {2}}}, 4 * 3600, 3600},
        {"open group: its leading B pictures come before its I",
         kPal,
         {{{0}, {3}, {1}, {2}}, {{2}, {0}, {1}, {5}, {3}, {4}}},
         4 * 3600,
         3600},
        {"soft telecine: three fields, then two",
         kNtsc,
         {{{0, kFrame, true, true},
           {1, kFrame, false, false},
           {2, kFrame, false, true},
           {3, kFrame, true, false}}},
         15015,
         3003},
        {"last stamped a B-picture: the P-picture coded before it shows after it",
         kPal,
         {{{0}, {3}, {1}, {2}},
          {{0},
           {3, kFrame, false, false, 3 * 3600},
           {1, kFrame, false, false, 3600},
           {2, kFrame, false, false, 2 * 3600}}},
         4 * 3600,
         3600},
        {"soft telecine, the P-picture coded before the last stamped B-picture three fields",
         kNtsc,
         {{{0, kFrame, true, true},
           {3, kFrame, true, true, 12012},
           {1, kFrame, false, true},
           {2, kFrame, true, false, 9009}}},
         9009 + 7508,
         3003},
        {"field pictures: two a frame",
         kPal,
         {{{0, kTop}, {0, kBottom}, {1, kTop}, {1, kBottom}}},
         2 * 3600,
         3600},
    };
    for (EndCase const& c : cases) {
        SCOPED_TRACE(c.name);
        long long lastPts = 0;
        std::optional<dvdmaker::PicturesEnd> const end =
            dvdmaker::picturesEnd(streamOf(c, &lastPts) + closingPack(0));
        ASSERT_TRUE(end);
        EXPECT_EQ(end->endTicks, lastPts + c.shownTicks);
        EXPECT_EQ(end->frameTicks, c.frameTicks);
    }
    // A PTS on a packet where no picture begins tells nothing; no video, no end.
    std::string const stamped = videoPack(0, sequenceHeader(kPal) + gopHeader() + picture({0}), kFirstPts);
    std::optional<dvdmaker::PicturesEnd> const end =
        dvdmaker::picturesEnd(stamped + videoPack(1000, std::string(40, '\x55'), kFirstPts + 90000));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->endTicks, kFirstPts + 3600);
    EXPECT_EQ(dvdmaker::picturesEnd(closingPack(0)), std::nullopt);
}

TEST(DvdmakerEnd, TheClosingPaddingPackIsMovedToOneFrameBeforeTheEnd)
{
    const EndCase pal = {"", kPal, {{{0}, {3}, {1}, {2}}}, 4 * 3600, 3600};
    long long lastPts = 0;
    std::string const pictures = streamOf(pal, &lastPts);
    long long const moved = lastPts + 3 * 3600;
    struct Case {
        const char* name;
        std::string vob, expected;
    } const cases[] = {
        {"early closing pack", pictures + closingPack(4000), pictures + closingPack(moved)},
        {"never moved back", pictures + closingPack(moved + 1), pictures + closingPack(moved + 1)},
        {"a last pack of pictures keeps its clock", pictures + videoPack(4000, picture({4})),
         pictures + videoPack(4000, picture({4}))},
        {"no whole packs", pictures + "x", pictures + "x"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        int const fd = memfd_create("vob", 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, c.vob.data(), c.vob.size()), static_cast<ssize_t>(c.vob.size()));
        EXPECT_EQ(dvdmaker::moveClosingClock(fd), 0);
        std::string after(c.vob.size() + 1, '\0');
        EXPECT_EQ(pread(fd, after.data(), after.size(), 0), static_cast<ssize_t>(c.vob.size()));
        after.resize(c.vob.size());
        EXPECT_TRUE(after == c.expected);
        close(fd);
    }
}

} // namespace
