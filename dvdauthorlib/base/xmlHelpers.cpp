// XML convenience helpers over the node library.
#include "xmlHelpers.h"

#include "myStrings.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{

// Unlike isspace, this does not depend on the locale and accepts a negative char.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a decimal like atol/scanf's %d (leading blanks, a sign, digits), clamped to long.
// Returns false when there is no digit; `end` is set past the number.
bool read_decimal(const char* text, long& value, const char*& end)
{
    while (is_space(*text))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    if (*text < '0' || *text > '9') return false;
    long magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        int digit = *text - '0';
        // The limit is tested before multiplying, as signed overflow is undefined. With a 64-bit
        // long, 922337203685477580 followed by 7 passes and gives exactly LONG_MAX; followed by 8
        // it exceeds the limit and is clamped. Once clamped, the value stays at LONG_MAX for the
        // remaining digits, which are still read so that end lies past them.
        magnitude = magnitude > (LONG_MAX - digit) / 10 ? LONG_MAX : magnitude * 10 + digit;
    }
    // magnitude is at most LONG_MAX, so the negation cannot overflow; the lowest result is
    // -LONG_MAX.
    value = negative ? -magnitude : magnitude;
    end = text;
    return true;
}

long decimal_or_zero(const char* text)
{
    long value = 0;
    const char* end = nullptr;
    return read_decimal(text, value, end) ? value : 0;
}

int clamp_int(long value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// The texts held this way come from malloc in the string helpers, so they must be released with
// free, not delete.
struct FreeDeleter {
    void operator()(char* p) const { free(p); }
};
using Malloced = std::unique_ptr<char, FreeDeleter>;

// The whole file as bytes; false when it cannot be opened or read.
bool read_whole_file(const char* path, std::string& bytes)
{
    FILE* file = fopen(path, "rb");
    if (!file) return false;
    char buffer[64 * 1024];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

} // namespace

int xmlnode_get_attrib_int(xmlnode_t* node, const char* name, int def)
{
    const char* value = xmlnode_get_attrib(node, name);
    if (!value || !*value) return def;
    // A value without a leading number gives 0, not def, and text after the digits is ignored:
    // "12px" gives 12.
    return clamp_int(decimal_or_zero(value));
}

unsigned int xmlnode_get_attrib_clr(xmlnode_t* node, const char* name, unsigned int def)
{
    const char* text = xmlnode_get_attrib(node, name);
    if (!text) return def;
    long parts[3];
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            // The comma must follow the number at once, while read_decimal skips blanks after it:
            // "1, 2,3" is taken and "1 ,2,3" gives def.
            if (*text != ',') return def;
            ++text;
        }
        // text is passed by value as the start and by reference as the end, so a successful read
        // moves it just past the number.
        if (!read_decimal(text, parts[i], text)) return def;
    }
    // Masking wraps instead of clamping: 300 becomes 44 and -1 becomes 255. "255,128,0" gives
    // 0x000080FF.
    auto low8 = [](long v) { return static_cast<unsigned int>(static_cast<unsigned long>(v) & 0xFFu); };
    return low8(parts[0]) | low8(parts[1]) << 8 | low8(parts[2]) << 16;
}

void xmlnode_put_attrib_int(xmlnode_t* node, const char* name, int value)
{
    // The longest int, -2147483648, takes 11 characters. to_chars writes no end zero, so one byte
    // is held back for it.
    char text[16];
    auto result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = '\0';
    xmlnode_put_attrib(node, name, text);
}

long xmlnode_get_tag_int(xmlnode_t* node, const char* path, long def)
{
    const char* text = xmlnode_get_tag_data(node, path);
    if (!text || !*text) return def;
    return decimal_or_zero(text);
}

xmlnode_t* xmlnode_get_nextsibling_byname(xmlnode_t* node, const char* name)
{
    for (xmlnode_t* sibling = xmlnode_get_nextsibling(node); sibling; sibling = sibling->next)
        if (safestrcmp(sibling->name, name) == 0) return sibling;
    return nullptr;
}

xmlnode_t* xmlnode_get_firstchild_ex(xmlnode_t* node)
{
    xmlnode_t* child = xmlnode_get_firstchild(node);
    while (child && !child->name)
        child = child->next;
    return child;
}

xmlnode_t* xmlnode_get_nextsibling_ex(xmlnode_t* node)
{
    xmlnode_t* sibling = xmlnode_get_nextsibling(node);
    while (sibling && !sibling->name)
        sibling = sibling->next;
    return sibling;
}

xmlnode_t* xmlnode_set_data(xmlnode_t* node, const char* text)
{
    if (!text || !*text) return node;
    return xmlnode_insert_cdata(node, text, static_cast<unsigned int>(-1));
}

xmlnode_t* xmlnode_insert_textchild(xmlnode_t* parent, const char* tag, const char* text)
{
    // With a non-empty text the result is the character data node, not the tag, so it is no handle
    // for adding attributes to the tag.
    return xmlnode_set_data(xmlnode_insert_tag(parent, tag), text);
}

xmlnode_t* xmlnode_insert_tag_with_attrib(xmlnode_t* parent, const char* tag, const char* attrib,
                                          const char* value)
{
    xmlnode_t* child = xmlnode_insert_tag(parent, tag);
    xmlnode_put_attrib(child, attrib, value);
    return child;
}

xmlnode_t* xmlnode_insert_tag_with_data(xmlnode_t* parent, const char* tag, const char* text)
{
    xmlnode_t* child = xmlnode_insert_tag(parent, tag);
    // An empty text still goes to xmlnode_insert_cdata here, where xmlnode_set_data would skip it.
    if (child && text) xmlnode_insert_cdata(child, text, static_cast<unsigned int>(-1));
    return child;
}

xmlnode_t* xmlnode_insert_tag_with_node(xmlnode_t* parent, const char* tag, xmlnode_t* node)
{
    xmlnode_t* child = xmlnode_insert_tag(parent, tag);
    xmlnode_insert_node(child, node);
    return child;
}

xmlnode_t* xmlnode_load_file(const char* path)
{
    std::string bytes;
    if (!path || !read_whole_file(path, bytes) || bytes.empty()) return nullptr;
    // The conversion works on a zero-ended text, so bytes after a first zero byte are not parsed.
    Malloced utf8(str_to_utf8(bytes.c_str()));
    if (!utf8) return nullptr;
    size_t len = strlen(utf8.get());
    if (len > static_cast<size_t>(INT_MAX)) return nullptr;
    return xmlnode_str(utf8.get(), static_cast<int>(len));
}

int xmlnode_write_file(xmlnode_t* node, const char* path, bool keepUtf8)
{
    const char* text = xmlnode2str(node);
    if (!text || !*text) return -1;
    // Declared outside the block below because text may point into it until xode_replace_file has
    // returned.
    Malloced converted;
    if (!keepUtf8) {
        converted.reset(utf8_to_str(text));
        // The conversion stops at the first character the system encoding cannot hold: a text that
        // does not come back whole would be a cut document, so the UTF-8 text is written instead.
        Malloced back(converted ? str_to_utf8(converted.get()) : nullptr);
        if (back && strcmp(back.get(), text) == 0) text = converted.get();
    }
    // -1 already stands for a tree without text, so a -1 from the replacement becomes -2 and its
    // other failures -3.
    switch (xode_replace_file(path, text, strlen(text))) {
    case 0:
        return 0;
    case -1:
        return -2;
    default:
        return -3;
    }
}
