// The SA-1's bus: word wraps and write order, the bitmap view, what each
// access costs and the program fetch base.
#include "sa1_fixture.h"

namespace corvid::test {
namespace {

using SA1BusTest = SA1Fixture;

TEST_F(SA1BusTest, WordWraps)
{
    rf[0x3000 + 0x3FF] = 0x11;
    rf[0x3000 + 0x300] = 0x22;
    rf[0x3000] = 0x33;
    Memory.SRAM[0] = 0x44;
    Memory.ROM[0x1FFFFF] = 0x55;  // $3F:FFFF
    struct Case {
        uint32_t address;
        uint8_t wrap;
        uint16_t value;
    };
    const Case cases[] = {
        {0x0003FF, WrapPage, 0x2211},
        {0x3FFFFF, WrapBank, 0x3355},  // second byte from $3F:0000, I-RAM
        {0x3FFFFF, WrapNone, 0x4455},  // second byte from $40:0000, BW-RAM
    };
    for (const Case &c : cases) {
        SA1OpenBus = 0;
        EXPECT_EQ(CrvReadSA1BusWord(c.address, c.wrap), c.value) << std::hex << c.address;
        EXPECT_EQ(SA1OpenBus, c.value & 0xFF);
    }
}

TEST_F(SA1BusTest, HighByteFirstReachesTheRegistersFirst)
{
    // $2254 starts the multiplication: written first, it still sees the old
    // low byte of operand B.
    CrvWriteSA1Register(0x00, 0x2250);
    CrvWriteSA1Register(10, 0x2251);
    CrvWriteSA1Register(0, 0x2252);
    CrvWriteSA1Register(1, 0x2253);
    CrvWriteSA1BusWord(0x0003, 0x002253, WrapBank, WriteHighFirst);
    EXPECT_EQ(SA1.sum, 10u);
    CrvWriteSA1BusWord(0x0003, 0x002253, WrapBank, WriteLowFirst);
    EXPECT_EQ(SA1.sum, 30u);
}

TEST_F(SA1BusTest, BitmapView)
{
    // 2 bits: pixel 5 is bits 2-3 of byte 1.
    CrvWriteSA1Register(0x80, 0x223F);
    Memory.SRAM[1] = 0x00;
    Memory.SRAM[0] = 0x00;
    CrvWriteSA1BusByte(0xFF, 0x600005);
    EXPECT_EQ(Memory.SRAM[1], 0x0C);
    EXPECT_EQ(Memory.SRAM[0], 0x00);
    EXPECT_EQ(CrvReadSA1BusByte(0x600005), 3);
    EXPECT_EQ(CrvReadSA1BusByte(0x600004), 0);

    // 4 bits through the window: pixel 3 is the high nibble of byte 1.
    CrvWriteSA1Register(0x00, 0x223F);
    CrvWriteSA1Register(0x81, 0x2225);
    uint8_t *window = Memory.SRAM + 0x800;
    window[1] = 0x5A;
    EXPECT_EQ(CrvReadSA1BusByte(0x006003), 0x5);
    CrvWriteSA1BusByte(0x37, 0x006002);
    EXPECT_EQ(window[1], 0x57);
}

TEST_F(SA1BusTest, AccessCosts)
{
    const int32_t one = static_cast<int32_t>(CoreSettings.FastAccessCycles);
    struct Case {
        uint32_t run_from;
        uint32_t read;
        int32_t cost;
    };
    const Case cases[] = {
        {0x008000, 0x00C000, one},      // ROM from ROM
        {0x418000, 0x00C000, one},      // ROM at full speed from BW-RAM code
        {0x008000, 0x000010, one},      // I-RAM
        {0x008000, 0x400010, 2 * one},  // BW-RAM
        {0x008000, 0x006010, 2 * one},  // BW-RAM window
        {0x008000, 0x600010, 2 * one},  // bitmap
        {0x008000, 0x002300, one},      // registers
        {0x008000, 0x001000, one},      // nothing
        {0x008000, 0x7E0000, one},
    };
    for (const Case &c : cases) {
        CrvSetSA1ProgramFetchBase(c.run_from);
        SA1.Cycles = 0;
        CrvReadSA1BusByte(c.read);
        EXPECT_EQ(SA1.Cycles, c.cost) << std::hex << c.run_from << " " << c.read;
    }
    // Writes cost as reads do; where nothing is mapped they change nothing.
    SA1.Cycles = 0;
    SA1OpenBus = 0x66;
    CrvWriteSA1BusByte(0x12, 0x001000);
    CrvWriteSA1BusByte(0x12, 0x008000);
    CrvWriteSA1BusByte(0x12, 0x400000);
    EXPECT_EQ(SA1.Cycles, one + one + 2 * one);
    EXPECT_EQ(Memory.ROM[0], 0xA0);
    EXPECT_EQ(Memory.SRAM[0], 0x12);
    EXPECT_EQ(CrvReadSA1BusByte(0x001000), 0x66);
}

TEST_F(SA1BusTest, FetchBase)
{
    const int32_t one = static_cast<int32_t>(CoreSettings.FastAccessCycles);
    // BW-RAM addressed linearly: the bytes a data read gives, at half speed.
    Memory.SRAM[0x18000] = 0x9C;
    CrvSetSA1ProgramFetchBase(0x418000);
    ASSERT_NE(SA1.FetchBase, nullptr);
    EXPECT_EQ(SA1.FetchBase[0x8000], CrvReadSA1BusByte(0x418000));
    EXPECT_EQ(SA1.FetchBase[0x8000], 0x9C);
    EXPECT_EQ(SA1.MemSpeed, 2 * one);
    EXPECT_EQ(SA1.MemSpeedx2, 4 * one);
    EXPECT_EQ(SA1Registers.PC.PBPC, 0x418000u);
    EXPECT_EQ(SA1.ShiftedPB, 0x410000u);

    // The window at $6000.
    CrvWriteSA1Register(0x02, 0x2225);
    Memory.SRAM[0x4000 + 0x1234] = 0x77;
    CrvSetSA1ProgramFetchBase(0x807234);
    ASSERT_NE(SA1.FetchBase, nullptr);
    EXPECT_EQ(SA1.FetchBase[0x7234], 0x77);
    EXPECT_EQ(SA1.MemSpeed, 2 * one);

    // ROM at full speed; no host memory: no fetch base.
    CrvSetSA1ProgramFetchBase(0xC00000);
    EXPECT_EQ(SA1.FetchBase[0], 0xA0);
    EXPECT_EQ(SA1.MemSpeed, one);
    for (uint32_t a : {0x002200u, 0x600000u, 0x001000u}) {
        CrvSetSA1ProgramFetchBase(a);
        EXPECT_EQ(SA1.FetchBase, nullptr) << std::hex << a;
    }
}

}  // namespace
}  // namespace corvid::test
