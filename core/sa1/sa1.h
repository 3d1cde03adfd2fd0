// The SA-1: a second 65c816 on the cartridge with its own block maps, the
// register page $2200-$23FF it shares with the main CPU, an arithmetic unit,
// an H/V timer, a DMA unit and character conversion.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "cpu/cpu_state.h"
#include "memory/memmap.h"

struct SA1State {
    const CrvOpcodeHandler *OpcodeTable;
    const uint8_t *LengthTable;
    uint8_t CarryFlag;
    uint8_t ZeroFlag;  // 0 exactly while Z is set
    uint8_t NegativeFlag;
    uint8_t OverflowFlag;
    uint32_t ShiftedPB;
    uint32_t ShiftedDB;
    uint32_t Flags;
    // Thirds of a master cycle: the SA-1 runs three cycles to the main CPU's one.
    int32_t Cycles;
    int32_t PrevCycles;
    uint8_t *FetchBase;
    uint8_t WaitingForInterrupt;
    BlockEntry ReadMap[0x1000];
    BlockEntry WriteMap[0x1000];
    uint8_t *BWRAMWindow;  // the BW-RAM bank the SA-1 sees at $6000-$7FFF
    // Type 1 conversion armed (non-zero), or the row pair (0-7) of type 2.
    uint8_t in_char_dma;
    uint8_t TimerIRQLastState;
    uint16_t HTimerIRQPos;
    uint16_t VTimerIRQPos;
    int16_t HCounter;
    uint16_t VCounter;
    int16_t PrevHCounter;
    int32_t MemSpeed;
    int32_t MemSpeedx2;
    uint32_t arithmetic_op;  // 0 multiply, 1 divide, 2 or 3 cumulative sum
    uint16_t op1;
    uint16_t op2;
    uint64_t sum;
    uint8_t overflow;
    uint8_t VirtualBitmapFormat;  // 2 or 4 bits per pixel
    uint8_t variable_bit_pos;     // 0-15

    // Counter latch read at $2302-$2305; not saved.
    int16_t HCounterLatch;
    uint16_t VCounterLatch;

    // Not saved either. The timer advances at the end of a step only when
    // that advance could do more than count: once Cycles - PrevCycles
    // (unsigned) reaches TimerSpan, the distance to the next line wrap or H
    // match; steps before it leave TimerLazy set, and whoever reads or
    // changes the timer first brings it to the end of the last step.
    int32_t TimerSpan;
    int32_t CallStart;  // Cycles when the running step began
    uint8_t InCall;
    uint8_t TimerLazy;
    // Set by a register write that the main CPU or the SA-1's intake would
    // see (see CrvRunSA1Ahead).
    uint8_t CutAhead;
    // Where the running step ends; a hold written by the SA-1 ends it at
    // once.
    int32_t StepLimit;
};
static_assert(std::is_trivially_copyable_v<SA1State>);

extern SA1State SA1;
extern CPURegisters SA1Registers;
extern uint8_t SA1OpenBus;

// One SA-1 step, after every main-CPU instruction while the SA-1 is present.
void CrvRunSA1();
// While the main CPU repeats a loop that neither sees nor changes anything
// the SA-1 does, the SA-1's steps for its next `count` instructions can be
// made at once: the boundaries lie at start + first, start + iteration,
// start + iteration + first, ... (main CPU cycles). The steps stop early,
// after the one in which the SA-1 wrote a register that the main CPU or
// the SA-1's own interrupt intake would see, held itself, or raised an
// interrupt. Returns how many steps were made. Only when CrvSA1CanRunAhead:
// not held and no interrupt source waiting.
bool CrvSA1CanRunAhead();
int32_t CrvRunSA1Ahead(int32_t start, int32_t first, int32_t iteration, int32_t count);
void CrvResetSA1State();
// Rebuilds what the saved records leave out; the register area, the "SA1"
// and "SAR" records and the main CPU's records must be in place.
void CrvRestoreSA1AfterLoad();
// Brings a lazy timer to where the last step left it, as if every step had
// advanced it; the frame loop calls it before it returns.
void CrvSettleSA1Timer();

// The register page, for both processors alike.
uint8_t CrvReadSA1Register(uint16_t address);
void CrvWriteSA1Register(uint8_t value, uint16_t address);
void CrvSetSA1BWRAMBank(uint8_t value);
void CrvFetchSA1VariableLengthData(bool advance, bool noLength);

// The SA-1's bus.
uint8_t CrvReadSA1BusByte(uint32_t address);
uint16_t CrvReadSA1BusWord(uint32_t address, uint8_t wrap);
void CrvWriteSA1BusByte(uint8_t value, uint32_t address);
void CrvWriteSA1BusWord(uint16_t value, uint32_t address, uint8_t wrap, uint8_t order);
void CrvSetSA1ProgramFetchBase(uint32_t address);

void CrvRunSA1NormalDMA();
// Type 1, for a main-CPU DMA of `count` bytes from bank:address: the tiles
// go to the staging area, from which the DMA sends them.
void CrvRunSA1CharConversion1(uint8_t bank, uint16_t address, uint32_t count);
void CrvRunSA1CharConversion2();
// Staging area of character conversion: the last 64 KB of the ROM storage.
// Type 1 converts into it for the main CPU's DMA; type 2 keeps its rows in
// the first 128 bytes.
inline uint8_t *CrvSA1ConversionArea() { return Memory.ROM + 0xBF0000; }

// Save-state blocks, big-endian: "SA1" holds the record, "SAR" the
// registers; "SA1" comes first in a snapshot. Each block has its size for a
// snapshot version, a save of the current layout (the SA1 save packs P
// first), a check that refuses a block too short for its version or holding
// a value that would index or shift out of range, and a load of a checked
// block (a block that fails the check is not applied). Loading "SA1" fills
// what older versions lack; loading "SAR" ends with CrvRestoreSA1AfterLoad.
// Load them after the register area and the main CPU's records.
uint32_t CrvSA1StateSize(int version);
void CrvSaveSA1State(uint8_t *data);
bool CrvCheckSA1State(const uint8_t *data, uint32_t size, int version, const char **reason);
void CrvLoadSA1State(const uint8_t *data, uint32_t size, int version);
uint32_t CrvSA1RegistersSize(int version);
void CrvSaveSA1Registers(uint8_t *data);
bool CrvCheckSA1Registers(const uint8_t *data, uint32_t size, int version, const char **reason);
void CrvLoadSA1Registers(const uint8_t *data, uint32_t size, int version);
// Makes both blocks known to the snapshot engine; cartridge set-up calls it.
void CrvRegisterSA1StateBlocks();
