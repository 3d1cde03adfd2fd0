// DMA and HDMA with the line scheduler and the resets: HDMA that falls due
// in the middle of a transfer, the heaviest HDMA lines a restored state may
// ask for, and the cached HDMA pointers after a reset.
#include "cpu/cpu_io.h"
#include "dma_fixture.h"
#include "system/system.h"

namespace corvid::test {
namespace {

class DMAIntegrationTest : public DMAFixture {
protected:
    void SetUp() override
    {
        DMAFixture::SetUp();
        Timings = CrvStandardTiming(false);
        // Line 10, just before the HDMA position of the line.
        CPU.V_Counter = 10;
        CPU.Cycles = 1000;
        CPU.WhichEvent = HDMAStartEvent;
        CPU.NextEvent = Timings.HDMAStart;
    }

    // Channel c also runs HDMA this frame, from a direct table in its bank
    // ($40), to its B-bus register.
    static void ArmHDMA(int c)
    {
        DMAChannel &h = DMA[c];
        h.Address = 0x0101;
        h.LineCount = 5;
        h.Repeat = 1;
        h.DoTransfer = 1;
        Memory.ROM[0x0101] = 0x99;
        PPU.HDMA = static_cast<uint8_t>(1u << c);
    }
};

TEST_F(DMAIntegrationTest, HDMAOnTheSameChannelCutsARunningDMA)
{
    // The DMA starts at 1000 + 8; its 13th byte reaches 1112 >= 1106, where
    // HDMA runs on the same channel and takes it over.
    Fill(Memory.ROM + 0x2000, 0x100, 0x31);
    Channel(2, 0, 0x80, 0x40, 0x2000, 0x100);
    ArmHDMA(2);
    EXPECT_FALSE(CrvRunDMATransfer(2));
    EXPECT_EQ(DMA[2].DMACount_Or_HDMAIndirectAddress, 0x100 - 13);
    EXPECT_EQ(DMA[2].AAddress, 0x2000 + 13);
    EXPECT_EQ(0, std::memcmp(Memory.WorkRAM, Memory.ROM + 0x2000, 13));
    EXPECT_EQ(Memory.WorkRAM[13], 0x99);  // the HDMA unit, through the same port
    EXPECT_EQ(PPU.WRAM, 14u);
    EXPECT_EQ(CPU.Cycles, 1000 + 8 + 13 * 8 + 18 + 8 + 8);
    EXPECT_EQ(CPU.WhichEvent, LineEndEvent);
    EXPECT_EQ(CPU.InDMA | CPU.InDMAorHDMA, 0);
    EXPECT_EQ(CPU.HDMARanInDMA, 0x04);
    EXPECT_EQ(CPU.ActiveChannel, -1);
}

TEST_F(DMAIntegrationTest, HDMAOnAnotherChannelLetsTheDMAFinish)
{
    Fill(Memory.ROM + 0x2000, 0x20, 0x31);
    DMA[5] = {};
    DMA[5].BAddress = 0x26;
    DMA[5].ABank = 0x40;
    ArmHDMA(5);
    Channel(2, 0, 0x80, 0x40, 0x2000, 0x20);
    EXPECT_TRUE(CrvRunDMATransfer(2));
    EXPECT_EQ(DMA[2].DMACount_Or_HDMAIndirectAddress, 0);
    EXPECT_EQ(0, std::memcmp(Memory.WorkRAM, Memory.ROM + 0x2000, 0x20));
    EXPECT_EQ(PPU.Window1Left, 0x99);
    EXPECT_EQ(CPU.Cycles, 1000 + 8 + 32 * 8 + 18 + 8 + 8);
    EXPECT_EQ(PPU.HDMA, 0x20);
}

// $420B writes while channel 1 also runs HDMA (to the work-RAM port, as its
// DMA does). A DMA on channel 1 ends as soon as channel 1's HDMA runs: at
// the frame's set-up, or on a line of its table, one where it only counts
// down included; one waiting behind channel 0 then never starts. A DMA on
// another channel only pauses for the HDMA.
TEST_F(DMAIntegrationTest, HDMAOnTheChannelEndsItsDMA)
{
    struct Row {
        const char *what;
        int line;
        int32_t cycles;
        uint8_t event;   // the next line event at that position
        uint8_t start;   // the $420B value
        uint8_t table;   // every byte of channel 1's table (0: it ends at once)
        bool tableOn;    // channel 1's table runs in this frame (else it ended)
        bool transfers;  // channel 1 moves its unit on this line
        uint16_t count0, count1;
        int moved1;   // channel 1's DMA bytes
        int endLine;  // where the write returns
        bool after;   // ... past that line's HDMA position
    } rows[] = {
        // 18 bytes to the line end, 2 more to the set-up at cycle 20 of line 0.
        {"before the set-up", 261, 1200, LineEndEvent, 0x02, 0x01, false, false, 0, 0x1000, 20, 0, false},
        {"before the set-up, empty table", 261, 1200, LineEndEvent, 0x02, 0x00, false, false, 0, 0x1000, 20, 0, false},
        // The 10th byte reaches cycle 1106.
        {"line with a transfer", 10, 1000, HDMAStartEvent, 0x02, 0x01, true, true, 0, 0x1000, 10, 10, true},
        {"line that counts down", 10, 1000, HDMAStartEvent, 0x02, 0x01, true, false, 0, 0x1000, 10, 10, true},
        {"after the table ended", 200, 1200, LineEndEvent, 0x02, 0x01, false, false, 0, 0, -1, 0, false},
        {"waiting behind channel 0", 10, 1000, HDMAStartEvent, 0x03, 0x01, true, true, 0x20, 0x1000, 0, 10, true},
        // Channel 0's 4 bytes end at 1058; channel 1 starts, 5 bytes to 1106.
        {"after channel 0", 10, 1000, HDMAStartEvent, 0x03, 0x01, true, true, 4, 0x1000, 5, 10, true},
        {"another channel", 10, 1000, HDMAStartEvent, 0x01, 0x01, true, true, 0x20, 0x1000, 0, 10, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        Fill(Memory.ROM + 0x2000, 0x100, 0x31);
        std::memset(Memory.ROM + 0x0100, r.table, 0x100);
        Channel(0, 0, 0x80, 0x40, 0x2000, r.count0);
        DMAChannel &h = Channel(1, 0, 0x80, 0x40, 0x0100, r.count1);
        h.Address = 0x0101;
        h.LineCount = 5;
        h.Repeat = 1;
        h.DoTransfer = r.transfers;
        Memory.RegisterFile[0x420C] = 0x02;
        PPU.HDMA = r.tableOn ? 0x02 : 0;
        PPU.HDMAEnded = r.tableOn ? 0 : 0x02;
        CPU.V_Counter = r.line;
        CPU.Cycles = r.cycles;
        CPU.WhichEvent = r.event;
        CPU.NextEvent = r.event == LineEndEvent ? Timings.H_Max : Timings.HDMAStart;

        CrvWriteCPURegister(r.start, 0x420B);
        const int moved1 = (r.count1 ? r.count1 : 0x10000) - DMA[1].DMACount_Or_HDMAIndirectAddress;
        if (r.moved1 >= 0) {
            EXPECT_EQ(moved1, r.moved1);
        } else {
            EXPECT_GT(moved1, 0);
            EXPECT_LT(moved1, 0x10000);
        }
        if (r.start & 1) {
            EXPECT_EQ(DMA[0].DMACount_Or_HDMAIndirectAddress, 0) << "channel 0 finishes";
        }
        EXPECT_EQ(CPU.V_Counter, r.endLine);
        EXPECT_EQ(CPU.Cycles > Timings.HDMAStart, r.after) << CPU.Cycles;
        EXPECT_EQ(CPU.HDMARanInDMA, 0);
        EXPECT_EQ(CPU.InDMA | CPU.InDMAorHDMA, 0);
    }
}

TEST_F(DMAIntegrationTest, HeaviestAcceptedHDMALinesStillEndTheFrame)
{
    // The largest sync cost that the restored-state check lets through.
    int32_t sync = -1;
    for (int32_t v = 0; v <= 100000; v += v < 1000 ? 1 : 1000) {
        CPUState cpu{};
        cpu.Cycles = 600;
        cpu.WhichEvent = HBlankStartEvent;
        cpu.NextEvent = 1096;
        TimingState t = CrvStandardTiming(false);
        t.DMACPUSync = v;
        if (CrvCheckSchedulerState(cpu, t, nullptr))
            sync = v;
    }
    ASSERT_GE(sync, 20);
    // All eight channels move a four-byte unit on every visible line.
    for (int c = 0; c < 8; c++) {
        DMAChannel &d = DMA[c];
        d = {};
        d.TransferMode = 4;
        d.BAddress = 0x80;
        d.ABank = 0x40;
        d.AAddress = static_cast<uint16_t>(0x1000 * c);
        for (int entry = 0; entry < 2; entry++)
            Memory.ROM[0x1000 * c + entry * (1 + 127 * 4)] = 0xFF;
    }
    Memory.RegisterFile[0x420C] = 0xFF;
    Timings.DMACPUSync = sync;
    CPU.V_Counter = 0;
    CPU.Cycles = 0;
    CPU.WhichEvent = HDMAInitEvent;
    CPU.NextEvent = Timings.HDMAInit;
    for (int line = 0; line < 2 * 262 && !(CPU.Flags & CPUFlagFrameEnd); line++)
        CrvAddCycles(Timings.H_Max);
    EXPECT_TRUE(CPU.Flags & CPUFlagFrameEnd);
    EXPECT_EQ(CPU.V_Counter, PPU.ScreenHeight + 1);
    EXPECT_LT(CPU.Cycles, Timings.H_Max);
}

TEST_F(DMAIntegrationTest, ResetsDropCachedHDMAPointers)
{
    std::vector<uint8_t> image(0x8000, 0);
    image[0x7FFC] = 0x00;  // reset vector $8000
    image[0x7FFD] = 0x80;
    ASSERT_TRUE(host->loadROMImage(image));
    for (void (*reset)() : {&CrvSoftReset, &CrvHardReset}) {
        for (int c = 0; c < 8; c++)
            HDMASourcePointers[c] = Memory.ROM + c;
        reset();
        for (int c = 0; c < 8; c++)
            EXPECT_EQ(HDMASourcePointers[c], nullptr) << c;
    }
}

}  // namespace
}  // namespace corvid::test
