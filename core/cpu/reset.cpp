// Power cycle, the reset button and the 65c816 reset both perform.
#include <cstring>

#include "apu/apu.h"
#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "cpu/cpu.h"
#include "cpu/cpu_internal.h"
#include "cpu/cpu_state.h"
#include "cpu/cpu_status.h"
#include "cpu/cpu_tables.h"
#include "cpu/dma.h"
#include "cpu/timing.h"
#include "memory/bus.h"
#include "memory/memmap.h"
#include "ppu/ppu.h"
#include "sa1/sa1.h"
#include "services/cheats.h"
#include "services/movie_and_oops.h"

namespace {

// The enhancement chips present on the cartridge return to power-on state,
// in this order.
struct ChipReset {
    // Pointer to the settings byte for the chip; a nonzero value selects its reset.
    uint8_t CoreSettingsRecord::*present;
    void (*reset)();
};
const ChipReset kChipResets[] = {
    {&CoreSettingsRecord::DSP, CrvResetDSP},         {&CoreSettingsRecord::SuperFX, CrvResetSuperFX},
    {&CoreSettingsRecord::SA1, CrvResetSA1State},    {&CoreSettingsRecord::SDD1, CrvResetSDD1},
    {&CoreSettingsRecord::SPC7110, CrvResetSPC7110}, {&CoreSettingsRecord::C4, CrvResetC4},
    {&CoreSettingsRecord::OBC1, CrvResetOBC1},       {&CoreSettingsRecord::SRTC, CrvResetSRTC},
    {&CoreSettingsRecord::MSU1, CrvResetMSU1},
};

void ResetChips()
{
    // Absent chips are skipped, and each present chip's reset runs once, in table order.
    for (const ChipReset &chip : kChipResets)
        if (CoreSettings.*chip.present)
            chip.reset();
}

}  // namespace

// Shared by both resets. It leaves alone the low bytes of S, X and Y, the A register and the N, V,
// Z and C flags, so callers must overwrite whatever they want fresh.
void CrvResetCPUState()
{
    CPU.Cycles = 182;
    // PrevCycles equals Cycles, so no time counts as elapsed at the start.
    CPU.PrevCycles = 182;
    CPU.V_Counter = 0;
    // Only the two lowest run-flag bits survive a reset.
    CPU.Flags &= 3;
    CPU.IRQExternal = 0;
    CPU.FetchBase = nullptr;
    CPU.NMIPending = 0;
    CPU.IRQLine = 0;
    CPU.IRQTransition = 0;
    // Memory, and ROM too, falls back to slow access. MemSpeedx2 is derived from MemSpeed and must
    // follow it.
    CPU.MemSpeed = static_cast<int32_t>(CoreSettings.SlowAccessCycles);
    CPU.MemSpeedx2 = 2 * CPU.MemSpeed;
    CPU.FastROMSpeed = static_cast<int32_t>(CoreSettings.SlowAccessCycles);
    CPU.InDMA = CPU.InHDMA = CPU.InDMAorHDMA = CPU.InWRAMDMAorHDMA = CPU.HDMARanInDMA = 0;
    // -1 means no DMA channel is active.
    CPU.ActiveChannel = -1;
    // The first line starts past its HDMA set-up.
    CPU.WhichEvent = RenderEvent;
    CPU.NextEvent = Timings.RenderPos;
    CPU.WaitingForInterrupt = 0;
    CPU.SRAMSaveCountdown = 0;
    CPU.SRAMDirty = 0;

    Registers.PC.PBPC = 0;
    // The PC comes from the reset vector in bank 0, and the vector's high byte is left on the open
    // bus.
    Registers.PC.s.PCw = CrvReadBusWord(0x00FFFC, WrapNone);
    OpenBus = Registers.PC.s.PCw >> 8;

    Registers.D.W = 0;
    Registers.DB = 0;
    Registers.S.B.h = 0x01;
    // Decrementing the low byte wraps within page 1, so $01FF becomes $01FC.
    Registers.S.B.l -= 3;
    Registers.X.B.h = 0;
    Registers.Y.B.h = 0;
    ICPU.ShiftedPB = 0;
    ICPU.ShiftedDB = 0;
    // E, M, X and I set, D clear; N, V, Z and C survive.
    Registers.P.W = static_cast<uint16_t>((Registers.P.W & 0xFEC3) | 0x0134);

    Timings.H_Max = Timings.H_Max_Master;
    Timings.V_Max = Timings.V_Max_Master;
    // No NMI is latched and no IRQ timer is due until the program arms them again.
    Timings.NMITriggerPos = kNoNMITrigger;
    Timings.NextIRQTimer = kNoIRQTimer;
    Timings.IRQFlagChanging = 0;
    Timings.WRAMRefreshPos = 538;

    // The fetch base follows the new PC. The tables match emulation mode with 8-bit registers, and
    // unpacking runs last, once P is final.
    CrvSetProgramFetchBase(Registers.PC.s.PCw);
    ICPU.OpcodeTable = OpcodesE1;
    ICPU.OpLengthTable = OpLengthsM1X1;
    CrvUnpackStatus();
}

// Power cycle: work RAM is filled with 0x55, video RAM and the register file are zeroed, and the
// registers a reset keeps are forced after the CPU reset.
void CrvHardReset()
{
    CrvAutoSaveOops(false);
    std::memset(Memory.WorkRAM, 0x55, sizeof Memory.WorkRAM);
    std::memset(Memory.VideoRAM, 0, sizeof Memory.VideoRAM);
    std::memset(Memory.RegisterFile, 0, kRegisterFileSize);
    CrvResetBSX();
    CrvResetCPUState();
    Registers.S.W = 0x01FF;
    Registers.X.W = 0;
    Registers.Y.W = 0;
    Registers.P.W = 0x0134;
    Registers.A.W = 0;
    // P was overwritten after the CPU reset's own unpack, so it is unpacked again.
    CrvUnpackStatus();
    CrvResetPPU();
    CrvClearDMAChannels();
    CrvPowerOnAPU();
    CrvInitMSU1();
    ResetChips();
    CrvBindCheatMemory();
}

// Warm reset: work RAM, video RAM and A survive. BSX state is reset only for BS cartridges, and
// the PPU and APU take their warm paths.
void CrvSoftReset()
{
    CrvAutoSaveOops(false);
    std::memset(Memory.RegisterFile, 0, kRegisterFileSize);
    if (CoreSettings.BS)
        CrvResetBSX();
    CrvResetCPUState();
    CrvSoftResetPPU();
    CrvClearDMAChannels();
    CrvWarmResetAPU();
    CrvInitMSU1();
    ResetChips();
    CrvBindCheatMemory();
}
