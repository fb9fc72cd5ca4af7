/*
 * Reads a finished DVD back so that tests can examine it, in three ways: by parsing what lsdvd
 * prints, by reading sectors and tables with libdvdread, and by playing through menus and titles
 * with libdvdnav. ListTitles supplies the title set and cell sectors that TitleProgramStream
 * needs. The stream it returns goes to ReadVobus and ReadPackClocks, and VobusOutsideTheirLimits
 * takes the units that ReadVobus found. A NavReader must be opened first; its playing position,
 * last menu and last activated packet carry over from one call to the next.
 */
#include "dvd_reader.h"

#include "dvd_limits.h"
#include "testsupport.h"

#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace dvd_test
{

namespace
{

// A value of the Python literal lsdvd prints: a dict, a list, a number or a string.
struct Value {
    // The kind tells which of the members below holds the value.
    enum Kind { Null, Number, String, List, Dict } kind = Null;
    double number = 0.0;
    std::string text;
    std::vector<Value> items;
    std::map<std::string, Value> fields;

    // May be called on any kind of value: one that is no dict has no fields and gives null, which
    // the as... helpers below turn into 0 or empty text.
    Value const* get(std::string const& key) const
    {
        auto it = fields.find(key);
        return it == fields.end() ? nullptr : &it->second;
    }
};

// A recursive descent parser: value() chooses by the next character, and container() calls it
// again for each element. Each method leaves m_pos just behind what it consumed. After a failure
// each caller returns false at once, so the output may be half filled.
class Parser
{
  public:
    explicit Parser(std::string const& text) : m_text(text) {}

    bool parse(Value& out)
    {
        // "lsdvd = { ... }"
        size_t eq = m_text.find('=');
        // What stands before the first '=' is not looked at, nor is anything after the end of the
        // literal.
        if (eq == std::string::npos) return fail("no assignment");
        m_pos = eq + 1;
        return value(out, 0);
    }
    std::string const& error() const { return m_error; }

  private:
    bool fail(std::string const& what)
    {
        if (m_error.empty()) m_error = what + " at offset " + std::to_string(m_pos);
        return false;
    }
    void blanks()
    {
        // strchr also matches the string's terminating zero, so a NUL byte in the text counts as a
        // blank.
        while (m_pos < m_text.size() && strchr(" \t\r\n", m_text[m_pos]))
            ++m_pos;
    }
    bool value(Value& out, int depth)
    {
        // Bounds the recursion, and with it the stack, whatever the input. The outermost value has
        // depth 0.
        if (depth > 32) return fail("nesting too deep");
        blanks();
        if (m_pos >= m_text.size()) return fail("unexpected end");
        char c = m_text[m_pos];
        if (c == '{') return container(out, '}', true, depth);
        if (c == '[') return container(out, ']', false, depth);
        if (c == '\'' || c == '"') {
            out.kind = Value::String;
            return string(out.text);
        }
        char const* begin = m_text.data() + m_pos;
        char const* end = m_text.data() + m_text.size();
        // from_chars does not depend on the locale and takes the longest number it can: for "12.5,
        // " it stores 12.5 and next points to the comma. On failure it leaves the output alone,
        // and the text is tried as a bare word.
        auto [next, ec] = std::from_chars(begin, end, out.number);
        if (ec == std::errc()) {
            out.kind = Value::Number;
            m_pos += static_cast<size_t>(next - begin);
            return true;
        }
        // A bare word (None, True, ...): read up to the next separator.
        size_t start = m_pos;
        while (m_pos < m_text.size() && !strchr(",]}: \t\r\n", m_text[m_pos]))
            ++m_pos;
        // A separator where a value should be, as in "[,", consumes nothing. It has to be an
        // error, or container() would make no progress.
        if (m_pos == start) return fail("unexpected character");
        // Kept as text, so None read by asInt gives 0 but read by asText gives "None".
        out.kind = Value::String;
        out.text = m_text.substr(start, m_pos - start);
        return true;
    }
    bool string(std::string& out)
    {
        // Only the same quote character ends the string, so the other kind may stand inside it.
        char quote = m_text[m_pos++];
        while (m_pos < m_text.size() && m_text[m_pos] != quote) {
            // The backslash is dropped and the next character taken as it is: \' gives a quote,
            // but \n gives the letter n.
            if (m_text[m_pos] == '\\' && m_pos + 1 < m_text.size()) ++m_pos;
            out.push_back(m_text[m_pos++]);
        }
        if (m_pos >= m_text.size()) return fail("unterminated string");
        ++m_pos;
        return true;
    }
    bool container(Value& out, char close, bool dict, int depth)
    {
        out.kind = dict ? Value::Dict : Value::List;
        ++m_pos;
        for (;;) {
            blanks();
            if (m_pos >= m_text.size()) return fail("unexpected end");
            // Tested before each element, which admits both an empty container and a comma before
            // the closing bracket.
            if (m_text[m_pos] == close) {
                ++m_pos;
                return true;
            }
            if (dict) {
                std::string key;
                if (m_text[m_pos] != '\'' && m_text[m_pos] != '"') return fail("key expected");
                if (!string(key)) return false;
                blanks();
                if (m_pos >= m_text.size() || m_text[m_pos] != ':') return fail("':' expected");
                ++m_pos;
                if (!value(out.fields[key], depth + 1)) return false;
            } else {
                // The element is added first and parsed in place. Nested calls only grow the
                // element's own members, so the reference from back() stays valid.
                out.items.emplace_back();
                if (!value(out.items.back(), depth + 1)) return false;
            }
            blanks();
            // The comma is optional: elements separated by blanks alone are accepted too.
            if (m_pos < m_text.size() && m_text[m_pos] == ',') ++m_pos;
        }
    }

    // Only a reference: the text must outlive the parser.
    std::string const& m_text;
    size_t m_pos = 0;
    std::string m_error;
};

int asInt(Value const* value)
{
    // Missing or mistyped values become 0, and a fraction is cut off.
    return value && value->kind == Value::Number ? static_cast<int>(value->number) : 0;
}
double asNumber(Value const* value)
{
    return value && value->kind == Value::Number ? value->number : 0.0;
}
std::string asText(Value const* value)
{
    return value && value->kind == Value::String ? value->text : "";
}
size_t asCount(Value const* value)
{
    return value && value->kind == Value::List ? value->items.size() : 0;
}

} // namespace

bool ParseLsdvdPython(std::string const& text, std::vector<DiscTitle>& titles, std::string& error)
{
    // Emptied first, so a failure does not leave the titles of an earlier call behind.
    titles.clear();
    Value root;
    Parser parser(text);
    if (!parser.parse(root)) {
        error = "lsdvd output: " + parser.error();
        return false;
    }
    Value const* tracks = root.get("track");
    if (root.kind != Value::Dict || !tracks || tracks->kind != Value::List) {
        error = "lsdvd output has no track list";
        return false;
    }
    for (Value const& track : tracks->items) {
        DiscTitle title;
        title.number = asInt(track.get("ix"));
        title.seconds = asNumber(track.get("length"));
        title.chapters = static_cast<int>(asCount(track.get("chapter")));
        title.width = asInt(track.get("width"));
        title.height = asInt(track.get("height"));
        title.format = asText(track.get("format"));
        title.aspect = asText(track.get("aspect"));
        title.audioStreams = static_cast<int>(asCount(track.get("audio")));
        title.titleSet = asInt(track.get("vts"));
        // Cells that lack either sector are left out. A title can therefore end up with no sectors
        // at all, which TitleProgramStream reports as a failure.
        if (Value const* cells = track.get("cell"); cells && cells->kind == Value::List)
            for (Value const& cell : cells->items)
                if (cell.get("first_sector") && cell.get("last_sector"))
                    title.cellSectors.emplace_back(static_cast<long>(asNumber(cell.get("first_sector"))),
                                                   static_cast<long>(asNumber(cell.get("last_sector"))));
        titles.push_back(title);
    }
    return true;
}

bool ListTitles(std::string const& folder, std::vector<DiscTitle>& titles, std::string& error)
{
    // -x asks for all the details, including the cells, and -Oy for the Python form that the
    // parser reads.
    testsupport::RunResult const listed = testsupport::run_capture({"lsdvd", "-x", "-Oy", folder});
    if (!listed.ok()) {
        error = "lsdvd exited with " + std::to_string(listed.exitCode) + ": " + listed.err;
        return false;
    }
    return ParseLsdvdPython(listed.out, titles, error);
}

NavReader::~NavReader()
{
    if (m_nav) dvdnav_close(m_nav);
}

bool NavReader::Open(std::string const& folder)
{
    // Opening again is allowed: the earlier disc is closed first, and the null pointer keeps the
    // destructor from closing it twice if this open fails.
    if (m_nav) dvdnav_close(m_nav);
    m_nav = nullptr;
    if (dvdnav_open(&m_nav, folder.c_str()) != DVDNAV_STATUS_OK) {
        m_error = "dvdnav_open failed";
        m_nav = nullptr;
        return false;
    }
    dvdnav_set_readahead_flag(m_nav, 0);
    dvdnav_set_PGC_positioning_flag(m_nav, 1);
    return true;
}

namespace
{

// libdvdread loses its reader when it cannot find the disc at all: a disc that is not there is
// not handed to it.
dvd_reader_t* OpenDisc(std::string const& disc, void* logged = nullptr, dvd_logger_cb const* logger = nullptr)
{
    struct stat st;
    if (stat(disc.c_str(), &st) != 0) return nullptr;
    // libdvdread passes logged back as the first argument of each message and keeps using both
    // pointers, so they must outlive the reader.
    return logger ? DVDOpen2(logged, logger, disc.c_str()) : DVDOpen(disc.c_str());
}

} // namespace

std::optional<std::string> TitleProgramStream(std::string const& disc, DiscTitle const& title)
{
    dvd_reader_t* reader = OpenDisc(disc);
    if (!reader) return std::nullopt;
    dvd_file_t* vobs = DVDOpenFile(reader, title.titleSet, DVD_READ_TITLE_VOBS);
    std::string stream;
    // Holds whether everything has worked so far. The loop leaves through it instead of returning,
    // so the file and the reader are closed on success and failure alike.
    bool read = vobs && !title.cellSectors.empty();
    for (auto const& [first, last] : title.cellSectors) {
        if (!read || last < first) {
            read = false;
            break;
        }
        size_t const offset = stream.size();
        // Both sectors are included: first 0 and last 15 make 16 blocks, or 32768 bytes.
        size_t const blocks = static_cast<size_t>(last - first + 1);
        // Resizing may move the bytes, so the address to read into is worked out only afterwards.
        stream.resize(offset + blocks * DVD_VIDEO_LB_LEN);
        // The result is the number of blocks read, and fewer than asked for counts as a failure.
        read = DVDReadBlocks(vobs, static_cast<int>(first), blocks,
                             reinterpret_cast<unsigned char*>(stream.data() + offset)) ==
               static_cast<ssize_t>(blocks);
    }
    if (vobs) DVDCloseFile(vobs);
    DVDClose(reader);
    // A partly read title is thrown away, so a caller never gets a truncated stream.
    if (!read) return std::nullopt;
    return stream;
}

namespace
{

// A NAV pack: a pack header, a system header, then the PCI and the DSI packets, each a private
// stream 2 packet whose first byte tells which.
constexpr size_t kPackHeaderBytes = 14;  // and the stuffing its last byte counts
// The length field counts only the bytes behind it, so a packet takes up 6 bytes more than it
// says.
constexpr size_t kPacketHeaderBytes = 6; // start code and length
constexpr unsigned char kPackCode = 0xBA, kSystemHeaderCode = 0xBB, kPrivateStream2Code = 0xBF;
constexpr unsigned char kPciId = 0x00, kDsiId = 0x01;
// Offsets in the PCI's general information (after its id byte): vobu_s_ptm and vobu_e_ptm; in
// the DSI's: vobu_vob_idn and vobu_c_idn.
constexpr size_t kStartPtmAt = 12, kEndPtmAt = 16, kVobIdAt = 24, kCellIdAt = 27;
constexpr double kTicksPerSecond = 90000;

bool StartCodeAt(std::string_view pack, size_t at, unsigned char code)
{
    // The size is tested first, so any position may be passed in, even one behind the end.
    return at + 4 <= pack.size() && pack[at] == 0 && pack[at + 1] == 0 && pack[at + 2] == 1 &&
           static_cast<unsigned char>(pack[at + 3]) == code;
}

unsigned BigEndian(std::string_view bytes, size_t at, int count)
{
    // The caller must have checked that the bytes are there, and at most four fit. The bytes 01 02
    // give 1 * 256 + 2 = 258. The cast to unsigned char keeps bytes from 0x80 up from being
    // extended as negative numbers.
    unsigned value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// The payload of the packet at `at` (its id byte first) and where the next one begins; nothing
// when no whole packet of that code stands there.
std::optional<std::string_view> PacketAt(std::string_view pack, size_t& at, unsigned char code)
{
    if (!StartCodeAt(pack, at, code) || at + kPacketHeaderBytes > pack.size()) return std::nullopt;
    size_t const length = BigEndian(pack, at + 4, 2);
    if (at + kPacketHeaderBytes + length > pack.size()) return std::nullopt;
    std::string_view const payload = pack.substr(at + kPacketHeaderBytes, length);
    // Moves on only after success, so consecutive calls walk through the packets of one pack.
    at += kPacketHeaderBytes + length;
    return payload;
}

} // namespace

std::optional<std::vector<Vobu>> ReadVobus(std::string const& programStream)
{
    std::vector<Vobu> vobus;
    // A rest shorter than one sector at the end is ignored.
    for (size_t offset = 0; offset + DVD_VIDEO_LB_LEN <= programStream.size(); offset += DVD_VIDEO_LB_LEN) {
        std::string_view const pack(programStream.data() + offset, DVD_VIDEO_LB_LEN);
        if (!StartCodeAt(pack, 0, kPackCode)) continue;
        // The low three bits of the header's last byte count 0 to 7 stuffing bytes, so the first
        // packet starts between offset 14 and 21.
        size_t at = kPackHeaderBytes + (static_cast<unsigned char>(pack[kPackHeaderBytes - 1]) & 7);
        if (!StartCodeAt(pack, at, kSystemHeaderCode)) continue; // a pack of pictures or sound
        // Called to move past the system header; its payload is not needed. From here on a
        // malformed pack fails the whole call instead of being skipped.
        if (!PacketAt(pack, at, kSystemHeaderCode)) return std::nullopt;
        std::optional<std::string_view> pci = PacketAt(pack, at, kPrivateStream2Code);
        std::optional<std::string_view> dsi = PacketAt(pack, at, kPrivateStream2Code);
        // The sizes cover the furthest bytes read below: the end time reaches index 1 + 16 + 3 =
        // 20 of the PCI, and the cell number is at index 1 + 27 = 28 of the DSI.
        if (!pci || !dsi || pci->size() <= kEndPtmAt + 4 || dsi->size() <= kCellIdAt + 1 ||
            (*pci)[0] != kPciId || (*dsi)[0] != kDsiId)
            return std::nullopt;
        Vobu vobu;
        // The added 1 passes the id byte, which the offsets do not count.
        vobu.startTicks = BigEndian(*pci, 1 + kStartPtmAt, 4);
        vobu.endTicks = BigEndian(*pci, 1 + kEndPtmAt, 4);
        vobu.vobId = static_cast<int>(BigEndian(*dsi, 1 + kVobIdAt, 2));
        vobu.cellId = static_cast<int>(BigEndian(*dsi, 1 + kCellIdAt, 1));
        vobus.push_back(vobu);
    }
    return vobus;
}

std::optional<PackClocks> ReadPackClocks(std::string const& programStream)
{
    constexpr unsigned char kFirstVideoCode = 0xE0, kLastVideoCode = 0xEF;
    // Widens each byte to 64 bits, since the clock fields are shifted left by up to 30 and hold 33
    // bits.
    auto const byte = [](std::string_view bytes, size_t at) -> long long {
        return static_cast<unsigned char>(bytes[at]);
    };
    PackClocks clocks;
    std::string video;
    for (size_t offset = 0; offset + DVD_VIDEO_LB_LEN <= programStream.size(); offset += DVD_VIDEO_LB_LEN) {
        std::string_view const pack(programStream.data() + offset, DVD_VIDEO_LB_LEN);
        // Stricter than ReadVobus, which skips such a sector: here each one must yield a clock.
        if (!StartCodeAt(pack, 0, kPackCode)) return std::nullopt;
        // system_clock_reference_base (33 bits) and _extension (9 bits), between marker bits
        long long const base = (byte(pack, 4) >> 3 & 7) << 30 | (byte(pack, 4) & 3) << 28 |
                               byte(pack, 5) << 20 | (byte(pack, 6) >> 3) << 15 | (byte(pack, 6) & 3) << 13 |
                               byte(pack, 7) << 5 | byte(pack, 8) >> 3;
        long long const extension = (byte(pack, 8) & 3) << 7 | byte(pack, 9) >> 1;
        // The base counts at 90 kHz and the extension at 27 MHz, 300 times as fast. A base of
        // 90000 with extension 0 gives 27000000 ticks, one second.
        clocks.scrTicks.push_back(base * 300 + extension);
        size_t at = kPackHeaderBytes + (byte(pack, kPackHeaderBytes - 1) & 7);
        while (at + kPacketHeaderBytes <= pack.size() && pack[at] == 0 && pack[at + 1] == 0 &&
               pack[at + 2] == 1) {
            auto const code = static_cast<unsigned char>(pack[at + 3]);
            size_t const next = at + kPacketHeaderBytes + BigEndian(pack, at + 4, 2);
            // A packet that claims to run past the sector is not read, and its end then stops the
            // loop.
            if (code >= kFirstVideoCode && code <= kLastVideoCode && next <= pack.size()) {
                // MPEG-2 PES header: two flag bytes, its length, then the PTS when flagged
                size_t const payload = at + 9 + static_cast<size_t>(byte(pack, at + 8));
                // The top bit of the second flag byte says that a PTS is present. Its 33 bits are
                // spread over five bytes with marker bits between them, which the shifts leave
                // out.
                if ((byte(pack, at + 7) & 0x80) != 0) {
                    long long const pts = (byte(pack, at + 9) >> 1 & 7) << 30 | byte(pack, at + 10) << 22 |
                                          (byte(pack, at + 11) >> 1) << 15 | byte(pack, at + 12) << 7 |
                                          byte(pack, at + 13) >> 1;
                    // Keeps the smallest PTS, not the first one met: pictures are stored in
                    // decoding order, so a later one may be shown earlier. A negative value means
                    // that none has been seen yet.
                    if (clocks.firstVideoPtsTicks < 0 || pts < clocks.firstVideoPtsTicks)
                        clocks.firstVideoPtsTicks = pts;
                }
                // The payloads are joined before the search, so a start code split between two
                // packets is still found.
                if (payload <= next) video.append(pack.substr(payload, next - payload));
            }
            at = next;
        }
    }
    // Counts picture start codes, 00 00 01 00. The length is given because the literal contains
    // zero bytes and would otherwise be taken as empty.
    for (size_t at = video.find(std::string_view("\0\0\1\0", 4)); at != std::string::npos;
         at = video.find(std::string_view("\0\0\1\0", 4), at + 4))
        ++clocks.pictures;
    return clocks;
}

std::vector<std::string> VobusOutsideTheirLimits(std::vector<Vobu> const& vobus)
{
    std::vector<std::string> outside;
    for (size_t i = 0; i < vobus.size(); ++i) {
        Vobu const& v = vobus[i];
        // A unit is the last of its cell when the list ends or the next one has another VOB or
        // cell number. It holds whatever is left of the cell, so only the upper limit applies to
        // it.
        bool const lastOfCell =
            i + 1 == vobus.size() || vobus[i + 1].vobId != v.vobId || vobus[i + 1].cellId != v.cellId;
        // 45000 ticks are 0.5 s, compared below as 500 ms.
        double const seconds = static_cast<double>(v.endTicks - v.startTicks) / kTicksPerSecond;
        bool const tooShort = seconds * 1000 < dvd::kVobuLeastMilliseconds && !lastOfCell;
        if (tooShort || seconds * 1000 > dvd::kVobuMostMilliseconds)
            outside.push_back("VOB " + std::to_string(v.vobId) + " cell " + std::to_string(v.cellId) +
                              " at " + std::to_string(static_cast<double>(v.startTicks) / kTicksPerSecond) +
                              " s lasts " + std::to_string(seconds) + " s");
    }
    return outside;
}

namespace
{

// Keeps libdvdread's messages once `listening` is set.
struct Complaints {
    bool listening = false;
    std::string text;

    static void log(void* self, dvd_logger_level_t, char const* format, va_list args)
    {
        // self is the object given to DVDOpen2 when the disc was opened.
        auto* complaints = static_cast<Complaints*>(self);
        if (!complaints->listening) return;
        char line[1024];
        // Cuts a message at 1023 characters.
        vsnprintf(line, sizeof line, format, args);
        complaints->text.append(line).append("\n");
    }
};

} // namespace

std::optional<std::string> TableComplaints(std::string const& disc)
{
    // Opening a folder says that it is no device and that there is no decryption: not the
    // tables' fault.
    Complaints complaints;
    // Declared before the reader is opened, and alive until DVDClose, because the library calls it
    // in between. An empty result means that no message came; no result means that the disc or its
    // manager could not be opened.
    dvd_logger_cb const logger{&Complaints::log};
    dvd_reader_t* reader = OpenDisc(disc, &complaints, &logger);
    if (!reader) return std::nullopt;
    complaints.listening = true;
    // Number 0 is the video manager, whose table says how many title sets to open; those are
    // numbered from 1.
    ifo_handle_t* manager = ifoOpen(reader, 0);
    if (!manager) {
        DVDClose(reader);
        return std::nullopt;
    }
    for (int set = 1; set <= manager->vmgi_mat->vmg_nr_of_title_sets; ++set) {
        if (ifo_handle_t* titleSet = ifoOpen(reader, set))
            ifoClose(titleSet);
        else
            complaints.text += "title set " + std::to_string(set) + " cannot be read\n";
    }
    ifoClose(manager);
    DVDClose(reader);
    return complaints.text;
}

std::optional<std::string> UdfVolumeName(std::string const& disc)
{
    dvd_reader_t* reader = OpenDisc(disc);
    if (!reader) return std::nullopt;
    char name[33] = {}; // the identifier's 32 bytes and an end
    unsigned char volumeSet[128];
    bool const read = DVDUDFVolumeInfo(reader, name, sizeof name, volumeSet, sizeof volumeSet) == 0;
    DVDClose(reader);
    if (!read) return std::nullopt;
    return std::string(name);
}

std::string NavReader::TitleString()
{
    char const* title = nullptr;
    // The text belongs to libdvdnav; returning it as a std::string makes a copy that outlives the
    // handle.
    if (!m_nav || dvdnav_get_title_string(m_nav, &title) != DVDNAV_STATUS_OK || !title) return "";
    return title;
}

// Does not check m_nav, so it may only be called with a disc open, as run() does. An unknown
// position gives 0.
int NavReader::menuPgc()
{
    int32_t title = 0, pgcn = 0, pgn = 0;
    if (dvdnav_current_title_program(m_nav, &title, &pgcn, &pgn) != DVDNAV_STATUS_OK) return 0;
    return pgcn;
}

int NavReader::CurrentTitle()
{
    // Outside the title domain, in a menu for example, the answer is 0, which run() takes as "no
    // title yet".
    if (!m_nav || !dvdnav_is_domain_vts(m_nav)) return 0;
    int32_t title = 0, part = 0;
    if (dvdnav_current_title_info(m_nav, &title, &part) != DVDNAV_STATUS_OK) return 0;
    return title;
}

// Plays block by block until the goal is met, and returns the title number for Goal::Title or the
// button count for the menu goals. Any failure gives -1 with the reason in m_error. maxBlocks
// counts events as well as data blocks, so it also ends a disc that loops forever.
int NavReader::run(Goal goal, int maxBlocks)
{
    if (!m_nav) {
        m_error = "not open";
        return -1;
    }
    // The VOB of the menu found last. Goal::OtherMenu passes over packets with the same number, so
    // a menu that merely repeats is not taken for a new one.
    int const startVob = m_vob;
    // Goal::MenuAt: the start time of the menu's first block, in 90 kHz ticks; -1 before it.
    int64_t menuStart = -1;
    int64_t lastStart = -1;
    m_menuSeconds = 0;
    std::unique_ptr<uint8_t[]> block(new uint8_t[DVD_VIDEO_LB_LEN]);
    for (int i = 0; i < maxBlocks; ++i) {
        int32_t event = 0, len = 0;
        if (dvdnav_get_next_block(m_nav, block.get(), &event, &len) != DVDNAV_STATUS_OK) {
            m_error = std::string("dvdnav: ") + dvdnav_err_to_string(m_nav);
            return -1;
        }
        switch (event) {
        // Stills and waits hold playback until the caller skips them; without the skip the loop
        // would spend its blocks on the same event.
        case DVDNAV_STILL_FRAME:
            dvdnav_still_skip(m_nav);
            break;
        case DVDNAV_WAIT:
            dvdnav_wait_skip(m_nav);
            break;
        case DVDNAV_STOP:
            m_error = "playback stopped";
            return -1;
        case DVDNAV_NAV_PACKET:
        case DVDNAV_HIGHLIGHT: {
            if (goal == Goal::Title) {
                int title = CurrentTitle();
                if (title > 0) return title;
                break;
            }
            // Buttons may also appear within a title, but the menu goals accept only those outside
            // the title domain.
            if (dvdnav_is_domain_vts(m_nav)) break;
            pci_t* pci = dvdnav_get_current_nav_pci(m_nav);
            int buttons = pci ? pci->hli.hl_gi.btn_ns : 0;
            if (buttons <= 0) break;
            // The packet a button was activated on cannot take another command.
            if (m_activatedLbn >= 0 && pci->pci_gi.nv_pck_lbn == static_cast<uint32_t>(m_activatedLbn)) break;
            dsi_t* dsi = dvdnav_get_current_nav_dsi(m_nav);
            int const vob = dsi ? dsi->dsi_gi.vobu_vob_idn : 0;
            if (goal == Goal::OtherMenu && vob == startVob) break;
            if (goal == Goal::MenuAt) {
                constexpr double kTicksPerSecond = 90000.0;
                int64_t const start = pci->pci_gi.vobu_s_ptm, end = pci->pci_gi.vobu_e_ptm;
                if (menuStart < 0) menuStart = start;
                // A start time that goes back means the menu has looped before reaching the wanted
                // time. m_menuSeconds then holds how long it played.
                if (start < lastStart) {
                    m_error = "the menu began again after " + std::to_string(m_menuSeconds) + " s";
                    return -1;
                }
                lastStart = start;
                m_menuSeconds = static_cast<double>(end - menuStart) / kTicksPerSecond;
                // With menuStart at 90000 and m_at at 2, packets are passed over until one starts
                // at 270000 or later.
                if (static_cast<double>(start - menuStart) / kTicksPerSecond < m_at) break;
            }
            // The menu is recorded only on success, so after a failed run these still describe the
            // one found before.
            m_buttons = buttons;
            m_pgc = menuPgc();
            m_vob = vob;
            return buttons;
        }
        default:
            break;
        }
    }
    m_error = "nothing reached within " + std::to_string(maxBlocks) + " blocks";
    return -1;
}

int NavReader::WaitForMenu(int maxBlocks)
{
    return run(Goal::Menu, maxBlocks);
}

int NavReader::WaitForMenuAt(double seconds, int maxBlocks)
{
    // Read by run() for Goal::MenuAt only.
    m_at = seconds;
    return run(Goal::MenuAt, maxBlocks);
}

int NavReader::CallRootMenu(int maxBlocks)
{
    if (!m_nav) return -1;
    // A menu call needs the machine started: play a block first.
    if (dvdnav_menu_call(m_nav, DVD_MENU_Root) != DVDNAV_STATUS_OK) {
        uint8_t block[DVD_VIDEO_LB_LEN];
        int32_t event = 0, len = 0;
        // The result is not looked at, since the second menu call shows whether the machine has
        // started.
        dvdnav_get_next_block(m_nav, block, &event, &len);
        if (dvdnav_menu_call(m_nav, DVD_MENU_Root) != DVDNAV_STATUS_OK) {
            m_error = "no root menu";
            return -1;
        }
    }
    return run(Goal::Menu, maxBlocks);
}

int NavReader::activateAndRun(int button, Goal goal, int maxBlocks)
{
    if (!m_nav) return -1;
    // The button is looked up in the packet reached last, so a menu must have been waited for
    // before this is called.
    pci_t* pci = dvdnav_get_current_nav_pci(m_nav);
    if (!pci || dvdnav_button_select_and_activate(m_nav, pci, button) != DVDNAV_STATUS_OK) {
        m_error = "button " + std::to_string(button) + " cannot be activated: " + dvdnav_err_to_string(m_nav);
        return -1;
    }
    // Remembered before playing on: libdvdnav may deliver this packet again, and run() must not
    // take it for the menu that follows.
    m_activatedLbn = pci->pci_gi.nv_pck_lbn;
    return run(goal, maxBlocks);
}

int NavReader::ActivateAndWaitTitle(int button, int maxBlocks)
{
    return activateAndRun(button, Goal::Title, maxBlocks);
}

int NavReader::ActivateAndWaitOtherMenu(int button, int maxBlocks)
{
    // The new menu is compared with the one recorded by the last successful menu wait.
    return activateAndRun(button, Goal::OtherMenu, maxBlocks);
}

int NavReader::PlayUntilTitle(int maxBlocks)
{
    // Presses nothing: this reaches a title only if the disc gets there by itself from the current
    // position.
    return run(Goal::Title, maxBlocks);
}

} // namespace dvd_test
