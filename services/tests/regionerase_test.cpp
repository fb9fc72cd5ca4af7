/*
 * Checks that VeskRegionErase finds the horizontal runs of key-coloured pixels in a packed RGB
 * picture and passes them to a callback. Picture builds the pixels from text rows, Collect appends
 * each reported run to the vector behind the context pointer, and StopAtOnce refuses the first
 * run.
 */
#include "RegionErase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The end is exclusive: "..KK." in row 0 gives {2, 4, 0}.
struct Run3 {
    int first, end, row;
    bool operator==(Run3 const& o) const { return first == o.first && end == o.end && row == o.row; }
};

int Collect(void* context, int first, int end, int row)
{
    static_cast<std::vector<Run3>*>(context)->push_back({first, end, row});
    // Zero lets the scan go on; the 1 from StopAtOnce makes the whole call return -1.
    return 0;
}

int StopAtOnce(void*, int, int, int)
{
    return 1;
}

unsigned char const kMagenta[3] = {0xFF, 0x00, 0xFF};

// One picture row per text, "K" a key pixel and "." any other.
std::vector<unsigned char> Picture(std::vector<std::string> const& rows)
{
    std::vector<unsigned char> rgb;
    for (std::string const& r : rows)
        for (char c : r) {
            if (c == 'K')
                rgb.insert(rgb.end(), kMagenta, kMagenta + 3);
            else
                rgb.insert(rgb.end(), {0xFF, 0x00, 0xFE}); // differs in one byte only
        }
    return rgb;
}

} // namespace

TEST(VeskRegionErase, ReportsEveryRunOfTheKeyColour)
{
    // Row 3 is all key and row 4 begins with a key pixel, yet they are expected as {0, 5, 3} and
    // {0, 1, 4}: a run ends with its row.
    auto rgb = Picture({"..KK.", "....K", ".....", "KKKKK", "K.K.K"});
    std::vector<Run3> runs;
    ASSERT_EQ(0, VeskRegionErase(rgb.data(), 5, 5, kMagenta, Collect, &runs));
    std::vector<Run3> expected = {{2, 4, 0}, {4, 5, 1}, {0, 5, 3}, {0, 1, 4}, {2, 3, 4}, {4, 5, 4}};
    EXPECT_EQ(expected, runs);
}

TEST(VeskRegionErase, ArgumentsAndCallbackFailure)
{
    auto rgb = Picture({"K"});
    std::vector<Run3> runs;
    EXPECT_EQ(-1, VeskRegionErase(nullptr, 1, 1, kMagenta, Collect, &runs));
    EXPECT_EQ(-1, VeskRegionErase(rgb.data(), 0, 1, kMagenta, Collect, &runs));
    EXPECT_EQ(-1, VeskRegionErase(rgb.data(), 1, 0, kMagenta, Collect, &runs));
    EXPECT_EQ(-1, VeskRegionErase(rgb.data(), 1, 1, nullptr, Collect, &runs));
    EXPECT_EQ(-1, VeskRegionErase(rgb.data(), 1, 1, kMagenta, nullptr, &runs));
    EXPECT_EQ(-1, VeskRegionErase(rgb.data(), 1, 1, kMagenta, StopAtOnce, nullptr));
    EXPECT_TRUE(runs.empty());
}
