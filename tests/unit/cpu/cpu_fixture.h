// A machine for instruction tests: work RAM and a ROM block mapped, the
// registers set by hand, and single instructions run the way the frame loop
// fetches and dispatches them.
#pragma once
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <initializer_list>

#include "cpu/cpu_status.h"
#include "cpu/cpu_tables.h"
#include "cpu/timing.h"
#include "harness.h"
#include "row_fixture.h"
#include "memory/bus.h"

namespace corvid::test {

class CPUFixture : public RowFixture {
protected:
    void SetUp() override
    {
        CrvClearBlockMaps(Memory);
        CrvMapSystemArea(Memory);
        CrvMapWorkRAM(Memory);
        // Banks $C0-$FF as 64 KB ROM banks (fast ROM speed applies there).
        for (uint32_t bank = 0xC0; bank <= 0xFF; bank++)
            CrvMapRange(Memory, bank, bank, 0x0000, 0xFFFF, CrvHostEntry(Memory.ROM + (bank - 0xC0) * 0x10000, 0), 1);
        // Banks $00-$3F, $8000-$FFFF: writable scratch memory, so that stack
        // and pointer wraps at $00:FFFF can be watched.
        for (uint32_t bank = 0x00; bank < 0x40; bank++)
            CrvMapRange(Memory, bank, bank, 0x8000, 0xFFFF, CrvHostEntry(Memory.ROM + 0x400000 + bank * 0x8000, 0x8000),
                        0);
        CrvProtectROMFromWrites(Memory);
        std::memset(Memory.WorkRAM, 0, sizeof Memory.WorkRAM);
        // Tests place code and data only in bank $C0 and in bank $00's scratch.
        std::memset(Memory.ROM, 0, 0x10000);
        std::memset(Memory.ROM + 0x400000, 0, 0x8000);
        CPU.Cycles = 0;
        CPU.NextEvent = INT_MAX;
        CPU.InDMAorHDMA = 0;
        CPU.FastROMSpeed = CoreSettings.SlowAccessCycles;
        CPU.WaitingForInterrupt = 0;
        CPU.Flags = 0;
        Timings.IRQFlagChanging = 0;
        OpenBus = 0;
        Registers = {};
        SetP(0x34, true);
        Registers.S.W = 0x01FF;
        SetDB(0x00);
    }

    // P (low byte) and E; unpacks the flags and selects the table pair.
    void SetP(uint8_t p, bool e)
    {
        Registers.P.W = static_cast<uint16_t>(p | (e ? FlagEmulation : 0));
        CrvUnpackStatus();
        CrvSelectOpcodeTables();
    }

    void SetDB(uint8_t db)
    {
        Registers.DB = db;
        ICPU.ShiftedDB = static_cast<uint32_t>(db) << 16;
    }

    // Gives the 4 KB block holding `a` its own zeroed memory, read and
    // write, so that it no longer mirrors another block.
    void MapScratchBlock(uint32_t a)
    {
        uint8_t *scratch = Memory.ROM + 0x600000;
        std::memset(scratch, 0, 0x1000);
        const BlockEntry e = CrvHostEntry(scratch, a & 0xF000);
        Memory.ReadBlockMap[CrvBlockOf(a)] = e;
        Memory.WriteBlockMap[CrvBlockOf(a)] = e;
    }

    // Places bytes at a 24-bit address (work RAM or the ROM banks).
    void Poke(uint32_t a, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes) {
            uint8_t *p = HostByte(a);
            ASSERT_NE(p, nullptr) << std::hex << a;
            *p = b;
            a = (a + 1) & 0xFFFFFF;
        }
    }

    uint8_t Peek(uint32_t a) { return *HostByte(a); }
    uint16_t PeekWord(uint32_t a) { return static_cast<uint16_t>(Peek(a) | (Peek(a + 1) << 8)); }

    uint8_t *HostByte(uint32_t a)
    {
        BlockEntry e = Memory.ReadBlockMap[CrvBlockOf(a)];
        if (e < BlkFirstHostPointer)
            return nullptr;
        return CrvEntryPointer(e) + (a & 0xFFFF);
    }

    // Sets PB:PC and places the instruction there.
    void Program(uint32_t a, std::initializer_list<uint8_t> bytes)
    {
        Poke(a, bytes);
        CrvSetProgramFetchBase(a);
    }

    // One instruction as the frame loop runs it; returns the master cycles
    // it took, opcode fetch included.
    int32_t Step(const CrvOpcodeHandler *forced = nullptr)
    {
        const int32_t start = CPU.Cycles;
        uint8_t op;
        const CrvOpcodeHandler *table;
        if (CPU.FetchBase) {
            op = CPU.FetchBase[Registers.PC.s.PCw];
            CPU.Cycles += CPU.MemSpeed;
            table = ICPU.OpcodeTable;
        } else {
            op = CrvReadBusByte(Registers.PC.PBPC);
            OpenBus = op;
            table = OpcodesSlow;
        }
        if ((Registers.PC.s.PCw & 0xFFF) + ICPU.OpLengthTable[op] >= 0x1000) {
            uint8_t *old = CPU.FetchBase;
            CPU.FetchBase = CrvGetBlockHostPointer(ICPU.ShiftedPB + ((Registers.PC.s.PCw + 4) & 0xFFFF));
            if (Registers.PC.s.PCw >= 0xF000 || CPU.FetchBase != old)
                table = OpcodesSlow;
        }
        if (forced)
            table = forced;
        Registers.PC.s.PCw++;
        table[op]();
        return CPU.Cycles - start;
    }

    bool FlagZ() const { return ICPU.Zero == 0; }
    bool FlagN() const { return (ICPU.Negative & 0x80) != 0; }
};

}  // namespace corvid::test
