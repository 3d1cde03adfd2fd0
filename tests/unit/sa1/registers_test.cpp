// The SA-1 register page: arithmetic unit, variable-length bit reader, ROM
// bank and BW-RAM window registers, message and interrupt flags, the
// counter latch and the release from reset.
#include "sa1_fixture.h"

namespace corvid::test {
namespace {

class SA1RegistersTest : public SA1Fixture {
protected:
    void W(uint16_t address, uint8_t v) { CrvWriteSA1Register(v, address); }
    uint8_t R(uint16_t address) { return CrvReadSA1Register(address); }

    void Operate(uint8_t control, uint16_t a, uint16_t b)
    {
        W(0x2250, control);
        W(0x2251, static_cast<uint8_t>(a));
        W(0x2252, static_cast<uint8_t>(a >> 8));
        W(0x2253, static_cast<uint8_t>(b));
        W(0x2254, static_cast<uint8_t>(b >> 8));
    }

    std::array<uint8_t, 5> Result()
    {
        std::array<uint8_t, 5> r{};
        for (int i = 0; i < 5; i++)
            r[i] = R(static_cast<uint16_t>(0x2306 + i));
        return r;
    }
};

TEST_F(SA1RegistersTest, MultiplyAndDivide)
{
    struct Case {
        uint8_t op;
        uint16_t a, b;
        std::array<uint8_t, 5> result;
        uint16_t a_after, b_after;
    };
    const Case cases[] = {
        {1, 0xFFF9, 2, {0xFC, 0xFF, 0x01, 0x00, 0x00}, 0, 0},       // -7 / 2: floor -4, remainder 1
        {1, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFE, 0xFF, 0xFF}, 0, 0},  // divisor unsigned, result sign-extended
        {1, 100, 7, {0x0E, 0x00, 0x02, 0x00, 0x00}, 0, 0},
        {1, 1234, 0, {0, 0, 0, 0, 0}, 0, 0},                        // division by zero
        {0, 0xFFFE, 3, {0xFA, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFE, 0},  // -2 x 3
        {0, 0x8000, 0x8000, {0x00, 0x00, 0x00, 0x40, 0x00}, 0x8000, 0},
    };
    for (const Case &c : cases) {
        Operate(c.op, c.a, c.b);
        EXPECT_EQ(Result(), c.result) << c.a << " op" << int(c.op) << " " << c.b;
        EXPECT_EQ(SA1.op1, c.a_after);
        EXPECT_EQ(SA1.op2, c.b_after);
    }
}

TEST_F(SA1RegistersTest, CumulativeSumOverflowsPastFortyBits)
{
    Operate(0x02, 0xFFFF, 1);  // from 0: product -1
    EXPECT_EQ(SA1.overflow, 1);
    EXPECT_EQ(SA1.sum, 0xFFFFFFFFFFull);
    EXPECT_EQ(R(0x230B), 0x80);
    W(0x2251, 1);
    W(0x2252, 0);
    W(0x2253, 1);
    W(0x2254, 0);  // + 1 wraps to 0, overflow stays
    EXPECT_EQ(SA1.sum, 0u);
    EXPECT_EQ(SA1.overflow, 1);
    // Clearing the sum keeps the overflow flag; a sum without overflow drops it.
    W(0x2250, 0x03);
    EXPECT_EQ(SA1.sum, 0u);
    EXPECT_EQ(SA1.overflow, 1);
    W(0x2251, 3);
    W(0x2252, 0);
    W(0x2253, 4);
    W(0x2254, 0);
    EXPECT_EQ(Result(), (std::array<uint8_t, 5>{12, 0, 0, 0, 0}));
    EXPECT_EQ(R(0x230B), 0);
}

TEST_F(SA1RegistersTest, VariableLengthBitReader)
{
    // The bit stream in I-RAM at $00:0100: bytes 0x10 0x32 0x54 0x76 ...
    for (int i = 0; i < 16; i++)
        rf[0x3100 + i] = static_cast<uint8_t>(0x10 + 0x22 * i);
    W(0x2259, 0x00);
    W(0x225A, 0x01);
    W(0x225B, 0x00);
    EXPECT_EQ(R(0x230C), 0x10);
    EXPECT_EQ(R(0x230D), 0x32);

    // Fixed mode, 4 bits: each $2258 write moves on 4 bits; after four the
    // address has moved by 2 and the position is back at 0.
    const uint8_t expect_lo[4] = {0x21, 0x32, 0x43, 0x54};
    for (int i = 0; i < 4; i++) {
        W(0x2258, 0x04);
        EXPECT_EQ(R(0x230C), expect_lo[i]) << i;
    }
    EXPECT_EQ(rf[0x2259], 0x02);
    EXPECT_EQ(SA1.variable_bit_pos, 0);

    // Auto mode with length 0 (16 bits): a $230D read returns the value
    // before it and moves the address by exactly 2.
    W(0x2258, 0x80);
    const uint8_t before = R(0x230D);
    EXPECT_EQ(before, 0xBA);
    EXPECT_EQ(rf[0x2259], 0x06);
    EXPECT_EQ(SA1.variable_bit_pos, 0);
    EXPECT_EQ(R(0x230C), 0xDC);
}

TEST_F(SA1RegistersTest, ROMBanksRewriteBothReadMaps)
{
    struct Case {
        uint16_t reg;
        uint8_t value;
        uint32_t address;
        int64_t offset;  // in both read maps
    };
    const Case cases[] = {
        // Bit 7 clear: the upper area follows the value, the lower its own default.
        {0x2220, 0x05, 0xC00000, 0x500000},
        {0x2220, 0x05, 0xCF0000, 0x5F0000},
        {0x2220, 0x05, 0x008000, 0x000000},
        {0x2220, 0x05, 0x1F8000, 0x0F8000},
        // Bit 7 set: both areas; the lower one gives 32 KB per bank.
        {0x2220, 0x85, 0x008000, 0x500000},
        {0x2220, 0x85, 0x018000, 0x508000},
        {0x2220, 0x85, 0xC10000, 0x510000},
        {0x2222, 0x87, 0x808000, 0x700000},
        {0x2222, 0x87, 0xE00000, 0x700000},
        {0x2223, 0x02, 0xA08000, 0x300000},
        {0x2223, 0x02, 0xF00000, 0x200000},
    };
    for (const Case &c : cases) {
        NextRow();
        W(c.reg, c.value);
        EXPECT_EQ(ROMOffset(Memory.ReadBlockMap, c.address), c.offset) << std::hex << c.reg << " " << c.address;
        EXPECT_EQ(ROMOffset(SA1.ReadMap, c.address), c.offset) << std::hex << c.reg << " " << c.address;
    }
    // Write maps stay as they were.
    EXPECT_EQ(Memory.WriteBlockMap[CrvBlockOf(0xC00000)], BlockEntry(BlkNone));
}

TEST_F(SA1RegistersTest, ResetAndLoadReapplyTheBankRegisters)
{
    W(0x2220, 0x85);
    W(0x2225, 0x81);
    // Power-on values 0, 1, 2, 3: $80-$9F read megabyte 2.
    CrvResetSA1State();
    EXPECT_EQ(ROMOffset(SA1.ReadMap, 0x008000), 0);
    EXPECT_EQ(ROMOffset(Memory.ReadBlockMap, 0xC00000), 0);
    EXPECT_EQ(ROMOffset(Memory.ReadBlockMap, 0x808000), 0x200000);
    EXPECT_EQ(SA1.ReadMap[CrvBlockOf(0x006000)], BlockEntry(BlkBWRAM));
    EXPECT_EQ(SA1.BWRAMWindow, Memory.SRAM);

    // A loaded register area selects its banks again, also under the main
    // CPU's program counter.
    rf[0x2221] = 0x86;
    rf[0x2225] = 0x03;
    CrvSetProgramFetchBase(0x208000);
    CrvRestoreSA1AfterLoad();
    EXPECT_EQ(CPU.FetchBase + 0x8000, Memory.ROM + 0x600000);
    EXPECT_EQ(ROMOffset(Memory.ReadBlockMap, 0x208000), 0x600000);
    EXPECT_EQ(ROMOffset(SA1.ReadMap, 0xD00000), 0x600000);
    EXPECT_EQ(SA1.BWRAMWindow, Memory.SRAM + 3 * 0x2000);
}

TEST_F(SA1RegistersTest, SmallImagesMirrorTheBanks)
{
    Memory.ImageSize = 0x100000;
    W(0x2222, 0x00);
    EXPECT_EQ(ROMOffset(Memory.ReadBlockMap, 0x808000), 0);
    W(0x2220, 0x83);
    EXPECT_EQ(ROMOffset(SA1.ReadMap, 0x108000), 0x80000);
    EXPECT_EQ(ROMOffset(SA1.ReadMap, 0xC50000), 0x50000);
}

TEST_F(SA1RegistersTest, PairedCartridgeBanks)
{
    // An SA-1 base cartridge of 4 MB with a 2 MB sub-cartridge behind it.
    Memory.MultiCart.Kind = 5;
    Memory.MultiCart.OffsetA = 0;
    Memory.MultiCart.SizeA = 0x400000;
    Memory.MultiCart.OffsetB = 0x400000;
    Memory.MultiCart.SizeB = 0x200000;
    struct Case {
        uint8_t value;
        uint32_t address;
        int64_t offset;
    };
    const Case cases[] = {
        {0x02, 0xC00000, 0x200000},  // upper, below 4: base cartridge
        {0x05, 0xC00000, 0x500000},  // upper, 4 and above: sub-cartridge
        {0x84, 0x008000, 0x400000},  // lower, bit 2: sub-cartridge
        {0x04, 0x008000, 0x400000},  // bit 2 decides with bit 7 clear too
        {0x81, 0x008000, 0x100000},  // lower, bit 2 clear: base cartridge
    };
    for (const Case &c : cases) {
        W(0x2220, c.value);
        EXPECT_EQ(ROMOffset(SA1.ReadMap, c.address), c.offset) << std::hex << int(c.value);
    }
    Memory.MultiCart = {};
}

TEST_F(SA1RegistersTest, BWRAMWindows)
{
    W(0x2224, 0x03);
    EXPECT_EQ(Memory.BWRAMWindow, Memory.SRAM + 0x6000);
    W(0x2225, 0x02);
    EXPECT_EQ(SA1.BWRAMWindow, Memory.SRAM + 0x4000);
    W(0x2225, 0x85);
    EXPECT_EQ(SA1.BWRAMWindow, Memory.SRAM + 5 * 0x800);
    EXPECT_EQ(SA1.WriteMap[CrvBlockOf(0xBF7000)], BlockEntry(BlkBWRAMBitmapWindow));
    // The same value again leaves the window alone.
    SA1.BWRAMWindow = nullptr;
    W(0x2225, 0x85);
    EXPECT_EQ(SA1.BWRAMWindow, nullptr);
    W(0x2225, 0x04);
    EXPECT_EQ(SA1.ReadMap[CrvBlockOf(0x006000)], BlockEntry(BlkBWRAM));
}

TEST_F(SA1RegistersTest, MessagesAndInterruptFlags)
{
    W(0x2209, 0x05);
    W(0x2200, 0x0A);
    EXPECT_EQ(R(0x2300) & 0x0F, 0x05);
    EXPECT_EQ(R(0x2301) & 0x0F, 0x0A);

    // The SA-1 interrupts the main CPU: the line rises only while enabled.
    W(0x2209, 0x80);
    EXPECT_EQ(R(0x2300) & 0x80, 0x80);
    EXPECT_EQ(CPU.IRQExternal, 0);
    W(0x2201, 0x80);
    EXPECT_EQ(CPU.IRQExternal, 1);
    W(0x2202, 0x80);
    EXPECT_EQ(R(0x2300) & 0x80, 0);
    EXPECT_EQ(CPU.IRQExternal, 0);

    // A pending character-conversion flag that is not enabled does not
    // keep the line up once the SA-1's interrupt is acknowledged.
    W(0x2230, 0xB0);
    W(0x2236, 0x00);
    EXPECT_EQ(R(0x2300) & 0x20, 0x20);
    W(0x2209, 0x80);
    EXPECT_EQ(CPU.IRQExternal, 1);
    W(0x2202, 0x80);
    EXPECT_EQ(CPU.IRQExternal, 0);
    // Enabled, it does.
    W(0x2201, 0xA0);
    EXPECT_EQ(CPU.IRQExternal, 1);
    W(0x2202, 0x80);
    EXPECT_EQ(CPU.IRQExternal, 1);
    W(0x2202, 0x20);
    EXPECT_EQ(CPU.IRQExternal, 0);

    // $220B acknowledges $2301 bits; writes to $2300-$23FF do nothing.
    W(0x2200, 0x80);
    EXPECT_EQ(R(0x2301) & 0x80, 0x80);
    W(0x220B, 0x80);
    EXPECT_EQ(R(0x2301) & 0x80, 0);
    W(0x2306, 0x55);
    EXPECT_EQ(rf[0x2306], 0);
    EXPECT_EQ(R(0x230E), 0x23);
}

TEST_F(SA1RegistersTest, CounterLatchKeepsTheTimerPositions)
{
    W(0x2212, 0x34);
    W(0x2213, 0x01);
    W(0x2214, 0x20);
    SA1.HCounter = -7;
    SA1.VCounter = 0x0102;
    EXPECT_EQ(R(0x2302), 0xFF);  // -7 / 4 rounds toward zero: -1
    SA1.HCounter = 400;
    EXPECT_EQ(R(0x2303), 0xFF);  // still the latched value
    EXPECT_EQ(R(0x2304), 0x02);
    EXPECT_EQ(R(0x2305), 0x01);
    EXPECT_EQ(SA1.HTimerIRQPos, 0x0134);
    EXPECT_EQ(SA1.VTimerIRQPos, 0x0020);
    EXPECT_EQ(R(0x2302), 100);
}

TEST_F(SA1RegistersTest, ReleaseFromResetLoadsTheVector)
{
    rf[0x2203] = 0x34;
    rf[0x2204] = 0x92;
    CPU.Cycles = 5000;
    SA1.Cycles = -2000000;
    SA1.WaitingForInterrupt = 1;
    W(0x2200, 0x00);
    EXPECT_EQ(SA1Registers.PC.PBPC, 0x009234u);
    // In step with the main CPU and out of any WAI.
    EXPECT_EQ(SA1.Cycles, 15000);
    EXPECT_EQ(SA1.PrevCycles, 15000);
    EXPECT_EQ(SA1.WaitingForInterrupt, 0);

    // Written with bit 7 the release keeps PC.
    W(0x2200, 0x20);
    rf[0x2203] = 0x00;
    W(0x2200, 0x80);
    EXPECT_EQ(SA1Registers.PC.PBPC, 0x009234u);
}

}  // namespace
}  // namespace corvid::test
