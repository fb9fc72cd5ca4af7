// The settings files: read once, safely, into an INI text held in memory; looked up and changed
// there; written whole, beside the file and then renamed over it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The largest settings file that is read (bytes); a user's file holds a few hundred.
constexpr std::size_t INI_MAX_BYTES = 4 * 1024 * 1024;

// An INI text line by line: "[section]" headers, "key=value" lines, comments (";" or "#" first)
// and blank lines. Key and section names compare without regard to ASCII case, and a key given
// twice in a section reads as its later line. Values are read as the toolkit's INI files write
// them: leading blanks dropped, a value in double quotes keeps its blanks, and \n \r \t \\ \" are
// escapes. Every line is kept as it came, the ones that do not parse (no "=", an empty key, bytes
// that are not UTF-8, a NUL) too, so that a write changes only its own key's line.
class IniText
{
  public:
    IniText() = default;
    explicit IniText(std::string_view bytes);

    // The value of key in section ("" is the top level; a leading "/" is dropped) as UTF-8;
    // false (value untouched) when the key is not there.
    bool Find(std::string_view section, std::string_view key, std::string& value) const;
    // Rewrites the key's line, or adds one after the section's last key; a missing section is
    // added at the end.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // The whole text, each line ended by "\n".
    std::string Bytes() const;

    // The lines that did not parse, and the number (from 1) of the first of them (0: none).
    std::size_t BadLines() const { return m_badLines; }
    std::size_t FirstBadLine() const { return m_firstBadLine; }

  private:
    struct Entry {
        std::size_t line;     // index into m_lines
        std::string spelling; // the key as the file writes it
        std::string value;
    };
    struct Section {
        std::size_t header;  // index of its first header line; npos for the top level
        std::size_t lastKey; // index of its last key line; npos when it has none
    };

    void ParseLine(std::string const& line, std::string& section);
    void InsertLine(std::size_t at, std::string text);

    std::vector<std::string> m_lines;
    // By folded name; the top level ("") is always there.
    std::unordered_map<std::string, Section> m_sections{{"", {std::string::npos, std::string::npos}}};
    std::unordered_map<std::string, Entry> m_entries;    // by folded section, NUL, folded key
    std::size_t m_badLines = 0;
    std::size_t m_firstBadLine = 0;
};

// What ini_ReadFile found at a path.
enum class IniRead {
    Done,    // bytes hold the file
    Missing, // nothing is there, not even a link
    Refused, // something is there that is not read; reason says why
};

// Reads a settings file once: only a regular file (links followed) of at most INI_MAX_BYTES. The
// path is looked at before it is opened, so that no device is ever opened, and it is opened
// without blocking, so that a FIFO put there meanwhile cannot hold the start.
IniRead ini_ReadFile(std::string const& path, std::string& bytes, std::string& reason);

// Replaces the file by one holding bytes: written to a new file (mode 0600) in the same folder,
// then renamed over the path, so a reader sees the old or the new file whole and a link at the
// path is replaced, never written through. True when the new file is in place. Refused (errno
// EACCES) where the folder lets the running account write only by privilege (MayMakeIn), and
// for a file at the path that is another account's, unless the folder is the running account's.
bool ini_ReplaceFile(std::string const& path, std::string const& bytes);
