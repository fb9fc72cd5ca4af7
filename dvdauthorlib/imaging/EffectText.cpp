// Text effects drawn with pango/cairo into kit pictures.
#include "EffectText.h"

#include "ximage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <cairo.h>
#include <pango/pangocairo.h>

namespace
{

// The toolkit's script font family on this platform: URW's chancery face (fonts-urw-base35,
// under its new and its old name), else DejaVu.
constexpr const char* kScriptFontFamilies = "Z003,URW Chancery L,DejaVu Serif";
constexpr int kDefaultFontPixels = 12;
// Background of the effect's picture, transparent when pasted (kit colour, also its own inverse).
constexpr unsigned long kEffectBackground = 0xFF00FF;

// One deleter serves both pointer types; the overload is chosen by the pointer held.
struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoDeleter>;

// A context on a small image surface of the calling thread, for measuring.
CairoPtr MakeMeasuringContext()
{
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    // The context takes its own reference to the surface, so the surface outlives the smart
    // pointer that is released on return.
    return CairoPtr(cairo_create(surface.get()));
}

struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

LayoutPtr MakeLayout(cairo_t* cr, const char* text, const PangoFontDescription* font)
{
    LayoutPtr layout(pango_cairo_create_layout(cr));
    cairo_font_options_t* options = cairo_font_options_create();
    // Grey antialiasing blends glyph edges evenly between text and background, where subpixel
    // rendering would leave coloured fringes.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout.get()), options);
    cairo_font_options_destroy(options);
    // The layout was created before the font options changed, and Pango requires this call to make
    // it drop what it worked out from the old context.
    pango_layout_context_changed(layout.get());
    pango_layout_set_font_description(layout.get(), font);
    pango_layout_set_text(layout.get(), text, -1);
    return layout;
}

// Box holding the layout's lines and its glyphs' ink, in pixels relative to the layout origin.
PangoRectangle ExtentBox(PangoLayout* layout)
{
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Text of blanks alone has no ink; joining an empty ink box would only distort the result.
    if (ink.width <= 0 || ink.height <= 0) return logical;
    // With ink from -2 to 18 and the logical box from 0 to 25, left is -2, right is 25 and the
    // width 27. Slanted script glyphs may overhang the logical box in this way.
    const int left = std::min(ink.x, logical.x), top = std::min(ink.y, logical.y);
    const int right = std::max(ink.x + ink.width, logical.x + logical.width);
    const int bottom = std::max(ink.y + ink.height, logical.y + logical.height);
    return {left, top, right - left, bottom - top};
}

bool HasText(const char* text)
{
    return text && *text;
}

int ClampComponent(int value)
{
    return std::clamp(value, 0, 255);
}

} // namespace

CEffectText::CEffectText(const char* text) : m_font(pango_font_description_new())
{
    // SetText frees the previous m_text, so that field must already be null here.
    SetText(text);
    pango_font_description_set_family(m_font, kScriptFontFamilies);
    pango_font_description_set_style(m_font, PANGO_STYLE_NORMAL);
    pango_font_description_set_weight(m_font, PANGO_WEIGHT_NORMAL);
    // Absolute sizes are in Pango units, 1024 to a pixel, and do not depend on the screen's
    // resolution: 12 pixels are 12288 units.
    pango_font_description_set_absolute_size(m_font, kDefaultFontPixels * PANGO_SCALE);
}

CEffectText::~CEffectText()
{
    free(m_text);
    pango_font_description_free(m_font);
}

void CEffectText::SetText(const char* text)
{
    free(m_text);
    // Keeps a copy of its own, released by the destructor. With null or empty text the object
    // measures 0 by 0 and draws nothing.
    m_text = text ? strdup(text) : nullptr;
}

int CEffectText::SetFontHeight(int pixels)
{
    // Zero or a negative height leaves the present size in force, and the method still returns 1.
    if (pixels > 0)
        pango_font_description_set_absolute_size(m_font, static_cast<double>(pixels) * PANGO_SCALE);
    return 1;
}

int CEffectText::SetFontName(const char* faceName)
{
    // A null or empty name brings back the script families, a comma-separated list that Pango
    // tries in order.
    pango_font_description_set_family(m_font, faceName && *faceName ? faceName : kScriptFontFamilies);
    return 1;
}

int CEffectText::GetTextExtent(int* width, int* height, cairo_t* context) const
{
    int w = 0, h = 0;
    if (HasText(m_text)) {
        // Declared before the layout so that it is destroyed after it, and the measuring context
        // lasts as long as it is used.
        CairoPtr own;
        if (!context) {
            own = MakeMeasuringContext();
            context = own.get();
        }
        LayoutPtr layout = MakeLayout(context, m_text, m_font);
        const PangoRectangle box = ExtentBox(layout.get());
        w = box.width;
        h = box.height;
    }
    if (width) *width = w;
    if (height) *height = h;
    return 1;
}

void CEffectText::DrawTextAt(cairo_t* context, int x, int y, EffectColour colour) const
{
    if (!context || !HasText(m_text)) return;
    LayoutPtr layout = MakeLayout(context, m_text, m_font);
    const PangoRectangle box = ExtentBox(layout.get());
    cairo_set_source_rgb(context, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
    // Puts the box's top left corner, not the layout's origin, at (x, y). With box.x at -2 and x
    // at 0 the origin moves to 2, and the overhang begins at 0 instead of being cut off.
    cairo_move_to(context, x - box.x, y - box.y);
    pango_cairo_show_layout(context, layout.get());
}

CEffectTextShadow::CEffectTextShadow(const char* text) : CEffectText(text) {}

void CEffectTextShadow::Draw(cairo_t* context, int, int, int)
{
    EffectColour layer = m_shadowColour;
    // With a depth of 3 the shadow is drawn at (0,0), (1,1) and (2,2), each layer over the one
    // before, and the text last at (3,3). A depth of 0 leaves the text alone.
    for (int i = 0; i < m_depthX; ++i) {
        DrawTextAt(context, i, i, layer);
        // The step accumulates from layer to layer, so clamping is needed: a component of 250 with
        // a step of 10 stops at 255.
        layer = {ClampComponent(layer.red + m_colourStep), ClampComponent(layer.green + m_colourStep),
                 ClampComponent(layer.blue + m_colourStep)};
    }
    DrawTextAt(context, m_depthX, m_depthX, m_textColour);
}

int CEffectTextShadow::GetSize(int* width, int* height, cairo_t* context)
{
    int w = 0, h = 0;
    GetTextExtent(&w, &h, context);
    // A text 100 wide with a depth of 3 gives 104. The extra pixel also keeps the size at 1 or
    // more for empty text, so CreateBitmap never asks for an image without pixels.
    if (width) *width = w + std::abs(m_depthX) + 1;
    if (height) *height = h + std::abs(m_depthY) + 1;
    return 1;
}

CxImage* CEffectTextShadow::CreateBitmap()
{
    int width = 0, height = 0;
    GetSize(&width, &height, nullptr);
    // Held by a smart pointer so that the early returns below free it.
    auto picture = std::make_unique<CxImage>(width, height, 24);
    if (!picture->IsValid()) return nullptr;

    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    {
        CairoPtr cr(cairo_create(surface.get()));
        const RGBQUAD bg = CxImage::RGBtoRGBQUAD(kEffectBackground);
        cairo_set_source_rgb(cr.get(), bg.rgbRed / 255.0, bg.rgbGreen / 255.0, bg.rgbBlue / 255.0);
        cairo_paint(cr.get());
        Draw(cr.get(), 0, 0, 1);
        // A cairo context keeps its first error, so this one check covers the painting and all of
        // Draw.
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    }
    // Cairo requires a flush before the pixels are read directly, as drawing may still be pending.
    cairo_surface_flush(surface.get());

    // RGB24 pixels are native 32-bit words 0x00RRGGBB, rows top-down.
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    // The distance between rows in bytes, which may exceed 4 * width; rows must be stepped by it.
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int r = 0; r < height; ++r) {
        const auto* in = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(r) * stride);
        // The picture's rows run bottom-up, so in a picture 10 high the surface's row 0 goes to
        // row 9.
        uint8_t* out = picture->GetBits(static_cast<unsigned long>(height - 1 - r));
        for (int x = 0; x < width; ++x) {
            // Bytes are stored blue, green, red: 0x00112233 becomes 0x33, 0x22, 0x11.
            out[3 * x] = static_cast<uint8_t>(in[x] & 0xFF);
            out[3 * x + 1] = static_cast<uint8_t>((in[x] >> 8) & 0xFF);
            out[3 * x + 2] = static_cast<uint8_t>((in[x] >> 16) & 0xFF);
        }
    }
    // Ownership passes to the caller, who must delete the picture.
    return picture.release();
}

CxImage* CEffectTextShadow::CreateImage()
{
    CxImage* picture = CreateBitmap();
    if (!picture) return nullptr;
    for (unsigned long y = 0; y < picture->GetHeight(); ++y) {
        // Fetched anew for each row, because rows are padded to 4 bytes: 5 pixels take 15 bytes
        // but 16 are stored.
        uint8_t* p = picture->GetBits(y);
        for (unsigned long x = 0; x < picture->GetWidth(); ++x, p += 3)
            std::swap(p[0], p[2]);
    }
    picture->SetTransIndex(0);
    // The colour key still matches after the swap above, since its red and blue are equal.
    picture->SetTransColor(CxImage::RGBtoRGBQUAD(kEffectBackground));
    return picture;
}
