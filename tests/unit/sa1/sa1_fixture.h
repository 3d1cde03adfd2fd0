// An SA-1 cartridge set up by hand: an 8 MB image whose every megabyte
// starts with its number, 128 KB of BW-RAM, the SA-1 maps built and both
// processors reset. Code for the SA-1 goes into writable ROM at $00:8000.
// Table rows start afresh with NextRow.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <initializer_list>

#include "bridge/core_settings.h"
#include "cpu/cpu_state.h"
#include "cpu/cpu_tables.h"
#include "cpu/timing.h"
#include "harness.h"
#include "row_fixture.h"
#include "memory/map_builders.h"
#include "sa1/sa1.h"
#include "sa1/sa1_internal.h"

namespace corvid::test {

class SA1Fixture : public RowFixture {
protected:
    uint8_t *rf = nullptr;

    static constexpr uint32_t kImageSize = 0x800000;

    void SetUp() override
    {
        CoreSettings.SA1 = 1;
        Memory.MultiCart = {};
        Memory.ImageSize = kImageSize;
        Memory.SRAMMask = 0x1FFFF;
        std::memset(Memory.ROM, 0, 0x200000);  // where tests put code and data
        for (uint32_t mb = 0; mb < 8; mb++)
            Memory.ROM[mb * 0x100000] = static_cast<uint8_t>(0xA0 + mb);
        std::memset(Memory.SRAM, 0, 0x40000);
        std::memset(Memory.RegisterFile, 0, kRegisterFileSize);
        Timings = CrvStandardTiming(false);
        CPU.Cycles = 0;
        CPU.NextEvent = INT_MAX;
        CPU.IRQExternal = 0;
        CrvClearBlockMaps(Memory);
        Map_SA1LoROMMap(Memory);
        CrvResetSA1State();
        rf = Memory.RegisterFile;
    }

    void TearDown() override { CoreSettings.SA1 = 0; }

    // ROM offset that a map sends a 24-bit address to; -1 for no ROM byte.
    static int64_t ROMOffset(const BlockEntry *map, uint32_t address)
    {
        const BlockEntry e = map[CrvBlockOf(address)];
        if (e < BlkFirstHostPointer)
            return -1;
        return (CrvEntryPointer(e) + (address & 0xFFFF)) - Memory.ROM;
    }

    // Code at $00:8000 + `at` (ROM offset `at`), the SA-1 released onto it.
    void Code(uint32_t at, std::initializer_list<uint8_t> bytes)
    {
        std::copy(bytes.begin(), bytes.end(), Memory.ROM + at);
        rf[0x2203] = static_cast<uint8_t>(0x8000 + at);
        rf[0x2204] = static_cast<uint8_t>((0x8000 + at) >> 8);
        rf[0x2200] = 0x20;
        CrvWriteSA1Register(0x00, 0x2200);
    }

    // Native mode with the given P (M and X bits), I clear unless asked.
    void Native(uint8_t p)
    {
        SA1Registers.P.W = p;
        CrvUnpackedStatus(p, SA1.CarryFlag, SA1.ZeroFlag, SA1.NegativeFlag, SA1.OverflowFlag);
        CrvSelectSA1Tables();
    }

    // Runs one SA-1 step with room for a single instruction; returns the
    // SA-1 cycles it took.
    int32_t Step()
    {
        SA1.Cycles = 0;
        SA1.PrevCycles = 0;
        CPU.Cycles = 1;
        CrvRunSA1();
        return SA1.Cycles;
    }
};

}  // namespace corvid::test
