// Memory pools: allocations carved from heap blocks, all released at once.
#include "libxode/pool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <unistd.h>

namespace
{

// A failed system allocation is retried this many times, sleeping a little longer each time,
// before the process gives up: memory that cannot be had must not hang the program.
constexpr int kAllocTries = 10;
// The sleeps double from 1 to 512 microseconds, so ten failures add a little over a millisecond of
// waiting (1 + 2 + ... + 512 = 1023) before the process ends.
constexpr useconds_t kAllocFirstSleepUs = 1; // doubles after every failed try

[[noreturn]] void die(const char* message)
{
    fprintf(stderr, "%s\n", message);
    abort();
}

void* retried_malloc(size_t size)
{
    if (size == 0) size = 1; // malloc(0) may legitimately give null
    useconds_t sleepUs = kAllocFirstSleepUs;
    for (int attempt = 0; attempt < kAllocTries; ++attempt) {
        if (void* block = malloc(size)) return block;
        usleep(sleepUs);
        sleepUs *= 2;
    }
    die("Out of memory! [pool allocation failed, exiting]");
}

void grow_size(pool p, int bytes)
{
    // The test subtracts before anything is added, so the sum cannot overflow; once the count
    // reaches INT_MAX it stays there.
    p->size = (p->size > INT_MAX - bytes) ? INT_MAX : p->size + bytes;
}

// Heap and block records go to the tail, while pool_cleanup puts callers' records at the head:
// this order keeps pool memory readable while the callers' functions run.
void append_record(pool p, pfree* record)
{
    if (p->last)
        p->last->next = record;
    else
        p->cleanup = record;
    p->last = record;
}

pfree* make_record(void (*f)(void*), void* arg)
{
    auto* record = static_cast<pfree*>(retried_malloc(sizeof(pfree)));
    record->f = f;
    record->arg = arg;
    record->heap = nullptr;
    record->next = nullptr;
    return record;
}

void free_heap(void* arg)
{
    auto* heap = static_cast<pheap*>(arg);
    free(heap->block);
    free(heap);
}

pheap* new_heap(pool p, int size)
{
    auto* heap = static_cast<pheap*>(retried_malloc(sizeof(pheap)));
    heap->block = retried_malloc(size);
    heap->size = size;
    heap->used = 0;
    grow_size(p, size);
    pfree* record = make_record(free_heap, heap);
    record->heap = heap;
    append_record(p, record);
    return heap;
}

} // namespace

pool _pool_new()
{
    auto* p = static_cast<pool>(retried_malloc(sizeof(pool_struct)));
    p->size = 0;
    p->cleanup = nullptr;
    p->heap = nullptr;
    p->last = nullptr;
    return p;
}

pool _pool_new_heap(int size)
{
    pool p = _pool_new();
    if (size > 0) p->heap = new_heap(p, size);
    return p;
}

void* pmalloc(pool p, int size)
{
    if (!p) die("Memory Leak! [pmalloc received NULL pool, unable to track allocation, exiting]");
    if (size < 0) die("Memory Leak! [pmalloc received a negative size, exiting]");

    // With 1024-byte heaps, a 512-byte request is carved from the heap and a 513-byte one gets its
    // own system block.
    if (!p->heap || size > p->heap->size / 2) {
        void* block = retried_malloc(size);
        grow_size(p, size);
        append_record(p, make_record(free, block));
        return block;
    }

    pheap* heap = p->heap;
    // Rounding moves used up to a multiple of 8, say from 3 to 8, and may take it past the heap's
    // size; the difference below then turns negative and a new heap is taken.
    if (size >= 4) heap->used = (heap->used + 7) & ~7;
    // What is left of the old heap is not used again, but its record stays in the list and frees
    // it with the pool. The new heap has room, since size is at most half of it.
    if (heap->size - heap->used < size) heap = p->heap = new_heap(p, heap->size);
    void* block = static_cast<char*>(heap->block) + heap->used;
    heap->used += size;
    return block;
}

void* pmalloc_x(pool p, int size, char c)
{
    void* block = pmalloc(p, size);
    memset(block, c, size);
    return block;
}

void* pmalloco(pool p, int size)
{
    return pmalloc_x(p, size, 0);
}

char* pstrdup(pool p, const char* src)
{
    if (!src) return nullptr;
    size_t len = strlen(src);
    if (len >= static_cast<size_t>(INT_MAX))
        die("Memory Leak! [pstrdup received a text too long for a pool, exiting]");
    auto* copy = static_cast<char*>(pmalloc(p, static_cast<int>(len) + 1));
    memcpy(copy, src, len + 1);
    return copy;
}

char* pstrdupx(pool p, const char* src)
{
    return pstrdup(p, src);
}

int pool_size(pool p)
{
    return p ? p->size : 0;
}

void pool_cleanup(pool p, void (*f)(void*), void* arg)
{
    if (!p || !f) return;
    pfree* record = make_record(f, arg);
    record->next = p->cleanup;
    p->cleanup = record;
    // In a pool without records this one is also the last, so blocks allocated later are linked
    // behind it.
    if (!p->last) p->last = record;
}

void pool_free(pool p)
{
    if (!p) return;
    pfree* record = p->cleanup;
    while (record) {
        record->f(record->arg);
        // The link is read after f has run because f may itself allocate from the pool, which
        // appends records that must be freed too.
        pfree* next = record->next;
        free(record);
        record = next;
    }
    free(p);
}

void pool_stat(int) {}
