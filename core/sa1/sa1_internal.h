// What the SA-1's processor, bus, registers and DMA share: the bus's fast
// paths, the processor context the shared 65c816 handlers run on, and the
// steps the register writes start.
#pragma once
#include <cstdint>

#include "bridge/core_settings.h"
#include "cpu/cpu_context.h"
#include "memory/bus.h"
#include "sa1/sa1.h"

// Reads and writes of non-host blocks (map codes).
uint8_t CrvReadSA1BusCode(BlockEntry e, uint32_t address);
void CrvWriteSA1BusCode(BlockEntry e, uint8_t value, uint32_t address);

inline int32_t CrvSA1OneCycle() { return static_cast<int32_t>(CoreSettings.FastAccessCycles); }

// Host memory (ROM and I-RAM) answers in one cycle whatever block the SA-1
// runs from; BW-RAM, a handler code, takes two.
inline uint8_t CrvReadSA1Byte(uint32_t a)
{
    const BlockEntry e = SA1.ReadMap[CrvBlockOf(a)];
    if (e >= BlkFirstHostPointer) {
        SA1.Cycles += CrvSA1OneCycle();
        return CrvEntryPointer(e)[a & 0xFFFF];
    }
    return CrvReadSA1BusCode(e, a);
}

inline void CrvWriteSA1Byte(uint8_t v, uint32_t a)
{
    const BlockEntry e = SA1.WriteMap[CrvBlockOf(a)];
    if (e >= BlkFirstHostPointer) {
        SA1.Cycles += CrvSA1OneCycle();
        CrvEntryPointer(e)[a & 0xFFFF] = v;
    } else
        CrvWriteSA1BusCode(e, v, a);
}

// Table pair for E, M and X. E always runs the 8-bit native table; P's M
// and X bits are left as they are.
void CrvSelectSA1Tables();

// The SA-1 as a processor context for the shared instruction handlers: its
// own records and bus, no line events, CLI and SEI at once and a WAI of two
// internal cycles.
struct CrvSA1CPU {
    static CPURegisters &R() { return SA1Registers; }
    static uint8_t &Carry() { return SA1.CarryFlag; }
    static uint8_t &Zero() { return SA1.ZeroFlag; }
    static uint8_t &Negative() { return SA1.NegativeFlag; }
    static uint8_t &Overflow() { return SA1.OverflowFlag; }
    static uint32_t &ShiftedPB() { return SA1.ShiftedPB; }
    static uint32_t &ShiftedDB() { return SA1.ShiftedDB; }
    static uint8_t &Bus() { return SA1OpenBus; }
    static const uint8_t *FetchBase() { return SA1.FetchBase; }
    static int32_t MemSpeed() { return SA1.MemSpeed; }
    static int32_t MemSpeedx2() { return SA1.MemSpeedx2; }
    static uint8_t &WaitingForInterrupt() { return SA1.WaitingForInterrupt; }
    static uint32_t &Flags() { return SA1.Flags; }
    static void AddCycles(int32_t n) { SA1.Cycles += n; }
    static uint8_t ReadByte(uint32_t a) { return CrvReadSA1Byte(a); }
    static uint16_t ReadWord(uint32_t a, CrvWrapMode w) { return CrvReadSA1BusWord(a, w); }
    static void WriteByte(uint8_t v, uint32_t a) { CrvWriteSA1Byte(v, a); }
    static void WriteWord(uint16_t v, uint32_t a, CrvWrapMode w, CrvWriteOrder o) { CrvWriteSA1BusWord(v, a, w, o); }
    static void SetProgramFetchBase(uint32_t a) { CrvSetSA1ProgramFetchBase(a); }
    static void SelectTables() { CrvSelectSA1Tables(); }
    static void ClearInterruptFlag() { SA1Registers.P.W &= static_cast<uint16_t>(~FlagIRQ); }
    static void SetInterruptFlag() { SA1Registers.P.W |= FlagIRQ; }
    static constexpr bool kJMLExtraCycle = false;
    static int32_t WAICycles() { return static_cast<int32_t>(CoreSettings.ExtraSlowAccessCycles); }
};

extern const CrvOpcodeHandler *const SA1OpcodesM1X1;
extern const CrvOpcodeHandler *const SA1OpcodesM1X0;
extern const CrvOpcodeHandler *const SA1OpcodesM0X0;
extern const CrvOpcodeHandler *const SA1OpcodesM0X1;
extern const CrvOpcodeHandler *const SA1OpcodesSlow;

void CrvTakeSA1IRQ();
void CrvTakeSA1NMI();
// A real advance now, whatever is due.
void CrvAdvanceSA1Timer();
// Before the timer is read or changed: the advances left waiting, made.
void CrvSyncSA1Timer();
// After a change of $2210-$2215 or of the counters: when the next advance
// that does more than count is due.
void CrvTimerSettingsChanged();

// Rewrites both processors' read maps for a ROM bank register $2220 + r.
void CrvApplySA1ROMBank(int r, uint8_t value);
// The maps and windows that the register page selects ($2220-$2225), as
// after writes of the stored values.
void CrvApplySA1MapRegisters();

// Raises an SA-1 interrupt source (a bit of $2301) and, when it is
// enabled in $220A, makes it pending by clearing its acknowledge bit.
inline void CrvRaiseSA1Interrupt(uint8_t bit)
{
    uint8_t *rf = Memory.RegisterFile;
    rf[0x2301] |= bit;
    if (rf[0x220A] & bit)
        rf[0x220B] &= static_cast<uint8_t>(~bit);
}

// Type 2 character conversion: one row pair from $2240-$224F.
void CrvStepSA1CharConversion2();
