// Engine strings: the heap string `mstring`, the fixed formatting buffer
// `CConstString<N>` and plain helpers over zero-ended texts. A null text is
// a value everywhere here, never an error.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Heap string. The block is malloc'd, owned by the string and freed on
// reassignment and destruction; copies never share a block.
class mstring
{
  public:
    char* m_sString = nullptr; // the text, or null
    int m_nSize = 0;           // text length plus one after every text-setting operation

    mstring() = default;
    // n >= 1: a block of n zero bytes; otherwise null. The size is n either way.
    explicit mstring(int n);
    mstring(char const* text);
    mstring(mstring const& other);
    mstring(mstring&& other) noexcept;
    ~mstring();

    // Copies the new text before freeing the old one, so the argument may
    // point into the string's own block (or be that block).
    mstring& operator=(char const* text);
    mstring& operator=(mstring const& other);
    mstring& operator=(mstring&& other) noexcept;

    // Appends the text (null or empty appends nothing); returns the new text.
    // On allocation failure the old text is kept and null is returned.
    char* Append(char const* text);

    char const* c_str() const { return m_sString ? m_sString : ""; }
    bool empty() const { return !m_sString || !*m_sString; }
};

// A buffer of exactly N bytes holding a zero-ended text; the object's
// address is the address of its text. Formatting never writes past N bytes:
// a longer result is cut at N-1 characters.
template <int N> class CConstString
{
    static_assert(N >= 2, "CConstString needs room for a character and its end");

  public:
    CConstString() { m_text[0] = 0; }
    explicit CConstString(char const* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        vformat(format, args);
        va_end(args);
    }

    // Formats into the buffer; returns false when the text had to be cut.
    bool Format(char const* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        bool fits = vformat(format, args);
        va_end(args);
        return fits;
    }

    // Appends what fits; the text never exceeds N-1 characters. Returns false
    // when the addition did not fit whole, so callers can refuse a cut text.
    bool append(char const* text)
    {
        if (!text) return true;
        size_t used = strlen(m_text);
        size_t room = N - 1 - used;
        size_t len = strlen(text);
        size_t take = len < room ? len : room;
        memcpy(m_text + used, text, take);
        m_text[used + take] = 0;
        return take == len;
    }

    // Copies the text when it is non-null and shorter than N; otherwise the
    // buffer stays as it was.
    CConstString& operator=(char const* text)
    {
        if (text && strlen(text) < static_cast<size_t>(N)) memmove(m_text, text, strlen(text) + 1);
        return *this;
    }

    operator char*() { return m_text; }
    operator char const*() const { return m_text; }
    char const* c_str() const { return m_text; }
    static constexpr int capacity() { return N; }

  private:
    bool vformat(char const* format, va_list args)
    {
        memset(m_text, 0, N);
        int n = vsnprintf(m_text, N, format, args);
        return n >= 0 && n < N;
    }

    char m_text[N];
};

static_assert(sizeof(CConstString<30>) == 30, "CConstString holds its buffer only");

// 1 when a is null; 0 when both are the same pointer; -1 when only b is
// null; else strcmp(a, b).
int safestrcmp(char const* a, char const* b);
int strcmp_ex(char const* a, char const* b);
// 0 when a is null; 1 when both are the same pointer; 0 when b is null;
// else 1 when equal, 0 when not.
int strequal(char const* a, char const* b);
// 0 for null, else the length.
size_t safe_strlen(char const* text);
// The text, "" for null.
inline char const* Text(char const* text)
{
    return text ? text : "";
}

// Appends addition to a malloc'd heap text (which may be null) and returns
// the (possibly moved) block. Null addition: heap text unchanged. Null heap
// text: a copy of a non-empty addition, or null for an empty one. On
// allocation failure the heap text is returned unchanged.
char* append_string(char* heap, char const* addition);

// Zero-ended list: entries each ended by a zero, the list by one more zero;
// null is the empty list. Appends text as an entry (null or empty: list
// unchanged) and returns the (possibly moved) list.
char* appendstring_ze(char* list, char const* text);

// Just past the last "." when it lies after the last backslash (or there is
// none); null without a dot.
char const* get_file_ext(char const* path);
char* get_file_ext(char* path);

// Skips leading CR/LF, then returns the first CR, LF or end after the first line.
char const* GetNext_Str(char const* text);
char* GetNext_Str(char* text);

// Replaces every CR and LF with a zero byte, in place.
void process_str(char* text);

// Conversions between the system encoding and UTF-8. New malloc'd copies
// (free with free); null for null or empty input or when not one character
// converts. A character the target cannot hold ends the conversion.
char* str_to_utf8(char const* text);
char* utf8_to_str(char const* text);
