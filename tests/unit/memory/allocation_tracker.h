// Records the largest single allocation made through operator new, so a test
// can show that a buffer follows real needs rather than a declared size, and
// can refuse large blocks, so a test can show what running out of memory does.
#pragma once
#include <cstddef>

namespace corvid::test {
void ResetLargestAllocation();
size_t LargestAllocation();
// Blocks of `size` bytes or more fail with std::bad_alloc; 0 lifts the limit.
void RefuseAllocationsFrom(size_t size);
}  // namespace corvid::test
