// The imaging kit: pixel store, alpha, transparency, blending, scaling and sharpening.
#include "ximage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Keeps a picture as padded bottom-up rows of 24-bit pixels or palette indexes, with an optional
// unpadded alpha channel, and copies, pastes, scales and sharpens it. Constructors and loaders go
// through Create, which sizes the store and fills a grey palette; Destroy empties it again, and an
// empty pixel vector is what marks an image invalid. Mix reads the source through the transparency
// test, alpha and colour getters and writes through SetPixelColor, so it works for both kinds of
// store. The private pixel accessors check no bounds: their callers must stay inside the picture.
unsigned long StrideBytes(unsigned long width, unsigned long bpp)
{
    // Rounds the row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31)
    // / 32 = 4 words, so 16 bytes for 15 bytes of colour.
    return ((width * bpp + 31) / 32) * 4;
}

uint8_t BlendChannel(uint8_t target, uint8_t source, unsigned alpha)
{
    // Adding 127 before the division rounds to nearest: target 100, source 200, alpha 128 gives
    // (12700 + 25600 + 127) / 255 = 150.
    return static_cast<uint8_t>((target * (255u - alpha) + source * alpha + 127u) / 255u);
}

} // namespace

CxImage::CxImage(unsigned long) {}

CxImage::CxImage(unsigned long dwWidth, unsigned long dwHeight, unsigned long wBpp, unsigned long)
{
    Create(dwWidth, dwHeight, wBpp);
}

// The copy starts with b_CreateInner 0, so a copy of an image marked by load_file is not marked
// itself.
CxImage::CxImage(const CxImage& src, bool copypixels, bool, bool copyalpha)
    : m_width(src.m_width), m_height(src.m_height), m_bpp(src.m_bpp), m_effWidth(src.m_effWidth),
      m_palette(src.m_palette), m_transIndex(src.m_transIndex), m_transColor(src.m_transColor)
{
    if (copypixels)
        m_pixels = src.m_pixels;
    else
        m_pixels.assign(src.m_pixels.size(), 0);
    if (copyalpha) m_alpha = src.m_alpha;
}

CxImage::CxImage(uint8_t* buffer, unsigned long size, unsigned long imagetype)
{
    // A decoder can fail after it has made the store and filled some rows; Destroy drops that
    // partial picture so the image reads as invalid.
    if (buffer && size > 0 && !Decode(buffer, size, imagetype)) Destroy();
}

CxImage::~CxImage() = default;

bool CxImage::Create(unsigned long width, unsigned long height, unsigned long bpp)
{
    // Clearing first means a refused size leaves an invalid image, not the previous picture, and
    // no alpha of the old dimensions survives.
    Destroy();
    // The sides are tested before the product, so the multiplication only sees sides up to 16384.
    // A picture of 16384 x 4096 just fits the total; 16384 x 16384 does not.
    if (width == 0 || height == 0 || width > kImageMaxSidePixels || height > kImageMaxSidePixels ||
        width * height > kImageMaxTotalPixels)
        return false;
    // Rounds the depth up to one the store supports: 5 becomes 8, 2 becomes 4, 0 becomes 1, and 32
    // becomes 24.
    if (bpp > 8)
        bpp = 24;
    else if (bpp > 4)
        bpp = 8;
    else if (bpp > 1)
        bpp = 4;
    else
        bpp = 1;
    m_width = width;
    m_height = height;
    m_bpp = bpp;
    m_effWidth = StrideBytes(width, bpp);
    m_pixels.assign(m_effWidth * height, 0);
    if (bpp <= 8) {
        const unsigned entries = 1u << bpp;
        m_palette.resize(entries);
        for (unsigned i = 0; i < entries; ++i) {
            // Spreads the entries evenly from black to white: with 16 entries, index 3 gives 3 *
            // 255 / 15 = 51.
            const uint8_t grey = static_cast<uint8_t>(i * 255 / (entries - 1));
            m_palette[i] = {grey, grey, grey, 0};
        }
    }
    return true;
}

// The transparent index and colour are not reset here; they stay as last set.
void CxImage::Destroy()
{
    m_width = m_height = m_bpp = m_effWidth = 0;
    m_pixels.clear();
    m_palette.clear();
    m_alpha.clear();
}

bool CxImage::CreateFromArray(uint8_t* pArray, unsigned long dwWidth, unsigned long dwHeight,
                              unsigned long dwBitsperpixel, unsigned long dwBytesperline, bool bFlipImage)
{
    // The old picture is gone even when the arguments are then refused, so pArray must not point
    // into this image's own pixels.
    Destroy();
    // Only the row length can be checked here; the caller must supply dwHeight rows spaced
    // dwBytesperline apart.
    if (!pArray || (dwBitsperpixel != 24 && dwBitsperpixel != 32) ||
        dwBytesperline < dwWidth * (dwBitsperpixel / 8))
        return false;
    if (!Create(dwWidth, dwHeight, 24)) return false;
    const bool withAlpha = dwBitsperpixel == 32;
    if (withAlpha) m_alpha.assign(m_width * m_height, 255);
    for (unsigned long n = 0; n < m_height; ++n) {
        const uint8_t* in = pArray + n * dwBytesperline;
        const unsigned long row = bFlipImage ? m_height - 1 - n : n;
        uint8_t* out = GetBits(row);
        if (!withAlpha) {
            // Copies the colour bytes only; the padding keeps the zeros that Create wrote.
            std::memcpy(out, in, m_width * 3);
            continue;
        }
        for (unsigned long x = 0; x < m_width; ++x) {
            out[3 * x] = in[4 * x];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x + 2];
            // Alpha is indexed by the stored row, after any flip, and by width instead of stride
            // because its rows have no padding.
            m_alpha[row * m_width + x] = in[4 * x + 3];
        }
    }
    return true;
}

uint8_t* CxImage::GetBits(unsigned long row)
{
    if (!IsValid() || row >= m_height) return nullptr;
    return m_pixels.data() + row * m_effWidth;
}

bool CxImage::AlphaCreate()
{
    if (!IsValid()) return false;
    if (m_alpha.empty()) m_alpha.assign(m_width * m_height, 255);
    return true;
}

void CxImage::AlphaSet(uint8_t level)
{
    // AlphaCreate returns false for an invalid image, which is then left without a channel.
    if (AlphaCreate()) std::fill(m_alpha.begin(), m_alpha.end(), level);
}

uint8_t CxImage::AlphaGet(long x, long y) const
{
    if (m_alpha.empty() || x < 0 || y < 0 || x >= static_cast<long>(m_width) ||
        y >= static_cast<long>(m_height))
        return 255;
    return m_alpha[y * m_width + x];
}

RGBQUAD CxImage::RGBtoRGBQUAD(unsigned long cr)
{
    // Swaps the ends of the value into the store's byte order: 0x00FF8000 gives blue 255, green
    // 128, red 0.
    return {static_cast<uint8_t>((cr >> 16) & 0xFF), static_cast<uint8_t>((cr >> 8) & 0xFF),
            static_cast<uint8_t>(cr & 0xFF), 0};
}

uint8_t CxImage::GetNearestIndex(RGBQUAD c) const
{
    if (m_palette.empty()) return 0;
    long best = -1;
    size_t bestIndex = 0;
    for (size_t i = 0; i < m_palette.size(); ++i) {
        const long db = m_palette[i].rgbBlue - c.rgbBlue;
        const long dg = m_palette[i].rgbGreen - c.rgbGreen;
        const long dr = m_palette[i].rgbRed - c.rgbRed;
        const long distance = db * db + dg * dg + dr * dr;
        // The strict comparison keeps the lowest index on a tie; best is -1 until the first entry
        // has been measured.
        if (best < 0 || distance < best) {
            best = distance;
            bestIndex = i;
        }
    }
    return static_cast<uint8_t>(bestIndex);
}

uint8_t CxImage::GetPixelIndex(long x, long y) const
{
    const uint8_t* row = m_pixels.data() + y * m_effWidth;
    switch (m_bpp) {
    case 8:
        return row[x];
    case 4:
        // Two pixels share a byte, the left one in the high half: pixel 5 is the low half of byte
        // 2.
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 1:
        // The leftmost of eight pixels is the top bit: pixel 10 is in byte 1, shifted down by 5.
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    default:
        return 0;
    }
}

void CxImage::SetPixelIndex(long x, long y, uint8_t idx)
{
    // Depths below 8 rewrite only this pixel's bits, so its neighbours in the same byte survive;
    // index bits beyond the depth are dropped.
    uint8_t* row = m_pixels.data() + y * m_effWidth;
    switch (m_bpp) {
    case 8:
        row[x] = idx;
        break;
    case 4:
        if (x & 1)
            row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0xF0) | (idx & 0x0F));
        else
            row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0x0F) | ((idx & 0x0F) << 4));
        break;
    case 1: {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = (idx & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
        break;
    }
    default:
        break;
    }
}

RGBQUAD CxImage::GetPixelColor(long x, long y) const
{
    if (!IsValid() || x < 0 || y < 0 || x >= static_cast<long>(m_width) || y >= static_cast<long>(m_height))
        return {0, 0, 0, 0};
    if (m_bpp == 24) {
        const uint8_t* p = m_pixels.data() + y * m_effWidth + 3 * x;
        return {p[0], p[1], p[2], 0};
    }
    const uint8_t idx = GetPixelIndex(x, y);
    return idx < m_palette.size() ? m_palette[idx] : RGBQUAD{0, 0, 0, 0};
}

void CxImage::SetPixelColor(long x, long y, RGBQUAD c)
{
    if (m_bpp == 24) {
        uint8_t* p = m_pixels.data() + y * m_effWidth + 3 * x;
        p[0] = c.rgbBlue;
        p[1] = c.rgbGreen;
        p[2] = c.rgbRed;
    } else {
        // A palette image can't hold an arbitrary colour, so a blended result lands on the closest
        // entry it has.
        SetPixelIndex(x, y, GetNearestIndex(c));
    }
}

bool CxImage::IsTransparent(long x, long y) const
{
    if (m_transIndex < 0) return false;
    // Palette images compare the index, so another entry of the same colour is not transparent.
    // For 24-bit images the index only switches the test on and the colour decides.
    if (m_bpp <= 8) return GetPixelIndex(x, y) == m_transIndex;
    const RGBQUAD c = GetPixelColor(x, y);
    return c.rgbBlue == m_transColor.rgbBlue && c.rgbGreen == m_transColor.rgbGreen &&
           c.rgbRed == m_transColor.rgbRed;
}

void CxImage::Mix(CxImage& imgsrc2, ImageOpType op, long lXOffset, long lYOffset, bool bMixAlpha)
{
    if (op != OpScreen || !IsValid() || !imgsrc2.IsValid()) return;
    const long width = static_cast<long>(m_width), height = static_cast<long>(m_height);
    const long srcWidth = static_cast<long>(imgsrc2.m_width), srcHeight = static_cast<long>(imgsrc2.m_height);
    // Clips to the columns both pictures have: a target 100 wide, a source 40 wide and offset -30
    // give columns 30 to 69, read from source columns 0 to 39.
    const long x0 = std::max(0L, -lXOffset), x1 = std::min(width, srcWidth - lXOffset);
    const long y0 = std::max(0L, -lYOffset), y1 = std::min(height, srcHeight - lYOffset);
    const bool mixAlpha = bMixAlpha && !m_alpha.empty();
    for (long y = y0; y < y1; ++y) {
        const long sy = y + lYOffset;
        for (long x = x0; x < x1; ++x) {
            const long sx = x + lXOffset;
            if (imgsrc2.IsTransparent(sx, sy)) continue;
            const unsigned a = imgsrc2.AlphaGet(sx, sy);
            // Alpha 0 would leave the target's colour as it is, so the pixel can be skipped.
            if (a == 0 && !mixAlpha) continue;
            const RGBQUAD s = imgsrc2.GetPixelColor(sx, sy);
            if (a == 255) {
                SetPixelColor(x, y, s);
            } else {
                const RGBQUAD t = GetPixelColor(x, y);
                SetPixelColor(x, y,
                              {BlendChannel(t.rgbBlue, s.rgbBlue, a), BlendChannel(t.rgbGreen, s.rgbGreen, a),
                               BlendChannel(t.rgbRed, s.rgbRed, a), 0});
            }
            if (mixAlpha) {
                uint8_t& ta = m_alpha[y * m_width + x];
                // Source alpha covers its share and the old alpha counts for the rest: 128 over
                // 128 gives 128 + (128 * 127 + 127) / 255 = 192.
                ta = static_cast<uint8_t>(a + (ta * (255u - a) + 127u) / 255u);
            }
        }
    }
}

bool CxImage::Resample(long newx, long newy, int mode, CxImage* iDst)
{
    if (mode != 1 || !IsValid() || newx <= 0 || newy <= 0) return false;
    // The result is built apart from both images, so a refused size leaves the target untouched
    // and iDst may be this image itself.
    CxImage scaled(static_cast<unsigned long>(newx), static_cast<unsigned long>(newy), m_bpp);
    if (!scaled.IsValid()) return false;
    // Replaces the grey palette made by Create, since the indexes are copied as they are.
    scaled.m_palette = m_palette;
    scaled.m_transIndex = m_transIndex;
    scaled.m_transColor = m_transColor;
    if (!m_alpha.empty()) scaled.m_alpha.assign(scaled.m_width * scaled.m_height, 255);
    std::vector<long> columns(newx);
    // Works out the source column of each new column once for all rows: from 10 columns to 4 these
    // are 0, 2, 5 and 7, always below the old width.
    for (long x = 0; x < newx; ++x)
        columns[x] = static_cast<long>(static_cast<unsigned long long>(x) * m_width / newx);
    for (long y = 0; y < newy; ++y) {
        const long sy = static_cast<long>(static_cast<unsigned long long>(y) * m_height / newy);
        const uint8_t* in = m_pixels.data() + sy * m_effWidth;
        uint8_t* out = scaled.m_pixels.data() + y * scaled.m_effWidth;
        for (long x = 0; x < newx; ++x) {
            const long sx = columns[x];
            if (m_bpp == 24)
                std::memcpy(out + 3 * x, in + 3 * sx, 3);
            else
                scaled.SetPixelIndex(x, y, GetPixelIndex(sx, sy));
            if (!m_alpha.empty()) scaled.m_alpha[y * newx + x] = m_alpha[sy * m_width + sx];
        }
    }
    // Moved member by member because assignment is deleted; the target's b_CreateInner keeps its
    // value.
    CxImage& target = iDst ? *iDst : *this;
    target.m_width = scaled.m_width;
    target.m_height = scaled.m_height;
    target.m_bpp = scaled.m_bpp;
    target.m_effWidth = scaled.m_effWidth;
    target.m_pixels = std::move(scaled.m_pixels);
    target.m_palette = std::move(scaled.m_palette);
    target.m_alpha = std::move(scaled.m_alpha);
    target.m_transIndex = scaled.m_transIndex;
    target.m_transColor = scaled.m_transColor;
    return true;
}

bool CxImage::UnsharpMask(float radius, float amount, int threshold)
{
    if (!IsValid() || m_bpp != 24) return false;
    // Gaussian kernel: standard deviation |radius| + 1, reaching out to twice that.
    const double sigma = std::fabs(radius) + 1.0;
    // The default radius 5 gives a deviation of 6, half = ceil(11.5) = 12 and so 25 weights.
    const long half = static_cast<long>(std::ceil(2.0 * sigma - 0.5));
    std::vector<float> kernel(2 * half + 1);
    double sum = 0;
    for (long i = -half; i <= half; ++i)
        sum += kernel[i + half] = static_cast<float>(std::exp(-(i * i) / (2.0 * sigma * sigma)));
    // The weights must add up to 1, or the blur would brighten or darken even areas and show a
    // difference where there is none.
    for (float& k : kernel)
        k = static_cast<float>(k / sum);

    const long width = static_cast<long>(m_width), height = static_cast<long>(m_height);
    const size_t count = m_width * m_height * 3;
    // A Gaussian blur splits into a pass along the rows and one down the columns, far cheaper than
    // a square kernel. Floats keep the first pass unrounded for the second.
    std::vector<float> across(count), blurred(count);
    for (long y = 0; y < height; ++y) {
        const uint8_t* row = m_pixels.data() + y * m_effWidth;
        for (long x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                float acc = 0;
                for (long i = -half; i <= half; ++i) {
                    // Beyond the border the edge pixel is repeated, so the weights still add up to
                    // 1 there.
                    const long sx = std::clamp(x + i, 0L, width - 1);
                    acc += kernel[i + half] * row[3 * sx + c];
                }
                across[(y * width + x) * 3 + c] = acc;
            }
    }
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                float acc = 0;
                for (long i = -half; i <= half; ++i) {
                    const long sy = std::clamp(y + i, 0L, height - 1);
                    acc += kernel[i + half] * across[(sy * width + x) * 3 + c];
                }
                blurred[(y * width + x) * 3 + c] = acc;
            }
    // Pixels can be overwritten in place because the whole blur is finished by now.
    for (long y = 0; y < height; ++y) {
        uint8_t* row = m_pixels.data() + y * m_effWidth;
        for (long x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const int value = row[3 * x + c];
                const int diff = value - static_cast<int>(std::lround(blurred[(y * width + x) * 3 + c]));
                if (diff == 0 || std::abs(diff) < threshold) continue;
                // Pixel 200 with blur 180 and amount 0.5 becomes 210; pixel 250 with blur 200
                // would reach 275 and is held at 255.
                row[3 * x + c] = static_cast<uint8_t>(
                    std::clamp(static_cast<int>(std::lround(value + amount * diff)), 0, 255));
            }
    }
    return true;
}
