// Records the largest single allocation made through operator new, so a test
// can show that a buffer follows real needs rather than a declared size.
#pragma once
#include <cstddef>

namespace corvid::test {
void ResetLargestAllocation();
size_t LargestAllocation();
}  // namespace corvid::test
