#include "dvdencoder_hold.h"

#include <algorithm>
#include <array>

namespace dvdencoder
{

namespace
{

constexpr int kMacroblockPixels = 16;
constexpr unsigned kPictureStartCode = 0x00;
constexpr unsigned kFirstSliceStartCode = 0x01; // a slice's code is this plus its row
constexpr unsigned kExtensionStartCode = 0xB5;
constexpr unsigned kSequenceHeaderCode = 0xB3;
constexpr unsigned kGopStartCode = 0xB8;
constexpr unsigned kPictureCodingExtensionId = 8;
constexpr unsigned kIntraCoded = 1;
constexpr unsigned kPredictiveCoded = 2;
constexpr unsigned kVbvDelayUnknown = 0xFFFF; // a stream of variable rate
constexpr unsigned kForwardFCodeMpeg2 = 7;    // the MPEG-1 field MPEG-2 sets to '111'
constexpr unsigned kSmallestFCode = 1;        // zero vectors need no more range
constexpr unsigned kUnusedFCode = 15;
constexpr unsigned kFramePicture = 3;
constexpr unsigned kSliceQuantiser = 8; // any: a skipped macroblock codes no coefficient
constexpr int kLongestIncrement = 33;   // beyond it an escape code adds 33

// Table B-1 of MPEG-2 video: the code and its length of each macroblock address increment 1 to 33.
constexpr std::array<std::array<unsigned, 2>, kLongestIncrement> kIncrementCodes = {{
    {0x1, 1},   {0x3, 3},   {0x2, 3},   {0x3, 4},   {0x2, 4},   {0x3, 5},   {0x2, 5},
    {0x7, 7},   {0x6, 7},   {0xB, 8},   {0xA, 8},   {0x9, 8},   {0x8, 8},   {0x7, 8},
    {0x6, 8},   {0x17, 10}, {0x16, 10}, {0x15, 10}, {0x14, 10}, {0x13, 10}, {0x12, 10},
    {0x23, 11}, {0x22, 11}, {0x21, 11}, {0x20, 11}, {0x1F, 11}, {0x1E, 11}, {0x1D, 11},
    {0x1C, 11}, {0x1B, 11}, {0x1A, 11}, {0x19, 11}, {0x18, 11},
}};
constexpr unsigned kIncrementEscape = 0x008, kIncrementEscapeBits = 11;
// Table B-3: a P macroblock with a forward vector and no coefficients ("MC, not coded").
constexpr unsigned kForwardNotCoded = 0x1, kForwardNotCodedBits = 3;
constexpr unsigned kZeroMotionCode = 0x1, kZeroMotionCodeBits = 1; // Table B-10

// MPEG video's bits, most significant first.
class BitWriter
{
  public:
    void put(unsigned value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            m_byte = static_cast<unsigned char>((m_byte << 1) | ((value >> i) & 1));
            if (++m_used == 8) flush();
        }
    }
    // Zero bits up to the next byte, which a start code needs before it.
    void align()
    {
        while (m_used != 0)
            put(0, 1);
    }
    void startCode(unsigned code)
    {
        align();
        put(0x000001, 24);
        put(code, 8);
    }
    std::string take()
    {
        align();
        return std::move(m_bytes);
    }

  private:
    void flush()
    {
        m_bytes.push_back(static_cast<char>(m_byte));
        m_byte = 0;
        m_used = 0;
    }
    std::string m_bytes;
    unsigned char m_byte = 0;
    int m_used = 0;
};

void putIncrement(BitWriter& bits, int increment)
{
    for (; increment > kLongestIncrement; increment -= kLongestIncrement)
        bits.put(kIncrementEscape, kIncrementEscapeBits);
    auto const& [code, length] = kIncrementCodes[static_cast<std::size_t>(increment - 1)];
    bits.put(code, static_cast<int>(length));
}

// A macroblock of a P frame picture predicted from the same place, with no coefficients: a zero
// vector, which needs no residual at the smallest f_code.
void putZeroVectorMacroblock(BitWriter& bits, int increment)
{
    putIncrement(bits, increment);
    bits.put(kForwardNotCoded, kForwardNotCodedBits);
    bits.put(kZeroMotionCode, kZeroMotionCodeBits); // horizontal
    bits.put(kZeroMotionCode, kZeroMotionCodeBits); // vertical
}

// The offset of the first start code (00 00 01 XX) at or after `from` whose XX is `code`;
// npos when there is none.
std::size_t findStartCode(std::string_view stream, unsigned code, std::size_t from = 0)
{
    for (std::size_t at = stream.find(std::string_view("\x00\x00\x01", 3), from);
         at != std::string_view::npos; at = stream.find(std::string_view("\x00\x00\x01", 3), at + 1))
        if (at + 3 < stream.size() && static_cast<unsigned char>(stream[at + 3]) == code) return at;
    return std::string_view::npos;
}

// The offset of the first start code at or after `from`; the stream's size when there is none.
std::size_t nextStartCode(std::string_view stream, std::size_t from)
{
    std::size_t const at = stream.find(std::string_view("\x00\x00\x01", 3), from);
    return at == std::string_view::npos ? stream.size() : at;
}

unsigned byteAt(std::string_view stream, std::size_t at)
{
    return at < stream.size() ? static_cast<unsigned char>(stream[at]) : 0;
}

} // namespace

HoldPlan planHold(long long ownFrames, long long holdFrames, int gopFrames, int leastLastGopFrames)
{
    if (holdFrames <= 0 || gopFrames <= 0) return {};
    long long const toWholeGop = (gopFrames - ownFrames % gopFrames) % gopFrames;
    long long const padded = std::min(holdFrames, toWholeGop + gopFrames);
    long long held = holdFrames - padded;
    long long const last = held % gopFrames;
    if (last != 0 && last < leastLastGopFrames)
        held += std::min<long long>(leastLastGopFrames, gopFrames) - last;
    return {padded, held};
}

long long mostStreamFrames(int gopFrames)
{
    constexpr long long kTimeCodeSeconds = 24LL * 60 * 60;
    constexpr long long kFpsPal = 25, kFpsNtsc = 30;
    if (gopFrames == dvd::kGopFramesPal) return kTimeCodeSeconds * kFpsPal;
    if (gopFrames == dvd::kGopFramesNtsc) return kTimeCodeSeconds * kFpsNtsc;
    return 0;
}

std::optional<IntraPicture> readLastGopIntraPicture(std::string_view stream)
{
    std::string const gopStart{'\0', '\0', '\1', static_cast<char>(kGopStartCode)};
    std::size_t const gop = stream.rfind(gopStart);
    if (gop == std::string_view::npos) return std::nullopt;
    return readIntraPicture(stream.substr(gop));
}

std::optional<IntraPicture> readIntraPicture(std::string_view stream)
{
    std::size_t const start = findStartCode(stream, kPictureStartCode);
    if (start == std::string_view::npos || start + 6 > stream.size()) return std::nullopt;
    // temporal_reference (10 bits), then picture_coding_type (3 bits).
    if (((byteAt(stream, start + 5) >> 3) & 0x7) != kIntraCoded) return std::nullopt;
    std::size_t const extension = findStartCode(stream, kExtensionStartCode, start + 4);
    if (extension == std::string_view::npos || extension + 9 > stream.size() ||
        (byteAt(stream, extension + 4) >> 4) != kPictureCodingExtensionId)
        return std::nullopt;
    // After the identifier, four f_codes, intra_dc_precision and picture_structure (three bytes),
    // top_field_first leads the next byte, and progressive_frame the one after.
    IntraPicture picture;
    picture.topFieldFirst = (byteAt(stream, extension + 7) >> 7) & 1;
    picture.progressiveFrame = (byteAt(stream, extension + 8) >> 7) & 1;
    // The picture ends where the stream's next sequence, GOP or picture begins, or with it.
    std::size_t end = start + 4;
    for (;;) {
        end = nextStartCode(stream, end);
        unsigned const code = byteAt(stream, end + 3);
        if (end >= stream.size() || code == kPictureStartCode || code == kSequenceHeaderCode ||
            code == kGopStartCode || code == static_cast<unsigned char>(kSequenceEndCode[3]))
            break;
        end += 4;
    }
    picture.bytes = std::string(stream.substr(start, end - start));
    return picture;
}

std::optional<std::string> readSequenceHeader(std::string_view stream)
{
    std::size_t const start = findStartCode(stream, kSequenceHeaderCode);
    if (start == std::string_view::npos) return std::nullopt;
    std::size_t end = start + 4;
    for (;;) {
        end = nextStartCode(stream, end);
        if (end >= stream.size()) return std::nullopt;
        unsigned const code = byteAt(stream, end + 3);
        if (code == kGopStartCode || code == kPictureStartCode) break;
        end += 4;
    }
    return std::string(stream.substr(start, end - start));
}

std::string skippedPicture(int temporalReference, int widthPixels, int heightPixels, bool topFieldFirst,
                           bool progressiveFrame)
{
    int const columns = (widthPixels + kMacroblockPixels - 1) / kMacroblockPixels;
    int const rows = (heightPixels + kMacroblockPixels - 1) / kMacroblockPixels;
    BitWriter bits;
    bits.startCode(kPictureStartCode);
    bits.put(static_cast<unsigned>(temporalReference) & 0x3FF, 10);
    bits.put(kPredictiveCoded, 3);
    bits.put(kVbvDelayUnknown, 16);
    bits.put(0, 1); // full_pel_forward_vector
    bits.put(kForwardFCodeMpeg2, 3);
    bits.put(0, 1); // extra_bit_picture

    bits.startCode(kExtensionStartCode);
    bits.put(kPictureCodingExtensionId, 4);
    bits.put(kSmallestFCode, 4); // forward horizontal
    bits.put(kSmallestFCode, 4); // forward vertical
    bits.put(kUnusedFCode, 4);   // backward horizontal
    bits.put(kUnusedFCode, 4);   // backward vertical
    bits.put(0, 2);              // intra_dc_precision: 8 bits
    bits.put(kFramePicture, 2);
    bits.put(topFieldFirst ? 1 : 0, 1);
    bits.put(1, 1); // frame_pred_frame_dct: frame prediction, so no motion type is coded
    bits.put(0, 1); // concealment_motion_vectors
    bits.put(0, 1); // q_scale_type
    bits.put(0, 1); // intra_vlc_format
    bits.put(0, 1); // alternate_scan
    bits.put(0, 1); // repeat_first_field
    bits.put(progressiveFrame ? 1 : 0, 1); // chroma_420_type, as progressive_frame
    bits.put(progressiveFrame ? 1 : 0, 1);
    bits.put(0, 1); // composite_display_flag

    // A slice must code its first and last macroblock; those between are skipped, each then a
    // copy of the reference. A row of one macroblock codes just that one.
    for (int row = 0; row < rows; ++row) {
        bits.startCode(kFirstSliceStartCode + static_cast<unsigned>(row));
        bits.put(kSliceQuantiser, 5);
        bits.put(0, 1); // extra_bit_slice
        putZeroVectorMacroblock(bits, 1);
        if (columns > 1) putZeroVectorMacroblock(bits, columns - 1);
    }
    return bits.take();
}

std::string gopHeader(long long firstFrame, int framesPerSecond)
{
    constexpr long long kSecondsPerMinute = 60, kMinutesPerHour = 60, kHoursPerDay = 24;
    long long const seconds = firstFrame / framesPerSecond;
    BitWriter bits;
    bits.startCode(kGopStartCode);
    bits.put(0, 1); // drop_frame_flag
    bits.put(static_cast<unsigned>(seconds / (kSecondsPerMinute * kMinutesPerHour) % kHoursPerDay), 5);
    bits.put(static_cast<unsigned>(seconds / kSecondsPerMinute % kMinutesPerHour), 6);
    bits.put(1, 1); // marker_bit
    bits.put(static_cast<unsigned>(seconds % kSecondsPerMinute), 6);
    bits.put(static_cast<unsigned>(firstFrame % framesPerSecond), 6);
    bits.put(1, 1); // closed_gop
    bits.put(0, 1); // broken_link
    return bits.take();
}

std::string heldGops(std::string_view sequenceHeader, IntraPicture const& picture, int widthPixels,
                     int heightPixels, long long firstFrame, long long frames, int gopFrames,
                     int framesPerSecond)
{
    std::string out;
    if (frames <= 0 || gopFrames <= 0) return out;
    // The skipped pictures of a GOP differ only in their temporal reference, a field of fixed
    // length: a shorter GOP takes the first of them.
    std::string skipped;
    for (int reference = 1; reference < gopFrames; ++reference)
        skipped += skippedPicture(reference, widthPixels, heightPixels, picture.topFieldFirst,
                                  picture.progressiveFrame);
    std::size_t const each = gopFrames > 1 ? skipped.size() / static_cast<std::size_t>(gopFrames - 1) : 0;
    for (long long done = 0; done < frames; done += gopFrames) {
        long long const length = std::min<long long>(gopFrames, frames - done);
        out += sequenceHeader;
        out += gopHeader(firstFrame + done, framesPerSecond);
        out += picture.bytes;
        out.append(skipped, 0, static_cast<std::size_t>(length - 1) * each);
    }
    return out;
}

} // namespace dvdencoder
