// Picture codecs of the imaging kit: JPEG (libjpeg), PNG (libpng), GIF (giflib) and BMP.
// The libraries' fatal errors jump back here (setjmp/longjmp), so a bad picture only makes the
// image invalid. Every decoder checks the picture's size against the kit's limits before it
// allocates anything for it.
#include "ximage.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <gif_lib.h>

// Turns JPEG, PNG, GIF and BMP bytes into a kit picture, and a kit picture into JPEG or PNG bytes
// or a file. Decode and Encode choose a function of CxImageCodecs by format id; as a friend of
// CxImage it works on the store directly. Decoders make the image 24-bit and turn top-down rows
// into the store's bottom-up order, and may leave a partial image when they return false, which
// the decoding constructor then destroys. Encoders fetch top-down rows through RowBgr and give the
// caller a malloc buffer, which Save writes out and frees.
constexpr mode_t kSavedFileMode = 0600; // pictures the kit saves

namespace
{

// Applies the same limits as CxImage::Create, so decoders can refuse a size before they ask for
// memory. A negative size turns into a huge unsigned value and is refused too.
bool SizeAllowed(unsigned long width, unsigned long height)
{
    return width > 0 && height > 0 && width <= kImageMaxSidePixels && height <= kImageMaxSidePixels &&
           width * height <= kImageMaxTotalPixels;
}

// --- JPEG ---

struct JpegErrorManager {
    // Must stay the first member: libjpeg only knows the address of pub, and the error callbacks
    // cast it back to the whole struct.
    jpeg_error_mgr pub;
    // Has to be filled by setjmp before a libjpeg call that can fail.
    jmp_buf jump;
};

// libjpeg requires that error_exit does not return. The jump lands in the setjmp of the running
// encoder or decoder, which sees 1 and cleans up.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings are silent, except those that mean the data ran out or is damaged: libjpeg would
// fill the rest of such a picture with grey and call it a success.
void JpegEmitMessage(j_common_ptr cinfo, int level)
{
    // libjpeg passes -1 for a warning and 0 or more for trace messages.
    if (level >= 0) return;
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE)
        longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// Replaces libjpeg's default, which prints the message to stderr.
void JpegOutputMessage(j_common_ptr) {}

void JpegInstallErrors(JpegErrorManager& err)
{
    // Fills in the whole table of defaults, so the three overrides must come after it.
    jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegErrorExit;
    err.pub.emit_message = JpegEmitMessage;
    err.pub.output_message = JpegOutputMessage;
}

// --- PNG ---

struct PngMemoryReader {
    const uint8_t* data;
    size_t size;
    // Never exceeds size, which keeps the subtraction size - pos from wrapping in PngRead.
    size_t pos;
};

void PngRead(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<PngMemoryReader*>(png_get_io_ptr(png));
    // libpng wants exactly length bytes, so a short supply is an error; png_error does not return,
    // and the copy is not reached.
    if (length > reader->size - reader->pos) png_error(png, "truncated");
    memcpy(out, reader->data + reader->pos, length);
    reader->pos += length;
}

struct PngMemoryWriter {
    uint8_t* data;
    size_t size;
    // Bytes allocated at data; size counts the bytes used and stays at or below this.
    size_t capacity;
};

void PngWrite(png_structp png, png_bytep in, png_size_t length)
{
    auto* writer = static_cast<PngMemoryWriter*>(png_get_io_ptr(png));
    if (writer->size + length > writer->capacity) {
        // Starts at 64 KB and doubles, which keeps reallocations few: 100000 bytes into an empty
        // writer take 65536, then 131072.
        size_t capacity = writer->capacity ? writer->capacity * 2 : 65536;
        while (capacity < writer->size + length)
            capacity *= 2;
        // When realloc fails the old block is still owned by writer->data, and the error branch of
        // EncodePng frees it.
        auto* grown = static_cast<uint8_t*>(realloc(writer->data, capacity));
        if (!grown) png_error(png, "out of memory");
        writer->data = grown;
        writer->capacity = capacity;
    }
    memcpy(writer->data + writer->size, in, length);
    writer->size += length;
}

// Nothing to flush in memory, but libpng needs a function here: given null it would use its
// default, which treats the writer as a FILE.
void PngFlush(png_structp) {}

[[noreturn]] void PngError(png_structp png, png_const_charp)
{
    // Returns to the setjmp(png_jmpbuf(png)) of the running function; libpng does not allow an
    // error handler to return.
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// --- GIF ---

struct GifMemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int GifRead(GifFileType* gif, GifByteType* out, int length)
{
    auto* reader = static_cast<GifMemoryReader*>(gif->UserData);
    size_t n = length < 0 ? 0 : static_cast<size_t>(length);
    // Unlike PngRead this delivers what is left, down to 0 bytes; giflib compares the returned
    // count with what it asked for and reports the error itself.
    if (n > reader->size - reader->pos) n = reader->size - reader->pos;
    memcpy(out, reader->data + reader->pos, n);
    reader->pos += n;
    return static_cast<int>(n);
}

uint32_t ReadLE32(const uint8_t* p)
{
    // The top byte is widened to unsigned before the shift, because a value of 0x80 or more
    // shifted by 24 would not fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t ReadLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

struct CxImageCodecs {
    static bool DecodeJpeg(CxImage& image, const uint8_t* buffer, unsigned long size);
    static bool DecodePng(CxImage& image, const uint8_t* buffer, unsigned long size);
    static bool DecodeGif(CxImage& image, const uint8_t* buffer, unsigned long size);
    static bool DecodeBmp(CxImage& image, const uint8_t* buffer, unsigned long size);
    static bool EncodeJpeg(CxImage& image, uint8_t*& buffer, long& size);
    static bool EncodePng(CxImage& image, uint8_t*& buffer, long& size);
    // One top-down row as blue, green, red bytes.
    static void RowBgr(const CxImage& image, unsigned long topDownRow, uint8_t* out);
};

bool CxImage::Decode(const uint8_t* buffer, unsigned long size, unsigned long imagetype)
{
    // The given id alone decides; the bytes are not examined to find another format.
    switch (imagetype) {
    case CXIMAGE_FORMAT_JPG:
        return CxImageCodecs::DecodeJpeg(*this, buffer, size);
    case CXIMAGE_FORMAT_PNG:
        return CxImageCodecs::DecodePng(*this, buffer, size);
    case CXIMAGE_FORMAT_GIF:
        return CxImageCodecs::DecodeGif(*this, buffer, size);
    case CXIMAGE_FORMAT_BMP:
        return CxImageCodecs::DecodeBmp(*this, buffer, size);
    default:
        return false;
    }
}

void CxImageCodecs::RowBgr(const CxImage& image, unsigned long topDownRow, uint8_t* out)
{
    // Stored rows run bottom-up: in a picture 10 high, top-down row 0 is stored row 9. The
    // caller's buffer must hold 3 bytes per pixel.
    const long y = static_cast<long>(image.m_height - 1 - topDownRow);
    if (image.m_bpp == 24) {
        memcpy(out, image.m_pixels.data() + y * image.m_effWidth, image.m_width * 3);
        return;
    }
    for (unsigned long x = 0; x < image.m_width; ++x) {
        const RGBQUAD c = image.GetPixelColor(static_cast<long>(x), y);
        out[3 * x] = c.rgbBlue;
        out[3 * x + 1] = c.rgbGreen;
        out[3 * x + 2] = c.rgbRed;
    }
}

bool CxImageCodecs::DecodeJpeg(CxImage& image, const uint8_t* buffer, unsigned long size)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = &err.pub;
    JpegInstallErrors(err);
    // Volatile because it is assigned after setjmp and read after a longjmp; an ordinary local
    // would have an indeterminate value there. Null until allocated, which free accepts.
    uint8_t* volatile row = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        free(row);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, buffer, size);
    jpeg_read_header(&cinfo, TRUE);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Asking for blue, green, red order lets rows be copied straight into the store. libjpeg has
    // no conversion from CMYK to RGB, so those pictures are taken as CMYK and converted below.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    if (!SizeAllowed(cinfo.image_width, cinfo.image_height) ||
        !image.Create(cinfo.image_width, cinfo.image_height, 24))
        longjmp(err.jump, 1);
    jpeg_start_decompress(&cinfo);
    row = static_cast<uint8_t*>(malloc(static_cast<size_t>(cinfo.output_width) * cinfo.output_components));
    if (!row) longjmp(err.jump, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Must be worked out before the read, which advances output_scanline.
        const unsigned long y = cinfo.output_height - 1 - cinfo.output_scanline;
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&cinfo, rows, 1);
        uint8_t* out = image.GetBits(y);
        if (!cmyk) {
            memcpy(out, row, image.m_width * 3);
            continue;
        }
        // Adobe writes CMYK inverted: each byte is already 255 - ink.
        for (unsigned long x = 0; x < image.m_width; ++x) {
            const unsigned k = row[4 * x + 3];
            // With inverted bytes, colour is the product of an ink byte and the black byte: 200
            // with black 128 gives 200 * 128 / 255 = 100. Yellow gives blue, magenta green and
            // cyan red.
            out[3 * x] = static_cast<uint8_t>(row[4 * x + 2] * k / 255);
            out[3 * x + 1] = static_cast<uint8_t>(row[4 * x + 1] * k / 255);
            out[3 * x + 2] = static_cast<uint8_t>(row[4 * x] * k / 255);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    free(row);
    return true;
}

bool CxImageCodecs::EncodeJpeg(CxImage& image, uint8_t*& buffer, long& size)
{
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = &err.pub;
    JpegInstallErrors(err);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    uint8_t* volatile row = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        free(row);
        free(out);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // Starting from a null buffer, libjpeg allocates and grows the output with malloc, so the
    // caller can release it with free.
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(image.m_width);
    cinfo.image_height = static_cast<JDIMENSION>(image.m_height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    // Has to follow the input colour space, from which libjpeg derives its defaults, and precede
    // the quality, which it would otherwise reset.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, CxImage::kJpegQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    row = static_cast<uint8_t*>(malloc(image.m_width * 3));
    if (!row) longjmp(err.jump, 1);
    while (cinfo.next_scanline < cinfo.image_height) {
        RowBgr(image, cinfo.next_scanline, row);
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    free(row);
    // Only read after jpeg_finish_compress, which writes the last bytes and stores the final
    // address and size.
    buffer = out;
    size = static_cast<long>(outSize);
    return true;
}

bool CxImageCodecs::DecodePng(CxImage& image, const uint8_t* buffer, unsigned long size)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    png_bytep* volatile rows = nullptr;
    uint8_t* volatile rgba = nullptr;
    // One cleanup serves both a failed info struct and any later png_error; rows and rgba are
    // volatile so that they are still valid after the jump.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        free(rows);
        free(rgba);
        return false;
    }
    PngMemoryReader reader = {buffer, size, 0};
    png_set_read_fn(png, &reader, PngRead);
    // Makes libpng refuse oversized sides while it reads the header; the total size is checked
    // after that.
    png_set_user_limits(png, kImageMaxSidePixels, kImageMaxSidePixels);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!SizeAllowed(width, height)) png_error(png, "too large");
    const int colorType = png_get_color_type(png, info);
    // Transparency comes either from an alpha channel or from a tRNS chunk, which marks palette
    // entries or one colour as transparent.
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // This and the next calls bring every colour type to 8-bit blue, green, red, alpha: palettes
    // and small greys are expanded, tRNS becomes alpha, 16-bit samples lose their low byte and
    // grey becomes three channels.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // Pictures without alpha get an opaque fourth byte, so the code below handles a single layout.
    if (!(colorType & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Must come after all the transformations; only then does png_get_rowbytes report the
    // converted row size.
    png_read_update_info(png, info);
    // The buffer is laid out for 4 bytes per pixel, so a longer row would run into the next one. A
    // width of 10 must give 40 bytes.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
        png_error(png, "unexpected row layout");
    rgba = static_cast<uint8_t*>(malloc(static_cast<size_t>(width) * height * 4));
    rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
    if (!rgba || !rows) png_error(png, "out of memory");
    // png_read_image needs all row addresses at once because an interlaced picture visits its rows
    // in several passes.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = rgba + static_cast<size_t>(y) * width * 4;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    free(rows);
    // BGRA rows, top-down: the last one becomes stored row 0.
    const bool made =
        image.CreateFromArray(rgba, width, height, 32, static_cast<unsigned long>(width) * 4, true);
    free(rgba);
    // CreateFromArray makes a channel from any 32-bit input; here it would hold nothing but the
    // filler, so an opaque file ends up without one.
    if (made && !hasAlpha) image.m_alpha.clear();
    return made;
}

bool CxImageCodecs::EncodePng(CxImage& image, uint8_t*& buffer, long& size)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    PngMemoryWriter writer = {nullptr, 0, 0};
    uint8_t* volatile row = nullptr;
    // Reached by a jump from any libpng call below, including a failed allocation in PngWrite; it
    // frees whatever the writer has gathered.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        free(row);
        free(writer.data);
        return false;
    }
    const bool withAlpha = image.AlphaIsValid();
    const unsigned long width = image.m_width, height = image.m_height;
    png_set_write_fn(png, &writer, PngWrite, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const unsigned channels = withAlpha ? 4 : 3;
    row = static_cast<uint8_t*>(malloc(width * 4));
    if (!row) png_error(png, "out of memory");
    uint8_t* bgr = row + width; // the last 3/4 of the row hold the blue, green, red bytes
    for (unsigned long r = 0; r < height; ++r) {
        RowBgr(image, r, bgr);
        const long y = static_cast<long>(height - 1 - r);
        for (unsigned long x = 0; x < width; ++x) {
            // The three bytes are read before anything is written because source and destination
            // share the buffer. Writing at 4x never passes unread bytes at width + 3x: with width
            // 10 the last pixel is read from 37 to 39 and written to 36 to 39.
            const uint8_t b = bgr[3 * x], g = bgr[3 * x + 1], rd = bgr[3 * x + 2];
            row[channels * x] = rd;
            row[channels * x + 1] = g;
            row[channels * x + 2] = b;
            if (withAlpha) row[channels * x + 3] = image.AlphaGet(static_cast<long>(x), y);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    free(row);
    buffer = writer.data;
    size = static_cast<long>(writer.size);
    return true;
}

bool CxImageCodecs::DecodeGif(CxImage& image, const uint8_t* buffer, unsigned long size)
{
    GifMemoryReader reader = {buffer, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, GifRead, &error);
    if (!gif) return false;
    // Closes the file on every return from here on, so the error paths need no cleanup of their
    // own.
    std::unique_ptr<GifFileType, void (*)(GifFileType*)> closer(gif, [](GifFileType* g) {
        int e = 0;
        DGifCloseFile(g, &e);
    });
    int transparent = NO_TRANSPARENT_COLOR;
    GifRecordType record;
    // Skips to the first image and decodes only that one. A graphics control extension on the way
    // supplies the transparent index; reaching the end of the file without an image is a failure.
    do {
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return false;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return false;
            if (code == GRAPHICS_EXT_FUNC_CODE && ext) {
                GraphicsControlBlock gcb;
                // The first byte of an extension block is its length, so the data starts at ext +
                // 1.
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
            }
            // The remaining sub-blocks have to be read up to the null that ends them before the
            // next record type can be read.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return false;
            }
        }
    } while (record != IMAGE_DESC_RECORD_TYPE && record != TERMINATE_RECORD_TYPE);
    if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) == GIF_ERROR) return false;

    const GifImageDesc& desc = gif->Image;
    // A colour map of the frame's own takes precedence over the one of the whole file.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    const long frameWidth = desc.Width, frameHeight = desc.Height;
    if (!map || !SizeAllowed(frameWidth, frameHeight)) return false;
    // The picture is the logical screen when the frame lies inside it, else the frame alone.
    long left = desc.Left, top = desc.Top, width = gif->SWidth, height = gif->SHeight;
    // A frame 40 wide at left 70 on a screen 100 wide ends at 110, so the picture becomes just the
    // 40-wide frame at 0, 0.
    if (left < 0 || top < 0 || left + frameWidth > width || top + frameHeight > height) {
        left = top = 0;
        width = frameWidth;
        height = frameHeight;
    }
    if (!SizeAllowed(width, height) || !image.Create(width, height, 24)) return false;
    const bool covers = width == frameWidth && height == frameHeight;
    // When the frame leaves part of the screen bare, alpha starts at 0 so that the bare part stays
    // transparent. An opaque frame that covers the screen gets no channel.
    if (transparent != NO_TRANSPARENT_COLOR || !covers) image.AlphaSet(covers ? 255 : 0);

    std::vector<GifByteType> line(frameWidth);
    std::vector<long> order;
    // Interlaced lines arrive in four passes; order maps each arriving line to its row. For 10
    // rows that is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    if (desc.Interlace) {
        static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (long r = kStart[pass]; r < frameHeight; r += kStep[pass])
                order.push_back(r);
    } else {
        for (long r = 0; r < frameHeight; ++r)
            order.push_back(r);
    }
    for (long r : order) {
        if (DGifGetLine(gif, line.data(), static_cast<int>(frameWidth)) == GIF_ERROR) return false;
        const long y = height - 1 - (top + r);
        uint8_t* out = image.GetBits(static_cast<unsigned long>(y)) + 3 * left;
        for (long x = 0; x < frameWidth; ++x) {
            const int idx = line[x];
            // An index past the end of the colour map becomes black.
            const GifColorType c = idx < map->ColorCount ? map->Colors[idx] : GifColorType{0, 0, 0};
            out[3 * x] = c.Blue;
            out[3 * x + 1] = c.Green;
            out[3 * x + 2] = c.Red;
            // With no transparent colour set the value is -1, which no index equals, so the
            // frame's pixels become opaque.
            if (image.AlphaIsValid()) image.m_alpha[y * width + left + x] = idx == transparent ? 0 : 255;
        }
    }
    return true;
}

bool CxImageCodecs::DecodeBmp(CxImage& image, const uint8_t* buffer, unsigned long size)
{
    constexpr unsigned long kFileHeaderBytes = 14;
    // 26 bytes cover the file header and the smallest info header, so the fields read up to the
    // 12-byte branch lie inside the buffer.
    if (size < kFileHeaderBytes + 12 || buffer[0] != 'B' || buffer[1] != 'M') return false;
    const uint32_t dataOffset = ReadLE32(buffer + 10);
    const uint8_t* info = buffer + kFileHeaderBytes;
    const uint32_t infoBytes = ReadLE32(info);
    long width, height;
    unsigned bpp, compression = 0, colours = 0, paletteEntryBytes;
    // The old 12-byte header has 16-bit sizes, no compression field and palette entries of 3
    // bytes.
    if (infoBytes == 12) {
        width = ReadLE16(info + 4);
        height = static_cast<int16_t>(ReadLE16(info + 6));
        bpp = ReadLE16(info + 10);
        paletteEntryBytes = 3;
    } else if (infoBytes >= 40 && size >= kFileHeaderBytes + infoBytes) {
        width = static_cast<int32_t>(ReadLE32(info + 4));
        height = static_cast<int32_t>(ReadLE32(info + 8));
        bpp = ReadLE16(info + 14);
        compression = ReadLE32(info + 16);
        colours = ReadLE32(info + 32);
        paletteEntryBytes = 4;
    } else {
        return false;
    }
    constexpr unsigned kBiRgb = 0, kBiBitfields = 3;
    // A negative height means that the first row in the file is the top one; a positive height
    // matches the store's own bottom-up order.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || !SizeAllowed(width, height)) return false;
    if (compression != kBiRgb && !(compression == kBiBitfields && bpp == 32)) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    std::vector<RGBQUAD> palette;
    if (bpp <= 8) {
        // A count of 0, or one too large for the depth, means the full palette: 4 bits give 16
        // entries.
        const unsigned entries = colours && colours <= (1u << bpp) ? colours : (1u << bpp);
        const uint8_t* p = info + infoBytes;
        if (p + static_cast<size_t>(entries) * paletteEntryBytes > buffer + size) return false;
        for (unsigned i = 0; i < entries; ++i, p += paletteEntryBytes)
            palette.push_back({p[0], p[1], p[2], 0});
    }
    const unsigned long stride = ((width * bpp + 31) / 32) * 4;
    // The offset is tested first, so size - dataOffset can't wrap. After this check, each row read
    // in the loop lies inside the buffer.
    if (dataOffset > size || stride * height > size - dataOffset) return false;
    if (!image.Create(width, height, 24)) return false;
    for (long r = 0; r < height; ++r) {
        const uint8_t* in = buffer + dataOffset + r * stride;
        const unsigned long y = topDown ? height - 1 - r : r;
        uint8_t* out = image.GetBits(y);
        for (long x = 0; x < width; ++x) {
            unsigned idx = 0;
            switch (bpp) {
            case 24:
                memcpy(out + 3 * x, in + 3 * x, 3);
                // Continues the loop over x, passing over the palette lookup below the switch.
                continue;
            case 32:
                // Copies blue, green and red; the fourth byte is not used and no alpha channel is
                // made.
                memcpy(out + 3 * x, in + 4 * x, 3);
                continue;
            case 8:
                idx = in[x];
                break;
            case 4:
                idx = (x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4);
                break;
            default:
                idx = (in[x >> 3] >> (7 - (x & 7))) & 1;
                break;
            }
            // A palette may hold fewer entries than the depth can address; indexes beyond it
            // become black.
            const RGBQUAD c = idx < palette.size() ? palette[idx] : RGBQUAD{0, 0, 0, 0};
            out[3 * x] = c.rgbBlue;
            out[3 * x + 1] = c.rgbGreen;
            out[3 * x + 2] = c.rgbRed;
        }
    }
    return true;
}

bool CxImage::Encode(uint8_t*& buffer, long& size, unsigned long imagetype)
{
    // Cleared before any check, so each failure leaves null and 0. A buffer the caller still holds
    // in this variable is not freed.
    buffer = nullptr;
    size = 0;
    if (!IsValid()) return false;
    switch (imagetype) {
    case CXIMAGE_FORMAT_JPG:
        return CxImageCodecs::EncodeJpeg(*this, buffer, size);
    case CXIMAGE_FORMAT_PNG:
        return CxImageCodecs::EncodePng(*this, buffer, size);
    default:
        return false;
    }
}

bool CxImage::Save(const char* filename, unsigned long imagetype)
{
    if (!filename) return false;
    uint8_t* bytes = nullptr;
    long count = 0;
    // Encoding comes before the file is opened, so a picture that can't be encoded does not
    // truncate an existing file.
    if (!Encode(bytes, count, imagetype)) return false;
    // Like every file the program makes: readable and writable by its user only; never written
    // through a link.
    int const fd = open(filename, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kSavedFileMode);
    FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it; only when fdopen
    // fails must it be closed here.
    if (fd >= 0 && !file) close(fd);
    bool written = file && fwrite(bytes, 1, static_cast<size_t>(count), file) == static_cast<size_t>(count);
    // Buffered bytes may reach the file only in fclose, so its failure, for instance on a full
    // disk, counts as a failed save.
    if (file && fclose(file) != 0) written = false;
    free(bytes);
    return written;
}
