// Records of the main 65c816: registers, run state, decode state, and the
// time step every cycle charge goes through.
#pragma once
#include <cstdint>
#include <type_traits>

struct CPURegisters {
    uint8_t DB;
    uint8_t _pad0;
    // clang-format off
    union { uint16_t W; struct { uint8_t l, h; } B; } P;
    union { uint16_t W; struct { uint8_t l, h; } B; } A;
    union { uint16_t W; struct { uint8_t l, h; } B; } D;
    union { uint16_t W; struct { uint8_t l, h; } B; } S;
    union { uint16_t W; struct { uint8_t l, h; } B; } X;
    union { uint16_t W; struct { uint8_t l, h; } B; } Y;
    // clang-format on
    // PCw, PB and a zero byte form one 32-bit word holding PB:PC.
    union {
        uint32_t PBPC;
        struct {
            uint16_t PCw;
            uint8_t PB;
            uint8_t Zero;
        } s;
    } PC;
};
static_assert(std::is_trivially_copyable_v<CPURegisters>);

// Status bits of P.W.
enum : uint16_t {
    FlagCarry = 0x01,
    FlagZero = 0x02,
    FlagIRQ = 0x04,
    FlagDecimal = 0x08,
    FlagIndex = 0x10,
    FlagMemory = 0x20,
    FlagOverflow = 0x40,
    FlagNegative = 0x80,
    FlagEmulation = 0x100,
};

enum : uint32_t {
    CPUFlagFrameEnd = 0x10,
    // Set by WAI and STP, taken by the frame loop at the next boundary
    // (never left set outside the loop).
    CPUFlagIdleRepeat = 0x20,
    CPUFlagHalted = 0x1000,
};

struct CPUState {
    uint32_t Flags;
    int32_t Cycles;
    int32_t PrevCycles;
    int32_t V_Counter;
    uint8_t *FetchBase;
    uint8_t NMIPending;
    uint8_t IRQLine;
    uint8_t IRQTransition;
    uint8_t IRQLastState;
    uint8_t IRQExternal;
    int32_t IRQPending;
    int32_t MemSpeed;
    int32_t MemSpeedx2;
    int32_t FastROMSpeed;
    uint8_t InDMA;
    uint8_t InHDMA;
    uint8_t InDMAorHDMA;
    uint8_t InWRAMDMAorHDMA;
    uint8_t HDMARanInDMA;  // channels HDMA ran on during the current $420B write
    int32_t ActiveChannel;
    uint8_t WhichEvent;
    int32_t NextEvent;
    uint8_t WaitingForInterrupt;
    int32_t SRAMSaveCountdown;
    uint8_t SRAMDirty;
};
static_assert(std::is_trivially_copyable_v<CPUState>);

using CrvOpcodeHandler = void (*)();

struct CPUInternalState {
    const CrvOpcodeHandler *OpcodeTable;
    const uint8_t *OpLengthTable;
    uint8_t Carry;
    uint8_t Zero;
    uint8_t Negative;
    uint8_t Overflow;
    uint32_t ShiftedPB;
    uint32_t ShiftedDB;
    uint32_t FrameCounter;
};
static_assert(std::is_trivially_copyable_v<CPUInternalState>);

struct ChipVersionsRecord {
    uint8_t PPU1Version;
    uint8_t PPU2Version;
    uint8_t CPUVersion;
};

extern CPURegisters Registers;
extern CPUState CPU;
extern CPUInternalState ICPU;
extern uint8_t OpenBus;
extern const ChipVersionsRecord ChipVersions;

// Handles due line events; defined by the line scheduler.
void CrvProcessTimingEvent();

inline void CrvAddCycles(int32_t n)
{
    CPU.Cycles += n;
    while (CPU.Cycles >= CPU.NextEvent)
        CrvProcessTimingEvent();
}
