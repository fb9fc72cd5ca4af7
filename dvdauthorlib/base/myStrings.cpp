/*
 * Keeps texts in malloc'd blocks and converts them between the system encoding and UTF-8. Setting
 * an mstring from a text goes through duplicate and Append goes through append_string, so the
 * block and its size change together. append_string and appendstring_ze take over the block they
 * are given: the caller must go on with the returned pointer, as the old one may be gone. Both
 * encoding directions share convert, which differs only in the names passed to iconv.
 */
#include "myStrings.h"

#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>
#include <string>
#include <utility>

namespace
{

// The size counts the end zero: "abc" gives 4 and an empty text 1, while null or a failed malloc
// gives 0 with a null result.
char* duplicate(char const* text, int* size)
{
    if (!text) {
        *size = 0;
        return nullptr;
    }
    size_t len = strlen(text);
    char* copy = static_cast<char*>(malloc(len + 1));
    if (!copy) {
        *size = 0;
        return nullptr;
    }
    memcpy(copy, text, len + 1);
    *size = static_cast<int>(len + 1);
    return copy;
}

} // namespace

mstring::mstring(int n) : m_nSize(n)
{
    if (n >= 1) m_sString = static_cast<char*>(calloc(static_cast<size_t>(n), 1));
}

mstring::mstring(char const* text)
{
    m_sString = duplicate(text, &m_nSize);
}

mstring::mstring(mstring const& other)
{
    m_sString = duplicate(other.m_sString, &m_nSize);
}

mstring::mstring(mstring&& other) noexcept
    : m_sString(std::exchange(other.m_sString, nullptr)), m_nSize(std::exchange(other.m_nSize, 0))
{
}

mstring::~mstring()
{
    free(m_sString);
}

mstring& mstring::operator=(char const* text)
{
    int size = 0;
    char* copy = duplicate(text, &size);
    free(m_sString);
    m_sString = copy;
    m_nSize = size;
    return *this;
}

mstring& mstring::operator=(mstring const& other)
{
    return *this = other.m_sString;
}

mstring& mstring::operator=(mstring&& other) noexcept
{
    // Without this test a self-move would free the block and then keep the dangling pointer.
    if (this != &other) {
        free(m_sString);
        m_sString = std::exchange(other.m_sString, nullptr);
        m_nSize = std::exchange(other.m_nSize, 0);
    }
    return *this;
}

char* mstring::Append(char const* text)
{
    if (text && m_sString && text >= m_sString && text <= m_sString + strlen(m_sString)) {
        std::string copy(text); // a part of the own block: the block may move
        return Append(copy.c_str());
    }
    // Measured first, because append_string may free the old block. It returns the old text on
    // failure, so a length short of this sum is the sign: "ab" plus "cd" must come back 4 long.
    size_t expected = safe_strlen(m_sString) + safe_strlen(text);
    char* result = append_string(m_sString, text);
    m_sString = result;
    m_nSize = m_sString ? static_cast<int>(strlen(m_sString) + 1) : 0;
    if (safe_strlen(m_sString) != expected) return nullptr; // out of memory: the old text is kept
    return m_sString;
}

int safestrcmp(char const* a, char const* b)
{
    // Tested before the pointers are compared, so two nulls are not equal here;
    // xmlnode_get_nextsibling_byname thereby passes over nodes without a name.
    if (!a) return 1;
    if (a == b) return 0;
    if (!b) return -1;
    return strcmp(a, b);
}

int strcmp_ex(char const* a, char const* b)
{
    return safestrcmp(a, b);
}

int strequal(char const* a, char const* b)
{
    if (!a) return 0;
    if (a == b) return 1;
    if (!b) return 0;
    return strcmp(a, b) == 0 ? 1 : 0;
}

size_t safe_strlen(char const* text)
{
    return text ? strlen(text) : 0;
}

char* append_string(char* heap, char const* addition)
{
    if (!addition) return heap;
    size_t addLen = strlen(addition);
    if (!heap) {
        if (addLen == 0) return nullptr;
        int size;
        return duplicate(addition, &size);
    }
    size_t oldLen = strlen(heap);
    char* grown = static_cast<char*>(realloc(heap, oldLen + addLen + 1));
    if (!grown) return heap;
    memcpy(grown + oldLen, addition, addLen + 1);
    return grown;
}

char* appendstring_ze(char* list, char const* text)
{
    if (!text || !*text) return list;
    // Counts the entries with their zeros but not the list's last zero, which the new entry
    // overwrites. For "ab" and "c" it reaches 5; adding "d" then takes 8 bytes: those 5, the
    // letter, its zero and the new list end.
    size_t used = 0;
    if (list)
        while (list[used])
            used += strlen(list + used) + 1;
    size_t len = strlen(text);
    char* grown = static_cast<char*>(realloc(list, used + len + 2));
    if (!grown) return list;
    memcpy(grown + used, text, len + 1);
    grown[used + len + 1] = 0;
    return grown;
}

char const* get_file_ext(char const* path)
{
    if (!path) return nullptr;
    char const* dot = strrchr(path, '.');
    if (!dot) return nullptr;
    char const* backslash = strrchr(path, '\\');
    if (backslash && backslash > dot) return nullptr;
    return dot + 1;
}

char* get_file_ext(char* path)
{
    // The cast picks the const overload; without it the function would call itself.
    return const_cast<char*>(get_file_ext(static_cast<char const*>(path)));
}

char const* GetNext_Str(char const* text)
{
    if (!text) return nullptr;
    // Skipping first lets a caller pass the last result back in to reach the next line. Blank
    // lines are passed over, and at the end the pointer stays on the zero.
    while (*text == '\r' || *text == '\n')
        ++text;
    while (*text && *text != '\r' && *text != '\n')
        ++text;
    return text;
}

char* GetNext_Str(char* text)
{
    return const_cast<char*>(GetNext_Str(static_cast<char const*>(text)));
}

void process_str(char* text)
{
    if (!text) return;
    // The pointer steps past a zero just written before the loop tests again, so the walk goes on
    // to the original end of the text.
    for (; *text; ++text)
        if (*text == '\r' || *text == '\n') *text = 0;
}

namespace
{

// The encoding of file names and texts of this system. A plain C locale says
// ASCII, but Linux file names are bytes that are UTF-8 in practice.
char const* system_encoding()
{
    char const* codeset = nl_langinfo(CODESET);
    if (!codeset || !*codeset || strcmp(codeset, "ANSI_X3.4-1968") == 0 || strcmp(codeset, "ASCII") == 0)
        return "UTF-8";
    return codeset;
}

char* convert(char const* text, char const* from, char const* to)
{
    if (!text || !*text) return nullptr;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    size_t inLeft = strlen(text);
    // A 3 byte text gives a capacity of 16 and a block of 17: the extra byte is kept from iconv so
    // that the end zero has room.
    size_t capacity = inLeft * 4 + 4;
    char* out = static_cast<char*>(malloc(capacity + 1));
    if (!out) {
        iconv_close(cd);
        return nullptr;
    }
    char* in = const_cast<char*>(text);
    char* outPos = out;
    size_t outLeft = capacity;
    // Stops at the first character the target cannot hold (EILSEQ) or an
    // incomplete one (EINVAL); what was converted before it is kept.
    while (inLeft > 0 && iconv(cd, &in, &inLeft, &outPos, &outLeft) == static_cast<size_t>(-1)) {
        if (errno != E2BIG) break;
        // realloc may move the block, so the write position is saved as an offset and rebuilt; in
        // and inLeft already stand past the converted input.
        size_t used = static_cast<size_t>(outPos - out);
        capacity *= 2;
        char* grown = static_cast<char*>(realloc(out, capacity + 1));
        if (!grown) break;
        out = grown;
        outPos = out + used;
        outLeft = capacity - used;
    }
    iconv(cd, nullptr, nullptr, &outPos, &outLeft); // flush a shift state
    iconv_close(cd);
    if (outPos == out) {
        free(out);
        return nullptr;
    }
    *outPos = 0;
    return out;
}

} // namespace

char* str_to_utf8(char const* text)
{
    return convert(text, system_encoding(), "UTF-8");
}

char* utf8_to_str(char const* text)
{
    return convert(text, "UTF-8", system_encoding());
}
