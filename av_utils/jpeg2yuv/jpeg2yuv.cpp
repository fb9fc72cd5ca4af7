/*
 * Decodes JPEG pictures with libjpeg into planar 4:2:0 and appends each as a YUV4MPEG2 frame to a
 * buffer that grows inside the record. An init call comes first: it reads a JPEG's header, fixes
 * the frame size, colour space and stream header, and allocates the three planes that later
 * decodes fill. A decode puts one whole picture into the planes, or two field pictures into
 * alternate rows, and the y4m writer then hands the frame to a callback that appends it. The
 * caller fetches the bytes from the record, which marks the buffer empty. Fatal libjpeg errors
 * return by longjmp to the function that set up the decoder and become error codes.
 */
#include "jpeg2yuv/jpeg2yuv.h"

#include "jpeg2yuv/lg_log.h"

#include "av2picture/av2picture.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <unistd.h>

extern "C" {
#include <jpeglib.h>
#include <libswscale/swscale.h>
}

namespace
{

// The casts that use these cut the fraction off rather than round: luma 255 gives 219 + 16 = 235,
// and luma 128 gives 125.9, stored as 125.
constexpr float LUMA_SCALE = 0.85882354f;    // 219 / 255: full range to video range
constexpr float CHROMA_SCALE = 0.8784314f;   // 224 / 255
constexpr float RANGE_OFFSET = 16.0f;        // video range black level
constexpr uint8_t CHROMA_NEUTRAL = 128;      // U and V of a greyscale picture
constexpr int CHROMA_SCALE_FLAGS = SWS_AREA; // 2 x 2 averaging: centred 4:2:0 chroma as in JPEG

// libjpeg's error manager, extended with a way back and a note of damaged data.
struct error_ctx {
    // Has to stay the first member: libjpeg only keeps a pointer to it, and the callbacks cast
    // that pointer back to error_ctx.
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool damaged;
};

// libjpeg does not expect this callback to return, so it jumps. The setjmp has to be done before
// the first libjpeg call that can fail, in a function that is still running.
void on_error_exit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<error_ctx*>(cinfo->err)->jump, 1);
}

// libjpeg reports damaged or missing data as warnings and goes on (grey where data is missing):
// the picture it still gives is used, and the damage is logged once it is decoded.
void on_emit_message(j_common_ptr cinfo, int msg_level)
{
    if (msg_level >= 0) return; // trace messages
    auto* err = reinterpret_cast<error_ctx*>(cinfo->err);
    // The default callback that this one replaces would do the counting; the number is used in the
    // log line after decoding.
    err->mgr.num_warnings++;
    err->damaged = true;
}

// Keeps libjpeg from printing to stderr, as its default does.
void on_output_message(j_common_ptr) {}

// The defaults go in first, since jpeg_std_error fills the whole table and would undo the
// callbacks set below.
void setup_errors(error_ctx* err)
{
    jpeg_std_error(&err->mgr);
    err->mgr.error_exit = on_error_exit;
    err->mgr.emit_message = on_emit_message;
    err->mgr.output_message = on_output_message;
    err->damaged = false;
}

// For a colour space that is not supported only colorspace is filled and the rest stays 0, so
// check colorspace before using the sizes.
struct header_facts {
    int width;
    int height;
    int colorspace; // the JPEG's colour space
    int components; // output components when decoded in that colour space
};

// Only these two can be copied into Y, U and V without a colour conversion; RGB or CMYK JPEGs, for
// example, are turned down.
bool supported(int colorspace)
{
    return colorspace == JCS_GRAYSCALE || colorspace == JCS_YCbCr;
}

// Reads the header from memory, or from the file when one is given. false when libjpeg failed.
bool read_header(const uint8_t* data, size_t length, FILE* file, header_facts* facts)
{
    jpeg_decompress_struct cinfo;
    // With cinfo zeroed, the error path below can destroy it even when creating the decoder is
    // what failed.
    std::memset(&cinfo, 0, sizeof cinfo);
    error_ctx err;
    setup_errors(&err);
    cinfo.err = &err.mgr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    if (file)
        jpeg_stdio_src(&cinfo, file);
    else
        jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(length));
    jpeg_read_header(&cinfo, TRUE);
    *facts = {};
    facts->colorspace = cinfo.jpeg_color_space;
    if (supported(cinfo.jpeg_color_space)) {
        // Left alone, libjpeg would choose RGB for a YCbCr picture. The choice has to precede the
        // dimension call, which derives the component count from it: 3 for YCbCr, 1 for greyscale.
        cinfo.out_color_space = cinfo.jpeg_color_space;
        jpeg_calc_output_dimensions(&cinfo);
        facts->width = static_cast<int>(cinfo.output_width);
        facts->height = static_cast<int>(cinfo.output_height);
        facts->components = cinfo.output_components;
    }
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Decodes the JPEG at data, which must be width x height in the colour space, into the three
// 4:2:0 planes with their line sizes; *consumed gets the bytes up to the picture's end.
// 0, JPEG2YUV_ERR_CORRUPT, _MISMATCH or _NO_MEMORY.
int decode_picture(const uint8_t* data, size_t length, int width, int height, int colorspace,
                   uint8_t* const planes[3], const int linesizes[3], size_t* consumed)
{
    const bool colour = colorspace == JCS_YCbCr;
    const size_t w = static_cast<size_t>(width);
    std::vector<uint8_t> row;
    std::vector<uint8_t> cb, cr; // full-resolution chroma, halved afterwards
    // All buffers are allocated before setjmp, so a later longjmp skips no destructor and an
    // allocation failure is told apart from bad data.
    try {
        row.resize(w * (colour ? 3 : 1));
        if (colour) {
            // libjpeg brings chroma up to full resolution whatever the JPEG's subsampling, so
            // 4:4:4, 4:2:2 and 4:2:0 sources all take the same halving step at the end.
            cb.resize(w * static_cast<size_t>(height));
            cr.resize(w * static_cast<size_t>(height));
        }
    } catch (const std::bad_alloc&) {
        return JPEG2YUV_ERR_NO_MEMORY;
    }

    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    error_ctx err;
    setup_errors(&err);
    cinfo.err = &err.mgr;
    // Any fatal libjpeg error below lands here, including its own lack of memory, and is reported
    // as corrupt data. Rows already written stay in the planes.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return JPEG2YUV_ERR_CORRUPT;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(length));
    jpeg_read_header(&cinfo, TRUE);
    // The planes were sized and the stream header written for the picture seen at init, so a later
    // picture has to agree with it. This and the size check come before the first row is written,
    // which keeps a larger picture from running past the planes.
    if (cinfo.jpeg_color_space != colorspace) {
        jpeg_destroy_decompress(&cinfo);
        return JPEG2YUV_ERR_MISMATCH;
    }
    cinfo.out_color_space = cinfo.jpeg_color_space;
    jpeg_start_decompress(&cinfo);
    if (static_cast<int>(cinfo.output_width) != width || static_cast<int>(cinfo.output_height) != height ||
        cinfo.output_components != (colour ? 3 : 1)) {
        jpeg_destroy_decompress(&cinfo);
        return JPEG2YUV_ERR_MISMATCH;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, because jpeg_read_scanlines moves output_scanline on.
        const size_t y = cinfo.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        // The line size may be twice the width: a field then fills every second row of the frame.
        uint8_t* luma = planes[0] + y * static_cast<size_t>(linesizes[0]);
        if (!colour) {
            std::memcpy(luma, row.data(), w);
            continue;
        }
        const uint8_t* src = row.data();
        uint8_t* cb_row = cb.data() + y * w;
        uint8_t* cr_row = cr.data() + y * w;
        for (size_t x = 0; x < w; ++x, src += 3) {
            luma[x] = src[0];
            cb_row[x] = src[1];
            cr_row[x] = src[2];
        }
    }
    // Reads on to the end marker, so what is left in the source buffer afterwards lies behind this
    // picture. The count has to be taken before the destroy call, which frees the source manager.
    jpeg_finish_decompress(&cinfo);
    *consumed = length - cinfo.src->bytes_in_buffer;
    jpeg_destroy_decompress(&cinfo);
    if (err.damaged) lg_warn("Damaged JPEG data: %ld warnings; the picture is used as decoded.", err.mgr.num_warnings);

    // Exact halves, as init refuses odd sizes.
    const int cw = width / 2;
    const int ch = height / 2;
    if (!colour) {
        for (int y = 0; y < ch; ++y) {
            std::memset(planes[1] + y * static_cast<size_t>(linesizes[1]), CHROMA_NEUTRAL, cw);
            std::memset(planes[2] + y * static_cast<size_t>(linesizes[2]), CHROMA_NEUTRAL, cw);
        }
        return 0;
    }
    // Each chroma plane is scaled as a grey picture of its own, from width x height to half of
    // both, so one context serves both.
    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_GRAY8, cw, ch, AV_PIX_FMT_GRAY8,
                                     CHROMA_SCALE_FLAGS, nullptr, nullptr, nullptr);
    if (!sws) return JPEG2YUV_ERR_NO_MEMORY;
    const int src_stride[1] = {width};
    const uint8_t* cb_src[1] = {cb.data()};
    const uint8_t* cr_src[1] = {cr.data()};
    uint8_t* const u_dst[1] = {planes[1]};
    uint8_t* const v_dst[1] = {planes[2]};
    const int u_stride[1] = {linesizes[1]};
    const int v_stride[1] = {linesizes[2]};
    sws_scale(sws, cb_src, src_stride, 0, height, u_dst, u_stride);
    sws_scale(sws, cr_src, src_stride, 0, height, v_dst, v_stride);
    sws_freeContext(sws);
    return 0;
}

// The position of the next JPEG start marker at or after from, or length when there is none.
size_t next_picture(const uint8_t* data, size_t length, size_t from)
{
    // Writing the bound as i + 1 < length keeps the second byte inside the data and also holds for
    // a length of 0 or 1.
    for (size_t i = from; i + 1 < length; ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xD8) return i;
    return length;
}

ssize_t write_to_record(void* record, const void* piece, size_t length)
{
    // The y4m writer takes 0 as success and anything else as bytes left unwritten, so a failed
    // append reports the whole piece.
    return y4m_write_frame_func(piece, length, static_cast<jpeg2yuv_t*>(record)) == 0
               ? 0
               : static_cast<ssize_t>(length);
}

// Collects the stream header text into the record's header area, cut to fit.
struct header_text {
    char* area;
    size_t used;
};

ssize_t write_to_header(void* target, const void* piece, size_t length)
{
    auto* text = static_cast<header_text*>(target);
    // One byte is kept for the terminator. used never exceeds JPEG2YUV_HEADER_SIZE - 1, so the
    // subtraction cannot wrap; once the area is full, n is 0. Text that is cut still returns
    // success.
    size_t room = JPEG2YUV_HEADER_SIZE - 1 - text->used;
    size_t n = length < room ? length : room;
    std::memcpy(text->area + text->used, piece, n);
    text->used += n;
    text->area[text->used] = '\0';
    return 0;
}

// The pointers are nulled so that a second call does no harm and jpeg2yuv_decode can tell that
// there are no planes.
void free_planes(jpeg2yuv_t* p)
{
    for (uint8_t*& plane : p->yuv) {
        std::free(plane);
        plane = nullptr;
    }
}

// The header step after the header was read; by_file adds the file variant's messages.
int init_from_facts(jpeg2yuv_t* p, const header_facts& facts, bool by_file)
{
    if (!supported(facts.colorspace)) {
        if (by_file) lg_error("Unsupported colorspace detected.\n");
        return JPEG2YUV_ERR_COLORSPACE;
    }
    if (by_file) {
        lg_info(facts.colorspace == JCS_GRAYSCALE ? "Grayscale colorspace detected.\n"
                                                  : "YUV colorspace detected.\n");
        lg_info("Starting decompression");
    }
    p->width = facts.width;
    p->height = facts.height;
    p->colorspace = facts.colorspace;
    if (facts.colorspace == JCS_YCbCr && facts.components != 3) {
        lg_error("Output components of color JPEG image = %d, must be 3.", facts.components);
        return JPEG2YUV_ERR_COLOR_COMPONENTS;
    }
    if (facts.colorspace == JCS_GRAYSCALE && facts.components != 1) {
        lg_error("Output components of grayscale JPEG image = %d, must be 1.", facts.components);
        return JPEG2YUV_ERR_GRAY_COMPONENTS;
    }
    lg_info("Image dimensions are %dx%d", p->width, p->height);
    // 4:2:0 chroma has half the width and half the height, so both must be even. The height tested
    // is the JPEG's own: for separate fields that is one field, which so has whole chroma rows
    // too.
    if (p->width % 2 != 0) {
        lg_error("The image width has to be a even number, rescale the image");
        return JPEG2YUV_ERR_ODD_WIDTH;
    }
    if (p->height % 2 != 0) {
        lg_error("The image height has to be a even number, rescale the image");
        return JPEG2YUV_ERR_ODD_HEIGHT;
    }
    lg_info("Movie frame rate is:  %f frames/second",
            p->frame_rate_den ? static_cast<double>(p->frame_rate_num) / p->frame_rate_den : 0.0);
    if (p->interlace != Y4M_ILACE_NONE) {
        if (p->interleave == -1) return JPEG2YUV_ERR_INTERLEAVE;
        // Each JPEG is one field here, so the frame is twice as high: fields of 720x288 make a
        // 720x576 frame. From here on p->height is the frame's height, and decode_fields halves it
        // again.
        if (p->interleave == 0) {
            p->height *= 2;
            lg_info("Non-interleaved fields (image height doubled)");
        }
    }
    lg_info("Frame size:  %d x %d", p->width, p->height);

    y4m_si_set_width(&p->streaminfo, p->width);
    y4m_si_set_height(&p->streaminfo, p->height);
    y4m_si_set_interlace(&p->streaminfo, p->interlace);
    y4m_si_set_framerate(&p->streaminfo, y4m_ratio_t{p->frame_rate_num, p->frame_rate_den});
    y4m_si_set_sampleaspect(&p->streaminfo, y4m_ratio_t{p->aspect_num, p->aspect_den});
    y4m_si_set_chroma(&p->streaminfo, Y4M_CHROMA_420JPEG);
    header_text text{p->header, 0};
    p->header[0] = '\0';
    y4m_cb_writer_t writer{&text, write_to_header};
    y4m_write_stream_header_cb(&writer, &p->streaminfo);

    // Init may be called again on the same record, perhaps with another size. For 720x576 the
    // planes take 414720, 103680 and 103680 bytes.
    free_planes(p);
    const size_t luma = static_cast<size_t>(p->width) * static_cast<size_t>(p->height);
    p->yuv[0] = static_cast<uint8_t*>(std::malloc(luma));
    p->yuv[1] = static_cast<uint8_t*>(std::malloc(luma / 4));
    p->yuv[2] = static_cast<uint8_t*>(std::malloc(luma / 4));
    if (!p->yuv[0] || !p->yuv[1] || !p->yuv[2]) {
        free_planes(p);
        return JPEG2YUV_ERR_NO_MEMORY;
    }
    return 0;
}

// Works in place on the whole frame, so it must run once, after both fields are in. Neutral chroma
// stays neutral: 128 gives 112.4 + 16, stored as 128.
void rescale_to_video_range(jpeg2yuv_t* p)
{
    const size_t luma = static_cast<size_t>(p->width) * static_cast<size_t>(p->height);
    for (size_t i = 0; i < luma; ++i)
        p->yuv[0][i] = static_cast<uint8_t>(static_cast<int>(p->yuv[0][i] * LUMA_SCALE + RANGE_OFFSET));
    const size_t chroma = static_cast<size_t>(p->width / 2) * static_cast<size_t>(p->height / 2);
    for (int plane = 1; plane <= 2; ++plane)
        for (size_t i = 0; i < chroma; ++i)
            p->yuv[plane][i] =
                static_cast<uint8_t>(static_cast<int>(p->yuv[plane][i] * CHROMA_SCALE + RANGE_OFFSET));
}

// Separate fields: the data holds one JPEG per field, first field first.
int decode_fields(jpeg2yuv_t* p, const uint8_t* data, size_t length)
{
    int first_offset; // picture row of the first field
    if (p->interlace == Y4M_ILACE_TOP_FIRST)
        first_offset = 0;
    else if (p->interlace == Y4M_ILACE_BOTTOM_FIRST)
        first_offset = 1;
    else {
        lg_error("FATAL logic error?!?");
        return JPEG2YUV_ERR_LOGIC;
    }
    const int field_height = p->height / 2;
    const int cw = p->width / 2;
    size_t from = 0;
    for (int field = 0; field < 2; ++field) {
        size_t start = next_picture(data, length, from);
        if (start >= length) return JPEG2YUV_ERR_CORRUPT;
        const int offset = field == 0 ? first_offset : 1 - first_offset;
        // The field that owns the odd rows starts one row down in each plane. With the doubled
        // line sizes, a 720 wide frame steps 1440 luma and 720 chroma bytes from row to row, so
        // the two fields interleave without a further copy.
        uint8_t* const planes[3] = {p->yuv[0] + static_cast<size_t>(offset) * p->width,
                                    p->yuv[1] + static_cast<size_t>(offset) * cw,
                                    p->yuv[2] + static_cast<size_t>(offset) * cw};
        const int linesizes[3] = {2 * p->width, 2 * cw, 2 * cw};
        size_t consumed = 0;
        int ret = decode_picture(data + start, length - start, p->width, field_height, p->colorspace, planes,
                                 linesizes, &consumed);
        if (ret != 0) return ret;
        // The search for the second field resumes behind the first picture, so a start marker
        // inside the first, such as an embedded thumbnail's, is not taken for the second field.
        from = start + consumed;
    }
    if (p->rescale) {
        lg_info("Rescaling color values.");
        rescale_to_video_range(p);
    }
    lg_debug("Frame decoded, now writing to output stream.");
    return 0;
}

} // namespace

// The zeroed record has no planes and no output, so it can be destroyed or asked for data before
// any init. The defaults are PAL rate, square pixels and both fields in one JPEG, top first.
// Settings have to be changed before init, which writes them into the stream header. Null when out
// of memory.
jpeg2yuv_t* jpeg2yuv_create()
{
    lg_route_mjpeg_log();
    auto* p = static_cast<jpeg2yuv_t*>(std::calloc(1, sizeof(jpeg2yuv_t)));
    if (!p) return nullptr;
    p->frame_rate_num = y4m_fps_PAL.n;
    p->frame_rate_den = y4m_fps_PAL.d;
    p->aspect_num = y4m_sar_SQUARE.n;
    p->aspect_den = y4m_sar_SQUARE.d;
    p->interlace = Y4M_ILACE_TOP_FIRST;
    p->interleave = 1;
    p->rescale = 1;
    y4m_init_stream_info(&p->streaminfo);
    y4m_init_frame_info(&p->frameinfo);
    return p;
}

void jpeg2yuv_destroy(jpeg2yuv_t* p)
{
    if (!p) return;
    // The y4m structures lie inside the record, so they are released before it is.
    y4m_fini_stream_info(&p->streaminfo);
    y4m_fini_frame_info(&p->frameinfo);
    free_planes(p);
    std::free(p->out_data);
    std::free(p);
}

int jpeg2yuv_init(jpeg2yuv_t* p, const uint8_t* data, size_t length)
{
    if (!p || !data) return JPEG2YUV_ERR_HEADER;
    header_facts facts;
    if (!read_header(data, length, nullptr, &facts)) return JPEG2YUV_ERR_HEADER;
    return init_from_facts(p, facts, false);
}

namespace
{

// The file for reading when it is a regular file: a FIFO or a device is not waited for.
FILE* open_regular_file(const char* path)
{
    int const fd = av_open_regular_fd(path);
    FILE* file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    // fdopen takes over the descriptor only when it succeeds; otherwise it is closed here.
    if (!file && fd >= 0) close(fd);
    return file;
}

} // namespace

int jpeg2yuv_init_by_file(jpeg2yuv_t* p, const char* path)
{
    if (!p || !path) return JPEG2YUV_ERR_COLORSPACE;
    FILE* file = open_regular_file(path);
    if (!file) return -1;
    header_facts facts;
    bool read = read_header(nullptr, 0, file, &facts);
    // The facts are plain copies, so the file is not needed any longer.
    std::fclose(file);
    if (!read) return JPEG2YUV_ERR_HEADER;
    return init_from_facts(p, facts, true);
}

// Needs a successful init before it. A picture that fails to decode appends nothing, as the frame
// is written only once all planes are filled.
int jpeg2yuv_decode(jpeg2yuv_t* p, const uint8_t* data, size_t length)
{
    if (!p || !data) return JPEG2YUV_ERR_MISMATCH;
    if (!p->yuv[0]) return JPEG2YUV_ERR_MISMATCH;
    int ret;
    // Separate fields are read only when the video is interlaced and interleave is 0; a
    // progressive one is decoded as a whole picture whatever interleave says.
    if (p->interlace == Y4M_ILACE_NONE || p->interleave != 0) {
        uint8_t* const planes[3] = {p->yuv[0], p->yuv[1], p->yuv[2]};
        // Rows lie without gaps, since the y4m writer gets only the plane pointers and takes the
        // sizes from streaminfo.
        const int linesizes[3] = {p->width, p->width / 2, p->width / 2};
        size_t consumed = 0;
        ret = decode_picture(data, length, p->width, p->height, p->colorspace, planes, linesizes, &consumed);
    } else {
        ret = decode_fields(p, data, length);
    }
    if (ret != 0) return ret;
    y4m_cb_writer_t writer{p, write_to_record};
    if (y4m_write_frame_cb(&writer, &p->streaminfo, &p->frameinfo, p->yuv) != Y4M_OK)
        return JPEG2YUV_ERR_NO_MEMORY;
    return 0;
}

// Adds codes of its own to those of jpeg2yuv_decode: -1 when the file cannot be opened, -2 when
// its size or content cannot be read in full, -3 when it is empty or memory runs out.
int jpeg2yuv_decode_file(jpeg2yuv_t* p, const char* path)
{
    if (!p || !path) return -1;
    FILE* file = open_regular_file(path);
    if (!file) return -1;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return -2;
    }
    if (size == 0) {
        std::fclose(file);
        return -3;
    }
    auto* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (!data) {
        std::fclose(file);
        return -3;
    }
    size_t got = std::fread(data, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    int ret = got == static_cast<size_t>(size) ? jpeg2yuv_decode(p, data, got) : -2;
    std::free(data);
    return ret;
}

// Gives all frames appended since the last call, or null when there are none. The memory stays the
// record's: the next decode overwrites or moves it, and destroying the record frees it, so use or
// copy the bytes before then.
uint8_t* jpeg2yuv_get_data(jpeg2yuv_t* p, size_t* size)
{
    if (!p || p->out_used == 0) return nullptr;
    if (size) *size = p->out_used;
    p->out_used = 0;
    return p->out_data;
}

int jpeg2yuv_get_width(const jpeg2yuv_t* p)
{
    return p ? p->width : 0;
}

// The frame's height: twice the JPEG's when the fields come separately.
int jpeg2yuv_get_height(const jpeg2yuv_t* p)
{
    return p ? p->height : 0;
}

// Points into the record, so it lives only as long as that does; empty until an init has written
// it.
char* jpeg2yuv_get_header(jpeg2yuv_t* p)
{
    return p ? p->header : nullptr;
}

// Appends behind what is already there, so frames that are not fetched pile up. A null piece is
// accepted only with length 0.
int y4m_write_frame_func(const void* piece, size_t length, jpeg2yuv_t* record)
{
    if (!record || (!piece && length)) return -1;
    if (record->out_used + length > record->out_capacity) {
        // Grows to exactly what is needed. Fetching resets out_used but not the capacity, so
        // frames of one size that are fetched one by one need no further allocation after the
        // first.
        size_t capacity = record->out_used + length;
        auto* grown = static_cast<uint8_t*>(std::realloc(record->out_data, capacity));
        // A failed realloc leaves the old block valid, and the record still holds it with its
        // frames.
        if (!grown) return -1;
        record->out_data = grown;
        record->out_capacity = capacity;
    }
    if (length) std::memcpy(record->out_data + record->out_used, piece, length);
    record->out_used += length;
    return 0;
}
