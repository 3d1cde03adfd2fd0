// The SuperFX (GSU) graphics coprocessor: its record, the register space the
// main CPU sees at $3000-$32FF, the per-line run and the "SFX" block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

// SFR bits.
constexpr uint32_t kSfrZ = 0x0002;
constexpr uint32_t kSfrCY = 0x0004;
constexpr uint32_t kSfrS = 0x0008;
constexpr uint32_t kSfrOV = 0x0010;
constexpr uint32_t kSfrGO = 0x0020;
constexpr uint32_t kSfrALT1 = 0x0100;
constexpr uint32_t kSfrALT2 = 0x0200;
constexpr uint32_t kSfrB = 0x1000;
constexpr uint32_t kSfrIRQ = 0x8000;

// Offsets into the register space ($3000 + k).
enum SuperFXRegister : uint32_t {
    kGsuR15High = 0x1F,
    kGsuSFR = 0x30,
    kGsuBRAMR = 0x33,
    kGsuPBR = 0x34,
    kGsuROMBR = 0x36,
    kGsuCFGR = 0x37,
    kGsuSCBR = 0x38,
    kGsuCLSR = 0x39,
    kGsuSCMR = 0x3A,
    kGsuVCR = 0x3B,
    kGsuRAMBR = 0x3C,
    kGsuCBR = 0x3E,
    kGsuCache = 0x100,
    kGsuSpaceSize = 0x300,
};

// SCMR bits that hand ROM and RAM to the chip.
constexpr uint8_t kScmrRAN = 0x08;
constexpr uint8_t kScmrRON = 0x10;

struct SuperFXState {
    // Saved (the "SFX" block), in block order. avReg comes first, so a
    // register selection is 4 x the register number from the record start.
    uint32_t avReg[16];
    uint32_t vColorReg;
    uint32_t vPlotOptionReg;
    uint32_t vStatusReg;
    uint32_t vPrgBankReg;
    uint32_t vRomBankReg;
    uint32_t vRamBankReg;
    uint32_t vCacheBaseReg;
    uint32_t vCacheFlags;
    uint32_t vLastRamAdr;
    uint32_t *pvDreg;
    uint32_t *pvSreg;
    uint8_t vRomBuffer;
    uint8_t vPipe;
    uint32_t vPipeAdr;
    uint32_t vSign;
    uint32_t vZero;
    uint32_t vCarry;
    uint32_t vOverflow;
    uint32_t vErrorCode;
    uint32_t vIllegalAddress;
    uint8_t bBreakPoint;
    uint32_t vBreakPoint;
    uint32_t vStepPoint;
    uint32_t nRamBanks;
    uint32_t nRomBanks;
    uint32_t vMode;
    int32_t vPrevMode;
    uint8_t *pvScreenBase;
    uint8_t *apvScreen[32];
    int32_t x[32];
    uint32_t vScreenHeight;
    uint32_t vScreenRealHeight;
    int32_t vPrevScreenHeight;
    uint32_t vScreenSize;
    uint8_t *pvRamBank;
    uint8_t *pvRomBank;
    uint8_t *pvPrgBank;
    uint8_t *apvRamBank[4];
    uint8_t bCacheActive;
    uint8_t *pvCache;
    uint8_t avCacheBackup[512];
    uint32_t vCounter;
    uint32_t vInstCount;
    uint32_t vSCBRDirty;

    // Not saved: copies of the set-up values and the bank views.
    uint8_t *pvRegisters;
    uint8_t *pvRam;
    uint8_t *pvRom;
    uint8_t *apvRomBank[256];
};
static_assert(std::is_trivially_copyable_v<SuperFXState>);
static_assert(offsetof(SuperFXState, avReg) == 0);

extern SuperFXState GSU;

using SuperFXOperation = void (*)();
// Indexed by (SFR bits 8-9) x 256 + opcode.
extern SuperFXOperation SuperFXOpcodeTable[1024];

// Runs up to count instructions while GO stays set.
void CrvRunSuperFX(uint32_t count);
void CrvLoadSuperFXRegisters();
void CrvWriteBackSuperFXRegisters();
void CrvFlushSuperFXCache();
// The budget of one line run: instructions per line, high speed, clock
// multiplier (clamped to what the settings offer).
uint32_t CrvSuperFXLineBudget();

// Screen set-up from SCBR/SCMR/POR (part of every register load) and the
// tile-row and column tables, rebuilt when the mode, height or SCBR changed.
void CrvConfigureSuperFXScreen();
void CrvComputeSuperFXScreenPointers();
// Rebuilds the tables for the mode and height they were last built for (after
// a snapshot load).
void CrvRebuildSuperFXScreenTables();
// Plots of 8 bits per pixel gather in one 8-pixel row of a tile (colour of
// the pixel under mask bit b in byte b) and reach chip RAM together: when
// another row is plotted, before the chip reads or writes its RAM any other
// way, and at the end of each run, so RAM is whole whenever the CPU or a
// snapshot sees it. Not saved: it is empty between runs.
struct SuperFXPixelRow {
    uint8_t colours[8];
    uint32_t offset;  // of the row in chip RAM
    uint32_t mask;    // the pixels plotted, leftmost in bit 7
};
extern SuperFXPixelRow SuperFXPixels;
void CrvWriteSuperFXPixels();
inline void CrvFlushSuperFXPixels()
{
    if (SuperFXPixels.mask)
        CrvWriteSuperFXPixels();
}

// The plot and read-pixel operations of colour modes 0-3, and the pixels
// of n PLOTs in a row at R1 (R1 moves on by n; R15 and the rest are the
// caller's).
using SuperFXSpanOperation = void (*)(uint32_t n);
struct SuperFXPlotEntry {
    SuperFXOperation plot;
    SuperFXOperation rpix;
    SuperFXSpanOperation span;
};
extern const SuperFXPlotEntry SuperFXPlotTable[4];
// The span of the mode PLOT (0x04C) is set for.
extern SuperFXSpanOperation SuperFXPlotSpan;
// The operations of 0xDF (GETC), 0x4E and 0x14E (COLOR, CMODE).
void CrvSuperFXGetColour();
void CrvSuperFXColour();
void CrvSuperFXCMode();

// The "SFX" save-state block (big-endian, 996 bytes, versions 6 and later).
// Size for a snapshot version: 0 before 6.
size_t CrvSuperFXBlockSize(int32_t version);
// Fills out with the current block; false when size is too small.
bool CrvSaveSuperFXBlock(uint8_t *out, size_t size);
// True when the block can be applied: the right length, register selections
// naming a register, banks, colour mode, heights and screen base in range.
bool CrvCheckSuperFXBlock(const uint8_t *data, size_t size, int32_t version);
// Checks, then applies the block, rebuilding every pointer from the bank
// registers, the register numbers and the screen set-up; false (nothing
// changed) when the check fails.
bool CrvLoadSuperFXBlock(const uint8_t *data, size_t size, int32_t version);
// Hands the block to the save-state engine (done by the cartridge set-up).
void CrvRegisterSuperFXStateBlock();
