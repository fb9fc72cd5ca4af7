// Image operations of the menu renderer: format lookup, fills, colour replacement, top-down
// pasting and stretching.
#include "ximage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// FindType scans this table from the top and stops at the row with the empty extension, so that
// row must stay last and new formats go above it. Several spellings may share one id, as jpeg and
// jpg do.
const x_image_type x_image_types[] = {
    {"bmp", CXIMAGE_FORMAT_BMP},  {"jpeg", CXIMAGE_FORMAT_JPG},  {"jpg", CXIMAGE_FORMAT_JPG},
    {"gif", CXIMAGE_FORMAT_GIF},  {"png", CXIMAGE_FORMAT_PNG},   {"ico", CXIMAGE_FORMAT_ICO},
    {"tiff", CXIMAGE_FORMAT_TIF}, {"tif", CXIMAGE_FORMAT_TIF},   {"tga", CXIMAGE_FORMAT_TGA},
    {"pcx", CXIMAGE_FORMAT_PCX},  {"wbmp", CXIMAGE_FORMAT_WBMP}, {"wmf", CXIMAGE_FORMAT_WMF},
    {"emf", CXIMAGE_FORMAT_WMF},  {"jp2", CXIMAGE_FORMAT_JP2},   {"j2k", CXIMAGE_FORMAT_JP2},
    {"jpc", CXIMAGE_FORMAT_JPC},  {"j2c", CXIMAGE_FORMAT_JPC},   {"pgx", CXIMAGE_FORMAT_PGX},
    {"ras", CXIMAGE_FORMAT_RAS},  {"pnm", CXIMAGE_FORMAT_PNM},   {"pgm", CXIMAGE_FORMAT_PNM},
    {"ppm", CXIMAGE_FORMAT_PNM},  {"", CXIMAGE_FORMAT_UNKNOWN},
};

namespace
{

// Largest picture file load_file reads.
constexpr long kMaxImageFileBytes = 256l * 1024 * 1024;

// Stored-row span [first, last] of an inclusive rectangle, clipped; false when empty.
bool ClipInclusive(long start, long end, long size, long& first, long& last)
{
    // For size 10, a span of -5 to 3 becomes 0 to 3 and 4 to 20 becomes 4 to 9. A span of 12 to 20
    // becomes 12 to 9, which is empty and returns false.
    first = std::max(0L, start);
    last = std::min(size - 1, end);
    return first <= last;
}

} // namespace

// Expects the extension without its dot and ignores case, so "PNG" finds the png row.
unsigned long CxImage::FindType(const char* ext)
{
    if (!ext || !*ext) return CXIMAGE_FORMAT_UNKNOWN;
    for (const x_image_type* row = x_image_types; *row->ext; ++row)
        if (strcasecmp(row->ext, ext) == 0) return row->id;
    return CXIMAGE_FORMAT_UNKNOWN;
}

unsigned long CxImage::FindFileType(const char* filename)
{
    if (!filename) return CXIMAGE_FORMAT_UNKNOWN;
    // The last dot counts: "a.b.png" gives "png". A dot in a folder name, as in "dir.x/file",
    // yields "x/file", which matches no row, and a trailing dot yields an empty extension; both
    // end as unknown.
    const char* dot = strrchr(filename, '.');
    return dot ? FindType(dot + 1) : CXIMAGE_FORMAT_UNKNOWN;
}

// Picks the decoder by the file name's extension, not by its contents, and hands the whole file to
// the constructor from memory. The caller owns the result and gives it back through
// destroy_loaded_image. Nothing here tests the constructed image, so a non-null result means only
// that the bytes were read.
CxImage* CxImage::load_file(const char* filename)
{
    const unsigned long type = FindFileType(filename);
    if (type == CXIMAGE_FORMAT_UNKNOWN) return nullptr;
    // Without waiting for a writer: a FIFO opens at once, and the descriptor's own file decides,
    // so that neither a FIFO nor a device (nor one swapped in for the file) is read.
    int const fd = open(filename, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(fdopen(fd, "rb"), fclose);
    // Once fdopen succeeds, fclose also closes the descriptor. If it fails, the empty pointer runs
    // no deleter, so the descriptor has to be closed by hand.
    if (!file) close(fd);
    if (!file || fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
    const long size = ftell(file.get());
    // Catches an empty file and the -1 ftell returns on failure, before the size is used for an
    // allocation.
    if (size <= 0 || size > kMaxImageFileBytes || fseek(file.get(), 0, SEEK_SET) != 0) return nullptr;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // A file that shrank after it was measured gives a short read and is refused.
    if (fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return nullptr;
    auto* image = new CxImage(bytes.data(), bytes.size(), type);
    image->b_CreateInner = 1;
    return image;
}

void CxImage::destroy_loaded_image(CxImage* image)
{
    // The mark set by load_file decides: an image created any other way is left alone, as is null.
    if (image && image->b_CreateInner) delete image;
}

void CxImage::FillSolid(unsigned long color)
{
    if (!IsValid()) return;
    if (m_bpp <= 8) {
        // Up to 8 bits a pixel holds a palette index, so the fill uses the palette entry nearest
        // to the colour, not necessarily the colour itself.
        FillPixelIndex(GetNearestIndex(RGBtoRGBQUAD(color)));
        return;
    }
    const RGBQUAD q = RGBtoRGBQUAD(color);
    for (unsigned long y = 0; y < m_height; ++y) {
        uint8_t* p = GetBits(y);
        for (unsigned long x = 0; x < m_width; ++x, p += 3) {
            p[0] = q.rgbBlue;
            p[1] = q.rgbGreen;
            p[2] = q.rgbRed;
        }
    }
}

// The rectangle counts rows from the top and leaves out its right and bottom edges, unlike the
// FillPixelIndex rectangle, which counts stored rows from the bottom and includes its ends.
void CxImage::FillSolid(unsigned long color, tagRECT* rect)
{
    if (!IsValid() || !rect) return;
    const long width = static_cast<long>(m_width), height = static_cast<long>(m_height);
    const long left = std::max<long>(0, rect->left), right = std::min<long>(width, rect->right);
    const long top = std::max<long>(0, rect->top), bottom = std::min<long>(height, rect->bottom);
    if (left >= right || top >= bottom) return;
    if (m_bpp <= 8) {
        // Same rectangle in stored rows, ends included.
        tagRECT stored = {static_cast<int32_t>(left), static_cast<int32_t>(height - bottom),
                          static_cast<int32_t>(right - 1), static_cast<int32_t>(height - 1 - top)};
        // At height 100, top 10 and bottom 30 become stored rows 70 to 89: the same 20 rows, seen
        // from below.
        FillPixelIndex(GetNearestIndex(RGBtoRGBQUAD(color)), &stored);
        return;
    }
    const RGBQUAD q = RGBtoRGBQUAD(color);
    for (long r = top; r < bottom; ++r) {
        uint8_t* p = GetBits(static_cast<unsigned long>(height - 1 - r)) + 3 * left;
        for (long x = left; x < right; ++x, p += 3) {
            p[0] = q.rgbBlue;
            p[1] = q.rgbGreen;
            p[2] = q.rgbRed;
        }
    }
}

void CxImage::FillPixelIndex(uint8_t idx)
{
    if (!IsValid() || m_bpp > 8) return;
    tagRECT all = {0, 0, static_cast<int32_t>(m_width - 1), static_cast<int32_t>(m_height - 1)};
    FillPixelIndex(idx, &all);
}

// Takes stored rows, row 0 being the bottom one, with both ends included: {0, 0, 0, 0} sets one
// pixel. Parts outside the image are clipped, and images above 8 bits are left unchanged.
void CxImage::FillPixelIndex(uint8_t idx, tagRECT* rect)
{
    if (!IsValid() || m_bpp > 8 || !rect) return;
    long x0, x1, y0, y1;
    if (!ClipInclusive(rect->left, rect->right, static_cast<long>(m_width), x0, x1) ||
        !ClipInclusive(rect->top, rect->bottom, static_cast<long>(m_height), y0, y1))
        return;
    for (long y = y0; y <= y1; ++y)
        for (long x = x0; x <= x1; ++x)
            SetPixelIndex(x, y, idx);
}

void CxImage::ReplaceClr(unsigned long from, unsigned long to, bool bEqual)
{
    if (!IsValid()) return;
    tagRECT all = {0, 0, static_cast<int32_t>(m_width - 1), static_cast<int32_t>(m_height - 1)};
    ReplaceClr(from, to, &all, bEqual);
}

// Works on 24-bit images only and returns without a change for others. The rectangle is in stored
// rows with its ends included, as in FillPixelIndex.
void CxImage::ReplaceClr(unsigned long from, unsigned long to, tagRECT* rect, bool bEqual)
{
    if (!IsValid() || m_bpp != 24 || !rect) return;
    long x0, x1, y0, y1;
    if (!ClipInclusive(rect->left, rect->right, static_cast<long>(m_width), x0, x1) ||
        !ClipInclusive(rect->top, rect->bottom, static_cast<long>(m_height), y0, y1))
        return;
    const RGBQUAD f = RGBtoRGBQUAD(from), t = RGBtoRGBQUAD(to);
    for (long y = y0; y <= y1; ++y) {
        uint8_t* p = GetBits(static_cast<unsigned long>(y)) + 3 * x0;
        for (long x = x0; x <= x1; ++x, p += 3) {
            const bool same = p[0] == f.rgbBlue && p[1] == f.rgbGreen && p[2] == f.rgbRed;
            // With bEqual true the pixels that match "from" are recoloured; with false it is the
            // ones that differ, so "from" is the colour that survives.
            if (same == bEqual) {
                p[0] = t.rgbBlue;
                p[1] = t.rgbGreen;
                p[2] = t.rgbRed;
            }
        }
    }
}

void CxImage::ReplacePixelIndex(uint8_t, uint8_t, bool) {}

void CxImage::ReplacePixelIndex(uint8_t, uint8_t, tagRECT*, bool) {}

int CxImage::MixNormal(CxImage& imgsrc2, ImageOpType op, long x, long y, bool bMixAlpha)
{
    // Turns a top-down position into the offset that leads from a target pixel to a source pixel,
    // hence -x. With a target 100 high, a source 20 high and y 10, the offset is -70: target row
    // 70, the lowest one covered, takes source row 0.
    Mix(imgsrc2, op, -x, y + static_cast<long>(imgsrc2.GetHeight()) - static_cast<long>(m_height), bMixAlpha);
    return 1;
}

// Scales a copy of this image to the size of the rectangle and pastes it at the rectangle's top
// left corner, counted from the top of the target. {10, 20, 110, 70} gives a 100 by 50 copy at 10,
// 20. This image keeps its own size.
bool CxImage::StretchImage(CxImage* target, tagRECT rect)
{
    if (!target || !IsValid()) return false;
    CxImage scaled;
    if (!Resample(rect.right - rect.left, rect.bottom - rect.top, 1, &scaled)) return false;
    target->MixNormal(scaled, OpScreen, rect.left, rect.top, false);
    return true;
}

tagRECT HelpCropRect(tagRECT crop, long pictureWidth, long pictureHeight)
{
    tagRECT r = crop;
    r.left = std::max<int32_t>(0, r.left);
    r.top = std::max<int32_t>(0, r.top);
    // A right or bottom edge below 1 or beyond the picture means "up to the picture's edge". In a
    // 720 by 576 picture, {100, 0, 0, 0} becomes {100, 0, 720, 576}.
    if (r.right < 1 || r.right > pictureWidth) r.right = static_cast<int32_t>(pictureWidth);
    if (r.bottom < 1 || r.bottom > pictureHeight) r.bottom = static_cast<int32_t>(pictureHeight);
    // A crop with nothing left in it, such as a left edge of 800 in that picture, falls back to
    // the whole picture, so a picture with a positive size never gets an empty rectangle.
    if (r.left >= r.right || r.top >= r.bottom)
        r = {0, 0, static_cast<int32_t>(pictureWidth), static_cast<int32_t>(pictureHeight)};
    return r;
}
