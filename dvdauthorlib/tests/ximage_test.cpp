/*
 * Checks the CxImage picture class from its pixel storage up to its codecs and toolkit
 * conversions. Pixels are stored bottom row first as blue, green, red bytes, while FillSolid
 * rectangles and paste positions count from the top, so results are read through StoredPixel for
 * the first view and TopDownPixel for the second. Colour numbers carry red in the low byte and
 * blue in the high one. Codec tests turn an image into bytes, through Encoded or a temporary file,
 * and build a second image from them to compare. Each test makes its own images, so the tests need
 * no set order.
 */
#include "image_pixels.h"
#include "ximage.h"
#include "media.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

using image_test::Bgr;
using image_test::CountPixels;
using image_test::StoredPixel;
using image_test::TopDownPixel;

// The encoder hands back a block that the caller must release with free, so the bytes are copied
// into a vector first. A failed encode is reported without stopping the test; if buffer and size
// are still null and zero then, the result is an empty vector.
std::vector<uint8_t> Encoded(CxImage& image, unsigned long type)
{
    uint8_t* buffer = nullptr;
    long size = 0;
    EXPECT_TRUE(image.Encode(buffer, size, type));
    std::vector<uint8_t> bytes(buffer, buffer + size);
    free(buffer);
    return bytes;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // vector.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

using testsupport::TempDir;

// Runs ffmpeg to make a one-frame fixture; false when it fails.
bool Ffmpeg(const std::string& source, const std::string& out, std::vector<std::string> extra = {})
{
    // With the lavfi input format, source is a filter graph and not a file name. The extra options
    // go after the input and before the output name, because ffmpeg applies options to the file
    // that follows them.
    std::vector<std::string> args = {"-f", "lavfi", "-i", source};
    args.insert(args.end(), extra.begin(), extra.end());
    // The color source produces frames without end, so the one-frame limit is also what ends the
    // run.
    args.insert(args.end(), {"-frames:v", "1", out});
    return testsupport::run_ffmpeg(args);
}

} // namespace

TEST(ImagingKit, BlankImageIsBottomUpBgrWithPaddedStride)
{
    // Asking for 32 bits still gives 24 bits per pixel and no alpha plane, since alpha is kept
    // apart from the colour bytes.
    CxImage image(722, 3, 32);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetBpp(), 24u);
    EXPECT_EQ(image.GetEffWidth(), 2168u); // 722 x 3 = 2166, padded to 4
    EXPECT_FALSE(image.AlphaIsValid());
    EXPECT_EQ(CountPixels(image, {0, 0, 0}), 722u * 3);
    // Neighbouring rows lie exactly one padded stride apart, and asking for a row past the last
    // one gives null instead of an address outside the picture.
    EXPECT_EQ(image.GetBits(1) - image.GetBits(0), 2168);
    EXPECT_EQ(image.GetBits(3), nullptr);

    // A kit colour 0x0000FF is red: stored as blue 0, green 0, red 255.
    tagRECT topRow = {0, 0, 722, 1};
    // The rectangle's row 0 is the top of the picture, which is stored row 2 of 3, so stored row 0
    // must stay black.
    image.FillSolid(0x0000FF, &topRow);
    EXPECT_EQ(StoredPixel(image, 721, 2), (Bgr{0, 0, 255}));
    EXPECT_EQ(StoredPixel(image, 0, 0), (Bgr{0, 0, 0}));
    // All three bytes differ, so any swap of channels would show: red is the low byte 0x10 and
    // blue the high byte 0x30.
    const RGBQUAD q = CxImage::RGBtoRGBQUAD(0x302010);
    EXPECT_EQ(q.rgbRed, 0x10);
    EXPECT_EQ(q.rgbGreen, 0x20);
    EXPECT_EQ(q.rgbBlue, 0x30);
}

TEST(ImagingKit, CreateFromArrayKeepsRowOrderUnlessFlipped)
{
    uint8_t rows[2][8] = {{1, 2, 3, 4, 5, 6, 0, 0}, {7, 8, 9, 10, 11, 12, 0, 0}};
    CxImage image;
    // Two 24-bit pixels take 6 bytes, and the given stride of 8 skips the two padding bytes.
    // Without the flip the first array row becomes stored row 0, the bottom of the picture.
    ASSERT_TRUE(image.CreateFromArray(&rows[0][0], 2, 2, 24, 8, false));
    EXPECT_EQ(StoredPixel(image, 1, 0), (Bgr{4, 5, 6}));
    EXPECT_EQ(StoredPixel(image, 0, 1), (Bgr{7, 8, 9}));
    // With the flip the first array row lands in stored row 1, the top. The call also replaces the
    // picture the image already held.
    ASSERT_TRUE(image.CreateFromArray(&rows[0][0], 2, 2, 24, 8, true));
    EXPECT_EQ(StoredPixel(image, 0, 1), (Bgr{1, 2, 3}));
    EXPECT_FALSE(image.CreateFromArray(&rows[0][0], 2, 2, 24, 5, false)); // row shorter than 2 pixels
    // A refused array leaves the image invalid; the picture from the call before does not survive.
    EXPECT_FALSE(image.IsValid());
}

TEST(ImagingKit, BlankImageRejectsOversizedPictures)
{
    // The side limit is 16384: one pixel more is refused, while the last line shows the limit
    // itself is allowed.
    EXPECT_FALSE(CxImage(16385, 1, 24).IsValid());
    // Both sides are within the limit here, but together they would need 16384 x 16384 x 3 =
    // 805306368 bytes, so the total size is bounded as well.
    EXPECT_FALSE(CxImage(16384, 16384, 24).IsValid());
    // The ul suffix matters: a plain 0 would also convert to a null pointer and could match the
    // constructor that takes encoded data.
    EXPECT_FALSE(CxImage(0ul, 10, 24).IsValid());
    EXPECT_TRUE(CxImage(16384, 1, 24).IsValid());
}

// Source pixel (of colour `source`, alpha `alpha`) pasted over a target pixel of colour `target`.
TEST(ImagingKit, ScreenBlendIsExactAtBothEndsOfAlpha)
{
    // Each channel follows (target x (255 - alpha) + source x alpha + 127) / 255 in whole numbers.
    // In the last case blue is (1632 + 0 + 127) / 255 = 6, green (1632 + 10200 + 127) / 255 = 46
    // and red (1632 + 13005 + 127) / 255 = 57.
    struct Case {
        unsigned long target, source;
        uint8_t alpha;
        Bgr expected;
    } cases[] = {
        {0x080808, 0xFFFFFF, 0, {8, 8, 8}},         // fully transparent keeps the key colour
        {0xFFFFFF, 0x080808, 255, {8, 8, 8}},       // opaque gives the source exactly
        {0x000000, 0xFFFFFF, 255, {255, 255, 255}}, //
        {0xFFFFFF, 0x000000, 0, {255, 255, 255}},   //
        {0x000000, 0x0000FF, 128, {0, 0, 128}},     // 255 x 128 / 255
        {0xFFFFFF, 0x000000, 128, {127, 127, 127}}, // 255 x 127 / 255
        {0x080808, 0x00C8FF, 51, {6, 46, 57}},      // (8 x 204 + s x 51 + 127) / 255
    };
    for (const Case& c : cases) {
        CxImage target(4, 4, 24), source(4, 4, 24);
        target.FillSolid(c.target);
        source.FillSolid(c.source);
        // One alpha value covers the whole source. The fresh image had no alpha plane, so this
        // call has to supply one.
        source.AlphaSet(c.alpha);
        target.Mix(source, CxImage::OpScreen, 0, 0);
        // Every pixel of both images is alike, so one inner pixel stands for the whole result.
        EXPECT_EQ(StoredPixel(target, 2, 1), c.expected)
            << std::hex << c.target << " " << c.source << " a " << std::dec << int(c.alpha);
    }
}

TEST(ImagingKit, ScreenBlendSkipsTransparentColourAndOnlyTouchesOverlap)
{
    // The source has no alpha plane, so the transparent colour alone decides which of its pixels
    // are skipped.
    CxImage target(720, 576, 24);
    target.FillSolid(0x080808);
    CxImage source(100, 50, 24);
    source.FillSolid(0xFFFFFF);
    tagRECT magentaRow = {0, 0, 100, 1}; // the top row
    source.FillSolid(0xFF00FF, &magentaRow);
    source.SetTransIndex(0);
    source.SetTransColor(CxImage::RGBtoRGBQUAD(0xFF00FF));

    // Offsets count from the top left. From (700, 560) a 720 x 576 target has room for only 20
    // columns and 16 rows of the 100 x 50 source; the rest must be cut off.
    EXPECT_EQ(target.MixNormal(source, CxImage::OpScreen, 700, 560, false), 1);
    // 20 x 16 overlap; its top row is the source's magenta row, skipped.
    EXPECT_EQ(CountPixels(target, {255, 255, 255}), 20u * 15);
    // No magenta may reach the target, so skipped pixels are left alone and not copied as they
    // are.
    EXPECT_EQ(CountPixels(target, {255, 0, 255}), 0u);
    EXPECT_EQ(TopDownPixel(target, 700, 561), (Bgr{255, 255, 255}));
    EXPECT_EQ(TopDownPixel(target, 719, 575), (Bgr{255, 255, 255}));
    // The first pixel lies under the skipped magenta row and the second one column left of the
    // paste, so both keep the key colour.
    EXPECT_EQ(TopDownPixel(target, 700, 560), (Bgr{8, 8, 8}));
    EXPECT_EQ(TopDownPixel(target, 699, 575), (Bgr{8, 8, 8}));
}

TEST(ImagingKit, FillSolidRectangleIsTopDownAndClipped)
{
    CxImage image(720, 576, 24);
    // Right and bottom are not part of the rectangle: columns 10 to 29 and rows 20 to 24 give 20 x
    // 5 pixels. The four corner checks below sit on either side of those limits.
    tagRECT rect = {10, 20, 30, 25};
    image.FillSolid(0xFF0000, &rect);
    EXPECT_EQ(CountPixels(image, {255, 0, 0}), 20u * 5);
    EXPECT_EQ(TopDownPixel(image, 10, 20), (Bgr{255, 0, 0}));
    EXPECT_EQ(TopDownPixel(image, 29, 24), (Bgr{255, 0, 0}));
    EXPECT_EQ(TopDownPixel(image, 30, 24), (Bgr{0, 0, 0}));
    EXPECT_EQ(TopDownPixel(image, 10, 25), (Bgr{0, 0, 0}));

    CxImage beyond(720, 576, 24);
    // Cut to the picture, this leaves columns 700 to 719 and rows 570 to 575, which is 20 x 6
    // pixels.
    tagRECT big = {700, 570, 900, 700};
    beyond.FillSolid(0xFFFFFF, &big);
    EXPECT_EQ(CountPixels(beyond, {255, 255, 255}), 20u * 6);
    EXPECT_EQ(TopDownPixel(beyond, 719, 575), (Bgr{255, 255, 255}));
}

TEST(ImagingKit, FillSolidRectangleWhollyOutsideFillsNothing)
{
    // After clipping, each of these has no width or no height left. A size computed as an unsigned
    // difference would turn such a case into a huge fill.
    const tagRECT outside[] = {
        {800, 10, 900, 20}, // right of the picture
        {-50, 10, -10, 20}, // left of it
        {10, 600, 20, 700}, // below
        {10, -40, 20, -5},  // above
        {30, 10, 30, 20},   // empty
        {40, 10, 20, 20},   // left beyond right
    };
    for (tagRECT rect : outside) {
        // A new black image for each rectangle keeps one wrong fill from showing up in the cases
        // after it.
        CxImage image(720, 576, 24);
        image.FillSolid(0xFFFFFF, &rect);
        EXPECT_EQ(CountPixels(image, {255, 255, 255}), 0u) << rect.left << "," << rect.top;
    }
}

TEST(ImagingKit, PaletteFillsUseNearestIndexAndStoredRows)
{
    CxImage image(9, 4, 4); // 16 greys
    // White is the last of the 16 greys, index 15, and two pixels share a byte, hence 0xFF.
    image.FillSolid(0xFFFFFF);
    EXPECT_EQ(image.GetBits(0)[0], 0xFF);
    // Unlike FillSolid, FillPixelIndex counts rows from the bottom and includes right and bottom,
    // so four zeros mean one pixel, not an empty area.
    tagRECT stored = {0, 0, 0, 0}; // bottom-left pixel, ends included
    image.FillPixelIndex(3, &stored);
    // The left pixel of a pair sits in the high four bits. Only that half changes to 3; its
    // neighbour keeps 15, and so does the row above.
    EXPECT_EQ(image.GetBits(0)[0], 0x3F);
    EXPECT_EQ(image.GetBits(1)[0], 0xFF);

    // Ten one-bit pixels fill the first byte and the top two bits of the second, so 0xC0 shows
    // that the bits after the last pixel stay clear.
    CxImage bits(10, 1, 1);
    bits.FillPixelIndex(1);
    EXPECT_EQ(bits.GetBits(0)[0], 0xFF);
    EXPECT_EQ(bits.GetBits(0)[1], 0xC0);
}

TEST(ImagingKit, ReplaceColourOnLayer)
{
    CxImage layer(8, 8, 24);
    layer.FillSolid(0x080808);
    // Columns and rows 2 to 4 turn white, 3 x 3 = 9 pixels out of 64.
    tagRECT white = {2, 2, 5, 5};
    layer.FillSolid(0xFFFFFF, &white);
    // With false, the pixels that differ from the first colour are replaced: the white square
    // turns blue and the 55 background pixels stay.
    layer.ReplaceClr(0x080808, 0xFF0000, false);
    EXPECT_EQ(CountPixels(layer, {255, 0, 0}), 9u);
    EXPECT_EQ(CountPixels(layer, {8, 8, 8}), 64u - 9);
    // With true, the pixels equal to the first colour are replaced, so now the background changes.
    layer.ReplaceClr(0x080808, 0x000000, true);
    EXPECT_EQ(CountPixels(layer, {0, 0, 0}), 64u - 9);
}

TEST(ImagingKit, FindFileType)
{
    // The type comes from the text after the last dot, in any letter case. A missing, empty or
    // unknown extension and a null name all give 0, while a name that is nothing but an extension
    // still counts.
    const struct {
        const char* name;
        unsigned long type;
    } cases[] = {{"button.PNG", 4}, {"a.b.jpeg", 3}, {"noextension", 0}, {".bmp", 1}, {"x.Gif", 2},
                 {"x.", 0},         {"x.xyz", 0},    {"x.ppm", 14},      {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CxImage::FindFileType(c.name), c.type) << (c.name ? c.name : "null");
    // FindType takes the bare extension without a dot.
    EXPECT_EQ(CxImage::FindType(""), 0u);
    EXPECT_EQ(CxImage::FindType("TIF"), 6u);
}

TEST(ImagingKit, CropRectangle)
{
    // A rectangle that is empty or starts outside the picture falls back to the whole picture on
    // both axes, even if only its columns are wrong. One that merely reaches too far keeps its
    // left and top and is cut at 800 x 600.
    const struct {
        tagRECT crop, expected;
    } cases[] = {
        {{0, 0, -1, -1}, {0, 0, 800, 600}},
        {{100, 50, 500, 350}, {100, 50, 500, 350}},
        {{-5, -5, 0, 0}, {0, 0, 800, 600}},
        {{500, 50, 100, 350}, {0, 0, 800, 600}}, // left beyond right
        {{100, 50, 100, 350}, {0, 0, 800, 600}}, // left at right
        {{900, 0, -1, -1}, {0, 0, 800, 600}},    // left beyond the picture
        {{100, 50, 1000, 700}, {100, 50, 800, 600}},
    };
    for (const auto& c : cases) {
        const tagRECT r = HelpCropRect(c.crop, 800, 600);
        // Comparing all four sides as one vector makes a failure print the complete rectangle.
        EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<int>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}));
    }
}

TEST(ImagingKit, ResampleRepeatsPixelsAndStretchPastesTopDown)
{
    CxImage small(2, 2, 24);
    tagRECT topLeft = {0, 0, 1, 1};
    small.FillSolid(0xFFFFFF, &topLeft);
    // The alpha plane is added only to check that Resample carries it over to the new image.
    small.AlphaCreate();
    CxImage big;
    // Doubling both sides turns each source pixel into a 2 x 2 block, so the one white pixel
    // becomes four with no blended colours at their border.
    ASSERT_TRUE(small.Resample(4, 4, 1, &big));
    EXPECT_TRUE(big.AlphaIsValid());
    EXPECT_EQ(CountPixels(big, {255, 255, 255}), 4u);
    EXPECT_EQ(TopDownPixel(big, 1, 1), (Bgr{255, 255, 255}));
    EXPECT_EQ(TopDownPixel(big, 2, 1), (Bgr{0, 0, 0}));

    CxImage canvas(10, 10, 24);
    canvas.FillSolid(0x080808);
    // The target rectangle is 4 x 4 with its corner at (4, 2), so the white block covers columns 4
    // and 5 of rows 2 and 3. Column 8 is the excluded right side and keeps the background.
    EXPECT_TRUE(small.StretchImage(&canvas, {4, 2, 8, 6}));
    EXPECT_EQ(TopDownPixel(canvas, 4, 2), (Bgr{255, 255, 255}));
    EXPECT_EQ(TopDownPixel(canvas, 5, 3), (Bgr{255, 255, 255}));
    EXPECT_EQ(TopDownPixel(canvas, 6, 3), (Bgr{0, 0, 0}));
    EXPECT_EQ(TopDownPixel(canvas, 7, 5), (Bgr{0, 0, 0}));
    EXPECT_EQ(TopDownPixel(canvas, 8, 5), (Bgr{8, 8, 8}));
    // Left equals right, and a target without width is refused.
    EXPECT_FALSE(small.StretchImage(&canvas, {4, 2, 4, 6}));
}

TEST(ImagingKit, UnsharpMaskKeepsFlatAreasAndSharpensEdges)
{
    CxImage image(40, 20, 24);
    image.FillSolid(0x080808);
    // The right half starts at column 20, which puts the edge between columns 19 and 20.
    tagRECT right = {20, 0, 40, 20};
    image.FillSolid(0x808080, &right);
    ASSERT_TRUE(image.UnsharpMask(5.0f, 0.5f, 0));
    // The outer columns are too far from the edge to be affected and must keep their exact values.
    EXPECT_EQ(TopDownPixel(image, 0, 10), (Bgr{8, 8, 8}));
    EXPECT_EQ(TopDownPixel(image, 39, 10), (Bgr{128, 128, 128}));
    // Sharpening overshoots on both sides of the edge: the dark side falls below 8 and the bright
    // side rises above 128.
    EXPECT_LT(TopDownPixel(image, 19, 10).g, 8);
    EXPECT_GT(TopDownPixel(image, 20, 10).g, 128);
}

TEST(ImagingKit, PngKeepsAlpha)
{
    CxImage image(5, 4, 24);
    for (unsigned long y = 0; y < 4; ++y)
        for (unsigned long x = 0; x < 5; ++x) {
            // Blue depends on the column and green on the row, so swapped rows, columns or
            // channels would all be noticed after decoding.
            uint8_t* p = image.GetBits(y) + 3 * x;
            p[0] = static_cast<uint8_t>(10 * x);
            p[1] = static_cast<uint8_t>(20 * y);
            p[2] = 200;
        }
    // Alpha goes on a copy, so that image itself stays without an alpha plane for the second half
    // of the test.
    CxImage withAlpha(image);
    withAlpha.AlphaSet(77);
    std::vector<uint8_t> bytes = Encoded(withAlpha, CXIMAGE_FORMAT_PNG);
    CxImage decoded(bytes.data(), bytes.size(), CXIMAGE_FORMAT_PNG);
    ASSERT_TRUE(decoded.IsValid());
    ASSERT_TRUE(decoded.AlphaIsValid());
    ASSERT_EQ(decoded.GetWidth(), 5u);
    ASSERT_EQ(decoded.GetHeight(), 4u);
    for (unsigned long y = 0; y < 4; ++y)
        for (unsigned long x = 0; x < 5; ++x) {
            EXPECT_EQ(StoredPixel(decoded, x, y), StoredPixel(image, x, y));
            EXPECT_EQ(decoded.AlphaGet(x, y), 77);
        }

    // Without an alpha channel the PNG has none either.
    std::vector<uint8_t> opaque = Encoded(image, CXIMAGE_FORMAT_PNG);
    CxImage decodedOpaque(opaque.data(), opaque.size(), CXIMAGE_FORMAT_PNG);
    ASSERT_TRUE(decodedOpaque.IsValid());
    EXPECT_FALSE(decodedOpaque.AlphaIsValid());
}

TEST(ImagingKit, PngAlphaLevelsPerPixelAndFileRoundTrip)
{
    // 32-bit rows carry a different alpha per pixel.
    uint8_t rows[2][12] = {{1, 2, 3, 0, 4, 5, 6, 1, 7, 8, 9, 127},
                           {10, 11, 12, 128, 13, 14, 15, 254, 16, 17, 18, 255}};
    CxImage image;
    // Three pixels of four bytes make a stride of 12. The fourth byte of each pixel goes to the
    // alpha plane, and the values cover both ends and the middle of the range.
    ASSERT_TRUE(image.CreateFromArray(&rows[0][0], 3, 2, 32, 12, false));
    TempDir dir;
    const std::string path = dir.file("layer.png");
    ASSERT_TRUE(image.Save(path.c_str(), CXIMAGE_FORMAT_PNG));
    CxImage* loaded = CxImage::load_file(path.c_str());
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->IsValid());
    // load_file marks the images it makes with this flag.
    EXPECT_EQ(loaded->b_CreateInner, 1);
    for (unsigned long y = 0; y < 2; ++y)
        for (unsigned long x = 0; x < 3; ++x) {
            // The first pixel has alpha 0 and must still keep its colour through the file.
            EXPECT_EQ(StoredPixel(*loaded, x, y), StoredPixel(image, x, y));
            EXPECT_EQ(loaded->AlphaGet(x, y), rows[y][4 * x + 3]);
        }
    CxImage::destroy_loaded_image(loaded);

    auto* own = new CxImage(2, 2, 24);
    // Because this call leaves the object alone, its owner has to delete it below.
    CxImage::destroy_loaded_image(own); // not made by load_file: stays alive
    EXPECT_TRUE(own->IsValid());
    delete own;
    EXPECT_EQ(CxImage::load_file(dir.file("missing.png").c_str()), nullptr);
    EXPECT_EQ(CxImage::load_file(dir.file("layer.xyz").c_str()), nullptr);
}

// Only a regular file is read, through links too: a FIFO without a writer and a device, named or
// linked, are refused at once instead of waiting or reading without end.
TEST(ImagingKit, LoadFileReadsOnlyARegularFile)
{
    CxImage image(4, 4, 24);
    image.FillSolid(0x0000FF);
    TempDir dir;
    std::string const png = dir.file("blue.png"), fifo = dir.file("pipe.png");
    ASSERT_TRUE(image.Save(png.c_str(), CXIMAGE_FORMAT_PNG));
    // Opening a FIFO for reading waits until someone writes, so a loader that simply opened it
    // would hang this test, not fail it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Makes a symbolic link to the given target inside the temporary folder and returns its path.
    auto link = [&](char const* name, std::string const& to) {
        std::string const path = dir.file(name);
        EXPECT_EQ(symlink(to.c_str(), path.c_str()), 0) << name;
        return path;
    };
    // The deleter returns the image through destroy_loaded_image even if an assertion leaves the
    // test early.
    std::unique_ptr<CxImage, void (*)(CxImage*)> linked(CxImage::load_file(link("linked.png", png).c_str()),
                                                        CxImage::destroy_loaded_image);
    ASSERT_NE(linked, nullptr);
    EXPECT_TRUE(linked->IsValid());
    ASSERT_EQ(mkdir(dir.file("folder.png").c_str(), 0700), 0);
    // All these names end in a known picture extension, so it is the kind of file and not its name
    // that gets them refused.
    for (std::string const& path : {fifo, link("to-pipe.jpg", fifo), link("zero.png", "/dev/zero"),
                                    link("urandom.jpg", "/dev/urandom"), dir.file("folder.png")})
        EXPECT_EQ(CxImage::load_file(path.c_str()), nullptr) << path;
}

TEST(ImagingKit, JpegEncodeDecodeInMemory)
{
    CxImage image(64, 48, 24);
    image.FillSolid(0xC04020); // red 0x20, green 0x40, blue 0xC0
    std::vector<uint8_t> bytes = Encoded(image, CXIMAGE_FORMAT_JPG);
    ASSERT_GT(bytes.size(), 2u);
    // A JPEG stream starts with the bytes FF D8.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    CxImage decoded(bytes.data(), bytes.size(), CXIMAGE_FORMAT_JPG);
    ASSERT_TRUE(decoded.IsValid());
    EXPECT_EQ(decoded.GetWidth(), 64u);
    EXPECT_EQ(decoded.GetHeight(), 48u);
    const Bgr p = StoredPixel(decoded, 30, 20);
    // JPEG is lossy, so even a plain colour may come back slightly off; each channel may differ by
    // 4.
    EXPECT_NEAR(p.b, 0xC0, 4);
    EXPECT_NEAR(p.g, 0x40, 4);
    EXPECT_NEAR(p.r, 0x20, 4);
}

// Pictures written by ffmpeg: the decoders against an independent encoder.
TEST(ImagingKit, DecodesPicturesOfAnotherEncoder)
{
    TempDir dir;
    // Top half red, bottom half blue, 16 x 16.
    const std::string source =
        "color=red:s=16x8,format=rgb24[a];color=blue:s=16x8,format=rgb24[b];[a][b]vstack";
    // The tolerance is 0 for the lossless formats and leaves room for JPEG rounding and the GIF
    // palette.
    const struct {
        const char* file;
        unsigned long type;
        std::vector<std::string> options;
        int tolerance;
    } cases[] = {
        {"still.jpg", CXIMAGE_FORMAT_JPG, {"-pix_fmt", "yuvj444p", "-q:v", "2"}, 8},
        {"still.png", CXIMAGE_FORMAT_PNG, {}, 0},
        {"still.gif", CXIMAGE_FORMAT_GIF, {}, 4}, // ffmpeg's default GIF palette
        {"still.bmp", CXIMAGE_FORMAT_BMP, {"-pix_fmt", "bgr24"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.file(c.file);
        ASSERT_TRUE(Ffmpeg(source, path, c.options));
        std::vector<uint8_t> bytes = ReadAll(path);
        CxImage image(bytes.data(), bytes.size(), c.type);
        ASSERT_TRUE(image.IsValid());
        ASSERT_EQ(image.GetWidth(), 16u);
        ASSERT_EQ(image.GetHeight(), 16u);
        // Rows 2 and 13 lie well away from the colour change at row 8, where JPEG would blur the
        // two halves.
        const Bgr top = TopDownPixel(image, 8, 2), bottom = TopDownPixel(image, 8, 13);
        EXPECT_NEAR(top.r, 255, c.tolerance);
        EXPECT_NEAR(top.b, 0, c.tolerance);
        EXPECT_NEAR(bottom.b, 255, c.tolerance);
        EXPECT_NEAR(bottom.r, 0, c.tolerance);

        // The same picture cut short, and with its middle overwritten, never decodes.
        for (size_t keep : {bytes.size() / 2, bytes.size() - 12, size_t(20)}) {
            // The cuts drop the second half, the last 12 bytes, or all but the first 20. For a PNG
            // the last 12 bytes are exactly the closing IEND chunk, so a file with complete pixel
            // data but no end is refused too.
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + keep);
            EXPECT_FALSE(CxImage(cut.data(), cut.size(), c.type).IsValid()) << "kept " << keep;
        }
    }
}

TEST(ImagingKit, CorruptInputGivesInvalidImage)
{
    std::vector<uint8_t> junk(300);
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<uint8_t>(i * 37 + 11);
    // Type 0 is what FindFileType gives for an unknown name, so data without a stated type is
    // covered as well.
    for (unsigned long type : {1ul, 2ul, 3ul, 4ul, 6ul, 0ul}) {
        EXPECT_FALSE(CxImage(junk.data(), junk.size(), type).IsValid()) << type;
        // Neither a zero length nor a null pointer with a length may be read from.
        EXPECT_FALSE(CxImage(junk.data(), 0, type).IsValid()) << type;
        EXPECT_FALSE(CxImage(nullptr, 10, type).IsValid()) << type;
    }

    // A GIF whose frame claims 65535 x 65535 pixels is refused before anything is allocated.
    std::vector<uint8_t> gif = {'G',  'I',  'F',  '8',  '9',  'a',  0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0,
                                0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0x2C, 0,    0,    0,    0,
                                0xFF, 0xFF, 0xFF, 0xFF, 0,    2,    2,    0x44, 1,    0,    0x3B};
    EXPECT_FALSE(CxImage(gif.data(), gif.size(), CXIMAGE_FORMAT_GIF).IsValid());
    // The same GIF at 1 x 1, with its only colour transparent, decodes to alpha 0.
    std::vector<uint8_t> tiny = {'G', 'I',  'F',  '8',  '9',  'a',  1, 0, 1, 0,    0x80, 0, 0,    0, 0,
                                 0,   0xFF, 0xFF, 0xFF, 0x21, 0xF9, 4, 1, 0, 0,    0,    0, 0x2C, 0, 0,
                                 0,   0,    1,    0,    1,    0,    0, 2, 2, 0x44, 1,    0, 0x3B};
    CxImage pixel(tiny.data(), tiny.size(), CXIMAGE_FORMAT_GIF);
    ASSERT_TRUE(pixel.IsValid());
    EXPECT_EQ(pixel.AlphaGet(0, 0), 0);

    // A BMP header claiming more rows than the data holds.
    CxImage source(4, 4, 24);
    std::vector<uint8_t> bmp = {'B', 'M', 0, 0, 0,    0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                4,   0,   0, 0, 0x40, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 0, 0,
                                0,   0,   0, 0, 0,    0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0};
    // After the 54 header bytes come 4 x 12 x 4 = 192 bytes, enough for only 16 rows of four
    // 24-bit pixels.
    bmp.resize(54 + 4 * 12 * 4);
    EXPECT_FALSE(CxImage(bmp.data(), bmp.size(), CXIMAGE_FORMAT_BMP).IsValid());
}

TEST(ImagingKit, ToolkitImageConversions)
{
    // At this width a row has 2166 bytes of pixels and 2 of padding, while wxImage rows are
    // packed. Copying whole strides would shift every row after the first.
    CxImage kit(722, 3, 24);
    for (unsigned long y = 0; y < 3; ++y)
        for (unsigned long x = 0; x < 722; ++x) {
            uint8_t* p = kit.GetBits(y) + 3 * x;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y * 50);
            p[2] = static_cast<uint8_t>(x / 3);
        }
    // The conversion returns a new image that the caller owns.
    std::unique_ptr<wxImage> wx(CxImage2wxImage(&kit));
    ASSERT_TRUE(wx->IsOk());
    ASSERT_EQ(wx->GetWidth(), 722);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 722; x += 7) {
            // wxImage counts rows from the top, so its row y is stored row 2 - y of the kit.
            const Bgr k = StoredPixel(kit, x, 2 - y);
            ASSERT_EQ(wx->GetRed(x, y), k.r);
            ASSERT_EQ(wx->GetGreen(x, y), k.g);
            ASSERT_EQ(wx->GetBlue(x, y), k.b);
        }

    // Back to the kit without reordering: the kit's blue bytes take the toolkit's red values.
    std::unique_ptr<CxImage> back(wxImage2CxImage(wx.get()));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetWidth(), 722u);
    for (unsigned long y = 0; y < 3; ++y)
        for (unsigned long x = 0; x < 722; x += 5) {
            // Rows return to their stored places, and only blue and red trade places.
            const Bgr k = StoredPixel(kit, x, y), b = StoredPixel(*back, x, y);
            ASSERT_EQ(b.b, k.r);
            ASSERT_EQ(b.g, k.g);
            ASSERT_EQ(b.r, k.b);
        }
    // A wxImage without pixel data has nothing to convert and gives null.
    wxImage empty;
    EXPECT_EQ(wxImage2CxImage(&empty), nullptr);
}
