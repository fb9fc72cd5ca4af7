/*
 * Keeps settings text as a list of lines with an index over them, and moves whole files from and
 * to the disk. The constructor splits the bytes and ParseLine records where keys and sections
 * stand; Find answers from that index alone, while Set changes line and index together and Bytes
 * joins the lines again. The index holds positions in m_lines, so a line added in the middle goes
 * through InsertLine, which moves them along. The two file functions work on plain bytes and know
 * nothing of the format.
 */
#include "IniFile.h"

#include "UserDirs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr std::size_t kNone = std::string::npos;
constexpr std::size_t kReadChunk = 64 * 1024; // bytes per read of a settings file

// CR and LF are left out because the constructor has already split the text at them.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Only A to Z change, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through untouched.
std::string Folded(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// A section's name as a key of m_sections: without the slashes around it, folded.
std::string SectionKey(std::string_view name)
{
    while (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == '/')
        name.remove_suffix(1);
    return Folded(name);
}

// The NUL keeps the two parts apart: section "a" with key "bc" and section "ab" with key "c" get
// different keys. ParseLine refuses lines with a NUL, so no name read from a file can contain the
// separator.
std::string EntryKey(std::string_view section, std::string_view key)
{
    return SectionKey(section) + '\0' + Folded(key);
}

// Walks the text one character at a time: the lead byte gives the length and the first bits, and
// each following byte adds six more.
bool IsUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        auto const c = static_cast<unsigned char>(text[i]);
        std::size_t more = 0;
        unsigned int least = 0; // the smallest code point of that length: no overlong forms
        unsigned int code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1, least = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, least = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, least = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and its followers must all fit: a lone C3 at the end leaves 1 byte where
        // more is 1, so it is refused before the loop could read past the text.
        if (text.size() - i <= more) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            auto const next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        // Refuses overlong forms, values past the Unicode range and surrogates. C0 80 gives code
        // 0, below its least of 0x80; ED A0 80 gives 0xD800, a surrogate.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

// A key or section name as the file writes it, backslash escapes undone.
std::string NameIn(std::string_view raw)
{
    std::string name;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // The increment steps over the backslash, so the next character is taken literally, even
        // another backslash; a backslash at the very end is dropped.
        if (raw[i] == '\\' && ++i == raw.size()) break;
        name += raw[i];
    }
    return name;
}

std::string NameOut(std::string_view name)
{
    static constexpr std::string_view kPlain = "@_/-!.*%()";
    std::string raw;
    for (char c : name) {
        bool const plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           static_cast<unsigned char>(c) >= 0x80 || kPlain.find(c) != kNone;
        if (!plain) raw += '\\';
        raw += c;
    }
    return raw;
}

// The escapes of values: the letter after a backslash and the character it stands for.
constexpr std::pair<char, char> kEscapes[] = {
    {'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'\\', '\\'}, {'"', '"'}};

// The opening quote only switches the mode and is not part of the value. In quoted mode further
// unescaped quotes are dropped wherever they stand, while in an unquoted value they are kept as
// text.
std::string ValueIn(std::string_view raw)
{
    std::string value;
    bool const quoted = !raw.empty() && raw.front() == '"';
    for (std::size_t i = quoted ? 1 : 0; i < raw.size(); ++i) {
        char const c = raw[i];
        if (c == '\\') {
            if (++i == raw.size()) break;
            // An unknown escape stands for nothing.
            for (auto const& [letter, meant] : kEscapes)
                if (raw[i] == letter) value += meant;
        } else if (c != '"' || !quoted) {
            value += c;
        }
    }
    return value;
}

// Quotes are added only where ValueIn would otherwise misread the start: a leading blank would be
// skipped by ParseLine, and a leading quote would switch the mode. So a value of blank and x is
// written as " x" in quotes, while say "hi" is written as it is.
std::string ValueOut(std::string_view value)
{
    bool const quoted = !value.empty() && (IsBlank(value.front()) || value.front() == '"');
    std::string raw = quoted ? "\"" : "";
    for (char c : value) {
        auto const escape = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                         [c](auto const& e) { return e.second == c; });
        // Inside quotes a quote mark needs its escape; elsewhere it stands for itself.
        if (escape != std::end(kEscapes) && (c != '"' || quoted))
            raw += '\\', raw += escape->first;
        else
            raw += c;
    }
    if (quoted) raw += '"';
    return raw;
}

// The index after the first unescaped stop at or after from; npos without one.
std::size_t FindUnescaped(std::string_view text, std::size_t from, char stop)
{
    for (std::size_t i = from; i < text.size(); ++i) {
        // Skips the escaped character too, so in a\=b=1 the search for "=" passes index 2 and
        // stops at index 4.
        if (text[i] == '\\')
            ++i;
        else if (text[i] == stop)
            return i;
    }
    return kNone;
}

// A write may take only part of the bytes, so it goes on from where the last one ended. A result
// of 0 counts as failure, otherwise the loop could spin without progress.
bool WriteAll(int fd, std::string const& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string TooBig()
{
    return "it is larger than " + std::to_string(INI_MAX_BYTES) + " bytes";
}

// Why a file of this type is not read.
std::string NotAFile(mode_t mode)
{
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
    if (S_ISSOCK(mode)) return "it is a socket";
    return "it is not a regular file";
}

} // namespace

// The section found by one line is carried to the next through the local variable, starting at the
// top level. Text that ends with a line break adds no empty last line, because the loop stops once
// start reaches the end.
IniText::IniText(std::string_view bytes)
{
    std::string section;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == kNone) end = bytes.size();
        m_lines.emplace_back(bytes.substr(start, end - start));
        ParseLine(m_lines.back(), section);
        // LF, CR LF or a lone CR ends a line.
        start = end;
        // CR LF counts as one break, so it does not leave an empty line between two others.
        if (start < bytes.size()) start += bytes.compare(start, 2, "\r\n") == 0 ? 2 : 1;
    }
}

// Files one line into the index. Comments, blank lines and bad lines return early; they stay in
// m_lines, where the constructor has already put them.
void IniText::ParseLine(std::string const& line, std::string& section)
{
    std::size_t const index = m_lines.size() - 1;
    auto bad = [&] {
        if (m_badLines++ == 0) m_firstBadLine = index + 1;
    };
    if (line.find('\0') != kNone || !IsUtf8(line)) return bad();
    std::size_t begin = 0;
    while (begin < line.size() && IsBlank(line[begin]))
        ++begin;
    if (begin == line.size() || line[begin] == ';' || line[begin] == '#') return;

    if (line[begin] == '[') {
        std::size_t const close = FindUnescaped(line, begin + 1, ']');
        if (close == kNone) return bad();
        section = SectionKey(NameIn(std::string_view(line).substr(begin + 1, close - begin - 1)));
        // A section that appears again keeps its first header, but its later keys still move
        // lastKey on, so a new key is added after the last of them.
        m_sections.try_emplace(section, Section{index, kNone});
        return;
    }

    std::size_t const equals = FindUnescaped(line, begin, '=');
    if (equals == kNone) return bad();
    std::size_t keyEnd = equals;
    while (keyEnd > begin && IsBlank(line[keyEnd - 1]))
        --keyEnd;
    // The key's spelling is kept with its escapes and case, so that Set can rewrite the line
    // without changing how the user wrote the key.
    std::string spelling = line.substr(begin, keyEnd - begin);
    std::string const name = NameIn(spelling);
    if (name.empty()) return bad();
    std::size_t valueStart = equals + 1;
    while (valueStart < line.size() && IsBlank(line[valueStart]))
        ++valueStart;
    // Assigning replaces an earlier entry of the same name, which makes the later line win both
    // for Find and for the line that Set rewrites.
    m_entries[section + '\0' + Folded(name)] = {index, std::move(spelling),
                                                ValueIn(std::string_view(line).substr(valueStart))};
    // The section is in the map by now: the top level from the start, any other since its header
    // was parsed.
    m_sections[section].lastKey = index;
}

bool IniText::Find(std::string_view section, std::string_view key, std::string& value) const
{
    auto const found = m_entries.find(EntryKey(section, key));
    if (found == m_entries.end()) return false;
    value = found->second.value;
    return true;
}

// Adds a line before position at and raises every stored index from there on by one. The line's
// own entry must be recorded only afterwards, or it would be shifted as well.
void IniText::InsertLine(std::size_t at, std::string text)
{
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(text));
    auto shift = [at](std::size_t& line) {
        if (line != kNone && line >= at) ++line;
    };
    for (auto& [name, entry] : m_entries)
        shift(entry.line);
    for (auto& [name, known] : m_sections) {
        shift(known.header);
        shift(known.lastKey);
    }
}

// The index is updated along with the lines, so a Find after it sees the new value without parsing
// again.
void IniText::Set(std::string_view section, std::string_view key, std::string_view value)
{
    std::string const sectionKey = SectionKey(section);
    std::string const entryKey = sectionKey + '\0' + Folded(key);
    if (auto const found = m_entries.find(entryKey); found != m_entries.end()) {
        Entry& entry = found->second;
        entry.value = value;
        // The whole line is rebuilt, so blanks around the "=" are not kept.
        m_lines[entry.line] = entry.spelling + "=" + ValueOut(value);
        return;
    }
    auto known = m_sections.find(sectionKey);
    if (known == m_sections.end()) {
        std::string_view name = section;
        while (!name.empty() && name.front() == '/')
            name.remove_prefix(1);
        // The header takes the name with the caller's case, unlike the folded map key. Appending
        // moves no other line, so InsertLine is not needed: with 3 lines before, the header gets
        // index 3 and the key goes in at 4.
        m_lines.push_back("[" + NameOut(name) + "]");
        known = m_sections.emplace(sectionKey, Section{m_lines.size() - 1, kNone}).first;
    }
    // After the section's last key, else right after its header (the top level: at the start).
    std::size_t const at = known->second.lastKey != kNone  ? known->second.lastKey + 1
                           : known->second.header != kNone ? known->second.header + 1
                                                           : 0;
    std::string const spelling = NameOut(key);
    InsertLine(at, spelling + "=" + ValueOut(value));
    // Safe to use at and known here: InsertLine changes only numbers inside the maps, so the
    // iterator stays valid, and the new line stands exactly at at.
    m_entries[entryKey] = {at, spelling, std::string(value)};
    known->second.lastKey = at;
}

// Line ends are not stored, so CR LF and lone CR come out as LF, and the last line gets one even
// if it had none.
std::string IniText::Bytes() const
{
    std::string bytes;
    for (std::string const& line : m_lines) {
        bytes += line;
        bytes += '\n';
    }
    return bytes;
}

// Fills bytes only on Done and reason only on Refused; the data is gathered in a local string, so
// a failure halfway leaves the caller's bytes as they were.
IniRead ini_ReadFile(std::string const& path, std::string& bytes, std::string& reason)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        int const error = errno;
        struct stat link;
        // stat follows links and lstat does not: when both fail nothing is there, but when only
        // stat fails with ENOENT the path is a link whose target is gone, which counts as refused.
        if ((error == ENOENT || error == ENOTDIR) && lstat(path.c_str(), &link) != 0) return IniRead::Missing;
        reason = error == ENOENT ? "it is a link to nothing" : std::strerror(error);
        return IniRead::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = NotAFile(st.st_mode);
        return IniRead::Refused;
    }
    // Turns away a large file before opening it; the loop below counts again, since the size can
    // change.
    if (static_cast<std::size_t>(st.st_size) > INI_MAX_BYTES) {
        reason = TooBig();
        return IniRead::Refused;
    }
    int const fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return IniRead::Refused;
    }
    // What was looked at may have been swapped since: the descriptor's own file decides.
    bool ok = fstat(fd, &st) == 0;
    if (!ok)
        reason = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        ok = false, reason = NotAFile(st.st_mode);
    std::string read;
    char chunk[kReadChunk];
    while (ok) {
        ssize_t const n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false, reason = std::strerror(errno);
        } else if (n == 0) {
            break;
        } else if (read.size() + static_cast<std::size_t>(n) > INI_MAX_BYTES) {
            ok = false, reason = TooBig(); // it grew while being read
        } else {
            read.append(chunk, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    if (!ok) return IniRead::Refused;
    bytes = std::move(read);
    return IniRead::Done;
}

bool ini_ReplaceFile(std::string const& path, std::string const& bytes)
{
    std::string::size_type slash = path.rfind('/');
    std::string const folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    // The new file is ours: it never takes the place of another account's file but in a folder of
    // our own, nor lands where only a privilege lets us write.
    struct stat file, there;
    // lstat looks at a link itself, not its target, since the rename will replace the link. When
    // nothing is at the path, lstat fails and only the folder's check counts.
    if (!MayMakeIn(folder) || (lstat(path.c_str(), &file) == 0 && file.st_uid != geteuid() &&
                               (stat(folder.c_str(), &there) != 0 || there.st_uid != geteuid()))) {
        errno = EACCES;
        return false;
    }
    // The temporary file must be in the same folder, because rename cannot cross file systems.
    // mkostemp replaces the six X's in temp itself, so temp then holds the real name.
    std::string temp = folder + ".palodrem-XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // The data is flushed before the rename, so that the path does not come to name a file whose
    // contents have not reached the disk.
    bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
    // close stands first so that it runs even when the write failed; its own error also stops the
    // rename.
    ok = close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    unlink(temp.c_str());
    return false;
}
