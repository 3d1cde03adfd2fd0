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

extern TimingState Timings;
