// Power cycle and the reset button: the machine's parts reset in order.
#include <cstring>

#include "apu/apu.h"
#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "cpu/cpu_internal.h"
#include "cpu/cpu_state.h"
#include "cpu/cpu_status.h"
#include "cpu/dma.h"
#include "input/controls.h"
#include "memory/memmap.h"
#include "ppu/ppu.h"
#include "sa1/sa1.h"
#include "services/cheats.h"
#include "services/movie_and_oops.h"
#include "system/system.h"

namespace {

// The enhancement chips present on the cartridge return to power-on state,
// in this order.
struct ChipReset {
    // A member of CoreSettings whose nonzero value means the chip is present.
    uint8_t CoreSettingsRecord::*present;
    void (*reset)();
};
// The table order is the reset order. Seta and the SPC7110 RTC flag have no row, so nothing here
// resets them.
const ChipReset kChipResets[] = {
    {&CoreSettingsRecord::DSP, CrvResetDSP},         {&CoreSettingsRecord::SuperFX, CrvResetSuperFX},
    {&CoreSettingsRecord::SA1, CrvResetSA1State},    {&CoreSettingsRecord::SDD1, CrvResetSDD1},
    {&CoreSettingsRecord::SPC7110, CrvResetSPC7110}, {&CoreSettingsRecord::C4, CrvResetC4},
    {&CoreSettingsRecord::OBC1, CrvResetOBC1},       {&CoreSettingsRecord::SRTC, CrvResetSRTC},
    {&CoreSettingsRecord::MSU1, CrvResetMSU1},
};

void ResetChips()
{
    for (const ChipReset &chip : kChipResets)
        if (CoreSettings.*chip.present)
            chip.reset();
}

}  // namespace

void CrvHardReset()
{
    CrvAutoSaveOops(false);
    // Only the power cycle refills work RAM (with 0x55) and clears video RAM; CrvSoftReset keeps
    // both.
    std::memset(Memory.WorkRAM, 0x55, sizeof Memory.WorkRAM);
    std::memset(Memory.VideoRAM, 0, sizeof Memory.VideoRAM);
    std::memset(Memory.RegisterFile, 0, kRegisterFileSize);
    // The power cycle resets BSX unconditionally, while CrvSoftReset does so only when
    // CoreSettings.BS is set.
    CrvResetBSX();
    CrvResetCPUState();
    Registers.S.W = 0x01FF;
    Registers.X.W = 0;
    Registers.Y.W = 0;
    Registers.P.W = 0x0134;
    Registers.A.W = 0;
    // Unpacks the flag word written just before, so it must follow the register set-up.
    CrvUnpackStatus();
    CrvSoftResetInput();
    CrvResetPPU();
    CrvHardResetInput();
    CrvClearDMAChannels();
    CrvPowerOnAPU();
    CrvInitMSU1();
    ResetChips();
    // Cheats are bound again once every memory area has been reset.
    CrvBindCheatMemory();
}

void CrvSoftReset()
{
    CrvAutoSaveOops(false);
    std::memset(Memory.RegisterFile, 0, kRegisterFileSize);
    if (CoreSettings.BS)
        CrvResetBSX();
    CrvResetCPUState();
    CrvSoftResetInput();
    CrvSoftResetPPU();
    CrvClearDMAChannels();
    CrvWarmResetAPU();
    CrvInitMSU1();
    // The same chip resets as the power cycle, in the same order.
    ResetChips();
    CrvBindCheatMemory();
}
