// Start-up when the large buffers cannot be had: CrvInitMemory says so
// instead of throwing through its caller, and leaves nothing half set up.
#include <gtest/gtest.h>

#include "memory/memmap.h"
#include "ppu/ppu_state.h"
#include "allocation_tracker.h"

namespace {

TEST(InitMemory, RefusedAllocationIsAnAnswerNotAnException)
{
    corvid::test::RefuseAllocationsFrom(0x100000);
    bool ready = true;
    EXPECT_NO_THROW(ready = CrvInitMemory());
    corvid::test::RefuseAllocationsFrom(0);
    EXPECT_FALSE(ready);
    EXPECT_EQ(Memory.ROM, nullptr);
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(IPPU.TileCaches[i], nullptr) << i;
        EXPECT_EQ(IPPU.TileCacheFlags[i], nullptr) << i;
    }

    // With the memory there, the same call succeeds.
    ASSERT_TRUE(CrvInitMemory());
    EXPECT_EQ(Memory.ROMBuffer.size(), size_t(kROMBufferSize));
    EXPECT_EQ(Memory.ROM, Memory.ROMBuffer.data() + 0x8000);
    EXPECT_NE(IPPU.TileCaches[0], nullptr);
    CrvFreeMemory();
}

}  // namespace
