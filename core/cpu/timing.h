// Line and frame timing in master cycles, and the per-line event kinds.
#pragma once
#include <cstdint>
#include <type_traits>

enum TimingEvent : uint8_t {
    HBlankStartEvent = 1,
    HDMAStartEvent = 2,
    LineEndEvent = 3,
    HDMAInitEvent = 4,
    RenderEvent = 5,
    WRAMRefreshEvent = 6,
};

struct TimingState {
    int32_t H_Max_Master;
    int32_t H_Max;
    int32_t V_Max_Master;
    int32_t V_Max;
    int32_t HBlankStart;
    int32_t HBlankEnd;
    int32_t HDMAInit;
    int32_t HDMAStart;
    int32_t NMITriggerPos;
    int32_t NextIRQTimer;
    int32_t IRQTriggerCycles;
    int32_t WRAMRefreshPos;
    int32_t RenderPos;
    uint8_t InterlaceField;
    int32_t DMACPUSync;
    int32_t NMIDMADelay;
    int32_t IRQFlagChanging;
    int32_t APUSpeedup;
    uint8_t APUAllowTimeOverflow;
};
static_assert(std::is_trivially_copyable_v<TimingState>);

constexpr int32_t kNoNMITrigger = 0xFFFF;
constexpr int32_t kNoIRQTimer = 0x0FFFFFFF;
// IRQFlagChanging bits: SEI, CLI and a late NMI enable wait for the next
// boundary; the last keeps an IRQ back for one boundary (REP clearing I, an
// IRQ come due inside a general DMA).
constexpr int32_t kIFlagSet = 0x01;
constexpr int32_t kIFlagClear = 0x02;
constexpr int32_t kNMILateEnable = 0x04;
constexpr int32_t kIRQHeldOneBoundary = 0x08;

// The console's line timing as cartridge set-up writes it before any
// per-title adjustment (the record also starts out with the NTSC values, so
// a reset before the first cartridge still sees sane line lengths).
constexpr TimingState CrvStandardTiming(bool pal)
{
    TimingState t{};
    t.H_Max_Master = t.H_Max = 1364;
    t.V_Max_Master = t.V_Max = pal ? 312 : 262;
    t.HBlankStart = 1096;
    t.HBlankEnd = 4;
    t.HDMAInit = 20;
    t.HDMAStart = 1106;
    t.NMITriggerPos = kNoNMITrigger;
    t.NextIRQTimer = kNoIRQTimer;
    t.IRQTriggerCycles = 14;
    t.WRAMRefreshPos = 538;
    t.RenderPos = 512;
    t.DMACPUSync = 18;
    t.NMIDMADelay = 24;
    return t;
}

extern TimingState Timings;

struct CPUState;
// Whether restored CPU and timing records (a snapshot, a netplay peer) can
// drive the scheduler: every value that, if out of range, would stall time
// or keep a frame from ever ending. The PPU's ScreenHeight, which decides
// where the frame ends, is checked with the PPU state (CrvCheckPPUState).
// On failure `reason` (if given) names the offending field.
bool CrvCheckSchedulerState(const CPUState &cpu, const TimingState &timing, const char **reason);
