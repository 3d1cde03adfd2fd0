// The 65c816 reset that both machine resets perform.
#include "bridge/core_settings.h"
#include "cpu/cpu_internal.h"
#include "cpu/cpu_state.h"
#include "cpu/cpu_status.h"
#include "cpu/cpu_tables.h"
#include "cpu/timing.h"
#include "memory/bus.h"

void CrvResetCPUState()
{
    CPU.Cycles = 182;
    CPU.PrevCycles = 182;
    CPU.V_Counter = 0;
    // Only the low two bits of Flags survive, so frame end, idle repeat and halted are all
    // cleared.
    CPU.Flags &= 3;
    CPU.IRQExternal = 0;
    CPU.FetchBase = nullptr;
    CPU.NMIPending = 0;
    CPU.IRQLine = 0;
    CPU.IRQTransition = 0;
    CPU.MemSpeed = static_cast<int32_t>(CoreSettings.SlowAccessCycles);
    // MemSpeedx2 has to stay at twice MemSpeed.
    CPU.MemSpeedx2 = 2 * CPU.MemSpeed;
    CPU.FastROMSpeed = static_cast<int32_t>(CoreSettings.SlowAccessCycles);
    CPU.InDMA = CPU.InHDMA = CPU.InDMAorHDMA = CPU.InWRAMDMAorHDMA = CPU.HDMARanInDMA = 0;
    // A value of -1 means that no DMA channel is active.
    CPU.ActiveChannel = -1;
    // The first line starts past its HDMA set-up.
    CPU.WhichEvent = RenderEvent;
    CPU.NextEvent = Timings.RenderPos;
    CPU.WaitingForInterrupt = 0;
    CPU.SRAMSaveCountdown = 0;
    CPU.SRAMDirty = 0;

    Registers.PC.PBPC = 0;
    // PC is loaded from the reset vector in bank 0, and the high byte, read last, stays on the
    // open bus.
    Registers.PC.s.PCw = CrvReadBusWord(0x00FFFC, WrapNone);
    OpenBus = Registers.PC.s.PCw >> 8;

    Registers.D.W = 0;
    Registers.DB = 0;
    // S is forced into page 1 and its low byte drops by three; for example, 0x01FF becomes 0x01FC.
    Registers.S.B.h = 0x01;
    Registers.S.B.l -= 3;
    Registers.X.B.h = 0;
    Registers.Y.B.h = 0;
    ICPU.ShiftedPB = 0;
    ICPU.ShiftedDB = 0;
    // E, M, X and I set, D clear; N, V, Z and C survive.
    Registers.P.W = static_cast<uint16_t>((Registers.P.W & 0xFEC3) | 0x0134);

    Timings.H_Max = Timings.H_Max_Master;
    Timings.V_Max = Timings.V_Max_Master;
    Timings.NMITriggerPos = kNoNMITrigger;
    Timings.NextIRQTimer = kNoIRQTimer;
    Timings.IRQFlagChanging = 0;
    Timings.WRAMRefreshPos = 538;

    // The fetch base has to be set for the new PC before anything executes.
    CrvSetProgramFetchBase(Registers.PC.s.PCw);
    // E is set, so the emulation handler table is paired with the M1X1 lengths, and the flag bytes
    // are then loaded from the new P.
    ICPU.OpcodeTable = OpcodesE1;
    ICPU.OpLengthTable = OpLengthsM1X1;
    CrvUnpackStatus();
}
