// General-purpose DMA: counts, runs, cycle costs, the work-RAM and VRAM
// paths, HDMA cutting a transfer short, the channel reset and the check of
// restored channels.
#include "dma_fixture.h"
#include "ppu/ppu_io.h"
#include "system/cartridge.h"

namespace corvid::test {
namespace {

using DMATest = DMAFixture;

TEST_F(DMATest, CountZeroMovesWholeBankAndCostsEightPerByte)
{
    // Bank $40 to the work-RAM port: 65536 bytes, wrapping within the bank.
    Fill(Memory.ROM, 0x10000, 3);
    Channel(0, 0, 0x80, 0x40, 0x1234, 0);
    PPU.WRAM = 0x10000;
    EXPECT_TRUE(CrvRunDMATransfer(0));
    EXPECT_EQ(CPU.Cycles, 8 + 8 * 65536);
    EXPECT_EQ(DMA[0].DMACount_Or_HDMAIndirectAddress, 0);
    EXPECT_EQ(DMA[0].AAddress, 0x1234);
    EXPECT_EQ(DMA[0].ABank, 0x40);
    EXPECT_EQ(PPU.WRAM, 0u);  // the 17-bit port address wrapped
    for (uint32_t i : {0u, 1u, 0xEDCBu, 0xEDCCu, 0xFFFFu})
        EXPECT_EQ(Memory.WorkRAM[0x10000 + i], Memory.ROM[(0x1234 + i) & 0xFFFF]) << i;
    EXPECT_EQ(Memory.RegisterFile[0x2180], Memory.ROM[0x1233]);
    EXPECT_EQ(CPU.InDMA | CPU.InDMAorHDMA | CPU.InWRAMDMAorHDMA, 0);
    EXPECT_EQ(CPU.ActiveChannel, -1);
}

TEST_F(DMATest, RunsSplitAtBlockEdgesAndWrapWithinTheBank)
{
    // Bank $00: $FFF0-$FFFF is the last ROM block, $0000 is work RAM.
    Fill(Memory.ROM + 0x7FF0, 16, 0x40);
    Fill(Memory.WorkRAM, 16, 0x90);
    Channel(1, 0, 0x80, 0x00, 0xFFF0, 0x20);
    PPU.WRAM = 0x8000;
    EXPECT_TRUE(CrvRunDMATransfer(1));
    EXPECT_EQ(0, std::memcmp(Memory.WorkRAM + 0x8000, Memory.ROM + 0x7FF0, 16));
    // The second run reads work RAM at $00:0000; the in-work-RAM flag then
    // keeps the port from storing or stepping.
    EXPECT_EQ(Memory.WorkRAM[0x8010], 0);
    EXPECT_EQ(PPU.WRAM, 0x8010u);
    EXPECT_EQ(DMA[1].AAddress, 0x0010);
    EXPECT_EQ(DMA[1].ABank, 0x00);

    // The same split in bank $40, whose blocks are all ROM.
    Fill(Memory.ROM, 0x10000, 9);
    Channel(1, 0, 0x80, 0x40, 0xFFF0, 0x20);
    PPU.WRAM = 0x100;
    EXPECT_TRUE(CrvRunDMATransfer(1));
    EXPECT_EQ(0, std::memcmp(Memory.WorkRAM + 0x100, Memory.ROM + 0xFFF0, 16));
    EXPECT_EQ(0, std::memcmp(Memory.WorkRAM + 0x110, Memory.ROM, 16));
}

TEST_F(DMATest, StepDownAndFixedAddress)
{
    Fill(Memory.ROM, 0x10000, 1);
    DMAChannel &d = Channel(2, 0, 0x80, 0x40, 0x1003, 6);
    d.AAddressDecrement = 1;
    EXPECT_TRUE(CrvRunDMATransfer(2));
    const uint8_t down[6] = {Memory.ROM[0x1003], Memory.ROM[0x1002], Memory.ROM[0x1001],
                             Memory.ROM[0x1000], Memory.ROM[0x0FFF], Memory.ROM[0x0FFE]};
    EXPECT_EQ(0, std::memcmp(Memory.WorkRAM, down, 6));
    EXPECT_EQ(d.AAddress, 0x0FFD);

    DMAChannel &f = Channel(2, 0, 0x80, 0x40, 0x2000, 3);
    f.AAddressFixed = 1;
    f.AAddressDecrement = 1;
    PPU.WRAM = 0x20;
    EXPECT_TRUE(CrvRunDMATransfer(2));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(Memory.WorkRAM[0x20 + i], Memory.ROM[0x2000]);
    EXPECT_EQ(f.AAddress, 0x2000);
}

TEST_F(DMATest, WorkRAMToItsOwnPortStoresNothing)
{
    Fill(Memory.WorkRAM, sizeof Memory.WorkRAM, 5);
    uint8_t before[0x100];
    std::memcpy(before, Memory.WorkRAM + 0x300, sizeof before);
    Channel(3, 0, 0x80, 0x7E, 0x0300, 0x40);
    PPU.WRAM = 0x320;
    CPU.NMIPending = 1;
    Timings.NMITriggerPos = 12;
    EXPECT_TRUE(CrvRunDMATransfer(3));
    EXPECT_EQ(0, std::memcmp(Memory.WorkRAM + 0x300, before, sizeof before));
    EXPECT_EQ(PPU.WRAM, 0x320u);
    EXPECT_EQ(DMA[3].DMACount_Or_HDMAIndirectAddress, 0);
    EXPECT_EQ(DMA[3].AAddress, 0x0340);
    EXPECT_EQ(CPU.Cycles, 8 + 8 * 0x40);
    EXPECT_EQ(Timings.NMITriggerPos, 12);  // no NMI delay on this path
    EXPECT_EQ(Memory.RegisterFile[0x2180], 0);
}

TEST_F(DMATest, LatchedNMIIsDelayedAfterATransfer)
{
    Channel(0, 0, 0x80, 0x40, 0, 4);
    CPU.NMIPending = 1;
    Timings.NMITriggerPos = 12;
    CPU.Cycles = 100;
    EXPECT_TRUE(CrvRunDMATransfer(0));
    EXPECT_EQ(Timings.NMITriggerPos, 100 + 8 + 32 + 24);

    // Nothing latched: the position stays unset.
    Timings.NMITriggerPos = kNoNMITrigger;
    Channel(0, 0, 0x80, 0x40, 0, 4);
    EXPECT_TRUE(CrvRunDMATransfer(0));
    EXPECT_EQ(Timings.NMITriggerPos, kNoNMITrigger);
}

TEST_F(DMATest, VRAMWordModeWritesLowHighLowAndRestartsPerTransfer)
{
    Memory.ROM[0x10] = 0xA1;
    Memory.ROM[0x11] = 0xB2;
    Memory.ROM[0x12] = 0xC3;
    Memory.ROM[0x13] = 0xD4;
    PPU.VMA.High = 1;  // step after $2119
    PPU.VMA.Address = 0x0100;
    Channel(0, 1, 0x18, 0x40, 0x10, 3);
    EXPECT_TRUE(CrvRunDMATransfer(0));
    EXPECT_EQ(Memory.VideoRAM[0x200], 0xA1);
    EXPECT_EQ(Memory.VideoRAM[0x201], 0xB2);
    EXPECT_EQ(Memory.VideoRAM[0x202], 0xC3);
    EXPECT_EQ(Memory.VideoRAM[0x203], 0x00);
    EXPECT_EQ(PPU.VMA.Address, 0x0101);
    EXPECT_EQ(OpenBus, 0xB2);  // the last byte sent to $2119
    EXPECT_EQ(Memory.RegisterFile[0x2118], 0xC3);
    EXPECT_EQ(Memory.RegisterFile[0x2119], 0xB2);
    EXPECT_EQ(IPPU.TileCacheFlags[0][0x202 >> 4], 0);

    // The next transfer starts at $2118 again.
    Channel(0, 1, 0x18, 0x40, 0x13, 1);
    EXPECT_TRUE(CrvRunDMATransfer(0));
    EXPECT_EQ(Memory.VideoRAM[0x202], 0xD4);
    EXPECT_EQ(Memory.VideoRAM[0x203], 0x00);
}

TEST_F(DMATest, VRAMGuardDropsBytesButStepsTheAddress)
{
    Fill(Memory.ROM, 0x100, 0x11);
    PPU.ForcedBlanking = 0;
    CPU.V_Counter = 100;
    PPU.VMA.High = 1;
    PPU.VMA.Increment = 32;
    PPU.VMA.Address = 0x0400;
    Channel(0, 1, 0x18, 0x40, 0, 8);
    EXPECT_TRUE(CrvRunDMATransfer(0));
    for (int i = 0; i < 0x100; i++)
        ASSERT_EQ(Memory.VideoRAM[0x800 + i], 0) << i;
    EXPECT_EQ(PPU.VMA.Address, 0x0400 + 4 * 32);
    EXPECT_EQ(IPPU.TileCacheFlags[0][0x800 >> 4], 1);

    // In V-blank, or with the guard off, the same bytes land.
    for (int guard_off = 0; guard_off < 2; guard_off++) {
        std::memset(Memory.VideoRAM, 0, sizeof Memory.VideoRAM);
        CoreSettings.BlockInvalidVRAMAccess = guard_off ? 0 : 1;
        CPU.V_Counter = guard_off ? 100 : 225;
        PPU.VMA.Address = 0x0400;
        Channel(0, 1, 0x18, 0x40, 0, 8);
        EXPECT_TRUE(CrvRunDMATransfer(0));
        EXPECT_EQ(0, std::memcmp(Memory.VideoRAM + 0x800, Memory.ROM, 2));
        EXPECT_EQ(0, std::memcmp(Memory.VideoRAM + 0x800 + 64, Memory.ROM + 2, 2));
    }
    CoreSettings.BlockInvalidVRAMAccess = 1;
}

TEST_F(DMATest, HDMAOnTheRunningChannelCutsTheTransferShort)
{
    Fill(Memory.ROM, 0x100, 0x21);
    Channel(4, 0, 0x80, 0x40, 0x0010, 0x20);
    CPU.HDMARanInDMA = 0x10;  // as if HDMA took channel 4 during the first byte
    CPU.NMIPending = 1;
    Timings.NMITriggerPos = 12;
    EXPECT_FALSE(CrvRunDMATransfer(4));
    EXPECT_EQ(DMA[4].DMACount_Or_HDMAIndirectAddress, 0x1F);
    EXPECT_EQ(DMA[4].AAddress, 0x0011);
    EXPECT_EQ(PPU.WRAM, 1u);
    EXPECT_EQ(CPU.Cycles, 16);
    EXPECT_EQ(Timings.NMITriggerPos, 12);
    EXPECT_EQ(CPU.InDMA | CPU.InDMAorHDMA | CPU.InWRAMDMAorHDMA, 0);
    EXPECT_EQ(CPU.HDMARanInDMA, 0x10);  // for the channels after it; the $420B write clears it
    EXPECT_EQ(CPU.ActiveChannel, -1);

    // HDMA on another channel: the transfer goes on.
    Channel(4, 0, 0x80, 0x40, 0x0010, 0x20);
    CPU.HDMARanInDMA = 0x01;
    EXPECT_TRUE(CrvRunDMATransfer(4));
    EXPECT_EQ(DMA[4].DMACount_Or_HDMAIndirectAddress, 0);

    // The work-RAM-to-port path stops the same way.
    Channel(5, 0, 0x80, 0x7F, 0x0000, 0x20);
    CPU.HDMARanInDMA = 0x20;
    EXPECT_FALSE(CrvRunDMATransfer(5));
    EXPECT_EQ(DMA[5].DMACount_Or_HDMAIndirectAddress, 0x1F);
    EXPECT_EQ(DMA[5].AAddress, 0x0001);
}

TEST_F(DMATest, ClearedChannelsHoldPowerOnValues)
{
    HDMASourcePointers[3] = Memory.ROM;
    HDMASourcePointers[7] = Memory.WorkRAM;
    DMA[2] = {};
    CrvClearDMAChannels();
    for (int c = 0; c < 8; c++) {
        const DMAChannel &d = DMA[c];
        uint8_t r0 =
            static_cast<uint8_t>(d.ReverseTransfer << 7 | d.HDMAIndirectAddressing << 6 | d.UnusedBit43x0 << 5 |
                                 d.AAddressDecrement << 4 | d.AAddressFixed << 3 | d.TransferMode);
        uint8_t ra = d.Repeat ? d.LineCount : static_cast<uint8_t>(d.LineCount ^ 0x80);
        EXPECT_EQ(r0, 0xFF);
        EXPECT_EQ(ra, 0xFF);
        EXPECT_EQ(d.BAddress, 0xFF);
        EXPECT_EQ(d.ABank, 0xFF);
        EXPECT_EQ(d.IndirectBank, 0xFF);
        EXPECT_EQ(d.UnknownByte, 0xFF);
        EXPECT_EQ(d.AAddress, 0xFFFF);
        EXPECT_EQ(d.DMACount_Or_HDMAIndirectAddress, 0xFFFF);
        EXPECT_EQ(d.Address, 0xFFFF);
        EXPECT_EQ(d.DoTransfer, 0);
        EXPECT_EQ(HDMASourcePointers[c], nullptr);
    }
}

TEST_F(DMATest, TransferModesSpreadBytesOverTheirRegisters)
{
    // Four bytes to $2126-$2129 (the window edges): which byte each register
    // keeps shows the mode's pattern.
    struct Case {
        uint8_t mode;
        uint8_t edges[4];  // Window1Left, Window1Right, Window2Left, Window2Right
    } cases[] = {
        {0, {0xD4, 0, 0, 0}},          {1, {0xC3, 0xD4, 0, 0}}, {2, {0xD4, 0, 0, 0}}, {3, {0xB2, 0xD4, 0, 0}},
        {4, {0xA1, 0xB2, 0xC3, 0xD4}}, {5, {0xC3, 0xD4, 0, 0}}, {6, {0xD4, 0, 0, 0}}, {7, {0xB2, 0xD4, 0, 0}},
    };
    const uint8_t bytes[4] = {0xA1, 0xB2, 0xC3, 0xD4};
    for (const Case &c : cases) {
        std::memcpy(Memory.ROM + 0x300, bytes, 4);
        PPU.Window1Left = PPU.Window1Right = PPU.Window2Left = PPU.Window2Right = 0;
        std::memset(Memory.RegisterFile + 0x2126, 0, 4);
        // From a host block (A) and from battery RAM through the bus (B).
        for (int through_bus = 0; through_bus < 2; through_bus++) {
            if (through_bus) {
                std::memcpy(Memory.SRAM + 0x300, bytes, 4);
                PPU.Window1Left = PPU.Window1Right = PPU.Window2Left = PPU.Window2Right = 0;
                std::memset(Memory.RegisterFile + 0x2126, 0, 4);
                Channel(0, c.mode, 0x26, 0x70, 0x0300, 4);
            } else {
                Channel(0, c.mode, 0x26, 0x40, 0x0300, 4);
            }
            EXPECT_TRUE(CrvRunDMATransfer(0));
            const uint8_t got[4] = {PPU.Window1Left, PPU.Window1Right, PPU.Window2Left, PPU.Window2Right};
            EXPECT_EQ(0, std::memcmp(got, c.edges, 4)) << "mode " << int(c.mode) << " bus " << through_bus;
        }
    }
}

TEST_F(DMATest, BToAFromTheWorkRAMPort)
{
    // Into low work RAM (bank $00 below $2000) or banks $7E/$7F: the port
    // reads give open bus and its address stays.
    for (uint32_t target : {0x000100u, 0x7E0100u, 0x7F1000u}) {
        const uint8_t data[4] = {1, 2, 3, 4};
        std::memcpy(Memory.WorkRAM + 0x5000, data, 4);
        PPU.WRAM = 0x5000;
        OpenBus = 0x77;
        DMAChannel &d = Channel(0, 0, 0x80, static_cast<uint8_t>(target >> 16), static_cast<uint16_t>(target), 4);
        d.ReverseTransfer = 1;
        EXPECT_TRUE(CrvRunDMATransfer(0));
        uint32_t at = (target >> 16) == 0x7F ? 0x10000 + (target & 0xFFFF) : (target & 0xFFFF);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(Memory.WorkRAM[at + i], 0x77) << std::hex << target;
        EXPECT_EQ(PPU.WRAM, 0x5000u);
    }

    // Into battery RAM the port reads work RAM and steps.
    PPU.WRAM = 0x5000;
    DMAChannel &d = Channel(0, 0, 0x80, 0x70, 0x0000, 4);
    d.ReverseTransfer = 1;
    EXPECT_TRUE(CrvRunDMATransfer(0));
    EXPECT_EQ(0, std::memcmp(Memory.SRAM, Memory.WorkRAM + 0x5000, 4));
    EXPECT_EQ(Memory.SRAM[0], 1);
    EXPECT_EQ(PPU.WRAM, 0x5004u);
}

TEST_F(DMATest, RestoredChannelCheck)
{
    CrvClearDMAChannels();
    const char *reason = "untouched";
    EXPECT_TRUE(CrvCheckDMAState(DMA, &reason));
    EXPECT_EQ(reason, nullptr);
    // A mode past 7 would index past the pattern and unit tables.
    DMA[5].TransferMode = 8;
    EXPECT_FALSE(CrvCheckDMAState(DMA, &reason));
    EXPECT_STREQ(reason, "TransferMode");
    EXPECT_FALSE(CrvCheckDMAState(DMA, nullptr));
}

TEST_F(DMATest, ClearedChannelsReadBackAsAllOnes)
{
    CrvClearDMAChannels();
    for (uint16_t c = 0; c < 8; c++) {
        EXPECT_EQ(CrvReadCPURegister(static_cast<uint16_t>(0x4300 + 16 * c)), 0xFF) << c;
        EXPECT_EQ(CrvReadCPURegister(static_cast<uint16_t>(0x430A + 16 * c)), 0xFF) << c;
    }
}

TEST_F(DMATest, StartRegisterChargesTheSyncOnceForAllChannels)
{
    Channel(0, 0, 0x80, 0x40, 0x0000, 4);
    Channel(3, 0, 0x80, 0x40, 0x0100, 2);
    CrvWriteCPURegister(0x09, 0x420B);
    EXPECT_EQ(CPU.Cycles, 18 + (8 + 4 * 8) + (8 + 2 * 8));
    EXPECT_EQ(DMA[0].DMACount_Or_HDMAIndirectAddress, 0);
    EXPECT_EQ(DMA[3].DMACount_Or_HDMAIndirectAddress, 0);
    EXPECT_EQ(PPU.WRAM, 6u);

    // A transfer's own A-bus writes cannot start DMA or change HDMA: B-to-A
    // from the work-RAM port into $00:420B-$420C.
    Memory.WorkRAM[6] = 0x01;
    Memory.WorkRAM[7] = 0xFF;
    Channel(0, 0, 0x80, 0x00, 0x420B, 2).ReverseTransfer = 1;
    CPU.Cycles = 0;
    PPU.HDMA = 0;
    EXPECT_TRUE(CrvRunDMATransfer(0));
    EXPECT_EQ(CPU.Cycles, 8 + 2 * 8);
    EXPECT_EQ(PPU.HDMA, 0);
    EXPECT_EQ(PPU.WRAM, 8u);
}

TEST_F(DMATest, CartridgeSetUpDropsCachedHDMAPointers)
{
    for (int c = 0; c < 8; c++)
        HDMASourcePointers[c] = Memory.ROM + c;
    std::memset(Memory.ROM, 0, 0x8000);
    Memory.ImageSize = 0x8000;
    Memory.IsLowROM = 1;
    Memory.IsHighROM = 0;
    CrvSetUpLoadedROM(Memory);
    for (int c = 0; c < 8; c++)
        EXPECT_EQ(HDMASourcePointers[c], nullptr) << c;
}

}  // namespace
}  // namespace corvid::test
