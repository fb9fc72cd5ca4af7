// The imaging kit: in-memory raster pictures for menu pages and thumbnails.
//
// Pixel store: rows bottom-up (stored row 0 is the bottom row), each row padded to a multiple
// of 4 bytes (GetEffWidth()). 24-bit pixels are blue, green, red bytes (the BMP layout);
// images of 8 bits or fewer per pixel hold palette indexes. The optional alpha channel holds
// one byte per pixel, bottom-up, rows not padded.
//
// Colours passed in are kit colour values 0x00BBGGRR: red in bits 0-7, green 8-15, blue 16-23.
//
// Decoding never ends the process: a truncated, corrupt or oversized picture gives an invalid
// image (IsValid() false), which every operation treats as a picture without pixels.
#pragma once

#include <cstdint>
#include <vector>

class wxImage;

struct tagRGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};
using RGBQUAD = tagRGBQUAD;

// Rectangle {left, top, right, bottom}.
struct tagRECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Kit format ids.
enum ENUM_CXIMAGE_FORMATS : unsigned long {
    CXIMAGE_FORMAT_UNKNOWN = 0,
    CXIMAGE_FORMAT_BMP = 1,
    CXIMAGE_FORMAT_GIF = 2,
    CXIMAGE_FORMAT_JPG = 3,
    CXIMAGE_FORMAT_PNG = 4,
    CXIMAGE_FORMAT_ICO = 5,
    CXIMAGE_FORMAT_TIF = 6,
    CXIMAGE_FORMAT_TGA = 7,
    CXIMAGE_FORMAT_PCX = 8,
    CXIMAGE_FORMAT_WBMP = 9,
    CXIMAGE_FORMAT_WMF = 10,
    CXIMAGE_FORMAT_JP2 = 11,
    CXIMAGE_FORMAT_JPC = 12,
    CXIMAGE_FORMAT_PGX = 13,
    CXIMAGE_FORMAT_PNM = 14,
    CXIMAGE_FORMAT_RAS = 15,
};

// One row of the extension table; the table ends with a row whose extension is empty.
struct x_image_type {
    const char* ext;
    unsigned long id;
};
extern const x_image_type x_image_types[];

// Largest picture the kit makes or decodes.
inline constexpr unsigned long kImageMaxSidePixels = 16384;
inline constexpr unsigned long kImageMaxTotalPixels = 64ul * 1024 * 1024;

class CxImage
{
  public:
    // OpScreen: pastes the source over the overlap, skipping its transparent-colour pixels and
    // blending the others by the source alpha a (255 without a channel):
    // (target x (255 - a) + source x a) / 255, rounded, so alpha 0 keeps the target exactly and
    // alpha 255 gives the source exactly.
    enum ImageOpType { OpScreen };

    // Empty image (imagetype is ignored).
    explicit CxImage(unsigned long imagetype = 0);
    // Blank image of width x height; bpp above 8 gives 24-bit pixels, else 8, 4 or 1-bit indexes
    // with a grey palette. Pixels start black (index 0), no alpha. Invalid when a side is 0 or the
    // size exceeds the kit's limits.
    CxImage(unsigned long dwWidth, unsigned long dwHeight, unsigned long wBpp, unsigned long imagetype = 0);
    // Copy; without copypixels the pixels start black, without copyalpha there is no alpha.
    // The kit keeps no selection, so copyselection has no effect.
    CxImage(const CxImage& src, bool copypixels = true, bool copyselection = true, bool copyalpha = true);
    // Decodes a picture in memory of the given format (BMP, GIF, JPEG, PNG). GIF and PNG
    // transparency becomes the alpha channel. Invalid on any failure or another format.
    CxImage(uint8_t* buffer, unsigned long size, unsigned long imagetype);
    virtual ~CxImage();

    CxImage& operator=(const CxImage&) = delete;

    // Makes a 24-bit (or 32-bit: blue, green, red, alpha bytes, giving an alpha channel) image
    // from an array of rows; array row n becomes stored row n, or stored row height - 1 - n
    // with bFlipImage. Result false (image invalid) on bad arguments.
    bool CreateFromArray(uint8_t* pArray, unsigned long dwWidth, unsigned long dwHeight,
                         unsigned long dwBitsperpixel, unsigned long dwBytesperline, bool bFlipImage);

    // Encodes as JPEG (3, quality kJpegQuality, alpha ignored) or PNG (4, with the alpha
    // channel) into a new buffer allocated with malloc: the caller frees it with free().
    // Result false (buffer null, size 0) on failure or another format.
    bool Encode(uint8_t*& buffer, long& size, unsigned long imagetype);
    // Writes the picture to a file in the given format (as Encode). Result false on failure.
    bool Save(const char* filename, unsigned long imagetype);

    bool IsValid() const { return !m_pixels.empty(); }
    unsigned long GetWidth() const { return m_width; }
    unsigned long GetHeight() const { return m_height; }
    // Bits per pixel of the store: 24, 8, 4 or 1 (0 for an invalid image).
    unsigned long GetBpp() const { return m_bpp; }
    // Bytes per stored row (the padded stride).
    unsigned long GetEffWidth() const { return m_effWidth; }
    // Start of stored row `row` (row 0 is the bottom row); null past the last row or when invalid.
    uint8_t* GetBits(unsigned long row = 0);

    // Gives the image an alpha channel, all 255; an existing channel is kept.
    bool AlphaCreate();
    // Sets the whole alpha channel to level (making the channel when there is none).
    void AlphaSet(uint8_t level);
    bool AlphaIsValid() const { return !m_alpha.empty(); }
    // Alpha byte of stored pixel (x, y); 255 without a channel or outside the picture.
    uint8_t AlphaGet(long x, long y) const;

    // With an index of 0 or more set, pixels of the transparent colour (or, in palette images,
    // of that index) count as transparent in Mix. -1: none.
    void SetTransIndex(long idx) { m_transIndex = idx; }
    long GetTransIndex() const { return m_transIndex; }
    void SetTransColor(RGBQUAD rgb) { m_transColor = rgb; }
    RGBQUAD GetTransColor() const { return m_transColor; }

    static RGBQUAD RGBtoRGBQUAD(unsigned long cr);
    // Nearest palette entry (squared distance); 0 for images without a palette.
    uint8_t GetNearestIndex(RGBQUAD c) const;
    // Colour of stored pixel (x, y), through the palette for index images; black outside.
    RGBQUAD GetPixelColor(long x, long y) const;

    // Blends the source over this image (op must be OpScreen): target stored pixel (x, y) takes
    // source stored pixel (x + lXOffset, y + lYOffset); only the overlap is touched. With
    // bMixAlpha and an alpha channel here, this image's alpha becomes the union of both.
    void Mix(CxImage& imgsrc2, ImageOpType op, long lXOffset, long lYOffset, bool bMixAlpha = false);
    // Nearest-pixel scaling (mode 1; other modes fail) into iDst, or into this image when iDst
    // is null; alpha and transparency are carried over. Result false on failure.
    bool Resample(long newx, long newy, int mode = 1, CxImage* iDst = nullptr);
    // Unsharp mask of 24-bit pixels: Gaussian blur of standard deviation |radius| + 1,
    // value = pixel + amount x (pixel - blur) where |pixel - blur| is at least threshold.
    bool UnsharpMask(float radius = 5.0f, float amount = 0.5f, int threshold = 0);

    // --- Additions for the menu renderer ---

    // Format id of an extension without the dot (any case); 0 for null, empty or unknown.
    static unsigned long FindType(const char* ext);
    // Format id of the text after the last "." of a file name; 0 without ".".
    static unsigned long FindFileType(const char* filename);
    // New image decoded from a file of a known type (possibly invalid when it does not decode),
    // marked as made here; null for an unknown type, an unreadable file or one that is no
    // regular file after its links (a FIFO or a device is never waited for nor read).
    static CxImage* load_file(const char* filename);
    // Deletes the image only when load_file made it.
    static void destroy_loaded_image(CxImage* image);

    // Whole image one colour; palette images take the nearest index.
    void FillSolid(unsigned long color);
    // Fills the top-down rows rect.top to rect.bottom - 1 and columns rect.left to
    // rect.right - 1, clipped to the picture; a rectangle wholly outside fills nothing.
    void FillSolid(unsigned long color, tagRECT* rect);
    // Every pixel of an 8-, 4- or 1-bit image takes the index.
    void FillPixelIndex(uint8_t idx);
    // Stored rows rect.top to rect.bottom and columns rect.left to rect.right, both ends
    // included, clipped to the picture.
    void FillPixelIndex(uint8_t idx, tagRECT* rect);
    // 24-bit images: bEqual replaces every pixel equal to `from` by `to`, else every pixel that
    // differs from `from`. Palette images are left unchanged.
    void ReplaceClr(unsigned long from, unsigned long to, bool bEqual);
    // The same within a rectangle in stored-row terms, both ends included.
    void ReplaceClr(unsigned long from, unsigned long to, tagRECT* rect, bool bEqual);
    // No effect.
    void ReplacePixelIndex(uint8_t from, uint8_t to, bool bEqual);
    void ReplacePixelIndex(uint8_t from, uint8_t to, tagRECT* rect, bool bEqual);
    // Mix with the source's top-left corner at (x, y) counted from this image's top-left
    // corner. Result 1.
    int MixNormal(CxImage& imgsrc2, ImageOpType op, long x, long y, bool bMixAlpha);
    // Scales this image (nearest pixel) to the rectangle's size and pastes it into the target
    // with its top-left corner at (rect.left, rect.top). Result false when nothing was pasted.
    bool StretchImage(CxImage* target, tagRECT rect);

    // 1 when load_file made this image.
    int32_t b_CreateInner = 0;

    static constexpr int kJpegQuality = 90;

  private:
    bool Create(unsigned long width, unsigned long height, unsigned long bpp);
    void Destroy();
    uint8_t GetPixelIndex(long x, long y) const;
    void SetPixelIndex(long x, long y, uint8_t idx);
    void SetPixelColor(long x, long y, RGBQUAD c);
    bool IsTransparent(long x, long y) const;
    bool Decode(const uint8_t* buffer, unsigned long size, unsigned long imagetype);
    friend struct CxImageCodecs;

    unsigned long m_width = 0;
    unsigned long m_height = 0;
    unsigned long m_bpp = 0;
    unsigned long m_effWidth = 0;
    std::vector<uint8_t> m_pixels;
    std::vector<RGBQUAD> m_palette;
    std::vector<uint8_t> m_alpha;
    long m_transIndex = -1;
    RGBQUAD m_transColor = {0, 0, 0, 0};
};

// Crop rectangle of the background loading: left and top below 0 become 0; right below 1
// becomes the picture's width, bottom below 1 its height; the result is clipped to the picture,
// and a crop that is empty after that (left at or beyond right, or top at or beyond bottom)
// takes the whole picture.
tagRECT HelpCropRect(tagRECT crop, long pictureWidth, long pictureHeight);

// New 24-bit kit image from a toolkit image, bytes kept in the toolkit's order (so the kit
// image's blue bytes hold the toolkit's red values) and rows in the toolkit's orientation;
// null on failure. Caller deletes.
CxImage* wxImage2CxImage(wxImage* image);
// New toolkit image from a kit image: top-down rows, red, green, blue from the kit's blue,
// green, red bytes. Caller deletes. An invalid kit image gives an invalid toolkit image.
wxImage* CxImage2wxImage(CxImage* image);
