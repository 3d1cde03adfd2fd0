// The SA-1's save-state blocks: a round trip, the values a load refuses,
// the older layout and what a load rebuilds.
#include <vector>

#include "sa1_fixture.h"

namespace corvid::test {
namespace {

// Holds one block of each kind, sized for version 12 (60 bytes of state, 16 of registers), so a
// test can save, damage or swap them and load them back.
class SA1StateTest : public SA1Fixture {
protected:
    std::vector<uint8_t> sa1 = std::vector<uint8_t>(60);
    std::vector<uint8_t> sar = std::vector<uint8_t>(16);

    void Save()
    {
        CrvSaveSA1State(sa1.data());
        CrvSaveSA1Registers(sar.data());
    }
    // Both blocks in file order, as a snapshot load applies them.
    bool Load(int version = 12)
    {
        // The state length follows the vector, so a test may put a shorter, older layout in sa1;
        // the register block is always passed as 16 bytes.
        const uint32_t n = static_cast<uint32_t>(sa1.size());
        // Both checks run before either load, so a refusal of one block leaves everything as it
        // was and Load returns false.
        if (!CrvCheckSA1State(sa1.data(), n, version, nullptr) ||
            !CrvCheckSA1Registers(sar.data(), 16, version, nullptr))
            return false;
        CrvLoadSA1State(sa1.data(), n, version);
        CrvLoadSA1Registers(sar.data(), 16, version);
        return true;
    }
};

TEST_F(SA1StateTest, RoundTrip)
{
    // An older version has a shorter state block, 49 bytes at version 6, and version 5 has no
    // register block at all.
    EXPECT_EQ(CrvSA1StateSize(12), 60u);
    EXPECT_EQ(CrvSA1StateSize(6), 49u);
    EXPECT_EQ(CrvSA1RegistersSize(12), 16u);
    EXPECT_EQ(CrvSA1RegistersSize(5), 0u);

    // Code releases the SA-1 at $00:8000 + 0x0123, the PC expected after the load.
    Code(0x0123, {0xEA});
    Native(0x21);  // M set, X clear, carry
    SA1Registers.A.W = 0x1234;
    SA1Registers.X.W = 0xBEEF;
    SA1Registers.S.W = 0x07F0;
    SA1Registers.DB = 0x7E;
    SA1.CarryFlag = 0;  // unpacked flags win over P's bits
    SA1.ZeroFlag = 0;
    SA1.Flags = 0x1001;
    SA1.WaitingForInterrupt = 1;
    SA1.sum = 0xFFFFFFFFFFull;
    SA1.op1 = 0xFFFE;
    SA1.arithmetic_op = 2;
    SA1.variable_bit_pos = 9;
    SA1.in_char_dma = 5;
    SA1.HTimerIRQPos = 0x155;
    SA1.VCounter = 200;
    SA1.HCounter = -3;
    CPU.Cycles = 700;
    SA1.Cycles = 2105;
    SA1.PrevCycles = 2100;
    rf[0x2220] = 0x84;
    rf[0x223F] = 0x80;
    Save();
    const SA1State saved = SA1;
    const CPURegisters regs = SA1Registers;

    CrvResetSA1State();
    // The bank bytes are written again after the reset, since the load rebuilds the maps from the
    // register file.
    rf[0x2220] = 0x84;
    rf[0x223F] = 0x80;
    ASSERT_TRUE(Load());
    // Saved P 0x21 with CarryFlag and ZeroFlag cleared comes back as 0x22: M stays, carry drops
    // and Z is set because a ZeroFlag of 0 stands for a zero result.
    EXPECT_EQ(SA1Registers.P.W, 0x0022);
    EXPECT_EQ(SA1Registers.A.W, regs.A.W);
    EXPECT_EQ(SA1Registers.X.W, regs.X.W);
    EXPECT_EQ(SA1Registers.S.W, regs.S.W);
    EXPECT_EQ(SA1Registers.PC.PBPC, 0x008123u);
    EXPECT_EQ(SA1.OpcodeTable, SA1OpcodesM1X0);
    EXPECT_EQ(SA1.ShiftedDB, 0x7E0000u);
    EXPECT_EQ(SA1.Flags, 0x1001u);
    EXPECT_EQ(SA1.sum, saved.sum);
    EXPECT_EQ(SA1.op1, saved.op1);
    EXPECT_EQ(SA1.arithmetic_op, 2u);
    EXPECT_EQ(SA1.variable_bit_pos, 9);
    EXPECT_EQ(SA1.in_char_dma, 5);
    EXPECT_EQ(SA1.WaitingForInterrupt, 1);
    EXPECT_EQ(SA1.HTimerIRQPos, 0x155);
    EXPECT_EQ(SA1.VCounter, 200);
    EXPECT_EQ(SA1.HCounter, -3);
    EXPECT_EQ(SA1.Cycles, 2105);
    EXPECT_EQ(SA1.PrevCycles, 2100);
    EXPECT_EQ(SA1.VirtualBitmapFormat, 2);
    EXPECT_EQ(SA1.FetchBase, CrvEntryPointer(SA1.ReadMap[CrvBlockOf(0x008123)]));
    // The bank registers are in force again.
    EXPECT_EQ(ROMOffset(SA1.ReadMap, 0x008000), 0x400000);
    // $2220 = 0x84 selects megabyte 4, so the SA-1's $00:8000 and the main CPU's $C0:0000 both
    // land at ROM offset 0x400000.
    EXPECT_EQ(ROMOffset(Memory.ReadBlockMap, 0xC00000), 0x400000);
}

TEST_F(SA1StateTest, RefusesDamagedBlocks)
{
    Save();
    const char *why = nullptr;
    EXPECT_TRUE(CrvCheckSA1State(sa1.data(), 60, 12, &why));
    EXPECT_TRUE(CrvCheckSA1Registers(sar.data(), 16, 12, &why));
    struct Case {
        size_t position;  // in the version-12 block
        uint8_t value;
        const char *reason;
    };
    // Byte 32 holds variable_bit_pos, where 16 and 0xFF are refused, and byte 14 holds
    // in_char_dma, where 8 is; each check names the field in why.
    const Case cases[] = {
        {32, 16, "variable_bit_pos"},
        {32, 0xFF, "variable_bit_pos"},
        {14, 8, "in_char_dma"},
    };
    for (const Case &c : cases) {
        NextRow();
        std::vector<uint8_t> bad = sa1;
        bad[c.position] = c.value;
        EXPECT_FALSE(CrvCheckSA1State(bad.data(), 60, 12, &why));
        EXPECT_STREQ(why, c.reason);
        // The load is called directly on the damaged block, so the load itself, not only Load,
        // must leave a refused block unapplied.
        SA1.variable_bit_pos = 3;
        CrvLoadSA1State(bad.data(), 60, 12);
        EXPECT_EQ(SA1.variable_bit_pos, 3) << "a refused block changes nothing";
    }
    // A block one byte short, a null block and the unknown version 13 are refused; an empty null
    // block passes at version 5.
    EXPECT_FALSE(CrvCheckSA1State(sa1.data(), 59, 12, &why));
    EXPECT_FALSE(CrvCheckSA1State(nullptr, 0, 12, &why));
    EXPECT_FALSE(CrvCheckSA1State(sa1.data(), 60, 13, &why));
    EXPECT_TRUE(CrvCheckSA1State(sa1.data(), 49, 6, &why));
    EXPECT_TRUE(CrvCheckSA1State(nullptr, 0, 5, &why));
    EXPECT_FALSE(CrvCheckSA1Registers(sar.data(), 15, 12, &why));
    EXPECT_FALSE(CrvCheckSA1Registers(nullptr, 0, 12, &why));
    EXPECT_TRUE(CrvCheckSA1Registers(nullptr, 0, 5, &why));
}

TEST_F(SA1StateTest, VersionSixFillsTheTimer)
{
    std::vector<uint8_t> old(49, 0);
    old[29] = 1;  // overflow
    old[30] = 2;  // in_char_dma
    old[32] = 7;  // op1, big-endian
    old[47] = 4;  // VirtualBitmapFormat
    old[48] = 6;  // variable_bit_pos
    // The timer positions come from the register file instead: $2212/$2213 = 0x40/0x01 give 0x140,
    // and $2215 = 0x02 gives 0x200; HCounter goes from 55 to 0.
    rf[0x2212] = 0x40;
    rf[0x2213] = 0x01;
    rf[0x2215] = 0x02;
    SA1.HCounter = 55;
    ASSERT_TRUE(CrvCheckSA1State(old.data(), 49, 6, nullptr));
    CrvLoadSA1State(old.data(), 49, 6);
    EXPECT_EQ(SA1.overflow, 1);
    EXPECT_EQ(SA1.in_char_dma, 2);
    EXPECT_EQ(SA1.op1, 7);
    EXPECT_EQ(SA1.variable_bit_pos, 6);
    EXPECT_EQ(SA1.HTimerIRQPos, 0x140);
    EXPECT_EQ(SA1.VTimerIRQPos, 0x200);
    EXPECT_EQ(SA1.HCounter, 0);
    EXPECT_EQ(SA1.MemSpeed, static_cast<int32_t>(CoreSettings.FastAccessCycles));
}

TEST_F(SA1StateTest, FarCountsStartInStepWithTheMainCPU)
{
    struct Case {
        int32_t cycles, prev;
        int32_t cycles_after, prev_after;
    };
    const Case cases[] = {
        {3000, 2990, 3000, 2990},        {-2000000000, -2000000000, 3000, 3000},  // a deficit of a long hold
        {2000000000, 0, 3000, 3000},     {3000, 3001, 3000, 3000},                // the timer never runs backwards
        {3000, -2000000000, 3000, 3000},
    };
    for (const Case &c : cases) {
        NextRow();
        // With the main CPU at 1000, the SA-1 count in step is 3000; counts far off either way
        // start there, and PrevCycles is never left above Cycles.
        CPU.Cycles = 1000;
        SA1.Cycles = c.cycles;
        SA1.PrevCycles = c.prev;
        Save();
        ASSERT_TRUE(Load());
        EXPECT_EQ(SA1.Cycles, c.cycles_after) << c.cycles;
        EXPECT_EQ(SA1.PrevCycles, c.prev_after) << c.prev;
    }
}

}  // namespace
}  // namespace corvid::test
