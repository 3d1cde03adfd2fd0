// The main CPU's frame loop: interrupt intake, opcode fetch and dispatch
// until the scheduler marks the end of the frame's visible lines.
#include <algorithm>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "cpu/cpu.h"
#include "cpu/cpu_context.h"
#include "cpu/cpu_internal.h"
#include "cpu/cpu_io.h"
#include "cpu/cpu_state.h"
#include "cpu/cpu_status.h"
#include "cpu/cpu_tables.h"
#include "cpu/timing.h"
#include "memory/bus.h"
#include "ppu/ppu.h"
#include "sa1/sa1.h"
#include "services/services_hooks.h"

namespace {

// CLI, SEI and a late NMI enable take effect one boundary late.
inline void ApplyPendingIFlagChange()
{
    int32_t change = Timings.IRQFlagChanging;
    if (!change)
        return;
    if (change & 0x4) {
        CPU.NMIPending = 1;
        Timings.NMITriggerPos = CPU.Cycles + 6;
    }
    if (change & 0x2)
        Registers.P.W &= static_cast<uint16_t>(~FlagIRQ);
    else if (change & 0x1)
        Registers.P.W |= FlagIRQ;
    Timings.IRQFlagChanging = 0;
}

// WAI left PC on its own opcode.
inline void WakeFromWAI()
{
    CPU.WaitingForInterrupt = 0;
    Registers.PC.s.PCw++;
    CrvAddCycles(static_cast<int32_t>(CoreSettings.ExtraSlowAccessCycles) + 2);
}

void StopDeadlockedCPU()
{
    CoreSettings.EmulationStopped = 1;
    CPU.Flags |= CPUFlagHalted;
    CrvPostMessage(MsgTypeFatal, 0, "CPU is deadlocked");
}

}  // namespace

// WAI waiting and STP stopped run again and again, each time passing the
// loop's interrupt checks, paying the opcode fetch and one internal cycle
// and changing nothing but the time. Until the next line event, the NMI or
// IRQ timer position or the deadlock limit, nothing can wake or stop them
// (the events are what raise interrupts, and no IRQ line is up now): the
// repeats that end before the first of those are charged at once, and the
// loop goes on from there as usual. A coprocessor run from the loop would
// need every repeat.
void CrvSkipIdleRepeats()
{
    if (CoreSettings.SA1 || !CPU.FetchBase || Timings.IRQFlagChanging || CPU.IRQLine || CPU.IRQExternal)
        return;
    const uint16_t pc = Registers.PC.s.PCw;
    const uint8_t opcode = CPU.FetchBase[pc];
    const bool waiting = opcode == 0xCB && CPU.WaitingForInterrupt;
    const bool stopped = opcode == 0xDB && (CPU.Flags & CPUFlagHalted);
    if ((!waiting && !stopped) || (pc & 0xFFF) == 0xFFF)
        return;
    int32_t limit = std::min(CPU.NextEvent, Timings.NextIRQTimer);
    if (CPU.NMIPending)
        limit = std::min(limit, Timings.NMITriggerPos);
    limit = std::min(limit, kDeadlockCycles);
    const int32_t repeat = CPU.MemSpeed + CrvMainCPU::WAICycles();
    if (CPU.Cycles >= limit || repeat <= 0)
        return;
    CPU.Cycles += (limit - 1 - CPU.Cycles) / repeat * repeat;
}

void CrvRunFrame()
{
    if (CPU.Flags & CPUFlagFrameEnd) {
        CPU.Flags &= ~CPUFlagFrameEnd;
        CrvMovieAdvanceFrame(true);
    }

    for (;;) {
        if (CPU.NMIPending && Timings.NMITriggerPos <= CPU.Cycles) {
            CPU.NMIPending = 0;
            Timings.NMITriggerPos = kNoNMITrigger;
            // A stopped processor lets the NMI pass.
            if (!(CPU.Flags & CPUFlagHalted)) {
                if (CPU.WaitingForInterrupt)
                    WakeFromWAI();
                ApplyPendingIFlagChange();
                CrvTakeNMI();
            }
        }

        bool irq;
        if (CPU.Cycles >= Timings.NextIRQTimer) {
            CrvUpdateIRQPosition(false);
            CPU.IRQLine = 1;
            irq = true;
        } else {
            irq = CPU.IRQLine || CPU.IRQExternal;
        }
        if (irq) {
            // An IRQ wakes WAI even while I keeps it from being taken.
            if (CPU.WaitingForInterrupt)
                WakeFromWAI();
            if (!(Registers.P.W & FlagIRQ) && !(CPU.Flags & CPUFlagHalted)) {
                ApplyPendingIFlagChange();
                CrvTakeIRQ();
            }
        }
        ApplyPendingIFlagChange();

        if (CPU.Flags & (CPUFlagFrameEnd | CPUFlagIdleRepeat)) [[unlikely]] {
            const bool idle = CPU.Flags & CPUFlagIdleRepeat;
            CPU.Flags &= ~CPUFlagIdleRepeat;
            if (CPU.Flags & CPUFlagFrameEnd)
                break;
            if (idle)
                CrvSkipIdleRepeats();
        }

        uint8_t opcode;
        const CrvOpcodeHandler *table;
        const uint16_t pc = Registers.PC.s.PCw;
        if (CPU.FetchBase) {
            opcode = CPU.FetchBase[pc];
            // Due events run at the handler's first cycle charge.
            CPU.Cycles += CPU.MemSpeed;
            if (CPU.Cycles > kDeadlockCycles) {
                StopDeadlockedCPU();
                return;
            }
            table = ICPU.OpcodeTable;
        } else {
            opcode = CrvReadBusByte(Registers.PC.PBPC);
            OpenBus = opcode;
            table = OpcodesSlow;
        }

        // An instruction whose bytes reach into the next 4 KB block runs
        // through the bus unless both blocks share one host base.
        if ((pc & 0xFFF) + ICPU.OpLengthTable[opcode] >= 0x1000) {
            uint8_t *old_base = CPU.FetchBase;
            CPU.FetchBase = CrvGetBlockHostPointer(ICPU.ShiftedPB + ((pc + 4) & 0xFFFF));
            if (pc >= 0xF000 || CPU.FetchBase != old_base)
                table = OpcodesSlow;
        }

        Registers.PC.s.PCw = static_cast<uint16_t>(pc + 1);
        table[opcode]();

        if (CoreSettings.SA1)
            CrvRunSA1();
    }
    CrvPackStatus();
}
