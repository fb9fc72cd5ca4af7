/*
 * Checks the size, colours and thread behaviour of the text pictures that CEffectTextShadow makes.
 * Pictures from CreateBitmap and CreateImage are judged by counting pixels of an exact colour,
 * with magenta marking what was not drawn on. Colours are counted in stored order, blue first, and
 * CreateImage trades red and blue against CreateBitmap, so the expected triple depends on which of
 * the two made the picture.
 */
#include "EffectText.h"
#include "image_pixels.h"
#include "ximage.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{

using image_test::Bgr;
using image_test::CountPixels;
using image_test::StoredPixel;

// Reads the same with red and blue traded, so it fits the pictures of both CreateBitmap and
// CreateImage.
const Bgr kMagenta = {255, 0, 255};

} // namespace

TEST(TextEffect, SizeIsExtentPlusDepthAndGrowsWithFontHeight)
{
    CEffectTextShadow effect("Holiday 2024");
    int textWidth = 0, textHeight = 0, width = 0, height = 0;
    EXPECT_EQ(effect.SetFontHeight(40), 1);
    effect.GetTextExtent(&textWidth, &textHeight, nullptr);
    EXPECT_EQ(effect.GetSize(&width, &height, nullptr), 1);
    EXPECT_EQ(width, textWidth + 7);
    EXPECT_EQ(height, textHeight + 7);
    // A font height is pixels: the line of a 40-pixel font is at least 40 and under 100 high.
    EXPECT_GE(textHeight, 40);
    EXPECT_LT(textHeight, 100);
    EXPECT_GT(textWidth, 100);

    int smallWidth = 0, smallHeight = 0;
    effect.SetFontHeight(20);
    effect.GetTextExtent(&smallWidth, &smallHeight, nullptr);
    EXPECT_LT(smallWidth, textWidth * 3 / 4);
    EXPECT_LT(smallHeight, textHeight * 3 / 4);
    effect.SetFontHeight(0); // ignored
    int same = 0;
    effect.GetTextExtent(&same, nullptr, nullptr);
    EXPECT_EQ(same, smallWidth);

    // Made at font height 20, as the 0 above changed nothing, and owned by the caller.
    std::unique_ptr<CxImage> bitmap(effect.CreateBitmap());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(static_cast<int>(bitmap->GetWidth()), smallWidth + 7);
    EXPECT_EQ(static_cast<int>(bitmap->GetHeight()), smallHeight + 7);
}

TEST(TextEffect, NoTextGivesAPictureOfTheDepthOnly)
{
    CEffectTextShadow effect(nullptr);
    std::unique_ptr<CxImage> image(effect.CreateImage());
    ASSERT_NE(image, nullptr);
    // An extent of 0 plus the depth of 7 gives 7 by 7, and all 49 pixels are background.
    EXPECT_EQ(image->GetWidth(), 7u);
    EXPECT_EQ(image->GetHeight(), 7u);
    EXPECT_EQ(CountPixels(*image, kMagenta), 49u);
}

// Drawn onto a larger magenta surface: every drawn pixel lies inside the measured box.
TEST(TextEffect, DrawingStaysInsideTheMeasuredBox)
{
    for (const char* text : {"Wedding", "jQ|fy", "A"}) {
        SCOPED_TRACE(text);
        CEffectTextShadow effect(text);
        effect.SetFontHeight(48);
        int width = 0, height = 0;
        effect.GetSize(&width, &height, nullptr);
        // The margin catches strokes that leave the box on any side. With the origin moved to (40,
        // 40), a box 100 wide covers x from 40 to 139.
        const int margin = 40, surfaceWidth = width + 2 * margin, surfaceHeight = height + 2 * margin;
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, surfaceWidth, surfaceHeight);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 0, 1);
        cairo_paint(cr);
        cairo_translate(cr, margin, margin);
        effect.Draw(cr, 0, 0, 1);
        cairo_destroy(cr);
        // Pending drawing must reach memory before the pixels are read directly.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        size_t inside = 0, outside = 0;
        for (int y = 0; y < surfaceHeight; ++y)
            for (int x = 0; x < surfaceWidth; ++x) {
                // RGB24 keeps each pixel in 32 bits with the upper 8 unused, so they are masked
                // off. The stride counts bytes, hence the cast after the addition.
                const uint32_t px = reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
                if (px == 0xFF00FF) continue;
                const bool in = x >= margin && x < margin + width && y >= margin && y < margin + height;
                (in ? inside : outside)++;
            }
        cairo_surface_destroy(surface);
        // Without this, an effect that draws nothing would pass.
        EXPECT_GT(inside, 50u);
        EXPECT_EQ(outside, 0u);
    }
}

TEST(TextEffect, PictureShowsShadowAndTextOnTransparentMagenta)
{
    CEffectTextShadow effect("MENU");
    effect.SetFontName("DejaVu Sans");
    effect.SetFontHeight(60);
    effect.SetTextColour({255, 255, 255});
    effect.SetShadowColour({0, 0, 255});

    std::unique_ptr<CxImage> bitmap(effect.CreateBitmap());
    ASSERT_NE(bitmap, nullptr);
    const size_t white = CountPixels(*bitmap, {255, 255, 255});
    const size_t blue = CountPixels(*bitmap, {255, 0, 0}); // stored blue, green, red
    EXPECT_GT(white, 100u);
    EXPECT_GT(blue, 50u);
    EXPECT_GT(CountPixels(*bitmap, kMagenta), white);
    // The text sits at (6, 6): the top-left corner shows the shadow's first layer, not the text.
    EXPECT_EQ(StoredPixel(*bitmap, 0, bitmap->GetHeight() - 1), kMagenta);

    // The pasting picture trades red and blue and makes magenta transparent.
    std::unique_ptr<CxImage> image(effect.CreateImage());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetTransIndex(), 0);
    const RGBQUAD trans = image->GetTransColor();
    EXPECT_EQ((Bgr{trans.rgbBlue, trans.rgbGreen, trans.rgbRed}), kMagenta);
    // Blue in the bitmap is stored as {255, 0, 0} and turns up here as {0, 0, 255}, with the same
    // count. White is the same in both orders.
    EXPECT_EQ(CountPixels(*image, {0, 0, 255}), blue);
    EXPECT_EQ(CountPixels(*image, {255, 255, 255}), white);

    // Ten pixels larger and pasted at (5, 5), which leaves a border of 5 all round. Screening
    // keeps white white, so its count must survive the paste.
    CxImage canvas(image->GetWidth() + 10, image->GetHeight() + 10, 24);
    canvas.FillSolid(0x080808);
    canvas.MixNormal(*image, CxImage::OpScreen, 5, 5, false);
    EXPECT_EQ(CountPixels(canvas, kMagenta), 0u);
    EXPECT_EQ(CountPixels(canvas, {255, 255, 255}), white);
}

TEST(TextEffect, KitColourOrderOfTitles)
{
    // A title colour V is set as the drawing colour red V & 255 ... and shows red (V >> 16) & 255.
    const EffectColour c = EffectColour::FromKitColour(0xFF0000);
    // For 0xFF0000, V & 255 is 0 and (V >> 16) & 255 is 255.
    EXPECT_EQ(c.red, 0);
    EXPECT_EQ(c.blue, 255);
    CEffectTextShadow effect("I");
    effect.SetFontName("DejaVu Sans");
    effect.SetFontHeight(80);
    effect.SetTextColour(c);
    effect.SetShadowColour(c);
    std::unique_ptr<CxImage> image(effect.CreateImage());
    ASSERT_NE(image, nullptr);
    EXPECT_GT(CountPixels(*image, {0, 0, 255}), 100u); // red on the menu
}

// Pictures made on worker threads at the same time match those of the calling thread.
TEST(TextEffect, SafeOnWorkerThreads)
{
    auto render = [] {
        CEffectTextShadow effect("Summer Trip");
        effect.SetFontHeight(36);
        effect.SetColourStep(20);
        effect.SetShadowColour({250, 0, 255});
        return std::unique_ptr<CxImage>(effect.CreateImage());
    };
    std::unique_ptr<CxImage> reference = render();
    ASSERT_NE(reference, nullptr);
    std::vector<std::unique_ptr<CxImage>> results(4);
    std::vector<std::thread> threads;
    // The vector has its full size before the threads start, so the references stay valid, and
    // each thread writes just its own element.
    for (auto& result : results)
        threads.emplace_back([&result, &render] { result = render(); });
    for (auto& t : threads)
        t.join();
    for (auto& result : results) {
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(result->GetWidth(), reference->GetWidth());
        ASSERT_EQ(result->GetHeight(), reference->GetHeight());
        // Compares 3 bytes a pixel and leaves out the padding that rounds a row up to a multiple
        // of 4 bytes: a width of 101 compares 303 of 304 bytes.
        for (unsigned long y = 0; y < reference->GetHeight(); ++y)
            ASSERT_EQ(0, memcmp(result->GetBits(y), reference->GetBits(y), reference->GetWidth() * 3));
    }
}
