// HDMA: line-count entries, direct and indirect tables, per-line costs, the
// cached source pointers and the hand-back of state to a running DMA.
#include <iterator>
#include <vector>

#include "dma_fixture.h"

namespace corvid::test {
namespace {

class HDMATest : public DMAFixture {
protected:
    // An HDMA channel reading a direct table at $40:address, which holds `table`.
    static DMAChannel &Table(int c, uint8_t mode, uint16_t address, const std::vector<uint8_t> &table)
    {
        DMAChannel &d = DMA[c];
        d = {};
        d.TransferMode = mode;
        d.BAddress = 0x32;
        d.ABank = 0x40;
        d.AAddress = address;
        std::memcpy(Memory.ROM + address, table.data(), table.size());
        return d;
    }

    static void Enable(uint8_t mask) { Memory.RegisterFile[0x420C] = mask; }

    // One line: the cycles it cost.
    static int32_t Line()
    {
        int32_t before = CPU.Cycles;
        PPU.HDMA = CrvRunHDMALine(PPU.HDMA);
        return CPU.Cycles - before;
    }
};

TEST_F(HDMATest, LineCountRuns)
{
    // Lines until the table ends, and the lines on which a unit moved (a
    // moved byte costs 8, on top of the line's 18 and the entry's upkeep).
    std::vector<uint8_t> every(129, 0x22);  // 0xFF: 127 lines, a unit on each
    every[0] = 0xFF;
    every[128] = 0x00;
    struct Case {
        std::vector<uint8_t> table;
        int lines;
        int transfers;
    } cases[] = {
        {{0x80, 0x11, 0x00}, 128, 1},
        {{0x81, 0x11, 0x00}, 1, 1},
        {{0x05, 0x11, 0x00}, 5, 1},
        {{0x83, 0x11, 0x12, 0x13, 0x02, 0x14, 0x00}, 5, 4},
        {every, 127, 127},
    };
    for (size_t pass = 0; pass < std::size(cases); pass++) {
        const std::vector<uint8_t> &table = cases[pass].table;
        int lines_expected = cases[pass].lines;
        int transfers_expected = cases[pass].transfers;
        NextRow();
        Table(0, 0, 0x0100, table);
        Enable(0x01);
        CrvStartHDMAFrame();
        ASSERT_EQ(PPU.HDMA, 0x01);
        int lines = 0, transfers = 0;
        while (PPU.HDMA && lines < 300) {
            bool moves = DMA[0].DoTransfer;
            int32_t cost = Line();
            lines++;
            transfers += moves;
            // Upkeep: 8 to go on with the run or 8 for the next entry's byte.
            EXPECT_EQ(cost, 18 + (moves ? 8 : 0) + 8) << "pass " << pass << " line " << lines;
        }
        EXPECT_EQ(lines, lines_expected) << "pass " << pass;
        EXPECT_EQ(transfers, transfers_expected) << "pass " << pass;
        EXPECT_EQ(PPU.HDMAEnded, 0x01);
        EXPECT_EQ(DMA[0].Address, 0x0100 + table.size()) << "pass " << pass;
        EXPECT_EQ(DMA[0].DoTransfer, 0);
    }
}

TEST_F(HDMATest, RepeatOnceEntryReadsTheNextEntryOnItsLastLine)
{
    // 0x03 with two data bytes in mode 1: a unit on line 1 only; the third
    // line's advance pass reads the next entry.
    DMAChannel &d = Table(2, 1, 0x0200, {0x03, 0xAA, 0xBB, 0x81, 0xCC, 0xDD, 0x00});
    Enable(0x04);
    CrvStartHDMAFrame();
    EXPECT_EQ(CPU.Cycles, 18 + 8);
    EXPECT_EQ(d.Address, 0x0201);
    EXPECT_EQ(HDMASourcePointers[2], Memory.ROM + 0x0201);

    EXPECT_EQ(Line(), 18 + 16 + 8);
    EXPECT_EQ(d.Address, 0x0203);
    EXPECT_EQ(d.LineCount, 2);
    EXPECT_EQ(HDMASourcePointers[2], Memory.ROM + 0x0203);
    EXPECT_EQ(Line(), 18 + 8);
    EXPECT_EQ(d.LineCount, 1);
    EXPECT_EQ(Line(), 18 + 8);  // the next entry's line-count byte
    EXPECT_EQ(d.Address, 0x0204);
    EXPECT_EQ(d.LineCount, 1);
    EXPECT_EQ(d.Repeat, 0);
    EXPECT_EQ(d.DoTransfer, 1);
    EXPECT_EQ(Line(), 18 + 16 + 8);
    EXPECT_EQ(PPU.HDMA, 0);
    EXPECT_EQ(PPU.HDMAEnded, 0x04);
}

TEST_F(HDMATest, IndirectEntriesAndTheEndWithAHigherChannelActive)
{
    // Channel 1 indirect; its table ends at once. Channels 0 and 2 carry a
    // plain direct entry. A higher active channel makes the end read the
    // pointer word one byte further on, for 8 more cycles.
    for (int higher = 0; higher < 2; higher++) {
        NextRow();
        Table(0, 0, 0x0100, {0x01, 0x00});
        Table(2, 0, 0x0100, {0x01, 0x00});
        DMAChannel &d = Table(1, 0, 0x0300, {0x00, 0x34, 0x12, 0x56});
        d.HDMAIndirectAddressing = 1;
        Enable(higher ? 0x06 : 0x03);
        CrvStartHDMAFrame();
        EXPECT_EQ(CPU.Cycles, 18 + 8 + (higher ? 24 : 16));
        EXPECT_EQ(d.DMACount_Or_HDMAIndirectAddress, higher ? 0x1234 : 0x3400);
        EXPECT_EQ(d.Address, higher ? 0x0303 : 0x0302);
        EXPECT_EQ(PPU.HDMA, higher ? 0x04 : 0x01);
        EXPECT_EQ(PPU.HDMAEnded, 0x02);
        EXPECT_EQ(HDMASourcePointers[1], nullptr);
    }

    // A running indirect entry: 24 cycles to fetch, units from the data
    // address, which steps through memory line after line.
    NextRow();
    DMAChannel &d = Table(3, 1, 0x0400, {0x82, 0x00, 0x90, 0x00});
    d.HDMAIndirectAddressing = 1;
    d.IndirectBank = 0x40;
    Enable(0x08);
    CrvStartHDMAFrame();
    EXPECT_EQ(CPU.Cycles, 18 + 24);
    EXPECT_EQ(d.DMACount_Or_HDMAIndirectAddress, 0x9000);
    EXPECT_EQ(HDMASourcePointers[3], Memory.ROM + 0x9000);
    EXPECT_EQ(Line(), 18 + 16 + 8);
    EXPECT_EQ(d.DMACount_Or_HDMAIndirectAddress, 0x9002);
    EXPECT_EQ(HDMASourcePointers[3], Memory.ROM + 0x9002);
    EXPECT_EQ(Line(), 18 + 16 + 16);  // the end entry with its pointer word
    EXPECT_EQ(PPU.HDMA, 0);
}

TEST_F(HDMATest, UnitAtABlockEndGoesThroughTheBus)
{
    // Mode 3 (4 bytes) from $40:0FFD reaches the next block: the pointer is
    // dropped and found again on the next line.
    DMAChannel &d = Table(5, 3, 0x0FFC, {0x82, 1, 2, 3, 4, 5, 6, 7, 8, 0x00});
    Enable(0x20);
    CrvStartHDMAFrame();
    EXPECT_EQ(HDMASourcePointers[5], Memory.ROM + 0x0FFD);
    EXPECT_EQ(Line(), 18 + 32 + 8);
    EXPECT_EQ(HDMASourcePointers[5], nullptr);
    EXPECT_EQ(d.Address, 0x1001);
    EXPECT_EQ(Line(), 18 + 32 + 8);
    EXPECT_EQ(HDMASourcePointers[5], nullptr);  // the end entry drops it too
    EXPECT_EQ(PPU.HDMA, 0);

    // With a longer run the recomputed pointer serves the second unit.
    NextRow();
    Table(5, 3, 0x0FFC, {0x83, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x00});
    Enable(0x20);
    CrvStartHDMAFrame();
    Line();
    Line();
    EXPECT_EQ(HDMASourcePointers[5], Memory.ROM + 0x1005);
}

TEST_F(HDMATest, UnitsCarryTheTableBytesToTheRegisters)
{
    // Mode 4 to the window edges $2126-$2129, two lines of a run that moves
    // a unit on each: from a cached pointer, across a block end through the
    // bus, and from an indirect data address.
    const uint8_t data[8] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};
    struct Case {
        uint16_t table;
        bool indirect;
    } cases[] = {{0x0100, false}, {0x0FFA, false}, {0x0200, true}};
    for (const Case &c : cases) {
        NextRow();
        DMAChannel *d;
        if (c.indirect) {
            d = &Table(0, 4, c.table, {0x82, 0x00, 0x30, 0x00});
            d->HDMAIndirectAddressing = 1;
            d->IndirectBank = 0x40;
            std::memcpy(Memory.ROM + 0x3000, data, 8);
        } else {
            std::vector<uint8_t> table = {0x82};
            table.insert(table.end(), data, data + 8);
            table.push_back(0);
            d = &Table(0, 4, c.table, table);
        }
        d->BAddress = 0x26;
        Enable(0x01);
        CrvStartHDMAFrame();
        for (int line = 0; line < 2; line++) {
            Line();
            const uint8_t got[4] = {PPU.Window1Left, PPU.Window1Right, PPU.Window2Left, PPU.Window2Right};
            EXPECT_EQ(0, std::memcmp(got, data + 4 * line, 4)) << std::hex << c.table << " line " << line;
        }
    }
}

TEST_F(HDMATest, WordUnitsFromMemoryLeaveTheirLastByteOnTheBus)
{
    Table(0, 1, 0x0100, {0x81, 0x12, 0x34, 0x00});
    Enable(0x01);
    CrvStartHDMAFrame();
    OpenBus = 0;
    Line();
    EXPECT_EQ(OpenBus, 0x34);
    EXPECT_EQ(Memory.RegisterFile[0x2132], 0x12);
    EXPECT_EQ(Memory.RegisterFile[0x2133], 0x34);
}

TEST_F(HDMATest, BusToMemoryUnitsStoreAtEachByteAddress)
{
    // B-to-A: the unit's bytes go to consecutive addresses of the table's
    // bank; the cached pointer is dropped.
    DMAChannel &d = Table(0, 1, 0x0100, {0x01, 0x00, 0x00});
    d.ReverseTransfer = 1;
    d.ABank = 0x7E;
    Memory.WorkRAM[0x100] = 0x81;
    Memory.WorkRAM[0x101] = 0x00;
    Enable(0x01);
    CrvStartHDMAFrame();
    EXPECT_NE(HDMASourcePointers[0], nullptr);
    OpenBus = 0x6B;  // what the B-bus reads give until the registers answer
    Line();
    EXPECT_EQ(Memory.WorkRAM[0x101], 0x6B);
    EXPECT_EQ(Memory.WorkRAM[0x102], 0x6B);
    EXPECT_EQ(Memory.WorkRAM[0x103], 0x00);
    EXPECT_EQ(HDMASourcePointers[0], nullptr);
}

TEST_F(HDMATest, HandsStateBackToARunningDMA)
{
    // Channel 5's table ends at once; the set-up took it all the same.
    Table(1, 0, 0x0100, {0x02, 0x11, 0x00});
    Table(5, 0, 0x0300, {0x00});
    Table(6, 0, 0x0200, {0x02, 0x22, 0x00});
    Enable(0x62);
    CPU.InDMA = 1;
    CPU.InDMAorHDMA = 1;
    CPU.InWRAMDMAorHDMA = 1;
    CPU.ActiveChannel = 3;
    CrvStartHDMAFrame();
    EXPECT_EQ(PPU.HDMA, 0x42);
    EXPECT_EQ(CPU.HDMARanInDMA, 0x62);
    EXPECT_EQ(CPU.ActiveChannel, 3);
    EXPECT_EQ(CPU.InDMAorHDMA, 1);
    CPU.HDMARanInDMA = 0x01;  // recorded earlier in the same DMA: kept
    EXPECT_EQ(CrvRunHDMALine(0x40), 0x40);
    EXPECT_EQ(CPU.HDMARanInDMA, 0x41);
    EXPECT_EQ(CPU.InHDMA, 0);
    EXPECT_EQ(CPU.InDMAorHDMA, 1);
    EXPECT_EQ(CPU.InWRAMDMAorHDMA, 1);
    EXPECT_EQ(CPU.ActiveChannel, 3);

    // Outside a DMA nothing is recorded and the busy flag drops.
    CPU.InDMA = 0;
    CPU.InWRAMDMAorHDMA = 0;
    CPU.ActiveChannel = -1;
    CPU.HDMARanInDMA = 0;
    CrvRunHDMALine(0x02);
    EXPECT_EQ(CPU.HDMARanInDMA, 0);
    EXPECT_EQ(CPU.InDMAorHDMA, 0);
    EXPECT_EQ(CPU.ActiveChannel, -1);
}

TEST_F(HDMATest, StartOfFrameArmsIdleChannelsToJoinLater)
{
    DMA[4].DoTransfer = 0;
    Table(0, 0, 0x0100, {0x00});
    Enable(0x01);
    CrvStartHDMAFrame();
    EXPECT_EQ(DMA[4].DoTransfer, 1);
    EXPECT_EQ(PPU.HDMA, 0);
    EXPECT_EQ(PPU.HDMAEnded, 0x01);
    EXPECT_EQ(CPU.Cycles, 18 + 8);

    // No channel enabled: no synchronisation cost.
    NextRow();
    CrvStartHDMAFrame();
    EXPECT_EQ(CPU.Cycles, 0);
}

TEST_F(HDMATest, OAMResetFixBeforeUnitsToOAM)
{
    // With the fix the unit's byte lands at OAM word 0x10C (high table
    // byte 536), whatever the address and byte phase were.
    DMAChannel &d = Table(0, 0, 0x0100, {0x82, 0x11, 0x11, 0x00});
    d.BAddress = 0x04;
    Enable(0x01);
    CrvStartHDMAFrame();
    PPU.OAMAddr = 0x20;
    PPU.OAMFlip = 0;
    Line();
    EXPECT_EQ(PPU.OAMAddr, 0x20);
    EXPECT_EQ(PPU.OAMData[536], 0);
    HDMAOAMResetFix = 1;
    Line();
    EXPECT_EQ(PPU.OAMData[536], 0x11);
    EXPECT_EQ(PPU.OAMAddr, 0x10C);
    EXPECT_EQ(PPU.OAMFlip, 1);
}

TEST_F(HDMATest, SourcePointersByBlockKind)
{
    CrvMapRange(Memory, 0x71, 0x71, 0x0000, 0x7FFF, BlkLowSRAM, 0);
    CrvMapRange(Memory, 0x20, 0x20, 0x6000, 0x7FFF, BlkHighSRAM, 0);
    CrvMapRange(Memory, 0x41, 0x41, 0x0000, 0xFFFF, BlkSA1SRAM, 0);
    CrvMapRange(Memory, 0x01, 0x01, 0x6000, 0x7FFF, BlkBWRAM, 0);
    Memory.BWRAMWindow = Memory.SRAM + 0x4000;

    Memory.SRAMMask = 0x7FF;  // smaller than a block: no pointer
    EXPECT_EQ(CrvGetHDMASourcePointer(0x711234), nullptr);
    EXPECT_EQ(CrvGetHDMASourcePointer(0x206000), nullptr);
    Memory.SRAMMask = 0x1FFF;
    EXPECT_EQ(CrvGetHDMASourcePointer(0x711234), Memory.SRAM + (CrvLowSRAMOffset(0x711234) & 0x1FFF));
    EXPECT_EQ(CrvGetHDMASourcePointer(0x207001), Memory.SRAM + 0x1001);
    EXPECT_EQ(CrvGetHDMASourcePointer(0x41ABCD), Memory.SRAM + 0xABCD);
    EXPECT_EQ(CrvGetHDMASourcePointer(0x016010), Memory.SRAM + 0x4010);
    EXPECT_EQ(CrvGetHDMASourcePointer(0x40BEEF), Memory.ROM + 0xBEEF);
    EXPECT_EQ(CrvGetHDMASourcePointer(0x7E1234), Memory.WorkRAM + 0x1234);
    EXPECT_EQ(CrvGetHDMASourcePointer(0x002118), nullptr);
    EXPECT_EQ(CrvGetHDMASourcePointer(0x504000), nullptr);
}

}  // namespace
}  // namespace corvid::test
