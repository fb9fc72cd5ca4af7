// Memory pools, string spools and the small string functions under the XML nodes.
#pragma once

#include <cstddef>
#include <type_traits>

// Clean-up record: f(arg) runs when the pool is freed.
struct pheap;
struct pfree {
    void (*f)(void*);
    void* arg;
    pheap* heap; // the heap this record releases, or null
    pfree* next;
};

// One block from which small allocations are carved.
struct pheap {
    void* block;
    int size; // bytes in block
    int used; // bytes handed out
};

struct pool_struct {
    int size;       // total bytes obtained from the system for this pool
    pfree* cleanup; // first clean-up record, run first
    pheap* heap;    // current heap, or null for a pool without heaps
    pfree* last;    // last clean-up record, where heap and block records are appended
};
typedef pool_struct* pool;

// A pool without a heap: every allocation is its own system allocation.
pool _pool_new();
// A pool whose small allocations come from heap blocks of `size` bytes (XML trees use 1024).
pool _pool_new_heap(int size);

// `size` bytes from the pool, never null: blocks larger than half the heap come from the system.
// A null pool, a negative size or memory that cannot be had after a few tries ends the process
// with a message on standard error.
void* pmalloc(pool p, int size);
void* pmalloc_x(pool p, int size, char c); // every byte set to c
void* pmalloco(pool p, int size);          // zero-filled
char* pstrdup(pool p, const char* src);    // null gives null
char* pstrdupx(pool p, const char* src);   // same as pstrdup
int pool_size(pool p);                     // bytes obtained from the system; 0 for null
// Registers f(arg) to run when the pool is freed, ahead of every record registered before it.
void pool_cleanup(pool p, void (*f)(void*), void* arg);
// Runs every clean-up record in order and releases the pool; null does nothing.
void pool_free(pool p);
void pool_stat(int full);

// Zero-safe string functions.
char* j_strdup(const char* str);                // malloc copy (free it); null for null
char* j_strcat(char* dest, const char* txt);    // copies txt to dest, returns the position of its zero
int j_strcmp(const char* a, const char* b);     // 0 when both non-null and equal, else -1
int j_strcasecmp(const char* a, const char* b); // -1 when either is null, else strcasecmp
int j_strncmp(const char* a, const char* b, int n);
int j_strncasecmp(const char* a, const char* b, int n);
int j_strlen(const char* a); // 0 for null
int j_atoi(const char* a, int def);

// String spool: collects pieces, printed into one pooled string.
struct spool_node {
    char* c; // pooled copy of the piece
    spool_node* next;
};
struct spool_struct {
    pool p;
    int len; // total length of the pieces
    spool_node* last;
    spool_node* first;
};
typedef spool_struct* spool;

spool spool_new(pool p);
void spool_add(spool s, const char* str); // null or empty adds nothing
// All pieces joined in one pooled string; null when the spool is null or holds no piece.
char* spool_print(spool s);

namespace xode_detail
{
template <typename Sentinel, typename Piece>
bool spool_piece(spool s, Sentinel sentinel, bool& done, Piece piece)
{
    if (done) return false;
    if constexpr (std::is_same_v<std::decay_t<Piece>, Sentinel>) {
        if (piece == sentinel) {
            done = true;
            return false;
        }
    } else if constexpr (std::is_same_v<std::decay_t<Piece>, std::nullptr_t>) {
        return false;
    } else {
        static_assert(std::is_convertible_v<Piece, const char*>, "spool pieces are texts");
        spool_add(s, piece);
    }
    return true;
}
} // namespace xode_detail

// spooler(s, "a", b, "c", s): adds each text up to the sentinel (the spool itself).
template <typename... Pieces> void spooler(spool s, Pieces... pieces)
{
    bool done = false;
    (xode_detail::spool_piece(s, s, done, pieces), ...);
}

// spools(p, "a", b, p): a new spool in p holding the texts up to the sentinel (the pool), printed.
template <typename... Pieces> char* spools(pool p, Pieces... pieces)
{
    spool s = spool_new(p);
    bool done = false;
    (xode_detail::spool_piece(s, p, done, pieces), ...);
    return spool_print(s);
}

// The five XML characters " & ' < > as entities; returns s itself when it holds none. Null for null.
char* strescape(pool p, char* s);
const char* strescape(pool p, const char* s);
// The five entities back to their characters; other ampersands are copied. Returns s itself when
// it holds no ampersand. Null for null.
char* strunescape(pool p, char* s);
const char* strunescape(pool p, const char* s);

// "file:line" in a static 64-byte buffer, overwritten by each call (not thread-safe).
char* zonestr(const char* file, int line);
// Decodes standard base64 in place, skipping every byte outside the alphabet; returns s.
char* str_b64decode(char* s);
