// Bus accessors: routing, cycle costs, word wraps, battery RAM and open bus.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "chips/chip_hooks.h"
#include "cpu/timing.h"
#include "harness.h"
#include "memory/bus.h"
#include "ppu/ppu_state.h"

namespace {

std::vector<std::pair<uint8_t, uint32_t>> dspWrites;
// Each (value, address) pair passed to the DSP write handler is recorded in call order. The list
// is cleared in SetUp and before each run.
void RecordDSPWrite(uint8_t v, uint32_t a) { dspWrites.push_back({v, a}); }
// The read handler returns the address's low byte, so a word read at $30:6042 gives 0x4342.
uint8_t ReadDSPLowByte(uint32_t a) { return static_cast<uint8_t>(a); }

class BusTest : public ::testing::Test {
protected:
    corvid::test::Host host;

    void SetUp() override
    {
        // The map is rebuilt from nothing for each test. The system area, low-ROM ROM, battery
        // RAM, a DSP handler at $30:6000-$7FFF and work RAM are mapped, and ROM writes are then
        // blocked.
        CrvClearBlockMaps(Memory);
        CrvMapSystemArea(Memory);
        // Low-ROM style ROM in banks $00-$3F/$80-$BF and $40-$6F.
        for (uint32_t bank = 0; bank < 0x40; bank++) {
            // Each bank's $8000-$FFFF maps the next 32 KB slice of ROM. Bank $80+n maps the same
            // slice as bank n.
            CrvMapRange(Memory, bank, bank, 0x8000, 0xFFFF, CrvHostEntry(Memory.ROM + bank * 0x8000, 0x8000), 1);
            CrvMapRange(Memory, bank | 0x80, bank | 0x80, 0x8000, 0xFFFF,
                        CrvHostEntry(Memory.ROM + bank * 0x8000, 0x8000), 1);
        }
        for (uint32_t bank = 0x40; bank < 0x70; bank++)
            CrvMapRange(Memory, bank, bank, 0x0000, 0xFFFF, CrvHostEntry(Memory.ROM + (bank - 0x40) * 0x10000, 0), 1);
        Memory.ROMSizeCode = 10;
        Memory.SRAMSizeCode = 1;
        CrvMapLoROMSRAM(Memory);
        CrvMapRange(Memory, 0x30, 0x30, 0x6000, 0x7FFF, BlkDSP, 0);
        CrvMapWorkRAM(Memory);
        CrvProtectROMFromWrites(Memory);
        // A mask of 0x7FF gives 2 KB of battery RAM, which repeats through the mapped range (see
        // SmallBatteryRAMMirrorsWithinItsMask).
        Memory.SRAMMask = 0x7FF;
        std::memset(Memory.SRAM, 0, 0x2000);
        std::memset(Memory.WorkRAM, 0, sizeof Memory.WorkRAM);
        CPU.Cycles = 0;
        // With NextEvent at INT_MAX, no event fires while costs are measured.
        CPU.NextEvent = INT_MAX;
        CPU.InDMAorHDMA = 0;
        // Until a test changes it, FastROMSpeed is the slow cost, so ROM in banks $80 and above
        // costs 8.
        CPU.FastROMSpeed = CoreSettings.SlowAccessCycles;
        DSPWriteHandler = RecordDSPWrite;
        DSPReadHandler = ReadDSPLowByte;
        dspWrites.clear();
        OpenBus = 0;
    }

    // Returns exactly what one byte read charged, because the count is zeroed first.
    int32_t CostOfRead(uint32_t a)
    {
        CPU.Cycles = 0;
        CrvReadBusByte(a);
        return CPU.Cycles;
    }
};

TEST_F(BusTest, WorkRAMMirror)
{
    // $00:0000-$1FFF maps the first 8 KB of work RAM. Banks $7E and $7F cover all 128 KB, and bank
    // $80 mirrors bank $00.
    CrvWriteBusByte(0x3C, 0x001FFF);
    EXPECT_EQ(Memory.WorkRAM[0x1FFF], 0x3C);
    EXPECT_EQ(CrvReadBusByte(0x7E1FFF), 0x3C);
    CrvWriteBusByte(0x77, 0x7E2000);
    EXPECT_EQ(Memory.WorkRAM[0x2000], 0x77);
    CrvWriteBusByte(0x11, 0x7F0000);
    EXPECT_EQ(Memory.WorkRAM[0x10000], 0x11);
    EXPECT_EQ(CrvReadBusByte(0x801FFF), 0x3C);
}

TEST_F(BusTest, AccessCostByAddress)
{
    struct Case {
        uint32_t address;
        int32_t cost;
    } cases[] = {
        {0x004210, 6}, {0x004016, 12}, {0x0041FF, 12}, {0x000000, 8}, {0x7E0000, 8},
        {0x008000, 8}, {0x002100, 6},  {0x006000, 8},  {0x405000, 8}, {0x805000, 6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CostOfRead(c.address), c.cost) << std::hex << c.address;

    CPU.FastROMSpeed = CoreSettings.SlowAccessCycles;
    EXPECT_EQ(CostOfRead(0x808000), 8);
    CPU.FastROMSpeed = CoreSettings.FastAccessCycles;  // after $420D bit 0
    EXPECT_EQ(CostOfRead(0x808000), 6);
    // $C0:0000 follows FastROMSpeed, while $00:8000 stays at 8 whatever it is set to.
    EXPECT_EQ(CostOfRead(0xC00000), 6);
    EXPECT_EQ(CostOfRead(0x008000), 8);
}

TEST_F(BusTest, OverclockChangesCosts)
{
    // Overclock level 2 halves each cost: 6 to 3, 8 to 4 and 12 to 6. Level 0 restores the normal
    // costs for later tests.
    CrvApplyOverclock(2);
    EXPECT_EQ(CostOfRead(0x004210), 3);
    EXPECT_EQ(CostOfRead(0x000000), 4);
    EXPECT_EQ(CostOfRead(0x004016), 6);
    CrvApplyOverclock(0);
}

TEST_F(BusTest, WordWrapModes)
{
    Memory.WorkRAM[0xFFFF] = 0x12;
    Memory.WorkRAM[0x10000] = 0x34;
    Memory.WorkRAM[0x0000] = 0x56;
    Memory.WorkRAM[0x12FF] = 0x9A;
    Memory.WorkRAM[0x1200] = 0xBC;
    Memory.WorkRAM[0x1300] = 0xDE;
    Memory.WorkRAM[0x0FFF] = 0x01;
    Memory.WorkRAM[0x1000] = 0x02;
    struct Case {
        uint32_t address;
        CrvWrapMode wrap;
        uint16_t value;
    } cases[] = {
        {0x7EFFFF, WrapNone, 0x3412}, {0x7EFFFF, WrapBank, 0x5612}, {0x0012FF, WrapPage, 0xBC9A},
        {0x0012FF, WrapNone, 0xDE9A}, {0x000FFF, WrapBank, 0x0201},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CrvReadBusWord(c.address, c.wrap), c.value) << std::hex << c.address << " " << int(c.wrap);
        EXPECT_EQ(OpenBus, c.value & 0xFF);
    }
    // $FF:FFFF wraps to block 0, that is $00:0000.
    CrvMapRange(Memory, 0xFF, 0xFF, 0x0000, 0xFFFF, CrvHostEntry(Memory.ROM, 0), 1);
    Memory.ROM[0xFFFF] = 0xEE;
    // The low byte comes from ROM[0xFFFF], 0xEE, and the high byte from $00:0000, which is
    // WorkRAM[0], 0x56.
    EXPECT_EQ(CrvReadBusWord(0xFFFFFF, WrapNone), 0x56EE);
}

TEST_F(BusTest, WordCostsOneOrTwoCharges)
{
    CPU.Cycles = 0;
    CrvReadBusWord(0x000FFF, WrapBank);  // split at the block edge: two slow charges
    EXPECT_EQ(CPU.Cycles, 16);
    CPU.Cycles = 0;
    CrvReadBusWord(0x000100, WrapNone);
    // A word within one block also costs two slow byte charges, 16 cycles.
    EXPECT_EQ(CPU.Cycles, 16);
    CPU.Cycles = 0;
    CrvWriteBusWord(0xFFFF, 0x008000);  // ROM: dropped, still 2n
    // The dropped ROM write still costs 16 cycles, twice the 8 of a single byte write.
    EXPECT_EQ(CPU.Cycles, 16);
    EXPECT_EQ(Memory.ROM[0], 0);
    CPU.Cycles = 0;
    CrvWriteBusByte(0xFF, 0x008000);
    EXPECT_EQ(CPU.Cycles, 8);
}

// The handlers' in-place word accessors against the general ones: the same
// word, open-bus byte, memory, device writes and time, in plain memory and
// at every kind of edge, in handler blocks, battery RAM, ROM and unmapped
// space, with a due event and while DMA keeps the time.
TEST_F(BusTest, InPlaceWordsMatchTheGeneralPath)
{
    const uint32_t addresses[] = {0x000100, 0x0012FE, 0x0012FF, 0x000FFF, 0x001FFF, 0x7EFFFF,
                                  0x7F0FFE, 0x7FFFFF, 0x008000, 0x00FFFF, 0x408FFF, 0x306000,
                                  0x3060FF, 0x706001, 0x002118, 0x004202, 0x005000, 0xC0FFFE};
    const CrvWrapMode wraps[] = {WrapNone, WrapBank, WrapPage};
    struct Outcome {
        uint16_t value;
        uint8_t open_bus;
        int32_t cycles;
        uint8_t event;
        std::vector<std::pair<uint8_t, uint32_t>> dsp;
        std::vector<uint8_t> memory;
    };
    // Every byte of work RAM gets a position-dependent value, so a write landing at a wrong offset
    // changes the memory that is compared.
    std::vector<uint8_t> pattern(sizeof Memory.WorkRAM);
    for (size_t i = 0; i < pattern.size(); i++)
        pattern[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    // Each run restores the same work RAM, battery RAM, open bus, cycle count and event, so both
    // paths start alike. The event at 110 comes due part way through the word, after 100 cycles.
    auto run = [&](bool in_place, bool write, uint32_t a, CrvWrapMode wrap, CrvWriteOrder order, uint8_t dma) {
        Timings = CrvStandardTiming(false);
        CPU.InDMAorHDMA = dma;
        dspWrites.clear();
        std::memcpy(Memory.WorkRAM, pattern.data(), sizeof Memory.WorkRAM);
        std::memcpy(Memory.SRAM, pattern.data(), 0x2000);
        OpenBus = 0x5C;
        CPU.Cycles = 100;
        CPU.WhichEvent = HBlankStartEvent;
        CPU.NextEvent = 110;  // due inside the word
        Outcome o{};
        if (write) {
            if (in_place)
                CrvWriteBusWordInPlace(0xA55A, a, wrap, order);
            else
                CrvWriteBusWord(0xA55A, a, wrap, order);
        } else {
            o.value = in_place ? CrvReadBusWordInPlace(a, wrap) : CrvReadBusWord(a, wrap);
        }
        o.open_bus = OpenBus;
        o.cycles = CPU.Cycles;
        o.event = CPU.WhichEvent;
        o.dsp = dspWrites;
        // Memory is captured only for writes, so for reads both outcomes compare as empty.
        if (write) {
            o.memory.assign(Memory.WorkRAM, Memory.WorkRAM + sizeof Memory.WorkRAM);
            o.memory.insert(o.memory.end(), Memory.SRAM, Memory.SRAM + 0x2000);
        }
        return o;
    };
    for (uint32_t a : addresses)
        for (CrvWrapMode wrap : wraps)
            for (bool write : {false, true})
                for (CrvWriteOrder order : {WriteLowFirst, WriteHighFirst})
                    for (uint8_t dma : {0, 1}) {
                        // Reads have no write order, so the high-first pass would only repeat the
                        // low-first one.
                        if (!write && order == WriteHighFirst)
                            continue;
                        SCOPED_TRACE(testing::Message() << std::hex << a << " wrap " << int(wrap) << " write " << write
                                                        << " order " << int(order) << " dma " << int(dma));
                        const Outcome general = run(false, write, a, wrap, order, dma);
                        const Outcome in_place = run(true, write, a, wrap, order, dma);
                        EXPECT_EQ(in_place.value, general.value);
                        EXPECT_EQ(in_place.open_bus, general.open_bus);
                        EXPECT_EQ(in_place.cycles, general.cycles);
                        EXPECT_EQ(in_place.event, general.event);
                        EXPECT_EQ(in_place.dsp, general.dsp);
                        EXPECT_TRUE(in_place.memory == general.memory);
                    }
}

TEST_F(BusTest, SmallBatteryRAMMirrorsWithinItsMask)
{
    Memory.SRAM[0x7FF] = 0xAA;
    Memory.SRAM[0] = 0xBB;
    CPU.Cycles = 0;
    // With mask 0x7FF, the byte after $70:07FF lands at offset 0, so the word is 0xBBAA. It costs
    // two 8-cycle charges.
    EXPECT_EQ(CrvReadBusWord(0x7007FF), 0xBBAA);
    EXPECT_EQ(CPU.Cycles, 16);
    CrvWriteBusByte(0x42, 0x700800);  // mirrors to offset 0
    EXPECT_EQ(Memory.SRAM[0], 0x42);
    EXPECT_EQ(CPU.SRAMDirty, 1);
    EXPECT_EQ(CrvReadBusByte(0x710000), 0x42);  // bank $71 offset 0x8000 & 0x7FF = 0
    // With the 2 KB mask the block gives no host pointer. With mask 0x1FFF it does, and p plus the
    // in-block offset 0x1000 reaches the masked SRAM byte.
    EXPECT_EQ(CrvGetBlockHostPointer(0x700000), nullptr);

    Memory.SRAMMask = 0x1FFF;
    uint8_t *p = CrvGetBlockHostPointer(0x701000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p + 0x1000, &Memory.SRAM[CrvLowSRAMOffset(0x701000) & 0x1FFF]);
}

TEST_F(BusTest, BatteryRAMWithMaskZero)
{
    // With a mask of zero, writes are dropped, SRAMDirty stays clear, and every read returns
    // SRAM[0].
    Memory.SRAMMask = 0;
    Memory.SRAM[0] = 0x99;
    CPU.SRAMDirty = 0;
    CrvWriteBusByte(0x11, 0x700005);
    CrvWriteBusWord(0x2222, 0x700010);
    EXPECT_EQ(Memory.SRAM[5], 0);
    EXPECT_EQ(CPU.SRAMDirty, 0);
    EXPECT_EQ(CrvReadBusByte(0x701234), 0x99);
}

TEST_F(BusTest, HighROMBatteryOffsets)
{
    // Each high-ROM bank from $20 adds 0x2000, and $6000-$7FFF gives offsets 0 to 0x1FFF. Bank $30
    // is 0x10 banks on, so its offset is 0x10 × 0x2000 = 0x20000.
    EXPECT_EQ(CrvHighSRAMOffset(0x206000), 0x0u);
    EXPECT_EQ(CrvHighSRAMOffset(0x306000), 0x20000u);
    EXPECT_EQ(CrvHighSRAMOffset(0x216000), 0x2000u);
    EXPECT_EQ(CrvHighSRAMOffset(0x207FFF), 0x1FFFu);
    // As the two numbers show, the low-ROM offset is bank × 0x8000 plus (address & 0x7FFF), before
    // any mask: 0x70 × 0x8000 + 0x7FFF = 0x387FFF, and 0x71 × 0x8000 = 0x388000.
    EXPECT_EQ(CrvLowSRAMOffset(0x710000), 0x388000u);
    EXPECT_EQ(CrvLowSRAMOffset(0x707FFF), 0x387FFFu);
}

TEST_F(BusTest, UnmappedReadsOpenBus)
{
    OpenBus = 0x5D;
    // $00:6000 has no mapping (the DSP handler is only in bank $30), so both bytes read OpenBus
    // and OpenBus keeps its value.
    EXPECT_EQ(CrvReadBusByte(0x006000), 0x5D);
    EXPECT_EQ(CrvReadBusWord(0x006000), 0x5D5D);
    EXPECT_EQ(OpenBus, 0x5D);
}

TEST_F(BusTest, PPUPortsDuringDMA)
{
    CrvWriteBusByte(0x03, 0x002100);
    ASSERT_EQ(PPU.Brightness, 3);
    CPU.InDMAorHDMA = 1;
    OpenBus = 0x66;
    CPU.Cycles = 0;
    // During DMA a read of $2118 returns open bus.
    EXPECT_EQ(CrvReadBusByte(0x002118), 0x66);
    // Writes to $2100-$21FF are dropped, as a byte or as half of a word.
    CrvWriteBusByte(0x0F, 0x002100);
    CrvWriteBusWord(0x0F0F, 0x0020FF, WrapNone, WriteHighFirst);
    EXPECT_EQ(PPU.Brightness, 3);
    // The dropped PPU writes charge no cycles.
    EXPECT_EQ(CPU.Cycles, 0);
    CPU.InDMAorHDMA = 0;
    CrvWriteBusByte(0x0F, 0x002100);
    EXPECT_EQ(PPU.Brightness, 15);
}

TEST_F(BusTest, HandlerWordWriteOrder)
{
    // Low-first writes the low byte to the address and then the high byte to address+1. High-first
    // writes address+1 first, which the recorded order checks.
    CrvWriteBusWord(0xBBAA, 0x306000, WrapNone, WriteLowFirst);
    CrvWriteBusWord(0xDDCC, 0x306010, WrapNone, WriteHighFirst);
    ASSERT_EQ(dspWrites.size(), 4u);
    EXPECT_EQ(dspWrites[0], std::make_pair(uint8_t(0xAA), uint32_t(0x306000)));
    EXPECT_EQ(dspWrites[1], std::make_pair(uint8_t(0xBB), uint32_t(0x306001)));
    EXPECT_EQ(dspWrites[2], std::make_pair(uint8_t(0xDD), uint32_t(0x306011)));
    EXPECT_EQ(dspWrites[3], std::make_pair(uint8_t(0xCC), uint32_t(0x306010)));
    CPU.Cycles = 0;
    EXPECT_EQ(CrvReadBusWord(0x306042), 0x4342);
    EXPECT_EQ(CPU.Cycles, 16);
}

TEST_F(BusTest, EventsRunWhenDue)
{
    Timings = CrvStandardTiming(false);
    CPU.Cycles = 0;
    CPU.WhichEvent = HBlankStartEvent;
    CPU.NextEvent = 4;
    // The event is due at cycle 4 and runs within the 8-cycle read. It then arms HDMAStartEvent at
    // Timings.HDMAStart.
    CrvReadBusByte(0x000000);  // the due event arms the next one
    EXPECT_EQ(CPU.Cycles, 8);
    EXPECT_EQ(CPU.WhichEvent, HDMAStartEvent);
    EXPECT_EQ(CPU.NextEvent, Timings.HDMAStart);
}

TEST_F(BusTest, ProgramFetchBase)
{
    // The 24-bit address splits into bank $81 and PC $8123. Bank $81 maps ROM slice 1, so
    // FetchBase + $8123 is ROM + 0x8000 + 0x123. Its speed is FastROMSpeed.
    CrvSetProgramFetchBase(0x818123);
    EXPECT_EQ(Registers.PC.s.PCw, 0x8123);
    EXPECT_EQ(Registers.PC.s.PB, 0x81);
    EXPECT_EQ(Registers.PC.s.Zero, 0);
    EXPECT_EQ(ICPU.ShiftedPB, 0x810000u);
    EXPECT_EQ(CPU.MemSpeed, CPU.FastROMSpeed);
    EXPECT_EQ(CPU.MemSpeedx2, 2 * CPU.MemSpeed);
    ASSERT_NE(CPU.FetchBase, nullptr);
    EXPECT_EQ(CPU.FetchBase + 0x8123, Memory.ROM + 0x8000 + 0x0123);
    // An unmapped address gives a null fetch base.
    CrvSetProgramFetchBase(0x006000);
    EXPECT_EQ(CPU.FetchBase, nullptr);
}

}  // namespace
