/*
 * Replaces the C library's allocation functions so that the heap bytes in use, and their highest
 * mark, can be read while the program runs. Each replacement takes its block from a __libc_
 * function and keeps two shared atomic counters current. Sizes come from malloc_usable_size, so a
 * block is subtracted at the figure it was added with, which may exceed the request.
 */
#include "HeapCount.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

extern "C" {
void *__libc_malloc(size_t);
void __libc_free(void *);
void *__libc_realloc(void *, size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_memalign(size_t, size_t);
}

namespace {

std::atomic<std::size_t> g_inUse{0};
std::atomic<std::size_t> g_peak{0};

void raise(std::size_t now)
{
    std::size_t p = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads p: with now 150, if another thread has stored 180, the loop ends
    // and keeps 180.
    while (now > p && !g_peak.compare_exchange_weak(p, now, std::memory_order_relaxed)) {
    }
}

void *counted(void *p)
{
    // fetch_add returns the total before the addition, hence the size added again.
    if (p)
        raise(g_inUse.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p));
    return p;
}

void uncount(void *p)
{
    if (p)
        g_inUse.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
}

} // namespace

extern "C" {

void *malloc(size_t n) { return counted(__libc_malloc(n)); }
void free(void *p)
{
    // The size must be read while the block is still allocated.
    uncount(p);
    __libc_free(p);
}
void *calloc(size_t n, size_t size) { return counted(__libc_calloc(n, size)); }
void *realloc(void *p, size_t n)
{
    // Counted as a free and a new block: the old one is gone either way when this succeeds.
    const size_t old = p ? malloc_usable_size(p) : 0;
    void *q = __libc_realloc(p, n);
    // On failure with n above 0 the old block survives, so its count stays.
    if (q || n == 0) {
        g_inUse.fetch_sub(old, std::memory_order_relaxed);
        counted(q);
    }
    return q;
}
void *memalign(size_t alignment, size_t n) { return counted(__libc_memalign(alignment, n)); }
void *aligned_alloc(size_t alignment, size_t n) { return counted(__libc_memalign(alignment, n)); }
int posix_memalign(void **out, size_t alignment, size_t n)
{
    if (alignment < sizeof(void *) || (alignment & (alignment - 1)))
        return EINVAL;
    void *p = counted(__libc_memalign(alignment, n));
    if (!p && n)
        return ENOMEM;
    *out = p;
    return 0;
}
void *valloc(size_t n) { return counted(__libc_memalign(4096, n)); }
// Rounds up to whole pages: 5000 becomes 8192.
void *pvalloc(size_t n) { return counted(__libc_memalign(4096, (n + 4095) & ~size_t(4095))); }

} // extern "C"

namespace heapcount {

std::size_t inUse() { return g_inUse.load(std::memory_order_relaxed); }
std::size_t peak() { return g_peak.load(std::memory_order_relaxed); }
void resetPeak() { g_peak.store(inUse(), std::memory_order_relaxed); }

} // namespace heapcount
