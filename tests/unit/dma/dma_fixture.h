// Shared set-up of the DMA and HDMA tests: a small memory map with ROM in
// host blocks, work RAM, and battery RAM that has no host pointer (so bytes
// from it go through the bus), and idle CPU and PPU state.
#pragma once
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "bridge/core_settings.h"
#include "cpu/cpu_state.h"
#include "cpu/dma.h"
#include "cpu/timing.h"
#include "harness.h"
#include "row_fixture.h"
#include "memory/bus.h"
#include "memory/cart.h"
#include "memory/memmap.h"
#include "ppu/ppu_state.h"
#include "sa1/sa1.h"

namespace corvid::test {

class DMAFixture : public RowFixture {
protected:
    void SetUp() override
    {
        CrvClearBlockMaps(Memory);
        CrvMapSystemArea(Memory);
        // Low ROM at $00-$3F:8000, and bank $40 as one linear 64 KB of ROM.
        for (uint32_t bank = 0; bank < 0x40; bank++)
            CrvMapRange(Memory, bank, bank, 0x8000, 0xFFFF, CrvHostEntry(Memory.ROM + bank * 0x8000, 0x8000), 1);
        CrvMapRange(Memory, 0x40, 0x40, 0x0000, 0xFFFF, CrvHostEntry(Memory.ROM, 0), 1);
        // Battery RAM at $70:0000-$7FFF; a 2 KB mask gives it no host pointer.
        CrvMapRange(Memory, 0x70, 0x70, 0x0000, 0x7FFF, BlkLowSRAM, 0);
        Memory.SRAMMask = 0x7FF;
        CrvMapWorkRAM(Memory);
        CrvProtectROMFromWrites(Memory);

        std::memset(Memory.ROM, 0, 0x40000);
        std::memset(Memory.SRAM, 0, 0x10000);
        std::memset(Memory.WorkRAM, 0, sizeof Memory.WorkRAM);
        std::memset(Memory.VideoRAM, 0, sizeof Memory.VideoRAM);
        std::memset(Memory.RegisterFile, 0, kRegisterFileSize);
        for (int i = 0; i < 7; i++)
            std::memset(IPPU.TileCacheFlags[i], 1, kTileCacheTiles[i]);

        CPU = {};
        CPU.NextEvent = INT_MAX;
        CPU.ActiveChannel = -1;
        CPU.V_Counter = 0;
        Timings = {};
        Timings.DMACPUSync = 18;
        Timings.NMIDMADelay = 24;
        Timings.NMITriggerPos = kNoNMITrigger;
        OpenBus = 0;
        PPU = {};
        PPU.ScreenHeight = 224;
        PPU.ForcedBlanking = 1;
        PPU.VMA.Increment = 1;
        SA1.in_char_dma = 0;
        HDMAOAMResetFix = 0;
        CrvClearDMAChannels();
    }

    void TearDown() override
    {
        CoreSettings.SA1 = 0;
        CoreSettings.SDD1 = 0;
        CoreSettings.SPC7110 = 0;
    }

    // A plain A-to-B channel, stepping up.
    static DMAChannel &Channel(int c, uint8_t mode, uint8_t b_address, uint8_t bank, uint16_t address, uint16_t count)
    {
        DMAChannel &d = DMA[c];
        d = {};
        d.TransferMode = mode;
        d.BAddress = b_address;
        d.ABank = bank;
        d.AAddress = address;
        d.DMACount_Or_HDMAIndirectAddress = count;
        return d;
    }

    static void Fill(uint8_t *p, size_t n, uint8_t seed)
    {
        for (size_t i = 0; i < n; i++)
            p[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    }
};

}  // namespace corvid::test
