/*
 * Checks the memory pools by the sizes, addresses and clean-up order a caller can observe, and the
 * text functions by comparing results with expected texts, often from tables. pool_size is the
 * main probe: it grows only when a pool takes memory for a heap or a block of its own, so an
 * unchanged value means the request was carved from the current heap. Requests that must end the
 * process run in death tests, whose statements execute in a child process. Pooled texts are
 * compared before pool_free, which releases them.
 */
#include "libxode.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <sys/resource.h>

namespace
{

TEST(Pool, LargeRequestsComeFromTheSystemSmallOnesFromTheHeap)
{
    pool p = _pool_new_heap(1024);
    EXPECT_EQ(pool_size(p), 1024);
    pmalloc(p, 600); // more than half a heap
    EXPECT_EQ(pool_size(p), 1624);
    pmalloc(p, 10);
    EXPECT_EQ(pool_size(p), 1624);
    // After the 10-byte block the next one starts at offset 16, so 63 of these fit in the first
    // heap ((1024 - 16) / 16) and the other 47 need one more: 1624 + 1024 = 2648.
    for (int i = 0; i < 110; ++i) // 110 x 16 bytes no longer fit in one heap
        pmalloc(p, 16);
    EXPECT_EQ(pool_size(p), 2648);
    pool_free(p);
    EXPECT_EQ(pool_size(nullptr), 0);
}

TEST(Pool, HeapBlocksOfFourBytesOrMoreAreAligned)
{
    pool p = _pool_new_heap(1024);
    auto* odd = static_cast<char*>(pmalloc(p, 1));
    auto* second = static_cast<char*>(pmalloc(p, 2)); // under 4 bytes: packed right after
    EXPECT_EQ(second, odd + 1);
    // Three bytes are in use by now, so this block starts at offset 8.
    auto* aligned = static_cast<char*>(pmalloc(p, 8));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 8, 0u);
    pool_free(p);
}

TEST(Pool, FillAndZeroAndCopies)
{
    pool p = _pool_new();
    auto* filled = static_cast<unsigned char*>(pmalloc_x(p, 5, 'x'));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(filled), 5), "xxxxx");
    auto* zeros = static_cast<unsigned char*>(pmalloco(p, 64));
    EXPECT_EQ(std::vector<unsigned char>(zeros, zeros + 64), std::vector<unsigned char>(64, 0));
    EXPECT_STREQ(pstrdup(p, "abc"), "abc");
    EXPECT_STREQ(pstrdupx(p, ""), "");
    EXPECT_EQ(pstrdup(p, nullptr), nullptr);
    // The two texts count 4 and 1 bytes because their ending zeros are stored as well; the null
    // copy adds nothing.
    EXPECT_EQ(pool_size(p), 5 + 64 + 4 + 1); // no heap: every block is counted
    pool_free(p);
    pool_free(nullptr);
}

// Clean-up functions are plain function pointers and cannot capture, so they reach the test's
// vector through this pointer, which must be set before pool_free runs them.
std::vector<int>* g_order;
void note1(void*)
{
    g_order->push_back(1);
}
void note2(void*)
{
    g_order->push_back(2);
}

TEST(Pool, CleanupsRunNewestFirstWhileThePoolMemoryIsStillThere)
{
    std::vector<int> order;
    g_order = &order;
    pool p = _pool_new_heap(64);
    char* text = pstrdup(p, "kept");
    pool_cleanup(p, note1, nullptr);
    pool_cleanup(p, note2, nullptr);
    // Registered last, so it runs first; it notes 3 only if the pooled text can still be read at
    // that moment.
    pool_cleanup(
        p, [](void* arg) { g_order->push_back(strcmp(static_cast<char*>(arg), "kept") == 0 ? 3 : -3); },
        text);
    pool_free(p);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

// Called in the death test's child process, so the limit does not touch the other tests. INT_MAX
// bytes, nearly 2 GiB, cannot fit in 256 MiB of address space, so each try of the allocation
// fails.
void allocate_under_memory_limit(pool p)
{
    rlimit limit{256u << 20, 256u << 20};
    setrlimit(RLIMIT_AS, &limit);
    pmalloc(p, INT_MAX);
}

TEST(PoolDeathTest, NullPoolAndImpossibleRequestsEndTheProcess)
{
    // The expected message is a regular expression, hence the escaped brackets.
    EXPECT_DEATH(pmalloc(nullptr, 1),
                 "Memory Leak! \\[pmalloc received NULL pool, unable to track allocation, exiting\\]");
    pool p = _pool_new();
    EXPECT_DEATH(pmalloc(p, -1), "negative size");
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) // address space limits do not work under these sanitizers
    // Memory that cannot be had ends the process instead of retrying forever.
    EXPECT_DEATH(allocate_under_memory_limit(p), "Out of memory");
#endif
    pool_free(p);
}

TEST(Strings, ZeroSafeFunctions)
{
    EXPECT_EQ(j_strcmp(nullptr, nullptr), -1);
    EXPECT_EQ(j_strcmp("a", nullptr), -1);
    EXPECT_EQ(j_strcmp("a", "a"), 0);
    EXPECT_EQ(j_strcmp("b", "a"), -1); // never 1
    EXPECT_EQ(j_strcasecmp("ABC", "abc"), 0);
    EXPECT_EQ(j_strcasecmp(nullptr, "abc"), -1);
    EXPECT_EQ(j_strncmp("abcx", "abcy", 3), 0);
    EXPECT_EQ(j_strncasecmp("ABcx", "abCy", 3), 0);
    EXPECT_EQ(j_strncmp("abc", nullptr, 3), -1);
    EXPECT_EQ(j_strlen(nullptr), 0);
    EXPECT_EQ(j_strlen("four"), 4);
    EXPECT_EQ(j_atoi(nullptr, 7), 7);
    EXPECT_EQ(j_atoi("42", 7), 42);
    char* copy = j_strdup("x");
    EXPECT_STREQ(copy, "x");
    free(copy);
    EXPECT_EQ(j_strdup(nullptr), nullptr);

    char buffer[16];
    char* end = j_strcat(buffer, "ab");
    end = j_strcat(end, nullptr);
    end = j_strcat(end, "cd");
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(end, buffer + 4);
}

TEST(Strings, SpoolsJoinPiecesUpToTheSentinel)
{
    pool p = _pool_new_heap(1024);
    // An empty or null piece is skipped and does not end the list; the pool itself does.
    EXPECT_STREQ(spools(p, "a", "", nullptr, "bc", p), "abc");
    spool s = spool_new(p);
    EXPECT_EQ(spool_print(s), nullptr); // no piece yet
    spooler(s, "<", "x", s, "ignored after the sentinel");
    // The sentinel ended that one call, not the spool, which still takes pieces.
    spool_add(s, "/>");
    EXPECT_STREQ(spool_print(s), "<x/>");
    EXPECT_EQ(spool_print(nullptr), nullptr);
    pool_free(p);
}

struct EscapeCase {
    const char* raw;
    const char* escaped;
};

TEST(Strings, EscapeAndUnescape)
{
    const EscapeCase cases[] = {
        {"plain", "plain"}, {"\"", "&quot;"},     {"&", "&amp;"},
        {"'", "&apos;"},    {"<a>", "&lt;a&gt;"}, {"it's \"<&>\"", "it&apos;s &quot;&lt;&amp;&gt;&quot;"},
        {"", ""},
    };
    pool p = _pool_new_heap(1024);
    for (const EscapeCase& c : cases) {
        EXPECT_STREQ(strescape(p, c.raw), c.escaped) << c.raw;
        EXPECT_STREQ(strunescape(p, c.escaped), c.raw) << c.escaped;
    }
    char plain[] = "nothing to do";
    // Comparing addresses instead of texts shows that no copy was made.
    EXPECT_EQ(strescape(p, plain), plain);
    EXPECT_EQ(strunescape(p, plain), plain);
    EXPECT_EQ(strescape(p, static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(strunescape(p, static_cast<const char*>(nullptr)), nullptr);

    const EscapeCase unescapeOnly[] = {
        {"a & b", "a & b"},        // a lone ampersand stays
        {"&amp", "&amp"},          // no semicolon: no entity
        {"&nbsp;&lt;", "&nbsp;<"}, // unknown entities stay
        {"&amp;lt;", "&lt;"},      // one level only
    };
    // In this table raw is the text to unescape and escaped the expected result, the other way
    // round from the table above.
    for (const EscapeCase& c : unescapeOnly)
        EXPECT_STREQ(strunescape(p, c.raw), c.escaped) << c.raw;
    pool_free(p);
}

TEST(Strings, ZonestrIsCutToItsBuffer)
{
    EXPECT_STREQ(zonestr("file.c", 12), "file.c:12");
    std::string longName(100, 'f');
    EXPECT_EQ(strlen(zonestr(longName.c_str(), 1)), 63u);
}

TEST(Strings, Base64DecodesInPlaceSkippingForeignBytes)
{
    // The struct is borrowed here: raw holds the base64 text and escaped the decoded one.
    const EscapeCase cases[] = {
        {"aGVsbG8=", "hello"}, {"aGVs\nbG8", "hello"}, {"aG\xC3\xA9VsbG8==", "hello"}, {"", ""},
        {"YQ==", "a"},
    };
    for (const EscapeCase& c : cases) {
        // The decoder writes over its input, so it is given a writable copy of the literal.
        std::string buffer = c.raw;
        EXPECT_STREQ(str_b64decode(buffer.data()), c.escaped) << c.raw;
    }
}

} // namespace
