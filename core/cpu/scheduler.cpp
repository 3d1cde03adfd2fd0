// The per-line event scheduler: six position events per scan line, the line
// end that rebases time and drives V-blank, the NMI, the joypad read and the
// frame wrap.
#include "apu/apu.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "chips/chip_hooks.h"
#include "cpu/cpu_internal.h"
#include "cpu/cpu_state.h"
#include "cpu/dma.h"
#include "cpu/timing.h"
#include "input/ports.h"
#include "memory/memmap.h"
#include "ppu/ppu.h"
#include "ppu/ppu_state.h"
#include "sa1/sa1.h"
#include "system/system.h"

namespace {

// Position field and successor of each event kind.
int32_t TimingState::*const kEventPosition[7] = {
    nullptr,
    &TimingState::HBlankStart,
    &TimingState::HDMAStart,
    &TimingState::H_Max,
    &TimingState::HDMAInit,
    &TimingState::RenderPos,
    &TimingState::WRAMRefreshPos,
};

inline void ArmEvent(uint8_t kind)
{
    CPU.WhichEvent = kind;
    CPU.NextEvent = Timings.*kEventPosition[kind];
}

// V-blank begins: the picture is finished and the frame loop may return.
void StartVBlank()
{
    uint8_t *regs = Memory.RegisterFile;
    CrvEndFrame();
    CrvPaceFrame();
    CPU.Flags |= CPUFlagFrameEnd;
    PPU.HDMA = 0;
    IPPU.MaxBrightness = PPU.Brightness;
    PPU.ForcedBlanking = (regs[0x2100] >> 7) & 1;
    if (!PPU.ForcedBlanking) {
        PPU.OAMAddr = PPU.SavedOAMAddr;
        uint8_t first = PPU.OAMPriorityRotation ? static_cast<uint8_t>((PPU.SavedOAMAddr & 0xFF) >> 1) : 0;
        if ((PPU.OAMFlip & 1) || first != PPU.FirstSprite) {
            PPU.FirstSprite = first;
            IPPU.SpritesChanged = 1;
        }
        PPU.OAMFlip = 0;
    }
    regs[0x4210] = ChipVersions.CPUVersion | 0x80;
    if (regs[0x4200] & 0x80) {
        CPU.NMIPending = 1;
        Timings.NMITriggerPos = 12;
    }
}

void EndLine()
{
    uint8_t *regs = Memory.RegisterFile;
    if (CoreSettings.SuperFX) {
        if (!SuperFXConfig.LineDone)
            CrvRunSuperFXLine();
        SuperFXConfig.LineDone = 0;
    }
    CrvSyncAPUAtLineEnd();

    // Every stored position is relative to the line start.
    CPU.Cycles -= Timings.H_Max;
    if (Timings.NMITriggerPos != kNoNMITrigger)
        Timings.NMITriggerPos -= Timings.H_Max;
    if (Timings.NextIRQTimer != kNoIRQTimer)
        Timings.NextIRQTimer -= Timings.H_Max;
    CrvSetAPUReferenceCycle(CPU.Cycles);
    if (CoreSettings.SA1) {
        // Both, so that the SA-1's timer never sees the rebase as time.
        SA1.Cycles -= 3 * Timings.H_Max;
        SA1.PrevCycles -= 3 * Timings.H_Max;
    }

    CPU.V_Counter++;
    bool short_line = false;
    if (CPU.V_Counter >= Timings.V_Max) {
        CPU.V_Counter = 0;
        Timings.V_Max = Timings.V_Max_Master + ((IPPU.Interlace && (regs[0x213F] & 0x80)) ? 1 : 0);
        regs[0x213F] ^= 0x80;
        PPU.SpriteOverflowFlags = 0;
        regs[0x4210] = ChipVersions.CPUVersion;
        ICPU.FrameCounter++;
        PPU.HVBeamCounterLatched = 0;
        Timings.H_Max = Timings.H_Max_Master;
    } else if (!IPPU.Interlace && CPU.V_Counter == 240 && (regs[0x213F] & 0x80)) {
        // The short line of every other non-interlaced frame.
        Timings.H_Max = Timings.H_Max_Master - 4;
        short_line = true;
    } else {
        Timings.H_Max = Timings.H_Max_Master;
    }
    if (!short_line)
        Timings.WRAMRefreshPos = Timings.WRAMRefreshPos == 534 ? 538 : 534;

    if (CPU.V_Counter == PPU.ScreenHeight + 1)
        StartVBlank();
    if (CPU.V_Counter == PPU.ScreenHeight + 3 && (regs[0x4200] & 0x01))
        CrvAutoReadJoypads();
    if (CPU.V_Counter == 1)
        CrvStartScreenRefresh();
    ArmEvent(HDMAInitEvent);
}

}  // namespace

void CrvProcessTimingEvent()
{
    switch (CPU.WhichEvent) {
    case HBlankStartEvent: ArmEvent(HDMAStartEvent); break;
    case HDMAStartEvent:
        ArmEvent(LineEndEvent);
        if (PPU.HDMA && CPU.V_Counter <= PPU.ScreenHeight)
            PPU.HDMA = CrvRunHDMALine(PPU.HDMA);
        break;
    case LineEndEvent: EndLine(); break;
    case HDMAInitEvent:
        ArmEvent(RenderEvent);
        if (CPU.V_Counter == 0)
            CrvStartHDMAFrame();
        break;
    case RenderEvent:
        if (CPU.V_Counter >= 1 && CPU.V_Counter <= PPU.ScreenHeight)
            CrvLatchLineRegisters(static_cast<uint8_t>(CPU.V_Counter - 1));
        ArmEvent(WRAMRefreshEvent);
        break;
    case WRAMRefreshEvent:
        // The refresh steals 40 cycles; due events are left to the caller's loop.
        CPU.Cycles += 40;
        ArmEvent(HBlankStartEvent);
        break;
    default:
        // Restored states are checked before they reach here; should one slip
        // through, go on with the line end rather than stall time for good.
        ArmEvent(LineEndEvent);
        break;
    }
}

bool CrvCheckSchedulerState(const CPUState &cpu, const TimingState &t, const char **reason)
{
    const char *why = nullptr;
    // The line length must leave room for the refresh and HDMA, or a line end
    // would never move time back.
    if (t.H_Max_Master < 1024 || t.H_Max_Master > 2048)
        why = "H_Max_Master";
    else if (t.H_Max != t.H_Max_Master && t.H_Max != t.H_Max_Master - 4)
        why = "H_Max";
    // The frame ends on the line after the visible ones, which the program
    // may move to 240 at any time by picking the taller screen: a frame must
    // hold that line before the V counter wraps.
    else if (t.V_Max_Master < 239 + 2 || t.V_Max_Master > 400)
        why = "V_Max_Master";
    else if (t.V_Max != t.V_Max_Master && t.V_Max != t.V_Max_Master + 1)
        why = "V_Max";
    else if (t.HBlankStart < 0 || t.HBlankStart >= t.H_Max_Master - 4)
        why = "HBlankStart";
    else if (t.HDMAStart < 0 || t.HDMAStart >= t.H_Max_Master - 4)
        why = "HDMAStart";
    else if (t.HDMAInit < 0 || t.HDMAInit >= t.H_Max_Master - 4)
        why = "HDMAInit";
    else if (t.RenderPos < 0 || t.RenderPos >= t.H_Max_Master - 4)
        why = "RenderPos";
    else if (t.WRAMRefreshPos < 0 || t.WRAMRefreshPos >= t.H_Max_Master - 4)
        why = "WRAMRefreshPos";
    // HDMA's per-line cost (this sync and at most 8 x 72 cycles of units and
    // table upkeep) must stay below a line, or time never catches up.
    else if (t.DMACPUSync < 0 || t.DMACPUSync > 256)
        why = "DMACPUSync";
    // A DMA's end puts a latched NMI this far ahead.
    else if (t.NMIDMADelay < 0 || t.NMIDMADelay > t.H_Max_Master)
        why = "NMIDMADelay";
    else if (cpu.WhichEvent < HBlankStartEvent || cpu.WhichEvent > WRAMRefreshEvent)
        why = "WhichEvent";
    else if (cpu.NextEvent < 0 || cpu.NextEvent > t.H_Max_Master)
        why = "NextEvent";
    else if (cpu.V_Counter < 0 || cpu.V_Counter >= t.V_Max)
        why = "V_Counter";
    // Only a latched NMI has a position; any other would be moved back at
    // every line end without bound.
    else if (!cpu.NMIPending && t.NMITriggerPos != kNoNMITrigger)
        why = "NMITriggerPos";
    // Time within a line; a deadlocked CPU stops just past the limit.
    else if (cpu.Cycles < 0 || cpu.Cycles > kDeadlockCycles + t.H_Max_Master)
        why = "Cycles";
    if (reason)
        *reason = why;
    return why == nullptr;
}
