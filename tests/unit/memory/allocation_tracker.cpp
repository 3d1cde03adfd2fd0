/*
 * Replaces the global operator new and delete so every allocation passes through one point. That
 * point records the largest size requested and refuses, with std::bad_alloc, any request at or
 * above a limit the test sets. The functions in corvid::test reset and read the record and set the
 * limit through two atomics.
 */
#include "allocation_tracker.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> g_largest{0};
std::atomic<size_t> g_refuse_from{0};  // 0: refuse nothing
}  // namespace

void *operator new(size_t size)
{
    size_t seen = g_largest.load();
    // When compare_exchange_weak fails it reloads seen. The loop therefore ends once the stored
    // value is already at least size, or once size is stored, so a concurrent larger record is
    // never lowered.
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {}
    size_t limit = g_refuse_from.load();
    bool refused = limit != 0 && size >= limit;
    // A zero-byte request is served as one byte, so a non-null pointer comes back when malloc
    // succeeds.
    if (void *p = refused ? nullptr : std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }

namespace corvid::test {
void ResetLargestAllocation() { g_largest = 0; }
size_t LargestAllocation() { return g_largest.load(); }
void RefuseAllocationsFrom(size_t size) { g_refuse_from = size; }
}  // namespace corvid::test
