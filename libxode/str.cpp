// Zero-safe string functions, string spools, XML escaping and small text helpers.
#include "libxode/pool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <strings.h>

char* j_strdup(const char* str)
{
    return str ? strdup(str) : nullptr;
}

// Returning the new end lets a chain of calls append without rescanning the text. dest needs room
// for txt and its zero; a null txt writes nothing, not even the zero.
char* j_strcat(char* dest, const char* txt)
{
    if (!txt) return dest;
    while (*txt)
        *dest++ = *txt++;
    *dest = '\0';
    return dest;
}

int j_strcmp(const char* a, const char* b)
{
    if (!a || !b) return -1;
    return strcmp(a, b) == 0 ? 0 : -1;
}

int j_strcasecmp(const char* a, const char* b)
{
    if (!a || !b) return -1;
    return strcasecmp(a, b);
}

int j_strncmp(const char* a, const char* b, int n)
{
    if (!a || !b) return -1;
    // A negative n compares no characters, so two non-null texts then count as equal.
    return strncmp(a, b, n < 0 ? 0 : static_cast<size_t>(n));
}

int j_strncasecmp(const char* a, const char* b, int n)
{
    if (!a || !b) return -1;
    return strncasecmp(a, b, n < 0 ? 0 : static_cast<size_t>(n));
}

int j_strlen(const char* a)
{
    return a ? static_cast<int>(strlen(a)) : 0;
}

int j_atoi(const char* a, int def)
{
    return a ? atoi(a) : def;
}

spool spool_new(pool p)
{
    auto* s = static_cast<spool>(pmalloc(p, sizeof(spool_struct)));
    s->p = p;
    s->len = 0;
    s->last = nullptr;
    s->first = nullptr;
    return s;
}

void spool_add(spool s, const char* str)
{
    if (!s || !str || !*str) return;
    auto* node = static_cast<spool_node*>(pmalloc(s->p, sizeof(spool_node)));
    // The piece is copied, so the caller may change or free str afterwards.
    node->c = pstrdup(s->p, str);
    node->next = nullptr;
    s->len += static_cast<int>(strlen(str));
    if (s->last)
        s->last->next = node;
    else
        s->first = node;
    s->last = node;
}

// Printing leaves the pieces in place, so more can be added and the spool printed again; each call
// that has something to print allocates a new string.
char* spool_print(spool s)
{
    if (!s || s->len == 0 || !s->first) return nullptr;
    auto* out = static_cast<char*>(pmalloc(s->p, s->len + 1));
    char* end = out;
    *end = '\0';
    for (spool_node* node = s->first; node; node = node->next)
        end = j_strcat(end, node->c);
    return out;
}

namespace
{

// len is the length of text without its zero and must match it, because escaping copies by it and
// unescaping skips by it.
struct Entity {
    char c;
    const char* text;
    int len;
};
constexpr Entity kEntities[] = {
    {'"', "&quot;", 6}, {'&', "&amp;", 5}, {'\'', "&apos;", 6}, {'<', "&lt;", 4}, {'>', "&gt;", 4},
};

const Entity* entity_of(char c)
{
    for (const Entity& e : kEntities)
        if (e.c == c) return &e;
    return nullptr;
}

} // namespace

// Two passes: the first adds up the length of the result, the second fills one block of that size.
// For "<a>" the sum is 4 + 1 + 4 = 9, plus one byte for the zero.
char* strescape(pool p, char* s)
{
    if (!s) return nullptr;
    size_t outLen = 0;
    bool any = false;
    for (const char* c = s; *c; ++c) {
        const Entity* e = entity_of(*c);
        outLen += e ? e->len : 1;
        any = any || e;
    }
    if (!any) return s;
    if (outLen >= static_cast<size_t>(INT_MAX)) return nullptr;
    auto* out = static_cast<char*>(pmalloc(p, static_cast<int>(outLen) + 1));
    char* o = out;
    for (const char* c = s; *c; ++c) {
        if (const Entity* e = entity_of(*c)) {
            memcpy(o, e->text, e->len);
            o += e->len;
        } else {
            *o++ = *c;
        }
    }
    *o = '\0';
    return out;
}

const char* strescape(pool p, const char* s)
{
    // The cast only serves to share the code: the other overload reads s and does not write to it.
    return strescape(p, const_cast<char*>(s));
}

char* strunescape(pool p, char* s)
{
    if (!s) return nullptr;
    if (!strchr(s, '&')) return s;
    size_t len = strlen(s);
    if (len >= static_cast<size_t>(INT_MAX)) return nullptr;
    // Unescaping never lengthens the text.
    auto* out = static_cast<char*>(pmalloc(p, static_cast<int>(len) + 1));
    char* o = out;
    for (const char* c = s; *c;) {
        const Entity* match = nullptr;
        // strncmp stops at the zero of the text, so a cut-off entity such as "&amp" at the very
        // end does not match and is not read past.
        if (*c == '&')
            for (const Entity& e : kEntities)
                if (strncmp(c, e.text, e.len) == 0) match = &e;
        if (match) {
            *o++ = match->c;
            // The whole entity is stepped over and the character it gave is not looked at again,
            // so "&amp;lt;" becomes "&lt;" and not "<".
            c += match->len;
        } else {
            *o++ = *c++;
        }
    }
    *o = '\0';
    return out;
}

const char* strunescape(pool p, const char* s)
{
    return strunescape(p, const_cast<char*>(s));
}

char* zonestr(const char* file, int line)
{
    static char buffer[64];
    snprintf(buffer, sizeof buffer, "%s:%d", file ? file : "(null)", line);
    return buffer;
}

namespace
{
int b64_value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
} // namespace

// Each kept character adds six bits, and eight are written out as soon as they are there. "YQ=="
// gives 24 and 16, together 1552 in 12 bits; shifted right by 4 that is 97, the letter a, and the
// 4 bits left over are dropped. Writing cannot overtake reading, as four characters yield three
// bytes.
char* str_b64decode(char* s)
{
    if (!s) return nullptr;
    char* out = s;
    unsigned int bits = 0;
    int bitCount = 0;
    for (const char* c = s; *c; ++c) {
        int v = b64_value(static_cast<unsigned char>(*c));
        // The padding character '=' is skipped here too, so it does not end the decoding.
        if (v < 0) continue;
        bits = (bits << 6) | static_cast<unsigned int>(v);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            *out++ = static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    *out = '\0';
    return s;
}
